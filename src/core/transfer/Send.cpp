/*
 * Wraps the observer in a SendLog and runs one SendRun over the request, returning its report.
 */
#include "Send.h"

#include "SendRun.h"

namespace tablemill {

SendReport Send(const SendRequest& request, Decider& decider, SendObserver& observer,
                const std::atomic<bool>* stop) {
    SendLog log(observer);
    SendRun run(request, decider, log, stop);
    return run.run();
}

}  // namespace tablemill
