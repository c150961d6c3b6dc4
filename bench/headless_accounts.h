// What the account runners share: an offscreen application, the runner's message sink, and the
// machine's platform objects reaching named computers through the build's helper; a computer
// that refuses is answered from standard input.
#pragma once

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "accounts/credentials.h"
#include "app/system_services.h"
#include "ui/message_box.h"

namespace bench {

// Says it was asked ("prompt: NAME"), then reads the user name and the password from the next
// two lines of standard input (none: Cancel).
class StdinPrompt final : public accounts::CredentialsPrompt {
  public:
    std::optional<accounts::Credentials> ask(const std::string& computer) override {
        std::printf("prompt: %s\n", computer.c_str());
        std::fflush(stdout);
        std::string user, password;
        if (!std::getline(std::cin, user) || !std::getline(std::cin, password)) return std::nullopt;
        return accounts::Credentials(user, password);
    }
};

class HeadlessAccounts {
  public:
    HeadlessAccounts(int& argc, char** argv, core::MessageSink& sink)
        : app_(offscreen(argc), argv) {
        ui::setMessageSink(&sink);
        system_.reachNamedComputers({OSTRELLE_NETAPI_PATH}, prompt_);
    }
    ~HeadlessAccounts() { ui::setMessageSink(nullptr); }
    HeadlessAccounts(const HeadlessAccounts&) = delete;
    HeadlessAccounts& operator=(const HeadlessAccounts&) = delete;

    SystemServices& system() { return system_; }

  private:
    static int& offscreen(int& argc) {
        if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return argc;
    }

    QApplication app_;
    SystemServices system_{{{"ostrelle-probe"}}};
    StdinPrompt prompt_;
};

}  // namespace bench
