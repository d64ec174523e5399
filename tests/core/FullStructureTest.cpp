// Sends with the full structure: each table made from the source's own definition, with its
// keys, generated columns, foreign keys in either order, and views made again as views.
#include <gtest/gtest.h>

#include "TransferTestBed.h"

using namespace tablemill;
using namespace tablemill::test;

namespace {

// Field 1 of SHOW CREATE holds the definition, for the view as well as the tables.
std::string Definition(ScratchDatabase& db, const QString& table) {
    RowSet rows = db.session().query(QStringLiteral("SHOW CREATE TABLE `%1`").arg(table),
                                     ResultMode::Buffered);
    return rows.field(1).text().toStdString();
}

const QStringList kTables = {"a_parent", "b_child",  "keyless", "parts",
                             "v_named",  "y_parent", "z_child"};

void ExpectSameDefinitions(SendBed& bed) {
    // Whole definitions are compared as text, so columns, keys, comments, engine and partitions
    // must all match.
    for (const QString& table : kTables)
        EXPECT_EQ(Definition(bed.two, table), Definition(bed.one, table)) << table.toStdString();
}

// A failing outcome prints its table and the failure description.
void ExpectAll(const SendReport& report, TableResult result) {
    ASSERT_EQ(report.tables.size(), static_cast<size_t>(kTables.size()));
    for (const TableOutcome& outcome : report.tables) {
        EXPECT_EQ(outcome.result, result)
            << outcome.table.toStdString() << ": " << outcome.failure.description.toStdString();
    }
}

SendReport DryRun(SendBed& bed, SendOptions options) {
    // options is taken by value, so setting dryRun here leaves the caller's options unchanged for
    // the real send.
    options.dryRun = true;
    SendBed::select(bed.list1, kTables);
    return bed.send(Side::One, options);
}

// listed is the value each sent plan entry's listed flag must have: false for the first send, true
// for the overwrite.
void ExpectSamePlans(const SendReport& planned, const SendReport& sent, bool listed) {
    ASSERT_EQ(planned.plan.size(), sent.plan.size());
    for (size_t i = 0; i < sent.plan.size(); ++i) {
        EXPECT_EQ(planned.plan[i].table, sent.plan[i].table);
        EXPECT_EQ(planned.plan[i].view, sent.plan[i].view);
        EXPECT_EQ(planned.plan[i].create, sent.plan[i].create);
        EXPECT_EQ(planned.plan[i].phaseNames(), sent.plan[i].phaseNames());
        EXPECT_EQ(sent.plan[i].listed, listed);
    }
}

}  // namespace

