/*
 * Creates the three checkable send choices on the window, loads their state from the settings
 * store and saves every change back to it, then turns their checks into SendOptions. The
 * constructor makes each action only once, and addTo puts those same three actions into each
 * list's context menu, so a tick made in one list shows in the other as well.
 */
#include "SendChoices.h"

#include <QAction>
#include <QWidget>

#include "connection/SettingsStore.h"

namespace tablemill {

SendChoices::SendChoices(SettingsStore& settings, QWidget& window)
    : settings_(settings),
      withKeys_(makeItem(window, "SendWithKeys", QStringLiteral("Send with keys and indexes"),
                         kSendWithKeysKey)),
      changesOnly_(makeItem(window, "SendChangesOnly", QStringLiteral("Send changes only"),
                            kSendChangesOnlyKey)),
      verify_(makeItem(window, "SendAndVerify", QStringLiteral("Send and verify"),
                       kSendAndVerifyKey)) {}

QAction* SendChoices::makeItem(QWidget& window, const char* name, const QString& text,
                               const QString& key) {
    auto* item = new QAction(text, &window);
    item->setObjectName(QLatin1String(name));
    item->setCheckable(true);
    // Only the stored text "1" counts as checked; a missing key falls back to "0", and any other
    // value also reads as unchecked.
    item->setChecked(settings_.GetSetting(kSettingsApplication, kSettingsSection, key,
                                          QStringLiteral("0")) == QLatin1String("1"));
    // Saved on every change, as the login screen's fields are; a save that fails leaves the
    // choice in force until the program ends.
    QObject::connect(item, &QAction::toggled, item, [this, key](bool checked) {
        settings_.SaveSetting(kSettingsApplication, kSettingsSection, key,
                              checked ? QStringLiteral("1") : QStringLiteral("0"));
    });
    return item;
}

void SendChoices::addTo(QWidget& list) const {
    list.setContextMenuPolicy(Qt::ActionsContextMenu);
    list.addAction(withKeys_);
    list.addAction(changesOnly_);
    list.addAction(verify_);
}

SendOptions SendChoices::options() const {
    SendOptions options;
    // "Send with keys and indexes" selects SendStructure::Full, and "Send changes only" sets sync.
    options.structure = withKeys_->isChecked() ? SendStructure::Full : SendStructure::Default;
    options.verify = verify_->isChecked();
    options.sync = changesOnly_->isChecked();
    return options;
}

}  // namespace tablemill
