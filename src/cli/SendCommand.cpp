/*
 * Runs the send command. It checks and lists both databases, works out which source tables to copy
 * and in what order, then hands a SendRequest to Send. Send's progress callbacks print one line
 * per table or object and feed SendOutcomes. A GracefulStop is held only around Send, so a signal
 * during the copy sets the stop flag instead of ending the program. The exit status, the summary
 * and the JSON all come from SendOutcomes after Send returns.
 */
#include "Commands.h"
#include "Console.h"
#include "ConsoleUserInterface.h"
#include "Interrupt.h"
#include "JsonOutput.h"
#include "Listing.h"
#include "RunProfiles.h"
#include "SendFailures.h"
#include "SendOutcomes.h"
#include "SendProgress.h"
#include "SendQuestions.h"
#include "tables/TableList.h"
#include "transfer/Send.h"

namespace tablemill::cli {

namespace {

// Reports a database that could not be reached or listed, with status 1. The error object is added
// only when the probe itself failed; a listing failure was already told through the UI.
int Fail(const Invocation& run, const ProfileSource& profiles, Side side,
         const ConnectionProbe& probe) {
    if (run.json) {
        QJsonObject document{{QStringLiteral("command"), QStringLiteral("send")},
                             {QStringLiteral("failed"), DatabaseJson(side, profiles.profile(side))},
                             {QStringLiteral("exit_status"), 1}};
        if (!probe.connected)
            document.insert(QStringLiteral("error"), ErrorJson(probe.errorNumber, probe.errorText));
        PrintJson(document);
    }
    return 1;
}

SendRequest RequestOf(const Invocation& run, const ProfileSource& profiles,
                      const QStringList& tables) {
    SendRequest request;
    request.profiles = &profiles;
    request.source = run.side;
    for (const QString& table : tables)
        request.tables.push_back({table, run.as.value_or(QString())});
    request.where = run.where;
    SendSettings& settings = request.settings;
    settings.dryRun = run.dryRun;
    settings.verify = run.verify;
    settings.sync = run.sync;
    settings.fresh = run.fresh;
    settings.structure = run.fullStructure ? SendStructure::Full : SendStructure::Default;
    settings.writers = run.writers;
    settings.jobs = run.jobs;
    settings.routines = run.routines;
    // The events choice becomes two flags: None gives false and false, Enabled gives true and
    // true, and any other choice copies events without enabling them.
    settings.events = run.events != EventsChoice::None;
    settings.eventsEnabled = run.events == EventsChoice::Enabled;
    settings.definer = run.definer;
    return request;
}

}  // namespace

int RunSend(const Invocation& run, const ProfileSource& profiles, Console& console,
            ConsoleUserInterface& ui) {
    TableList source;
    TableList destination;
    const Side other = OtherSide(run.side);
    // The source side goes first, so an unreachable source stops the command before the
    // destination is contacted.
    for (Side side : {run.side, other}) {
        ConnectionProbe probe;
        if (!CheckReachable(console, profiles, side, probe) ||
            !FillList(ui, profiles, side == run.side ? source : destination, side))
            return Fail(run, profiles, side, probe);
    }
    // Names are resolved only after both lists are filled, so an unknown name throws UsageError
    // after connecting but before anything is copied.
    const QStringList tables = run.allTables ? SendOrder(source.entries())
                                             : NamedInSendOrder(source, run.tables, run.side);
    SendOutcomes outcomes({run.side, profiles.profile(run.side)}, {other, profiles.profile(other)});
    if (tables.isEmpty()) {
        // --all on a database without tables: nothing was asked for, so nothing failed.
        if (!run.quiet)
            console.line(QStringLiteral("%1 has no tables to send.").arg(SideName(run.side)));
        if (run.json) PrintJson(outcomes.json(0));
        return 0;
    }
    SendQuestions questions(ui, console, run.overwrite, destination.entries());
    const SendRequest request = RequestOf(run, profiles, tables);
    // A dry run takes its own path and never sets up progress callbacks or a GracefulStop.
    if (run.dryRun) return RunDryRun(run, profiles, ui, request, questions);

    SendProgress::Hands hands;
    hands.failed = [&](const SendFailure& failure) { TellSendFailure(run, ui, failure, false); };
    hands.tableEnded = [&](const TableOutcome& outcome) {
        TableNote note = NoteOf(outcome);
        // Under --quiet, only tables that are not done are still printed; every note is recorded
        // either way.
        if (!run.quiet || !SendOutcomes::done(note)) console.line(outcomes.line(note));
        outcomes.add(std::move(note));
    };
    hands.objectEnded = [&](const ObjectOutcome& object) {
        // Skipped by an answer, as a table is; without a terminal to ask, not done.
        const bool done =
            object.result == TableResult::Copied ||
            (object.result == TableResult::Skipped && object.answeredBy != AnsweredBy::NoOneToAsk);
        if (!run.quiet || !done) console.line(outcomes.objectLine(object));
        outcomes.addObject({object, done});
    };
    hands.reconnecting = [&](const Reconnection& reconnection) {
        if (!run.quiet) console.line(outcomes.reconnectionLine(reconnection));
    };
    // The live progress display is used only on a terminal and without --quiet.
    SendProgress progress(console, console.isTerminal() && !run.quiet, hands);
    bool failed = false;
    {
        // Scoped to Send alone: once it returns, a signal again ends the program at once, even
        // while the summary prints.
        const interrupt::GracefulStop graceful;
        const SendReport report = Send(request, questions, progress, &interrupt::StopFlag());
        outcomes.setDefiners(report.definers);
        outcomes.setSendMilliseconds(report.milliseconds);
        failed = report.failed();
    }
    const int status = outcomes.exitStatus(failed);
    // The summary is printed under --quiet too when the status is not 0.
    if (!run.quiet || status != 0) {
        for (const QString& line : outcomes.summary()) console.line(line);
    }
    if (run.json) PrintJson(outcomes.json(status));
    return status;
}

}  // namespace tablemill::cli
