#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <optional>
#include <vector>

#include "connection/ConnectionProfile.h"
#include "transfer/SendReport.h"

namespace tablemill::cli {

// What the command line knows of one table of a send besides the core's outcome.
struct TableNote {
    TableOutcome outcome;
    bool interrupted = false;  // a signal had come when it ended
};

// The note of a table whose send just ended (a signal that has come is part of it).
TableNote NoteOf(const TableOutcome& outcome);

// A sync's counts of rows inserted, updated, deleted and unchanged.
QJsonObject SyncJson(const SyncCounts& counts);

// A routine or event of a send, and whether it counts as done.
struct ObjectNote {
    ObjectOutcome outcome;
    bool done = false;
};

// A send's outcome as the command line tells it: a line per table, a summary line, a JSON
// document and the exit status.
class SendOutcomes {
  public:
    struct Database {
        Side side;
        ConnectionProfile profile;
    };
    SendOutcomes(Database source, Database destination);

    void add(TableNote note) { notes_.push_back(std::move(note)); }
    void addObject(ObjectNote note) { objects_.push_back(std::move(note)); }
    void setDefiners(std::vector<DefinerChange> definers) { definers_ = std::move(definers); }
    // The whole send's time, without the time answers took.
    void setSendMilliseconds(qint64 milliseconds) { sendMilliseconds_ = milliseconds; }
    const std::vector<TableNote>& notes() const { return notes_; }

    // "orders: copied to MySQL #2: 120 rows, 4.1 KiB in 0.2 s", "kept: skipped: ...".
    QString line(const TableNote& note) const;
    // "orders: the connection to MySQL #2 was lost (...); connecting again in 1 s, try 1 of 4".
    QString reconnectionLine(const Reconnection& reconnection) const;
    // "procedure p: created in MySQL #2", "event e: created in MySQL #2, disabled".
    QString objectLine(const ObjectOutcome& outcome) const;
    // Copied, or skipped by the person's answer or the command line's.
    static bool done(const TableNote& note);
    // The counts, and after a signal which tables were completed and which were not.
    QStringList summary() const;
    QJsonObject json(int exitStatus) const;
    // 0 when every table is done and the send met no failure, 1 otherwise; 130 or 143 after
    // a signal.
    int exitStatus(bool sendFailed) const;

  private:
    struct Tally {
        int counts[4] = {0, 0, 0, 0};  // copied, skipped, failed, not sent
        qint64 rows = 0;
        qint64 bytes = 0;
        qint64 milliseconds = 0;
        QStringList completed;
        QStringList notCompleted;
        QStringList withoutSnapshot;
    };
    Tally tally() const;
    QStringList definerLines() const;
    QString notSentReason(const TableNote& note) const;
    // "orders: synced with MySQL #2: 3 inserted, 1 updated, 0 deleted, 996 unchanged (...)".
    QString syncedLine(const TableOutcome& outcome) const;
    // ", carried on after 1 lost connection", where the table was.
    static QString carriedOn(const TableOutcome& outcome);
    QString failure(const TableOutcome& outcome) const;
    QJsonArray objectsJson() const;
    QJsonArray definersJson() const;

    Database source_;
    Database destination_;
    std::vector<TableNote> notes_;
    std::vector<ObjectNote> objects_;
    std::vector<DefinerChange> definers_;
    qint64 sendMilliseconds_ = -1;
};

}  // namespace tablemill::cli
