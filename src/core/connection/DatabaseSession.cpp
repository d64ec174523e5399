// The only file that talks to MariaDB Connector/C directly.
#include "DatabaseSession.h"

#include <mysql.h>

#include <QByteArrayView>
#include <utility>

#include "ConnectionString.h"
#include "DatabaseError.h"
#include "SessionRoute.h"
#include "SshTunnel.h"
#include "TlsMode.h"

namespace tablemill {

namespace {

// Client error numbers: 2000 for failures this file finds itself, 2026 for a connection that lacks
// the TLS its mode demands.
constexpr unsigned kClientError = 2000;  // CR_UNKNOWN_ERROR
constexpr unsigned kTlsRequired = 2026;  // CR_SSL_CONNECTION_ERROR

[[noreturn]] void ThrowClientError(const QString& message) {
    throw DatabaseError(kClientError, message);
}

// An empty port yields 0, which the client library takes as its default, and "0" also passes
// through as 0; text such as "abc" or "70000" throws.
unsigned int ParsePort(const QString& text) {
    if (text.isEmpty()) return 0;  // the client library's default port
    bool ok = false;
    const uint port = text.toUInt(&ok);
    if (!ok || port > 65535) ThrowClientError(QStringLiteral("Invalid port: %1").arg(text));
    return port;
}

// Empty texts mean "not given" to the client library.
QByteArray OrNull(const QString& text) {
    // A default QByteArray is null, and Ptr turns a null array into a null pointer; nonempty text
    // becomes its UTF-8 bytes.
    return text.isEmpty() ? QByteArray() : text.toUtf8();
}
// The array must outlive every call that uses the pointer, which is why connect keeps each one in
// a named local.
const char* Ptr(const QByteArray& bytes) {
    return bytes.isNull() ? nullptr : bytes.constData();
}

// Only BIT and GEOMETRY are always binary. The string and blob types count as binary only under
// charset number 63, and every other type, numbers and dates say, is text.
bool IsBinaryData(const MYSQL_FIELD& f) {
    switch (f.type) {
        case MYSQL_TYPE_BIT:
        case MYSQL_TYPE_GEOMETRY:
            return true;
        case MYSQL_TYPE_STRING:
        case MYSQL_TYPE_VAR_STRING:
        case MYSQL_TYPE_VARCHAR:
        case MYSQL_TYPE_TINY_BLOB:
        case MYSQL_TYPE_BLOB:
        case MYSQL_TYPE_MEDIUM_BLOB:
        case MYSQL_TYPE_LONG_BLOB:
            return f.charsetnr == 63;
        default:
            return false;
    }
}

}  // namespace

// State of one result. It borrows the session's MYSQL handle and tunnel, so the session must stay
// open while a row set is read; the result is freed when the row set closes or is destroyed.
struct RowSet::Impl {
    struct ResultFree {
        void operator()(MYSQL_RES* res) const { mysql_free_result(res); }
    };
    MYSQL* mysql = nullptr;
    const SshTunnel* tunnel = nullptr;
    std::optional<Side> side;
    std::unique_ptr<MYSQL_RES, ResultFree> result;
    bool streamed = false;
    MYSQL_ROW row = nullptr;
    unsigned long* lengths = nullptr;
    std::vector<ColumnInfo> columns;

