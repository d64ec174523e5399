/*
 * Settles each object's DEFINER against the destination. apply takes the account from a statement
 * and resolve decides by choice_. For Existing, resolve asks exists, which caches per account
 * whether the destination has it, comparing first with the sending account and then counting in
 * mysql.user. Accounts that are missing or go unanswered are gathered in changes_, together with
 * the objects that lost them.
 */
#include "Definers.h"

#include "ObjectStatement.h"
#include "SqlLexer.h"
#include "SqlText.h"
#include "StatementFailure.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

namespace {

// The user and host of `account`; the host is empty for a role.
std::pair<QString, QString> AccountParts(const QByteArray& account) {
    // Quoted parts are skipped whole, so an @ inside quotes does not split the account; only the
    // first @ outside quotes does.
    for (qsizetype i = 0; i < account.size();) {
        if (sql::IsQuote(account[i])) {
            i = sql::PastQuoted(account, i);
        } else if (account[i] == '@') {
            return {sql::Unquoted(account.first(i)), sql::Unquoted(account.sliced(i + 1))};
        } else {
            ++i;
        }
    }
    return {sql::Unquoted(account), QString()};
}

}  // namespace

QString Definers::sendingAccount() {
    // The current user is queried until an answer comes. A failed query leaves the value empty, so
    // the next call asks again.
    if (sendingAccount_.isEmpty()) {
        StatementFailure failure;
        TryRun(failure, [&] {
            RowSet rows =
                destination_.query(QStringLiteral("SELECT CURRENT_USER()"), ResultMode::Buffered);
            sendingAccount_ = rows.field(0).text();
        });
    }
    return sendingAccount_;
}

Definers::Known Definers::exists(const QByteArray& account) {
    const auto found = known_.constFind(account);
    if (found != known_.constEnd()) return *found;
    const auto [user, host] = AccountParts(account);
    // Stays Unknown when the count query fails, and that answer is cached like the others.
    Known known = Known::Unknown;
    if (sendingAccount() == user + QLatin1Char('@') + host) {
        known = Known::Yes;
    } else {
        const bool escapes = destination_.backslashEscapes();
        qint64 count = 0;
        StatementFailure failure;
        // Readable by accounts that may set another definer at all.
        if (TryQueryNumber(destination_,
                           QStringLiteral("SELECT COUNT(*) FROM mysql.user WHERE User = %1 AND "
                                          "Host = %2")
                               .arg(TextLiteral(user, escapes), TextLiteral(host, escapes)),
                           count, failure))
            known = count > 0 ? Known::Yes : Known::No;
    }
    known_.insert(account, known);
    return known;
}

QByteArray Definers::resolve(const QByteArray& account, const QString& object) {
    if (account.isEmpty() || choice_ == DefinerChoice::Current) return {};
    if (choice_ == DefinerChoice::Keep) return account;
    // Only the Existing path reaches here, and it locks because the cache and changes_ are shared
    // by the tables' threads.
    std::lock_guard lock(mutex_);
    const Known known = exists(account);
    if (known == Known::Yes) return account;
    const QString name = QString::fromUtf8(account);
    for (DefinerChange& change : changes_) {
        if (change.account == name) {
            change.objects.append(object);
            return {};
        }
    }
    changes_.push_back({name, sendingAccount(), known == Known::Unknown, {object}});
    return {};
}

QByteArray Definers::apply(const QByteArray& statement, const QString& object) {
    const QByteArray account = DefinerOf(statement);
    const QByteArray resolved = resolve(account, object);
    // An unchanged account keeps the statement as it is. Otherwise the definer is rewritten, and
    // an empty result means the sending account.
    return resolved == account ? statement : WithDefiner(statement, resolved);
}

}  // namespace tablemill
