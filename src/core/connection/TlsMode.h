#pragma once

#include <QString>
#include <optional>

namespace tablemill {

// How a connection uses TLS, as MySQL's own clients name the modes (--ssl-mode).
enum class TlsMode {
    Preferred,      // encrypted when the server offers it, plain text when it does not
    Required,       // encrypted or refused; the certificate is not checked
    VerifyCa,       // encrypted, and the certificate signed by the given authority
    VerifyIdentity  // as VerifyCa, and issued for the host name connected to
};

inline const QString kTlsModeNames =
    QStringLiteral("PREFERRED, REQUIRED, VERIFY_CA or VERIFY_IDENTITY");

// The mode a profile's ssl-mode text names, in any case. An empty text is PREFERRED, or
// VERIFY_CA when a certificate authority is given (as MySQL's clients take --ssl-ca alone).
// Nothing for an unknown text.
std::optional<TlsMode> ParseTlsMode(const QString& text, bool caGiven);

}  // namespace tablemill
