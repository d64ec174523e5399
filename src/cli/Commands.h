#pragma once

#include "CommandLine.h"

namespace tablemill {
class ProfileSource;
class SettingsStore;
}  // namespace tablemill

namespace tablemill::cli {

class Console;

// Each returns the exit status: 0 when everything succeeded, 1 when any message reported a
// failure. A command line that names something the database lacks throws UsageError before
// anything is changed.
int RunProfile(const Invocation& run, SettingsStore& store, Console& console);
int RunOperation(const Invocation& run, const ProfileSource& profiles, Console& console);

}  // namespace tablemill::cli
