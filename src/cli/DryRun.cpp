/*
 * Prints what a send would do, without doing it. Send is run with the request and questions and
 * plans the tables. Each table plan in its report becomes either a "-- table: action" line with
 * its phases and CREATE statement on standard output, or an entry of one JSON document. Failures
 * met while planning are told as a send tells them. The exit status is 1 when nothing could be
 * planned, when both sides are the same database, or when the report failed, and 0 otherwise.
 */
#include <QJsonArray>
#include <QTextStream>

#include "Commands.h"
#include "Console.h"
#include "ConsoleUserInterface.h"
#include "JsonOutput.h"
#include "Listing.h"
#include "RunProfiles.h"
#include "SendFailures.h"
#include "SendOutcomes.h"
#include "SendQuestions.h"
#include "app/ErrorReport.h"
#include "app/LocationTexts.h"
#include "transfer/Send.h"

namespace tablemill::cli {

namespace {

// What a send would do with a table the destination has, given how the question is answered.
QString OverwriteAction(const std::optional<Overwrite>& overwrite, bool terminal) {
    // An empty optional equals neither Yes nor No. With no --overwrite given, the result depends
    // on the terminal: without one it is "skip", as the send itself would do.
    if (overwrite == Overwrite::Yes) return QStringLiteral("replace");
    if (overwrite == Overwrite::No) return QStringLiteral("skip");
    // --overwrite=ask always gives "ask", even without a terminal.
    return terminal || overwrite == Overwrite::Ask ? QStringLiteral("ask") : QStringLiteral("skip");
}

QString ActionText(const QString& action, const QString& destination, const TablePlan& plan) {
    const bool view = plan.view;
    // Sync counts describe only a table that would or might be replaced. A skipped table falls
    // through to the plain texts below.
    if (plan.changes && (action == QLatin1String("replace") || action == QLatin1String("ask"))) {
        const SyncCounts& c = *plan.changes;
        return QStringLiteral(
                   "%1 has it: only the rows that differ would be written (%2 inserted, "
                   "%3 updated, %4 deleted, %5 unchanged)%6")
            .arg(destination)
            .arg(c.inserted)
            .arg(c.updated)
            .arg(c.deleted)
            .arg(c.unchanged)
            .arg(action == QLatin1String("ask") ? QStringLiteral(", once the overwrite question "
                                                                 "is answered yes")
                                                : QString());
    }
    // "create" comes only from tables the destination does not list.
    if (action == QLatin1String("create"))
        return view ? QStringLiteral("%1 does not have it: made again as a view").arg(destination)
                    : QStringLiteral("%1 does not have it: created, then every row copied")
                          .arg(destination);
    // The reason a table is copied whole is added only to the plain replace text.
    const QString whole = plan.wholeBecause.isEmpty()
                              ? QString()
                              : QStringLiteral(" (copied whole: %1)").arg(plan.wholeBecause);
    // Resume is tested before the plain replace, so completing a leftover copy reads as such and
    // shows no whole-copy reason.
    if (action == QLatin1String("replace") && plan.has(Phase::Resume))
        return QStringLiteral(
                   "%1 has it: replaced by the copy an earlier send left beside it, "
                   "checked against the source and completed")
            .arg(destination);
    if (action == QLatin1String("replace"))
        return QStringLiteral("%1 has it: replaced by a copy built beside it%2")
            .arg(destination, whole);
    if (action == QLatin1String("ask"))
        return QStringLiteral("%1 has it: the overwrite question is asked").arg(destination);
    // The only action left here is "skip".
    return QStringLiteral("%1 has it: skipped").arg(destination);
}

// Tells what kept the send from planning, as a send tells it.
class PlanFailures : public SendObserver {
  public:
    PlanFailures(const Invocation& run, ConsoleUserInterface& ui) : run_(run), ui_(ui) {}
    // Each planning failure goes through TellSendFailure, the same path the send's own failures
    // take.
    void failed(const SendFailure& failure) override { TellSendFailure(run_, ui_, failure, true); }

  private:
    const Invocation& run_;
    ConsoleUserInterface& ui_;
};

}  // namespace

int RunDryRun(const Invocation& run, const ProfileSource& profiles, ConsoleUserInterface& ui,
              const SendRequest& request, SendQuestions& questions) {
    const Side other = OtherSide(run.side);
    // The send itself plans the tables and stops before it asks, creates or writes anything.
    PlanFailures failures(run, ui);
    const SendReport report = Send(request, questions, failures);
    // When planning fails before any table is planned, the run ends here. A failure with a partial
    // plan still prints that plan and returns 1 at the end.
    if (report.failed() && report.plan.empty()) return 1;
    if (report.sameDatabase && report.plan.empty()) {
        // Reported as an error box with number 0, so the failure line carries no server number.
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
        // A table the destination does not list is always created, whatever --overwrite says.
        const QString action =
            plan.listed ? OverwriteAction(run.overwrite, ui.canAsk()) : QStringLiteral("create");
        QJsonObject table{{QStringLiteral("table"), plan.table},
                          {QStringLiteral("action"), action},
                          {QStringLiteral("view"), plan.view},
                          {QStringLiteral("phases"), QJsonArray::fromStringList(plan.phaseNames())},
                          {QStringLiteral("create_statement"), plan.create}};
        // Target differs from the table's name only when --as gave the copy another name.
        const bool renamed = plan.target != plan.table;
        if (renamed) table.insert(QStringLiteral("as"), plan.target);
        if (!plan.where.isEmpty()) table.insert(QStringLiteral("where"), plan.where);
        if (plan.changes) table.insert(QStringLiteral("changes"), SyncJson(*plan.changes));
        if (!plan.wholeBecause.isEmpty())
            table.insert(QStringLiteral("copied_whole_because"), plan.wholeBecause);
        tables.append(table);
        // The JSON object is built for every table but printed once, after the loop. The text
        // lines appear only without --json.
        if (!run.json) {
            out << "-- " << plan.table
                << (renamed ? QStringLiteral(" as ") + plan.target : QString()) << ": "
                << ActionText(action, SideName(other), plan);
            // A skipped table gets no phase list, no where clause and no CREATE statement.
            if (action != QLatin1String("skip"))
                out << " (" << plan.phaseNames().join(QStringLiteral(", ")) << ')';
            if (!plan.where.isEmpty() && action != QLatin1String("skip"))
                out << ", rows where " << plan.where;
            out << '\n';
            // A sync plan prints its counts in place of a CREATE statement, since it only writes
            // rows into the existing table.
            if (action != QLatin1String("skip") && !plan.changes) out << plan.create << ";\n";
        }
    }
    // Routines and events would follow the tables, each under the overwrite rule of a table.
    for (const QString& object : report.plannedObjects) {
        // In JSON these objects appear under "objects" instead.
        if (!run.json) out << "-- " << object << ": created in " << SideName(other) << '\n';
    }
    if (run.json) {
        // Source and destination are described from the profiles in use for run.side and the other
        // side.
        PrintJson({{QStringLiteral("command"), QStringLiteral("send")},
                   {QStringLiteral("objects"), QJsonArray::fromStringList(report.plannedObjects)},
                   {QStringLiteral("dry_run"), true},
                   {QStringLiteral("source"), DatabaseJson(run.side, profiles.profile(run.side))},
                   {QStringLiteral("destination"), DatabaseJson(other, profiles.profile(other))},
                   {QStringLiteral("tables"), tables}});
    }
    // A failure that still left a plan gives 1 after that plan is printed.
    return report.failed() ? 1 : 0;
}

}  // namespace tablemill::cli
