// The window program: builds the parts and hands over to the windows.
#include <QApplication>

#include "app/DesktopEnvironment.h"
#include "app/Windows.h"
#include "connection/SettingsStore.h"

int main(int argc, char** argv) {
    // The program takes no command-line arguments; Qt is not given any to interpret either.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication application(qtArgc, argv);
    QApplication::setQuitOnLastWindowClosed(false);  // closing either main window ends it
    tablemill::SettingsStore settings;
    tablemill::Windows windows(tablemill::DesktopEnvironment(settings));
    windows.start();
    return QApplication::exec();
}
