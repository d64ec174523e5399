/*
 * Takes apart the text SHOW CREATE TABLE gives for a table or a view, so it can be made again
 * under another name. Read fetches the text and, for a view, the context it was created in.
 * ParseTable splits a table's list of definitions at the commas its skeleton shows, filing each
 * element as made now, added once the rows are in, or a foreign key. ParseView keeps only what
 * stands before and after the name. create and alter put the pieces back together under a given
 * name. Searches run on the skeleton so their offsets index the UTF-8 bytes directly.
 */
#include "TableDefinition.h"

#include <QRegularExpression>

#include "Definers.h"
#include "SqlLexer.h"
#include "SqlText.h"
#include "connection/DatabaseError.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

namespace {

// The skeleton of `s` as text whose every character stands for one byte, so that where a
// pattern matches is where it stands in `s`.
QString Shape(QByteArrayView s) {
    return QString::fromLatin1(sql::Skeleton(s));
}

bool Matches(const QString& shape, const QString& pattern) {
    return shape.contains(QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption));
}

qsizetype FindWord(const QString& shape, const QString& word) {
    return shape.indexOf(QRegularExpression(QStringLiteral("\\b%1\\b").arg(word),
                                            QRegularExpression::CaseInsensitiveOption));
}

DatabaseError Unexpected() {
    return DatabaseError(0, QStringLiteral("SHOW CREATE TABLE gave a definition in a form "
                                           "Tablemill does not know."));
}

// The backquoted name that starts at `i` (after blanks); `end` is set just past it.
QString NameAt(QByteArrayView s, qsizetype i, qsizetype& end) {
    // A negative start is taken as 0. Anything but a backquote there means the text is not in the
    // expected form.
    i = sql::PastBlanks(s, qMax<qsizetype>(i, 0));
    if (i >= s.size() || s[i] != '`') throw Unexpected();
    end = sql::PastQuoted(s, i);
    return sql::Unquoted(s.sliced(i, end - i));
}

