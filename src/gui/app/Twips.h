#pragma once

namespace tablemill {

// Positions and sizes of the windows are given in twips (1/1440 inch); the screen's logical
// resolution turns them into pixels.
inline constexpr double kTwipsPerInch = 1440.0;

int TwipsToPixelsX(double twips);
int TwipsToPixelsY(double twips);
double PixelsToTwipsX(double pixels);
double PixelsToTwipsY(double pixels);

}  // namespace tablemill
