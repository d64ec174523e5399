#pragma once

#include <QString>

namespace tablemill {

class DatabaseSession;
struct ColumnDescription;

// How both servers digest a row: CRC32 and CRC32C side by side where both have CRC32C, else
// the first 64 bits of MD5 (slower, everywhere).
enum class DigestFunction { Crc, Md5 };

// The function both sessions' servers can compute. Throws DatabaseError.
DigestFunction CommonDigestFunction(DatabaseSession& source, DatabaseSession& destination);

// The SQL of one row's 64-bit digest (an unsigned number) over the bytes of every stored column
// of `description`: text in its own character set, not its collation (a trailing space, a
// case change or a twin code differs), NULL apart from '', floating values by their exact bits
// (the shortest text that parses back to them, and the sign of zero), TIMESTAMP as the session's
// time zone (UTC in a send) spells its instant. Both sessions must run with the same zone and
// connection character set.
QString RowDigestExpression(const ColumnDescription& description, DigestFunction function);

}  // namespace tablemill
