#pragma once

#include <QString>

// The fixed location texts that the error box names for each trapped routine. They carry the
// routine's build dates, which never change with the current date.
namespace tablemill::location {

// TestConnection uses this text for Side::One and the next one for Side::Two.
inline const QString kForm1TestConnection1 =
    QStringLiteral("in Tablemill11/7/2013.Form1.PushButton3_Click ");
inline const QString kForm1TestConnection2 =
    QStringLiteral("in Tablemill11/7/2013.Form1.PushButton1_Click ");
// Used by the trap of the login screen's Next button, as in ErrorTrap's own example.
inline const QString kForm1Next = QStringLiteral("in Tablemill11/7/2013.Form1.PushButton2_Click ");
inline const QString kForm1Help = QStringLiteral("in Tablemill11/7/2013.Form1.PushButton4_Click ");

inline const QString kForm2SelectAll1 =
    QStringLiteral("in Tablemill11/7/201310/24/2013.Form2.PushButton1_Click ");
inline const QString kForm2DeselectAll1 =
    QStringLiteral("in Tablemill11/7/201310/24/2013.Form2.PushButton2_Click ");
inline const QString kForm2SendTo2 =
    QStringLiteral("in Tablemill11/7/201310/24/2013.Form2.PushButton3_Click ");
inline const QString kForm2Delete1 =
    QStringLiteral("in Tablemill11/7/201310/24/2013.Form2.PushButton4_Click ");
inline const QString kForm2Rename1 =
    QStringLiteral("in Tablemill11/7/201310/24/2013.Form2.PushButton5_Click ");
inline const QString kForm2SelectAll2 =
    QStringLiteral("in Tablemill11/7/201310/24/2013.Form2.PushButton6_Click ");
inline const QString kForm2DeselectAll2 =
    QStringLiteral("in Tablemill11/7/201310/24/2013.Form2.PushButton7_Click ");
inline const QString kForm2SendTo1 =
    QStringLiteral("in Tablemill11/7/201310/24/2013.Form2.PushButton8_Click ");
inline const QString kForm2Delete2 =
    QStringLiteral("in Tablemill11/7/201310/24/2013.Form2.PushButton9_Click ");
inline const QString kForm2Rename2 =
    QStringLiteral("in Tablemill11/7/201310/24/2013.Form2.PushButton10_Click ");
inline const QString kForm2Back =
    QStringLiteral("in Tablemill11/7/201310/24/2013.Form2.PushButton11_Click ");
inline const QString kForm2Help = QStringLiteral("in Tablemill11/7/2013.Form2.PushButton12_Click ");

inline const QString kAddTablesToMySQLList =
    QStringLiteral("in Tablemill11/7/2013.MySQL.AddTablesToMySQLList ");

}  // namespace tablemill::location
