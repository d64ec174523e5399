#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "TempSettings.h"
#include "TestServer.h"
#include "connection/ConnectionProfile.h"

namespace tablemill::test {

// One finished run of the built tablemill-cli.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
    QStringList errLines() const;
};

// Runs tablemill-cli with `arguments` and `input` on its standard input (a pipe), without a
// controlling terminal (so nothing is ever asked on the terminal of whoever runs the tests), in
// the environment of this process (so XDG_CONFIG_HOME of a TempSettings holds) plus
// `environment`. Fails the test when the test server's password shows in either output.
CliRun RunCli(const QStringList& arguments, const QByteArray& input = {},
              const QMap<QString, QString>& environment = {});

// Stores a whole profile in the settings the program reads, as `profile` would.
void StoreProfile(TempSettings& settings, Side side, const ConnectionProfile& profile);

// "tablemill@127.0.0.1:3306/db": the URI of a profile, for --one and --two (no password).
QString UriOf(const ConnectionProfile& profile);

// Profile #1 on a source database with "kept" (3 rows) and "fresh" (2 rows), profile #2 on a
// destination database that has its own "kept" (one row: 99, 'old').
class TwoDatabases : public ::testing::Test {
  protected:
    TwoDatabases();

    TempSettings settings;
    ScratchDatabase source{QStringLiteral("src")};
    ScratchDatabase destination{QStringLiteral("dst")};
};

}  // namespace tablemill::test
