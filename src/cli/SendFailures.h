#pragma once

#include "CommandLine.h"
#include "transfer/SendReport.h"

namespace tablemill::cli {

class ConsoleUserInterface;

// A send's failure on the command line. What could not be opened or read is a line of its own
// (the window program's whole box with --verbose); a refused statement is told by its table's
// or object's line, and as a line of its own only with `always` or --verbose.
void TellSendFailure(const Invocation& run, ConsoleUserInterface& ui, const SendFailure& failure,
                     bool always);

}  // namespace tablemill::cli
