#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

#include "StatementFailure.h"

namespace tablemill {

class DatabaseSession;
class TableDefinition;

// The foreign keys of the tables a send made from their own definitions, added once every
// table of the send exists, so that the order of the tables does not matter. Added after the
// old tables are gone, their names (which InnoDB keeps per database) are free again.
class ForeignKeys {
  public:
    // `table` was copied; `consistent`: read inside the send's snapshot.
    void copied(const QString& table, const TableDefinition& definition, bool consistent);

    // Adds them table by table, in the order the tables were copied; stops at the first
    // refusal and names its table. Keys between tables read together in the snapshot agree
    // with the rows already, so the server is spared checking them again (a rebuild of the
    // table); a key that points elsewhere is checked.
    bool addAll(DatabaseSession& destination, QString& failedTable, StatementFailure& failure);

    // The tables whose keys are still to be added.
    QStringList pending() const;

  private:
    struct Table {
        QString name;
        QString statement;
        QStringList referenced;
        bool otherDatabase;
    };
    std::vector<Table> tables_;
    QSet<QString> consistent_;
};

}  // namespace tablemill
