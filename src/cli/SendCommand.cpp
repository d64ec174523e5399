#include <QSet>

#include "Commands.h"
#include "Console.h"
#include "ConsoleUserInterface.h"
#include "Interrupt.h"
#include "JsonOutput.h"
#include "Listing.h"
#include "RunProfiles.h"
#include "SendOutcomes.h"
#include "SendProgress.h"
#include "app/ErrorReport.h"
#include "app/LocationTexts.h"
#include "tables/TableList.h"
#include "tables/TableOperations.h"
#include "transfer/SendTables.h"
#include "transfer/TransferLists.h"

namespace tablemill::cli {

namespace {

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

}  // namespace

int RunSend(const Invocation& run, const ProfileSource& profiles, Console& console,
            ConsoleUserInterface& ui) {
    TableList list1;
    TableList list2;
    TableList& source = run.side == Side::One ? list1 : list2;
    TableList& destination = run.side == Side::One ? list2 : list1;
    const Side other = OtherSide(run.side);
    for (Side side : {run.side, other}) {
        ConnectionProbe probe;
        if (!CheckReachable(console, profiles, side, probe) ||
            !FillList(ui, profiles, side == run.side ? source : destination, side))
            return Fail(run, profiles, side, probe);
    }
    if (run.allTables)
        SetAllSelected(ui, source, run.side, true);
    else
        SelectNamed(source, run.tables, run.side, run.command);
    const ConnectionProfile sourceProfile = profiles.profile(run.side);
    const ConnectionProfile destinationProfile = profiles.profile(other);
    SendOutcomes outcomes({run.side, sourceProfile}, {other, destinationProfile});
    if (SendOrder(source).isEmpty()) {
        // --all on a database without tables: nothing was asked for, so nothing failed.
        if (!run.quiet)
            console.line(QStringLiteral("%1 has no tables to send.").arg(SideName(run.side)));
        if (run.json) PrintJson(outcomes.json(0));
        return 0;
    }
    if (run.dryRun) return RunDryRun(run, profiles, ui, list1, list2);

    QSet<QString> had;
    for (const QString& table : SendOrder(source)) {
        if (ListContains(destination, table)) had.insert(table);
    }
    SendProgress progress(console, console.isTerminal() && !run.quiet,
                          [&](const TableOutcome& outcome, bool started) {
                              TableNote note = NoteOf(outcome, ui.answerFor(outcome.table), started,
                                                      had.contains(outcome.table));
                              if (!run.quiet || !SendOutcomes::done(note))
                                  console.line(outcomes.line(note));
                              outcomes.add(std::move(note));
                          });
    ui.setSending(true);
    {
        const interrupt::GracefulStop graceful;
        SendOptions options;
        options.observer = &progress;
        options.stop = &interrupt::StopFlag();
        options.verify = run.verify;
        options.structure = run.fullStructure ? SendStructure::Full : SendStructure::Default;
        options.writers = run.writers;
        options.jobs = run.jobs;
        options.routines = run.routines;
        options.events = run.events != EventsChoice::None;
        options.eventsEnabled = run.events == EventsChoice::Enabled;
        options.definer = run.definer;
        const SendReport report = SendTables(ui, profiles, list1, list2, run.side, options);
        outcomes.setDefiners(report.definers);
        for (const ObjectOutcome& object : report.objects) {
            const std::optional<AnswerSource> answer =
                ui.answerFor(KindLabel(object.kind) + QLatin1Char(' ') + object.name);
            // Skipped by an answer, as a table is; without a terminal to ask, not done.
            const bool done =
                object.result == TableResult::Copied ||
                (object.result == TableResult::Skipped && answer != AnswerSource::NoTerminal);
            if (!run.quiet || !done) console.line(outcomes.objectLine(object));
            outcomes.addObject({object, done});
        }
    }
    const int status = outcomes.exitStatus(ui.errorLines());
    if (!run.quiet || status != 0) {
        for (const QString& line : outcomes.summary()) console.line(line);
    }
    if (run.json) PrintJson(outcomes.json(status));
    return status;
}

}  // namespace tablemill::cli
