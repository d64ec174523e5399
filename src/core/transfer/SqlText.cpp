/*
 * Builds the SQL text a transfer sends: quoted names, WHERE conditions, type spellings and value
 * literals. AppendLiteral picks NULL, a hex literal (with a character set label for encoded text)
 * or a quoted string from the ColumnForm. LiteralSize follows the same rules without writing
 * anything, so the two must change together. Placeholder is the prepared-statement form of the
 * same choice.
 */
#include "SqlText.h"

namespace tablemill {

QString WhereClause(const QString& where) {
    return where.isEmpty() ? QString() : QStringLiteral(" WHERE (") + where + QLatin1Char(')');
}

QString BothConditions(const QString& where, const QString& more) {
    return where.isEmpty() ? more : QStringLiteral("(%1) AND (%2)").arg(where, more);
}

QString QuoteIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + quoted + QLatin1Char('`');
}

QString UpperCaseType(const QString& type) {
    QString result;
    result.reserve(type.size());
    bool inMember = false;
    // Outside a member every character is upper-cased, the opening quote included; inside,
    // characters are copied as they are. In "set('a\'b','C')" the escaped quote is copied with its
    // backslash, so the member a\'b stays whole.
    for (qsizetype i = 0; i < type.size(); ++i) {
        const QChar c = type[i];
        if (!inMember) {
            if (c == QLatin1Char('\'')) inMember = true;
            result.append(c.toUpper());
            continue;
        }
        result.append(c);
        if (c == QLatin1Char('\\') && i + 1 < type.size()) {
            result.append(type[++i]);  // an escaped character never ends the member
        } else if (c == QLatin1Char('\'')) {
            if (i + 1 < type.size() && type[i + 1] == QLatin1Char('\'')) {
                result.append(type[++i]);  // a doubled quote stays inside the member
            } else {
                inMember = false;
            }
        }
    }
    return result;
}

namespace {

// plainFrom marks where the pending run of plain bytes begins, so each run is copied in one append
// and a two-byte replacement goes in only where one is needed: ab'c becomes 'ab''c'.
void AppendText(QByteArray& out, const char* data, qsizetype size, bool backslashEscapes) {
    out.append('\'');
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        const char* replacement = nullptr;
        if (c == '\'') {
            replacement = "''";
        } else if (backslashEscapes && c == '\\') {
            replacement = "\\\\";
        } else if (backslashEscapes && c == '\0') {
            replacement = "\\0";
        }
        if (!replacement) continue;
        out.append(data + plainFrom, i - plainFrom);
        out.append(replacement, 2);
        plainFrom = i + 1;
    }
    out.append(data + plainFrom, size - plainFrom);
    out.append('\'');
}

void AppendHex(QByteArray& out, const char* data, qsizetype size) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const qsizetype start = out.size();
    // The buffer is sized once: X, two quotes and two digits per byte, so the bytes 0x0A 0xFF
    // become X'0AFF' in 7 bytes.
    out.resize(start + 3 + 2 * size);
    char* p = out.data() + start;
    *p++ = 'X';
    *p++ = '\'';
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        *p++ = kDigits[byte >> 4];
        *p++ = kDigits[byte & 0x0F];
    }
    *p = '\'';
}

}  // namespace

QString CharsetOfCollation(const QString& collation) {
    return collation.section(QLatin1Char('_'), 0, 0);
}

// Only the UTF-8 sets and binary stay on the text path; any other named set, latin1 included,
// returns true.
bool TravelsAsOwnBytes(const QString& charset) {
    return !charset.isEmpty() && charset != QLatin1String("utf8mb4") &&
           charset != QLatin1String("utf8mb3") && charset != QLatin1String("utf8") &&
           charset != QLatin1String("binary");
}

void AppendLiteral(QByteArray& out, const char* data, qsizetype size, bool isNull,
                   const ColumnForm& form, bool backslashEscapes) {
    if (isNull) {
        out.append("NULL", 4);
    } else if (form.binary()) {
        if (form.encoded()) out.append('_').append(form.charset).append(' ');
        AppendHex(out, data, size);
    } else {
        AppendText(out, data, size, backslashEscapes);
    }
}

qsizetype LiteralSize(const char* data, qsizetype size, bool isNull, const ColumnForm& form,
                      bool backslashEscapes) {
    if (isNull) return 4;
    // The label adds '_' and a space to the name, and the hex form adds X and two quotes. For
    // cp932 and 2 bytes: 5 + 2 + 3 + 4 = 14.
    if (form.binary()) return (form.encoded() ? form.charset.size() + 2 : 0) + 3 + 2 * size;
    qsizetype escaped = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        // Each escaped byte grows by exactly one, since every replacement is two bytes for one.
        escaped += c == '\'' || (backslashEscapes && (c == '\\' || c == '\0'));
    }
    return 2 + size + escaped;
}

QByteArray Placeholder(const ColumnForm& form) {
    return form.encoded() ? "CONVERT(? USING " + form.charset + ')' : QByteArray("?");
}

QString TextLiteral(const QString& text, bool backslashEscapes) {
    const QByteArray bytes = text.toUtf8();
    QByteArray literal;
    // LiteralForm::Text converts implicitly to a ColumnForm with no charset, so the UTF-8 bytes
    // take the quoted-string path.
    AppendLiteral(literal, bytes.constData(), bytes.size(), false, LiteralForm::Text,
                  backslashEscapes);
    return QString::fromUtf8(literal);
}

}  // namespace tablemill
