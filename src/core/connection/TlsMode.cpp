/*
 * Maps a profile's ssl-mode text to a TlsMode, ignoring case: "verify_ca" gives VerifyCa, and any
 * unlisted text gives nothing.
 */
#include "TlsMode.h"

namespace tablemill {

std::optional<TlsMode> ParseTlsMode(const QString& text, bool caGiven) {
    if (text.isEmpty()) return caGiven ? TlsMode::VerifyCa : TlsMode::Preferred;
    const QString name = text.toUpper();
    if (name == QLatin1String("PREFERRED")) return TlsMode::Preferred;
    if (name == QLatin1String("REQUIRED")) return TlsMode::Required;
    if (name == QLatin1String("VERIFY_CA")) return TlsMode::VerifyCa;
    if (name == QLatin1String("VERIFY_IDENTITY")) return TlsMode::VerifyIdentity;
    return std::nullopt;
}

}  // namespace tablemill
