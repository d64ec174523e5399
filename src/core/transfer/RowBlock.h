#pragma once

#include <QByteArray>
#include <vector>

#include "connection/RowSet.h"

namespace tablemill {

// Rows copied out of a result: the bytes of all their values in one buffer, and each value's
// place and size. Cleared blocks keep their memory, so refilling one allocates nothing.
class RowBlock {
  public:
    void clear(int columns) {
        columns_ = columns;
        rows_ = 0;
        data_.resize(0);
        starts_.clear();
        sizes_.clear();
    }

    void appendValue(const FieldValue& value) {
        const QByteArrayView bytes = value.bytes();
        starts_.push_back(data_.size());
        sizes_.push_back(value.isNull() ? kNull : bytes.size());
        data_.append(bytes.data(), bytes.size());
    }
    void endRow() { ++rows_; }

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    qsizetype bytes() const { return data_.size(); }
    // What the block holds in memory: its values and their places.
    qsizetype footprint() const {
        return data_.size() + static_cast<qsizetype>(starts_.size()) * kPlaceBytes;
    }
    FieldValue value(int row, int column) const {
        const size_t i =
            static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column);
        if (sizes_[i] == kNull) return {};
        return {data_.constData() + starts_[i], static_cast<unsigned long>(sizes_[i])};
    }

  private:
    static constexpr qsizetype kNull = -1;
    static constexpr qsizetype kPlaceBytes = 2 * sizeof(qsizetype);
    int columns_ = 0;
    int rows_ = 0;
    QByteArray data_;
    std::vector<qsizetype> starts_;
    std::vector<qsizetype> sizes_;
};

}  // namespace tablemill
