// The DNS window: Enter in the domain box runs the lookup and lists the lookup state.
#include "dns/frm_mx_query.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <optional>

#include "core/text.h"
#include "dns/mx_errors.h"
#include "dns/mx_listing.h"
#include "ui/busy_cursor.h"
#include "ui/desktop_keys.h"
#include "ui/message_box.h"
#include "ui/tab_stops.h"
#include "ui/twips.h"
#include "ui/user_input.h"

namespace {

// While the lookup waits with the event loop running, every window repaints but none takes
// input, as if the lookup held the whole program: so no second lookup and no trace can start
// inside it.
class InputBlock final : public QObject {
  public:
    InputBlock() { qApp->installEventFilter(this); }
    ~InputBlock() override { qApp->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject*, QEvent* event) override { return ui::isUserInput(event->type()); }
};

}  // namespace

frmMXQuery::frmMXQuery(dns::MxQueryContext& context, QWidget* parent)
    : ui::ToolWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      context_(context) {
    setObjectName(QStringLiteral("frmMXQuery"));
    setWindowTitle(QStringLiteral("MXQuery"));
    ui::useDesignFont(this);

    Frame1 = new QGroupBox(
        QStringLiteral("Enter Domain to search (leave blank for local Domain), press enter"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    ui::placeTwips(Frame1, 60, 60, 5535, 795);

    txtDomain = new QLineEdit(Frame1);
    txtDomain->setObjectName(QStringLiteral("txtDomain"));
    ui::placeTwips(txtDomain, 120, 300, 5175, 315);
    txtDomain->installEventFilter(this);

    lstMXInfo = new QListWidget(this);
    lstMXInfo->setObjectName(QStringLiteral("lstMXInfo"));
    lstMXInfo->setSortingEnabled(false);
    lstMXInfo->setAccessibleName(QStringLiteral("Mail server listing"));
    ui::placeTwips(lstMXInfo, 60, 960, 5535, 5100);

    cmdClose = new QPushButton(QStringLiteral("C&lose"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    ui::placeTwips(cmdClose, 2040, 6240, 1575, 375);
    connect(cmdClose, &QPushButton::clicked, this, &frmMXQuery::cmdClose_Click);

    Frame1->setFocusPolicy(Qt::NoFocus);
    setTabOrder(lstMXInfo, txtDomain);
    setTabOrder(txtDomain, cmdClose);
    ui::useToolWindowKeys(this, cmdClose);

    ui::setClientSizeTwips(this, 5670, 6720);
    setFixedSize(size());
    Form_Load();
}

void frmMXQuery::Form_Load() {
    txtDomain->clear();
    lstMXInfo->clear();
    show();
    // Centred by the outer size, which the frame adds to once the window is shown.
    if (const QScreen* s = screen()) {
        QRect outer = frameGeometry();
        outer.moveCenter(s->geometry().center());
        move(outer.topLeft());
    }
    repaint();
    SetListTabStops(lstMXInfo, {15, 64, 190});
    txtDomain->setFocus();
    show();
}

void frmMXQuery::SetListTabStops(QListWidget* list, const std::vector<int>& positions) {
    list->setFocus();
    list->setItemDelegate(new ui::TabStopDelegate(positions, list));
}

bool frmMXQuery::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtDomain && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        int keyAscii = 0;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            keyAscii = 13;
        else if (!key->text().isEmpty())
            keyAscii = key->text().at(0).unicode();
        if (keyAscii != 0) {
            txtDomain_KeyPress(keyAscii);
            if (keyAscii == 0) return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmMXQuery::txtDomain_KeyPress(int& keyAscii) {
    if (keyAscii != 13) return;
    keyAscii = 0;
    runLookup();
}

void frmMXQuery::runLookup() {
    lstMXInfo->clear();
    const QPointer<frmMXQuery> alive(this);
    std::optional<QString> error;
    {
        ui::BusyCursor busy;
        InputBlock block;
        // On the stack, not in the window: it must outlive the wait whatever happens to us.
        ui::EventLoopWaiter waiter;
        activeWaiter_ = &waiter;
        std::vector<std::string> lines;
        try {
            context_.QueryMx(core::trimSpaces(txtDomain->text().toStdString()), waiter);
            lines = dns::mxListing(context_.state());
        } catch (const dns::LookupCancelled&) {
            // The window is closing or the program ending: nothing to show.
        } catch (const std::exception& e) {
            error = QString::fromStdString(e.what());
        }
        if (!alive) return;
        activeWaiter_ = nullptr;
        for (const std::string& line : lines) lstMXInfo->addItem(QString::fromStdString(line));
    }
    if (error) ui::messageSink().show(error->toStdString(), "", core::MessageIcon::None);
    if (alive && closeRequested_) close();
}

void frmMXQuery::closeEvent(QCloseEvent* event) {
    // Closing in the middle of a lookup would destroy the window under its own handler:
    // end the wait, and close once the handler has unwound.
    if (activeWaiter_) {
        closeRequested_ = true;
        activeWaiter_->cancel();
        event->ignore();
        return;
    }
    event->accept();
}

void frmMXQuery::cmdClose_Click() { close(); }
