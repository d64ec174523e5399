#pragma once

#include <QString>
#include <vector>

#include "Definers.h"
#include "SendReport.h"
#include "connection/ConnectionProfile.h"

namespace tablemill {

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

// What a send does beside copying each table's rows.
struct SendSettings {
    // Destination sessions that write a large table at once: 0 chooses from the destination
    // server's processors and the structure (WriterPolicy); 1 writes every table through one
    // session.
    int writers = 0;
    // Tables written at once: each on a destination session of its own, while the one source
    // session reads them one after another (so all of them show one moment). Every overwrite
    // question is then asked before the first table starts, and after a failure the tables not
    // yet started are not sent. 0 chooses from the destination server's processors
    // (WriterPolicy); 1 writes one table after another, asking as each one's turn comes.
    int jobs = 1;
    // After each table, read the destination's rows back and compare them with the rows sent;
    // a difference fails the table (a replaced table keeps its old contents).
    bool verify = false;
    SendStructure structure = SendStructure::Default;
    // Open both sides and plan every table, then stop: nothing is asked, created or written.
    bool dryRun = false;
    // The source database's stored routines, created once the send's tables exist (before its
    // views, which may call them); its events, created last, DISABLE unless `eventsEnabled`.
    bool routines = false;
    bool events = false;
    bool eventsEnabled = false;
    DefinerChoice definer = DefinerChoice::Existing;
    // A table the destination has with the same columns and key is compared with the source and
    // only the rows that differ are written; any other table is copied whole.
    bool sync = false;
    // A copy a broken earlier send of a table left beside it is dropped, not carried on, and
    // a copy that fails now is not kept.
    bool fresh = false;
};

// One table of a request.
struct TableChoice {
    QString table;  // its name in the source
    QString as;     // the copy's name in the destination; empty: the table's own
    QString target() const { return as.isEmpty() ? table : as; }
};

// Everything a send is asked to do.
struct SendRequest {
    const ProfileSource* profiles = nullptr;  // the two connections
    Side source = Side::One;
    std::vector<TableChoice> tables;  // in the order to send them
    // A condition the source evaluates for the rows of every table ("placed >= '2026-01-01'");
    // empty: every row.
    QString where;
    SendSettings settings;
};

// The overwrite question's answer.
struct OverwriteAnswer {
    bool replace = false;
    AnsweredBy by = AnsweredBy::Person;
};

// Answers what a send cannot decide alone: whether the destination has a table as far as the
// person knows, and whether to replace what it has.
class Decider {
  public:
    virtual ~Decider() = default;
    // Whether a table named `name` (letter case aside) is known in the destination.
    virtual bool destinationHas(const QString& name) = 0;
    // Whether to replace the destination's `name` (a table, or "procedure p").
    virtual OverwriteAnswer overwrite(const QString& name) = 0;
};

}  // namespace tablemill
