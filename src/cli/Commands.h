#pragma once

#include "CommandLine.h"

namespace tablemill {
class ProfileSource;
class SettingsStore;
class TableList;
struct ErrorDetails;
struct SendRequest;
}  // namespace tablemill

namespace tablemill::cli {

class Console;
class ConsoleUserInterface;
class SendQuestions;
class Terminal;

// Each returns the exit status: 0 when everything asked for was done, 1 when anything failed
// or was not done, 130 or 143 after a signal. A command line that names something the
// database lacks throws UsageError before anything is changed.
int RunProfile(const Invocation& run, SettingsStore& store, Console& console, Terminal& terminal);
int RunOperation(const Invocation& run, const ProfileSource& profiles, Console& console,
                 Terminal& terminal);
int RunSend(const Invocation& run, const ProfileSource& profiles, Console& console,
            ConsoleUserInterface& ui);
// What a send of the selected tables would do, the send's own plan, on standard output;
// changes nothing.
int RunDryRun(const Invocation& run, const ProfileSource& profiles, ConsoleUserInterface& ui,
              const SendRequest& request, SendQuestions& questions);

}  // namespace tablemill::cli
