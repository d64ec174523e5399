#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace tablemill {

class Windows;

inline const QString kHomePage = QStringLiteral("https://www.brindlewick.example/");

// What the login screen's load runs, in order: skin, centring, caption and icon, the home-page
// draw, the splash, the hand pointer, the restored profiles, and the automatic move to the
// tables screen.
void StartUpSequence(Windows& windows);

// A number from 1 to 100 from a generator seeded with the seconds since midnight.
int DrawFromTimeOfDay();

// Opens the maker's home page when the draw gives 7: one start in a hundred.
void MaybeOpenHomePage(const std::function<int()>& draw,
                       const std::function<void(const QUrl&)>& openUrl);

// When server #1 is filled in and both profiles answer the silent probe, runs "Next >".
// Returns whether it did.
bool AutoAdvance(Windows& windows);

}  // namespace tablemill
