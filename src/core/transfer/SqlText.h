#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Pure text work of the transfer: quoting names, spelling types and writing values as SQL
// literals. Nothing here talks to a server.
namespace tablemill {

// `name` between backquotes; a backquote inside the name is doubled, nothing else changes.
QString QuoteIdentifier(const QString& name);

// The column type as the create statement spells it: upper case, except inside quoted ENUM and
// SET members, whose case is part of the stored values ("enum('a','B')" -> "ENUM('a','B')").
QString UpperCaseType(const QString& type);

// How a value travels inside an INSERT statement.
enum class LiteralForm {
    Text,   // '...' with quotes doubled (and backslashes and NUL escaped where they escape)
    Bytes,  // X'...' hex: binary strings and BIT keep their exact bytes whatever the charset
};

// Appends the literal of one value: NULL for a null value, otherwise by `form`.
// `backslashEscapes` is false when the destination runs with NO_BACKSLASH_ESCAPES, where a
// backslash is an ordinary character.
void AppendLiteral(QByteArray& out, const char* data, qsizetype size, bool isNull, LiteralForm form,
                   bool backslashEscapes);

// The number of bytes AppendLiteral appends for the same value.
qsizetype LiteralSize(const char* data, qsizetype size, bool isNull, LiteralForm form,
                      bool backslashEscapes);

// A text literal of `text` for a statement on a session with the given escaping.
QString TextLiteral(const QString& text, bool backslashEscapes);

}  // namespace tablemill
