#pragma once

#include <array>
#include <optional>

#include "CommandLine.h"
#include "connection/ConnectionProfile.h"

namespace tablemill::cli {

class Terminal;

// The connections of one run: the saved profiles, except the sides that --one or --two name.
class RunProfiles : public ProfileSource {
  public:
    using OneOff = std::array<std::optional<ConnectionProfile>, 2>;
    // `saved` may be null when both sides are one-off connections.
    // `compress` (--compress) turns compression on for both sides.
    RunProfiles(const ProfileSource* saved, OneOff oneOff, bool compress = false)
        : saved_(saved), oneOff_(std::move(oneOff)), compress_(compress) {}

    ConnectionProfile profile(Side side) const override;

  private:
    const ProfileSource* saved_;
    OneOff oneOff_;
    bool compress_;
};

// The connections --one and --two name, completed from --defaults-file, each with its password
// from the first source that has one: standard input (--password-stdin), the defaults file,
// MYSQL_PWD, a prompt on the terminal. Throws UsageError for a URI or a file that cannot be used.
RunProfiles::OneOff ReadOneOffConnections(const Invocation& run, Terminal& terminal);

// "MySQL #2 (db2.example:3306/shop)": a database as messages name it.
QString SideLabel(Side side, const ConnectionProfile& profile);
// "db2.example:3306/shop", or "localhost/shop?socket=/run/mysqld/mysqld.sock".
QString ServerText(const ConnectionProfile& profile);
inline QString SideName(Side side) {
    return QStringLiteral("MySQL #%1").arg(static_cast<int>(side));
}

}  // namespace tablemill::cli
