#pragma once

#include <QString>

namespace tablemill {

class SettingsStore;
class UserInterface;

// Tells the person once per run what is wrong with the settings store: a file that cannot be
// read or is damaged at start-up, or the first save that fails. Saves happen on every keystroke,
// so later problems stay silent; the program works on either way.
class SettingsNotice {
  public:
    SettingsNotice(UserInterface& ui, const SettingsStore& store);

    // At start-up, before the profiles are restored.
    void checkAtStartUp();
    // After each save, with what the save returned.
    void saved(bool ok);

    bool told() const { return told_; }

  private:
    void tell(const QString& problem);

    UserInterface& ui_;
    const SettingsStore& store_;
    bool told_ = false;
};

}  // namespace tablemill
