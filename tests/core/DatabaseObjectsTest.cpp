// What a database holds beside its tables' rows, sent with the full structure: triggers with
// their table, routines and events on request, views after the views they read, sequences, and
// whose name each runs under.
#include <gtest/gtest.h>

#include <algorithm>

#include <QUuid>
#include "TransferTestBed.h"

#include "connection/DatabaseSession.h"

using namespace tablemill;
using namespace tablemill::test;

namespace {

// What SHOW CREATE says of an object, without its name column and the moment it was created.
QStringList Shown(ScratchDatabase& db, const QString& show) {
    RowSet rows = db.session().query(show, ResultMode::Buffered);
    QStringList shown;
    // Created is dropped by column name rather than position, because the columns of SHOW CREATE
    // differ by object kind.
    for (int i = 1; i < rows.fieldCount(); ++i) {
        if (rows.column(i).name != "Created") shown.append(rows.field(i).text());
    }
    return shown;
}

// Full structure with routines and events: every kind of object in these tests is sent.
SendOptions Everything() {
    SendOptions options;
    options.structure = SendStructure::Full;
    options.routines = true;
    options.events = true;
    return options;
}

// Every table and object must come out Copied. A failure prints its name and the server's
// description.
void ExpectAllDone(const SendReport& report) {
    for (const TableOutcome& o : report.tables)
        EXPECT_EQ(o.result, TableResult::Copied)
            << o.table.toStdString() << ": " << o.failure.description.toStdString();
    for (const ObjectOutcome& o : report.objects)
        EXPECT_EQ(o.result, TableResult::Copied)
            << o.name.toStdString() << ": " << o.failure.description.toStdString();
}

// The tables the send lists, in name order: the sequence, both base tables and both views.
const QStringList kTables = {"a_seq", "items", "log", "v_a", "v_b"};

void MakeDatabase(ScratchDatabase& db) {
    // The sequence starts at 10 and steps by 5. One NEXTVAL moves it on, so the copy must carry
    // its current position, not its start.
    db.exec("CREATE SEQUENCE a_seq START WITH 10 INCREMENT BY 5");
    db.exec("DO NEXTVAL(a_seq)");
    // Each new row of items takes its number from a_seq by default.
    db.exec(
        "CREATE TABLE items (id INT PRIMARY KEY, n INT, note VARCHAR(20), number BIGINT "
        "DEFAULT NEXTVAL(a_seq))");
    db.exec("CREATE TABLE log (id INT AUTO_INCREMENT PRIMARY KEY, what VARCHAR(40))");
    db.exec("INSERT INTO items (id, n, note) VALUES (1, 1, 'one'), (2, 2, 'two')");
    // Two on one event, the second after the first; their sql_mode and character set are
    // their own. Rows copied later must not fire them.
    db.exec(
        "SET SESSION sql_mode = 'ANSI_QUOTES', character_set_client = latin1, "
        "collation_connection = latin1_german1_ci");
    // With ANSI_QUOTES on, the double-quoted name is an identifier, so the trigger must be
    // recreated under this sql_mode to read the same.
    db.exec("CREATE TRIGGER \"grow\" BEFORE INSERT ON items FOR EACH ROW SET NEW.n = NEW.n + 1");
    // FOLLOWS grow gives twice action order 2, after grow's 1, so (n + 1) * 2 is computed in that
    // order.
    db.exec(
        "CREATE TRIGGER twice BEFORE INSERT ON items FOR EACH ROW FOLLOWS grow SET NEW.n = NEW.n "
        "* 2");
    // Back to the defaults, so the objects that follow carry the ordinary settings.
    db.exec(
        "SET SESSION sql_mode = DEFAULT, character_set_client = utf8mb4, "
        "collation_connection = utf8mb4_general_ci");
    // An AFTER trigger that writes to log. If the copy fired it, log on the destination would hold
    // rows.
    db.exec(
        "CREATE TRIGGER noted AFTER INSERT ON items FOR EACH ROW INSERT INTO log (what) "
        "VALUES (CONCAT('item ', NEW.id))");
    // Multiplies the sum of n by factor.
    db.exec(
        "CREATE PROCEDURE total(IN factor INT, OUT result INT) BEGIN SELECT SUM(n) * factor "
        "INTO result FROM items; END");
    db.exec(
        "CREATE FUNCTION greet(who VARCHAR(20)) RETURNS VARCHAR(40) DETERMINISTIC RETURN "
        "CONCAT('hello ', who)");
    db.exec(
        "CREATE EVENT tick ON SCHEDULE EVERY 1 HOUR STARTS '2031-01-01 00:00:00' DO INSERT "
        "INTO log (what) VALUES ('tick')");
    // v_b reads v_a: sent in list order (last first) it would come before it. v_a calls a
    // routine, so the routines come before the views.
    db.exec("SET SESSION character_set_client = utf8mb3, collation_connection = utf8mb3_bin");
    // Created under utf8mb3 settings, which the copy must keep as well.
    db.exec("CREATE VIEW v_a AS SELECT id, greet(note) AS hello FROM items");
    db.exec("CREATE VIEW v_b AS SELECT hello FROM v_a WHERE id > 1");
    db.exec("SET NAMES utf8mb4");
}

// Every object on `bed.two` as its source has it, apart from the event's status.
void ExpectSameObjects(SendBed& bed) {
    for (const char* show : {"SHOW CREATE TRIGGER grow", "SHOW CREATE TRIGGER twice",
                             "SHOW CREATE TRIGGER noted", "SHOW CREATE PROCEDURE total",
                             "SHOW CREATE FUNCTION greet", "SHOW CREATE SEQUENCE a_seq"})
        EXPECT_EQ(Shown(bed.two, show), Shown(bed.one, show)) << show;
    for (const char* view : {"v_a", "v_b"}) {
        const QString show = QStringLiteral("SHOW CREATE VIEW %1").arg(view);
        EXPECT_EQ(Shown(bed.two, show), Shown(bed.one, show)) << view;
    }
    // Its default takes numbers from its own database's sequence.
    QStringList items = Shown(bed.one, "SHOW CREATE TABLE items");
    // The table's default names the sequence with its database, so the source's name is swapped
    // for the destination's before the two are compared.
    items[0].replace('`' + bed.one.name() + "`.", '`' + bed.two.name() + "`.");
    EXPECT_EQ(Shown(bed.two, "SHOW CREATE TABLE items"), items);
    QStringList event = Shown(bed.one, "SHOW CREATE EVENT tick");
    // The event arrives disabled, so ENABLE in the source's third shown column is changed to
    // DISABLE before the comparison.
    event[2].replace(" ENABLE DO ", " DISABLE DO ");
    EXPECT_EQ(Shown(bed.two, "SHOW CREATE EVENT tick"), event);
    const QString order =
        "SELECT GROUP_CONCAT(TRIGGER_NAME, ACTION_ORDER ORDER BY ACTION_TIMING, ACTION_ORDER) "
        "FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE()";
    // Ordered by timing and then action order: AFTER sorts before BEFORE, so noted comes first,
    // then grow, then twice.
    EXPECT_EQ(bed.two.scalar(order), "noted1,grow1,twice2");
    // The sequence's next value is carried over as the source has it.
    EXPECT_EQ(bed.two.scalar("SELECT next_not_cached_value FROM a_seq"),
              bed.one.scalar("SELECT next_not_cached_value FROM a_seq"));
}

}  // namespace

