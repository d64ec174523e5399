#pragma once

#include <QString>
#include <QStringList>

#include "ScriptedUser.h"
#include "TestServer.h"
#include "tables/TableList.h"
#include "transfer/SendTables.h"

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
    void send(Side source) { SendTables(user, profiles, list1, list2, source); }
};

// How many rows of `table` in database `a` have an exact twin (same id, every column equal in
// value and in bytes, NULL only against NULL) in database `b`.
qint64 MatchingRows(ScratchDatabase& a, ScratchDatabase& b, const QString& table,
                    const QStringList& columns);

}  // namespace tablemill::test
