#pragma once

#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

#include "transfer/SendReport.h"

namespace tablemill {

// The progress bar's text while a send runs: the table, how far, how fast, how long is left.
QString ProgressText(const QString& table, int index, int count, qint64 rows, qint64 expected,
                     qint64 milliseconds);
// The bar's text once a send has ended: what became of the tables, the rows and the send's time
// (without the time answers took).
QString OutcomeText(const SendReport& report, qint64 milliseconds);

// Follows a send that runs on another thread and shows its progress text on the window's
// thread through `show`, at most one update on its way at a time.
class SendStatus : public SendObserver {
  public:
    // `post` runs a function on the window's thread without waiting.
    SendStatus(std::function<void(std::function<void()>)> post,
               std::function<void(const QString&)> show);

    void tableStarted(const TableStart& start) override;
    void rowsExpected(const QString& table, qint64 rows) override;
    void rowsRead(const QString& table, qint64 rows) override;
    // Shown after the table's progress until rows move again.
    void reconnecting(const Reconnection& reconnection) override;

  private:
    void update();

    std::function<void(std::function<void()>)> post_;
    std::function<void(const QString&)> show_;
    std::mutex mutex_;
    QString table_;
    int index_ = 0;
    int count_ = 0;
    qint64 rows_ = 0;
    qint64 expected_ = -1;
    QString note_;         // a lost connection being opened again
    QElapsedTimer clock_;  // since the table started
    std::atomic<bool> posted_{false};
};

}  // namespace tablemill