TEST(DatabaseObjects, EveryObjectArrivesAsTheSourceHasItWorksAndIsNotDoubledBySendingTwice) {
    SendBed bed;
    MakeDatabase(bed.one);
    bed.listBoth();
    // The dry run lists every object the send creates, triggers among the table's phases.
    SendOptions dry = Everything();
    dry.dryRun = true;
    // The tables are chosen again before each send.
    SendBed::select(bed.list1, kTables);
    const SendReport planned = bed.send(Side::One, dry);
    // Only routines and the event count as objects. The sequence and the views are among the
    // tables.
    EXPECT_EQ(planned.plannedObjects,
              QStringList({"function greet", "procedure total", "event tick"}));
    SendBed::select(bed.list1, kTables);
    SendReport report = bed.send(Side::One, Everything());
    // The dry run and the real send must plan the same phases for every table, in the same order.
    ASSERT_EQ(planned.plan.size(), report.plan.size());
    for (size_t i = 0; i < report.plan.size(); ++i)
        EXPECT_EQ(planned.plan[i].phaseNames(), report.plan[i].phaseNames());
    EXPECT_TRUE(std::any_of(report.plan.begin(), report.plan.end(),
                            [](const TablePlan& plan) { return plan.has(Phase::Triggers); }));
    ASSERT_EQ(report.tables.size(), static_cast<size_t>(kTables.size()));
    ASSERT_EQ(report.objects.size(), 3u);
    ExpectAllDone(report);
    // The sequence comes first, and v_b last, after the view it reads.
    EXPECT_EQ(report.tables[0].table, "a_seq");
    EXPECT_EQ(report.tables.back().table, "v_b");
    // No definer was replaced, so the report lists none.
    EXPECT_TRUE(report.definers.empty());
    ExpectSameObjects(bed);
    EXPECT_EQ(bed.two.scalar("SELECT COUNT(*) FROM log"), "0");  // the copy fired nothing
    EXPECT_EQ(bed.two.scalar("SELECT STATUS FROM information_schema.EVENTS WHERE EVENT_SCHEMA = "
                             "DATABASE()"),
              "DISABLED");

    // Replaced: each question asked, nothing doubled, nothing left beside.
    SendBed::select(bed.list1, kTables);
    // A second send finds every name already present and asks about each one, tables and objects
    // alike.
    for (const char* name :
         {"a_seq", "log", "items", "function greet", "procedure total", "v_a", "v_b", "event tick"})
        bed.user.expectOverwrite(name, Answer::Yes);
    report = bed.send(Side::One, Everything());
    ExpectAllDone(report);
    ExpectSameObjects(bed);
    // Exactly the five tables, with nothing left beside them.
    EXPECT_EQ(bed.two.tables(), kTables);
    // Two routines and one event make 3, so nothing was doubled.
    EXPECT_EQ(bed.two.scalar("SELECT (SELECT COUNT(*) FROM information_schema.ROUTINES WHERE "
                             "ROUTINE_SCHEMA = DATABASE()) + (SELECT COUNT(*) FROM "
                             "information_schema.EVENTS WHERE EVENT_SCHEMA = DATABASE())"),
              "3");

    for (ScratchDatabase* db : {&bed.one, &bed.two}) {
        db->exec("INSERT INTO items (id, n) VALUES (3, 4)");
        EXPECT_EQ(db->scalar("SELECT n FROM items WHERE id = 3"), "10");  // (4 + 1) * 2
        EXPECT_EQ(db->scalar("SELECT GROUP_CONCAT(what) FROM log"), "item 3");
        db->exec("CALL total(3, @result)");
        EXPECT_EQ(db->scalar("SELECT @result"), "39");  // (1 + 2 + 10) * 3
        // Only id 2 passes v_b's filter with a note. Row 3 has none, so greet returns NULL and
        // GROUP_CONCAT skips it.
        EXPECT_EQ(db->scalar("SELECT GROUP_CONCAT(hello) FROM v_b"), "hello two");
    }
}

