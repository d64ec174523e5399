/*
 * Reads a MySQL option file line by line and keeps only the keys of its [client] group,
 * lower-cased and with dashes. A file that cannot be opened is reported in `error` rather than
 * thrown. Unquoted strips a matching pair of quotes or a trailing comment from each value.
 */
#include "OptionFile.h"

#include <QFile>

namespace tablemill::cli {

namespace {

QString Unquoted(QString value) {
    value = value.trimmed();
    // Only a matching pair is stripped, and a quoted value returns before the comment check, so "a
    // #b" in quotes keeps its hash.
    if (value.size() >= 2 &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front()) {
        return value.mid(1, value.size() - 2);
    }
    // An unquoted value ends at a comment.
    const qsizetype hash = value.indexOf(QLatin1String(" #"));
    // Only " #" counts as a comment, so pa#ss is kept whole, while x #note gives x.
    return hash < 0 ? value : value.left(hash).trimmed();
}

}  // namespace

OptionFile ReadOptionFile(const QString& path) {
    OptionFile options;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        options.error = QStringLiteral("the defaults file %1 cannot be read (%2)")
                            .arg(path, file.errorString());
        return options;
    }
    bool inClient = false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) ||
            line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // A header for any other group turns collection off until the next [client]. Lines
            // before the first header are ignored.
            inClient = line.compare(QLatin1String("[client]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inClient) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        QString key = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
        key.replace(QLatin1Char('_'), QLatin1Char('-'));
        // A bare key such as no-beep is stored with an empty value. A key seen twice keeps its
        // last value, because insert replaces.
        options.client.insert(key, eq < 0 ? QString() : Unquoted(line.mid(eq + 1)));
    }
    return options;
}

}  // namespace tablemill::cli
