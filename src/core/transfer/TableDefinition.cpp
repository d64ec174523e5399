#include "TableDefinition.h"

#include <QRegularExpression>

#include "Definers.h"
#include "SqlText.h"
#include "connection/DatabaseError.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

namespace {

bool IsQuote(QChar c) {
    return c == QLatin1Char('`') || c == QLatin1Char('\'') || c == QLatin1Char('"');
}

// The index just past the quoted part that starts at `i`. Inside a string a backslash
// escapes the next character; in any quoted part a doubled quote stands for itself.
qsizetype PastQuoted(const QString& s, qsizetype i) {
    const QChar quote = s[i];
    for (++i; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('\\') && quote != QLatin1Char('`')) {
            ++i;
        } else if (s[i] == quote) {
            if (i + 1 >= s.size() || s[i + 1] != quote) return i + 1;
            ++i;
        }
    }
    return s.size();
}

// `s` with every quoted part filled with '_' and everything inside parentheses blanked (the
// outermost parentheses kept), so that keywords, commas and brackets of the outermost level
// can be searched for at the places they have in `s`.
QString Skeleton(const QString& s) {
    QString out(s.size(), QLatin1Char(' '));
    int depth = 0;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        if (IsQuote(c)) {
            const qsizetype end = PastQuoted(s, i);
            if (depth == 0) {
                for (qsizetype k = i; k < end; ++k) out[k] = QLatin1Char('_');
            }
            i = end;
            continue;
        }
        if (c == QLatin1Char('(')) ++depth;
        if (depth == 0 || (depth == 1 && c == QLatin1Char('('))) out[i] = c;
        if (c == QLatin1Char(')') && depth > 0 && --depth == 0) out[i] = c;
        ++i;
    }
    return out;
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
QString NameAt(const QString& s, qsizetype i, qsizetype& end) {
    while (i < s.size() && s[i].isSpace()) ++i;
    if (i < 0 || i >= s.size() || s[i] != QLatin1Char('`')) throw Unexpected();
    end = PastQuoted(s, i);
    return s.mid(i + 1, end - i - 2).replace(QStringLiteral("``"), QStringLiteral("`"));
}

// `text` with the source database's name taken from the sequences its defaults take values
// from (the server writes nextval(`db`.`seq`)), so that the copy takes them from its own.
QString OwnSequences(DatabaseSession& source, const QString& text) {
    static const QRegularExpression kUse(QStringLiteral("\\b(nextval|lastval)\\(`"),
                                         QRegularExpression::CaseInsensitiveOption);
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
    if (view) d.context_ = ViewContext(source, rows.field(2).text(), rows.field(3).text());
    return d;
}

TableDefinition TableDefinition::Parse(const QString& text, bool view) {
    return view ? ParseView(text) : ParseTable(text);
}

TableDefinition TableDefinition::ParseTable(const QString& text) {
    static const QLatin1String kHead("CREATE TABLE ");
    if (!text.startsWith(kHead, Qt::CaseInsensitive)) throw Unexpected();
    TableDefinition d;
    qsizetype nameEnd = 0;
    NameAt(text, kHead.size(), nameEnd);
    d.head_ = text.left(kHead.size());
    const QString shape = Skeleton(text);
    const qsizetype open = shape.indexOf(QLatin1Char('('), nameEnd);
    const qsizetype close = open < 0 ? -1 : shape.indexOf(QLatin1Char(')'), open);
    if (close < 0) throw Unexpected();
    d.tail_ = text.mid(close);
    const QString body = text.mid(open + 1, close - open - 1);
    const QString bodyShape = Skeleton(body);

    QString autoColumn;  // backquoted, as the primary key names it
    QString primaryKey;
    for (qsizetype from = 0; from < body.size();) {
        qsizetype comma = bodyShape.indexOf(QLatin1Char(','), from);
        if (comma < 0) comma = body.size();
        const QString element = body.mid(from, comma - from).trimmed();
        const QString elementShape = Skeleton(element);
        from = comma + 1;
        Kind kind = Kind::Now;
        if (element.startsWith(QLatin1Char('`'))) {
            qsizetype end = 0;
            NameAt(element, 0, end);
            if (FindWord(elementShape, QStringLiteral("AUTO_INCREMENT")) >= 0)
                autoColumn = element.left(end);
        } else if (Matches(elementShape, QStringLiteral("^PRIMARY\\s+KEY\\b"))) {
            primaryKey = element;
        } else if (Matches(elementShape, QStringLiteral("^(UNIQUE\\s+)?(KEY|INDEX)\\b"))) {
            kind = Kind::Later;
        } else if (Matches(elementShape,
                           QStringLiteral("^(CONSTRAINT\\s+_+\\s+)?FOREIGN\\s+KEY\\b"))) {
            kind = Kind::ForeignKey;
            qsizetype end = 0;
            QString referenced =
                NameAt(element, FindWord(elementShape, QStringLiteral("REFERENCES")) + 10, end);
            if (end < element.size() && element[end] == QLatin1Char('.')) {
                referenced = NameAt(element, end + 1, end);
                d.otherDatabase_ = true;
            }
            d.referenced_.append(referenced);
        }
        d.elements_.push_back({element, kind});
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

TableDefinition TableDefinition::ParseView(const QString& text) {
    TableDefinition d;
    d.view_ = true;
    const QString shape = Skeleton(text);
    const qsizetype view = FindWord(shape, QStringLiteral("VIEW"));
    if (view < 0) throw Unexpected();
    qsizetype nameEnd = 0;
    NameAt(text, view + 4, nameEnd);
    d.tail_ = text.mid(nameEnd);
    const QString head = text.left(view + 4) + QLatin1Char(' ');
    d.head_ = head;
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
