#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <initializer_list>
#include <vector>

// The one reader of SQL text that a server writes back (SHOW CREATE TABLE, VIEW, TRIGGER,
// PROCEDURE, EVENT, and the accounts in them), over its bytes: the character set it comes in is
// any that keeps ASCII as ASCII, so no byte of a multi-byte character is taken for a quote, a
// bracket or a comma. Pure text work; nothing here talks to a server.
namespace tablemill::sql {

struct Token {
    qsizetype start;
    qsizetype end;
    enum Kind { Word, Quoted, Symbol } kind;
};

bool IsQuote(char c);
// Letters, digits, '_', '$' and every byte of a multi-byte character.
bool IsWordByte(char c);
// The index past the blanks and comments (/* */, #, "-- ") that start at `i`.
qsizetype PastBlanks(QByteArrayView s, qsizetype i);
// The index past the quoted part that starts at `i` (a backquoted name, a string): a doubled
// quote stands for itself, and in a string a backslash escapes the next byte.
qsizetype PastQuoted(QByteArrayView s, qsizetype i);

using Words = std::initializer_list<QByteArrayView>;
// The tokens of `s` from its start up to the first of the words `stop` outside parentheses
// (not included), or to the end. `stopAt` is where that word starts, -1 when none came.
std::vector<Token> Tokens(QByteArrayView s, Words stop, qsizetype& stopAt);

// `s` with every quoted part filled with '_' and everything inside parentheses blanked (the
// outermost parentheses kept), at the same positions: the keywords, commas and brackets of the
// outermost level, where they stand in `s`.
QByteArray Skeleton(QByteArrayView s);

// A name or literal as its plain text: `a``b` is a`b, 'it''s' is it's; unquoted text as it is.
QString Unquoted(QByteArrayView part);

}  // namespace tablemill::sql
