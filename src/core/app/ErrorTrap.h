#pragma once

#include <QString>
#include <functional>

namespace tablemill {

class UserInterface;

// The uniform trap of a handler: each numbered step runs under it; a failing step shows the
// error box with the handler's location text and the step's number, and the handler goes on.
//
//   ErrorTrap trap(ui, location::kForm1Next);
//   trap.step(100, [&] { ui.setPointer(Pointer::Busy); });
class ErrorTrap {
  public:
    ErrorTrap(UserInterface& ui, QString locationText);

    // Runs one step; returns false when it failed (after the box was shown).
    bool step(int stepNumber, const std::function<void()>& body);

    // Runs a test step. A test that fails counts as passed: the steps it guards run next.
    bool test(int stepNumber, const std::function<bool()>& condition);

    // Runs a step that yields a value; on failure shows the box and returns `fallback`.
    template <typename T>
    T value(int stepNumber, const std::function<T()>& body, T fallback) {
        T result = fallback;
        step(stepNumber, [&] { result = body(); });
        return result;
    }

    const QString& locationText() const { return locationText_; }
    // How many boxes this run has shown so far.
    int failures() const { return failures_; }

  private:
    UserInterface& ui_;
    QString locationText_;
    int failures_ = 0;
};

}  // namespace tablemill
