// The type-text case rule of the schema copy. On any text it keeps the length and is idempotent.
// On a type spelled as the server's DESCRIBE spells ENUM and SET members ('' for a quote, \\ for
// a backslash), every member comes back exactly as it was and only the words outside are
// upper-cased: the members' case is part of the stored values.
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

#include "transfer/SqlText.h"

using namespace tablemill;

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

QString AsciiUpper(const QString& text) {
    QString upper = text;
    for (QChar& c : upper) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
    }
    return upper;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString any = QString::fromUtf8(bytes);
    const QString upper = UpperCaseType(any);
    Check(upper.size() == any.size());
    Check(UpperCaseType(upper) == upper);

    // The input's first NUL-separated part gives the type word (letters, digits, blanks), the
    // others the members.
    const QList<QByteArray> parts = bytes.split('\0');
    QString word;
    for (const char c : parts.first()) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')
            word.append(QLatin1Char(c));
    }
    QStringList members;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QString member = QString::fromUtf8(parts[i]);
        member.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        member.replace(QLatin1Char('\''), QLatin1String("''"));
        members.append(QLatin1Char('\'') + member + QLatin1Char('\''));
    }
    const QString list = QLatin1Char('(') + members.join(QLatin1Char(',')) + QLatin1Char(')');
    const QString type = word + list + word;
    Check(UpperCaseType(type) == AsciiUpper(word) + list + AsciiUpper(word));
    return 0;
}
