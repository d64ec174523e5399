// The window program: builds the parts and hands over to the windows.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "TablemillVersion.h"
#include "app/DesktopEnvironment.h"
#include "app/Windows.h"
#include "connection/SettingsStore.h"

int main(int argc, char** argv) {
    // --version is the one argument: answered before Qt looks for a display, so it works over
    // ssh and in scripts. Any other argument is ignored, and Qt is not given any to interpret.
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tablemill %s\n", tablemill::kVersion);
        return 0;
    }
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication application(qtArgc, argv);
    QApplication::setApplicationVersion(QString::fromLatin1(tablemill::kVersion));
    // Lets the desktop match the windows to the installed menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.brindlewick.tablemill"));
    QApplication::setQuitOnLastWindowClosed(false);  // closing either main window ends it
    tablemill::SettingsStore settings;
    tablemill::Windows windows(tablemill::DesktopEnvironment(settings));
    windows.start();
    return QApplication::exec();
}
