#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "TempSettings.h"
#include "connection/ConnectionProfile.h"

namespace tablemill::test {

// One finished run of the built tablemill-cli.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
    QStringList errLines() const;
};

// Runs tablemill-cli with `arguments` and `input` on its standard input (a pipe, not a
// terminal), in the environment of this process (so XDG_CONFIG_HOME of a TempSettings holds).
// Fails the test when the test server's password shows in either output.
CliRun RunCli(const QStringList& arguments, const QByteArray& input = {});

// Stores a whole profile in the settings the program reads, as `profile` would.
void StoreProfile(TempSettings& settings, Side side, const ConnectionProfile& profile);

}  // namespace tablemill::test
