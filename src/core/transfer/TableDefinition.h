#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "StoredObject.h"

namespace tablemill {

class DatabaseSession;
class Definers;

// A table's or a view's own definition as SHOW CREATE TABLE gives it, taken apart so that the
// copy can be made under another name, with its secondary keys added once the rows are in and
// its foreign keys once every table of the send exists.
class TableDefinition {
  public:
    // Reads the definition of `table` (or view) from `source`. Throws DatabaseError.
    static TableDefinition Read(DatabaseSession& source, const QString& table);
    // `text`: the definition SHOW CREATE TABLE returns (names in backquotes); `view`: it is
    // a CREATE VIEW. Throws DatabaseError when the text is not in that form.
    static TableDefinition Parse(const QString& text, bool view);

    bool isView() const { return view_; }
    // What a view's text is created in: the source's collation of the connection, and its
    // character set where the text (read as UTF-8) is in it; empty for a table.
    const CreationContext& context() const { return context_; }
    // The statement that makes the table (or view) under `name`. Without `secondaryKeys` the
    // keys that can wait for the rows are left out; foreign keys are never in it.
    QString create(const QString& name, bool secondaryKeys) const;
    // A view's DEFINER as `definers` decides for the destination; `object` names it.
    void resolveDefiner(Definers& definers, const QString& object);
    // ALTER TABLE `name` ADD ... for the keys create() left out; empty when there are none.
    QString addSecondaryKeys(const QString& name) const;
    // ALTER TABLE `name` ADD CONSTRAINT ... FOREIGN KEY ...; empty when there are none.
    QString addForeignKeys(const QString& name) const;
    // The tables the foreign keys point at (names as written, without backquotes), and
    // whether any of them is named with its database.
    const QStringList& referencedTables() const { return referenced_; }
    bool referencesOtherDatabase() const { return otherDatabase_; }

  private:
    enum class Kind { Now, Later, ForeignKey };
    struct Element {
        QString text;
        Kind kind;
    };
    static TableDefinition ParseTable(const QString& definition);
    static TableDefinition ParseView(const QString& definition);
    // What one element of a table's list of definitions is, noting a counting column, the
    // primary key and the tables a foreign key points at.
    Kind addElement(const QByteArray& element, QString& autoColumn, QString& primaryKey);
    QString alter(const QString& name, Kind kind) const;

    bool view_ = false;
    QString head_;  // up to the name
    QString tail_;  // after the name, or after the list of definitions
    std::vector<Element> elements_;
    QStringList referenced_;
    bool otherDatabase_ = false;
    CreationContext context_;
};

}  // namespace tablemill
