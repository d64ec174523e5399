/*
 * Tests three functions for connection text. BuildConnectionString writes a profile as KEY=value
 * pairs in one of three styles. ReadConnectionString parses such text back into fields and lists
 * keys it saw more than once. ParseConnectionUri reads URI-style text into a profile, or into an
 * error that never quotes the password. Most reader tests build first and then read, so values
 * holding semicolons, equals signs and key-like text are read from exactly what the builder
 * writes.
 */
#include <gtest/gtest.h>

#include "connection/ConnectionProfile.h"
#include "connection/ConnectionString.h"
#include "connection/ConnectionUri.h"

using namespace tablemill;

namespace {
// Fields in the order server, user, password, database, port, as the expected strings show.
const ConnectionProfile kShop{"localhost", "admin", "", "shop", "3306"};
}

// The styles differ only in where USER stands and in the case of the DRIVER key. The password here
// is empty, so PASSWORD= has no value.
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
    // Values are neither quoted nor escaped: spaces, semicolons, equals signs and braces go in as
    // typed, and an empty database or port still writes its key.
    const ConnectionProfile odd{" db;host ", "u=1", "{p;w}", "", ""};
    EXPECT_EQ(BuildConnectionString(odd, ConnectionStringStyle::Standard),
              "DRIVER={MySQL ODBC 5.1 Driver};SERVER= db;host ;DATABASE=;USER=u=1;"
              "PASSWORD={p;w};PORT=;");
}

TEST(ReadConnectionString, ReadsEveryStyleBackToTheSameValues) {
    for (auto style : {ConnectionStringStyle::Standard, ConnectionStringStyle::UserBeforeDatabase,
                       ConnectionStringStyle::MixedCaseDriver}) {
        // Built and then read back: each style must give the same six fields.
        const auto p = ReadConnectionString(BuildConnectionString(kShop, style));
        EXPECT_EQ(p.driver, "{MySQL ODBC 5.1 Driver}");
        EXPECT_EQ(p.server, "localhost");
        EXPECT_EQ(p.database, "shop");
        EXPECT_EQ(p.user, "admin");
        EXPECT_EQ(p.password, "");
        EXPECT_EQ(p.port, "3306");
    }
}

// These values come back whole although the text is made of ';'-separated pairs, so the reader
// cannot simply cut at every semicolon.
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
    // Option is not a known key and is skipped. The lowercase keys are still read.
    const auto p = ReadConnectionString("Option=3;driver={x};server=db1;Port=1;user=me;");
    EXPECT_EQ(p.driver, "{x}");
    EXPECT_EQ(p.server, "db1");
    EXPECT_EQ(p.port, "1");
    EXPECT_EQ(p.user, "me");
    // A key absent from the text leaves its field empty.
    EXPECT_EQ(p.password, "");
}

TEST(ReadConnectionString, AValueHoldingAnotherKeyIsReportedAsARepeatedKey) {
    EXPECT_TRUE(ReadConnectionString(BuildConnectionString(kShop, ConnectionStringStyle::Standard))
                    .repeatedKeys.isEmpty());
    // The password holds text shaped like PORT and SERVER pairs. The reader lists both keys as
    // repeated rather than quietly taking one value.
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
    // The whole password, long s included, comes back as its value, and server is still h.
    EXPECT_EQ(p.password, odd.password);
    EXPECT_EQ(p.server, "h");
    EXPECT_TRUE(p.repeatedKeys.isEmpty());
}

