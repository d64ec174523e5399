#include "ConnectionString.h"

#include <array>

namespace tablemill {

namespace {

constexpr std::array<const char*, 6> kKeys = {"DRIVER", "SERVER",   "DATABASE",
                                              "USER",   "PASSWORD", "PORT"};

// Length of the key (with its "=") that starts at `pos`, or 0 when none does. Keys are ASCII and
// compared without regard to ASCII case only: Unicode folding would let a value holding, say,
// ";\u017FERVER=" (long s) pass for a key.
qsizetype KeyAt(const QString& text, qsizetype pos, QString* key) {
    for (const char* k : kKeys) {
        const QLatin1StringView name(k);
        if (pos + name.size() + 1 > text.size()) continue;
        bool same = text[pos + name.size()] == QLatin1Char('=');
        for (qsizetype i = 0; same && i < name.size(); ++i) {
            const char16_t c = text[pos + i].unicode();
            const char16_t upper = c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
            same = upper == char16_t(name[i].unicode());
        }
        if (same) {
            *key = name;
            return name.size() + 1;
        }
    }
    return 0;
}

// Where the value that starts at `pos` ends: at a ";" followed by a known key or by the end.
qsizetype ValueEnd(const QString& text, qsizetype pos) {
    for (qsizetype i = pos; i < text.size(); ++i) {
        if (text[i] != QLatin1Char(';')) continue;
        QString ignored;
        if (i + 1 == text.size() || KeyAt(text, i + 1, &ignored) > 0) return i;
    }
    return text.size();
}

}  // namespace

ConnectionParameters ReadConnectionString(const QString& text) {
    ConnectionParameters params;
    QStringList seen;
    qsizetype pos = 0;
    while (pos < text.size()) {
        QString key;
        const qsizetype keyLength = KeyAt(text, pos, &key);
        if (keyLength == 0) {
            // An unknown piece: skip to the next ";" and go on.
            const qsizetype next = text.indexOf(QLatin1Char(';'), pos);
            if (next < 0) break;
            pos = next + 1;
            continue;
        }
        const qsizetype start = pos + keyLength;
        const qsizetype end = ValueEnd(text, start);
        const QString value = text.mid(start, end - start);
        if (seen.contains(key)) {
            if (!params.repeatedKeys.contains(key)) params.repeatedKeys.append(key);
        } else {
            seen.append(key);
        }
        if (key == QLatin1String("DRIVER"))
            params.driver = value;
        else if (key == QLatin1String("SERVER"))
            params.server = value;
        else if (key == QLatin1String("DATABASE"))
            params.database = value;
        else if (key == QLatin1String("USER"))
            params.user = value;
        else if (key == QLatin1String("PASSWORD"))
            params.password = value;
        else
            params.port = value;
        pos = end + 1;
    }
    return params;
}

}  // namespace tablemill
