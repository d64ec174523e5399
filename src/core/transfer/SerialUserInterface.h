#pragma once

#include <mutex>

#include "app/UserInterface.h"

namespace tablemill {

// The send's face as the threads of tables written at once reach it: one call at a time.
// Window events belong to the thread that owns them, so these threads let none run.
class SerialUserInterface : public UserInterface {
  public:
    explicit SerialUserInterface(UserInterface& ui) : ui_(ui) {}

    Answer messageBox(const QString& text, const QString& title, Buttons buttons,
                      Icon icon) override;
    Answer detailedMessageBox(const QString& text, const QString& title, Buttons buttons, Icon icon,
                              const QString& details) override;
    Answer askOverwrite(const QString& name) override;
    QString inputBox(const QString& prompt, const QString& title,
                     const QString& defaultText) override;
    void setPointer(Pointer pointer) override;
    Pointer pointer() const override;
    void setProgress(double value) override;
    void processEvents() override {}
    void errorBox(const ErrorDetails& error) override;

  private:
    UserInterface& ui_;
    mutable std::mutex mutex_;
};

}  // namespace tablemill
