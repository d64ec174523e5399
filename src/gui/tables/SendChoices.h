#pragma once

#include <QString>

#include "tables/SendTables.h"

class QAction;
class QWidget;

namespace tablemill {

class SettingsStore;

// The settings keys of the choices; a file without them (an older one) means they are off.
inline const QString kSendWithKeysKey = QStringLiteral("SendWithKeys");
inline const QString kSendAndVerifyKey = QStringLiteral("SendAndVerify");
inline const QString kSendChangesOnlyKey = QStringLiteral("SendChangesOnly");

// The tables screen's send choices, "Send with keys and indexes", "Send changes only" (a
// table the other database has gets only the rows that differ) and "Send and verify":
// checkable items of a context menu on each list, one state for both, remembered in the
// settings file, and used by both Send buttons.
class SendChoices {
  public:
    // The items belong to `window`.
    SendChoices(SettingsStore& settings, QWidget& window);

    // Offers the choices in `list`'s context menu.
    void addTo(QWidget& list) const;
    SendOptions options() const;

  private:
    QAction* makeItem(QWidget& window, const char* name, const QString& text, const QString& key);

    SettingsStore& settings_;
    QAction* withKeys_;
    QAction* changesOnly_;
    QAction* verify_;
};

}  // namespace tablemill