    // Moves to the next row and its lengths. A null row ends the set. Only a streamed result can
    // also have failed there, since its rows come over the network one by one, so mysql_errno
    // tells the two apart and a failure throws with the session's side.
    void fetch() {
        row = mysql_fetch_row(result.get());
        if (row) {
            lengths = mysql_fetch_lengths(result.get());
            return;
        }
        lengths = nullptr;
        if (streamed && mysql_errno(mysql) != 0) {
            throw DatabaseError(
                mysql_errno(mysql),
                WithTunnelNote(tunnel, QString::fromUtf8(mysql_error(mysql)), false), side);
        }
    }
};

namespace {
[[noreturn]] void ThrowClosed() {
    throw DatabaseError(3704,
                        QStringLiteral("Operation is not allowed when the object is closed."));
}
}  // namespace

RowSet::RowSet() = default;
RowSet::RowSet(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RowSet::~RowSet() = default;
RowSet::RowSet(RowSet&&) noexcept = default;
RowSet& RowSet::operator=(RowSet&&) noexcept = default;

// A row set with no result, from a statement that returned no rows, is at its end from the start.
bool RowSet::eof() const {
    if (!impl_) ThrowClosed();
    return !impl_->result || impl_->row == nullptr;
}

// Moving past the last row is an error, not a no-op.
void RowSet::moveNext() {
    if (eof()) throw DatabaseError(kClientError, QStringLiteral("There is no current row."));
    impl_->fetch();
}

// A streamed result gives -1 because its row count is unknown until every row is read; a buffered
// one holds all its rows and reports the exact count.
qint64 RowSet::recordCount() const {
    if (!impl_) ThrowClosed();
    if (!impl_->result) return 0;
    if (impl_->streamed) return -1;
    return static_cast<qint64>(mysql_num_rows(impl_->result.get()));
}

// A closed row set reports 0 columns rather than throwing, so column() then throws its range error
// for any index.
int RowSet::fieldCount() const {
    return impl_ ? static_cast<int>(impl_->columns.size()) : 0;
}

const ColumnInfo& RowSet::column(int index) const {
    if (index < 0 || index >= fieldCount()) {
        throw DatabaseError(kClientError,
                            QStringLiteral("Column index out of range: %1").arg(index));
    }
    return impl_->columns[static_cast<size_t>(index)];
}

// The bytes point into the client library's row buffer, so a caller must copy them before the row
// set moves on or closes; a SQL NULL gives a null pointer.
FieldValue RowSet::field(int index) const {
    if (eof()) throw DatabaseError(kClientError, QStringLiteral("There is no current row."));
    if (index < 0 || index >= fieldCount()) {
        throw DatabaseError(kClientError,
                            QStringLiteral("Column index out of range: %1").arg(index));
    }
    const auto i = static_cast<size_t>(index);
    return {impl_->row[i], impl_->lengths[i]};
}

// Closing twice throws. After close, every call except isOpen and fieldCount throws.
void RowSet::close() {
    if (!impl_) ThrowClosed();
    impl_.reset();
}

bool RowSet::isOpen() const {
    return static_cast<bool>(impl_);
}

void DatabaseSession::Closer::operator()(st_mysql* mysql) const {
    mysql_close(mysql);
}

DatabaseSession::DatabaseSession() = default;
DatabaseSession::~DatabaseSession() = default;

// Every operation that needs the server goes through here, so a closed session throws the same
// client error everywhere.
st_mysql* DatabaseSession::handle() const {
    if (!mysql_) ThrowClientError(QStringLiteral("The connection is not open."));
    return mysql_.get();
}

// Reads the error the client library kept for the last call on this connection, so it must run
// straight after the failing call, before another call replaces that error.
void DatabaseSession::throwError() const {
    MYSQL* mysql = mysql_.get();
    throw DatabaseError(mysql_errno(mysql),
                        WithTunnelNote(tunnel_.get(), QString::fromUtf8(mysql_error(mysql)), false),
                        side_);
}

namespace {

// The TLS mode the parameters ask for; refuses an unknown one and a check without an authority.
TlsMode CheckedTlsMode(const ConnectionParameters& params) {
    const std::optional<TlsMode> tls = ParseTlsMode(params.sslMode, !params.sslCa.isEmpty());
    if (!tls) {
        ThrowClientError(
            QStringLiteral("Unknown SSL mode: %1 (%2).").arg(params.sslMode, kTlsModeNames));
    }
    // Checking the certificate needs an authority file: ssl-mode=VERIFY_CA with no ssl-ca is
    // refused before any network work.
    const bool verify = *tls == TlsMode::VerifyCa || *tls == TlsMode::VerifyIdentity;
    if (verify && params.sslCa.isEmpty()) {
        ThrowClientError(QStringLiteral("SSL mode %1 needs a certificate authority file (ssl-ca).")
                             .arg(params.sslMode.toUpper()));
    }
    return *tls;
}

void SetTls(MYSQL* mysql, TlsMode tls, const QString& sslCa) {
    // TLS whenever the server offers it, plain text when it does not (PREFERRED, the mode of
    // MySQL's own clients): without a certificate authority this keeps the data from passive
    // listeners, and a server without TLS still connects. With one, the client library checks
    // the server's certificate chain, and with VERIFY_IDENTITY its host name too.
    const bool verify = tls == TlsMode::VerifyCa || tls == TlsMode::VerifyIdentity;
    // Enforcement is requested in every mode. The stricter modes refuse a plain-text session after
    // connecting, through connect's cipher check.
    const my_bool useTls = 1;
    mysql_optionsv(mysql, MYSQL_OPT_SSL_ENFORCE, &useTls);
    // Modes that do not verify pass no CA even when one was given, so the chain is checked only
    // for VERIFY_CA and VERIFY_IDENTITY.
    const QByteArray ca = OrNull(verify ? sslCa : QString());
    if (verify) mysql_optionsv(mysql, MYSQL_OPT_SSL_CA, Ptr(ca));
    // The host name check is only for VERIFY_IDENTITY; VERIFY_CA checks the chain but not the
    // name.
    const my_bool checkHost = tls == TlsMode::VerifyIdentity ? 1 : 0;
    mysql_optionsv(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &checkHost);
}

// Negative seconds are clamped to 0, so -5 becomes 0. Reads and writes share the command timeout.
void SetTimeouts(MYSQL* mysql, int connectSeconds, int commandSeconds) {
    const unsigned int connectTimeout = static_cast<unsigned>(qMax(0, connectSeconds));
    const unsigned int commandTimeout = static_cast<unsigned>(qMax(0, commandSeconds));
    mysql_optionsv(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_optionsv(mysql, MYSQL_OPT_READ_TIMEOUT, &commandTimeout);
    mysql_optionsv(mysql, MYSQL_OPT_WRITE_TIMEOUT, &commandTimeout);
}

}  // namespace

// A DatabaseError from connecting is rethrown with this session's side, unless it already names
// one; other exceptions pass through unchanged.
void DatabaseSession::open(const QString& connectionString) {
    try {
        connect(connectionString);
    } catch (const DatabaseError& e) {
        throw e.on(side_);
    }
}

void DatabaseSession::connect(const QString& connectionString) {
    // Opening an open session throws instead of replacing its connection.
    if (mysql_) ThrowClientError(QStringLiteral("The connection is already open."));
    const ConnectionParameters params = ReadConnectionString(connectionString);
    // A value holding ";KEY=" would send a piece of it (perhaps of the password) to the wrong
    // place, a host name in an error text for one. Refuse, and name only the key.
    if (!params.repeatedKeys.isEmpty()) {
        ThrowClientError(QStringLiteral("A connection field holds \";%1=\", which cannot be told "
                                        "apart from the field of that name. Change that field.")
                             .arg(params.repeatedKeys.first()));
    }
    const TlsMode tls = CheckedTlsMode(params);
    // The client library would check the certificate against the tunnel's loopback end, which
    // no server certificate names: say so rather than fail with a bare validation error.
    if (tls == TlsMode::VerifyIdentity && !params.sshHost.isEmpty()) {
        ThrowClientError(QStringLiteral(
            "SSL mode VERIFY_IDENTITY checks the server's name, but through an SSH tunnel the "
            "server is reached at the tunnel's own address. Choose VERIFY_CA: the certificate "
            "is still checked against the CA file, and the tunnel checks the SSH host's key."));
    }
    // Before the connection, so that a connection refused after its handshake closes first.
    SessionRoute route = RouteFor(params, ParsePort(params.port));

    // A unique_ptr owns the handle from here on, so every throw below closes the half-made
    // connection. The session takes the handle only after every check passes.
    std::unique_ptr<st_mysql, Closer> mysql(mysql_init(nullptr));
    if (!mysql) ThrowClientError(QStringLiteral("Out of memory while creating a connection."));
    // A socket path from the route selects the socket protocol. Otherwise the connection uses TCP
    // to the route's host and port, which may be the tunnel's local end.
    const unsigned int protocol =
        route.socket.isEmpty() ? MYSQL_PROTOCOL_TCP : MYSQL_PROTOCOL_SOCKET;
    // This is set before mysql_real_connect, so the connection is opened with utf8mb4 as its
    // character set.
    mysql_optionsv(mysql.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_optionsv(mysql.get(), MYSQL_OPT_PROTOCOL, &protocol);
    SetTimeouts(mysql.get(), connectionTimeout_, commandTimeout_);
    SetTls(mysql.get(), tls, params.sslCa);
    // Compression is turned on only for the exact text "1"; any other value, "true" say, leaves it
    // off.
    if (params.compress == QLatin1String("1")) mysql_optionsv(mysql.get(), MYSQL_OPT_COMPRESS, 1);

    // Each array lives until mysql_real_connect returns, since Ptr hands out pointers into it;
    // empty fields pass as null.
    const QByteArray host = OrNull(route.host);
    const QByteArray user = OrNull(params.user);
    const QByteArray password = OrNull(params.password);
    const QByteArray database = OrNull(params.database);
    const QByteArray socket = OrNull(route.socket);
    if (!mysql_real_connect(mysql.get(), Ptr(host), Ptr(user), Ptr(password), Ptr(database),
                            route.port, Ptr(socket), 0)) {
        throw DatabaseError(
            mysql_errno(mysql.get()),
            WithTunnelNote(route.tunnel.get(), QString::fromUtf8(mysql_error(mysql.get())), true));
    }
    // The client library falls back to plain text when the server offers no TLS, unless it
    // checks the host name; every mode but PREFERRED refuses that.
    if (tls != TlsMode::Preferred && mysql_get_ssl_cipher(mysql.get()) == nullptr) {
        // The error names the mode as given, in upper case, or VERIFY_CA when none was given.
        throw DatabaseError(kTlsRequired,
                            QStringLiteral("SSL mode %1 needs TLS, but the server does not offer "
                                           "it.")
                                .arg(params.sslMode.isEmpty() ? QStringLiteral("VERIFY_CA")
                                                              : params.sslMode.toUpper()));
    }
    // Only now, after every check, does the session take the tunnel and the handle; a throw above
    // leaves the session closed.
    tunnel_ = std::move(route.tunnel);
    mysql_ = std::move(mysql);
}

// The connection is closed before its tunnel, so its close still goes over an open route.
void DatabaseSession::close() {
    if (!mysql_) ThrowClosed();
    mysql_.reset();
    tunnel_.reset();
}

void DatabaseSession::execute(const QString& sql) {
    execute(QByteArrayView(sql.toUtf8()));
}

// The counts kept are those of the first result, read before the loop below.
void DatabaseSession::execute(QByteArrayView sql) {
    MYSQL* mysql = handle();
    if (mysql_real_query(mysql, sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
        throwError();
    }
    // Reading the results below resets both counts.
    lastAffectedRows_ = static_cast<quint64>(mysql_affected_rows(mysql));
    lastWarnings_ = mysql_warning_count(mysql);
    // Drain every result the statement produced so the connection is ready for the next one.
    do {
        // A null result is normal for a statement without rows; only a nonzero error number marks
        // a failure.
        if (MYSQL_RES* res = mysql_store_result(mysql))
            mysql_free_result(res);
        else if (mysql_errno(mysql) != 0)
            throwError();
        // mysql_next_result returns 0 when another result follows, -1 when none does, and a
        // positive value when a later result failed.
        const int next = mysql_next_result(mysql);
        if (next > 0) throwError();
        if (next < 0) break;
    } while (true);
}

// Only cursor location 3 buffers. The default 0, and any other value, streams.
RowSet DatabaseSession::query(const QString& sql) {
    return query(
        sql, cursorLocation_ == kClientSideCursor ? ResultMode::Buffered : ResultMode::Streamed);
}

// A streamed result keeps the connection busy until every row is read or the row set closes, so no
// other statement can run on this session meanwhile.
RowSet DatabaseSession::query(const QString& sql, ResultMode mode) {
    MYSQL* mysql = handle();
    const QByteArray text = sql.toUtf8();
    if (mysql_real_query(mysql, text.constData(), static_cast<unsigned long>(text.size())) != 0) {
        throwError();
    }
    auto impl = std::make_unique<RowSet::Impl>();
    impl->mysql = mysql;
    impl->tunnel = tunnel_.get();
    impl->side = side_;
    impl->streamed = mode == ResultMode::Streamed;
    impl->result.reset(impl->streamed ? mysql_use_result(mysql) : mysql_store_result(mysql));
    // No result and no error means a statement without rows. The row set is returned with no
    // columns.
    if (!impl->result) {
        if (mysql_errno(mysql) != 0) throwError();
        return RowSet(std::move(impl));  // a statement without rows: at its end at once
    }
    // Column facts are copied out of the library's field array, so each ColumnInfo stays valid on
    // its own.
    const unsigned count = mysql_num_fields(impl->result.get());
    const MYSQL_FIELD* fields = mysql_fetch_fields(impl->result.get());
    impl->columns.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        const MYSQL_FIELD& f = fields[i];
        ColumnInfo info;
        info.name = QByteArray(f.name, static_cast<qsizetype>(f.name_length));
        info.type = static_cast<int>(f.type);
        // binary keeps only the charset test, while binaryData also counts BIT and GEOMETRY.
        info.binary = f.charsetnr == 63;
        info.binaryData = IsBinaryData(f);
        info.isUnsigned = (f.flags & UNSIGNED_FLAG) != 0;
        info.decimals = f.decimals;
        info.charset = f.charsetnr;
        info.length = f.length;
        impl->columns.push_back(std::move(info));
    }
    // The first row is read before returning, so a new row set stands on its first row or is at
    // its end; for a streamed result this read may throw.
    impl->fetch();
    return RowSet(std::move(impl));
}

// The handle() call makes a closed session throw rather than return a stale count.
quint64 DatabaseSession::affectedRows() const {
    handle();
    return lastAffectedRows_;
}

QByteArray DatabaseSession::escapeString(QByteArrayView value) const {
    // In the worst case every byte escapes into two, plus a terminator, so 3 input bytes take at
    // most 7. The array is then cut to the length written.
    QByteArray out(value.size() * 2 + 1, Qt::Uninitialized);
    const unsigned long written = mysql_real_escape_string(
        handle(), out.data(), value.data(), static_cast<unsigned long>(value.size()));
    out.truncate(static_cast<qsizetype>(written));
    return out;
}

namespace {
// The flags of the server's last answer on `mysql`.
unsigned ServerStatus(st_mysql* mysql) {
    unsigned int status = 0;
    // Reads the status flags the client library kept from the server's last reply, without sending
    // a statement.
    mariadb_get_infov(mysql, MARIADB_CONNECTION_SERVER_STATUS, &status);
    return status;
}
}  // namespace

bool DatabaseSession::backslashEscapes() const {
    return (ServerStatus(handle()) & SERVER_STATUS_NO_BACKSLASH_ESCAPES) == 0;
}

bool DatabaseSession::inTransaction() const {
    return (ServerStatus(handle()) & SERVER_STATUS_IN_TRANS) != 0;
}

// bulk selects array binding of many rows per execution. binds is refilled on each execute from
// the caller's arrays, and binary holds one flag per parameter.
struct BulkStatement::Impl {
    struct Closer {
        void operator()(MYSQL_STMT* statement) const { mysql_stmt_close(statement); }
    };
    std::unique_ptr<MYSQL_STMT, Closer> stmt;
    std::vector<MYSQL_BIND> binds;
    std::vector<bool> binary;
    bool bulk = true;
    std::optional<Side> side;
};

BulkStatement::BulkStatement(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
BulkStatement::~BulkStatement() = default;

quint64 BulkStatement::execute(unsigned rows, const char** data, unsigned long* lengths,
                               char* nulls) {
    MYSQL_STMT* stmt = impl_->stmt.get();
    const size_t columns = impl_->binds.size();
    // The bindings are rebuilt on every call, because the caller's arrays and row count can differ
    // between calls.
    for (size_t c = 0; c < columns; ++c) {
        MYSQL_BIND& bind = impl_->binds[c];
        bind = MYSQL_BIND{};
        // BLOB parameters reach the server as binary strings, STRING ones as client-charset text.
        bind.buffer_type = impl_->binary[c] ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
        if (impl_->bulk) {
            // Column c's slice starts at c * rows. With rows = 3, column 1 takes data[3..5], with
            // its lengths and null flags at the same offsets.
            bind.buffer = data + c * rows;
            bind.length = lengths + c * rows;
            bind.u.indicator = nulls + c * rows;
        } else {  // one row: the value itself, its length and its null flag
            bind.buffer = const_cast<char*>(data[c]);
            bind.buffer_length = lengths[c];
            bind.length = &lengths[c];
            bind.is_null = reinterpret_cast<my_bool*>(&nulls[c]);
        }
    }
    const auto fail = [stmt, side = impl_->side] {
        throw DatabaseError(mysql_stmt_errno(stmt), QString::fromUtf8(mysql_stmt_error(stmt)),
                            side);
    };
    // A single-row statement refuses any other count before anything is sent.
    if (!impl_->bulk && rows != 1) {
        throw DatabaseError(2000,
                            QStringLiteral("A single-row statement was given %1 rows.").arg(rows));
    }
    // A row size of 0 tells the client library the arrays are column-wise, one array per
    // parameter.
    size_t rowSize = 0;  // column-wise arrays
    if (impl_->bulk && (mysql_stmt_attr_set(stmt, STMT_ATTR_ARRAY_SIZE, &rows) ||
                        mysql_stmt_attr_set(stmt, STMT_ATTR_ROW_SIZE, &rowSize))) {
        fail();
    }
    // Binding and execution errors both throw with the statement's own error and the session's
    // side.
    if (mysql_stmt_bind_param(stmt, impl_->binds.data()) || mysql_stmt_execute(stmt)) fail();
    return static_cast<quint64>(mysql_stmt_affected_rows(stmt));
}

unsigned BulkStatement::warningCount() const {
    // The count is read through the statement's connection, so it reflects the last statement run
    // on that connection.
    return mysql_warning_count(impl_->stmt->mysql);
}

std::unique_ptr<BulkStatement> DatabaseSession::prepareBulk(
    QByteArrayView sql, const std::vector<bool>& binaryParameters) {
    return prepare(sql, binaryParameters, true);
}

std::unique_ptr<BulkStatement> DatabaseSession::prepareSingle(
    QByteArrayView sql, const std::vector<bool>& binaryParameters) {
    return prepare(sql, binaryParameters, false);
}

// Returns null rather than throwing when the statement fails to prepare or its placeholder count
// differs from binaryParameters; the statement handle is then freed with impl. handle() still
// throws on a closed session.
std::unique_ptr<BulkStatement> DatabaseSession::prepare(QByteArrayView sql,
                                                        const std::vector<bool>& binaryParameters,
                                                        bool bulk) {
    auto impl = std::make_unique<BulkStatement::Impl>();
    impl->stmt.reset(mysql_stmt_init(handle()));
    impl->bulk = bulk;
    impl->side = side_;
    MYSQL_STMT* stmt = impl->stmt.get();
    unsigned long capabilities = 0;
    unsigned long mariadbCapabilities = 0;
    mariadb_get_infov(handle(), MARIADB_CONNECTION_SERVER_CAPABILITIES, &capabilities);
    mariadb_get_infov(handle(), MARIADB_CONNECTION_EXTENDED_SERVER_CAPABILITIES,
                      &mariadbCapabilities);
    // Bulk execution needs a MariaDB server: one advertising CLIENT_MYSQL is taken as MySQL. The
    // bulk flag sits in the upper 32 bits of the combined flags, hence the shift onto the extended
    // capabilities.
    const bool bulkSupported = (capabilities & CLIENT_MYSQL) == 0 &&
                               (mariadbCapabilities & (MARIADB_CLIENT_STMT_BULK_OPERATIONS >> 32));
    if (!stmt || (bulk && !bulkSupported) ||
        mysql_stmt_prepare(stmt, sql.data(), static_cast<unsigned long>(sql.size())) != 0 ||
        mysql_stmt_param_count(stmt) != binaryParameters.size()) {
        return nullptr;
    }
    impl->binds.resize(binaryParameters.size());
    impl->binary = binaryParameters;
    return std::unique_ptr<BulkStatement>(new BulkStatement(std::move(impl)));
}

void DatabaseSession::setCharacterSet(const char* charset) {
    if (mysql_set_character_set(handle(), charset) != 0) throwError();
}

QString DatabaseSession::serverVersion() const {
    return QString::fromUtf8(mysql_get_server_info(handle()));
}

bool DatabaseSession::isMariaDB() const {
    return mariadb_connection(handle()) != 0;
}

unsigned DatabaseSession::warningCount() const {
    handle();
    return lastWarnings_;
}

unsigned long DatabaseSession::threadId() const {
    return mysql_ ? mysql_thread_id(mysql_.get()) : 0;
}

}  // namespace tablemill
