#pragma once

#include <QElapsedTimer>
#include <QString>
#include <functional>

#include "transfer/SendReport.h"

namespace tablemill::cli {

class Console;

// What a send shows while it runs: on a terminal one live line, fitted to its width
// ("[2/5] orders  120000 rows  4.1 MiB  1.2 MiB/s  ETA 0:42"; the ETA only when the server
// estimated the rows), and when each table ends the line `finished` makes of its outcome.
class SendProgress : public SendObserver {
  public:
    // `live`: draw the live line (a terminal, and not --quiet).
    SendProgress(Console& console, bool live,
                 std::function<void(const TableOutcome&, bool)> finished);
    ~SendProgress() override;
    SendProgress(const SendProgress&) = delete;
    SendProgress& operator=(const SendProgress&) = delete;

    void tableStarted(const QString& table, int index, int count, qint64 estimatedRows) override;
    void rowsExpected(qint64 rows) override { estimate_ = rows; }
    void rowsWritten(qint64 rows, qint64 bytes) override;
    void tableFinished(const TableOutcome& outcome) override;

    // The live line for the current figures, at most `columns` wide.
    QString text(int columns) const;

  private:
    void draw();

    Console& console_;
    bool live_;
    std::function<void(const TableOutcome&, bool)> finished_;
    QString table_;
    int index_ = 0;
    int count_ = 0;
    qint64 estimate_ = -1;
    qint64 rows_ = 0;
    qint64 bytes_ = 0;
    bool started_ = false;
    QElapsedTimer tableClock_;
    QElapsedTimer redrawClock_;
};

}  // namespace tablemill::cli
