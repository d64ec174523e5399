#include "SendOffThread.h"

#include <QEventLoop>
#include <atomic>
#include <thread>

#include "SendStatus.h"
#include "app/GuiThreadUserInterface.h"
#include "app/Windows.h"

namespace tablemill {

namespace {

// The profiles as they stand when the send starts: the login screen's fields belong to the
// window's thread.
class ProfileSnapshot : public ProfileSource {
  public:
    explicit ProfileSnapshot(const ProfileSource& profiles)
        : one_(profiles.profile(Side::One)), two_(profiles.profile(Side::Two)) {}
    ConnectionProfile profile(Side side) const override { return side == Side::One ? one_ : two_; }

  private:
    ConnectionProfile one_;
    ConnectionProfile two_;
};

}  // namespace

SendReport SendOffThread(Windows& windows, UserInterface& ui, const ProfileSource& profiles,
                         TableList& list1, TableList& list2, Side source, SendOptions options,
                         const std::function<void(const QString&)>& showStatus) {
    GuiThreadUserInterface worker(ui);
    SendStatus status([&worker](std::function<void()> work) { worker.post(std::move(work)); },
                      showStatus);
    options.observer = &status;
    const ProfileSnapshot snapshot(profiles);
    std::atomic<bool> stop{false};
    options.stop = &stop;
    options.listAccess = [&worker](const std::function<void()>& work) { worker.run(work); };
    QEventLoop loop;
    SendReport report;
    windows.sendStarted(&stop);
    std::thread thread([&] {
        report = SendTables(worker, snapshot, list1, list2, source, options);
        // Queued behind everything the send passed on, so the window has shown all of it.
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    thread.join();
    windows.sendEnded();
    // The send's own time: the minutes an answer took are not the send's.
    showStatus(OutcomeText(report, report.milliseconds));
    return report;
}

}  // namespace tablemill
