#include "RowDigests.h"

#include <QHashFunctions>
#include <algorithm>

#include "connection/RowSet.h"

namespace tablemill {

namespace {
constexpr size_t kSeed = 0x9e3779b97f4a7c15ULL;
constexpr size_t kMix = 0x100000001b3ULL;
constexpr size_t kNullMark = ~size_t{0};
}  // namespace

quint64 RowDigest(const FieldValue* values, int columns) {
    size_t digest = kSeed;
    for (int c = 0; c < columns; ++c) {
        const QByteArrayView bytes = values[c].bytes();
        // Each value's length (or NULL's mark) seeds its hash, so values cannot run into each
        // other and NULL differs from the empty value.
        const size_t mark = values[c].isNull() ? kNullMark : static_cast<size_t>(bytes.size());
        digest = qHashBits(bytes.data(), static_cast<size_t>(bytes.size()), digest * kMix + mark);
    }
    return digest;
}

qint64 RowDigests::differingRows(RowDigests& other) {
    std::vector<quint64>& mine = digests_;
    std::vector<quint64>& theirs = other.digests_;
    std::sort(mine.begin(), mine.end());
    std::sort(theirs.begin(), theirs.end());
    size_t i = 0;
    size_t j = 0;
    qint64 onlyMine = 0;
    qint64 onlyTheirs = 0;
    while (i < mine.size() && j < theirs.size()) {
        if (mine[i] == theirs[j]) {
            ++i;
            ++j;
        } else if (mine[i] < theirs[j]) {
            ++onlyMine;
            ++i;
        } else {
            ++onlyTheirs;
            ++j;
        }
    }
    onlyMine += static_cast<qint64>(mine.size() - i);
    onlyTheirs += static_cast<qint64>(theirs.size() - j);
    return std::max(onlyMine, onlyTheirs);
}

}  // namespace tablemill
