#pragma once

namespace tablemill {

// Which of the two databases: "MySQL #1" or "MySQL #2".
enum class Side { One = 1, Two = 2 };

inline Side OtherSide(Side side) {
    return side == Side::One ? Side::Two : Side::One;
}

}  // namespace tablemill
