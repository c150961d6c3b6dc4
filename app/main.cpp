// Program start: the platform services, the main window, the event loop.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

#include "accounts/credentials_dialog.h"
#include "app/form1.h"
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

// Our helper programs sit beside the program in the build, or in libexec once installed.
std::string helperPath(const QString& name) {
    const QDir here(QCoreApplication::applicationDirPath());
    const QString beside = here.filePath(name);
    if (QFileInfo::exists(beside)) return beside.toStdString();
    return QDir::cleanPath(here.filePath(QStringLiteral("../libexec/ostrelle/") + name))
        .toStdString();
}

// Answers --help and --version, as Qt programs do, and refuses anything else on the command line.
void parseCommandLine(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A network toolbox: traces the route to a host, shows how this machine is connected, "
        "looks up DNS servers and mail exchangers, and shows the time and accounts of a "
        "computer."));
    parser.addHelpOption();
    parser.addVersionOption();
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
    SystemServices system({{helperPath(QStringLiteral("ostrelle-probe"))}});
    accounts::DialogCredentialsPrompt credentialsPrompt;
    system.reachNamedComputers({helperPath(QStringLiteral("ostrelle-netapi"))}, credentialsPrompt);
    Form1 form(system.services());
    form.show();
    return QApplication::exec();
}
