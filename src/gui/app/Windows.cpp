#include "Windows.h"

#include <utility>

#include "Splash.h"
#include "connection/Form1.h"
#include "tables/Form2.h"

namespace tablemill {

Windows::Windows(Environment environment) : environment_(std::move(environment)) {}

// The tables screen goes before the login screen whose fields its operations read.
Windows::~Windows() {
    form2_.reset();
    form1_.reset();
    splash_.reset();
}

void Windows::start() {
    form1().Form_Load();
    if (!hasForm2() || !form2().isVisible()) form1().show();
}

Form1& Windows::form1() {
    if (!form1_) form1_ = std::make_unique<Form1>(*this);
    return *form1_;
}

Form2& Windows::form2() {
    if (!form2_) {
        form2_ = std::make_unique<Form2>(*this);
        form2_->Form_Load();
    }
    return *form2_;
}

Splash& Windows::splash() {
    if (!splash_) splash_ = std::make_unique<Splash>(*environment_.settings);
    return *splash_;
}

void Windows::endProgram() {
    if (runningSend_) {
        // Ending now would leave the copy in progress beside the old table.
        runningSend_->store(true);
        endAfterSend_ = true;
        return;
    }
    if (environment_.endProgram) environment_.endProgram(gate_.busy());
}

void Windows::sendEnded() {
    runningSend_ = nullptr;
    if (!endAfterSend_) return;
    endAfterSend_ = false;
    // The send is over: nothing is left half-done.
    if (environment_.endProgram) environment_.endProgram(false);
}

}  // namespace tablemill
