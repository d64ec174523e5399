/*
 * Sends, renames and deletes tables whose names hold quotes, backquotes, backslashes, blanks, LIKE
 * wildcards, 64 characters or non-ASCII text, moving them between two scratch databases. Each
 * table has one row holding the length of its name, so reading it back by name shows the right
 * table arrived. The steps run in a fixed order: create on one, list and select, send to two,
 * rename each on two, then delete all on two. The source must end untouched.
 */
#include <gtest/gtest.h>

#include "FaultBed.h"
#include "tables/SendTables.h"
#include "tables/TableOperations.h"
#include "transfer/SqlText.h"

using namespace tablemill;
using namespace tablemill::test;

namespace {

QStringList OddNames() {
    // The last ASCII entry holds % and _, which a LIKE pattern treats as wildcards.
    return {QStringLiteral("it's"),        QStringLiteral("back`quote"),
            QStringLiteral("back\\slash"), QStringLiteral("with blank"),
            QStringLiteral("dq\"uote"),    QStringLiteral("semi;colon%_"),
            QString(64, QLatin1Char('n')), QString::fromUtf8("ünïcödé 名前")};
}

// The list is taken by value, so callers' lists stay as they were; comparisons through it ignore
// listing order.
QStringList Sorted(QStringList names) {
    names.sort();
    return names;
}

// The table's one value, read back by name.
QString ValueOf(ScratchDatabase& db, const QString& table) {
    // The name is quoted so the SELECT parses for every odd name.
    return db.scalar(QStringLiteral("SELECT v FROM ") + QuoteIdentifier(table));
}

}  // namespace

TEST(OddNames, QuotesBackquotesBackslashesBlanksLongAndNonAsciiNamesSendRenameAndDelete) {
    ScratchDatabase one(QStringLiteral("n1"));
    ScratchDatabase two(QStringLiteral("n2"));
    const QStringList names = OddNames();
    for (const QString& name : names) {
        one.exec(QStringLiteral("CREATE TABLE %1 (v VARCHAR(80))").arg(QuoteIdentifier(name)));
        one.exec(QStringLiteral("INSERT INTO %1 VALUES ('%2')")
                     .arg(QuoteIdentifier(name), QString::number(name.size())));
    }
    FixedProfiles profiles(one.profile(), two.profile());
    TableList list1;
    TableList list2;
    ListAndSelect(list1, one.connectionString(), names);
    ASSERT_EQ(Sorted(list1.entries()), Sorted(names));

    AnswerAllUser user;
    SendTables(user, profiles, list1, list2, Side::One);
    // The destination list starts empty, so no overwrite question or error box is expected.
    EXPECT_EQ(user.texts(), QStringList());
    EXPECT_EQ(Sorted(two.tables()), Sorted(names));
    EXPECT_EQ(Sorted(list2.entries()), Sorted(names));
    for (const QString& name : names) {
        EXPECT_EQ(ValueOf(two, name), QString::number(name.size())) << name.toStdString();
    }

    // Each renamed in turn: a 64-character name to another of 64, the others with "2" added.
    user.typed = [](const QString& old) {
        // A 64-character name is swapped for 64 'm's rather than extended, which keeps it at 64
        // characters.
        return old.size() == 64 ? QString(64, QLatin1Char('m')) : old + QLatin1Char('2');
    };
    QStringList renamed;
    for (const QString& name : names) {
        // The index is looked up again each pass because earlier renames change the entries. The
        // row becomes the only selected one and the current one.
        const int index = static_cast<int>(list2.entries().indexOf(name));
        for (int i = 0; i < list2.count(); ++i) list2.setSelected(i, i == index);
        list2.setCurrentIndex(index);
        RenameTable(user, profiles, list2, Side::Two);
        // The expected new name comes from the same lambda the rename used.
        renamed.append(user.typed(name));
    }
    EXPECT_EQ(user.texts().size(), names.size());  // the input boxes, and no error box
    EXPECT_EQ(Sorted(two.tables()), Sorted(renamed));
    EXPECT_EQ(Sorted(list2.entries()), Sorted(renamed));
    EXPECT_EQ(ValueOf(two, QStringLiteral("it's2")), QStringLiteral("4"));

    user.clear();
    // Every row is selected, so one call must drop all the tables.
    for (int i = 0; i < list2.count(); ++i) list2.setSelected(i, true);
    DeleteTables(user, profiles, list2, Side::Two);
    EXPECT_EQ(user.texts(), QStringList());
    EXPECT_TRUE(two.tables().isEmpty());
    EXPECT_EQ(list2.count(), 0);
    EXPECT_EQ(Sorted(one.tables()), Sorted(names));  // the source is untouched
}
