/*
 * Runs numbered handler steps under a catch-all. A thrown failure is counted, described and shown
 * through the interface's error box, and the caller then goes on.
 */
#include "ErrorTrap.h"

#include <exception>
#include <utility>

#include "ErrorReport.h"
#include "UserInterface.h"
#include "connection/DatabaseError.h"

namespace tablemill {

ErrorTrap::ErrorTrap(UserInterface& ui, QString locationText)
    : ui_(ui), locationText_(std::move(locationText)) {}

bool ErrorTrap::step(int stepNumber, const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (...) {
        ++failures_;
        const CaughtFailure caught = DescribeCaught();
        ui_.errorBox({caught.number, caught.description, locationText_, stepNumber, caught.side});
        return false;
    }
}

bool ErrorTrap::test(int stepNumber, const std::function<bool()>& condition) {
    bool result = true;
    // result stays true when condition throws, so a failed test lets the steps it guards run.
    step(stepNumber, [&] { result = condition(); });
    return result;
}

}  // namespace tablemill
