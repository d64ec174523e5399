#pragma once

#include "Environment.h"

namespace tablemill {

// The environment of the real program: the executable's folder, the given settings store,
// real boxes, the time-of-day draw, the default browser, a real 4-second pause.
Environment DesktopEnvironment(SettingsStore& settings);

}  // namespace tablemill
