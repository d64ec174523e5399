/*
 * Builds the usage line and the help text from the grammar tables. With a command, the help gives
 * that command's usage, description, options, connection options and examples. Without one, it
 * lists every command and every option, then the notes on messages and exit status. Options are
 * split into connection options, whose scope is exactly kConnecting, and all the others.
 */
#include "CommandLine.h"
#include "CommandLineGrammar.h"

namespace tablemill::cli {

namespace {

// A linear search. It returns nullptr for a command missing from the table, and UsageLine and
// HelpText then fall back to the general text.
const grammar::CommandEntry* EntryOf(Command command) {
    for (const grammar::CommandEntry& each : grammar::kCommands) {
        if (each.command == command) return &each;
    }
    return nullptr;
}

QString Indented(const char* text, int spaces) {
    const QString pad(spaces, QLatin1Char(' '));
    // Every line, the first included, gets the padding, and a final newline is added. For example,
    // ("a\nb", 2) gives "  a\n  b\n".
    return pad + QString::fromUtf8(text).replace(QLatin1Char('\n'), QLatin1Char('\n') + pad) +
           QLatin1Char('\n');
}

// The commands an option belongs to, for the program's help: "(send)", "(test, list, send)".
QString ScopeNote(unsigned scope) {
    // For kSend the result is "  (send)", and for kReporting "  (test, list, send)", in table
    // order. For kAll and kConnecting it is empty.
    if (scope == grammar::kAll || scope == grammar::kConnecting) return {};
    QStringList names;
    for (const grammar::CommandEntry& each : grammar::kCommands) {
        if (scope & each.scope) names.append(QLatin1String(each.name));
    }
    return QStringLiteral("  (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// "  -y, --yes" or "  --overwrite=ask|yes|no", then the description below it.
QString OptionLines(const grammar::OptionEntry& option, bool noteScope) {
    QString head = QStringLiteral("  ");
    if (option.shortName != 0) head += QStringLiteral("-%1, ").arg(QLatin1Char(option.shortName));
    head += QStringLiteral("--") + QLatin1String(option.name);
    // "[enabled]": the value may be left out.
    const QString value = QLatin1String(option.valueName ? option.valueName : "");
    // "[enabled]" gives "--events[=enabled]", and "N" gives "--writers=N".
    if (value.startsWith(QLatin1Char('[')))
        head += QStringLiteral("[=") + value.mid(1);
    else if (!value.isEmpty())
        head += QLatin1Char('=') + value;
    // The scope note appears only in the general help; in a command's own help every listed option
    // already applies to it.
    if (noteScope) head += ScopeNote(option.scope);
    return head + QLatin1Char('\n') + Indented(option.description, 6);
}

// The options of the commands in `scope`: the connection options or the others.
QString Options(unsigned scope, bool connecting) {
    QString text;
    for (const grammar::OptionEntry& option : grammar::kOptions) {
        // Exact equality: --json (kReporting) overlaps kConnecting but stays among the ordinary
        // options.
        const bool isConnecting = option.scope == grammar::kConnecting;
        if ((option.scope & scope) != 0 && isConnecting == connecting)
            text += OptionLines(option, scope == grammar::kAll);
    }
    return text;
}

const char kExitStatus[] =
    "Exit status: 0 when everything asked for was done (a send: every table copied, or skipped\n"
    "by an answer or --overwrite), 1 when anything failed or was not done, 2 for a usage error\n"
    "(nothing is changed then), 130 after Ctrl-C and 143 after SIGTERM.\n";

const char kMessages[] =
    "Messages go to standard error, one line each: a failure names the database, its server and\n"
    "the server's error number. Only list, profile, --dry-run and --json print on standard\n"
    "output. Questions and password prompts use the terminal (/dev/tty) when there is one.\n";

}  // namespace

QString UsageLine(std::optional<Command> command) {
    const grammar::CommandEntry* found = command ? EntryOf(*command) : nullptr;
    if (!found) return QStringLiteral("Usage: tablemill-cli [OPTIONS] COMMAND 1|2 [ARGUMENTS]");
    QString line = QStringLiteral("Usage: tablemill-cli %1 1|2").arg(QLatin1String(found->name));
    // Profile's usage has no [OPTIONS], even though kAll options such as --quiet apply to it.
    if (found->command != Command::Profile) line += QStringLiteral(" [OPTIONS]");
    // An empty arguments string adds nothing.
    if (*found->arguments) line += QLatin1Char(' ') + QLatin1String(found->arguments);
    return line;
}

QString HelpText(std::optional<Command> command) {
    const grammar::CommandEntry* found = command ? EntryOf(*command) : nullptr;
    QString text = UsageLine(command) + QStringLiteral("\n\n");
    if (found) {
        text += QString::fromUtf8(found->description) + QStringLiteral("\n\nOptions:\n") +
                Options(found->scope, false);
        // Profile's bit is not in kConnecting, so its help has no Connections section.
        if (found->scope & grammar::kConnecting)
            text += QStringLiteral("\nConnections:\n") + Options(found->scope, true);
        return text + QStringLiteral("\nExamples:\n") + Indented(found->examples, 2);
    }
    text += QStringLiteral(
        "Copies, deletes and renames tables of two MySQL or MariaDB databases, \"MySQL #1\" and\n"
        "\"MySQL #2\": the profiles the Tablemill window program keeps\n"
        "($XDG_CONFIG_HOME/Brindlewick.ini), or connections named for one run with --one and\n"
        "--two. 'tablemill-cli COMMAND --help' shows the options of one command.\n\nCommands:\n");
    for (const grammar::CommandEntry& each : grammar::kCommands) {
        text += QStringLiteral("  %1 1|2").arg(QLatin1String(each.name));
        if (*each.arguments) text += QLatin1Char(' ') + QLatin1String(each.arguments);
        text += QLatin1Char('\n') + Indented(each.description, 6) + Indented(each.examples, 8) +
                QLatin1Char('\n');
    }
    // In the general help every option is listed, each with its scope note, with connection
    // options apart.
    text += QStringLiteral("Options:\n") + Options(grammar::kAll, false) +
            QStringLiteral("\nConnections (every command but profile):\n") +
            Options(grammar::kAll, true);
    return text + QLatin1Char('\n') + QLatin1String(kMessages) + QLatin1Char('\n') +
           QLatin1String(kExitStatus);
}

}  // namespace tablemill::cli
