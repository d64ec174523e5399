#pragma once

#include <QtGlobal>
#include <vector>

namespace tablemill {

class FieldValue;

// A 64-bit digest of every value of one row: the bytes exactly, NULL apart from the empty value.
quint64 RowDigest(const FieldValue* values, int columns);

// The digests of a table's rows, 8 bytes a row, so that a table of any size can be compared with
// its copy without holding its rows.
class RowDigests {
  public:
    void add(const FieldValue* values, int columns) {
        digests_.push_back(RowDigest(values, columns));
    }
    // The number of rows that differ between these rows and `other`'s, compared as multisets
    // (in no order): the larger of the counts of rows on either side without a twin on the
    // other. Sorts both.
    qint64 differingRows(RowDigests& other);

  private:
    std::vector<quint64> digests_;
};

}  // namespace tablemill
