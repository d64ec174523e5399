#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "ScriptedUser.h"
#include "TestServer.h"
#include "tables/SendTables.h"
#include "tables/TableList.h"

namespace tablemill::test {

// Two databases of their own, the tables screen's two lists and a scripted user: what a Send
// needs, with profile #1 on `one` and profile #2 on `two`.
struct SendBed {
    ScratchDatabase one{QStringLiteral("s1")};
    ScratchDatabase two{QStringLiteral("s2")};
    FixedProfiles profiles{one.profile(), two.profile()};
    TableList list1;
    TableList list2;
    ScriptedUser user;

    // Fills both lists from their databases, as "Next >" does.
    void listBoth();
    // Selects exactly `names` in `list`; its first entry is current.
    static void select(TableList& list, const QStringList& names);
    SendReport send(Side source, const SendOptions& options = {}) {
        return SendTables(user, profiles, list1, list2, source, options);
    }
};

// Runs `action` at one moment of a send: when `table` reaches `event` ("rows" once its first
// rows are written, "verifying" between its copy and the check).
class SendMoment : public SendObserver {
  public:
    SendMoment(QString table, QString event, std::function<void()> action)
        : table_(std::move(table)), event_(std::move(event)), action_(std::move(action)) {}
    void rowsWritten(const QString& table, qint64, qint64) override {
        reach(QStringLiteral("rows"), table);
    }
    void verifying(const QString& table) override { reach(QStringLiteral("verifying"), table); }
    bool reached() const { return done_; }

  private:
    void reach(const QString& event, const QString& table) {
        if (done_ || event != event_ || table != table_) return;
        done_ = true;
        action_();
    }
    QString table_;
    QString event_;
    std::function<void()> action_;
    bool done_ = false;
};

// How many rows of `table` in database `a` have an exact twin (same id, every column equal in
// value and in bytes, NULL only against NULL) in database `b`.
qint64 MatchingRows(ScratchDatabase& a, ScratchDatabase& b, const QString& table,
                    const QStringList& columns);

}  // namespace tablemill::test