// `text` with the source database's name taken from the sequences its defaults take values
// from (the server writes nextval(`db`.`seq`)), so that the copy takes them from its own.
QString OwnSequences(DatabaseSession& source, const QString& text) {
    static const QRegularExpression kUse(QStringLiteral("\\b(nextval|lastval)\\(`"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Example: with the source database shop, nextval(`shop`.`seq`) becomes nextval(`seq`), while
    // a sequence named with another database keeps its name. The server is asked for the database
    // only when a sequence is used.
    if (!text.contains(kUse)) return text;
    RowSet rows = source.query(QStringLiteral("SELECT DATABASE()"), ResultMode::Buffered);
    const QRegularExpression own(
        QStringLiteral("\\b(nextval|lastval)\\(%1\\.")
            .arg(QRegularExpression::escape(QuoteIdentifier(rows.field(0).text()))),
        QRegularExpression::CaseInsensitiveOption);
    return QString(text).replace(own, QStringLiteral("\\1("));
}

// The text comes in UTF-8, written in the reading session's sql_mode; a view made in another
// character set keeps the send's own, and only its collation of the connection.
CreationContext ViewContext(DatabaseSession& source, const QString& client,
                            const QString& collation) {
    RowSet rows = source.query(QStringLiteral("SELECT @@SESSION.sql_mode, @@character_set_client"),
                               ResultMode::Buffered);
    const bool utf8 = client.startsWith(QLatin1String("utf8"));
    return {rows.field(0).text().toLatin1(),
            (utf8 ? client : rows.field(1).text()).toLatin1(),
            collation.toLatin1(),
            {}};
}

}  // namespace

TableDefinition TableDefinition::Read(DatabaseSession& source, const QString& table) {
    RowSet rows = source.query(QStringLiteral("SHOW CREATE TABLE ") + QuoteIdentifier(table),
                               ResultMode::Buffered);
    // A view answers with the columns View and Create View.
    const bool view = rows.column(0).name.compare("View", Qt::CaseInsensitive) == 0;
    TableDefinition d = Parse(OwnSequences(source, rows.field(1).text()), view);
    // For a view, fields 2 and 3 hold the client character set and the connection collation it was
    // made with.
    if (view) d.context_ = ViewContext(source, rows.field(2).text(), rows.field(3).text());
    return d;
}

TableDefinition TableDefinition::Parse(const QString& text, bool view) {
    return view ? ParseView(text) : ParseTable(text);
}

TableDefinition TableDefinition::ParseTable(const QString& definition) {
    static const QByteArray kHead("CREATE TABLE ");
    const QByteArray text = definition.toUtf8();
    // The text must start with the head exactly or once upper-cased. head_ keeps the text's own
    // first bytes, so their case is preserved.
    if (!text.startsWith(kHead) && !text.toUpper().startsWith(kHead)) throw Unexpected();
    TableDefinition d;
    qsizetype nameEnd = 0;
    NameAt(text, kHead.size(), nameEnd);
    d.head_ = QString::fromUtf8(text.left(kHead.size()));
    const QString shape = Shape(text);
    // The list runs from the first '(' after the name to the first ')' the skeleton shows after
    // it. tail_ begins at that ')' and carries the table options.
    const qsizetype open = shape.indexOf(QLatin1Char('('), nameEnd);
    const qsizetype close = open < 0 ? -1 : shape.indexOf(QLatin1Char(')'), open);
    if (close < 0) throw Unexpected();
    d.tail_ = QString::fromUtf8(text.mid(close));
    const QByteArray body = text.mid(open + 1, close - open - 1);
    const QString bodyShape = Shape(body);
    QString autoColumn;  // backquoted, as the primary key names it
    QString primaryKey;
    for (qsizetype from = 0; from < body.size();) {
        qsizetype comma = bodyShape.indexOf(QLatin1Char(','), from);
        if (comma < 0) comma = body.size();
        const QByteArray element = body.mid(from, comma - from).trimmed();
        from = comma + 1;
        const Kind kind = d.addElement(element, autoColumn, primaryKey);
        d.elements_.push_back({QString::fromUtf8(element), kind});
    }
    // The column that counts must be part of a key from the start; unless the primary key
    // holds it, every key is made with the table.
    if (!autoColumn.isEmpty() && !primaryKey.contains(autoColumn)) {
        for (Element& e : d.elements_) {
            if (e.kind == Kind::Later) e.kind = Kind::Now;
        }
    }
    return d;
}

TableDefinition::Kind TableDefinition::addElement(const QByteArray& element, QString& autoColumn,
                                                  QString& primaryKey) {
    const QString elementShape = Shape(element);
    // A column's name is kept with its backquotes so it can be found in the primary key's text.
    if (element.startsWith('`')) {
        qsizetype end = 0;
        NameAt(element, 0, end);
        if (FindWord(elementShape, QStringLiteral("AUTO_INCREMENT")) >= 0)
            autoColumn = QString::fromUtf8(element.left(end));
        return Kind::Now;
    }
    if (Matches(elementShape, QStringLiteral("^PRIMARY\\s+KEY\\b"))) {
        primaryKey = QString::fromUtf8(element);
        return Kind::Now;
    }
    // Plain and unique keys wait. Any other element that is not a foreign key is made with the
    // table.
    if (Matches(elementShape, QStringLiteral("^(UNIQUE\\s+)?(KEY|INDEX)\\b"))) return Kind::Later;
    if (!Matches(elementShape, QStringLiteral("^(CONSTRAINT\\s+_+\\s+)?FOREIGN\\s+KEY\\b")))
        return Kind::Now;
    qsizetype end = 0;
    const qsizetype references = FindWord(elementShape, QStringLiteral("REFERENCES"));
    if (references < 0) throw Unexpected();
    // 10 is the length of REFERENCES. A name followed by a dot was the database, so
    // `other`.`parent` records parent and marks another database.
    QString referenced = NameAt(element, references + 10, end);
    if (end < element.size() && element[end] == '.') {
        referenced = NameAt(element, end + 1, end);
        otherDatabase_ = true;
    }
    referenced_.append(referenced);
    return Kind::ForeignKey;
}

TableDefinition TableDefinition::ParseView(const QString& definition) {
    const QByteArray text = definition.toUtf8();
    TableDefinition d;
    d.view_ = true;
    // head_ keeps everything up to the first whole word VIEW, including the DEFINER clause
    // resolveDefiner rewrites. tail_ starts just past the view's name.
    const qsizetype view = FindWord(Shape(text), QStringLiteral("VIEW"));
    if (view < 0) throw Unexpected();
    qsizetype nameEnd = 0;
    NameAt(text, view + 4, nameEnd);
    d.tail_ = QString::fromUtf8(text.mid(nameEnd));
    d.head_ = QString::fromUtf8(text.left(view + 4)) + QLatin1Char(' ');
    return d;
}

void TableDefinition::resolveDefiner(Definers& definers, const QString& object) {
    if (view_) head_ = QString::fromUtf8(definers.apply(head_.toUtf8(), object));
}

QString TableDefinition::create(const QString& name, bool secondaryKeys) const {
    if (view_) return head_ + QuoteIdentifier(name) + tail_;
    QStringList parts;
    for (const Element& e : elements_) {
        if (e.kind == Kind::Now || (secondaryKeys && e.kind == Kind::Later)) parts.append(e.text);
    }
    return head_ + QuoteIdentifier(name) + QStringLiteral(" (\n  ") +
           parts.join(QStringLiteral(",\n  ")) + QLatin1Char('\n') + tail_;
}

QString TableDefinition::alter(const QString& name, Kind kind) const {
    QStringList parts;
    for (const Element& e : elements_) {
        if (e.kind == kind) parts.append(QStringLiteral("ADD ") + e.text);
    }
    // An empty string tells planTable to leave out the Keys or ForeignKeys phase.
    if (parts.isEmpty()) return {};
    return QStringLiteral("ALTER TABLE ") + QuoteIdentifier(name) + QLatin1Char(' ') +
           parts.join(QStringLiteral(", "));
}

QString TableDefinition::addSecondaryKeys(const QString& name) const {
    return alter(name, Kind::Later);
}

QString TableDefinition::addForeignKeys(const QString& name) const {
    return alter(name, Kind::ForeignKey);
}

}  // namespace tablemill
