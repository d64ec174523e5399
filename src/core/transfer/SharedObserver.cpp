/*
 * Funnels the observer calls of tables written at once into one target observer under one mutex.
 * Each table thread gets its own Lane from lane(). Starting a table makes that Lane current, and
 * the live figures of every other Lane are dropped. Lanes stay in lanes_ until the SharedObserver
 * goes, so the pointers handed out stay valid.
 */
#include "SharedObserver.h"

namespace tablemill {

class SharedObserver::Lane : public SendObserver {
  public:
    explicit Lane(SharedObserver& shared) : shared_(shared) {}

    void tableStarted(const QString& table, int index, int count, qint64 estimatedRows) override {
        std::lock_guard lock(shared_.mutex_);
        shared_.current_ = this;
        shared_.target_->tableStarted(table, index, count, estimatedRows);
    }
    void rowsExpected(qint64 rows) override {
        live([&] { shared_.target_->rowsExpected(rows); });
    }
    void rowsRead(qint64 rows) override {
        live([&] { shared_.target_->rowsRead(rows); });
    }
    void rowsWritten(qint64 rows, qint64 bytes) override {
        live([&] { shared_.target_->rowsWritten(rows, bytes); });
    }
    void verifying(const QString& table) override {
        live([&] { shared_.target_->verifying(table); });
    }

  private:
    template <typename Call>
    void live(const Call& call) {
        std::lock_guard lock(shared_.mutex_);
        // Example: lane A starts t1, then lane B starts t2; A's rowsRead calls are dropped until A
        // starts another table.
        if (shared_.current_ == this) call();
    }

    SharedObserver& shared_;
};

SharedObserver::SharedObserver(SendObserver* target) : target_(target) {}

SharedObserver::~SharedObserver() = default;

SendObserver* SharedObserver::lane() {
    if (!target_) return nullptr;
    lanes_.push_back(std::make_unique<Lane>(*this));
    return lanes_.back().get();
}

void SharedObserver::tableFinished(const TableOutcome& outcome) {
    if (!target_) return;
    std::lock_guard lock(mutex_);
    target_->tableFinished(outcome);
}

}  // namespace tablemill
