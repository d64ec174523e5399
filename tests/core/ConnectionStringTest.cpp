#include <gtest/gtest.h>

#include "connection/ConnectionProfile.h"
#include "connection/ConnectionString.h"

using namespace tablemill;

namespace {
const ConnectionProfile kShop{"localhost", "admin", "", "shop", "3306"};
}

TEST(BuildConnectionString, ThreeStylesReadExactlyAsDocumented) {
    EXPECT_EQ(BuildConnectionString(kShop, ConnectionStringStyle::Standard),
              "DRIVER={MySQL ODBC 5.1 Driver};SERVER=localhost;DATABASE=shop;USER=admin;"
              "PASSWORD=;PORT=3306;");
    EXPECT_EQ(BuildConnectionString(kShop, ConnectionStringStyle::UserBeforeDatabase),
              "DRIVER={MySQL ODBC 5.1 Driver};SERVER=localhost;USER=admin;DATABASE=shop;"
              "PASSWORD=;PORT=3306;");
    EXPECT_EQ(BuildConnectionString(kShop, ConnectionStringStyle::MixedCaseDriver),
              "Driver={MySQL ODBC 5.1 Driver};SERVER=localhost;DATABASE=shop;USER=admin;"
              "PASSWORD=;PORT=3306;");
}

TEST(BuildConnectionString, InsertsValuesVerbatimAndEmptyFieldsStayEmpty) {
    const ConnectionProfile odd{" db;host ", "u=1", "{p;w}", "", ""};
    EXPECT_EQ(BuildConnectionString(odd, ConnectionStringStyle::Standard),
              "DRIVER={MySQL ODBC 5.1 Driver};SERVER= db;host ;DATABASE=;USER=u=1;"
              "PASSWORD={p;w};PORT=;");
}

TEST(ReadConnectionString, ReadsEveryStyleBackToTheSameValues) {
    for (auto style : {ConnectionStringStyle::Standard, ConnectionStringStyle::UserBeforeDatabase,
                       ConnectionStringStyle::MixedCaseDriver}) {
        const auto p = ReadConnectionString(BuildConnectionString(kShop, style));
        EXPECT_EQ(p.driver, "{MySQL ODBC 5.1 Driver}");
        EXPECT_EQ(p.server, "localhost");
        EXPECT_EQ(p.database, "shop");
        EXPECT_EQ(p.user, "admin");
        EXPECT_EQ(p.password, "");
        EXPECT_EQ(p.port, "3306");
    }
}

TEST(ReadConnectionString, KeepsSemicolonsAndEqualsSignsInsideValues) {
    const ConnectionProfile tricky{"h", "user;name", "pa;ss=word;", "my;db", "3307"};
    const auto p =
        ReadConnectionString(BuildConnectionString(tricky, ConnectionStringStyle::Standard));
    EXPECT_EQ(p.user, "user;name");
    EXPECT_EQ(p.password, "pa;ss=word;");
    EXPECT_EQ(p.database, "my;db");
    EXPECT_EQ(p.port, "3307");
}

TEST(ReadConnectionString, KeyNamesAreCaseInsensitiveAndALeadingUnknownPieceIsSkipped) {
    const auto p = ReadConnectionString("Option=3;driver={x};server=db1;Port=1;user=me;");
    EXPECT_EQ(p.driver, "{x}");
    EXPECT_EQ(p.server, "db1");
    EXPECT_EQ(p.port, "1");
    EXPECT_EQ(p.user, "me");
    EXPECT_EQ(p.password, "");
}

TEST(ReadConnectionString, AValueHoldingAnotherKeyIsReportedAsARepeatedKey) {
    EXPECT_TRUE(ReadConnectionString(BuildConnectionString(kShop, ConnectionStringStyle::Standard))
                    .repeatedKeys.isEmpty());
    const ConnectionProfile sneaky{"h", "u", "pw;PORT=1;server=x", "d", "3306"};
    const auto p =
        ReadConnectionString(BuildConnectionString(sneaky, ConnectionStringStyle::Standard));
    EXPECT_EQ(p.repeatedKeys, QStringList({"SERVER", "PORT"}));
}

TEST(ReadConnectionString, OnlyAsciiLettersSpellAKey) {
    // U+017F (long s) folds to "s" in Unicode, but "\u017FERVER=" is not the key SERVER.
    const ConnectionProfile odd{"h", "u", QString::fromUtf8("a;\u017FERVER=b"), "d", "1"};
    const auto p =
        ReadConnectionString(BuildConnectionString(odd, ConnectionStringStyle::Standard));
    EXPECT_EQ(p.password, odd.password);
    EXPECT_EQ(p.server, "h");
    EXPECT_TRUE(p.repeatedKeys.isEmpty());
}
