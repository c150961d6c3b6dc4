// The About window: a button inside the text's area, the text, and Close.
#include "trace/about_trace_route.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "trace/about_text.h"
#include "ui/desktop_keys.h"
#include "ui/line_breaks.h"
#include "ui/tool_window.h"
#include "ui/twips.h"

AboutTraceRoute::AboutTraceRoute(QWidget* parent) : ui::ToolWindow(parent, Qt::Tool) {
    setObjectName(QStringLiteral("AboutTraceRoute"));
    setWindowTitle(QStringLiteral("About Trace Route"));
    ui::useDesignFont(this);
    // A fixed dialog border: no minimise or maximise button, no resizing, and as a tool
    // window no place in the task bar. It still keeps the program running while it is open.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_QuitOnClose, true);
    const int width = ui::twipsToPixels(8010), height = ui::twipsToPixels(5745);
    setFixedSize(width, height);

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setPlainText(ui::toDisplay(trace::kAboutTraceRouteText));
    Text1->setTabChangesFocus(true);
    Text1->setAccessibleName(QStringLiteral("Route tracing explained"));
    ui::placeTwips(Text1, 120, 120, 7815, 5055);

    // Made after Text1 so it stands on top of the text, about the middle of it.
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    ui::placeTwips(OKButton, 4080, 2160, 1215, 375);

    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    ui::placeTwips(cmdClose, 3480, 5280, 1215, 375);
    connect(cmdClose, &QPushButton::clicked, this, &AboutTraceRoute::cmdClose_Click);

    setTabOrder(OKButton, Text1);
    setTabOrder(Text1, cmdClose);
    ui::useToolWindowKeys(this, cmdClose);
    Form_Load();
}

void AboutTraceRoute::Form_Load() { ui::showModeless(this, OKButton); }

void AboutTraceRoute::cmdClose_Click() { close(); }
