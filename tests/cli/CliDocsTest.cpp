/*
 * Checks that the man page and the bash completion stay in step with what the built program's
 * --help offers. ReadHelp runs the program several times to gather the command names, each
 * command's options and the profile's fields. The man-page test renders the page with groff and
 * looks for each gathered word. The completion test sources the completion script in a fresh bash
 * and compares its word lists and a few completions against the same words. Because the words come
 * from the running program, a command or option added to the help without being added to the docs
 * fails here.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include "CliProcess.h"
#include "TestServer.h"

using namespace tablemill;
using namespace tablemill::test;

namespace {

// Both paths are built from the source folder passed in by the build, so the tests read the files
// in the source tree, not any installed copies.
const QString kManPage = QStringLiteral(TABLEMILL_SOURCE_DIR "/docs/man/tablemill-cli.1");
const QString kCompletion = QStringLiteral(TABLEMILL_SOURCE_DIR "/completion/tablemill-cli.bash");

// What --help offers: the commands, each command's options (from its own help) and the
// profile's fields.
struct HelpWords {
    QStringList commands;
    QMap<QString, QSet<QString>> options;
    QStringList fields;
};

HelpWords ReadHelp() {
    HelpWords words;
    // A command line of the general help starts with two spaces, a lowercase name and " 1|2", and
    // the capture is that name: "  send 1|2 ..." yields send. The list keeps the order in which
    // the help prints the commands.
    static const QRegularExpression command(QStringLiteral("^  ([a-z]+) 1\\|2"),
                                            QRegularExpression::MultilineOption);
    for (const auto& m : command.globalMatch(RunCli({"--help"}).out))
        words.commands.append(m.captured(1));
    // Matches either a short and a long option on one line, which fills captures 1 and 2, or a
    // long option alone, such as "  --dry-run", which fills only capture 3. Only non-empty
    // captures are kept, so each command's set holds both spellings of an option.
    static const QRegularExpression option(
        QStringLiteral("^  (-[a-z]), (--[a-z-]+)|^  (--[a-z-]+)"),
        QRegularExpression::MultilineOption);
    for (const QString& c : words.commands) {
        for (const auto& m : option.globalMatch(RunCli({c, "--help"}).out)) {
            for (int i = 1; i <= 3; ++i) {
                if (!m.captured(i).isEmpty()) words.options[c].insert(m.captured(i));
            }
        }
    }
    // The fields are read from the error that an unknown field draws, which is expected to end in
    // "(a, b, c or d)". The comma list and the last word together make the list.
    static const QRegularExpression fields(QStringLiteral("\\(([a-z, -]+) or ([a-z-]+)\\)"));
    const auto m = fields.match(RunCli({"profile", "1", "nosuchfield=1"}).err);
    // If nothing matches, both captures are empty and this gives two empty fields, which the count
    // check in the man-page test then rejects.
    words.fields = m.captured(1).split(QStringLiteral(", ")) + QStringList{m.captured(2)};
    return words;
}

// Runs bash with the completion loaded and `script` after it; its standard output.
QString Bash(const QString& script) {
    QProcess bash;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The build folder of the program goes first on PATH, so any tablemill-cli that the completion
    // runs is the one just built.
    env.insert("PATH", QFileInfo(QStringLiteral(TABLEMILL_CLI_PATH)).absolutePath() + ':' +
                           env.value("PATH"));
    bash.setProcessEnvironment(env);
    // --norc keeps the user's own startup files out. The completion is sourced before the script
    // so that its functions and variables exist when the script runs.
    bash.start("bash", {"--norc", "-c", "source '" + kCompletion + "'\n" + script});
    bash.waitForFinished(120'000);
    // Any text on standard error, such as a bash error inside the completion, fails the calling
    // test; the output is still returned.
    EXPECT_EQ(bash.readAllStandardError(), "");
    return QString::fromUtf8(bash.readAllStandardOutput()).trimmed();
}

// What the completion offers for a command line whose last word is being typed.
QString Complete(const QString& line) {
    // Imitates the state bash sets up on Tab: the line is placed unquoted into the array, so bash
    // splits it into COMP_WORDS, and COMP_CWORD is the index of the last word ("tablemill-cli send
    // 1 --ov" gives 3). COMPREPLY is printed joined by spaces.
    return Bash(QStringLiteral("COMP_WORDS=(%1); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                               "_tablemill_cli; echo \"${COMPREPLY[*]}\"")
                    .arg(line));
}

QSet<QString> Words(const QString& text) {
    // Splits on any run of whitespace and drops empty pieces, so an empty string gives an empty
    // set. Comparing sets ignores order and repeats.
    const QStringList list = text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    return {list.begin(), list.end()};
}

}  // namespace

TEST(CliDocs, TheManPageRendersAndNamesEveryCommandOptionAndField) {
    QProcess warnings;
    // The first groff pass only checks the page: -z discards the output, -ww turns on all
    // warnings, and any warning text on standard error fails the test.
    warnings.start("groff", {"-man", "-Tascii", "-ww", "-z", kManPage});
    ASSERT_TRUE(warnings.waitForFinished(60'000));
    EXPECT_EQ(warnings.exitCode(), 0);
    EXPECT_EQ(warnings.readAllStandardError(), "");
    QProcess render;
    // The second pass renders ASCII text with escape sequences, overstruck bold and underlining
    // turned off, so the page can be searched as plain text.
    render.start("groff", {"-man", "-Tascii", "-P-c", "-P-b", "-P-u", kManPage});
    ASSERT_TRUE(render.waitForFinished(60'000));
    const QString page = QString::fromUtf8(render.readAllStandardOutput());

    const HelpWords help = ReadHelp();
    EXPECT_EQ(help.commands, QStringList({"profile", "test", "list", "send", "delete", "rename"}));
    for (const QString& c : help.commands) {
        // In the rendered page, a command's heading must begin a line after seven spaces of indent
        // and be followed by " 1|2".
        EXPECT_TRUE(page.contains(QRegularExpression("\\n       " + c + " 1\\|2")))
            << c.toStdString();
        for (const QString& option : help.options[c])
            EXPECT_TRUE(page.contains(QRegularExpression("[ ,(]" + option + "\\b")))
                << option.toStdString();
    }
    EXPECT_EQ(help.fields.size(), 13);
    for (const QString& field : help.fields)
        EXPECT_TRUE(page.contains(field)) << field.toStdString();
}

TEST(CliDocs, TheBashCompletionOffersWhatHelpOffersAndTheTablesOfADatabase) {
    const HelpWords help = ReadHelp();
    EXPECT_EQ(Bash("echo $_tablemill_cli_commands").split(' '), help.commands);
    for (const QString& c : help.commands)
        EXPECT_EQ(Words(Bash("_tablemill_cli_options " + c)), help.options[c]) << c.toStdString();
    EXPECT_EQ(Bash("echo $_tablemill_cli_profile_fields").split(' '), help.fields);

    TempSettings settings;
    ScratchDatabase db;
    for (const char* t : {"orders", "order_lines", "customers"})
        db.exec(QStringLiteral("CREATE TABLE %1 (i INT)").arg(t));
    StoreProfile(settings, Side::One, db.profile());
    EXPECT_EQ(Complete("tablemill-cli se"), "send");
    EXPECT_EQ(Complete("tablemill-cli send 1 --ov"), "--overwrite");
    EXPECT_EQ(Complete("tablemill-cli send 1 --overwrite="), "ask yes no");
    EXPECT_EQ(Complete("tablemill-cli profile 2 ssl-m"), "ssl-mode=");
    EXPECT_EQ(Words(Complete("tablemill-cli -y send 1 order")), Words("orders order_lines"));
    // The quoted empty string becomes an empty last word, in the position of the new name, for
    // which nothing is offered.
    EXPECT_EQ(Complete("tablemill-cli rename 1 orders ''"), "");  // NEW is not a table
}
