// The connection status window: nothing is asked at load; each press asks once and fills the
// six fields from that one answer, in order.
#include "connection/connection_status.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <utility>

#include "core/text.h"
#include "ui/accessible_names.h"
#include "ui/desktop_keys.h"
#include "ui/icons.h"
#include "ui/line_breaks.h"
#include "ui/twips.h"

connectionStatus::connectionStatus(connection::ConnectedStateSource& source, QWidget* parent)
    : ui::ToolWindow(parent, Qt::Window), source_(source) {
    setObjectName(QStringLiteral("connectionStatus"));
    setWindowTitle(QStringLiteral("Connection Status"));
    ui::useDesignFont(this);

    Label2 = ui::placed(new QLabel(QStringLiteral("LAN"), this), "Label2", 360, 240, 975, 255);
    Text1 = ui::placed(new QLineEdit(this), "Text1", 2280, 240, 1215, 285);
    Label3 = ui::placed(new QLabel(QStringLiteral("Modem"), this), "Label3", 360, 600, 975, 255);
    Text2 = ui::placed(new QLineEdit(this), "Text2", 2280, 600, 1215, 285);
    Label4 = ui::placed(new QLabel(QStringLiteral("Proxy"), this), "Label4", 360, 960, 975, 255);
    Text3 = ui::placed(new QLineEdit(this), "Text3", 2280, 960, 1215, 285);
    Label5 = ui::placed(new QLabel(QStringLiteral("Online?"), this), "Label5", 360, 1320, 975, 255);
    Text4 = ui::placed(new QLineEdit(this), "Text4", 2280, 1320, 1215, 285);
    Label6 = ui::placed(new QLabel(QStringLiteral("RAS Installed"), this), "Label6", 360, 1680, 975,
                        255);
    Text5 = ui::placed(new QLineEdit(this), "Text5", 2280, 1680, 1215, 285);
    Command1 = ui::placed(new QPushButton(QStringLiteral("Get Connection Status"), this),
                          "Command1", 3840, 1680, 1815, 375);
    connect(Command1, &QPushButton::clicked, this, &connectionStatus::Command1_Click);
    Label1 =
        ui::placed(new QLabel(QStringLiteral("Summary"), this), "Label1", 240, 2160, 2535, 255);
    // "RAS Installed" is wider in our font than in the one the layout was drawn for.
    for (QLabel* label : {Label2, Label3, Label4, Label5, Label6, Label1})
        ui::widenToCaption(label);
    Text6 = ui::placed(new QPlainTextEdit(this), "Text6", 240, 2400, 5535, 1005);
    Text6->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text6->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text6->setTabChangesFocus(true);
    const std::pair<QWidget*, QLabel*> captions[] = {{Text1, Label2}, {Text2, Label3},
                                                     {Text3, Label4}, {Text4, Label5},
                                                     {Text5, Label6}, {Text6, Label1}};
    for (const auto& [field, caption] : captions) ui::labelWith(field, caption);

    // The program's icon as the decoration. A picture box shows its image at its top left, on
    // the active-border colour, which the standard scheme makes that of button faces.
    Picture1 = ui::placed(new QLabel(this), "Picture1", 4440, 360, 615, 615);
    Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Picture1->setPixmap(ui::programIcon().pixmap(32, 32));
    Picture1->setBackgroundRole(QPalette::Button);
    Picture1->setAutoFillBackground(true);
    // No close button: Escape does what the title bar's close box does.
    ui::useToolWindowKeys(this, nullptr);

    Form_Load();
}

void connectionStatus::Form_Load() {
    show();
    ui::setOuterSizeTwips(this, 5865, 3585);
}

void connectionStatus::Command1_Click() {
    // The six answers of the module come from one look at the system: they cannot disagree,
    // and a large routing table is not read six times.
    connection::ConnectedStateSnapshot snapshot(source_);
    connection::Connection module(snapshot);
    Text1->setText(QString::fromLatin1(core::booleanText(module.IsLanConnection())));
    Text2->setText(QString::fromLatin1(core::booleanText(module.IsModemConnection())));
    Text3->setText(QString::fromLatin1(core::booleanText(module.IsProxyConnection())));
    Text4->setText(QString::fromLatin1(core::booleanText(module.IsOnline())));
    Text5->setText(QString::fromLatin1(core::booleanText(module.IsRasInstalled())));
    Text6->setPlainText(ui::toDisplay(module.DescribeConnection()));
}
