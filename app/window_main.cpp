// The windows' program, which `ostrelle` starts for anything but a command-line trace: the
// platform services, the main window, the event loop.
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <cstdlib>

#include "accounts/credentials_dialog.h"
#include "app/command_line.h"
#include "app/form1.h"
#include "app/program_files_linux.h"
#include "app/system_services.h"
#include "ui/icons.h"

namespace {

// Without a display Qt would abort with a message about platform plugins; say what to do.
bool displayAvailable() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

// Answers --help and --version, as Qt programs do, and refuses anything else on the command line.
// The trace's options are `ostrelle`'s own: listed here, they never reach this program.
void parseCommandLine(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A network toolbox: traces the route to a host, shows how this machine is connected, "
        "looks up DNS servers and mail exchangers, and shows the time and accounts of a "
        "computer.\n\n"
        "With --trace it opens no window and prints one report on standard output. Exit status: "
        "0 when the trace ran, whatever its end; 1 when it could not run; 2 for a usage error."));
    parser.addHelpOption();
    parser.addVersionOption();
    for (const app::OptionHelp& option : app::traceOptions())
        parser.addOption({QString::fromLatin1(option.name), QString::fromUtf8(option.description),
                          QString::fromLatin1(option.value)});
    parser.process(app);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("Ostrelle"));
    // The choices it remembers go to the desktop's place for them: ~/.config/Ostrelle/.
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrelle"));
    QCoreApplication::setApplicationVersion(QStringLiteral(OSTRELLE_VERSION));
    if (!displayAvailable()) {
        // --help and --version need no display.
        parseCommandLine(QCoreApplication(argc, argv));
        std::fprintf(stderr,
                     "ostrelle: no graphical display (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                     "Start it from a desktop session, or under a virtual display:\n"
                     "  xvfb-run -a %s\n",
                     argv[0]);
        return 1;
    }
    QApplication app(argc, argv);
    parseCommandLine(app);
    QGuiApplication::setDesktopFileName(QStringLiteral(OSTRELLE_APP_ID));
    QApplication::setWindowIcon(ui::programIcon());

    // One set of platform objects for the whole run, shared by every window.
    SystemServices system({{app::programFile("ostrelle-probe")}});
    accounts::DialogCredentialsPrompt credentialsPrompt;
    system.reachNamedComputers({app::programFile("ostrelle-netapi")}, credentialsPrompt);
    Form1 form(system.services());
    form.show();
    return QApplication::exec();
}
