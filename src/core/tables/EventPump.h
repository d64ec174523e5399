#pragma once

#include <QElapsedTimer>

#include "app/UserInterface.h"

namespace tablemill {

// Lets pending window events run during long work on a time budget rather than per row, so the
// window repaints and answers clicks without the per-row cost.
class EventPump {
  public:
    explicit EventPump(UserInterface& ui, qint64 budgetMs = 20) : ui_(ui), budgetMs_(budgetMs) {
        timer_.start();
    }

    void tick() {
        if (++ticks_ % kTicksPerClockRead != 0 || timer_.elapsed() < budgetMs_) return;
        ui_.processEvents();
        timer_.restart();
    }

  private:
    static constexpr unsigned kTicksPerClockRead = 16;
    UserInterface& ui_;
    qint64 budgetMs_;
    QElapsedTimer timer_;
    unsigned ticks_ = 0;
};

}  // namespace tablemill
