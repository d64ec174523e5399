#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include "app/UserInterface.h"

namespace tablemill {
class TableList;
}

namespace tablemill::cli {

class Console;
class ConsoleUserInterface;

// What a send shows while it runs: on a terminal a live line (table, rows, percent, rows per
// second), and for every table that reaches the destination list one summary line. The table
// being copied is the next one of the send's order that was neither copied nor declined.
class SendProgress {
  public:
    // `order`: the selected tables in the order the send copies them; `rowCounts`: their row
    // counts where known.
    SendProgress(Console& console, ConsoleUserInterface& ui, TableList& destination,
                 QString destinationName, QStringList order, QHash<QString, qint64> rowCounts);
    ~SendProgress();
    SendProgress(const SendProgress&) = delete;
    SendProgress& operator=(const SendProgress&) = delete;

  private:
    void progress(double percent);
    void answered(const QString& question, Answer answer);
    void added(const QString& table);

    Console& console_;
    ConsoleUserInterface& ui_;
    QString destinationName_;
    QStringList pending_;
    QHash<QString, qint64> rowCounts_;
    int errorsAtStart_ = 0;
    QElapsedTimer tableTimer_;
    QElapsedTimer redrawTimer_;
    QObject connections_;  // ends the list connection with this object
};

}  // namespace tablemill::cli
