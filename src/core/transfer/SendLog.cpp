/*
 * Serialises a send's reporting: every observer call and every failure record runs under one
 * recursive mutex, so table threads reach the caller's observer one at a time. Failures come in
 * through attempt, test or fail and all end in failed. failed either records and forwards a
 * failure or, for a table put on hold, keeps back the ones a lost connection caused until
 * releaseHeld tells or drops them.
 */
#include "SendLog.h"

#include "connection/DatabaseError.h"

namespace tablemill {

bool SendLog::attempt(SendOperation operation, const QString& table,
                      const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (...) {
        // DescribeCaught runs inside the handler, so it can still see the exception in flight;
        // catching everything turns any throw, database error or not, into a logged failure.
        const CaughtFailure caught = DescribeCaught();
        fail(operation, table, {caught.number, caught.description, caught.side});
        return false;
    }
}

bool SendLog::test(SendOperation operation, const QString& table,
                   const std::function<bool()>& condition) {
    // Starts true, so a condition that throws leaves it unchanged: attempt logs the failure, yet
    // the test reports passed.
    bool result = true;
    attempt(operation, table, [&] { result = condition(); });
    return result;
}

void SendLog::fail(SendOperation operation, const QString& table, const StatementFailure& failure) {
    failed({operation, table, failure});
}

std::vector<SendFailure> SendLog::failures() const {
    std::lock_guard lock(mutex_);
    return failures_;
}

void SendLog::holdLostConnections(const QString& table) {
    std::lock_guard lock(mutex_);
    // operator[] makes an empty entry; calling it again for the same table keeps what is already
    // held.
    held_[table];
}

std::vector<SendFailure> SendLog::heldFailures(const QString& table) const {
    std::lock_guard lock(mutex_);
    const auto found = held_.find(table);
    return found == held_.end() ? std::vector<SendFailure>() : found->second;
}

void SendLog::releaseHeld(const QString& table, bool tell) {
    std::lock_guard lock(mutex_);
    const auto found = held_.find(table);
    if (found == held_.end()) return;
    const std::vector<SendFailure> held = std::move(found->second);
    held_.erase(found);
    if (!tell) return;
    for (const SendFailure& failure : held) {
        failures_.push_back(failure);
        observer_.failed(failure);
    }
}

void SendLog::failed(const SendFailure& failure) {
    std::lock_guard lock(mutex_);
    const auto holding = held_.find(failure.table);
    // Only lost-connection failures of a held table are kept back; any other failure of that table
    // is told at once.
    if (holding != held_.end() && IsLostConnection(failure.failure.number)) {
        holding->second.push_back(failure);
        return;
    }
    // tell locks mutex_ again while this thread already holds it, which is why the mutex is
    // recursive.
    tell([&] {
        failures_.push_back(failure);
        observer_.failed(failure);
    });
}

void SendLog::tableStarted(const TableStart& start) {
    tell([&] { observer_.tableStarted(start); });
}

void SendLog::rowsExpected(const QString& table, qint64 rows) {
    tell([&] { observer_.rowsExpected(table, rows); });
}

void SendLog::rowsRead(const QString& table, qint64 rows) {
    tell([&] { observer_.rowsRead(table, rows); });
}

void SendLog::rowsWritten(const QString& table, qint64 rows, qint64 bytes) {
    tell([&] { observer_.rowsWritten(table, rows, bytes); });
}

void SendLog::verifying(const QString& table) {
    tell([&] { observer_.verifying(table); });
}

void SendLog::tableEnded(const TableOutcome& outcome) {
    tell([&] { observer_.tableEnded(outcome); });
}

void SendLog::objectEnded(const ObjectOutcome& outcome) {
    tell([&] { observer_.objectEnded(outcome); });
}

void SendLog::reconnecting(const Reconnection& reconnection) {
    tell([&] { observer_.reconnecting(reconnection); });
}

}  // namespace tablemill
