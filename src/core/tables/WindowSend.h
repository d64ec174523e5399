#pragma once

#include <QHash>
#include <thread>

#include "EventPump.h"
#include "SendTables.h"
#include "app/ErrorTrap.h"

namespace tablemill {

// One send of the tables screen: turns the lists into a request, and the send's questions,
// events and outcome into the screen's boxes (with the handler's steps), pointer, progress
// bar and list edits, at the moments the handler had them.
class WindowSend : public Decider, public SendObserver {
  public:
    WindowSend(UserInterface& ui, const ProfileSource& profiles, TableList& list1, TableList& list2,
               Side source, const SendOptions& options);

    SendReport run();

    bool destinationHas(const QString& name) override;
    OverwriteAnswer overwrite(const QString& name) override;

    void failed(const SendFailure& failure) override;
    void tableStarted(const TableStart& start) override;
    void rowsExpected(const QString& table, qint64 rows) override;
    void rowsRead(const QString& table, qint64 rows) override;
    void rowsWritten(const QString& table, qint64 rows, qint64 bytes) override;
    void verifying(const QString& table) override;
    void tableEnded(const TableOutcome& outcome) override;
    void reconnecting(const Reconnection& reconnection) override;

  private:
    // "Send Table(s) to MySQL #2" numbers its steps two higher from 250 on.
    int late(int step) const { return toTwo_ ? step + 2 : step; }
    void onLists(const std::function<void()>& work);
    // The selected entries' names, from the last entry to the first.
    std::vector<TableChoice> selectedTables();
    // Window events run on the thread that started the send only.
    void pump();

    UserInterface& ui_;
    const ProfileSource& profiles_;
    bool toTwo_;
    TableList& from_;
    TableList& to_;
    Side source_;
    const SendOptions& options_;
    ErrorTrap trap_;
    EventPump pump_;
    std::thread::id owner_ = std::this_thread::get_id();
    QHash<QString, qint64> expected_;  // each table's row count, once the source gave it
};

}  // namespace tablemill
