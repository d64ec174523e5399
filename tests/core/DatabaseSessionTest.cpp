/*
 * Tests DatabaseSession against a scratch database on the test server. It covers opening with each
 * connection-string style, the DatabaseError thrown when an open or a statement fails, and how
 * buffered and streamed RowSets report bytes, NULLs and column metadata. It also checks the throws
 * from closed sessions and unopened RowSets, and escaping under both backslash modes. Each test
 * makes its own ScratchDatabase and opens a fresh session on it.
 */
#include <gtest/gtest.h>

#include "TestServer.h"
#include "connection/DatabaseError.h"
#include "connection/DatabaseSession.h"

using namespace tablemill;
using namespace tablemill::test;

TEST(DatabaseSession, OpensWithEveryConnectionStringStyleEvenWithASemicolonInThePassword) {
    ScratchDatabase db;
    // The password must contain a semicolon, so each style has to keep that character inside the
    // password instead of treating it as a separator; without it the loop would not test that
    // case.
    ASSERT_TRUE(TestServerAddress().password.contains(';'));
    for (auto style : {ConnectionStringStyle::Standard, ConnectionStringStyle::UserBeforeDatabase,
                       ConnectionStringStyle::MixedCaseDriver}) {
        DatabaseSession session;
        session.open(db.connectionString(style));
        // DATABASE() shows the session landed in the scratch database, and the client character
        // set shows the session asked for utf8mb4.
        RowSet rows = session.query("SELECT DATABASE(), @@character_set_client");
        EXPECT_EQ(rows.field(0).text(), db.name());
        EXPECT_EQ(rows.field(1).text(), "utf8mb4");
    }
}

TEST(DatabaseSession, OpenFailuresCarryTheServerOrClientNumberAndMessage) {
    ScratchDatabase db;
    ConnectionProfile wrong = db.profile();
    wrong.password = "not the password";
    DatabaseSession session;
    // The side is set before open, so it is recorded even for a failure inside open itself.
    session.setSide(Side::Two);  // a failure names the side the session works for
    try {
        session.open(BuildConnectionString(wrong, ConnectionStringStyle::Standard));
        FAIL() << "open succeeded with a wrong password";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.side(), Side::Two);
        EXPECT_EQ(e.number(), 1045u);
        // The description must carry the server's own text but must not echo the password that was
        // tried.
        EXPECT_TRUE(e.description().contains("Access denied")) << e.description().toStdString();
        EXPECT_FALSE(e.description().contains("not the password"));
    }
    // A failed open leaves the session closed, and the same session object is reused for the next
    // two opens.
    EXPECT_FALSE(session.isOpen());

    ConnectionProfile badPort = db.profile();
    // The port has the letter o in place of a zero, so it is not a valid number.
    badPort.port = "33o6";
    EXPECT_THROW(session.open(BuildConnectionString(badPort, ConnectionStringStyle::Standard)),
                 DatabaseError);
    ConnectionProfile noDb = db.profile();
    noDb.database = db.name() + "_missing";
    EXPECT_THROW(session.open(BuildConnectionString(noDb, ConnectionStringStyle::Standard)),
                 DatabaseError);
}

TEST(DatabaseSession, BufferedAndStreamedResultsKeepBytesNullsAndColumnTypes) {
    ScratchDatabase db;
    db.exec("CREATE TABLE v (n INT UNSIGNED, s VARCHAR(10), b VARBINARY(4), d DOUBLE)");
    db.exec(
        "INSERT INTO v VALUES (1, '', x'00ff0a00', 0.1), (NULL, NULL, NULL, NULL), "
        "(3, 'ü😀', '', -2.5)");
    DatabaseSession session;
    // The cursor location is set before open; the first query below passes no ResultMode and still
    // reports its full count of 3.
    session.setCursorLocation(DatabaseSession::kClientSideCursor);
    session.open(db.connectionString());
    RowSet buffered = session.query("SELECT * FROM v");
    EXPECT_EQ(buffered.recordCount(), 3);
    ASSERT_EQ(buffered.fieldCount(), 4);
    EXPECT_TRUE(buffered.column(0).isUnsigned);
    EXPECT_FALSE(buffered.column(1).binary);
    EXPECT_TRUE(buffered.column(2).binary);
    EXPECT_EQ(buffered.column(1).name, "s");
    EXPECT_FALSE(buffered.field(1).isNull());
    // An empty string is not NULL: its field has zero bytes but isNull is false, unlike the fields
    // of row two.
    EXPECT_EQ(buffered.field(1).bytes().size(), 0);
    // The value holds zero bytes, so the expected QByteArray is built with an explicit length of 4
    // to keep them.
    EXPECT_EQ(buffered.field(2).bytes().toByteArray(), QByteArray("\x00\xff\x0a\x00", 4));
    buffered.moveNext();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(buffered.field(i).isNull());
    buffered.close();

    RowSet streamed = session.query("SELECT s FROM v ORDER BY n DESC", ResultMode::Streamed);
    // A streamed result does not know its row count, so it reports -1.
    EXPECT_EQ(streamed.recordCount(), -1);
    QStringList seen;
    for (; !streamed.eof(); streamed.moveNext()) seen << streamed.field(0).text();
    // Descending order puts n = 3, 1, NULL, so the NULL s of the last row reads as empty text, the
    // same as the empty string of row 1.
    EXPECT_EQ(seen, QStringList({"ü😀", "", ""}));
    // Moving past the end of a streamed result throws instead of staying at eof.
    EXPECT_THROW(streamed.moveNext(), DatabaseError);
}

TEST(DatabaseSession, ClosedObjectsAndRejectedStatementsThrow) {
    ScratchDatabase db;
    DatabaseSession session;
    // Both calls come before open, so each one hits a closed session.
    EXPECT_THROW(session.execute(QString("SELECT 1")), DatabaseError);
    EXPECT_THROW(session.close(), DatabaseError);
    session.open(db.connectionString());
    try {
        session.execute(QString("CREATE TABLE broken ("));
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.number(), 1064u);
        // No side has been set yet, so the error carries none; after setSide the next error names
        // Side::One.
        EXPECT_EQ(e.side(), std::nullopt);
    }
    session.setSide(Side::One);
    try {
        RowSet rows = session.query(QString("SELECT * FROM missing"), ResultMode::Streamed);
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.number(), 1146u);
        EXPECT_EQ(e.side(), Side::One);
    }
    // The session stays usable after a rejected statement.
    session.execute(QString("CREATE TABLE ok (i INT)"));
    RowSet never;
    EXPECT_FALSE(never.isOpen());
    // A default-constructed RowSet is not open, and asking it for eof or recordCount throws
    // instead of answering.
    EXPECT_THROW(never.eof(), DatabaseError);
    EXPECT_THROW(never.recordCount(), DatabaseError);
    session.close();
    EXPECT_FALSE(session.isOpen());
}

TEST(DatabaseSession, EscapeStringFollowsTheServersBackslashMode) {
    ScratchDatabase db;
    DatabaseSession session;
    session.open(db.connectionString());
    // In the default mode the quote and the backslash are each escaped with a backslash. After
    // NO_BACKSLASH_ESCAPES the quote is doubled and the backslash is kept as it is, so
    // escapeString must follow the session's current mode.
    EXPECT_EQ(session.escapeString("a'b\\c"), QByteArray("a\\'b\\\\c"));
    session.execute(QString("SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'"));
    EXPECT_EQ(session.escapeString("a'b\\c"), QByteArray("a''b\\c"));
}
