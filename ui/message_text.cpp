// Selectable message text, and the width its command lines need.
#include "ui/message_text.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <cmath>

namespace ui {
namespace {

// The widest a message box makes itself on screen, as Qt sizes it: past this it breaks lines
// anywhere, and a text wider than the box would be cut off.
int widestBox(const QScreen* screen) {
    if (!screen) return 1000;
    const int width = screen->availableGeometry().width();
    return width <= 1024 ? width : std::min(width - 480, 1000);
}

// The width past which a message box wraps its text, as Qt sizes it; it is then at least this
// wide, and narrower text stays on one line.
int wrapWidth(const QScreen* screen) {
    return screen ? std::min(screen->availableGeometry().width() / 2, 500) : 500;
}

// Ctrl+C in the box copies its whole text, unless the text has the focus and a part of it is
// selected: the text copies that part itself.
class CopyWholeText final : public QObject {
  public:
    CopyWholeText(QMessageBox& box, QLabel& text) : QObject(&box), box_(box), text_(text) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) return false;
        if (watched == &text_ && text_.hasSelectedText()) return false;
        QGuiApplication::clipboard()->setText(box_.text());
        return true;
    }

  private:
    QMessageBox& box_;
    QLabel& text_;
};

}  // namespace

void showTextForCopying(QMessageBox& box) {
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label) return;
    // Tab reaches the text, to select a part of it with the keyboard; selectable text alone
    // takes the focus only from a click.
    label->setFocusPolicy(Qt::StrongFocus);
    // The box still opens with the focus on its button, where Return and the space bar press it.
    if (QAbstractButton* button = box.defaultButton())
        button->setFocus();
    else if (const QList<QAbstractButton*> buttons = box.buttons(); !buttons.isEmpty())
        buttons.front()->setFocus();
    // The buttons' keys reach the box; the text's reach it only while it copies nothing itself.
    auto* copy = new CopyWholeText(box, *label);
    box.installEventFilter(copy);
    label->installEventFilter(copy);
    box.ensurePolished();
    // The box breaks a long text at its own width wherever a line may break: inside a path,
    // after a hyphen. The text is made as wide as its widest command line, so that the box
    // breaks only its prose.
    const QFontMetricsF metrics(label->font());
    qreal widest = 0;
    for (const QString& line : box.text().split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1Char(' ')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
    if (widest == 0) return;
    // Two pixels for rounding between the metrics and the text's own layout.
    const int needed = static_cast<int>(std::ceil(widest)) + 2 * label->margin() + 2;
    const int besideText = box.sizeHint().width() - label->sizeHint().width();
    // A command that fits the width the box wraps at is never broken. A minimum for it alone
    // would also stand for the prose's width, and the box would then leave the prose unwrapped
    // and cut it off.
    if (needed + besideText <= wrapWidth(box.screen())) return;
    label->setMinimumWidth(std::min(needed, widestBox(box.screen()) - besideText));
}

}  // namespace ui
