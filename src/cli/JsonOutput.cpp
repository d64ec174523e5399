/*
 * Builds the small JSON objects that commands print under --json. DatabaseJson and ErrorJson
 * return pieces that a caller nests in the object it hands to PrintJson.
 */
#include "JsonOutput.h"

#include <QJsonDocument>
#include <cstdio>

#include "RunProfiles.h"

namespace tablemill::cli {

void PrintJson(const QJsonObject& document) {
    const QByteArray text = QJsonDocument(document).toJson(QJsonDocument::Indented);
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    // The flush happens at once, so the document has left stdio's buffer even if a later signal
    // ends the program with _exit.
    std::fflush(stdout);
}

QJsonObject DatabaseJson(Side side, const ConnectionProfile& profile) {
    return {{QStringLiteral("side"), static_cast<int>(side)},
            {QStringLiteral("server"), ServerText(profile)}};
}

QJsonObject ErrorJson(unsigned number, const QString& message) {
    return {{QStringLiteral("number"), static_cast<int>(number)},
            {QStringLiteral("message"), message}};
}

}  // namespace tablemill::cli
