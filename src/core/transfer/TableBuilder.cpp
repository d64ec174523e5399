#include "TableBuilder.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include "SqlText.h"
#include "StatementFailure.h"
#include "StoredObject.h"
#include "TriggerCopy.h"
#include "connection/DatabaseError.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

namespace {

constexpr unsigned kRowIsReferenced = 1451;  // ER_ROW_IS_REFERENCED_2
constexpr unsigned kUnknownTable = 1051;     // ER_BAD_TABLE_ERROR
constexpr unsigned kTableAccessDenied = 1142;
constexpr unsigned kDatabaseAccessDenied = 1044;

// Short and fixed per table, so a later send finds what an earlier one left, and within the
// 64 characters of a name whatever the table's own length.
QString SideName(const QString& kind, const QString& table) {
    const QByteArray digest =
        QCryptographicHash::hash(table.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("#tablemill-%1-%2").arg(kind, QString::fromLatin1(digest));
}

}  // namespace

TableBuilder::TableBuilder(DatabaseSession& destination, QString table)
    : destination_(destination), table_(std::move(table)), newName_(NewName(table_)) {}

QString TableBuilder::NewName(const QString& table) {
    return SideName(QStringLiteral("new"), table);
}

QString TableBuilder::OldName(const QString& table) {
    return SideName(QStringLiteral("old"), table);
}

QStringList TableBuilder::KeptCopies(DatabaseSession& destination) {
    QStringList names;
    RowSet rows = destination.query(QStringLiteral("SHOW TABLES LIKE '#tablemill-new-%'"),
                                    ResultMode::Buffered);
    for (; !rows.eof(); rows.moveNext()) names.append(rows.field(0).text());
    return names;
}

bool TableBuilder::IsSideName(const QString& name) {
    static const QRegularExpression kSide(QStringLiteral("^#tablemill-(new|old)-[0-9a-f]{16}$"));
    return kSide.match(name).hasMatch();
}

void TableBuilder::dropIfExists(const QString& names) {
    // Each statement leaves the other kind alone (with a note).
    destination_.execute(QStringLiteral("DROP TABLE IF EXISTS ") + names);
    destination_.execute(QStringLiteral("DROP VIEW IF EXISTS ") + names);
}

void TableBuilder::removeLeftovers(const QString& newKind, const QString& oldKind) {
    // Only what is there, each by its kind: a round trip less for each name found free.
    QStringList tables;
    QStringList views;
    const auto add = [&](const QString& kind, const QString& name) {
        if (kind == QLatin1String("VIEW"))
            views.append(QuoteIdentifier(name));
        else if (!kind.isEmpty())
            tables.append(QuoteIdentifier(name));
    };
    add(newKind, NewName(table_));
    add(oldKind, OldName(table_));
    if (!tables.isEmpty())
        destination_.execute(QStringLiteral("DROP TABLE IF EXISTS ") + tables.join(u", "));
    if (!views.isEmpty())
        destination_.execute(QStringLiteral("DROP VIEW IF EXISTS ") + views.join(u", "));
}

void TableBuilder::prepareReplace(bool keepCopy) {
    const bool escapes = destination_.backslashEscapes();
    const QString name = TextLiteral(table_, escapes);
    // Names compare as the server compares them: exactly, unless it folds their case.
    const QString sameName = QStringLiteral(
                                 "TABLE_NAME = %1 AND (@@lower_case_table_names <> 0 OR "
                                 "CAST(TABLE_NAME AS BINARY) = CAST(%1 AS BINARY))")
                                 .arg(name);
    // Each name's kind (a view, or a table of some kind), NULL where it is free.
    const QString kindOf = QStringLiteral(
        "(SELECT IF(TABLE_TYPE = 'VIEW', 'VIEW', 'TABLE') FROM information_schema.TABLES WHERE "
        "TABLE_SCHEMA = DATABASE() AND %1 LIMIT 1)");
    RowSet facts = destination_.query(
        QStringLiteral(
            "SELECT %3, (SELECT CONCAT(CONSTRAINT_SCHEMA, '.', TABLE_NAME, ', CONSTRAINT ', "
            "CONSTRAINT_NAME) FROM information_schema.REFERENTIAL_CONSTRAINTS WHERE "
            "UNIQUE_CONSTRAINT_SCHEMA = DATABASE() AND REFERENCED_TABLE_NAME = %2 AND NOT "
            "(CONSTRAINT_SCHEMA = DATABASE() AND %1) LIMIT 1), @@foreign_key_checks, DATABASE(), "
            "%4, %5")
            .arg(sameName, name, kindOf.arg(sameName),
                 kindOf.arg(QStringLiteral("TABLE_NAME = ") + TextLiteral(newName_, escapes)),
                 kindOf.arg(QStringLiteral("TABLE_NAME = ") +
                            TextLiteral(OldName(table_), escapes))),
        ResultMode::Buffered);
    replacedKind_ = facts.field(0).text();
    const bool exists = !replacedKind_.isEmpty();
    gone_ = !exists;
    const bool checked = facts.field(2).text().toInt() != 0;
    if (exists && checked && !facts.field(1).isNull()) {
        throw DatabaseError(kRowIsReferenced,
                            QStringLiteral("Cannot delete or update a parent row: a foreign key "
                                           "constraint fails (%1)")
                                .arg(facts.field(1).text()));
    }
    removeLeftovers(keepCopy && exists ? QString() : facts.field(4).text(), facts.field(5).text());
    replacing_ = exists;
    if (!exists) {
        // What its DROP would have said; the copy is then built as a new table.
        throw DatabaseError(
            kUnknownTable,
            QStringLiteral("Unknown table '%1.%2'").arg(facts.field(3).text(), table_));
    }
}

bool TableBuilder::make(const QString& create, const CreationContext& context,
                        StatementFailure& failure) {
    return CreateInContext(destination_, context, create.toUtf8(), failure);
}

bool TableBuilder::addKeys(const QString& alter, StatementFailure& failure) {
    return TryExecute(destination_, QByteArrayView(alter.toUtf8()), failure);
}

bool TableBuilder::putInPlace(const CopyRecipe& recipe, const Triggers& triggers,
                              Definers& definers, StatementFailure& failure) {
    return PlaceWithTriggers(destination_, *this, recipe, triggers, definers, failure);
}

void TableBuilder::complete(const CopyRecipe& recipe) {
    if (swap(recipe)) keepSwap();
}

bool TableBuilder::swap(const CopyRecipe& recipe) {
    if (!replacing_) return false;
    const QString table = QuoteIdentifier(table_);
    const QString copy = QuoteIdentifier(newName_);
    const QString old = QuoteIdentifier(OldName(table_));
    try {
        destination_.execute(
            QStringLiteral("RENAME TABLE %1 TO %2, %3 TO %1").arg(table, old, copy));
    } catch (const DatabaseError& e) {
        if (e.number() != kTableAccessDenied && e.number() != kDatabaseAccessDenied) throw;
        // No right to rename: the statements of a plain overwrite, from the complete copy.
        dropIfExists(table);
        destination_.execute(recipe.create(table_));
        if (!recipe.view) {
            destination_.execute(
                recipe.columns.isEmpty()
                    ? QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(table, copy)
                    : QStringLiteral("INSERT INTO %1 (%3) SELECT %3 FROM %2")
                          .arg(table, copy, recipe.columns));
            destination_.execute(QStringLiteral("COMMIT"));
        }
        dropIfExists(copy);
        replacing_ = false;
        return false;
    }
    return true;
}

void TableBuilder::keepSwap() {
    replacing_ = false;
    try {
        // The old one is what the table was: a view or a table.
        removeLeftovers(QString(), replacedKind_);
    } catch (const DatabaseError&) {
        // The copy is in place; the next send of this table removes what is left.
    }
}

void TableBuilder::rebuild(const QString& create) {
    destination_.execute(QStringLiteral("DROP TABLE ") + QuoteIdentifier(workingName()));
    destination_.execute(create);
}

void TableBuilder::undoSwap() {
    destination_.execute(QStringLiteral("RENAME TABLE %1 TO %2, %3 TO %1")
                             .arg(QuoteIdentifier(table_), QuoteIdentifier(newName_),
                                  QuoteIdentifier(OldName(table_))));
}

void TableBuilder::discard() {
    try {
        dropIfExists(QuoteIdentifier(workingName()));
    } catch (const DatabaseError&) {
        // A lost connection: the next send of this table removes the side table.
    }
}

}  // namespace tablemill