// Socket and TLS options are written ahead of DRIVER. SSLCA appears with an empty value beside
// SSLMODE.
TEST(ReadConnectionString, SocketAndTlsKeysComeBeforeTheDriverAndOnlyThere) {
    ConnectionProfile withOptions = kShop;
    // A semicolon inside the socket path must survive the round trip too.
    withOptions.socket = "/run/my;sql.sock";
    withOptions.sslMode = "VERIFY_CA";
    const QString text = BuildConnectionString(withOptions, ConnectionStringStyle::Standard);
    EXPECT_EQ(text,
              "SOCKET=/run/my;sql.sock;SSLMODE=VERIFY_CA;SSLCA=;DRIVER={MySQL ODBC 5.1 Driver};"
              "SERVER=localhost;DATABASE=shop;USER=admin;PASSWORD=;PORT=3306;");
    const auto p = ReadConnectionString(text);
    EXPECT_EQ(p.socket, "/run/my;sql.sock");
    EXPECT_EQ(p.sslMode, "VERIFY_CA");
    EXPECT_EQ(p.sslCa, "");
    EXPECT_EQ(p.server, "localhost");
    EXPECT_TRUE(p.repeatedKeys.isEmpty());

    // A login-screen value holding one of these keys stays whole, as before they existed.
    const ConnectionProfile typed{"h", "u", "pw;SOCKET=/tmp/x;SSLMODE=", "d", "3306"};
    const auto read =
        ReadConnectionString(BuildConnectionString(typed, ConnectionStringStyle::Standard));
    EXPECT_EQ(read.password, typed.password);
    // The SOCKET= inside the password, which stands after DRIVER, is not read as the option, so
    // socket stays empty.
    EXPECT_EQ(read.socket, "");
    // An option value holding another option's key repeats it, and the session refuses.
    withOptions.socket = "/s;SSLCA=/evil.pem";
    // Only SSLCA is repeated: the socket value's embedded SSLCA= comes ahead of the real SSLCA
    // key.
    EXPECT_EQ(
        ReadConnectionString(BuildConnectionString(withOptions, ConnectionStringStyle::Standard))
            .repeatedKeys,
        QStringList({"SSLCA"}));
}

TEST(ParseConnectionUri, ReadsTheFormsOfMySqlShell) {
    struct Case {
        const char* uri;
        ConnectionProfile expected;
    };
    // Each case gives a URI and its fields: server, user, password, database, port, socket,
    // sslMode, sslCa. Percent escapes are decoded. A socket path, in parentheses or
    // percent-encoded, makes the server localhost. The ssl-mode value comes out in capitals.
    const Case cases[] = {
        {"shop@db1.example.com:3307/shop", {"db1.example.com", "shop", "", "shop", "3307"}},
        {"mysql://shop@db1/", {"db1", "shop", "", "", ""}},
        {"shop@[::1]:3306/s%2Fhop", {"::1", "shop", "", "s/hop", "3306"}},
        {"sh%40op@localhost/shop?socket=/run/mysqld/mysqld.sock",
         {"localhost", "sh@op", "", "shop", "", "/run/mysqld/mysqld.sock"}},
        {"shop@(/tmp/my.sock)/shop", {"localhost", "shop", "", "shop", "", "/tmp/my.sock"}},
        {"shop@%2Ftmp%2Fmy.sock/shop", {"localhost", "shop", "", "shop", "", "/tmp/my.sock"}},
        {"shop@db?ssl-mode=verify_identity&ssl_ca=/etc/ca.pem",
         {"db", "shop", "", "", "", "", "VERIFY_IDENTITY", "/etc/ca.pem"}},
    };
    for (const Case& c : cases) {
        const ConnectionUri uri = ParseConnectionUri(QString::fromUtf8(c.uri));
        EXPECT_EQ(uri.error, "") << c.uri;
        const ConnectionProfile& p = uri.profile;
        EXPECT_EQ(QStringList({p.server, p.user, p.password, p.database, p.port, p.socket,
                               p.sslMode, p.sslCa}),
                  QStringList({c.expected.server, c.expected.user, c.expected.password,
                               c.expected.database, c.expected.port, c.expected.socket,
                               c.expected.sslMode, c.expected.sslCa}))
            << c.uri;
    }
    // Without user@, the user is marked as not given.
    EXPECT_FALSE(ParseConnectionUri("db1").userGiven);
}

TEST(ParseConnectionUri, RefusesPasswordsAndMalformedPartsWithoutQuotingThem) {
    // Each text must be refused. Among them are a password in the URI, port 0, a port above 65535,
    // a non-numeric port, an empty host, an unclosed bracket or parenthesis, another scheme, an
    // unknown ssl-mode value, an unknown option and malformed ssh values.
    for (const char* text :
         {"shop:Secret-9@db/shop", "shop@db:0/shop", "shop@db:65536/shop", "shop@db:port/shop",
          "shop@/shop", "shop@[::1/shop", "shop@(/tmp/sock/shop", "mysqlx://shop@db/shop",
          "shop@db?ssl-mode=x", "shop@db?zstd=1", "shop@db?ssh=me@:22", "shop@db?ssh=h:port"}) {
        const ConnectionUri uri = ParseConnectionUri(QString::fromUtf8(text));
        EXPECT_FALSE(uri.error.isEmpty()) << text;
        // The password given in the first text must never appear in any error.
        EXPECT_FALSE(uri.error.contains("Secret-9"));
    }
}
