#include <gtest/gtest.h>

#include "FaultBed.h"
#include "tables/SendTables.h"

using namespace tablemill;
using namespace tablemill::test;

namespace {

constexpr int kRows = 3000;
const QString kTable = QStringLiteral("big");

bool TableExists(DatabaseSession& session, const QString& table) {
    RowSet rows =
        session.query(QStringLiteral("SHOW TABLES LIKE '%1'").arg(table), ResultMode::Buffered);
    return !rows.eof();
}

// The lost connection shows as the statement runner's box, once.
void ExpectOneLostConnectionBox(const AnswerAllUser& user) {
    const QStringList runtime = user.textsStartingWith(QStringLiteral("Run-time error: "));
    ASSERT_EQ(runtime.size(), 1) << runtime.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(runtime.first().contains(QStringLiteral("killed")) ||
                runtime.first().contains(QStringLiteral("gone away")) ||
                runtime.first().contains(QStringLiteral("Lost connection")))
        << runtime.first().toStdString();
}

// A Send of one large table from `one` to `two` that a test disturbs through the user's hook.
template <typename Database>
struct BigSend {
    Database& one;
    Database& two;
    FixedProfiles profiles{one.profile(), two.profile()};
    TableList list1;
    TableList list2;
    AnswerAllUser user;

    BigSend(Database& from, Database& to) : one(from), two(to) {
        one.exec(QStringLiteral("CREATE TABLE big (id INT, v TEXT)"));
        one.exec(FillStatement(kTable, kRows, 4000));  // about 12 MB: a dozen statements
    }
    void send() {
        ListAndSelect(list1, one.connectionString(), {kTable});
        SendTables(user, profiles, list1, list2, Side::One);
    }
    // The program goes on: the same Send, now undisturbed, replaces the table whole.
    void sendAgainUndisturbed() {
        user.onProcessEvents({});
        user.clear();
        send();
        EXPECT_EQ(user.texts(), QStringList({QStringLiteral("Would you like to overwrite big?")}));
        EXPECT_EQ(PrefixRows(one.session(), two.session(), kTable), kRows);
    }
};

}  // namespace

TEST(SendFaults, DestinationKilledMidSendIsWrittenAgainFromItsStartWithoutABox) {
    ScratchDatabase one(QStringLiteral("k1"));
    ScratchDatabase two(QStringLiteral("k2"));
    BigSend<ScratchDatabase> bed(one, two);
    bool killed = false;
    bed.user.onProcessEvents([&] {
        if (killed || !TableExists(two.session(), kTable)) return;
        // Every connection to the destination database but this test's own.
        const QStringList ids = two.column(QStringLiteral(
            "SELECT ID FROM information_schema.PROCESSLIST WHERE DB = DATABASE() AND "
            "ID <> CONNECTION_ID()"));
        for (const QString& id : ids) two.exec(QStringLiteral("KILL ") + id);
        killed = !ids.isEmpty();
    });
    bed.send();
    ASSERT_TRUE(killed) << "the Send ended before the destination table existed";
    // The lost sessions are opened again; a table without a key is written again whole.
    EXPECT_EQ(bed.user.textsStartingWith(QStringLiteral("Run-time error: ")), QStringList());
    EXPECT_EQ(bed.user.pointer(), Pointer::Default);
    EXPECT_EQ(PrefixRows(one.session(), two.session(), kTable), kRows);
    bed.sendAgainUndisturbed();
}

TEST(SendFaults, ServerStoppedMidSendAndStartedAgainThenASecondSendCompletes) {
    PrivateServer server;
    PrivateDatabase one(server, QStringLiteral("one"));
    PrivateDatabase two(server, QStringLiteral("two"));
    BigSend<PrivateDatabase> bed(one, two);
    bool halted = false;
    bed.user.onProcessEvents([&] {
        if (halted || !TableExists(two.session(), kTable)) return;
        server.halt();
        halted = true;
    });
    bed.send();
    ASSERT_TRUE(halted);
    ExpectOneLostConnectionBox(bed.user);
    EXPECT_EQ(bed.user.pointer(), Pointer::Default);

    server.resume();
    one.reconnect();
    two.reconnect();
    const qint64 kept = PrefixRows(one.session(), two.session(), kTable);
    EXPECT_GE(kept, 0);
    EXPECT_LT(kept, kRows);
    EXPECT_EQ(bed.list2.entries(), QStringList({kTable}));  // the table exists: it is listed
    bed.sendAgainUndisturbed();
}
