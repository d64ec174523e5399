#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Pure text work of the transfer: quoting names, spelling types and writing values as SQL
// literals. Nothing here talks to a server.
namespace tablemill {

// `name` between backquotes; a backquote inside the name is doubled, nothing else changes.
QString QuoteIdentifier(const QString& name);
// " WHERE (condition)", or nothing for no condition: the condition stands in its own
// parentheses, so that an OR in it cannot reach past it.
QString WhereClause(const QString& where);
// Both conditions, each in its own parentheses; `more` alone where `where` is empty.
QString BothConditions(const QString& where, const QString& more);

// The column type as the create statement spells it: upper case, except inside quoted ENUM and
// SET members, whose case is part of the stored values ("enum('a','B')" -> "ENUM('a','B')").
QString UpperCaseType(const QString& type);

// How a value travels inside an INSERT statement.
enum class LiteralForm {
    Text,   // '...' with quotes doubled (and backslashes and NUL escaped where they escape)
    Bytes,  // X'...' hex: binary strings and BIT keep their exact bytes whatever the charset
};

// How one column's values travel. Text in a character set that a trip through Unicode may
// change (cp932 has twin codes for one character, say) travels as its own bytes, labelled with
// its character set (_cp932 X'...'): the server stores them unchanged in a column of that set and
// converts them, or refuses them, only for a column of another.
struct ColumnForm {
    ColumnForm(LiteralForm literal = LiteralForm::Text) : form(literal) {}  // NOLINT: implicit
    static ColumnForm Encoded(const QByteArray& charset) {
        ColumnForm column(LiteralForm::Bytes);
        column.charset = charset;
        return column;
    }
    bool encoded() const { return !charset.isEmpty(); }
    // Where the bytes are binary on the wire: binary strings and encoded text.
    bool binary() const { return form == LiteralForm::Bytes; }

    LiteralForm form;
    QByteArray charset;  // set for encoded text
};

// The character set of a collation ("cp932_japanese_ci" -> "cp932").
QString CharsetOfCollation(const QString& collation);

// True for text that must travel as its own bytes: every character set but the UTF-8 ones,
// which the connection's utf8mb4 carries unchanged.
bool TravelsAsOwnBytes(const QString& charset);

// Appends the literal of one value: NULL for a null value, otherwise by `form`.
// `backslashEscapes` is false when the destination runs with NO_BACKSLASH_ESCAPES, where a
// backslash is an ordinary character.
void AppendLiteral(QByteArray& out, const char* data, qsizetype size, bool isNull,
                   const ColumnForm& form, bool backslashEscapes);

// The number of bytes AppendLiteral appends for the same value.
qsizetype LiteralSize(const char* data, qsizetype size, bool isNull, const ColumnForm& form,
                      bool backslashEscapes);

// The placeholder of a prepared INSERT for one column: "?", or for encoded text one that labels
// the binary parameter with its character set.
QByteArray Placeholder(const ColumnForm& form);

// A text literal of `text` for a statement on a session with the given escaping.
QString TextLiteral(const QString& text, bool backslashEscapes);

}  // namespace tablemill
