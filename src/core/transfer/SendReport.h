#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "Definers.h"
#include "SendPlan.h"
#include "StatementFailure.h"
#include "StoredObject.h"

namespace tablemill {

// What became of one table a send was asked to copy.
enum class TableResult {
    Copied,   // every row read was written
    Skipped,  // the destination has it and the decider said keep it
    NotSent,  // an earlier failure or a stop request ended the send before this table
    // A statement was refused, the table could not be read, its verify found rows that differ,
    // or (full structure) its foreign keys could not be added; `failure` says why.
    Failed,
};

// Who answered the overwrite question about a table.
enum class AnsweredBy {
    Nobody,       // not asked: the destination did not have it
    Person,       // someone answered
    Option,       // a standing choice answered (the command line's --overwrite)
    NoOneToAsk,   // nobody could be asked: kept as it is
    Interrupted,  // a stop came while the question waited: kept, and the send stops
};

// What a send was doing when something failed: where the failure came from, in the engine's own
// terms. The faces say it in theirs.
enum class SendOperation {
    OpenSource,
    OpenDestination,
    PrepareSides,    // the sessions' settings, the snapshot, what the source database holds
    ReplaceOld,      // making room beside the table a confirmed overwrite replaces
    ReadColumns,     // the column list's query
    ColumnsEnd,      // whether the column list has another row
    ColumnsRow,      // one row of the column list
    ColumnsAdvance,  // the next row of the column list
    ColumnsClose,
    ReadDefinition,  // the table's own definition (full structure)
    ReadEngine,      // whether the copy's engine keeps transactions
    ReadRows,        // the row count and the rows' query
    RowsEnd,         // whether the rows have another one
    RowsAdvance,     // the next row
    RowsClose,
    CloseSource,
    CloseDestination,
    SameDatabase,  // both sides are one database: the table would replace itself
    // A statement the destination refused (or a finding of the send's own that stops writing):
    // making the copy, its rows, keys, the arrival check, the verify, putting it in place,
    // triggers, foreign keys, routines and events.
    Create,
    WriteRows,
    Finish,
    ReadObjects,  // the source's routines or events could not be listed
    CreateObject,
};

// Why something failed, as the server said it, and where.
struct SendFailure {
    SendOperation operation = SendOperation::Create;
    QString table;  // the table being sent, when there was one
    StatementFailure failure;
};

struct TableOutcome {
    QString table;
    QString target;  // the copy's name in the destination (the table's own, or --as)
    TableResult result = TableResult::NotSent;
    AnsweredBy answeredBy = AnsweredBy::Nobody;
    bool destinationHad = false;  // the decider knew of a table of that name in the destination
    bool started = false;         // its copy began
    // After it ended, the destination has a table under `target` that this send made (the
    // copy, or the rows written before a refusal) where the decider knew of none.
    bool madeNew = false;
    // The table the decider knew of was gone when its copy was to be put beside it.
    bool oldGone = false;
    qint64 rows = 0;           // rows written, never a count taken before the copy
    qint64 bytes = 0;          // bytes of the values written
    qint64 expectedRows = -1;  // the source's count before the copy (progress only)
    qint64 milliseconds = 0;   // time copying this table, without time spent on questions
    bool replaced = false;     // an overwrite the decider confirmed put the copy in place
    qint64 differingRows = 0;  // a verify's count of rows that differ between source and copy
    // Read inside the send's consistent snapshot; false for a table whose engine keeps none
    // (MyISAM, Aria, MEMORY), which is read as it stands when its turn comes, and for every
    // table when the source could not open one. Meaningful for tables that were read.
    bool snapshot = true;
    int triggers = 0;  // created with the copy (full structure)
    // Compared with the destination's table and brought to the source's rows (a sync): `rows`
    // then counts the rows written, `changes` what changed.
    bool synced = false;
    SyncCounts changes;
    QString wholeBecause;  // a sync was asked for but the table was copied whole: why
    // Carried on from the copy a broken send left: `changes.unchanged` rows were kept.
    bool resumed = false;
    // Failed, and what it copied is kept beside the table for the next send to carry on.
    bool keptCopy = false;
    int reconnections = 0;  // lost sessions opened again while it was written
    // The source's session was lost while it was read: what was read after it comes from a
    // later moment than what was read before.
    bool readTwice = false;
    StatementFailure failure;
};

// What became of one routine or event a send was asked to carry.
struct ObjectOutcome {
    ObjectKind kind = ObjectKind::Procedure;
    QString name;
    TableResult result = TableResult::NotSent;
    bool replaced = false;
    StatementFailure failure;
    AnsweredBy answeredBy = AnsweredBy::Nobody;
};

// The outcome of one send, a line per requested table in the order the send handled them
// (the request's; with the full structure, a table that other requested tables point at in the
// destination after them, and views after every table).
struct SendReport {
    std::vector<TableOutcome> tables;
    std::vector<ObjectOutcome> objects;  // routines, then events, when asked for
    // Definers the destination did not have: the objects got the sending account instead.
    std::vector<DefinerChange> definers;
    // Every failure the send met, in the order it met them (those of tables too).
    std::vector<SendFailure> failures;
    bool interrupted = false;  // a stop request ended the send
    // Both sides are one database: nothing was (or would be) sent.
    bool sameDatabase = false;
    // Each table's plan, in the order of `tables`, for the tables the send planned: a dry run
    // plans every table; a send plans each when its turn comes (not a skipped one).
    std::vector<TablePlan> plan;
    // What a dry run would create beside the tables: "procedure p", "event e".
    QStringList plannedObjects;
    qint64 milliseconds = 0;  // the whole send, without time spent waiting for answers

