/*
 * Turns one send failure into console output, choosing the form from the box kind that BoxOf gives
 * for the failed operation.
 */
#include "SendFailures.h"

#include "ConsoleUserInterface.h"
#include "app/ErrorReport.h"
#include "app/LocationTexts.h"
#include "tables/SendSteps.h"

namespace tablemill::cli {

void TellSendFailure(const Invocation& run, ConsoleUserInterface& ui, const SendFailure& failure,
                     bool always) {
    const StatementFailure& f = failure.failure;
    const SendBox box = BoxOf(failure.operation);
    if (box == SendBox::ErrorReport) {
        // The destination is the side opposite the source, so a send from One reports the
        // send-to-2 location.
        const bool toTwo = run.side == Side::One;
        ui.errorBox({f.number, f.description,
                     toTwo ? location::kForm2SendTo2 : location::kForm2SendTo1,
                     StepOf(failure.operation, toTwo), f.side});
    } else if (always || run.verbose) {
        // Other failures are printed only when the caller forces it or --verbose is set. A runtime
        // error is worded by RuntimeErrorText.
        ui.messageBox(box == SendBox::RuntimeError ? RuntimeErrorText(f) : f.description, kAppTitle,
                      Buttons::Ok, Icon::None);
    }
}

}  // namespace tablemill::cli
