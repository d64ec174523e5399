/*
 * Tests TestConnection, which opens a session with one side's profile and reports the result in a
 * message box, against ScriptedUser, which records boxes, pointer changes and event passes.
 * RecordingProfiles wraps FixedProfiles and logs which sides were read. ExpectWhileBusy requires
 * the box to appear while the pointer is still busy.
 */
#include <gtest/gtest.h>

#include "ScriptedUser.h"
#include "TestServer.h"
#include "connection/ConnectionTest.h"

using namespace tablemill;
using namespace tablemill::test;

namespace {

// Profiles that remember which sides were read.
class RecordingProfiles : public ProfileSource {
  public:
    RecordingProfiles(ConnectionProfile one, ConnectionProfile two)
        : fixed_(std::move(one), std::move(two)) {}
    ConnectionProfile profile(Side side) const override {
        // read_ is mutable because profile() is const in the ProfileSource interface.
        read_.push_back(side);
        return fixed_.profile(side);
    }
    const std::vector<Side>& read() const { return read_; }

  private:
    FixedProfiles fixed_;
    mutable std::vector<Side> read_;
};

// The box, shown while the pointer is still busy and after exactly one event pass.
void ExpectWhileBusy(ScriptedUser& user, const QString& text) {
    // The predicate captures user by reference, so it reads the pointer and the event count at the
    // moment the box is shown.
    user.expectBoxWhere(text, [&user, text](const ScriptedUser::Box& b) {
        return b.text == text && b.title == kAppTitle && b.buttons == Buttons::Ok &&
               b.icon == Icon::None && user.pointer() == Pointer::Busy &&
               user.eventsProcessed() == 1;
    });
}

// Busy while the session opens, then back to default once the box has closed.
const std::vector<Pointer> kBusyThenDefault = {Pointer::Busy, Pointer::Default};

}  // namespace

TEST(TestConnection, SaysWhetherTheSessionOpenedWithTheBusyPointerUntilTheBoxCloses) {
    ScratchDatabase db;
    ConnectionProfile wrong = db.profile();
    wrong.password += "x";
    // Both panels get the same checks. The wrong profile differs from the working one only by an
    // extra character in its password.
    for (const Side side : {Side::One, Side::Two}) {
        ScriptedUser good;
        ExpectWhileBusy(good, kConnectionSuccessful);
        TestConnection(good, FixedProfiles(db.profile(), db.profile()), side);
        EXPECT_EQ(good.pointerHistory(), kBusyThenDefault);

        ScriptedUser bad;
        ExpectWhileBusy(bad, kCouldNotConnect);
        TestConnection(bad, FixedProfiles(wrong, wrong), side);
        EXPECT_EQ(bad.pointerHistory(), kBusyThenDefault);
    }
}

TEST(TestConnection, AnyFailureIsTheOneMessageNeverTheErrorBox) {
    ConnectionProfile empty;  // every field empty still makes a complete string
    ConnectionProfile badPort = ProfileFor(QStringLiteral("x"));
    badPort.port = QStringLiteral("not a port");
    // A profile naming a database that does not exist.
    ConnectionProfile noDatabase = ProfileFor(QStringLiteral("tm_no_such_database"));
    for (const ConnectionProfile& p : {empty, badPort, noDatabase}) {
        ScriptedUser user;
        user.expectMessage(kCouldNotConnect);
        TestConnection(user, FixedProfiles(p, p), Side::One);
    }
    // The fixed message tells a missing database from a wrong password only in its details.
    ConnectionProfile wrongPassword = ProfileFor(QString());
    wrongPassword.password += QStringLiteral("-wrong");
    // Both cases show the same message; only the box's details end with a different error number
    // in parentheses.
    for (const auto& [p, reason] : {std::pair{noDatabase, QStringLiteral("(1049)")},
                                    std::pair{wrongPassword, QStringLiteral("(1045)")}}) {
        ScriptedUser user;
        user.expectMessage(kCouldNotConnect);
        TestConnection(user, FixedProfiles(p, p), Side::One);
        EXPECT_TRUE(user.boxes().back().details.endsWith(reason))
            << user.boxes().back().details.toStdString();
    }
}

TEST(TestConnection, EachPanelReadsOnlyItsOwnProfile) {
    ScratchDatabase db;
    ConnectionProfile wrong = db.profile();
    wrong.password += "x";
    RecordingProfiles two(wrong, db.profile());
    ScriptedUser user;
    // The two messages are expected in order: success for side two, whose profile is right, then
    // failure for side one, whose password is wrong.
    user.expectMessage(kConnectionSuccessful).expectMessage(kCouldNotConnect);
    TestConnection(user, two, Side::Two);
    // Only side two was read by the first test, and the second test appends side one.
    EXPECT_EQ(two.read(), std::vector<Side>({Side::Two}));
    TestConnection(user, two, Side::One);
    EXPECT_EQ(two.read(), std::vector<Side>({Side::Two, Side::One}));
}
