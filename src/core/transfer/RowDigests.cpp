#include "RowDigests.h"

#include <algorithm>
#include <cstring>

#include "connection/RowSet.h"

namespace tablemill {

namespace {

constexpr quint64 kSeed = 0x9e3779b97f4a7c15ULL;
constexpr quint64 kNullMark = 0x8c0f5a3d2b1e4f67ULL;
constexpr quint64 kMultiplier = 0xc6a4a7935bd1e995ULL;
constexpr int kShift = 47;

// MurmurHash64A over `size` bytes, eight at a time: several times faster than Qt's qHashBits,
// which matters at two digests per row sent. `seed` carries the row's values so far; the
// length goes in too, so values cannot run into each other.
quint64 Hash(const char* data, qsizetype size, quint64 seed) {
    const auto length = static_cast<quint64>(size);
    quint64 h = seed ^ (length * kMultiplier);
    const char* wordsEnd = data + (size & ~qsizetype{7});
    for (; data != wordsEnd; data += 8) {
        quint64 k = 0;
        std::memcpy(&k, data, 8);
        k *= kMultiplier;
        k ^= k >> kShift;
        k *= kMultiplier;
        h ^= k;
        h *= kMultiplier;
    }
    if (const int rest = static_cast<int>(length & 7); rest > 0) {
        quint64 k = 0;
        std::memcpy(&k, data, static_cast<size_t>(rest));
        h ^= k;
        h *= kMultiplier;
    }
    h ^= h >> kShift;
    h *= kMultiplier;
    h ^= h >> kShift;
    return h;
}

}  // namespace

quint64 RowDigest(const FieldValue* values, int columns) {
    quint64 digest = kSeed;
    for (int c = 0; c < columns; ++c) {
        const QByteArrayView bytes = values[c].bytes();
        // NULL hashes with a seed of its own, so it differs from the empty value.
        const quint64 seed = values[c].isNull() ? digest ^ kNullMark : digest;
        digest = Hash(bytes.data(), bytes.size(), seed);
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
