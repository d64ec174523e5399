#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <mutex>
#include <vector>

namespace tablemill {

class DatabaseSession;

// Whose name a copied view, trigger, routine or event runs under.
enum class DefinerChoice {
    // The source's definer where that account exists on the destination, else the sending
    // account (named in the report).
    Existing,
    Keep,     // the source's definer, always
    Current,  // the sending account, always
};

// A definer the destination did not have (or would not say whether it has), replaced by the
// sending account for the objects named.
struct DefinerChange {
    QString account;  // as the source wrote it: `app`@`%`
    QString sendingAccount;
    bool unknown = false;  // the destination would not say whether it has the account
    QStringList objects;
};

// Decides the DEFINER of each object a send creates, asking the destination once per account.
// Tables written at once ask it from their own threads, one at a time.
class Definers {
  public:
    Definers(DatabaseSession& destination, DefinerChoice choice)
        : destination_(destination), choice_(choice) {}

    // The account to write as DEFINER for an object the source defined as `account` (as
    // SHOW CREATE writes it); empty: the sending account. `object` names it for the report.
    QByteArray resolve(const QByteArray& account, const QString& object);
    // `statement` with its DEFINER resolved.
    QByteArray apply(const QByteArray& statement, const QString& object);

    const std::vector<DefinerChange>& changes() const { return changes_; }

  private:
    enum class Known { Yes, No, Unknown };
    Known exists(const QByteArray& account);
    QString sendingAccount();

    std::mutex mutex_;
    DatabaseSession& destination_;
    DefinerChoice choice_;
    QHash<QByteArray, Known> known_;
    QString sendingAccount_;
    std::vector<DefinerChange> changes_;
};

}  // namespace tablemill
