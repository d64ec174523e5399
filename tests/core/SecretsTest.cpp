#include <gtest/gtest.h>

#include "Listeners.h"
#include "TestServer.h"
#include "app/UserInterface.h"
#include "connection/ConnectionTest.h"
#include "connection/DatabaseError.h"
#include "connection/DatabaseSession.h"
#include "tables/MySQLTables.h"
#include "tables/SendTables.h"
#include "tables/TableList.h"
#include "tables/TableOperations.h"

using namespace tablemill;
using namespace tablemill::test;

namespace {

// Everything a person or a log would see in one run: every box, prompt and Qt log line.
// Answers every box with OK or No and every input box with a new name, whatever comes.
class Witness : public UserInterface {
  public:
    Witness() { previous_ = qInstallMessageHandler(&Witness::Log); }
    ~Witness() override { qInstallMessageHandler(previous_); }
    Witness(const Witness&) = delete;
    Witness& operator=(const Witness&) = delete;

    Answer messageBox(const QString& text, const QString& title, Buttons buttons, Icon) override {
        seen_ << title + QLatin1Char('\n') + text;
        return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }
    QString inputBox(const QString& prompt, const QString& title, const QString& def) override {
        seen_ << title + QLatin1Char('\n') + prompt + QLatin1Char('\n') + def;
        return QStringLiteral("renamed");
    }
    void setPointer(Pointer pointer) override { pointer_ = pointer; }
    Pointer pointer() const override { return pointer_; }
    void setProgress(double) override {}
    void processEvents() override {}

    void add(const QString& text) { seen_ << text; }
    // All that was seen, plus the log lines written meanwhile.
    QStringList everything() const { return seen_ + logLines(); }
    int boxCount() const { return static_cast<int>(seen_.size()); }

  private:
    static void Log(QtMsgType, const QMessageLogContext&, const QString& message) {
        logLines() << message;
    }
    static QStringList& logLines() {
        static QStringList lines;
        return lines;
    }

    QStringList seen_;
    Pointer pointer_ = Pointer::Default;
    QtMessageHandler previous_ = nullptr;
};

// Runs every operation that opens a session with `profile` on both sides and returns what a
// person and the log saw.
QStringList EverythingShownFor(const ConnectionProfile& profile) {
    Witness witness;
    const FixedProfiles profiles(profile, profile);
    const QString standard = BuildConnectionString(profile, ConnectionStringStyle::Standard);
    try {
        DatabaseSession session;
        session.open(standard);
    } catch (const DatabaseError& e) {
        witness.add(e.description() + QLatin1Char('\n') + QString::fromUtf8(e.what()));
    }
    TableList list;
    EXPECT_FALSE(CanConnectToMySQL(list, standard));
    AddTablesToMySQLList(witness, list, standard);
    for (Side side : {Side::One, Side::Two}) {
        TestConnection(witness, profiles, side);
        TableList one;
        one.append(QStringList{QStringLiteral("a"), QStringLiteral("b")});
        one.setCurrentIndex(0);
        one.setSelected(1, true);
        RenameTable(witness, profiles, one, side);
        one.setSelected(0, true);
        DeleteTables(witness, profiles, one, side);
        TableList other;
        other.append(QStringLiteral("a"));
        SendTables(witness, profiles, one, other, side);
    }
    EXPECT_GT(witness.boxCount(), 8) << "the failure paths were not taken";
    return witness.everything();
}

void ExpectNowhere(const QStringList& seen, const QString& secret) {
    for (const QString& text : seen) {
        EXPECT_FALSE(text.contains(secret))
            << "\"" << secret.toStdString() << "\" shown in: " << text.toStdString();
    }
}

}  // namespace

TEST(Secrets, NoFailureOfAnOperationShowsOrLogsThePassword) {
    ScratchDatabase db;
    const QString password = TestServerAddress().password;  // holds ';' on purpose
    ConnectionProfile wrongPassword = db.profile();
    wrongPassword.password = QStringLiteral("Wr0ng;Secret=42");
    ConnectionProfile missingDatabase = db.profile();
    missingDatabase.database = db.name() + QStringLiteral("_missing");
    ConnectionProfile closedPort = db.profile();
    closedPort.port = ClosedPort();
    ConnectionProfile unknownHost = db.profile();
    unknownHost.server = QStringLiteral("no-such-host.invalid");
    ConnectionProfile badPort = db.profile();
    badPort.port = QStringLiteral("33o6");

    ExpectNowhere(EverythingShownFor(wrongPassword), wrongPassword.password);
    for (const auto& profile : {missingDatabase, closedPort, unknownHost, badPort}) {
        ExpectNowhere(EverythingShownFor(profile), password);
    }
}

TEST(Secrets, APasswordHoldingAnotherFieldsKeyIsRefusedWithoutEchoingIt) {
    // Read naively, this password would move the session to the host "leaked-host" and show
    // that piece of it in the client library's "unknown host" text.
    ScratchDatabase db;
    ConnectionProfile profile = db.profile();
    profile.password = QStringLiteral("Pw-71;SERVER=leaked-host");
    const QStringList seen = EverythingShownFor(profile);
    ExpectNowhere(seen, QStringLiteral("leaked-host"));
    ExpectNowhere(seen, QStringLiteral("Pw-71"));
    EXPECT_TRUE(seen.first().contains(QStringLiteral("\";SERVER=\"")))
        << seen.first().toStdString();
}
