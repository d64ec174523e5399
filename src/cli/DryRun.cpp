#include <QJsonArray>
#include <QTextStream>

#include "Commands.h"
#include "ConsoleUserInterface.h"
#include "JsonOutput.h"
#include "Listing.h"
#include "RunProfiles.h"
#include "app/ErrorReport.h"
#include "app/LocationTexts.h"
#include "tables/TableList.h"
#include "transfer/SendTables.h"

namespace tablemill::cli {

namespace {

// What a send would do with a table the destination has, given how the question is answered.
QString OverwriteAction(const std::optional<Overwrite>& overwrite, bool terminal) {
    if (overwrite == Overwrite::Yes) return QStringLiteral("replace");
    if (overwrite == Overwrite::No) return QStringLiteral("skip");
    return terminal || overwrite == Overwrite::Ask ? QStringLiteral("ask") : QStringLiteral("skip");
}

QString ActionText(const QString& action, const QString& destination, bool view) {
    if (action == QLatin1String("create"))
        return view ? QStringLiteral("%1 does not have it: made again as a view").arg(destination)
                    : QStringLiteral("%1 does not have it: created, then every row copied")
                          .arg(destination);
    if (action == QLatin1String("replace"))
        return QStringLiteral("%1 has it: replaced by a copy built beside it").arg(destination);
    if (action == QLatin1String("ask"))
        return QStringLiteral("%1 has it: the overwrite question is asked").arg(destination);
    return QStringLiteral("%1 has it: skipped").arg(destination);
}

}  // namespace

int RunDryRun(const Invocation& run, const ProfileSource& profiles, ConsoleUserInterface& ui,
              TableList& list1, TableList& list2) {
    const Side other = OtherSide(run.side);
    // The send itself plans the tables and stops before it asks, creates or writes anything.
    SendOptions options;
    options.dryRun = true;
    options.verify = run.verify;
    options.structure = run.fullStructure ? SendStructure::Full : SendStructure::Default;
    options.routines = run.routines;
    options.events = run.events != EventsChoice::None;
    const SendReport report = SendTables(ui, profiles, list1, list2, run.side, options);
    if (ui.errorLines() > 0 && report.plan.empty()) return 1;
    if (report.sameDatabase) {
        ui.errorBox({0,
                     QStringLiteral("%1 and %2 are the same database: nothing would be sent.")
                         .arg(SideName(run.side), SideName(other)),
                     run.side == Side::One ? location::kForm2SendTo2 : location::kForm2SendTo1,
                     130});
        return 1;
    }
    QJsonArray tables;
    QTextStream out(stdout);
    for (const TablePlan& plan : report.plan) {
        const QString action =
            plan.listed ? OverwriteAction(run.overwrite, ui.canAsk()) : QStringLiteral("create");
        tables.append(
            QJsonObject{{QStringLiteral("table"), plan.table},
                        {QStringLiteral("action"), action},
                        {QStringLiteral("view"), plan.view},
                        {QStringLiteral("phases"), QJsonArray::fromStringList(plan.phaseNames())},
                        {QStringLiteral("create_statement"), plan.create}});
        if (!run.json) {
            out << "-- " << plan.table << ": " << ActionText(action, SideName(other), plan.view);
            if (action != QLatin1String("skip"))
                out << " (" << plan.phaseNames().join(QStringLiteral(", ")) << ')';
            out << '\n';
            if (action != QLatin1String("skip")) out << plan.create << ";\n";
        }
    }
    // Routines and events would follow the tables, each under the overwrite rule of a table.
    for (const QString& object : report.plannedObjects) {
        if (!run.json) out << "-- " << object << ": created in " << SideName(other) << '\n';
    }
    if (run.json) {
        PrintJson({{QStringLiteral("command"), QStringLiteral("send")},
                   {QStringLiteral("objects"), QJsonArray::fromStringList(report.plannedObjects)},
                   {QStringLiteral("dry_run"), true},
                   {QStringLiteral("source"), DatabaseJson(run.side, profiles.profile(run.side))},
                   {QStringLiteral("destination"), DatabaseJson(other, profiles.profile(other))},
                   {QStringLiteral("tables"), tables}});
    }
    return ui.errorLines() > 0 ? 1 : 0;
}

}  // namespace tablemill::cli
