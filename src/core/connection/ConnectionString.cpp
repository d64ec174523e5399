#include "ConnectionString.h"

#include <array>

namespace tablemill {

namespace {

constexpr std::array<const char*, 6> kKeys = {"DRIVER", "SERVER",   "DATABASE",
                                              "USER",   "PASSWORD", "PORT"};
// Keys a built string puts before DRIVER only. They are keys only until DRIVER has been read, so
// a login-screen value that holds ";SOCKET=" stays whole, as it did before these keys existed.
constexpr std::array<const char*, 10> kOptionKeys = {
    "SOCKET",  "SSLMODE", "SSLCA",       "SSHHOST",       "SSHPORT",
    "SSHUSER", "SSHKEY",  "SSHPASSWORD", "SSHPASSPHRASE", "COMPRESS"};

// Whether the key `name` (with its "=") starts at `pos`. Keys are ASCII and compared without
// regard to ASCII case only: Unicode folding would let a value holding, say, ";\u017FERVER="
// (long s) pass for a key.
bool KeyIs(const QString& text, qsizetype pos, QLatin1StringView name) {
    if (pos + name.size() + 1 > text.size()) return false;
    if (text[pos + name.size()] != QLatin1Char('=')) return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = text[pos + i].unicode();
        const char16_t upper = c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
        if (upper != char16_t(name[i].unicode())) return false;
    }
    return true;
}

// Length of the key (with its "=") that starts at `pos`, or 0 when none does.
qsizetype KeyAt(const QString& text, qsizetype pos, bool optionKeys, QString* key) {
    for (const char* k : kKeys) {
        if (KeyIs(text, pos, QLatin1StringView(k))) {
            *key = QLatin1StringView(k);
            return key->size() + 1;
        }
    }
    if (!optionKeys) return 0;
    for (const char* k : kOptionKeys) {
        if (KeyIs(text, pos, QLatin1StringView(k))) {
            *key = QLatin1StringView(k);
            return key->size() + 1;
        }
    }
    return 0;
}

// Where the value that starts at `pos` ends: at a ";" followed by a known key or by the end.
qsizetype ValueEnd(const QString& text, qsizetype pos, bool optionKeys) {
    for (qsizetype i = pos; i < text.size(); ++i) {
        if (text[i] != QLatin1Char(';')) continue;
        QString ignored;
        if (i + 1 == text.size() || KeyAt(text, i + 1, optionKeys, &ignored) > 0) return i;
    }
    return text.size();
}

QString* Field(ConnectionParameters& params, const QString& key) {
    const std::pair<const char*, QString ConnectionParameters::*> fields[] = {
        {"DRIVER", &ConnectionParameters::driver},
        {"SERVER", &ConnectionParameters::server},
        {"DATABASE", &ConnectionParameters::database},
        {"USER", &ConnectionParameters::user},
        {"PASSWORD", &ConnectionParameters::password},
        {"PORT", &ConnectionParameters::port},
        {"SOCKET", &ConnectionParameters::socket},
        {"SSLMODE", &ConnectionParameters::sslMode},
        {"SSLCA", &ConnectionParameters::sslCa},
        {"SSHHOST", &ConnectionParameters::sshHost},
        {"SSHPORT", &ConnectionParameters::sshPort},
        {"SSHUSER", &ConnectionParameters::sshUser},
        {"SSHKEY", &ConnectionParameters::sshKey},
        {"SSHPASSWORD", &ConnectionParameters::sshPassword},
        {"SSHPASSPHRASE", &ConnectionParameters::sshPassphrase},
        {"COMPRESS", &ConnectionParameters::compress}};
    for (const auto& [name, member] : fields) {
        if (key == QLatin1StringView(name)) return &(params.*member);
    }
    return nullptr;
}

}  // namespace

ConnectionParameters ReadConnectionString(const QString& text) {
    ConnectionParameters params;
    QStringList seen;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const bool optionKeys = !seen.contains(QLatin1String("DRIVER"));
        QString key;
        const qsizetype keyLength = KeyAt(text, pos, optionKeys, &key);
        if (keyLength == 0) {
            // An unknown piece: skip to the next ";" and go on.
            const qsizetype next = text.indexOf(QLatin1Char(';'), pos);
            if (next < 0) break;
            pos = next + 1;
            continue;
        }
        const qsizetype start = pos + keyLength;
        const qsizetype end = ValueEnd(text, start, optionKeys && key != QLatin1String("DRIVER"));
        if (seen.contains(key)) {
            if (!params.repeatedKeys.contains(key)) params.repeatedKeys.append(key);
        } else {
            seen.append(key);
        }
        *Field(params, key) = text.mid(start, end - start);
        pos = end + 1;
    }
    return params;
}

}  // namespace tablemill
