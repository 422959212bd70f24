#include "game/CommandLine.h"
#include "game/MainForm.h"
#include "game/PlayerFolder.h"
#include "platform/Application.h"
#include "store/Registry.h"

#include <csignal>

int main(int argc, char *argv[])
{
    // A write past the file size limit then fails as on a full disk, and is reported so.
    std::signal(SIGXFSZ, SIG_IGN);
    if (const std::optional<int> status = ReadCommandLine(argc, argv))
        return *status;
    // Installed, the game starts in the player's own folder, made ready first (not for --help or
    // --version, which have returned above).
    if (!EnterPlayerFolder())
        return 1;
    // Run from its build tree, the game keeps its settings there, apart from the player's.
    TRegistry::UseConfigFolder(BuildTreeConfigFolder(QStringLiteral("/proc/self/exe")));
    // The desktop entry's id as Wayland's app id (from the desktop file name) and as the X11
    // class (from the application name) ties the windows to the menu entry and its icon.
    const QString id = QStringLiteral("io.github.sdvigunki.sdvigunki");
    QGuiApplication::setDesktopFileName(id);
    QCoreApplication::setApplicationName(id);
    Application app(argc, argv);
    TForm1 Form1;
    Form1.show();
    return app.exec();
}
