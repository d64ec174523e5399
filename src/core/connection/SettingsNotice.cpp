/*
 * Shows at most one warning box per run, fed by the store's read problem at start-up and its save
 * problem after a failed save.
 */
#include "SettingsNotice.h"

#include "SettingsStore.h"
#include "app/UserInterface.h"

namespace tablemill {

SettingsNotice::SettingsNotice(UserInterface& ui, const SettingsStore& store)
    : ui_(ui), store_(store) {}

void SettingsNotice::checkAtStartUp() {
    tell(store_.readProblem(kSettingsApplication));
}

void SettingsNotice::saved(bool ok) {
    if (!ok) tell(store_.saveProblem());
}

void SettingsNotice::tell(const QString& problem) {
    // An empty problem leaves told_ unset, so a later real problem can still be shown.
    if (told_ || problem.isEmpty()) return;
    told_ = true;
    ui_.messageBox(problem, kAppTitle, Buttons::Ok, Icon::Warning);
}

}  // namespace tablemill