TEST(DatabaseObjects, ATriggerTheDestinationRefusesLeavesTheOldTableWithItsOwnTriggers) {
    SendBed bed;
    bed.one.exec("CREATE TABLE items (id INT, n INT)");
    bed.one.exec("CREATE TRIGGER grow BEFORE INSERT ON items FOR EACH ROW SET NEW.n = 1");
    bed.two.exec("CREATE TABLE items (id INT)");
    bed.two.exec("INSERT INTO items VALUES (9)");
    bed.two.exec("CREATE TRIGGER old_one BEFORE INSERT ON items FOR EACH ROW SET NEW.id = 7");
    // Trigger names are the database's: this one takes the copy's.
    bed.two.exec("CREATE TABLE other (id INT)");
    // Because trigger names are per database, creating grow on items fails on the destination.
    bed.two.exec("CREATE TRIGGER grow BEFORE INSERT ON other FOR EACH ROW SET NEW.id = 1");
    bed.listBoth();
    SendBed::select(bed.list1, {"items"});
    bed.user.expectOverwrite("items", Answer::Yes);
    // The scripted user expects an error that mentions 1359.
    bed.user.expectRuntimeError("1359");
    const SendReport report = bed.send(Side::One, Everything());
    ASSERT_EQ(report.tables.size(), 1u);
    EXPECT_EQ(report.tables[0].result, TableResult::Failed);
    EXPECT_EQ(report.tables[0].failure.number, 1359u);
    EXPECT_TRUE(report.tables[0].failure.description.startsWith("trigger `grow` was not created: "))
        << report.tables[0].failure.description.toStdString();
    // The old items and other tables remain, and no half-made copy is left.
    EXPECT_EQ(bed.two.tables(), QStringList({"items", "other"}));
    // items still holds its single old row, 9. The trigger list shows old_one still on items and
    // grow still on other.
    EXPECT_EQ(bed.two.scalar("SELECT GROUP_CONCAT(id) FROM items"), "9");
    EXPECT_EQ(bed.two.scalar("SELECT GROUP_CONCAT(TRIGGER_NAME, ':', EVENT_OBJECT_TABLE ORDER BY "
                             "TRIGGER_NAME) FROM information_schema.TRIGGERS WHERE "
                             "TRIGGER_SCHEMA = DATABASE()"),
              "grow:other,old_one:items");
}

