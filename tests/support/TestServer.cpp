/*
 * Finds the sandbox MariaDB server from TABLEMILL_TEST_* variables or the sandbox's env file,
 * caches its address and builds profiles and connection strings from it. ScratchDatabase creates a
 * uniquely named database over an administrative connection that selects no database. It opens its
 * own session on first use, and drops the database when it is destroyed, ignoring any failure.
 */
#include "TestServer.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>
#include <stdexcept>

namespace tablemill::test {

namespace {

// Reads `export NAME=value` lines (value optionally in single quotes) of the sandbox's env file.
QString ReadEnvFileValue(const QString& path, const QString& name) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QRegularExpression line(QStringLiteral("^export ([A-Z_]+)=(.*)$"));
    while (!file.atEnd()) {
        const QString text = QString::fromUtf8(file.readLine()).trimmed();
        const auto m = line.match(text);
        if (!m.hasMatch() || m.captured(1) != name) continue;
        QString value = m.captured(2);
        // Strips one pair of enclosing single quotes, so 'a b' gives a b; a lone quote is kept
        // because the size must be at least 2.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) &&
            value.endsWith(QLatin1Char('\''))) {
            value = value.mid(1, value.size() - 2);
        }
        return value;
    }
    return {};
}

QString Setting(const char* name) {
    const QByteArray fromEnv = qgetenv(name);
    // A non-empty variable wins; an empty one counts as unset and falls through to the env file.
    if (!fromEnv.isEmpty()) return QString::fromUtf8(fromEnv);
    QString envFile = QString::fromUtf8(qgetenv("TABLEMILL_SANDBOX_ENV"));
#ifdef TABLEMILL_SANDBOX_ENV_FILE
    // A build-time default path, used only when the variable gives none.
    if (envFile.isEmpty()) envFile = QStringLiteral(TABLEMILL_SANDBOX_ENV_FILE);
#endif
    return ReadEnvFileValue(envFile, QString::fromLatin1(name));
}

}  // namespace

const ServerAddress& TestServerAddress() {
    // Initialised once on first use; if the lambda throws, the next call tries again, as the
    // language requires for static locals.
    static const ServerAddress address = [] {
        ServerAddress a{Setting("TABLEMILL_TEST_HOST"), Setting("TABLEMILL_TEST_PORT"),
                        Setting("TABLEMILL_TEST_USER"), Setting("TABLEMILL_TEST_PASSWORD"),
                        Setting("TABLEMILL_TEST_SOCKET")};
        if (a.port.isEmpty()) {
            throw std::runtime_error(
                "No test server: run the tests through ctest, or start scripts/mariadb-sandbox "
                "and export its env file");
        }
        return a;
    }();
    return address;
}

ConnectionProfile ProfileFor(const QString& database) {
    const ServerAddress& a = TestServerAddress();
    // Brace order follows ConnectionProfile: host, user, password, database, port.
    return {a.host, a.user, a.password, database, a.port};
}

QString ConnectionStringFor(const QString& database, ConnectionStringStyle style) {
    return BuildConnectionString(ProfileFor(database), style);
}

ScratchDatabase::ScratchDatabase(const QString& hint) {
    // Twelve characters of a fresh UUID, so hint "t" gives names like "tm_t_" plus twelve
    // characters, which keeps parallel tests apart.
    const QString unique = QUuid::createUuid().toString(QUuid::Id128).left(12);
    name_ = QStringLiteral("tm_%1_%2").arg(hint, unique);
    DatabaseSession admin;
    // An empty database name connects without selecting a database, which creating a new database
    // requires.
    admin.open(ConnectionStringFor(QString()));
    admin.execute(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(name_));
}

ScratchDatabase::~ScratchDatabase() {
    try {
        // Closes this object's own session before the drop is run.
        session_.reset();
        DatabaseSession admin;
        admin.open(ConnectionStringFor(QString()));
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name_));
    } catch (...) {
        // The server may be down on purpose at the end of a fault test; nothing to clean then.
    }
}

DatabaseSession& ScratchDatabase::session() {
    if (!session_) {
        session_ = std::make_unique<DatabaseSession>();
        session_->open(connectionString());
    }
    return *session_;
}

void ScratchDatabase::exec(const QString& sql) {
    session().execute(sql);
}

QStringList ScratchDatabase::column(const QString& sql) {
    RowSet rows = session().query(sql, ResultMode::Buffered);
    QStringList values;
    for (; !rows.eof(); rows.moveNext()) {
        const FieldValue v = rows.field(0);
        // NULL becomes the literal text "NULL", so it can be told apart from an empty string.
        values.append(v.isNull() ? QStringLiteral("NULL") : v.text());
    }
    return values;
}

QString ScratchDatabase::scalar(const QString& sql) {
    const QStringList values = column(sql);
    // An empty result gives a null QString, which differs from the text "NULL".
    return values.isEmpty() ? QString() : values.first();
}

QStringList ScratchDatabase::tables() {
    return column(QStringLiteral("SHOW TABLES"));
}

}  // namespace tablemill::test
