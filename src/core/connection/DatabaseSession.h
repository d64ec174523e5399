#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "RowSet.h"
#include "Side.h"

struct st_mysql;

namespace tablemill {

class SshTunnel;

enum class ResultMode { Buffered, Streamed };

// One INSERT prepared once and run over many rows of parameters in one round trip (MariaDB's
// bulk execution), so the server parses it once instead of once per batch. Values are bytes:
// text in the connection's character set, or binary. Failures throw DatabaseError.
class BulkStatement {
  public:
    ~BulkStatement();
    BulkStatement(const BulkStatement&) = delete;
    BulkStatement& operator=(const BulkStatement&) = delete;

    // Column-wise arrays for `rows` rows: column c of row r is at [c * rows + r]. A null flag
    // of 1 makes the value NULL.
    // Returns the rows the server reports as written.
    quint64 execute(unsigned rows, const char** data, unsigned long* lengths, char* nulls);
    // Warnings the last execution raised.
    unsigned warningCount() const;

    struct Impl;

  private:
    friend class DatabaseSession;
    explicit BulkStatement(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// One connection to one database over MariaDB Connector/C. It is opened with an ODBC-style
// connection string; failures throw DatabaseError. Discarding an open session closes it.
class DatabaseSession {
  public:
    static constexpr int kClientSideCursor = 3;
    static constexpr int kDefaultConnectionTimeout = 15;  // seconds, as the original platform
    static constexpr int kDefaultCommandTimeout = 30;

    DatabaseSession();
    ~DatabaseSession();
    DatabaseSession(const DatabaseSession&) = delete;
    DatabaseSession& operator=(const DatabaseSession&) = delete;

    // 3 (client side): queries are read whole and know their row count. Otherwise queries
    // stream their rows from the server.
    void setCursorLocation(int location) { cursorLocation_ = location; }
    void setConnectionTimeout(int seconds) { connectionTimeout_ = seconds; }
    void setCommandTimeout(int seconds) { commandTimeout_ = seconds; }

    // The side of a send this session works for: the failures it throws name it.
    void setSide(Side side) { side_ = side; }
    std::optional<Side> side() const { return side_; }
    void open(const QString& connectionString);
    // Closing a session that is not open is an error, as it was on the original platform.
    void close();
    bool isOpen() const { return static_cast<bool>(mysql_); }

    // Runs a statement; any rows it returns are discarded.
    void execute(const QString& sql);
    void execute(QByteArrayView sql);
    // Runs a query; the row set stands on the first row.
    RowSet query(const QString& sql);
    RowSet query(const QString& sql, ResultMode mode);

    // Prepares `sql` for bulk execution with one parameter per entry of `binaryParameters`
    // (true: the value's bytes are binary, not text). Null when the server cannot run it so,
    // as MySQL servers cannot: the caller then sends plain statements.
    std::unique_ptr<BulkStatement> prepareBulk(QByteArrayView sql,
                                               const std::vector<bool>& binaryParameters);
    // The same statement prepared for one row per execution, on any server: values travel in
    // the binary protocol, so a row takes about its own size in the packet.
    std::unique_ptr<BulkStatement> prepareSingle(QByteArrayView sql,
                                                 const std::vector<bool>& binaryParameters);
    // Makes `charset` the connection's character set on both ends (SET NAMES and the client's
    // own escaping), whatever the server made of the handshake.
    void setCharacterSet(const char* charset);
    // The server's version text, "10.11.6-MariaDB-0+deb12u1" say.
    QString serverVersion() const;
    bool isMariaDB() const;
    // Warnings the last statement run by execute() raised.
    unsigned warningCount() const;
    // Rows changed by the last statement run by execute().
    quint64 affectedRows() const;
    // The text form of `value` for use inside '...' on this connection (respects the server's
    // NO_BACKSLASH_ESCAPES mode).
    QByteArray escapeString(QByteArrayView value) const;
    // False when the server runs this session with NO_BACKSLASH_ESCAPES: a backslash inside
    // '...' is then an ordinary character.
    bool backslashEscapes() const;
    // True while the server holds a transaction open on this session (as its last answer
    // said): false after a statement the session's autocommit has already committed.
    bool inTransaction() const;
    // Server connection id (for KILL), 0 when closed.
    unsigned long threadId() const;

  private:
    st_mysql* handle() const;
    [[noreturn]] void throwError() const;
    void connect(const QString& connectionString);
    std::unique_ptr<BulkStatement> prepare(QByteArrayView sql,
                                           const std::vector<bool>& binaryParameters, bool bulk);

    struct Closer {
        void operator()(st_mysql* mysql) const;
    };
    // Before the connection, so the connection closes before its tunnel.
    std::shared_ptr<SshTunnel> tunnel_;
    std::unique_ptr<st_mysql, Closer> mysql_;
    int cursorLocation_ = 0;
    int connectionTimeout_ = kDefaultConnectionTimeout;
    int commandTimeout_ = kDefaultCommandTimeout;
    quint64 lastAffectedRows_ = 0;
    unsigned lastWarnings_ = 0;
    std::optional<Side> side_;
};

}  // namespace tablemill
