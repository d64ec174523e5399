#pragma once

#include <QString>

namespace tablemill::cli {

// "512 B", "1.5 KiB", "12.3 MiB", "4.0 GiB".
QString Bytes(qint64 bytes);
// "0.4 s", "12.3 s", "2 min 05 s".
QString Duration(qint64 milliseconds);
// "0:42", "12:05", "1:02:03": a countdown.
QString Clock(qint64 seconds);

}  // namespace tablemill::cli
