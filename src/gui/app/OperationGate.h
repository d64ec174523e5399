#pragma once

#include <functional>

namespace tablemill {

// One operation at a time across both main windows. Operations let window events run while
// they work, so a click on another button can arrive in the middle of one; that click is
// ignored instead of starting a second operation on half-done state.
class OperationGate {
  public:
    bool busy() const { return running_; }

    // Runs `operation` unless another one is running; returns whether it ran.
    bool run(const std::function<void()>& operation) {
        if (running_) return false;
        running_ = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{running_};
        operation();
        return true;
    }

  private:
    bool running_ = false;
};

}  // namespace tablemill
