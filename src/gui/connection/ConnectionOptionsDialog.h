#pragma once

#include <QDialog>
#include <QHash>

#include "connection/ProfileSettings.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;

namespace tablemill {

class SettingsStore;

// "Connection options" of one profile: Unix socket, TLS mode and certificate authority, an SSH
// tunnel (host, port, user, key file or password, the key's passphrase) and compression. OK
// saves them under the profile's settings keys; Cancel leaves them as they were.
class ConnectionOptionsDialog : public QDialog {
    Q_OBJECT

  public:
    ConnectionOptionsDialog(SettingsStore& settings, Side side, QWidget* parent);

    // The field of one option (SslMode and Compress excepted), for tests and the window.
    QLineEdit* field(ProfileField option) const { return fields_.value(option); }
    QComboBox* tlsMode() const { return tlsMode_; }
    QCheckBox* compression() const { return compression_; }
    // Saves every option; false when the settings could not be written.
    bool save();

  private:
    QLineEdit* addField(ProfileField option, const QString& label, bool secret = false);
    QString value(ProfileField option) const;

    SettingsStore& settings_;
    Side side_;
    QHash<ProfileField, QLineEdit*> fields_;
    QComboBox* tlsMode_;
    QCheckBox* compression_;
    QFormLayout* form_;
};

// What the panel of a profile adds to its caption while a socket or a tunnel carries its
// connection ("" when neither): " - socket /run/mysqld/mysqld.sock", " - SSH via host".
QString RouteCaption(const ConnectionProfile& profile);

}  // namespace tablemill
