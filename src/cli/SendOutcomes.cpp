/*
 * Turns a send's outcomes into what the command line reports: one line as each table or object
 * ends, a closing summary, a JSON document and an exit status. The caller first collects notes
 * through add, addObject and setDefiners. line, reconnectionLine and objectLine each describe one
 * outcome. summary, json and exitStatus read every note collected so far, so they belong after the
 * send. ResultName and done are the shared rules, so the text, the JSON and the exit status agree.
 * Whether a signal has come is read from interrupt::Received() at each call, not kept here.
 */
#include "SendOutcomes.h"

#include <QJsonArray>
#include <csignal>

#include "ConsoleUserInterface.h"
#include "Interrupt.h"
#include "JsonOutput.h"
#include "Quantities.h"
#include "RunProfiles.h"

namespace tablemill::cli {

namespace {

// A signal that cut the overwrite question makes the table "not_sent", whatever result its outcome
// holds. Otherwise the three named results map one to one, and every other result, NotSent among
// them, is "not_sent".
const char* ResultName(const TableNote& note) {
    if (note.outcome.answeredBy == AnsweredBy::Interrupted) return "not_sent";
    switch (note.outcome.result) {
        case TableResult::Copied:
            return "copied";
        case TableResult::Skipped:
            return "skipped";
        case TableResult::Failed:
            return "failed";
        default:
            return "not_sent";
    }
}

// "interrupted" comes before any result: a table that was copied while a signal had already come
// still gets it. A skip names who said no, and a not-sent table with no signal is put down to an
// earlier failure. Copied and failed tables get nullptr, which makes json leave "reason" out.
const char* ReasonName(const TableNote& note) {
    const AnsweredBy by = note.outcome.answeredBy;
    if (by == AnsweredBy::Interrupted || note.interrupted) return "interrupted";
    switch (note.outcome.result) {
        case TableResult::Skipped:
            return by == AnsweredBy::Option       ? "overwrite_option"
                   : by == AnsweredBy::NoOneToAsk ? "no_terminal"
                                                  : "answer";
        case TableResult::NotSent:
            return "earlier_failure";
        default:
            return nullptr;
    }
}

}  // namespace

// These keys are the object json puts under "synced" for a synced table.
QJsonObject SyncJson(const SyncCounts& counts) {
    return {{QStringLiteral("inserted"), counts.inserted},
            {QStringLiteral("updated"), counts.updated},
            {QStringLiteral("deleted"), counts.deleted},
            {QStringLiteral("unchanged"), counts.unchanged}};
}

namespace {

// Any value other than SIGINT is named SIGTERM.
QString SignalName(int signal) {
    return signal == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM");
}

}  // namespace

// The signal is read when the note is made, so a note made as its table ends keeps whether a
// signal had come by then. A signal that comes later does not change it.
TableNote NoteOf(const TableOutcome& outcome) {
    return TableNote{outcome, interrupt::Received() != 0};
}

SendOutcomes::SendOutcomes(Database source, Database destination)
    : source_(std::move(source)), destination_(std::move(destination)) {}

// Only a copy, or a skip that the option or the person decided, counts as done. A skip for want of
// a terminal, a cut question, a failure and a table that was not sent all make exitStatus return
// 1, and they are listed as not completed after a signal.
bool SendOutcomes::done(const TableNote& note) {
    if (note.outcome.result == TableResult::Copied) return true;
    return note.outcome.result == TableResult::Skipped &&
           (note.outcome.answeredBy == AnsweredBy::Option ||
            note.outcome.answeredBy == AnsweredBy::Person);
}

// A failure with number 0 carries no server error, so its description is the whole text.
QString SendOutcomes::failure(const TableOutcome& outcome) const {
    // A refusal names the database whose session refused; the send's own findings (an
    // unreadable source, rows read but not written, one database on both sides) say what they
    // concern in their text.
    const StatementFailure& failure = outcome.failure;
    if (failure.number == 0) return failure.description;
    // Any side other than the source's is taken as the destination.
    const Database& database = failure.side == source_.side ? source_ : destination_;
    // When failure.side tests false, FailureLine gets an empty label in place of the side and
    // profile.
    return FailureLine(failure.side ? SideLabel(database.side, database.profile) : QString(),
                       failure.number, failure.description);
}

// The checks run in order: a cut question, then no signal (an earlier failure), then a sync, then
// a started copy, then a table the signal came before. Only the cut question and the started copy
// add `keeps`, which says whether the destination had the table.
QString SendOutcomes::notSentReason(const TableNote& note) const {
    const QString destination = SideName(destination_.side);
    const QString keeps = note.outcome.destinationHad
                              ? QStringLiteral("; %1 keeps its table as it was").arg(destination)
                              : QStringLiteral("; %1 has nothing of it").arg(destination);
    if (note.outcome.answeredBy == AnsweredBy::Interrupted)
        return QStringLiteral("interrupted at the overwrite question") + keeps;
    // Without a signal, this is the same case ReasonName calls "earlier_failure".
    if (!note.interrupted) return QStringLiteral("an earlier table failed");
    // A sync writes range by range: what it finished stays.
    if (note.outcome.synced)
        return QStringLiteral(
                   "interrupted while it was synced; %1 has the rows synced so far, "
                   "the others as they were")
            .arg(destination);
    // A plain copy is one step, unlike a sync, so `keeps` states what the destination holds
    // afterwards.
    if (note.outcome.started) return QStringLiteral("interrupted while it was copied") + keeps;
    return QStringLiteral("interrupted before it");
}

// The first test sends a cut question and a not-sent table to notSentReason, so the switch only
// meets Copied, Skipped and, through default, Failed.
QString SendOutcomes::line(const TableNote& note) const {
    const TableOutcome& o = note.outcome;
    const QString destination = SideName(destination_.side);
    if (o.answeredBy == AnsweredBy::Interrupted || o.result == TableResult::NotSent)
        return QStringLiteral("%1: not sent: %2").arg(o.table, notSentReason(note));
    switch (o.result) {
        case TableResult::Copied:
            // A sync has its own counts, so it takes its own line.
            if (o.synced) return syncedLine(o);
            // Each arg call fills the lowest placeholders left, so the calls must follow %1 to %7
            // in order. " as target" is added only when the target is set and differs from the
            // table. One trigger gives "with 1 trigger"; three give "with 3 triggers". On a
            // resumed copy, changes.unchanged is the count of rows kept, and carriedOn comes last.
            return QStringLiteral("%1: copied to %2: %3 rows, %4 in %5%6%7")
                .arg(o.table, destination + (o.target != o.table && !o.target.isEmpty()
                                                 ? QStringLiteral(" as ") + o.target
                                                 : QString()))
                .arg(o.rows)
                .arg(Bytes(o.bytes), Duration(o.milliseconds),
                     (o.replaced ? QStringLiteral(", replacing its table") : QString()) +
                         (o.triggers > 0 ? QStringLiteral(", with %1 trigger%2")
                                               .arg(o.triggers)
                                               .arg(o.triggers == 1 ? "" : "s")
                                         : QString()),
                     (o.wholeBecause.isEmpty()
                          ? QString()
                          : QStringLiteral(" (copied whole: %1)").arg(o.wholeBecause)) +
                         (o.resumed ? QStringLiteral(", carrying on the copy an earlier send "
                                                     "left (%1 rows of it kept)")
                                          .arg(o.changes.unchanged)
                                    : QString()) +
                         carriedOn(o));
        // The three endings match ReasonName's "overwrite_option", "no_terminal" and "answer".
        case TableResult::Skipped:
            return QStringLiteral("%1: skipped: %2 has it and %3")
                .arg(o.table, destination,
                     o.answeredBy == AnsweredBy::Option ? QStringLiteral("--overwrite said no")
                     : o.answeredBy == AnsweredBy::NoOneToAsk
                         ? QStringLiteral("there is no terminal to ask (give --overwrite)")
                         : QStringLiteral("the answer was no"));
        // keptCopy adds a hint that the part already copied stays for the next send of the table.
        default:
            return QStringLiteral("%1: failed: %2%3")
                .arg(o.table, failure(o),
                     o.keptCopy ? QStringLiteral("; what was copied is kept beside the table, "
                                                 "for the next send of it to carry on "
                                                 "(--fresh starts over)")
                                : QString());
    }
}

// The line gives the failure's description with its number in brackets, then the wait, then this
// attempt counted against all attempts, e.g. "try 2 of 4".
QString SendOutcomes::reconnectionLine(const Reconnection& r) const {
    return QStringLiteral(
               "%1: the connection to %2 was lost (%3 (%4)); connecting again in %5, "
               "try %6 of %7")
        .arg(r.table, SideName(r.side), r.failure.description)
        .arg(r.failure.number)
        .arg(Duration(r.waitMs))
        .arg(r.attempt)
        .arg(r.attempts);
}

// `rows` is every row of the table, and the four counts split them. The bytes and time show what
// was written. carriedOn goes after the closing bracket.
QString SendOutcomes::syncedLine(const TableOutcome& o) const {
    const SyncCounts& c = o.changes;
    return QStringLiteral(
               "%1: synced with %2: %3 inserted, %4 updated, %5 deleted, %6 unchanged "
               "(%7 rows, %8 written in %9)")
               .arg(o.table,
                    SideName(destination_.side) + (o.target != o.table && !o.target.isEmpty()
                                                       ? QStringLiteral(" as ") + o.target
                                                       : QString()))
               .arg(c.inserted)
               .arg(c.updated)
               .arg(c.deleted)
               .arg(c.unchanged)
               .arg(o.rows)
               .arg(Bytes(o.bytes), Duration(o.milliseconds)) +
           carriedOn(o);
}

// Without a lost connection this returns empty, so the read-twice note never shows on its own. Two
// reconnections give ", carried on after 2 lost connections".
QString SendOutcomes::carriedOn(const TableOutcome& o) {
    if (o.reconnections == 0) return {};
    return QStringLiteral(", carried on after %1 lost connection%2%3")
        .arg(o.reconnections)
        .arg(o.reconnections == 1 ? "" : "s")
        .arg(o.readTwice ? QStringLiteral(" (read in two moments: the rows after it from a "
                                          "new snapshot)")
                         : QString());
}

// An unnamed object stands for its whole kind and is shown as the kind label plus "s"; a named one
// shows the kind label followed by its name.
QString SendOutcomes::objectLine(const ObjectOutcome& o) const {
    const QString name = o.name.isEmpty() ? QStringLiteral("%1s").arg(KindLabel(o.kind))
                                          : KindLabel(o.kind) + QLatin1Char(' ') + o.name;
    const QString destination = SideName(destination_.side);
    switch (o.result) {
        case TableResult::Copied:
            return QStringLiteral("%1: created in %2%3")
                .arg(name, destination,
                     o.replaced ? QStringLiteral(", replacing its own") : QString());
        case TableResult::Skipped:
            return QStringLiteral("%1: skipped: %2 has it").arg(name, destination);
        case TableResult::NotSent:
            return QStringLiteral("%1: not sent: the send ended before it").arg(name);
        default: {
            // A TableOutcome carries only the failure, so objects get the same side labelling as
            // tables; failure() reads nothing else from it.
            TableOutcome failed;
            failed.failure = o.failure;
            return QStringLiteral("%1: failed: %2").arg(name, failure(failed));
        }
    }
}

// One pass over the notes. The count index comes from ResultName, so a cut question counts as not
// sent here just as it does in the JSON. Tables without a snapshot are listed only if they were
// read, i.e. copied or failed.
SendOutcomes::Tally SendOutcomes::tally() const {
    Tally tally;
    for (const TableNote& note : notes_) {
        const TableResult end = note.outcome.result;
        if (!note.outcome.snapshot && (end == TableResult::Copied || end == TableResult::Failed))
            tally.withoutSnapshot.append(note.outcome.table);
        const QString result = QLatin1String(ResultName(note));
        // The indexes follow Tally::counts and the summary's order: copied 0, skipped 1, failed 2,
        // not sent 3.
        const int index = result == QLatin1String("copied")    ? 0
                          : result == QLatin1String("skipped") ? 1
                          : result == QLatin1String("failed")  ? 2
                                                               : 3;
        ++tally.counts[index];
        tally.rows += note.outcome.rows;
        tally.bytes += note.outcome.bytes;
        tally.milliseconds += note.outcome.milliseconds;
        (done(note) ? tally.completed : tally.notCompleted).append(note.outcome.table);
    }
    // The send's own time, where it is known, holds what the tables' times leave out (opening,
    // planning, a failed table) and leaves out the time answers took.
    if (sendMilliseconds_ >= 0) tally.milliseconds = sendMilliseconds_;
    return tally;
}

// unknown means the account could not be looked up; otherwise the lookup found that it does not
// exist.
QStringList SendOutcomes::definerLines() const {
    QStringList lines;
    const QString destination = SideName(destination_.side);
    for (const DefinerChange& change : definers_) {
        lines.append(QStringLiteral("definer %1 %2: %3 run as the sending account %4")
                         .arg(change.account,
                              change.unknown
                                  ? QStringLiteral("could not be looked up in %1").arg(destination)
                                  : QStringLiteral("does not exist in %1").arg(destination),
                              change.objects.join(QStringLiteral(", ")), change.sendingAccount));
    }
    return lines;
}

// The lines come in this order: the counts, routines and events (only if there are any), definers,
// tables read without a snapshot, and the interruption. For 3 copied and 1 failed, the first line
// reads "3 copied, 0 skipped, 1 failed, 0 not sent".
QStringList SendOutcomes::summary() const {
    const Tally t = tally();
    QStringList lines{QStringLiteral("send to %1: %2 copied, %3 skipped, %4 failed, %5 not sent "
                                     "(%6 rows, %7 in %8)")
                          .arg(SideName(destination_.side))
                          .arg(t.counts[0])
                          .arg(t.counts[1])
                          .arg(t.counts[2])
                          .arg(t.counts[3])
                          .arg(t.rows)
                          .arg(Bytes(t.bytes), Duration(t.milliseconds))};
    if (!objects_.empty()) {
        int created = 0;
        for (const ObjectNote& object : objects_)
            created += object.outcome.result == TableResult::Copied;
        lines.append(QStringLiteral("routines and events: %1 of %2 created")
                         .arg(created)
                         .arg(objects_.size()));
    }
    lines.append(definerLines());
    // Their engine keeps no snapshot: they were read as they stood when their turn came.
    if (!t.withoutSnapshot.isEmpty()) {
        lines.append(QStringLiteral("read without a snapshot: ") +
                     t.withoutSnapshot.join(QStringLiteral(", ")));
    }
    // The completed and not-completed lists, built with done(), appear only after a signal. An
    // empty list reads "none".
    if (interrupt::Received() != 0) {
        const QString none = QStringLiteral("none");
        lines.append(
            QStringLiteral("interrupted by %1: completed: %2; not completed: %3")
                .arg(SignalName(interrupt::Received()),
                     t.completed.isEmpty() ? none : t.completed.join(QStringLiteral(", ")),
                     t.notCompleted.isEmpty() ? none : t.notCompleted.join(QStringLiteral(", "))));
    }
    return lines;
}

// A signal overrides everything, sendFailed included. With no notes and no objects the result is 0
// unless sendFailed is true. An object's done flag is the one the caller gave, not worked out
// here.
int SendOutcomes::exitStatus(bool sendFailed) const {
    if (interrupt::Received() != 0) return interrupt::ExitStatus();
    if (sendFailed) return 1;
    for (const TableNote& note : notes_) {
        if (!done(note)) return 1;
    }
    for (const ObjectNote& object : objects_) {
        if (!object.done) return 1;
    }
    return 0;
}

// Each object's result goes through ResultName by wrapping it in a TableNote, so objects and
// tables share the same result names. "error" is added only for a failed object.
QJsonArray SendOutcomes::objectsJson() const {
    QJsonArray objects;
    for (const ObjectNote& note : objects_) {
        const ObjectOutcome& o = note.outcome;
        TableNote asTable;
        asTable.outcome.result = o.result;
        QJsonObject object{{QStringLiteral("kind"), KindLabel(o.kind)},
                           {QStringLiteral("name"), o.name},
                           {QStringLiteral("result"), QLatin1String(ResultName(asTable))},
                           {QStringLiteral("replaced"), o.replaced}};
        if (o.result == TableResult::Failed) {
            object.insert(QStringLiteral("error"),
                          ErrorJson(o.failure.number, o.failure.description));
        }
        objects.append(object);
    }
    return objects;
}

QJsonArray SendOutcomes::definersJson() const {
    QJsonArray definers;
    for (const DefinerChange& change : definers_) {
        // "found" is null when the account could not be looked up and false when it does not
        // exist, so a reader can tell the two apart.
        definers.append(QJsonObject{
            {QStringLiteral("definer"), change.account},
            {QStringLiteral("found"), change.unknown ? QJsonValue() : QJsonValue(false)},
            {QStringLiteral("used"), change.sendingAccount},
            {QStringLiteral("objects"), QJsonArray::fromStringList(change.objects)}});
    }
    return definers;
}

// The exit status is passed in rather than worked out here. Keys such as "as", "synced" and
// "reason" appear only when they apply. "interrupted" is always present, and "signal" only after a
// signal.
QJsonObject SendOutcomes::json(int exitStatus) const {
    QJsonArray tables;
    for (const TableNote& note : notes_) {
        const TableOutcome& o = note.outcome;
        QJsonObject table{{QStringLiteral("table"), o.table},
                          {QStringLiteral("result"), QLatin1String(ResultName(note))},
                          {QStringLiteral("rows"), o.rows},
                          {QStringLiteral("bytes"), o.bytes},
                          {QStringLiteral("milliseconds"), o.milliseconds},
                          {QStringLiteral("replaced"), o.replaced}};
        if (o.target != o.table && !o.target.isEmpty())
            table.insert(QStringLiteral("as"), o.target);
        if (o.synced) table.insert(QStringLiteral("synced"), SyncJson(o.changes));
        if (!o.wholeBecause.isEmpty())
            table.insert(QStringLiteral("copied_whole_because"), o.wholeBecause);
        // The same changes.unchanged count the text line gives as rows kept.
        if (o.resumed) table.insert(QStringLiteral("resumed_keeping_rows"), o.changes.unchanged);
        if (o.keptCopy) table.insert(QStringLiteral("copy_kept"), true);
        if (o.reconnections > 0) table.insert(QStringLiteral("reconnections"), o.reconnections);
        if (o.readTwice) table.insert(QStringLiteral("read_in_two_moments"), true);
        if (const char* reason = ReasonName(note))
            table.insert(QStringLiteral("reason"), QLatin1String(reason));
        if (o.result == TableResult::Failed) {
            table.insert(QStringLiteral("error"),
                         ErrorJson(o.failure.number, o.failure.description));
        }
        tables.append(table);
    }
    QJsonObject document{
        {QStringLiteral("command"), QStringLiteral("send")},
        {QStringLiteral("source"), DatabaseJson(source_.side, source_.profile)},
        {QStringLiteral("destination"), DatabaseJson(destination_.side, destination_.profile)},
        {QStringLiteral("tables"), tables},
        {QStringLiteral("interrupted"), interrupt::Received() != 0},
        {QStringLiteral("exit_status"), exitStatus}};
    // "objects" and "definers" are left out when there are none.
    if (!objects_.empty()) document.insert(QStringLiteral("objects"), objectsJson());
    if (!definers_.empty()) document.insert(QStringLiteral("definers"), definersJson());
    if (interrupt::Received() != 0)
        document.insert(QStringLiteral("signal"), SignalName(interrupt::Received()));
    return document;
}

}  // namespace tablemill::cli