TEST(DatabaseObjects, ADefinerIsKeptWhereTheDestinationHasItAndARefusedOneIsANamedFailure) {
    SendBed bed;
    bed.one.exec("CREATE TABLE items (id INT)");
    // tm_gone is an account the destination lacks, as the report below shows.
    bed.one.exec("CREATE DEFINER = 'tm_gone'@'%' PROCEDURE gone() SELECT 1");
    bed.one.exec("CREATE DEFINER = CURRENT_USER PROCEDURE mine() SELECT 2");
    bed.one.exec(
        "CREATE DEFINER = 'tm_gone'@'%' SQL SECURITY INVOKER VIEW v AS SELECT id FROM "
        "items");
    bed.listBoth();
    const QString definers =
        "SELECT GROUP_CONCAT(DEFINER ORDER BY ROUTINE_NAME) FROM "
        "information_schema.ROUTINES WHERE ROUTINE_SCHEMA = DATABASE()";
    const QString me = bed.two.scalar("SELECT CURRENT_USER()");
    SendOptions options = Everything();
    SendBed::select(bed.list1, {"items", "v"});
    SendReport report = bed.send(Side::One, options);
    ExpectAllDone(report);
    // Both routines end up under the sending account.
    EXPECT_EQ(bed.two.scalar(definers), me + "," + me);
    EXPECT_EQ(bed.two.scalar("SELECT DEFINER FROM information_schema.VIEWS WHERE TABLE_SCHEMA = "
                             "DATABASE()"),
              me);
    // One entry groups every object whose definer was replaced, with the account that replaced it.
    ASSERT_EQ(report.definers.size(), 1u);
    EXPECT_EQ(report.definers[0].account, "`tm_gone`@`%`");
    EXPECT_EQ(report.definers[0].sendingAccount, me);
    EXPECT_EQ(report.definers[0].objects, QStringList({"procedure gone", "view v"}));

    // Kept as asked, whether the destination has the account or not.
    options.definer = DefinerChoice::Keep;
    SendBed::select(bed.list1, {"v"});
    // Overwrite is asked for both routines and for the view, which is named by its bare name.
    for (const char* name : {"procedure gone", "procedure mine", "v"})
        bed.user.expectOverwrite(name, Answer::Yes);
    report = bed.send(Side::One, options);
    ExpectAllDone(report);
    // gone now carries tm_gone@%, and mine the sending account.
    EXPECT_EQ(bed.two.scalar(definers), "tm_gone@%," + me);
    EXPECT_TRUE(report.definers.empty());

    // An account without the right to name another definer is refused, and says so.
    const QString user = "tm_nosuper_" + QUuid::createUuid().toString(QUuid::Id128).left(8);
    bed.one.exec(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY 'Other-pw-1'").arg(user));
    bed.one.exec(QStringLiteral("GRANT ALL ON `%1`.* TO '%2'@'%'").arg(bed.two.name(), user));
    bed.one.exec(QStringLiteral("GRANT ALL ON `%1`.* TO '%2'@'%'").arg(bed.one.name(), user));
    bed.two.exec("DROP PROCEDURE gone");
    // The destination is now reached as the new account, which holds every right on both databases
    // but no right to name another definer.
    bed.profiles[Side::Two].user = user;
    bed.profiles[Side::Two].password = "Other-pw-1";
    SendBed::select(bed.list1, {"items"});
    bed.user.expectOverwrite("items", Answer::Yes);
    bed.user.expectRuntimeError("1227");
    report = bed.send(Side::One, options);
    // The account is dropped before the assertions, so a failing ASSERT cannot leave it behind.
    bed.one.exec(QStringLiteral("DROP USER '%1'@'%'").arg(user));
    ASSERT_EQ(report.objects.size(), 2u);
    EXPECT_EQ(report.objects[0].result, TableResult::Failed);
    EXPECT_EQ(report.objects[0].failure.number, 1227u);
    EXPECT_TRUE(report.objects[0].failure.description.startsWith(
        "procedure `gone` was not created: Access denied"))
        << report.objects[0].failure.description.toStdString();
    // After the first object fails, the one after it is not sent.
    EXPECT_EQ(report.objects[1].result, TableResult::NotSent);
    // Only mine remains, as the previous send left it.
    EXPECT_EQ(bed.two.scalar(definers), me);  // mine, as it was
}
