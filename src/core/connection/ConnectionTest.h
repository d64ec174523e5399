#pragma once

#include "ConnectionProfile.h"

namespace tablemill {

class UserInterface;

inline const QString kConnectionSuccessful = QStringLiteral("Connection successful.");
inline const QString kCouldNotConnect = QStringLiteral(
    "Could not connect. Please check with your administrator. Make sure you are allowed to "
    "connect to your database remotely and not just through web-based control panels.");

// "Test Connection" of one panel of the login screen (PushButton3_Click for #1,
// PushButton1_Click for #2): opens one session with the profile and says whether it opened.
void TestConnection(UserInterface& ui, const ProfileSource& profiles, Side side);

}  // namespace tablemill
