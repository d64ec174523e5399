#pragma once

#include <QHash>
#include <QString>

namespace tablemill::cli {

// The [client] group of a MySQL option file (--defaults-file), as the MySQL clients read it:
// "key=value" or a bare "key" per line, "#" and ";" start comments, values may be quoted, and
// "_" and "-" are the same in a key. Keys are returned with "-".
struct OptionFile {
    QHash<QString, QString> client;
    QString error;  // why the file cannot be used; empty when it can
};

OptionFile ReadOptionFile(const QString& path);

}  // namespace tablemill::cli
