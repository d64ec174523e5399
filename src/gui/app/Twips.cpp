/*
 * Converts twips to pixels and back with the primary screen's logical dots per inch, taking 96
 * when no screen is available.
 */
#include "Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace tablemill {

namespace {

double DotsPerInchX() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

double DotsPerInchY() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

}  // namespace

int TwipsToPixelsX(double twips) {
    // At 96 dpi, 300 twips gives 300 × 96 / 1440 = 20 pixels; lround sends halves away from zero.
    return static_cast<int>(std::lround(twips * DotsPerInchX() / kTwipsPerInch));
}

int TwipsToPixelsY(double twips) {
    return static_cast<int>(std::lround(twips * DotsPerInchY() / kTwipsPerInch));
}

double PixelsToTwipsX(double pixels) {
    return pixels * kTwipsPerInch / DotsPerInchX();
}

double PixelsToTwipsY(double pixels) {
    return pixels * kTwipsPerInch / DotsPerInchY();
}

}  // namespace tablemill
