#pragma once

#include <QString>

#include "BatchWriter.h"

namespace tablemill {

class DatabaseSession;
class ErrorTrap;
class UserInterface;
struct ColumnDescription;

struct RowCopySettings {
    bool backslashEscapes = true;
    bool transactional = true;
    BatchWriter::Limits limits;
};

// The SELECT that reads a table's rows. FLOAT columns are read through a DOUBLE cast: the
// server prints a FLOAT with six digits, which does not parse back to the stored value.
QString BuildSelectStatement(const QString& table, const ColumnDescription& description);

// Streams every row of `table` from `source` into the table of the same name on
// `destination`, moving the progress value per row. Reading failures go to the handler's trap
// (steps 202 to 222). Returns false when the destination refused a row: the rows before it
// are written, the "Run-time error: " box has been shown and nothing more is written.
bool CopyRows(ErrorTrap& trap, UserInterface& ui, DatabaseSession& source,
              DatabaseSession& destination, const QString& table,
              const ColumnDescription& description, const RowCopySettings& settings);

}  // namespace tablemill