    bool failed() const { return !failures.empty(); }
};

// What a table's start tells.
struct TableStart {
    QString table;
    QString target;
    int index = 0;  // from 1, over the tables of the send
    int count = 0;
};

// Typed events of a running send. Calls come one at a time, but when several tables are
// written at once they may come from the send's table threads.
// A session of the send was lost while a table was written; it is opened again after `waitMs`.
struct Reconnection {
    QString table;
    Side side = Side::One;  // the database whose session was lost
    int attempt = 1;        // 1 for the first try
    int attempts = 1;       // tries in all before the table fails
    qint64 waitMs = 0;
    StatementFailure failure;  // what the lost session said
};

class SendObserver {
  public:
    virtual ~SendObserver() = default;
    // The moment something failed; the report keeps it too.
    virtual void failed(const SendFailure& failure) { static_cast<void>(failure); }
    virtual void tableStarted(const TableStart& start) { static_cast<void>(start); }
    // The source's count of the table's rows, once it has given it.
    virtual void rowsExpected(const QString& table, qint64 rows) {
        static_cast<void>(table);
        static_cast<void>(rows);
    }
    // Rows of the table read so far: after every row while one session writes, after every
    // block of rows while several do.
    virtual void rowsRead(const QString& table, qint64 rows) {
        static_cast<void>(table);
        static_cast<void>(rows);
    }
    // Totals written so far for the table.
    virtual void rowsWritten(const QString& table, qint64 rows, qint64 bytes) {
        static_cast<void>(table);
        static_cast<void>(rows);
        static_cast<void>(bytes);
    }
    // Every row of the table is written and committed; a verify reads them back next.
    virtual void verifying(const QString& table) { static_cast<void>(table); }
    // The table's outcome, in the send's order.
    virtual void tableEnded(const TableOutcome& outcome) { static_cast<void>(outcome); }
    virtual void objectEnded(const ObjectOutcome& outcome) { static_cast<void>(outcome); }
    // A lost session is about to be opened again; the table carries on once it is.
    virtual void reconnecting(const Reconnection& reconnection) { static_cast<void>(reconnection); }
};

}  // namespace tablemill
