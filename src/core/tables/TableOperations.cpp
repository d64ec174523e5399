#include "TableOperations.h"

#include "TableList.h"
#include "app/ErrorTrap.h"
#include "app/LocationTexts.h"
#include "app/UserInterface.h"
#include "connection/DatabaseSession.h"
#include "transfer/SqlText.h"

namespace tablemill {

namespace {

void Say(UserInterface& ui, const QString& text) {
    ui.messageBox(text, kAppTitle, Buttons::Ok, Icon::None);
}

// Side #1 reads the name after the open and removes the entry before the close; its statement
// has no semicolon.
void DeleteTables1(UserInterface& ui, const ProfileSource& profiles, TableList& list) {
    ErrorTrap trap(ui, location::kForm2Delete1);
    // Steps 100 to 104 create the session (and two row sets nothing uses); none can fail.
    DatabaseSession session;
    session.setSide(Side::One);
    if (trap.test(106, [&] { return list.currentIndex() == -1; })) {
        trap.step(128, [&] { Say(ui, kPleaseSelectATable); });
        return;
    }
    trap.step(108, [&] { ui.setPointer(Pointer::Busy); });
    int count = 0;
    trap.step(110, [&] { count = list.count(); });
    // Downwards, so removing an entry leaves the indexes still to visit where they were.
    for (int i = count - 1; i >= 0; --i) {
        if (!trap.test(112, [&] { return list.isSelected(i); })) continue;
        trap.step(114, [&] {
            session.open(
                profiles.connectionString(Side::One, ConnectionStringStyle::UserBeforeDatabase));
        });
        QString name;
        trap.step(116, [&] { name = list.text(i); });
        const bool dropped = trap.step(
            118, [&] { session.execute(QStringLiteral("DROP TABLE ") + QuoteIdentifier(name)); });
        // A table the server did not drop is still there, so it keeps its entry.
        if (dropped) trap.step(120, [&] { list.removeAt(i); });
        trap.step(122, [&] { session.close(); });
    }
    trap.step(126, [&] { ui.setPointer(Pointer::Default); });
}

// Side #2 closes before it removes the entry; its statement ends with a semicolon.
void DeleteTables2(UserInterface& ui, const ProfileSource& profiles, TableList& list) {
    ErrorTrap trap(ui, location::kForm2Delete2);
    DatabaseSession session;  // step 100, which cannot fail
    session.setSide(Side::Two);
    if (trap.test(102, [&] { return list.currentIndex() == -1; })) {
        trap.step(122, [&] { Say(ui, kPleaseSelectATable); });
        return;
    }
    trap.step(104, [&] { ui.setPointer(Pointer::Busy); });
    int count = 0;
    trap.step(106, [&] { count = list.count(); });
    for (int i = count - 1; i >= 0; --i) {
        if (!trap.test(108, [&] { return list.isSelected(i); })) continue;
        trap.step(110, [&] {
            session.open(
                profiles.connectionString(Side::Two, ConnectionStringStyle::MixedCaseDriver));
        });
        const bool dropped = trap.step(112, [&] {
            session.execute(QStringLiteral("DROP TABLE ") + QuoteIdentifier(list.text(i)) +
                            QLatin1Char(';'));
        });
        trap.step(114, [&] { session.close(); });
        if (dropped) trap.step(116, [&] { list.removeAt(i); });
    }
    trap.step(120, [&] { ui.setPointer(Pointer::Default); });
}

}  // namespace

void DeleteTables(UserInterface& ui, const ProfileSource& profiles, TableList& list, Side side) {
    if (side == Side::One)
        DeleteTables1(ui, profiles, list);
    else
        DeleteTables2(ui, profiles, list);
}

void RenameTable(UserInterface& ui, const ProfileSource& profiles, TableList& list, Side side) {
    ErrorTrap trap(ui, side == Side::One ? location::kForm2Rename1 : location::kForm2Rename2);
    DatabaseSession session;  // step 100, which cannot fail
    session.setSide(side);
    if (trap.test(102, [&] { return list.currentIndex() == -1; })) {
        trap.step(140, [&] { Say(ui, kPleaseSelectATable); });
        return;
    }
    QString oldName;
    int oldIndex = -1;
    int selectedCount = 0;
    int count = 0;
    trap.step(104, [&] { count = list.count(); });
    for (int i = 0; i < count; ++i) {
        if (!trap.test(106, [&] { return list.isSelected(i); })) continue;
        trap.step(108, [&] { oldName = list.text(i); });
        oldIndex = i;     // step 110
        ++selectedCount;  // step 112
    }
    if (trap.test(116, [&] { return selectedCount != 1; })) {
        trap.step(138, [&] { Say(ui, kSelectJustOneToRename); });
        return;
    }
    QString newName;
    trap.step(118, [&] {
        newName = ui.inputBox(QStringLiteral("Enter new name of ") + oldName + QLatin1Char(':'),
                              kAppTitle, oldName);
    });
    if (trap.test(120, [&] { return newName.isEmpty(); })) return;  // cancelled
    trap.step(122, [&] { ui.setPointer(Pointer::Busy); });
    const QString statement = QStringLiteral("RENAME TABLE ") + QuoteIdentifier(oldName) +
                              QStringLiteral(" TO ") + QuoteIdentifier(newName);  // step 124
    trap.step(126, [&] {
        session.open(profiles.connectionString(side, ConnectionStringStyle::Standard));
    });
    const bool renamed = trap.step(128, [&] { session.execute(statement); });
    trap.step(130, [&] { session.close(); });
    // The list follows the database: after a refused rename the table keeps its old name.
    if (renamed) {
        trap.step(132, [&] { list.removeAt(oldIndex); });
        trap.step(134, [&] { list.append(newName); });
    }
    trap.step(136, [&] { ui.setPointer(Pointer::Default); });
}

void SetAllSelected(UserInterface& ui, TableList& list, Side side, bool selected) {
    const bool one = side == Side::One;
    ErrorTrap trap(ui, selected
                           ? (one ? location::kForm2SelectAll1 : location::kForm2SelectAll2)
                           : (one ? location::kForm2DeselectAll1 : location::kForm2DeselectAll2));
    int count = 0;
    trap.step(100, [&] { count = list.count(); });
    if (count > 0) trap.step(102, [&] { list.setAllSelected(selected); });
}

}  // namespace tablemill
