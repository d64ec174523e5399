#include "ErrorTrap.h"

#include <exception>
#include <utility>

#include "ErrorReport.h"
#include "UserInterface.h"
#include "connection/DatabaseError.h"

namespace tablemill {

ErrorTrap::ErrorTrap(UserInterface& ui, QString locationText)
    : ui_(ui), locationText_(std::move(locationText)) {}

namespace {
unsigned CurrentErrorNumber() {
    try {
        throw;
    } catch (const DatabaseError& e) {
        return e.number();
    } catch (...) {
        return 0;
    }
}

std::optional<Side> CurrentErrorSide() {
    try {
        throw;
    } catch (const DatabaseError& e) {
        return e.side();
    } catch (...) {
        return std::nullopt;
    }
}
}  // namespace

QString DescribeCurrentException() {
    try {
        throw;
    } catch (const DatabaseError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

bool ErrorTrap::step(int stepNumber, const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (...) {
        ++failures_;
        ui_.errorBox({CurrentErrorNumber(), DescribeCurrentException(), locationText_, stepNumber,
                      CurrentErrorSide()});
        return false;
    }
}

bool ErrorTrap::test(int stepNumber, const std::function<bool()>& condition) {
    bool result = true;
    step(stepNumber, [&] { result = condition(); });
    return result;
}

}  // namespace tablemill
