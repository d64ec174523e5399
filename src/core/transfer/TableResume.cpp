#include <QRegularExpression>
#include <algorithm>

#include "SendRun.h"
#include "SqlText.h"
#include "StoredObject.h"
#include "TableBuilder.h"
#include "TableRun.h"

namespace tablemill {

namespace {

const QString kProbe = QStringLiteral("#tablemill-probe");

// A table's SHOW CREATE TABLE under a neutral name, without what rows change (the next
// AUTO_INCREMENT value) or what a temporary table adds.
QString ShapeOf(DatabaseSession& destination, const QString& table) {
    RowSet shown = destination.query(QStringLiteral("SHOW CREATE TABLE ") + QuoteIdentifier(table),
                                     ResultMode::Buffered);
    QString create = shown.field(1).text();
    static const QRegularExpression kHead(
        QStringLiteral("^CREATE (TEMPORARY )?TABLE `(?:[^`]|``)*`"));
    static const QRegularExpression kCounter(QStringLiteral(" AUTO_INCREMENT=\\d+"));
    create.replace(kHead, QStringLiteral("CREATE TABLE `t`"));
    create.remove(kCounter);
    return create;
}

// Whether the copy a broken send left is what `create` makes now: a temporary table made with
// the same statement, which no other session sees and which leaves nothing behind, is compared
// with it. Throws DatabaseError (no copy was left, say).
bool LeftCopyFits(DatabaseSession& destination, const QString& copy, const QString& create,
                  const CreationContext& context) {
    const QString left = ShapeOf(destination, copy);
    StatementFailure failure;
    const QString probe = QString(create).replace(0, QStringLiteral("CREATE TABLE").size(),
                                                  QStringLiteral("CREATE TEMPORARY TABLE"));
    if (!CreateInContext(destination, context, probe.toUtf8(), failure)) return false;
    bool same = false;
    const bool shown = TryRun(failure, [&] { same = ShapeOf(destination, kProbe) == left; });
    destination.execute(QStringLiteral("DROP TEMPORARY TABLE ") + QuoteIdentifier(kProbe));
    return shown && same;
}

}  // namespace

void SendRun::planCarryOn(TableWork& work) {
    // A verify compares the rows this send read; a view or a sequence has no rows to carry on.
    if (work.plan.view || settings_.verify || !work.plan.create.startsWith("CREATE TABLE")) return;
    std::vector<RowKey> keys;
    StatementFailure failure;
    if (!TryRun(failure, [&] { keys = FindRowKeys(sourceSession_, work.plan.table); })) return;
    work.carryKey = WholeNumberKey(keys);
    if (!work.carryKey) return;
    if (settings_.fresh) return;
    const QString copy = TableBuilder::NewName(work.plan.target);
    if (!mayHaveKeptCopy(copy)) return;
    TryRun(failure, [&] {
        work.resume = LeftCopyFits(destinationSession_, copy, createStatement(work, kProbe),
                                   work.definition.context());
        if (work.resume && !digest_)
            digest_ = CommonDigestFunction(sourceSession_, destinationSession_);
    });
}

bool SendRun::mayHaveKeptCopy(const QString& copy) {
    if (!keptCopies_ && !keptCopiesUnknown_) {
        StatementFailure failure;
        keptCopiesUnknown_ =
            !TryRun(failure, [&] { keptCopies_ = TableBuilder::KeptCopies(destinationSession_); });
    }
    return keptCopiesUnknown_ || keptCopies_->contains(copy, Qt::CaseInsensitive);
}

SendRun::PhaseResult SendRun::resume(TableRun& run) {
    TableOutcome& outcome = run.outcome;
    // The table it was to replace went meanwhile, and the copy with it: made afresh.
    if (!run.builder.replacing()) {
        const PhaseResult created = createCopy(run);
        return created.end == PhaseEnd::Done ? fill(run) : created;
    }
    run.made = true;
    run.create = createStatement(run.work, run.builder.workingName());
    const RowCopySettings rows = rowSettings(run.lane, outcome.table, run.builder, nullptr);
    // What the copy holds is compared with the source as it is now, never trusted: the ranges
    // that differ are emptied and written again.
    outcome.resumed = true;
    return syncInto(run, run.builder.workingName(), *run.work.carryKey, false, rows);
}

}  // namespace tablemill
