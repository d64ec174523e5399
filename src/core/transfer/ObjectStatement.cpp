#include "ObjectStatement.h"

#include <vector>

#include "SqlLexer.h"

namespace tablemill {

namespace {

using sql::Token;
using sql::Words;

class Head {
  public:
    Head(QByteArrayView s, Words stop) : s_(s), tokens_(sql::Tokens(s, stop, stopAt_)) {}

    // Where the stop word starts; -1 when the text has none.
    qsizetype stopAt() const { return stopAt_; }
    qsizetype size() const { return static_cast<qsizetype>(tokens_.size()); }
    const Token& operator[](qsizetype i) const { return tokens_[static_cast<size_t>(i)]; }
    bool is(qsizetype i, QByteArrayView word) const {
        if (i < 0 || i >= size()) return false;
        const Token& t = tokens_[static_cast<size_t>(i)];
        return QByteArrayView(s_.sliced(t.start, t.end - t.start))
                   .compare(word, Qt::CaseInsensitive) == 0;
    }
    // The first token at or after `from` that is `word`; size() when none.
    qsizetype find(QByteArrayView word, qsizetype from = 0) const {
        while (from < size() && !is(from, word)) ++from;
        return from;
    }
    // Past a name that may carry its database (`db`.`name`): the index after it. `qualifier`
    // is set to the first token of a database name, else -1.
    qsizetype pastName(qsizetype i, qsizetype& qualifier) const {
        qualifier = -1;
        if (is(i + 1, ".")) {
            qualifier = i;
            return i + 3;
        }
        return i + 1;
    }
    // Past the account of a DEFINER clause that starts at `i` (`u`@`h`, a role, CURRENT_USER).
    qsizetype pastAccount(qsizetype i) const {
        if (is(i + 1, "@")) return i + 3;
        if (is(i, "CURRENT_USER") && is(i + 1, "(") && is(i + 2, ")")) return i + 3;
        return i + 1;
    }
    // The DEFINER = account clause: its first token, and the token after it; -1 when none.
    qsizetype definer(qsizetype& past) const {
        for (qsizetype i = 0; i + 2 < size(); ++i) {
            if (is(i, "DEFINER") && is(i + 1, "=")) {
                past = pastAccount(i + 2);
                return past <= size() ? i : -1;
            }
        }
        return -1;
    }

  private:
    QByteArrayView s_;
    qsizetype stopAt_ = -1;
    std::vector<Token> tokens_;
};

// The DEFINER clause comes before the word that names the kind of object.
const Words kKinds = {"VIEW", "TRIGGER", "PROCEDURE", "FUNCTION", "EVENT", "PACKAGE"};

// `s` with [from, to) replaced by `with`.
QByteArray Spliced(QByteArrayView s, qsizetype from, qsizetype to, QByteArrayView with) {
    QByteArray out;
    out.reserve(s.size() + with.size());
    out.append(s.first(from)).append(with).append(s.sliced(to));
    return out;
}

}  // namespace

QByteArray DefinerOf(QByteArrayView statement) {
    const Head head(statement, kKinds);
    qsizetype past = 0;
    const qsizetype at = head.definer(past);
    if (at < 0) return {};
    return statement.sliced(head[at + 2].start, head[past - 1].end - head[at + 2].start)
        .toByteArray();
}

QByteArray WithDefiner(QByteArrayView statement, QByteArrayView account) {
    const Head head(statement, kKinds);
    qsizetype past = 0;
    const qsizetype at = head.definer(past);
    if (account.isEmpty()) {
        if (at < 0) return statement.toByteArray();
        const qsizetype end = past < head.size() ? head[past].start : head.stopAt();
        if (end < 0) return statement.toByteArray();
        return Spliced(statement, head[at].start, end, {});
    }
    const QByteArray clause = QByteArray("DEFINER=") + account.toByteArray();
    if (at >= 0) return Spliced(statement, head[at].start, head[past - 1].end, clause);
    // Just before the view's SQL SECURITY or the kind of object, where the server writes it.
    const qsizetype security = head.find("SQL");
    const qsizetype before = security < head.size() ? head[security].start : head.stopAt();
    if (before < 0) return statement.toByteArray();
    return Spliced(statement, before, before, clause + ' ');
}

QByteArray TriggerHere(QByteArrayView statement, QByteArrayView table) {
    const Head head(statement, {"FOR"});
    qsizetype i = head.find("TRIGGER");
    if (i + 1 >= head.size()) return {};
    if (head.is(i + 1, "IF") && head.is(i + 2, "NOT") && head.is(i + 3, "EXISTS")) i += 3;
    qsizetype nameQualifier = -1;
    const qsizetype on = head.find("ON", head.pastName(i + 1, nameQualifier));
    if (on + 1 >= head.size()) return {};
    qsizetype tableQualifier = -1;
    const qsizetype after = head.pastName(on + 1, tableQualifier);
    QByteArray out = statement.toByteArray();
    // From the end backwards, so that earlier positions hold.
    if (head.is(after, "FOLLOWS") || head.is(after, "PRECEDES")) {
        const qsizetype end = after + 1 < head.size() ? head[after + 1].end : statement.size();
        out = Spliced(out, head[after - 1].end, end, {});
    }
    if (!table.isEmpty())
        out = Spliced(out, head[on + 1].start, head[after - 1].end, table);
    else if (tableQualifier >= 0)
        out = Spliced(out, head[tableQualifier].start, head[tableQualifier + 2].start, {});
    if (nameQualifier >= 0)
        out = Spliced(out, head[nameQualifier].start, head[nameQualifier + 2].start, {});
    return out;
}

QByteArray EventDisabled(QByteArrayView statement) {
    const Head head(statement, {"DO"});
    if (head.find("EVENT") >= head.size() || head.stopAt() < 0) return {};
    for (qsizetype i = head.find("EVENT"); i < head.size(); ++i) {
        if (!head.is(i, "ENABLE") && !head.is(i, "DISABLE")) continue;
        qsizetype last = i;
        if (head.is(i, "DISABLE") && head.is(i + 1, "ON")) last = i + 2;
        return Spliced(statement, head[i].start, head[last].end, "DISABLE");
    }
    // No status written: it goes just before DO.
    return Spliced(statement, head.stopAt(), head.stopAt(), "DISABLE ");
}

}  // namespace tablemill
