#pragma once

namespace tablemill {

// Lets window events run (clicks, painting) until the given number of seconds has passed on a
// clock that never jumps back.
void PauseWithEvents(double seconds);

}  // namespace tablemill
