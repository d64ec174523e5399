#include "DesktopEnvironment.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <cstdlib>

#include "PauseWithEvents.h"
#include "StartUp.h"

namespace tablemill {

Environment DesktopEnvironment(SettingsStore& settings) {
    Environment environment;
    environment.programFolder = QCoreApplication::applicationDirPath();
    environment.settings = &settings;
    environment.drawHomePage = DrawFromTimeOfDay;
    // A page that cannot be opened is not the user's concern: nothing happens.
    environment.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    environment.pause = PauseWithEvents;
    environment.endProgram = [](bool operationRunning) {
        // An operation lets events run, so the close arrives inside it; returning would let it
        // go on with no window. Every edit is already saved, so ending here loses nothing.
        if (operationRunning) std::_Exit(EXIT_SUCCESS);
        QCoreApplication::exit(EXIT_SUCCESS);
    };
    return environment;
}

}  // namespace tablemill
