// The manual window: the page as the build rendered it, read-only, in a fixed-width font.
#include "app/manual_window.h"

#include <QFile>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/desktop_keys.h"
#include "ui/tool_window.h"

namespace {

// Rendered from the manual page when the program was built, so it is the page of this build.
QString manualText() {
    QFile page(QStringLiteral(":/ostrelle/manual/ostrelle.txt"));
    if (!page.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(page.readAll());
}

}  // namespace

ManualWindow::ManualWindow(QWidget* parent) : ui::ToolWindow(parent, Qt::Window) {
    setObjectName(QStringLiteral("manualWindow"));
    setWindowTitle(QStringLiteral("Ostrelle Manual"));
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("manualText"));
    text_->setAccessibleName(QStringLiteral("Manual"));
    text_->setReadOnly(true);
    // A caret the keyboard moves and selects with, as in a text to read.
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setTabChangesFocus(true);
    // The page is laid out in columns of a fixed-width font, its lines already broken.
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setPlainText(manualText());
    auto* layout = new QVBoxLayout(this);
    // Room for the frame that shows the text has the focus.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(text_);

    // The page's 80 columns and 40 of its lines, as far as the screen has room.
    const QFontMetrics metrics(text_->font());
    const int frame =
        2 * text_->frameWidth() + 2 * static_cast<int>(text_->document()->documentMargin());
    QSize size(metrics.horizontalAdvance(QString(80, QLatin1Char('x'))) + frame +
                   text_->verticalScrollBar()->sizeHint().width(),
               40 * metrics.lineSpacing() + frame);
    if (const QScreen* screen = this->screen())
        size = size.boundedTo(screen->availableSize() * 9 / 10);
    resize(size);

    ui::useToolWindowKeys(this, nullptr);
    ui::showModeless(this, text_);
}
