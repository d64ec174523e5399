#include "Listing.h"

#include "Console.h"
#include "ConsoleUserInterface.h"
#include "RunProfiles.h"
#include "tables/MySQLTables.h"
#include "tables/TableList.h"

namespace tablemill::cli {

bool CheckReachable(Console& console, const ProfileSource& profiles, Side side,
                    ConnectionProbe& probe) {
    probe = ProbeConnection(profiles, side);
    if (probe.connected) return true;
    console.line(
        FailureLine(SideLabel(side, profiles.profile(side)), probe.errorNumber, probe.errorText));
    return false;
}

bool FillList(ConsoleUserInterface& ui, const ProfileSource& profiles, TableList& list, Side side) {
    const int before = ui.errorLines();
    AddTablesToMySQLList(ui, list, profiles.connectionString(side, ConnectionStringStyle::Standard),
                         side);
    return ui.errorLines() == before;
}

void SelectNamed(TableList& list, const QStringList& names, Side side, Command command) {
    const QStringList entries = list.entries();
    QStringList missing;
    for (const QString& name : names) {
        const qsizetype index = entries.indexOf(name);
        if (index < 0)
            missing.append(QLatin1Char('"') + name + QLatin1Char('"'));
        else
            list.setSelected(static_cast<int>(index), true);
    }
    if (!missing.isEmpty()) {
        throw UsageError(QStringLiteral("%1 has no table named %2")
                             .arg(SideName(side), missing.join(QStringLiteral(", "))),
                         command);
    }
}

QStringList SendOrder(const TableList& list) {
    QStringList order;
    for (int i = list.count() - 1; i >= 0; --i) {
        if (list.isSelected(i)) order.append(list.text(i));
    }
    return order;
}

}  // namespace tablemill::cli
