#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include "TestServer.h"
#include "transfer/SqlText.h"

using namespace tablemill;
using namespace tablemill::test;

namespace {

// What the server reads a literal back as, on a session in the given backslash mode.
QByteArray ServerReads(DatabaseSession& session, const QByteArray& literal) {
    RowSet rows = session.query(QString::fromUtf8("SELECT " + literal), ResultMode::Buffered);
    return rows.field(0).bytes().toByteArray();
}

bool IsUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

}  // namespace

// The quoting fuzzer's corpus, checked against the real parser: every input comes back byte for
// byte, as text (inputs that are text on a utf8mb4 connection) and as hex, in both modes.
TEST(QuotingCorpus, TheServerReadsEveryQuotedInputBackAsTheSameBytes) {
    const QDir corpus(QStringLiteral(TABLEMILL_FUZZ_CORPUS_DIR "/quote_value"));
    const QStringList files = corpus.entryList(QDir::Files);
    ASSERT_GT(files.size(), 5);
    ScratchDatabase db;
    DatabaseSession& session = db.session();
    for (const bool backslashEscapes : {true, false}) {
        session.execute(backslashEscapes ? QStringLiteral("SET SESSION sql_mode = DEFAULT")
                                         : QStringLiteral("SET SESSION sql_mode = "
                                                          "'NO_BACKSLASH_ESCAPES'"));
        for (const QString& name : files) {
            QFile file(corpus.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QByteArray hex;
            AppendLiteral(hex, bytes.constData(), bytes.size(), false, LiteralForm::Bytes,
                          backslashEscapes);
            EXPECT_EQ(ServerReads(session, hex), bytes) << name.toStdString();
            if (!IsUtf8(bytes)) continue;
            QByteArray text;
            AppendLiteral(text, bytes.constData(), bytes.size(), false, LiteralForm::Text,
                          backslashEscapes);
            EXPECT_EQ(ServerReads(session, text), bytes)
                << name.toStdString() << " backslash escapes " << backslashEscapes;
        }
    }
}
