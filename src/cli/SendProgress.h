#pragma once

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <vector>

#include "transfer/SendReport.h"

namespace tablemill::cli {

class Console;

// What a send shows while it runs: on a terminal one live line, fitted to its width, with
// every table that is being copied ("[2/5] orders  120000 rows  4.1 MiB  1.2 MiB/s  ETA 0:42";
// the ETA only when the source counted the rows); each failure as it happens, and each table's
// and object's outcome as it ends, through the given hands.
class SendProgress : public SendObserver {
  public:
    struct Hands {
        std::function<void(const SendFailure&)> failed;
        std::function<void(const TableOutcome&)> tableEnded;
        std::function<void(const ObjectOutcome&)> objectEnded;
        std::function<void(const Reconnection&)> reconnecting;
    };
    // `live`: draw the live line (a terminal, and not --quiet).
    SendProgress(Console& console, bool live, Hands hands);
    ~SendProgress() override;
    SendProgress(const SendProgress&) = delete;
    SendProgress& operator=(const SendProgress&) = delete;

    void failed(const SendFailure& failure) override;
    void tableStarted(const TableStart& start) override;
    void rowsExpected(const QString& table, qint64 rows) override;
    void rowsWritten(const QString& table, qint64 rows, qint64 bytes) override;
    void tableEnded(const TableOutcome& outcome) override;
    void objectEnded(const ObjectOutcome& outcome) override;
    void reconnecting(const Reconnection& reconnection) override;

    // The live line for the current figures, at most `columns` wide.
    QString text(int columns) const;

  private:
    struct Running {
        QString table;
        int index = 0;
        int count = 0;
        qint64 estimate = -1;
        qint64 rows = 0;
        qint64 bytes = 0;
        QElapsedTimer clock;
    };
    Running* find(const QString& table);
    // One table's part of the line, with its first `figures` figures.
    static QString part(const Running& table, int figures);
    void draw();

    Console& console_;
    bool live_;
    Hands hands_;
    std::vector<Running> running_;  // in the order they started
    QElapsedTimer redrawClock_;
};

}  // namespace tablemill::cli
