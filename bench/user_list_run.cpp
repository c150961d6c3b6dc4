// Presses Get Users of Show Logged In Users without a display and times each press.
//   user_list_run [--presses N] [NAME]
// Every account's message box is counted instead of shown, so a press's time is the window's
// own work. A named computer that refuses prints "prompt: NAME" and reads the user name and the
// password from the next two lines of standard input. Prints "accounts: N" (of the last press)
// and one "press_ms: T" per press.
#include <QElapsedTimer>
#include <QLineEdit>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "accounts/frm_show_all_logged_in.h"
#include "bench/headless_accounts.h"

namespace {

class CountedBoxes final : public core::MessageSink {
  public:
    core::Dismissal show(const std::string&, const std::string&, core::MessageIcon) override {
        ++count;
        return core::Dismissal::Button;
    }
    long count = 0;
};

}  // namespace

int main(int argc, char* argv[]) {
    int presses = 1;
    int arg = 1;
    if (arg + 1 < argc && std::string(argv[arg]) == "--presses") {
        presses = std::atoi(argv[arg + 1]);
        arg += 2;
    }
    if (argc - arg > 1 || presses < 1) {
        std::fprintf(stderr, "usage: user_list_run [--presses N] [NAME]\n");
        return 2;
    }
    CountedBoxes boxes;
    bench::HeadlessAccounts headless(argc, argv, boxes);
    frmShowAllLoggedIn window(headless.system().accountServices().users);
    window.txtServerName->setText(arg < argc ? QString::fromLocal8Bit(argv[arg]) : QString());
    for (int press = 0; press < presses; ++press) {
        boxes.count = 0;
        QElapsedTimer clock;
        clock.start();
        window.cmdGetUsers_Click();
        std::printf("press_ms: %.1f\n", static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("accounts: %ld\n", boxes.count);
    return 0;
}
