#include <gtest/gtest.h>

#include "TestServer.h"
#include "transfer/BatchWriter.h"
#include "transfer/TransferSetup.h"

using namespace tablemill;
using namespace tablemill::test;

namespace {

const std::vector<ColumnForm> kForms = {LiteralForm::Text, LiteralForm::Text};

bool AddRow(BatchWriter& writer, const QByteArray& id, const QByteArray& text) {
    const FieldValue values[] = {{id.constData(), static_cast<unsigned long>(id.size())},
                                 {text.constData(), static_cast<unsigned long>(text.size())}};
    return writer.addRow(values);
}

// Writes rows 1..count of (id, text), the text of row `bad` being refused by a latin1 column.
bool WriteRows(BatchWriter& writer, int count, int bad, qsizetype textBytes) {
    for (int id = 1; id <= count; ++id) {
        const QByteArray text =
            id == bad ? QByteArray("\xF0\x9F\x98\x80") : QByteArray(textBytes, 'x');
        if (!AddRow(writer, QByteArray::number(id), text)) return false;
    }
    return writer.finish();
}

// INSERT statements this session has run (a bulk execution counts once).
int Inserts(ScratchDatabase& db) {
    return db
        .scalar(
            "SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS WHERE "
            "VARIABLE_NAME = 'COM_INSERT'")
        .toInt();
}

struct Case {
    const char* engine;
    bool transactional;
    bool bulk;
};

}  // namespace

TEST(BatchWriter, ARefusedBatchLeavesExactlyTheRowsBeforeTheRefusedRowOnEveryEngine) {
    for (const Case& c :
         {Case{"InnoDB", true, true}, Case{"MyISAM", false, true}, Case{"Aria", false, true},
          Case{"InnoDB", true, false}, Case{"MyISAM", false, false}}) {
        SCOPED_TRACE(std::string(c.engine) + (c.bulk ? " bulk" : " statements"));
        ScratchDatabase db;
        DatabaseSession source;
        source.open(db.connectionString());
        DatabaseSession& destination = db.session();
        const TransferSetup setup = PrepareTransfer(source, destination, 60);
        db.exec(QStringLiteral("CREATE TABLE t (id INT, s VARCHAR(50) CHARACTER SET latin1) "
                               "ENGINE=%1")
                    .arg(c.engine));
        EXPECT_EQ(IsTransactional(destination, "t", setup.backslashEscapes), c.transactional);

        BatchWriter::Limits small = setup.limits;
        small.statementBytes = 300;  // a few rows per statement
        small.commitBytes = 1000;
        small.bulk = c.bulk;
        BatchWriter writer(destination, "t", kForms, c.transactional, true, small);
        const int insertsBefore = Inserts(db);
        EXPECT_FALSE(WriteRows(writer, 100, 37, 20));
        // Batches of several rows, and single rows only for the replay of the refused batch.
        EXPECT_LT(Inserts(db) - insertsBefore, 20);
        EXPECT_TRUE(writer.failure().description.contains("Incorrect string value"));
        EXPECT_EQ(writer.failure().number, 1366u);
        EXPECT_EQ(
            db.scalar("SELECT CONCAT(COUNT(*), ',', COUNT(DISTINCT id), ',', MAX(id)) FROM t"),
            "36,36,36");
        // Nothing more goes out once a row was refused.
        EXPECT_FALSE(AddRow(writer, "500", "late"));
        EXPECT_FALSE(writer.finish());
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM t"), "36");
    }
}

TEST(BatchWriter, RowsThatDoNotFitBesideEachOtherUnderThePacketLimitGoSeparately) {
    ScratchDatabase db;
    db.exec("CREATE TABLE t (id INT, s TEXT)");
    BatchWriter::Limits limits;
    limits.packetBytes = 1024 + 4500;  // room for two rows of 1000 bytes, not three
    limits.bulk = false;               // plain statements, whose text the packet limit bounds
    limits.statementBytes = 1 << 20;
    BatchWriter writer(db.session(), "t", kForms, true, true, limits);
    EXPECT_TRUE(WriteRows(writer, 25, 0, 1000));
    EXPECT_EQ(Inserts(db), 13);
    EXPECT_EQ(db.scalar("SELECT CONCAT(COUNT(*), ',', COUNT(DISTINCT id), ',', SUM(LENGTH(s))) "
                        "FROM t"),
              "25,25,25000");
    EXPECT_EQ(db.column("SELECT id FROM t").join(','),
              "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25");
}
