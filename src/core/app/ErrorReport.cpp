/*
 * Builds the uniform error box text: the failure's description, then the routine's location text
 * and the failed step, then a fixed contact line. ErrorReport shows it as an Ok-only warning box,
 * and UserInterface's default errorBox routes through it.
 */
#include "ErrorReport.h"

#include "UserInterface.h"

namespace tablemill {

namespace {
const QString kContactLine = QStringLiteral(
    "Please e-mail a screenshot of this message to support@brindlewick.example so that we can "
    "help.");
}

QString ErrorReportText(const QString& description, const QString& locationText, int stepNumber) {
    return description + QStringLiteral("\r\n") + locationText + QStringLiteral("at line ") +
           QString::number(stepNumber) + QStringLiteral("\r\r") + kContactLine;
}

void UserInterface::errorBox(const ErrorDetails& error) {
    ErrorReport(*this, error.description, error.locationText, error.step);
}

void ErrorReport(UserInterface& ui, const QString& description, const QString& locationText,
                 int stepNumber) {
    ui.messageBox(ErrorReportText(description, locationText, stepNumber), kErrorReportTitle,
                  Buttons::Ok, Icon::Warning);
}

}  // namespace tablemill
