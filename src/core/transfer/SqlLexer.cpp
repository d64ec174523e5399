/*
 * Scans MySQL statement text byte by byte. It skips blanks and comments, steps past quoted
 * strings, splits a statement into tokens up to a top-level stop word, blanks everything but the
 * statement's top-level shape, and unquotes a name.
 */
#include "SqlLexer.h"

namespace tablemill::sql {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsOneOf(QByteArrayView word, Words words) {
    for (QByteArrayView w : words) {
        if (word.compare(w, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

}  // namespace

bool IsQuote(char c) {
    return c == '`' || c == '\'' || c == '"';
}

bool IsWordByte(char c) {
    // Every byte of 0x80 and above counts, so the multibyte characters of a UTF-8 name stay inside
    // one word.
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9') || c == '_' || c == '$';
}

qsizetype PastBlanks(QByteArrayView s, qsizetype i) {
    while (i < s.size()) {
        if (IsBlank(s[i])) {
            ++i;
        } else if (s.sliced(i).startsWith("/*")) {
            const qsizetype end = s.indexOf("*/", i + 2);
            i = end < 0 ? s.size() : end + 2;
        } else if (s[i] == '#' ||
                   (s.sliced(i).startsWith("--") && i + 2 < s.size() && IsBlank(s[i + 2]))) {
            const qsizetype end = s.indexOf('\n', i);
            i = end < 0 ? s.size() : end + 1;
        } else {
            break;
        }
    }
    return i;
}

qsizetype PastQuoted(QByteArrayView s, qsizetype i) {
    const char quote = s[i];
    for (++i; i < s.size(); ++i) {
        // A backslash escapes the next byte except inside backticks. A doubled quote stays in the
        // string, so 'it''s' ends after its last quote. Unclosed text runs to the end.
        if (s[i] == '\\' && quote != '`') {
            ++i;
        } else if (s[i] == quote) {
            if (i + 1 >= s.size() || s[i + 1] != quote) return i + 1;
            ++i;
        }
    }
    return s.size();
}

std::vector<Token> Tokens(QByteArrayView s, Words stop, qsizetype& stopAt) {
    std::vector<Token> tokens;
    stopAt = -1;
    int depth = 0;
    for (qsizetype i = PastBlanks(s, 0); i < s.size(); i = PastBlanks(s, i)) {
        Token t{i, i + 1, Token::Symbol};
        if (IsQuote(s[i])) {
            t = {i, PastQuoted(s, i), Token::Quoted};
        } else if (IsWordByte(s[i])) {
            while (t.end < s.size() && IsWordByte(s[t.end])) ++t.end;
            t.kind = Token::Word;
            // Only a word outside every parenthesis stops the scan. stopAt keeps the word's start,
            // or -1 when there is none, and the stop word is not among the tokens.
            if (depth == 0 && IsOneOf(s.sliced(i, t.end - i), stop)) {
                stopAt = i;
                break;
            }
        } else if (s[i] == '(') {
            ++depth;
        } else if (s[i] == ')') {
            --depth;
        }
        tokens.push_back(t);
        i = t.end;
    }
    return tokens;
}

QByteArray Skeleton(QByteArrayView s) {
    QByteArray out(s.size(), ' ');
    int depth = 0;
    for (qsizetype i = 0; i < s.size();) {
        const char c = s[i];
        if (IsQuote(c)) {
            const qsizetype end = PastQuoted(s, i);
            if (depth == 0) {
                for (qsizetype k = i; k < end; ++k) out[k] = '_';
            }
            i = end;
            continue;
        }
        if (c == '(') ++depth;
        // Example: "a (b, 'c') 'd'" becomes "a (      ) ___". The outermost parentheses stay,
        // their content is blanked, and top-level quoted text becomes underscores of the same
        // length.
        if (depth == 0 || (depth == 1 && c == '(')) out[i] = c;
        if (c == ')' && depth > 0 && --depth == 0) out[i] = c;
        ++i;
    }
    return out;
}

QString Unquoted(QByteArrayView part) {
    QByteArray text = part.trimmed().toByteArray();
    if (text.size() >= 2 && IsQuote(text[0]) && text.back() == text[0]) {
        const char quote = text[0];
        // A doubled quote collapses to one, so `a``b` gives a`b. Backslash escapes are left as
        // they are.
        text = text.mid(1, text.size() - 2).replace(QByteArray(2, quote), QByteArray(1, quote));
    }
    return QString::fromUtf8(text);
}

}  // namespace tablemill::sql
