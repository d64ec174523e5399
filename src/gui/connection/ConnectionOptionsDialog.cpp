/*
 * Builds one profile's options dialog as a single form. Each text option is a line edit filled
 * from its stored setting and kept in a map by option, while TLS mode and compression get a combo
 * box and a check box. value() reads whichever widget holds an option, and save() compares it with
 * the stored text and writes only what changed. RouteCaption turns a profile's socket and tunnel
 * settings into the panel's caption suffix.
 */
#include "ConnectionOptionsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "connection/SettingsStore.h"

namespace tablemill {

namespace {

// An absent key reads as an empty string, the same as an option left blank.
QString Stored(const SettingsStore& settings, Side side, ProfileField option) {
    return settings.GetSetting(kSettingsApplication, kSettingsSection,
                               ProfileSettingsKey(side, option), QString());
}

QLabel* Heading(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

// An SSH host wins over a socket, and a socket over a server path: sshUser deploy and sshHost
// bastion give " - SSH via deploy@bastion"; with neither set, a server "/tmp/mysql.sock" gives
// just " - socket".
QString RouteCaption(const ConnectionProfile& p) {
    if (!p.sshHost.isEmpty()) {
        const QString user = p.sshUser.isEmpty() ? QString() : p.sshUser + QLatin1Char('@');
        return QStringLiteral(" - SSH via %1%2").arg(user, p.sshHost);
    }
    if (!p.socket.isEmpty()) return QStringLiteral(" - socket %1").arg(p.socket);
    if (p.server.startsWith(u'/')) return QStringLiteral(" - socket");
    return {};
}

ConnectionOptionsDialog::ConnectionOptionsDialog(SettingsStore& settings, Side side,
                                                 QWidget* parent)
    : QDialog(parent), settings_(settings), side_(side), form_(new QFormLayout) {
    setObjectName(QStringLiteral("ConnectionOptions"));
    setWindowTitle(QStringLiteral("Connection options of MySQL #%1").arg(static_cast<int>(side)));
    form_->addRow(Heading(QStringLiteral("Server")));
    addField(ProfileField::Socket, QStringLiteral("Unix socket:"))
        ->setPlaceholderText(QStringLiteral("instead of the server and port"));
    tlsMode_ = new QComboBox;
    tlsMode_->setObjectName(QStringLiteral("SslMode"));
    // The empty first entry stands for no mode set and is the one selected after filling.
    tlsMode_->addItems({QString(), QStringLiteral("PREFERRED"), QStringLiteral("REQUIRED"),
                        QStringLiteral("VERIFY_CA"), QStringLiteral("VERIFY_IDENTITY")});
    // Upper-casing lets a stored "required" select REQUIRED; a text matching no entry leaves the
    // empty entry selected.
    tlsMode_->setCurrentText(Stored(settings, side, ProfileField::SslMode).toUpper());
    form_->addRow(QStringLiteral("TLS mode:"), tlsMode_);
    addField(ProfileField::SslCa, QStringLiteral("CA file:"));
    compression_ = new QCheckBox(QStringLiteral("Compress the protocol (slow links)"));
    compression_->setObjectName(QStringLiteral("Compress"));
    // Only the exact text "1" checks the box.
    compression_->setChecked(Stored(settings, side, ProfileField::Compress) == u"1");
    form_->addRow(QString(), compression_);
    form_->addRow(Heading(QStringLiteral("SSH tunnel")));
    addField(ProfileField::SshHost, QStringLiteral("SSH host:"))
        ->setPlaceholderText(QStringLiteral("empty: no tunnel; a name of ~/.ssh/config works"));
    addField(ProfileField::SshPort, QStringLiteral("SSH port:"))
        ->setPlaceholderText(QStringLiteral("~/.ssh/config's, or 22"));
    addField(ProfileField::SshUser, QStringLiteral("SSH user:"))
        ->setPlaceholderText(QStringLiteral("~/.ssh/config's, or your own"));
    addField(ProfileField::SshKey, QStringLiteral("Private key file:"))
        ->setPlaceholderText(QStringLiteral("empty: the SSH agent, ~/.ssh/config's or ~/.ssh's"));
    addField(ProfileField::SshPassphrase, QStringLiteral("Key passphrase:"), true);
    addField(ProfileField::SshPassword, QStringLiteral("SSH password:"), true);
    auto* note = new QLabel(QStringLiteral(
        "Server and port on the login screen are then as the SSH host sees them. The SSH host "
        "is looked up in your ~/.ssh/config (HostName, Port, User, IdentityFile, ProxyJump) as "
        "ssh does; a port, user or key set here wins over it. Host keys in your "
        "~/.ssh/known_hosts are trusted without a question."));
    note->setWordWrap(true);
    form_->addRow(note);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Installing this layout on the dialog reparents every field and label into it, so the dialog
    // owns them.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form_);
    layout->addWidget(buttons);
    setMinimumWidth(460);
}

QLineEdit* ConnectionOptionsDialog::addField(ProfileField option, const QString& label,
                                             bool secret) {
    // Each text option shows its stored value on opening, so an untouched field compares as
    // unchanged on save.
    auto* edit = new QLineEdit(Stored(settings_, side_, option));
    edit->setObjectName(ProfileSettingsKey(Side::One, option));  // "MySshHost", for tests
    // Kept as the profile's password is: masked on screen, plain in the owner-only file.
    if (secret) edit->setEchoMode(QLineEdit::Password);
    form_->addRow(label, edit);
    fields_.insert(option, edit);
    return edit;
}

QString ConnectionOptionsDialog::value(ProfileField option) const {
    if (option == ProfileField::SslMode) return tlsMode_->currentText();
    // An unchecked box yields an empty string, not "0", so it matches an absent key.
    if (option == ProfileField::Compress)
        return compression_->isChecked() ? QStringLiteral("1") : QString();
    return fields_.value(option)->text();
}

bool ConnectionOptionsDialog::save() {
    // Options are written one by one; the first failed write returns false at once, leaving the
    // ones before it saved and the ones after it unwritten.
    for (ProfileField option : kConnectionOptions) {
        const QString now = value(option);
        // Keys of an older file stay absent until an option is set.
        if (now == Stored(settings_, side_, option)) continue;
        if (!SaveProfileField(settings_, side_, option, now)) return false;
    }
    return true;
}

}  // namespace tablemill
