#pragma once

#include <QString>
#include <optional>

#include "connection/Side.h"

namespace tablemill {

class UserInterface;

inline const QString kErrorReportTitle = QStringLiteral("Application Error");

// One failed step as the error box reports it.
struct ErrorDetails {
    unsigned number = 0;  // the server's or the client library's error number; 0 when none
    QString description;
    QString locationText;
    int step = 0;
    std::optional<Side> side = {};  // the side whose session failed, when a session did
};

// The text of the uniform error box: the failure, the routine's location and the failed step.
QString ErrorReportText(const QString& description, const QString& locationText, int stepNumber);

// Shows the uniform error box ("Application Error", OK, warning icon) and waits for OK.
void ErrorReport(UserInterface& ui, const QString& description, const QString& locationText,
                 int stepNumber);

}  // namespace tablemill
