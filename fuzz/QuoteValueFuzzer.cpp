// The value quoting of the row copy: a model of the server's string-literal parser reads what
// AppendLiteral writes back as the same bytes, with and without backslash escapes; the hex form
// decodes to the same bytes. tests/core/QuotingCorpusTest.cpp checks this corpus against the
// real server.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "transfer/SqlText.h"

using namespace tablemill;

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// '...' as the server reads it: '' is a quote; with backslash escapes, \0 \b \n \r \t \Z are
// control characters, \% and \_ keep their backslash, and \x is x for any other x.
bool ReadText(const QByteArray& literal, QByteArray& value) {
    if (literal.size() < 2 || literal.front() != '\'' || literal.back() != '\'') return false;
    const qsizetype end = literal.size() - 1;
    for (qsizetype i = 1; i < end; ++i) {
        const char c = literal[i];
        if (c == '\'') {
            if (i + 1 >= end || literal[i + 1] != '\'') return false;  // the literal ends early
            value.append('\'');
            ++i;
        } else if (c == '\\' && i + 1 < end) {
            const char next = literal[++i];
            switch (next) {
                case '0':
                    value.append('\0');
                    break;
                case 'b':
                    value.append('\b');
                    break;
                case 'n':
                    value.append('\n');
                    break;
                case 'r':
                    value.append('\r');
                    break;
                case 't':
                    value.append('\t');
                    break;
                case 'Z':
                    value.append('\x1a');
                    break;
                case '%':
                case '_':
                    value.append('\\').append(next);
                    break;
                default:
                    value.append(next);
            }
        } else if (c == '\\') {
            return false;  // a backslash would escape the closing quote
        } else {
            value.append(c);
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    QByteArray escaped;
    AppendLiteral(escaped, bytes.constData(), bytes.size(), false, LiteralForm::Text, true);
    QByteArray read;
    Check(ReadText(escaped, read) && read == bytes);

    // Without backslash escapes only the quote is special.
    QByteArray plain;
    AppendLiteral(plain, bytes.constData(), bytes.size(), false, LiteralForm::Text, false);
    Check(plain.mid(1, plain.size() - 2).replace("''", "'") == bytes);
    Check(plain.mid(1, plain.size() - 2).count('\'') % 2 == 0);

    QByteArray hex;
    AppendLiteral(hex, bytes.constData(), bytes.size(), false, LiteralForm::Bytes, true);
    Check(hex.startsWith("X'") && hex.endsWith('\''));
    Check(QByteArray::fromHex(hex.mid(2, hex.size() - 3)) == bytes);

    QByteArray null;
    AppendLiteral(null, bytes.constData(), bytes.size(), true, LiteralForm::Text, true);
    Check(null == "NULL");
    return 0;
}
