// A style that keeps what its base style drew of a line edit's panel and draws that again.
#pragma once

#include <QProxyStyle>

class QLineEdit;

namespace ui {

// Fusion draws a line edit's panel, its antialiased rounded frame, afresh at every paint: some
// 390,000 instructions, twenty times its text. This style draws each panel once for its size,
// state and palette onto a clear pixmap and copies that from then on, the same pixels.
class KeptPanelStyle final : public QProxyStyle {
  public:
    // Over a fresh instance of the application's style.
    KeptPanelStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

// Gives the edit a KeptPanelStyle of its own, which goes with it.
void keepPanels(QLineEdit* edit);

}  // namespace ui
