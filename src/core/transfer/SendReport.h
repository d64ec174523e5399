#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <vector>

#include "Definers.h"
#include "ExecuteSQL.h"
#include "SendPlan.h"
#include "StoredObject.h"

namespace tablemill {

// What became of one table a send was asked to copy.
enum class TableResult {
    Copied,   // every row read was written
    Skipped,  // the destination has it and the user answered No
    NotSent,  // an earlier failure or a stop request ended the send before this table
    // A statement was refused, the table could not be read, its verify found rows that differ,
    // or (full structure) its foreign keys could not be added; `failure` says why.
    Failed,
};

struct TableOutcome {
    QString table;
    TableResult result = TableResult::NotSent;
    qint64 rows = 0;           // rows written, never a count taken before the copy
    qint64 bytes = 0;          // bytes of the values written
    qint64 milliseconds = 0;   // time copying this table, without time spent on questions
    bool replaced = false;     // an overwrite the user confirmed put the copy in place
    qint64 differingRows = 0;  // a verify's count of rows that differ between source and copy
    // Read inside the send's consistent snapshot; false for a table whose engine keeps none
    // (MyISAM, Aria, MEMORY), which is read as it stands when its turn comes, and for every
    // table when the source could not open one. Meaningful for tables that were read.
    bool snapshot = true;
    int triggers = 0;  // created with the copy (full structure)
    StatementFailure failure;
};

// What became of one routine or event a send was asked to carry.
struct ObjectOutcome {
    ObjectKind kind = ObjectKind::Procedure;
    QString name;
    TableResult result = TableResult::NotSent;
    bool replaced = false;
    StatementFailure failure;
};

// The outcome of one send, a line per selected table in the order the send handled them
// (last list entry first; with the full structure, a table that other selected tables point at
// in the destination after them, and views after every table).
struct SendReport {
    std::vector<TableOutcome> tables;
    std::vector<ObjectOutcome> objects;  // routines, then events, when asked for
    // Definers the destination did not have: the objects got the sending account instead.
    std::vector<DefinerChange> definers;
    bool interrupted = false;  // a stop request ended the send
    // Both sides are one database: nothing was (or would be) sent.
    bool sameDatabase = false;
    // Each table's plan, in the order of `tables`, for the tables the send planned: a dry run
    // plans every table; a send plans each when its turn comes (not a skipped one).
    std::vector<TablePlan> plan;
    // What a dry run would create beside the tables: "procedure p", "event e".
    QStringList plannedObjects;
};

// Hooks for a live display; every call comes from the thread that runs the send.
class SendObserver {
  public:
    virtual ~SendObserver() = default;
    // `index` counts from 1 over the tables that will be copied; `estimatedRows` is the
    // server's estimate (-1 when unknown), for progress only.
    virtual void tableStarted(const QString& table, int index, int count, qint64 estimatedRows) {
        Q_UNUSED(table);
        Q_UNUSED(index);
        Q_UNUSED(count);
        Q_UNUSED(estimatedRows);
    }
    // The current table's row count, once the source has given it (progress only).
    virtual void rowsExpected(qint64 rows) { Q_UNUSED(rows); }
    // Rows of the current table read so far (the pace of the copy: writers follow closely).
    virtual void rowsRead(qint64 rows) { Q_UNUSED(rows); }
    // Totals so far for the current table.
    virtual void rowsWritten(qint64 rows, qint64 bytes) {
        Q_UNUSED(rows);
        Q_UNUSED(bytes);
    }
    // Every row of the current table is written and committed; a verify reads them back next.
    virtual void verifying(const QString& table) { Q_UNUSED(table); }
    virtual void tableFinished(const TableOutcome& outcome) { Q_UNUSED(outcome); }
};

// How the destination table is made.
enum class SendStructure {
    Default,  // CREATE TABLE from the columns' names and types only
    // The source's own definition (SHOW CREATE TABLE with the name put in): keys, defaults,
    // NOT NULL, AUTO_INCREMENT, generated columns computed again, comments, character set,
    // engine, partitioning. Secondary keys are added after the rows, foreign keys after every
    // table of the send exists, triggers once the copy is in place; a view is made again as a
    // view (after the views it reads), without rows; a sequence as a sequence.
    Full,
};

struct SendOptions {
    SendObserver* observer = nullptr;
    // Set (from a signal handler, say) to stop the send cleanly: the table being copied is
    // left as it was before the send, later tables are not sent.
    const std::atomic<bool>* stop = nullptr;
    // Destination sessions that write a large table at once: 0 chooses from the destination
    // server's processors (one per two, at most 4: a writer beside the server's other work
    // pays only where cores are to spare); 1 writes every table through one session.
    int writers = 0;
    // Tables written at once: each on a destination session of its own, while the one source
    // session reads them one after another (so all of them show one moment). Every overwrite
    // question is then asked before the first table starts, and after a failure the tables not
    // yet started are not sent. 0 chooses from the destination server's processors, as the
    // writers above; 1 writes one table after another, asking as each one's turn comes.
    int jobs = 1;
    // After each table, read the destination's rows back and compare them with the rows sent;
    // a difference fails the table (a replaced table keeps its old contents).
    bool verify = false;
    SendStructure structure = SendStructure::Default;
    // Runs each read and edit of the two lists, which belong to whoever made them: the window
    // program runs a send off its own thread and the lists' edits back on it. Unset: directly.
    std::function<void(const std::function<void()>&)> listAccess = nullptr;
    // Open both sides and plan every table, then stop: nothing is asked, created or written.
    bool dryRun = false;
    // The source database's stored routines, created once the send's tables exist (before its
    // views, which may call them); its events, created last, DISABLE unless `eventsEnabled`.
    bool routines = false;
    bool events = false;
    bool eventsEnabled = false;
    DefinerChoice definer = DefinerChoice::Existing;
};

}  // namespace tablemill
