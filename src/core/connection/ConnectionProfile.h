#pragma once

#include <QString>

namespace tablemill {

// Which of the two databases: "MySQL #1" or "MySQL #2".
enum class Side { One = 1, Two = 2 };

inline Side OtherSide(Side side) {
    return side == Side::One ? Side::Two : Side::One;
}

// One set of connection fields, all text, kept exactly as typed.
struct ConnectionProfile {
    QString server;
    QString user;
    QString password;
    QString database;
    QString port;
};

enum class ConnectionStringStyle { Standard, UserBeforeDatabase, MixedCaseDriver };

// The ODBC-style connection string of a profile; values are inserted verbatim.
QString BuildConnectionString(const ConnectionProfile& profile, ConnectionStringStyle style);

// Where operations read a profile's live values at the moment they connect: the login screen's
// fields in the window program, the settings store in the command-line program.
class ProfileSource {
  public:
    virtual ~ProfileSource() = default;
    virtual ConnectionProfile profile(Side side) const = 0;

    QString connectionString(Side side, ConnectionStringStyle style) const {
        return BuildConnectionString(profile(side), style);
    }
};

}  // namespace tablemill
