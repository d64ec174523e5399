#pragma once

#include <atomic>
#include <memory>

#include "Environment.h"
#include "OperationGate.h"

namespace tablemill {

class Form1;
class Form2;
class Splash;

// The program's three windows. Each is created the first time something touches it and lives
// until the program ends; hiding a window keeps everything in it.
class Windows {
  public:
    explicit Windows(Environment environment);
    ~Windows();
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;

    // Creates the login screen, runs its start-up sequence and shows it, unless start-up went
    // straight on to the tables screen.
    void start();

    Form1& form1();
    // The tables screen; creating it runs its load steps.
    Form2& form2();
    Splash& splash();
    bool hasForm2() const { return static_cast<bool>(form2_); }
    bool hasSplash() const { return static_cast<bool>(splash_); }

    const Environment& environment() const { return environment_; }
    SettingsStore& settings() const { return *environment_.settings; }
    OperationGate& gate() { return gate_; }

    // Closing either main window ends the program at once; during a send that runs off the
    // window's thread, once that send has stopped the clean way.
    void endProgram();
    // A send off the window's thread begins (`stop` ends it cleanly) or has ended.
    void sendStarted(std::atomic<bool>* stop) { runningSend_ = stop; }
    void sendEnded();
    bool sendRunning() const { return runningSend_ != nullptr; }
    // Stops the running send the clean way (Escape, "Stop the send"); the program goes on.
    void stopSend() {
        if (runningSend_) runningSend_->store(true);
    }

  private:
    Environment environment_;
    OperationGate gate_;
    std::atomic<bool>* runningSend_ = nullptr;
    bool endAfterSend_ = false;
    std::unique_ptr<Splash> splash_;
    std::unique_ptr<Form2> form2_;
    std::unique_ptr<Form1> form1_;
};

}  // namespace tablemill
