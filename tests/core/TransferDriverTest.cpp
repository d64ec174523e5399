/*
 * Tests cover two things: how a keyed table is split into key ranges, and how tables are sent from
 * one side's database to the other. The send tests run through a SendBed, which holds two scratch
 * databases, two table lists, their profiles and a scripted user. Each test seeds the databases,
 * selects entries and scripts the questions and errors it expects. It then sends and checks the
 * destination's rows, both lists, the progress and pointer history and the SendReport. Observers
 * hook into the send at chosen moments to count sessions, change rows or set the stop flag.
 * SendWithJobs runs one scenario twice, so sending one table at a time and four at once can be
 * compared finding by finding.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "TransferTestBed.h"
#include "app/LocationTexts.h"
#include "connection/DatabaseSession.h"
#include "tables/MySQLTables.h"
#include "transfer/KeyRanges.h"
#include "transfer/Send.h"
#include "transfer/SqlText.h"
#include "transfer/TableBuilder.h"

using namespace tablemill;
using namespace tablemill::test;

namespace {

// Compares every recorded progress value in order, within 1e-9, because expected values such as
// 100.0 / 3 are not exact. ASSERT_EQ on the sizes ends the helper before the loop could index past
// either vector.
void ExpectProgress(const ScriptedUser& user, const std::vector<double>& expected) {
    const std::vector<double>& seen = user.progressHistory();
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], expected[i], 1e-9) << i;
}

// A table large enough to be split among writers, with a key to split it on, and the
// server's estimate of its size brought up to date.
void MakeKeyedBig(ScratchDatabase& db) {
    // id is the primary key the send splits on. The ENUM column lets tests plant a value that a
    // strict destination refuses.
    db.exec("CREATE TABLE big (id INT PRIMARY KEY, s VARCHAR(400), e ENUM('a','b'))");
    // Row n gets n % 300 copies of CHAR(64 + n % 26): row 27 holds 27 'A's and row 300 an empty
    // string, so rows differ in both length and content.
    db.exec(
        "INSERT INTO big SELECT seq, REPEAT(CHAR(64 + seq % 26), seq % 300), 'a' "
        "FROM seq_1_to_30000");
    db.exec("ANALYZE TABLE big");
}

// When `table`'s first rows have been read: how many sessions the send holds on the source
// database (the send's own and the readers that share its moment), then `then`.
class SourceSessionsAtFirstRows : public SendObserver {
  public:
    // Without then, the observer only counts sessions.
    SourceSessionsAtFirstRows(ScratchDatabase& source, std::function<void()> then = {})
        : source_(source), then_(std::move(then)) {}
    // Called for every table's reads. Only big counts, and the row count argument is ignored.
    void rowsRead(const QString& table, qint64) override {
        if (table != QLatin1String("big")) return;
        // call_once runs the count and then_ once, at the first report, even if reports arrive
        // concurrently.
        std::call_once(once_, [&] {
            // CONNECTION_ID() is the scratch database's own session, so the count covers only the
            // other sessions open on the source database: those the send holds.
            sessions_ = source_
                            .scalar(QStringLiteral("SELECT COUNT(*) FROM "
                                                   "information_schema.PROCESSLIST WHERE DB = "
                                                   "'%1' AND ID <> CONNECTION_ID()")
                                        .arg(source_.name()))
                            .toInt();
            // Runs inside call_once, so a stop set here lands while big's first range is still
            // being read.
            if (then_) then_();
        });
    }
    // Stays 0 if big never reported rows.
    int sessions() const { return sessions_; }

  private:
    ScratchDatabase& source_;
    std::function<void()> then_;
    std::once_flag once_;
    // Written only inside call_once.
    int sessions_ = 0;
};

}  // namespace

TEST(KeyRanges, EveryKeyTypeSplitsIntoRangesThatHoldEachRowExactlyOnce) {
    ScratchDatabase db;
    // Signed keys on both sides of zero: row 1 gives 7919 - 4000000 = -3992081, and row 1000 gives
    // 3919000.
    db.exec(
        "CREATE TABLE i (id BIGINT PRIMARY KEY) SELECT CAST(seq AS SIGNED) * 7919 - 4000000 AS id "
        "FROM seq_1_to_1000");
    // Unsigned keys at the top of the range: row 0 is 18446744073709551615 itself and row 999 is
    // that minus 998001. All of them lie above the signed maximum.
    db.exec(
        "CREATE TABLE u (id BIGINT UNSIGNED PRIMARY KEY) SELECT 18446744073709551615 - "
        "seq * seq AS id FROM seq_0_to_999");
    // A case- and accent-insensitive collation with keys starting a, B, é or Ö, so range bounds
    // must order rows as the server's collation does.
    db.exec(
        "CREATE TABLE t (k VARCHAR(20) COLLATE utf8mb4_general_ci PRIMARY KEY, n INT) "
        "SELECT CONCAT(ELT(seq % 4 + 1, 'a', 'B', 'é', 'Ö'), seq) AS k, seq AS n "
        "FROM seq_1_to_1000");
    // The nullable unique n must be passed over for the NOT NULL unique k. The keys step 3607
    // seconds apart, starting from a leap day.
    db.exec(
        "CREATE TABLE d (n INT NULL UNIQUE, k DATETIME(6) NOT NULL, UNIQUE KEY (k)) "
        "SELECT seq AS n, '2020-02-29' + INTERVAL seq * 3607 SECOND AS k FROM seq_1_to_1000");
    // a holds only 0, 1 and 2, so c is held below to at least 3 ranges rather than 6.
    db.exec(
        "CREATE TABLE c (a INT, b VARCHAR(5), PRIMARY KEY (a, b)) SELECT seq % 3 AS a, "
        "seq AS b FROM seq_1_to_1000");
    db.exec("CREATE TABLE n (k INT NULL UNIQUE) SELECT seq AS k FROM seq_1_to_1000");
    DatabaseSession& session = db.session();
    // n's only unique key allows NULL, so no split key is found.
    EXPECT_FALSE(FindSplitKey(session, "n").has_value());  // a key that holds NULL
    // The column each table is expected to split on. For c it is the first column of its composite
    // key.
    const QList<std::pair<QString, QString>> keys{
        {"i", "id"}, {"u", "id"}, {"t", "k"}, {"d", "k"}, {"c", "a"}};
    for (const auto& [table, column] : keys) {
        const std::optional<SplitKey> key = FindSplitKey(session, table);
        ASSERT_TRUE(key.has_value()) << table.toStdString();
        EXPECT_EQ(key->column, column);
        // Each table is split twice: once unfiltered and once under a checksum filter that drops a
        // scattered share of rows. Either way, the conditions must still cover every row of the
        // table.
        for (const QString& where :
             {QString(), QStringLiteral("MOD(CRC32(%1), 3) > 0").arg(column)}) {
            const QStringList ranges = SplitConditions(session, table, *key, where, 1000, 8);
            EXPECT_GE(ranges.size(), table == "c" ? 3 : 6) << table.toStdString();
            // Each row meets exactly one condition.
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE (%2) <> 1")
                                    .arg(table, ranges.join(QStringLiteral(") + (")))),
                      "0")
                << table.toStdString();
        }
    }
}

TEST(SendTables, AKeyedTableSplitAmongReadersArrivesExactAndAStopLeavesNothing) {
    SendBed bed;
    MakeKeyedBig(bed.one);
    bed.listBoth();
    SendBed::select(bed.list1, {"big"});
    SourceSessionsAtFirstRows watch(bed.one);
    SendOptions ranged;
    // Two writers split big's key ranges, and the observer counts the source sessions reading at
    // once.
    ranged.writers = 2;
    ranged.structure = SendStructure::Full;
    ranged.observer = &watch;
    bed.send(Side::One, ranged);
    EXPECT_EQ(watch.sessions(), 2);  // the send's own and one more that shares its moment
    // MatchingRows pairs rows that are equal both by value and by bytes, so 30000 means every
    // source row has an exact copy. The plain count below rules out extra rows.
    EXPECT_EQ(MatchingRows(bed.one, bed.two, "big", {"id", "s", "e"}), 30000);
    EXPECT_EQ(bed.two.scalar("SELECT COUNT(*) FROM big"), "30000");

    // Stopped while the ranges are read: the copy goes, nothing of it stays.
    SendBed stopped;
    MakeKeyedBig(stopped.one);
    stopped.listBoth();
    SendBed::select(stopped.list1, {"big"});
    std::atomic<bool> stop{false};
    // The lambda sets the flag the send reads through ranged.stop, on big's first rows.
    SourceSessionsAtFirstRows stopper(stopped.one, [&] { stop = true; });
    // ranged is reused with only observer and stop changed, so it still runs two writers and the
    // full structure.
    ranged.observer = &stopper;
    ranged.stop = &stop;
    const SendReport report = stopped.send(Side::One, ranged);
    EXPECT_EQ(stopper.sessions(), 2);
    EXPECT_TRUE(report.interrupted);
    EXPECT_FALSE(stopped.two.tables().contains("big"));
}

TEST(SendTables, ARefusedRowInAKeyRangeLeavesExactlyTheRowsBeforeIt) {
    SendBed bed;
    MakeKeyedBig(bed.one);
    // Permissive mode on this session lets the UPDATE store an invalid ENUM value, which the
    // destination then refuses.
    bed.one.exec("SET SESSION sql_mode = ''");
    bed.one.exec("UPDATE big SET e = 'no such member' WHERE id = 25000");
    bed.listBoth();
    SendBed::select(bed.list1, {"big"});
    bed.user.expectRuntimeError("Data truncated");
    SourceSessionsAtFirstRows watch(bed.one);
    SendOptions twoWriters;
    twoWriters.writers = 2;
    twoWriters.observer = &watch;
    bed.send(Side::One, twoWriters);
    EXPECT_EQ(watch.sessions(), 2);
    // Count, distinct ids, min and max together show the copy holds ids 1 to 24999 once each.
    // Nothing from the refused row on arrived, and no row came twice despite two writers.
    EXPECT_EQ(bed.two.scalar("SELECT CONCAT(COUNT(*), ',', COUNT(DISTINCT id), ',', MIN(id), "
                             "',', MAX(id)) FROM big"),
              "24999,24999,1,24999");
}

TEST(SendTables, WithoutACurrentEntryOnlyAsksForASelection) {
    SendBed bed;
    bed.one.exec("CREATE TABLE t (i INT)");
    bed.listBoth();
    bed.list1.setSelected(0, true);
    // Entries are selected, but with no current entry the send only shows the message: no pointer
    // change, no progress and no table.
    bed.list1.setCurrentIndex(-1);
    bed.user.expectMessage("Please select a table.");
    bed.send(Side::One);
    EXPECT_TRUE(bed.user.pointerHistory().empty());
    EXPECT_TRUE(bed.user.progressHistory().empty());
    EXPECT_TRUE(bed.two.tables().isEmpty());

    // A current entry with nothing selected copies nothing but still ends the Send properly.
    bed.list1.setSelected(0, false);
    bed.list1.setCurrentIndex(0);
    // Created after the lists were filled, so its appearance in list1 below shows the list was
    // reloaded.
    bed.one.exec("CREATE TABLE u (i INT)");
    bed.send(Side::One);
    // The pointer goes busy for the send and returns to default at its end.
    EXPECT_EQ(bed.user.pointerHistory(), std::vector<Pointer>({Pointer::Busy, Pointer::Default}));
    // The only progress report is the closing 0.
    ExpectProgress(bed.user, {0.0});
    EXPECT_EQ(bed.list1.entries(), QStringList({"t", "u"}));  // reloaded from the server
    EXPECT_TRUE(bed.two.tables().isEmpty());
    EXPECT_EQ(bed.list2.count(), 0);
}

TEST(SendTables, CopiesLastToFirstWithListEditsProgressAndCaseOnlyMatches) {
    SendBed bed;
    bed.one.exec("CREATE TABLE a (i INT)");
    bed.one.exec("INSERT INTO a VALUES (1), (2)");
    bed.one.exec("CREATE TABLE b (i INT)");  // no rows
    bed.one.exec("CREATE TABLE c (i INT)");
    bed.one.exec("INSERT INTO c VALUES (1)");
    bed.one.exec("CREATE TABLE d (i INT)");
    bed.one.exec("INSERT INTO d VALUES (1), (2), (3)");
    bed.two.exec("CREATE TABLE B (i INT)");
    bed.listBoth();
    // c stays unselected, so it is neither copied nor listed on side two.
    SendBed::select(bed.list1, {"a", "b", "d"});

    // "B" differs from "b" only in case: the question comes, the drop of `b` fails, nothing is
    // removed from the list, and both names stand in it afterwards.
    bed.user.expectOverwrite("b", Answer::Yes);
    bed.user.expectError(location::kForm2SendTo2, 158);
    bed.send(Side::One);

    // Tables are sent last to first (d, then b, then a), each appended to list2 behind the
    // existing B.
    EXPECT_EQ(bed.list2.entries(), QStringList({"B", "d", "b", "a"}));
    QStringList created = bed.two.tables();
    created.sort();
    EXPECT_EQ(created, QStringList({"B", "a", "b", "d"}));
    EXPECT_EQ(bed.two.column("SELECT i FROM d"), QStringList({"1", "2", "3"}));
    // b arrives with its structure and no rows.
    EXPECT_EQ(bed.two.scalar("SELECT COUNT(*) FROM b"), "0");
    // The values follow row counts per table: d's three rows give 33.3, 66.7 and 100, empty b adds
    // none, a's two rows give 50 and 100, and the closing 0 resets.
    ExpectProgress(bed.user, {100.0 / 3, 200.0 / 3, 100.0, 50.0, 100.0, 0.0});
    EXPECT_EQ(bed.user.pointerHistory(), std::vector<Pointer>({Pointer::Busy, Pointer::Default}));
    // Afterwards list1 holds all four names, the first entry is current and no entry stays
    // selected.
    EXPECT_EQ(bed.list1.entries(), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(bed.list1.currentIndex(), 0);
    for (int i = 0; i < bed.list1.count(); ++i) EXPECT_FALSE(bed.list1.isSelected(i));
}

TEST(SendTables, OverwriteYesReplacesTheTableAndNoLeavesItAlone) {
    SendBed bed;
    for (ScratchDatabase* db : {&bed.one, &bed.two}) {
        db->exec("CREATE TABLE t1 (i INT)");
        db->exec("CREATE TABLE t2 (i INT)");
    }
    bed.one.exec("INSERT INTO t1 VALUES (1), (2)");
    bed.one.exec("INSERT INTO t2 VALUES (1), (2)");
    bed.two.exec("INSERT INTO t1 VALUES (99)");
    bed.two.exec("INSERT INTO t2 VALUES (99)");
    bed.listBoth();
    SendBed::select(bed.list2, {"t1", "t2"});
    bed.list2.setCurrentIndex(1);

    // Sending from side two, the questions come last to first: t2, then t1.
    bed.user.expectOverwrite("t2", Answer::No);
    bed.user.expectOverwrite("t1", Answer::Yes);
    // SendTables is called directly with both lists, sending list2's selection into side one's
    // database.
    SendTables(bed.user, bed.profiles, bed.list1, bed.list2, Side::Two);

    EXPECT_EQ(bed.one.column("SELECT i FROM t2"), QStringList({"1", "2"}));
    // Yes replaced t1 on side one with side two's single row.
    EXPECT_EQ(bed.one.column("SELECT i FROM t1"), QStringList({"99"}));
    // The replaced t1 now follows t2 in list1.
    EXPECT_EQ(bed.list1.entries(), QStringList({"t2", "t1"}));
    // Only t1 was copied; its one row gives 100, then the closing 0.
    ExpectProgress(bed.user, {100.0, 0.0});

    // A table that went after the list was filled: its drop's error is shown, the copy is
    // made and its name listed once.
    bed.one.exec("DROP TABLE t1");
    SendBed::select(bed.list2, {"t1"});
    bed.user.expectOverwrite("t1", Answer::Yes);
    bed.user.expectError(location::kForm2SendTo1, 158);
    SendTables(bed.user, bed.profiles, bed.list1, bed.list2, Side::Two);
    EXPECT_EQ(bed.one.column("SELECT i FROM t1"), QStringList({"99"}));
    EXPECT_EQ(bed.list1.entries(), QStringList({"t2", "t1"}));
}

TEST(SendTables, ARejectedRowLeavesExactlyTheRowsBeforeItAndStopsTheSend) {
    SendBed bed;
    bed.one.exec("CREATE TABLE a_later (i INT)");
    bed.one.exec("INSERT INTO a_later VALUES (1)");
    bed.one.exec("CREATE TABLE big (id INT, s VARCHAR(400), e ENUM('a','b'))");
    // Large enough to be written through several sessions at once, then again the exact way.
    bed.one.exec("INSERT INTO big SELECT seq, REPEAT('x', 300), 'a' FROM seq_1_to_30000");
    // The empty error value a permissive mode leaves in an ENUM: strict mode refuses it.
    bed.one.exec("SET SESSION sql_mode = ''");
    bed.one.exec("UPDATE big SET e = 'no such member' WHERE id = 25000");
    bed.one.exec("CREATE TABLE c_first (i INT)");
    bed.one.exec("INSERT INTO c_first VALUES (1), (2)");
    bed.two.exec("CREATE TABLE a_later (i INT)");
    bed.two.exec("INSERT INTO a_later VALUES (42)");
    bed.listBoth();
    // Sent last to first: c_first, then big, then a_later.
    SendBed::select(bed.list1, {"a_later", "big", "c_first"});

    // a_later is listed on the other side, yet after the stop nobody is asked about it.
    bed.user.expectRuntimeError("Data truncated");
    SendOptions twoWriters;
    twoWriters.writers = 2;
    SendTables(bed.user, bed.profiles, bed.list1, bed.list2, Side::One, twoWriters);

    // The runtime error is the only box, so a_later never got an overwrite question.
    EXPECT_EQ(bed.user.boxes().size(), 1u);
    // c_first, sent before big, was copied whole.
    EXPECT_EQ(bed.two.scalar("SELECT COUNT(*) FROM c_first"), "2");
    EXPECT_EQ(bed.two.scalar("SELECT CONCAT(COUNT(*), ',', COUNT(DISTINCT id), ',', MIN(id), "
                             "',', MAX(id)) FROM big"),
              "24999,24999,1,24999");
    EXPECT_EQ(bed.two.column("SELECT i FROM a_later"), QStringList({"42"}));
    // big is listed even though its copy failed, because its rows stay. a_later was listed
    // already.
    EXPECT_EQ(bed.list2.entries(), QStringList({"a_later", "c_first", "big"}));
    const std::vector<double>& progress = bed.user.progressHistory();
    ASSERT_GE(progress.size(), 2u);
    // Progress reaches 100 before the closing 0.
    EXPECT_DOUBLE_EQ(progress[progress.size() - 2], 100.0);
    EXPECT_DOUBLE_EQ(progress.back(), 0.0);
}

TEST(SendTables, ARejectedCreateStopsBeforeLaterTablesAreAskedOrDropped) {
    SendBed bed;
    bed.one.exec("CREATE TABLE a (i INT)");
    bed.one.exec("CREATE TABLE b (i INT)");
    bed.two.exec("CREATE TABLE b (i INT)");  // there, though the list does not show it
    bed.two.exec("CREATE TABLE a (i INT)");
    bed.two.exec("INSERT INTO a VALUES (7)");
    bed.listBoth();
    // list2 is cut back to a, so b's existing table raises no question and its CREATE fails.
    bed.list2.clear();
    bed.list2.append(QStringList{"a"});
    SendBed::select(bed.list1, {"a", "b"});

    bed.user.expectRuntimeError("already exists");
    // b goes first, and its failed create ends the send before a is asked about, so a keeps its
    // row 7.
    bed.send(Side::One);
    EXPECT_EQ(bed.list2.entries(), QStringList({"a"}));
    EXPECT_EQ(bed.two.column("SELECT i FROM a"), QStringList({"7"}));

    // A new click starts with the flag set again.
    bed.list2.append(QStringList{"b"});
    SendBed::select(bed.list1, {"b"});
    // With b now listed on side two, its overwrite question is asked and the send runs through.
    bed.user.expectOverwrite("b", Answer::Yes);
    bed.send(Side::One);
    EXPECT_EQ(bed.list2.entries(), QStringList({"a", "b"}));
}

TEST(SendTables, ADestinationThatCannotBeOpenedWritesAndListsNothing) {
    SendBed bed;
    bed.one.exec("CREATE TABLE t (i INT)");
    bed.one.exec("INSERT INTO t VALUES (1)");
    bed.listBoth();
    // A wrong password means side two's database cannot be opened.
    bed.profiles[Side::Two].password = "not the password";
    SendBed::select(bed.list1, {"t"});
    // The error is shown for side two's send location, followed by the runtime error.
    bed.user.expectError(location::kForm2SendTo2, 130);
    bed.user.expectRuntimeError();
    bed.send(Side::One);
    EXPECT_EQ(bed.list2.count(), 0);
    EXPECT_TRUE(bed.two.tables().isEmpty());
    // The pointer is restored and progress closed at 0, even though nothing was written.
    EXPECT_EQ(bed.user.pointer(), Pointer::Default);
    ExpectProgress(bed.user, {0.0});
}

TEST(SendTables, TheSameDatabaseOnBothSidesIsNeverItsOwnDestination) {
    SendBed bed;
    bed.one.exec("CREATE TABLE t (i INT)");
    bed.one.exec("INSERT INTO t VALUES (1)");
    // Side two takes side one's profile, so both sides name the same database.
    bed.profiles[Side::Two] = bed.one.profile();
    bed.profiles[Side::Two].port = "0" + bed.one.profile().port;  // the same port, spelt apart
    bed.listBoth();
    // list2 is filled from side one's server, so t is listed on both sides.
    AddTablesToMySQLList(bed.user, bed.list2, bed.one.connectionString());
    SendBed::select(bed.list1, {"t"});
    // The box must name t and the reason it was not sent.
    bed.user.expectBoxWhere("same-database message", [](const ScriptedUser::Box& b) {
        return b.text.startsWith("t was not sent") && b.text.contains("same database");
    });
    bed.send(Side::One);
    // t keeps its one row, and list2 still lists it once.
    EXPECT_EQ(bed.one.column("SELECT i FROM t"), QStringList({"1"}));
    EXPECT_EQ(bed.list2.entries(), QStringList({"t"}));

    // Under another name the copy is a copy like any other, beside its source.
    struct Nobody : Decider {
        // Reporting no table at the destination means no overwrite question is asked.
        bool destinationHas(const QString&) override { return false; }
        OverwriteAnswer overwrite(const QString&) override { return {}; }
    } nobody;
    SendObserver quiet;
    // The request maps t to the target t_copy in side one's database.
    SendRequest request{&bed.profiles, Side::One, {{"t", "t_copy"}}, "i > 0", {}};
    const SendReport report = Send(request, nobody, quiet);
    ASSERT_EQ(report.tables.size(), 1u);
    EXPECT_EQ(report.tables[0].result, TableResult::Copied);
    EXPECT_EQ(bed.one.column("SELECT i FROM t_copy"), QStringList({"1"}));
}

TEST(SendTables, AnUnreadableSourceTableIsReportedOnceAndTheSendEnds) {
    SendBed bed;
    // ghost is listed for side two, but side two's database has no such table.
    bed.list2.append(QStringList{"ghost"});
    SendBed::select(bed.list2, {"ghost"});
    // Two errors are shown for side one's send location, then the runtime error, each once.
    bed.user.expectError(location::kForm2SendTo1, 166);
    bed.user.expectError(location::kForm2SendTo1, 168);
    bed.user.expectRuntimeError();
    bed.send(Side::Two);
    // Nothing is created on side one, and list1 stays empty.
    EXPECT_TRUE(bed.one.tables().isEmpty());
    EXPECT_EQ(bed.list1.count(), 0);
}

TEST(SendTables, ReadsEveryTableAsOfOneMomentSaveThoseWhoseEngineKeepsNoSnapshot) {
    SendBed bed;
    bed.one.exec("CREATE TABLE a_later (i INT) ENGINE=InnoDB");
    bed.one.exec("INSERT INTO a_later VALUES (1), (2)");
    bed.one.exec("CREATE TABLE b_later (i INT) ENGINE=MyISAM");
    bed.one.exec("INSERT INTO b_later VALUES (1), (2)");
    bed.one.exec("CREATE TABLE c_first (i INT) ENGINE=InnoDB");
    bed.one.exec("INSERT INTO c_first SELECT seq FROM seq_1_to_3000");
    bed.listBoth();
    SendBed::select(bed.list1, {"a_later", "b_later", "c_first"});

    // Another session adds a row to both later tables while the first one is being copied.
    SendMoment meanwhile("c_first", "rows", [&] {
        bed.one.exec("INSERT INTO a_later VALUES (3)");
        bed.one.exec("INSERT INTO b_later VALUES (3)");
    });
    SendOptions watched;
    watched.observer = &meanwhile;
    const SendReport report = bed.send(Side::One, watched);
    EXPECT_TRUE(meanwhile.reached());
    EXPECT_EQ(bed.two.scalar("SELECT COUNT(*) FROM c_first"), "3000");
    // InnoDB a_later is read as of the send's moment, so the later row 3 is missing.
    EXPECT_EQ(bed.two.column("SELECT i FROM a_later ORDER BY i"), QStringList({"1", "2"}));
    // MyISAM keeps no snapshot, so b_later's copy includes row 3.
    EXPECT_EQ(bed.two.column("SELECT i FROM b_later ORDER BY i"), QStringList({"1", "2", "3"}));
    ASSERT_EQ(report.tables.size(), 3u);
    // b_later is the middle entry, the only one without a snapshot.
    EXPECT_EQ(report.tables[1].table, "b_later");
    EXPECT_EQ(QList<bool>({report.tables[0].snapshot, report.tables[1].snapshot,
                           report.tables[2].snapshot}),
              QList<bool>({true, false, true}));
}

TEST(SendTables, AVerifyFindsRowsChangedBeforeTheCheckAndAReplacedTableStaysAsItWas) {
    SendBed bed;
    bed.one.exec("CREATE TABLE dup (i INT)");
    // Twin rows of 1, so a check that compared only distinct rows would miss the loss of one twin.
    bed.one.exec("INSERT INTO dup VALUES (1), (1), (2)");
    bed.one.exec("CREATE TABLE v (id INT PRIMARY KEY, s VARCHAR(10), b BLOB, n INT)");
    // NULLs, empty strings, an empty BLOB and binary bytes, so the check must tell NULL from empty
    // and compare bytes.
    bed.one.exec(
        "INSERT INTO v VALUES (1, 'a', x'00ff', NULL), (2, '', NULL, 0), (3, NULL, '', 7)");
    bed.listBoth();
    SendBed::select(bed.list1, {"dup", "v"});
    SendOptions options;
    options.verify = true;

    // New tables: v arrives exact; one of dup's twin rows goes before its check. The failed
    // copy stays, as a refused row's table does, and the send ends there.
    SendMoment lost("dup", "verifying",
                    [&] { bed.two.exec("DELETE FROM dup WHERE i = 1 LIMIT 1"); });
    // The deletion happens at dup's "verifying" point, after its rows have arrived.
    options.observer = &lost;
    bed.user.expectRuntimeError("The copy of dup does not match its source. Rows that differ: 1.");
    SendReport report = bed.send(Side::One, options);
    ASSERT_EQ(report.tables.size(), 2u);
    EXPECT_EQ(report.tables[0].result, TableResult::Copied);
    // v is sent first and arrives exact; dup fails on one differing row.
    EXPECT_EQ(report.tables[1].result, TableResult::Failed);
    EXPECT_EQ(report.tables[1].failure.description,
              "The copy of dup does not match its source. Rows that differ: 1.");
    EXPECT_EQ(report.tables[1].differingRows, 1);
    // Both copies stay listed, in send order.
    EXPECT_EQ(bed.list2.entries(), QStringList({"v", "dup"}));

    // A replaced table: a letter's case and an empty value change in the copy beside it, so
    // the copy is not swapped in.
    const QString rows =
        "SELECT CONCAT_WS('|', id, QUOTE(s), QUOTE(HEX(b)), QUOTE(n)) FROM v "
        "ORDER BY id";
    // QUOTE renders NULL and empty values differently, so the snapshot of rows catches either
    // change.
    const QStringList before = bed.two.column(rows);
    EXPECT_EQ(before, bed.one.column(rows));
    // The source row changes, so a swapped-in copy would show n = 8. The check below finds n
    // unchanged.
    bed.one.exec("UPDATE v SET n = 8 WHERE id = 3");
    SendBed::select(bed.list1, {"v"});
    SendMoment changed("v", "verifying", [&] {
        // The new copy is built beside the old v under TableBuilder::NewName. Changing 'a' to 'A'
        // and '' to NULL there gives 2 differing rows.
        const QString copy = QuoteIdentifier(TableBuilder::NewName("v"));
        bed.two.exec("UPDATE " + copy + " SET s = 'A' WHERE id = 1");
        bed.two.exec("UPDATE " + copy + " SET s = NULL WHERE id = 2");
    });
    options.observer = &changed;
    bed.user.expectOverwrite("v", Answer::Yes);
    bed.user.expectRuntimeError("Rows that differ: 2.");
    report = bed.send(Side::One, options);
    EXPECT_EQ(report.tables.at(0).result, TableResult::Failed);
    EXPECT_EQ(report.tables.at(0).differingRows, 2);
    // The old v stands unchanged, and no side table remains.
    EXPECT_EQ(bed.two.column(rows), before);
    EXPECT_EQ(bed.two.tables(), QStringList({"dup", "v"}));

    // A stop request during the check leaves the old table too.
    std::atomic<bool> stop = false;
    // Stop is requested at v's verifying point.
    SendMoment stopped("v", "verifying", [&] { stop = true; });
    options.observer = &stopped;
    options.stop = &stop;
    SendBed::select(bed.list1, {"v"});
    bed.user.expectOverwrite("v", Answer::Yes);
    report = bed.send(Side::One, options);
    EXPECT_TRUE(report.interrupted);
    // Stopped during its check, v counts as not sent.
    EXPECT_EQ(report.tables.at(0).result, TableResult::NotSent);
    EXPECT_EQ(bed.two.column(rows), before);
    EXPECT_EQ(bed.two.tables(), QStringList({"dup", "v"}));
}

namespace {

// Counts the boxes shown before the first table starts.
class FirstStart : public SendObserver {
  public:
    explicit FirstStart(const ScriptedUser& user) : user_(user) {}
    void tableStarted(const TableStart&) override {
        // Only the first start records; -1 means no table started.
        if (boxes_ < 0) boxes_ = static_cast<int>(user_.boxes().size());
    }
    int boxes() const { return boxes_; }

  private:
    const ScriptedUser& user_;
    int boxes_ = -1;
};

struct JobsRun {
    std::vector<TableOutcome> tables;
    std::vector<SendFailure> failures;
    QStringList contents;  // each destination table's rows
    // Stays -1 if no table started.
    int boxesBeforeFirstStart = -1;
};

JobsRun SendWithJobs(int jobs) {
    SendBed bed;
    // 300 rows each. b_yes and c_no also exist on side two, each holding the single row 99.
    for (const char* table : {"b_yes", "c_no", "d_new", "e_new"}) {
        bed.one.exec(QStringLiteral("CREATE TABLE %1 (i INT)").arg(table));
        bed.one.exec(QStringLiteral("INSERT INTO %1 SELECT seq FROM seq_1_to_300").arg(table));
    }
    bed.one.exec("CREATE TABLE a_refused (e ENUM('a','b'))");
    bed.one.exec("INSERT INTO a_refused VALUES ('a'), ('b'), ('a')");
    bed.one.exec("SET SESSION sql_mode = ''");
    // Under permissive mode the 'b' rows get an invalid ENUM value, so a_refused's copy is
    // refused.
    bed.one.exec("UPDATE a_refused SET e = 'no such member' WHERE e = 'b'");
    for (const char* table : {"b_yes", "c_no"}) {
        bed.two.exec(QStringLiteral("CREATE TABLE %1 (i INT)").arg(table));
        bed.two.exec(QStringLiteral("INSERT INTO %1 VALUES (99)").arg(table));
    }
    bed.listBoth();
    SendBed::select(bed.list1, {"a_refused", "b_yes", "c_no", "d_new", "e_new"});
    // Sent last to first: the refused table ends the send after every other has begun.
    bed.user.expectOverwrite("c_no", Answer::No);
    bed.user.expectOverwrite("b_yes", Answer::Yes);
    bed.user.expectRuntimeError("Data truncated");
    FirstStart first(bed.user);
    SendOptions options;
    options.observer = &first;
    // jobs is the only thing that differs between runs.
    options.jobs = jobs;
    JobsRun run;
    const SendReport report = bed.send(Side::One, options);
    run.tables = report.tables;
    run.failures = report.failures;
    run.boxesBeforeFirstStart = first.boxes();
    // Rows per destination table, sorted as text, so runs compare alike whatever order tables()
    // returns.
    for (const QString& table : bed.two.tables()) {
        run.contents.append(
            table + ": " +
            bed.two.column("SELECT * FROM " + QuoteIdentifier(table) + " ORDER BY 1").join(','));
    }
    run.contents.sort();
    return run;
}

}  // namespace

TEST(SendTables, SeveralTablesAtOnceEndAsOneAfterAnotherWithEveryQuestionFirst) {
    const JobsRun inTurn = SendWithJobs(1);
    const JobsRun atOnce = SendWithJobs(4);
    // With four jobs, both overwrite questions are answered before any table starts.
    EXPECT_EQ(atOnce.boxesBeforeFirstStart, 2);
    EXPECT_EQ(atOnce.contents, inTurn.contents);
    // b_yes, c_no, d_new, e_new and the refused a_refused remain, and no side table is left.
    EXPECT_EQ(atOnce.contents.size(), 5);  // no side table left
    ASSERT_EQ(atOnce.tables.size(), inTurn.tables.size());
    for (size_t i = 0; i < atOnce.tables.size(); ++i) {
        const TableOutcome& a = atOnce.tables[i];
        const TableOutcome& b = inTurn.tables[i];
        EXPECT_EQ(a.table, b.table);
        EXPECT_EQ(a.result, b.result) << a.table.toStdString();
        EXPECT_EQ(a.rows, b.rows) << a.table.toStdString();
        EXPECT_EQ(a.bytes, b.bytes) << a.table.toStdString();
        EXPECT_EQ(a.replaced, b.replaced) << a.table.toStdString();
        EXPECT_EQ(a.failure.number, b.failure.number) << a.table.toStdString();
        EXPECT_EQ(a.failure.description, b.failure.description) << a.table.toStdString();
        EXPECT_EQ(a.failure.side, b.failure.side) << a.table.toStdString();
        // Every other finding of the report but the times.
        EXPECT_EQ(std::tie(a.target, a.answeredBy, a.destinationHad, a.started, a.madeNew,
                           a.oldGone, a.expectedRows, a.differingRows, a.snapshot, a.triggers),
                  std::tie(b.target, b.answeredBy, b.destinationHad, b.started, b.madeNew,
                           b.oldGone, b.expectedRows, b.differingRows, b.snapshot, b.triggers))
            << a.table.toStdString();
    }
    // Failures are compared by operation, table and number.
    ASSERT_EQ(atOnce.failures.size(), inTurn.failures.size());
    for (size_t i = 0; i < atOnce.failures.size(); ++i) {
        EXPECT_EQ(atOnce.failures[i].operation, inTurn.failures[i].operation);
        EXPECT_EQ(atOnce.failures[i].table, inTurn.failures[i].table);
        EXPECT_EQ(atOnce.failures[i].failure.number, inTurn.failures[i].failure.number);
    }
    // a_refused, sent last, is the one that fails.
    EXPECT_EQ(atOnce.tables.back().result, TableResult::Failed);
}
