#include "PauseWithEvents.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cmath>

namespace tablemill {

void PauseWithEvents(double seconds) {
    const auto total = static_cast<qint64>(std::llround(seconds * 1000.0));
    QElapsedTimer clock;  // monotonic
    clock.start();
    for (qint64 left = total; left > 0; left = total - clock.elapsed()) {
        // Sleeps until an event arrives or the time is up, instead of spinning.
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(left), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        loop.exec();
    }
}

}  // namespace tablemill
