#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace tablemill {

class SettingsStore;
class UserInterface;

// What the windows take from the world around them. The program passes the desktop's; the
// tests pass their own settings folder, program folder and scripted user, and keep the
// random draw, the browser, the splash pause and the end of the program under their control.
struct Environment {
    QString programFolder;
    SettingsStore* settings = nullptr;
    // Answers every box of both main windows; null: the windows show real boxes.
    UserInterface* userInterface = nullptr;
    // The one-in-a-hundred draw at start-up: a number from 1 to 100.
    std::function<int()> drawHomePage;
    std::function<void(const QUrl&)> openUrl;
    // Waits the given seconds while window events run.
    std::function<void(double)> pause;
    // Ends the program (closing either main window); told whether an operation is running.
    std::function<void(bool operationRunning)> endProgram;
};

}  // namespace tablemill
