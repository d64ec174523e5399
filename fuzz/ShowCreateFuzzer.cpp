// The readers of the text a server writes back (SHOW CREATE TABLE, VIEW, TRIGGER, ...), on any
// bytes: none of them crashes or reads out of bounds; a table definition they take apart comes
// back the same when its own statements are taken apart again; where the text names its definer
// as the server writes one (`user`@`host`), a definer put in is the one read back, and the old
// one put back is again the one read.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "connection/DatabaseError.h"
#include "transfer/ObjectStatement.h"
#include "transfer/SqlLexer.h"
#include "transfer/TableDefinition.h"

using namespace tablemill;

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckTable(const QString& text, bool view) {
    TableDefinition first;
    try {
        first = TableDefinition::Parse(text, view);
    } catch (const DatabaseError&) {
        return;  // not a definition in the form the server writes: refused, as it should be
    }
    for (bool keys : {false, true}) {
        const QString made = first.create(QStringLiteral("t"), keys);
        const TableDefinition again = TableDefinition::Parse(made, view);
        Check(again.create(QStringLiteral("t"), keys) == made);
    }
    static_cast<void>(first.addSecondaryKeys(QStringLiteral("t")));
    static_cast<void>(first.addForeignKeys(QStringLiteral("t")));
}

// `user`@`host`, each part backquoted, as SHOW CREATE writes an account.
bool ServerWritten(const QByteArray& account) {
    if (!account.startsWith('`')) return false;
    const qsizetype at = sql::PastQuoted(account, 0);
    if (at + 1 >= account.size() || account[at] != '@' || account[at + 1] != '`') return false;
    return sql::PastQuoted(account, at + 1) == account.size() && account.endsWith('`');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromUtf8(bytes);
    CheckTable(text, false);
    CheckTable(text, true);
    const QByteArray definer = DefinerOf(bytes);
    const QByteArray account("`tablemill`@`%`");
    const QByteArray replaced = WithDefiner(bytes, account);
    if (ServerWritten(definer)) {
        Check(DefinerOf(replaced) == account);
        Check(DefinerOf(WithDefiner(replaced, definer)) == definer);
    }
    static_cast<void>(WithDefiner(bytes, {}));
    static_cast<void>(TriggerHere(bytes));
    static_cast<void>(TriggerHere(bytes, "`other`"));
    static_cast<void>(EventDisabled(bytes));
    return 0;
}
