#pragma once

#include "ConnectionProfile.h"

namespace tablemill {

class UserInterface;

inline const QString kConnectionSuccessful = QStringLiteral("Connection successful.");
inline const QString kCouldNotConnect = QStringLiteral(
    "Could not connect. Please check with your administrator. Make sure you are allowed to "
    "connect to your database remotely and not just through web-based control panels.");

// What opening one session with a profile found out.
struct ConnectionProbe {
    bool connected = false;
    unsigned errorNumber = 0;  // when not connected: the server's or client library's error
    QString errorText;
    QString serverVersion;  // when connected
    QString tlsCipher;      // when connected over TLS; empty for plain text
};

// Opens one session with the profile of `side` and says what happened, the failure's number
// and text included (the connection test of the login screen keeps them to itself).
ConnectionProbe ProbeConnection(const ProfileSource& profiles, Side side);

// The details of a failed test: the failure's text and its number, "Access denied ... (1045)".
QString ConnectionFailureDetails(unsigned number, const QString& text);

// "Test Connection" of one panel of the login screen (PushButton3_Click for #1,
// PushButton1_Click for #2): opens one session with the profile and says whether it opened; a
// failure's own reason goes in the box's details.
void TestConnection(UserInterface& ui, const ProfileSource& profiles, Side side);

}  // namespace tablemill
