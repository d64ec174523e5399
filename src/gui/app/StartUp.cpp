/*
 * Runs the login screen's start-up: styling and placing it, a one-in-a-hundred chance of opening
 * the home page, the splash, restoring both profiles and, when both answer a probe, moving
 * straight on to the tables screen. AutoAdvance reads the fields that restoreProfiles fills, so it
 * has to come last.
 */
#include "StartUp.h"

#include <QTime>
#include <cmath>
#include <random>

#include "AppIcon.h"
#include "Splash.h"
#include "WindowHelpers.h"
#include "Windows.h"
#include "connection/Form1.h"
#include "connection/SettingsStore.h"
#include "tables/Form2.h"
#include "tables/MySQLTables.h"

namespace tablemill {

namespace {
constexpr int kHomePageNumber = 7;
}

// The seed runs from 0 to 86399, so every start within the same second draws the same number. A
// uniform value of 0.0634 gives floor(6.34) = 6, plus 1 = 7; the result spans 1 to 100.
int DrawFromTimeOfDay() {
    const auto seconds = static_cast<unsigned>(QTime::currentTime().msecsSinceStartOfDay() / 1000);
    std::mt19937 generator(seconds);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    return static_cast<int>(std::floor(uniform(generator) * 100.0)) + 1;
}

void MaybeOpenHomePage(const std::function<int()>& draw,
                       const std::function<void(const QUrl&)>& openUrl) {
    if (draw() == kHomePageNumber) openUrl(QUrl(kHomePage));
}

bool AutoAdvance(Windows& windows) {
    Form1& login = windows.form1();
    // Only server #1 is checked for emptiness; profile #2 goes to the probe whatever it holds.
    if (login.profile(Side::One).server.isEmpty()) return false;
    for (Side side : {Side::One, Side::Two}) {
        TableList& list = windows.form2().list(side);  // touching a list creates the tables screen
        if (!CanConnectToMySQL(list, login.connectionString(side, ConnectionStringStyle::Standard)))
            return false;
    }
    login.PushButton2_Click();
    return true;
}

void StartUpSequence(Windows& windows) {
    const Environment& environment = windows.environment();
    Form1& login = windows.form1();
    ApplySkin(login, environment.programFolder);
    CenterForm(login);
    login.setWindowTitle(kAppTitle);
    login.setWindowIcon(AppIcon());
    MaybeOpenHomePage(environment.drawHomePage, environment.openUrl);
    SplashShow(windows);
    login.loadHandCursor();
    login.restoreProfiles();
    AutoAdvance(windows);
}

}  // namespace tablemill
