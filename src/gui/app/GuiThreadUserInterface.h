#pragma once

#include <QObject>
#include <atomic>
#include <functional>

#include "app/UserInterface.h"

namespace tablemill {

// The user interface of a window for work that runs on another thread: every box, question and
// list edit is carried out on the window's thread while the work waits for its answer, in the
// order the work asked for them; the pointer and the progress are passed on without waiting
// (the progress coalesced to its latest value). Made on the window's thread, it must outlive
// the work.
class GuiThreadUserInterface : public UserInterface {
  public:
    explicit GuiThreadUserInterface(UserInterface& window);

    Answer messageBox(const QString& text, const QString& title, Buttons buttons,
                      Icon icon) override;
    Answer askOverwrite(const QString& name) override;
    QString inputBox(const QString& prompt, const QString& title,
                     const QString& defaultText) override;
    void setPointer(Pointer pointer) override;
    Pointer pointer() const override;
    void setProgress(double value) override;
    // The window's thread runs its own events; work on another thread has none to run.
    void processEvents() override;
    void errorBox(const ErrorDetails& error) override;

    // Runs `work` on the window's thread and waits; what it throws is thrown here.
    void run(const std::function<void()>& work) const;
    // Runs `work` on the window's thread without waiting, after everything passed on before.
    void post(std::function<void()> work);

  private:
    bool onWindowThread() const;

    UserInterface& window_;
    mutable QObject context_;  // lives on the window's thread
    std::atomic<double> progress_{0};
    std::atomic<bool> progressPosted_{false};
};

}  // namespace tablemill
