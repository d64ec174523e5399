#pragma once

#include <QString>

namespace tablemill {

// A table or column name between backquotes, with any backquote inside it doubled, so that
// every name the server can hold reaches it as that name and nothing else.
inline QString QuoteIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + quoted + QLatin1Char('`');
}

}  // namespace tablemill
