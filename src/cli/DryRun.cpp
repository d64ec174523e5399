#include <QJsonArray>
#include <QTextStream>

#include "Commands.h"
#include "ConsoleUserInterface.h"
#include "JsonOutput.h"
#include "Listing.h"
#include "RunProfiles.h"
#include "app/ErrorReport.h"
#include "app/ErrorTrap.h"
#include "app/LocationTexts.h"
#include "connection/DatabaseSession.h"
#include "tables/TableList.h"
#include "transfer/SchemaCopy.h"
#include "transfer/TransferLists.h"
#include "transfer/TransferSetup.h"

namespace tablemill::cli {

namespace {

// What a send would do with a table the destination has, given how the question is answered.
QString OverwriteAction(const std::optional<Overwrite>& overwrite, bool terminal) {
    if (overwrite == Overwrite::Yes) return QStringLiteral("replace");
    if (overwrite == Overwrite::No) return QStringLiteral("skip");
    return terminal || overwrite == Overwrite::Ask ? QStringLiteral("ask") : QStringLiteral("skip");
}

QString ActionText(const QString& action, const QString& destination) {
    if (action == QLatin1String("create"))
        return QStringLiteral("%1 does not have it: created, then every row copied")
            .arg(destination);
    if (action == QLatin1String("replace"))
        return QStringLiteral("%1 has it: replaced by a copy built beside it").arg(destination);
    if (action == QLatin1String("ask"))
        return QStringLiteral("%1 has it: the overwrite question is asked").arg(destination);
    return QStringLiteral("%1 has it: skipped").arg(destination);
}

}  // namespace

int RunDryRun(const Invocation& run, const ProfileSource& profiles, ConsoleUserInterface& ui,
              const TableList& source, const TableList& destination) {
    const Side other = OtherSide(run.side);
    const QString sourceLabel = SideLabel(run.side, profiles.profile(run.side));
    const QString destinationLabel = SideLabel(other, profiles.profile(other));
    ErrorTrap trap(ui, run.side == Side::One ? location::kForm2SendTo2 : location::kForm2SendTo1);
    // The sessions a send opens, with the state it pins (which changes no data), so that the
    // CREATE statements are the ones it would send.
    DatabaseSession from;
    DatabaseSession to;
    TransferSetup setup;
    ui.setFailureLabel([&](const ErrorDetails&) { return sourceLabel; });
    trap.step(128, [&] {
        from.open(profiles.connectionString(run.side, ConnectionStringStyle::Standard));
    });
    ui.setFailureLabel([&](const ErrorDetails&) { return destinationLabel; });
    trap.step(130, [&] {
        to.open(profiles.connectionString(other, ConnectionStringStyle::Standard));
        setup = PrepareTransfer(from, to, DatabaseSession::kDefaultCommandTimeout);
    });
    if (ui.errorLines() > 0) return 1;
    if (setup.sameDatabase) {
        ui.errorBox({0,
                     QStringLiteral("%1 and %2 are the same database: nothing would be sent.")
                         .arg(SideName(run.side), SideName(other)),
                     trap.locationText(), 130});
        return 1;
    }
    ui.setFailureLabel([&](const ErrorDetails&) { return sourceLabel; });
    QJsonArray tables;
    QTextStream out(stdout);
    for (const QString& table : SendOrder(source)) {
        const QString action = ListContains(destination, table)
                                   ? OverwriteAction(run.overwrite, ui.canAsk())
                                   : QStringLiteral("create");
        ColumnDescription description;
        ReadColumnDescription(trap, ui, from, table, description);
        const QString create = description.names.isEmpty()
                                   ? QString()
                                   : BuildCreateStatement(table, description, &setup.defaults);
        tables.append(QJsonObject{{QStringLiteral("table"), table},
                                  {QStringLiteral("action"), action},
                                  {QStringLiteral("create_statement"), create}});
        if (!run.json) {
            out << "-- " << table << ": " << ActionText(action, SideName(other)) << '\n';
            if (action != QLatin1String("skip") && !create.isEmpty()) out << create << ";\n";
        }
    }
    if (run.json) {
        PrintJson({{QStringLiteral("command"), QStringLiteral("send")},
                   {QStringLiteral("dry_run"), true},
                   {QStringLiteral("source"), DatabaseJson(run.side, profiles.profile(run.side))},
                   {QStringLiteral("destination"), DatabaseJson(other, profiles.profile(other))},
                   {QStringLiteral("tables"), tables}});
    }
    return ui.errorLines() > 0 ? 1 : 0;
}

}  // namespace tablemill::cli
