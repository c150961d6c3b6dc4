// Message boxes through QMessageBox, with the program's title unless one is given.
#include "ui/message_box.h"

#include <QApplication>
#include <QMessageBox>

#include "ui/dismissal_watch.h"
#include "ui/line_breaks.h"
#include "ui/message_text.h"

namespace ui {
namespace {

// Shows a message in a modal QMessageBox and reports whether Escape or the button ended it.
// Callers hold the one ForwardingSink from messageSink(), which looks at replacement on each
// show() and passes the message there or, when it is null, to a QtMessageSink. A reference taken
// earlier therefore follows a later setMessageSink().
class QtMessageSink final : public core::MessageSink {
  public:
    core::Dismissal show(const std::string& text, const std::string& title,
                         core::MessageIcon icon) override {
        // Any other icon value leaves the box without a picture.
        QMessageBox::Icon qtIcon = QMessageBox::NoIcon;
        if (icon == core::MessageIcon::Information) qtIcon = QMessageBox::Information;
        if (icon == core::MessageIcon::Warning) qtIcon = QMessageBox::Warning;
        const QString caption = QString::fromStdString(title.empty() ? core::kProgramTitle : title);
        QMessageBox box(qtIcon, caption, toDisplay(text), QMessageBox::Ok,
                        QApplication::activeWindow());
        // The text is often from outside (names, answers): never read as markup.
        box.setTextFormat(Qt::PlainText);
        showTextForCopying(box);
        // Set up before exec(), which returns only after the box has closed and its events are
        // past.
        const DismissalWatch watch(box);
        box.exec();
        return watch.escaped() ? core::Dismissal::Escape : core::Dismissal::Button;
    }
};

// Not owned: the sink must outlive its use here, until another or nullptr is set.
core::MessageSink* replacement = nullptr;

class ForwardingSink final : public core::MessageSink {
  public:
    core::Dismissal show(const std::string& text, const std::string& title,
                         core::MessageIcon icon) override {
        static QtMessageSink real;
        return (replacement ? *replacement : static_cast<core::MessageSink&>(real))
            .show(text, title, icon);
    }
};

}  // namespace

core::MessageSink& messageSink() {
    static ForwardingSink sink;
    return sink;
}

void setMessageSink(core::MessageSink* sink) { replacement = sink; }

}  // namespace ui
