#include "ConnectionTest.h"

#include <optional>

#include "DatabaseError.h"
#include "DatabaseSession.h"
#include "SshTunnels.h"
#include "app/ErrorTrap.h"
#include "app/LocationTexts.h"
#include "app/UserInterface.h"

namespace tablemill {

ConnectionProbe ProbeConnection(const ProfileSource& profiles, Side side) {
    ConnectionProbe probe;
    try {
        DatabaseSession session;
        session.open(profiles.connectionString(side, ConnectionStringStyle::Standard));
        probe.connected = true;
        probe.serverVersion = session.serverVersion();
        RowSet cipher = session.query(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'"),
                                      ResultMode::Buffered);
        if (!cipher.eof()) probe.tlsCipher = cipher.field(1).text();
    } catch (const DatabaseError& e) {
        if (!probe.connected) {
            probe.errorNumber = e.number();
            probe.errorText = e.description();
        }
    }
    return probe;
}

QString ConnectionFailureDetails(unsigned number, const QString& text) {
    return text + QStringLiteral(" (") + QString::number(number) + QLatin1Char(')');
}

void TestConnection(UserInterface& ui, const ProfileSource& profiles, Side side) {
    // Trap A guards only the creation of the session; everything after it falls through to the
    // one connection-failure message instead of the error box.
    ErrorTrap trapA(
        ui, side == Side::One ? location::kForm1TestConnection1 : location::kForm1TestConnection2);
    std::optional<DatabaseSession> session;
    trapA.step(100, [&] { session.emplace(); });
    // A new SSH host key is put to the person here, before any send needs it.
    const SshTunnelScope tunnels(&ui);
    try {
        ui.setPointer(Pointer::Busy);
        ui.processEvents();  // so the busy pointer shows before the open blocks the window
        if (!session) throw DatabaseError(0, QStringLiteral("No session"));
        session->open(profiles.connectionString(side, ConnectionStringStyle::UserBeforeDatabase));
        ui.messageBox(kConnectionSuccessful, kAppTitle, Buttons::Ok, Icon::None);
        ui.setPointer(Pointer::Default);
    } catch (const DatabaseError& e) {
        // The fixed message stays; the server's (or the SSH host's) reason is one click away.
        ui.detailedMessageBox(kCouldNotConnect, kAppTitle, Buttons::Ok, Icon::None,
                              ConnectionFailureDetails(e.number(), e.description()));
        ui.setPointer(Pointer::Default);
    } catch (...) {
        ui.messageBox(kCouldNotConnect, kAppTitle, Buttons::Ok, Icon::None);
        ui.setPointer(Pointer::Default);
    }
}

}  // namespace tablemill
