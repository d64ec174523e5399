#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <vector>

namespace tablemill {

// What the server says about one column of a result, so values can be written back exactly.
struct ColumnInfo {
    QByteArray name;
    int type = 0;         // the client library's field type number (MYSQL_TYPE_...)
    bool binary = false;  // binary character set: the bytes are not text
    // A binary string or BIT value: bytes to be written back as bytes. Numbers and dates report
    // the binary character set too, yet travel as text, so this depends on the type as well.
    bool binaryData = false;
    bool isUnsigned = false;
    unsigned decimals = 0;
    unsigned charset = 0;
    unsigned long length = 0;
};

// One value of the current row: its bytes and its NULL state. Valid until the row set moves.
class FieldValue {
  public:
    FieldValue() = default;
    FieldValue(const char* data, unsigned long size) : data_(data), size_(size) {}

    bool isNull() const { return data_ == nullptr; }
    QByteArrayView bytes() const { return {data_, static_cast<qsizetype>(size_)}; }
    // The value as text (UTF-8); NULL gives the empty text.
    QString text() const { return QString::fromUtf8(data_, static_cast<qsizetype>(size_)); }

  private:
    const char* data_ = nullptr;
    unsigned long size_ = 0;
};

// The rows a query returned, read forward from the first. Buffered row sets know their row
// count before they are read; streamed ones fetch each row from the server as they move.
class RowSet {
  public:
    RowSet();
    ~RowSet();
    RowSet(RowSet&&) noexcept;
    RowSet& operator=(RowSet&&) noexcept;
    RowSet(const RowSet&) = delete;
    RowSet& operator=(const RowSet&) = delete;

    // A row set that was never filled by a query, or was closed, is closed: reading it throws.
    bool isOpen() const;
    // True once past the last row, and at once when there are no rows.
    bool eof() const;
    void moveNext();
    // The number of rows of a buffered row set; -1 when streamed.
    qint64 recordCount() const;
    int fieldCount() const;
    const ColumnInfo& column(int index) const;
    // The value of a column of the current row, counted from 0.
    FieldValue field(int index) const;
    void close();

    struct Impl;

  private:
    friend class DatabaseSession;
    explicit RowSet(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tablemill