TEST(FullStructure, CopiesShowTheSourcesDefinitionsWhateverTheOrderAndOnOverwrite) {
    SendBed bed;
    // z_child is sent before the table it points at, b_child after it.
    bed.one.exec(
        "CREATE TABLE a_parent (id INT NOT NULL AUTO_INCREMENT, code VARCHAR(10) CHARACTER SET "
        "latin1 COLLATE latin1_bin NOT NULL DEFAULT 'x' COMMENT 'it''s, (a) `code`', PRIMARY "
        "KEY (id), UNIQUE KEY code (code)) ENGINE=InnoDB AUTO_INCREMENT=50 COMMENT='parent'");
    bed.one.exec(
        "CREATE TABLE z_child (id BIGINT UNSIGNED NOT NULL, parent INT, q INT NOT NULL DEFAULT "
        "3, twice INT AS (q * 2) VIRTUAL, plus INT AS (q + 1) STORED, note TEXT, hidden INT "
        "INVISIBLE DEFAULT 5, PRIMARY KEY (id), KEY by_q (q, parent), KEY by_twice (twice), "
        "FULLTEXT KEY words (note), CONSTRAINT to_parent FOREIGN KEY (parent) REFERENCES "
        "a_parent (id) ON DELETE CASCADE, CONSTRAINT positive CHECK (q > 0)) ENGINE=InnoDB");
    bed.one.exec(
        "CREATE TABLE y_parent (id INT PRIMARY KEY, up INT, CONSTRAINT up_y FOREIGN KEY (up) "
        "REFERENCES y_parent (id))");
    bed.one.exec(
        "CREATE TABLE b_child (p INT, CONSTRAINT to_y FOREIGN KEY (p) REFERENCES y_parent (id))");
    bed.one.exec(
        "CREATE TABLE keyless (u INT NOT NULL, v VARCHAR(5), UNIQUE KEY u (u), KEY v (v)) "
        "ENGINE=MyISAM DEFAULT CHARSET=utf8mb3");
    bed.one.exec(
        "CREATE TABLE parts (id INT, d DATE, KEY d (d)) PARTITION BY RANGE (id) (PARTITION p0 "
        "VALUES LESS THAN (10), PARTITION p1 VALUES LESS THAN MAXVALUE)");
    bed.one.exec(
        "CREATE VIEW v_named AS SELECT c.id, p.code FROM z_child c JOIN a_parent p ON p.id = "
        "c.parent");
    bed.one.exec("INSERT INTO a_parent (id, code) VALUES (1, 'a'), (2, 'B'), (3, DEFAULT)");
    bed.one.exec(
        "INSERT INTO z_child (id, parent, q, note, hidden) VALUES (1, 1, 4, 'one', 9), (2, 3, "
        "5, NULL, 10), (18446744073709551615, NULL, 1, '', 11)");
    bed.one.exec("INSERT INTO y_parent VALUES (1, NULL), (2, 1)");
    bed.one.exec("INSERT INTO b_child VALUES (2), (NULL)");
    bed.one.exec("INSERT INTO keyless VALUES (1, 'x'), (2, NULL)");
    bed.one.exec("INSERT INTO parts VALUES (1, '2024-01-01'), (20, NULL)");
    bed.listBoth();
    SendOptions options;
    options.structure = SendStructure::Full;
    options.verify = true;

    // The dry run of a request is the plan its send runs, new tables and overwrites alike.
    SendReport planned = DryRun(bed, options);
    SendBed::select(bed.list1, kTables);
    SendReport report = bed.send(Side::One, options);
    ExpectAll(report, TableResult::Copied);
    // The view is the last outcome, after the tables it reads.
    EXPECT_EQ(report.tables.back().table, "v_named");  // after the tables it reads
    ExpectSamePlans(planned, report, false);
    EXPECT_TRUE(report.plan.back().view);
    EXPECT_EQ(report.plan.back().phaseNames(), QStringList({"create"}));
    // The first entry runs six phases in this order, with foreign keys last.
    EXPECT_EQ(report.plan[0].phaseNames(),
              QStringList({"create", "rows", "keys", "check", "verify", "foreign keys"}));
    ExpectSameDefinitions(bed);
    EXPECT_EQ(MatchingRows(bed.one, bed.two, "z_child", {"id", "parent", "q", "note", "hidden"}),
              3);
    EXPECT_EQ(bed.two.scalar("SELECT GROUP_CONCAT(twice, plus ORDER BY id) FROM z_child"),
              "85,106,22");
    // The join drops the row with a NULL parent; parent 1 has code 'a' and parent 3 has the
    // default 'x'.
    EXPECT_EQ(bed.two.column("SELECT code FROM v_named ORDER BY id"), QStringList({"a", "x"}));

    // Replaced, each beside its old table: the tables that point at others go first, and
    // their foreign keys, whose names the old tables held, come at the end.
    planned = DryRun(bed, options);
    SendBed::select(bed.list1, kTables);
    for (const char* table :
         {"z_child", "parts", "keyless", "b_child", "y_parent", "a_parent", "v_named"})
        bed.user.expectOverwrite(table, Answer::Yes);
    report = bed.send(Side::One, options);
    ExpectAll(report, TableResult::Copied);
    ExpectSamePlans(planned, report, true);
    ExpectSameDefinitions(bed);
    // After the overwrite the destination holds exactly the seven names, with no table left beside
    // its replacement.
    EXPECT_EQ(bed.two.tables(), QStringList(kTables));

    // A foreign key to a table the send did not read with it is checked against the rows.
    bed.two.exec("SET SESSION foreign_key_checks = 0");
    bed.two.exec("DELETE FROM y_parent WHERE id = 2");
    SendBed::select(bed.list1, {"b_child"});
    bed.user.expectOverwrite("b_child", Answer::Yes);
    // The scripted user expects a runtime error carrying the same number that the failure below
    // must report.
    bed.user.expectRuntimeError("1452");
    report = bed.send(Side::One, options);
    ASSERT_EQ(report.tables.size(), 1u);
    // Only b_child is sent, so the destination's y_parent keeps its remaining rows, the foreign
    // key is checked against them, and the table fails.
    EXPECT_EQ(report.tables[0].result, TableResult::Failed);
    EXPECT_EQ(report.tables[0].failure.number, 1452u);
}
