#pragma once

#include <QJsonObject>

#include "connection/ConnectionProfile.h"

namespace tablemill::cli {

// Writes one JSON document on standard output.
void PrintJson(const QJsonObject& document);

// {"side": 1, "server": "host:3306/db"}, with more keys added by the caller.
QJsonObject DatabaseJson(Side side, const ConnectionProfile& profile);
// {"number": 1045, "message": "Access denied ..."}
QJsonObject ErrorJson(unsigned number, const QString& message);

}  // namespace tablemill::cli
