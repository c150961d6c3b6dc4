// Runs one account tool's handler headless and prints what it showed.
//   accounts_run time [NAME] | users [NAME] | validate ACCOUNT | loggedin
// A named computer that refuses asks for a user name and password: a line "prompt: NAME", then
// two lines of standard input (none given means Cancel).
// Every message box is printed as it comes, as "box: " and its text (CR and LF as \r and \n);
// then the resulting control texts: "txtTime: ...", "lstUsers: ..." per entry, or "Label1: ..."
// and "Label2: ...".
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "accounts/frm_find_user.h"
#include "accounts/frm_remote_time.h"
#include "accounts/frm_show_all_logged_in.h"
#include "app/form1.h"
#include "app/system_services.h"
#include "bench/headless_accounts.h"

namespace {

std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out.push_back(c);
    }
    return out;
}

class PrintingSink final : public core::MessageSink {
  public:
    core::Dismissal show(const std::string& text, const std::string&, core::MessageIcon) override {
        std::printf("box: %s\n", escaped(text).c_str());
        std::fflush(stdout);
        return core::Dismissal::Button;
    }
};

void print(const char* control, const QString& text) {
    std::printf("%s: %s\n", control, escaped(text.toStdString()).c_str());
}

int usage() {
    std::fprintf(stderr,
                 "usage: accounts_run time [NAME] | users [NAME] | validate ACCOUNT | loggedin\n");
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) return usage();
    const std::string tool = argv[1];
    const QString name = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const bool oneName = argc <= 3;
    PrintingSink sink;
    bench::HeadlessAccounts headless(argc, argv, sink);
    SystemServices& system = headless.system();
    const accounts::AccountServices services = system.accountServices();

    if (tool == "time" && oneName) {
        frmRemoteTime window(services.time);
        window.txtSystem->setText(name);
        window.cmdGet_Click();
        print("txtTime", window.txtTime->text());
    } else if (tool == "users" && oneName) {
        frmShowAllLoggedIn window(services.users);
        window.txtServerName->setText(name);
        window.cmdGetUsers_Click();
        for (int i = 0; i < window.lstUsers->count(); ++i)
            print("lstUsers", window.lstUsers->item(i)->text());
    } else if (tool == "validate" && argc == 3) {
        frmFindUser window(services.lookup, services.names);
        window.Text1->setText(name);
        window.Command1_Click();
        print("Label1", window.Label1->text());
        print("Label2", window.Label2->text());
    } else if (tool == "loggedin" && argc == 2) {
        Form1 form(system.services());
        form.mnuHelpLoggedIn_Click();
    } else {
        return usage();
    }
    return 0;
}
