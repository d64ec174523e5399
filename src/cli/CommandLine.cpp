/*
 * Turns the program's arguments into an Invocation, or throws a UsageError that carries the
 * command once it is known. Scan first splits the arguments into given options and positional
 * words. ParseCommandLine then takes the command from the first positional word and settles --help
 * and --version before any other check. It rejects options whose scope misses the command's, and
 * hands each remaining option to Apply, which passes it to every Apply* function; each of those
 * ignores names not its own. Last come the side, the command's own words, and the checks that span
 * several options.
 */
#include "CommandLine.h"

#include "CommandLineGrammar.h"

#include <QFileInfo>

#include "connection/ConnectionUri.h"
#include "connection/TlsMode.h"

namespace tablemill::cli {

namespace {

using grammar::OptionEntry;

// Exact, case-sensitive match on the command word; nullptr here is what ParseCommandLine reports
// as an unknown command.
const grammar::CommandEntry* FindCommand(const QString& word) {
    for (const grammar::CommandEntry& each : grammar::kCommands) {
        if (word == QLatin1String(each.name)) return &each;
    }
    return nullptr;
}

// With a nonzero letter only the short name is compared and `name` is ignored; with letter 0 only
// the long name is compared; the first entry in grammar::kOptions that matches wins.
const OptionEntry* FindOption(const QString& name, char shortName) {
    for (const OptionEntry& option : grammar::kOptions) {
        if (shortName != 0 ? option.shortName == shortName : name == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}

// `option` points into grammar::kOptions; `value` stays empty for flags and for every
// single-letter option.
struct GivenOption {
    const OptionEntry* option;
    QString value;
    QString spelling;  // as typed, for messages
};

// positional[0] is the command word, so the side is the second word; only the exact strings "1"
// and "2" are accepted.
Side ParseSide(const QStringList& positional, Command command) {
    if (positional.size() < 2) throw UsageError(QStringLiteral("missing side: 1 or 2"), command);
    if (positional[1] == QLatin1String("1")) return Side::One;
    if (positional[1] == QLatin1String("2")) return Side::Two;
    throw UsageError(QStringLiteral("the side must be 1 or 2, not \"%1\"").arg(positional[1]),
                     command);
}

// "ssh" is absent because ParseProfileFields handles it before calling here; any other unlisted
// name gives nullopt and an unknown-field error.
std::optional<ProfileField> FieldNamed(const QString& name) {
    const std::pair<const char*, ProfileField> fields[] = {
        {"server", ProfileField::Server},
        {"user", ProfileField::User},
        {"password", ProfileField::Password},
        {"database", ProfileField::Database},
        {"port", ProfileField::Port},
        {"socket", ProfileField::Socket},
        {"ssl-mode", ProfileField::SslMode},
        {"ssl-ca", ProfileField::SslCa},
        {"ssh-key", ProfileField::SshKey},
        {"ssh-password", ProfileField::SshPassword},
        {"ssh-passphrase", ProfileField::SshPassphrase},
        {"compress", ProfileField::Compress}};
    for (const auto& [word, field] : fields) {
        if (name == QLatin1String(word)) return field;
    }
    return std::nullopt;
}

// A field's value as it is stored: checked where a wrong value could only fail later, and
// paths made absolute, since the window program starts in another folder.
QString FieldValue(ProfileField field, const QString& value) {
    // `fail` always throws, so no case below returns after a failed check.
    const auto fail = [](const QString& why) { throw UsageError(why, Command::Profile); };
    switch (field) {
        case ProfileField::Port:
            // An empty port is kept as given; a nonempty one that PortNumber turns into 0 is
            // refused.
            if (!value.isEmpty() && PortNumber(value) == 0)
                fail(
                    QStringLiteral("port must be a number from 1 to 65535, not \"%1\"").arg(value));
            return value;
        case ProfileField::SslMode:
            if (!ParseTlsMode(value, false))
                fail(QStringLiteral("ssl-mode must be empty or one of ") + kTlsModeNames);
            // Stored upper-cased once ParseTlsMode accepts it.
            return value.toUpper();
        case ProfileField::Compress:
            if (value != u"1" && value != u"0" && !value.isEmpty())
                fail(QStringLiteral("compress must be 1 or 0, not \"%1\"").arg(value));
            // "0" and "" are both stored as the empty string; only "1" is kept.
            return value == u"1" ? value : QString();
        case ProfileField::Socket:
        case ProfileField::SslCa:
        case ProfileField::SshKey:
            // A relative path is resolved against this process's current folder; an empty value
            // stays empty.
            return value.isEmpty() ? value : QFileInfo(value).absoluteFilePath();
        default:
            return value;
    }
}

void ParseProfileFields(Invocation& run, const QStringList& rest) {
    for (const QString& arg : rest) {
        // Split at the first '=', so a value may itself hold '=': "password=a=b" sets password to
        // "a=b".
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        // The argument itself is not echoed: it may be a mistyped password.
        if (eq < 0) {
            throw UsageError(QStringLiteral("profile fields are given as field=value"),
                             Command::Profile);
        }
        // A scratch profile lets SetSshAddress parse the address; its three fields are then queued
        // as host, port and user, with whatever SetSshAddress left in each.
        if (arg.left(eq) == QLatin1String("ssh")) {
            // One argument for the three fields of the SSH host: ssh=user@host:port.
            ConnectionProfile p;
            const QString problem = SetSshAddress(p, arg.mid(eq + 1));
            if (!problem.isEmpty())
                throw UsageError(QStringLiteral("the ssh address ") + problem, Command::Profile);
            run.fields.emplace_back(ProfileField::SshHost, p.sshHost);
            run.fields.emplace_back(ProfileField::SshPort, p.sshPort);
            run.fields.emplace_back(ProfileField::SshUser, p.sshUser);
            continue;
        }
        const std::optional<ProfileField> field = FieldNamed(arg.left(eq));
        if (!field) {
            throw UsageError(QStringLiteral("unknown profile field \"%1\" (server, user, password, "
                                            "database, port, socket, ssl-mode, ssl-ca, ssh, "
                                            "ssh-key, ssh-password, ssh-passphrase or compress)")
                                 .arg(arg.left(eq)),
                             Command::Profile);
        }
        // Fields are appended in the order given; a field named twice gets two entries.
        run.fields.emplace_back(*field, FieldValue(*field, arg.mid(eq + 1)));
    }
}

Overwrite ParseOverwrite(const QString& value) {
    if (value == QLatin1String("ask")) return Overwrite::Ask;
    if (value == QLatin1String("yes")) return Overwrite::Yes;
    if (value == QLatin1String("no")) return Overwrite::No;
    throw UsageError(QStringLiteral("--overwrite takes ask, yes or no, not \"%1\"").arg(value),
                     Command::Send);
}

// --writers N, --jobs N: a count of sessions from 1 to 16.
int SessionCount(const GivenOption& given) {
    // toInt fails on anything that is not an integer, and the range check then limits the count to
    // 1..16; "0" and "17" are both refused.
    bool ok = false;
    const int count = given.value.toInt(&ok);
    if (!ok || count < 1 || count > 16) {
        throw UsageError(QStringLiteral("--%1 takes a number from 1 to 16, not \"%2\"")
                             .arg(QLatin1String(given.option->name), given.value),
                         Command::Send);
    }
    return count;
}

// The options that switch something on, or name a connection.
void ApplyFlag(Invocation& run, const QString& name, const QString& value) {
    // Each test stands alone, so a name matching none of them changes nothing; Apply relies on
    // that when it offers every option to this function. For --one and --two the value is the
    // connection text, while for the plain flags it is empty.
    if (name == QLatin1String("verbose")) run.verbose = true;
    if (name == QLatin1String("quiet")) run.quiet = true;
    if (name == QLatin1String("json")) run.json = true;
    if (name == QLatin1String("one")) run.uri[0] = value;
    if (name == QLatin1String("two")) run.uri[1] = value;
    if (name == QLatin1String("defaults-file")) run.defaultsFile = value;
    if (name == QLatin1String("password-stdin")) run.passwordFromStdin = true;
    if (name == QLatin1String("all")) run.allTables = true;
    if (name == QLatin1String("dry-run")) run.dryRun = true;
    if (name == QLatin1String("verify")) run.verify = true;
    if (name == QLatin1String("sync")) run.sync = true;
    if (name == QLatin1String("fresh")) run.fresh = true;
    if (name == QLatin1String("routines")) run.routines = true;
    if (name == QLatin1String("compress")) run.compress = true;
}

// --events, --definer and --structure: one of their words.
void ApplyChoice(Invocation& run, const QString& name, const QString& value) {
    if (name == QLatin1String("events")) {
        // Given without a value the option yields Disabled and with "enabled" it yields Enabled;
        // left out altogether, events keeps its default None.
        if (!value.isEmpty() && value != QLatin1String("enabled")) {
            throw UsageError(
                QStringLiteral("--events takes enabled or no value, not \"%1\"").arg(value),
                Command::Send);
        }
        run.events = value.isEmpty() ? EventsChoice::Disabled : EventsChoice::Enabled;
    }
    if (name == QLatin1String("definer")) {
        if (value != QLatin1String("keep") && value != QLatin1String("current")) {
            throw UsageError(
                QStringLiteral("--definer takes keep or current, not \"%1\"").arg(value),
                Command::Send);
        }
        // The value must be one of the two words, so the ternary needs no third case.
        run.definer = value == QLatin1String("keep") ? DefinerChoice::Keep : DefinerChoice::Current;
    }
    if (name == QLatin1String("structure")) {
        if (value != QLatin1String("columns") && value != QLatin1String("full")) {
            throw UsageError(
                QStringLiteral("--structure takes columns or full, not \"%1\"").arg(value),
                Command::Send);
        }
        // "columns" sets false explicitly, so a later --structure=columns undoes an earlier full.
        run.fullStructure = value == QLatin1String("full");
    }
}

// --as, --where, --writers and --jobs: a value of their own.
void ApplyValue(Invocation& run, const GivenOption& given) {
    const QString name = QLatin1String(given.option->name);
    if (name == QLatin1String("as")) {
        if (given.value.isEmpty())
            throw UsageError(QStringLiteral("--as needs a table name"), Command::Send);
        run.as = given.value;
    }
    if (name == QLatin1String("where")) {
        // A condition of only blanks is refused, but the value is stored untrimmed.
        if (given.value.trimmed().isEmpty())
            throw UsageError(QStringLiteral("--where needs a condition"), Command::Send);
        run.where = given.value;
    }
    if (name == QLatin1String("writers")) run.writers = SessionCount(given);
    if (name == QLatin1String("jobs")) run.jobs = SessionCount(given);
}

void ApplyOverwrite(Invocation& run, const QString& name, const QString& value) {
    // --overwrite=WORD, --yes and --no fold into one optional answer; any other name yields
    // nullopt and returns at once.
    const std::optional<Overwrite> overwrite =
        name == QLatin1String("overwrite") ? ParseOverwrite(value)
        : name == QLatin1String("yes")     ? std::optional(Overwrite::Yes)
        : name == QLatin1String("no")      ? std::optional(Overwrite::No)
                                           : std::nullopt;
    if (!overwrite) return;
    // Giving the same answer twice is allowed: "-y --overwrite=yes" passes. Conflicting answers
    // such as "--yes --no" throw, whatever their order.
    if (run.overwrite && *run.overwrite != *overwrite) {
        throw UsageError(QStringLiteral("the overwrite answer is given twice, differently"),
                         Command::Send);
    }
    run.overwrite = overwrite;
}

// Each Apply* function checks the name itself, so the order of these calls only matters where two
// functions could share a name.
void Apply(Invocation& run, const GivenOption& given) {
    const QString name = QLatin1String(given.option->name);
    ApplyFlag(run, name, given.value);
    ApplyChoice(run, name, given.value);
    ApplyValue(run, given);
    ApplyOverwrite(run, name, given.value);
}

// Splits the arguments into options and positional words.
void Scan(const QStringList& args, std::vector<GivenOption>& options, QStringList& positional) {
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Everything after "--", a lone "-", and any word not starting with '-' is positional,
        // wherever it stands relative to the command.
        if (optionsEnded || arg == QLatin1String("-") || !arg.startsWith(QLatin1Char('-'))) {
            positional.append(arg);
        } else if (arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (arg.startsWith(QLatin1String("--"))) {
            const qsizetype eq = arg.indexOf(QLatin1Char('='));
            // The name runs from after "--" up to the first '=': "--where=a=b" gives name "where"
            // and value "a=b".
            const QString name = arg.mid(2, eq < 0 ? -1 : eq - 2);
            const OptionEntry* option = FindOption(name, 0);
            if (!option) throw UsageError(QStringLiteral("unknown option \"--%1\"").arg(name));
            const bool takesValue = option->valueName != nullptr;
            // A value name starting with '[' marks an optional value, taken only after '='. The
            // next argument is never consumed for it, so in "--events enabled" the word "enabled"
            // becomes positional.
            const bool valueOptional = takesValue && option->valueName[0] == '[';
            QString value;
            if (takesValue && eq >= 0) {
                value = arg.mid(eq + 1);
            } else if (takesValue && !valueOptional) {
                // A required value is taken from the next argument even when that argument starts
                // with '-'.
                if (++i == args.size())
                    throw UsageError(QStringLiteral("--%1 needs a value").arg(name));
                value = args[i];
            } else if (eq >= 0) {
                throw UsageError(QStringLiteral("--%1 takes no value").arg(name));
            }
            options.push_back({option, value, QStringLiteral("--") + name});
        } else {
            // Single-letter flags, alone or together (-yq).
            for (qsizetype c = 1; c < arg.size(); ++c) {
                const char letter = arg[c].toLatin1();
                const OptionEntry* option = FindOption({}, letter);
                // A character outside Latin-1 converts to 0 and is rejected here rather than
                // passed on as a letter.
                if (!option || letter == 0) {
                    throw UsageError(QStringLiteral("unknown option \"-%1\"%2")
                                         .arg(arg[c])
                                         .arg(arg[c] == QLatin1Char('h')
                                                  ? QStringLiteral(" (help is --help; a server is "
                                                                   "named with --one or --two)")
                                                  : QString()));
                }
                options.push_back({option, {}, QStringLiteral("-") + arg[c]});
            }
        }
    }
}

void ParseArguments(Invocation& run, const QStringList& rest) {
    const Command command = run.command;
    switch (command) {
        case Command::Profile:
            ParseProfileFields(run, rest);
            break;
        case Command::Send:
            // `rest` holds the words after the command and the side, so every one of them is a
            // table name.
            run.tables = rest;
            if (run.allTables && !run.tables.isEmpty())
                throw UsageError(QStringLiteral("name tables or give --all, not both"), command);
            if (!run.allTables && run.tables.isEmpty())
                throw UsageError(QStringLiteral("name the tables to send, or give --all"), command);
            // --as together with --all, or with anything other than exactly one named table, is
            // refused.
            if (run.as && (run.allTables || run.tables.size() != 1))
                throw UsageError(QStringLiteral("--as names the copy of one table: name exactly "
                                                "one table"),
                                 command);
            // A sync brings the whole table to the source's rows: a slice would delete the rest.
            if (run.sync && !run.where.isEmpty())
                throw UsageError(QStringLiteral("--sync compares whole tables: it does not take "
                                                "--where"),
                                 command);
            break;
        case Command::Delete:
            if (rest.isEmpty())
                throw UsageError(QStringLiteral("name the tables to delete"), command);
            run.tables = rest;
            break;
        case Command::Rename:
            if (rest.size() != 2)
                throw UsageError(QStringLiteral("rename takes OLD and NEW"), command);
            // Only the new name is checked for emptiness here.
            if (rest[1].isEmpty())
                throw UsageError(QStringLiteral("the new name is empty"), command);
            run.tables = rest;
            break;
        default:
            // Every other command takes no words beyond the side; the first extra word is named in
            // the error.
            if (!rest.isEmpty()) {
                throw UsageError(QStringLiteral("unexpected argument \"%1\"").arg(rest[0]),
                                 command);
            }
    }
}

}  // namespace

QString CommandName(Command command) {
    for (const grammar::CommandEntry& each : grammar::kCommands) {
        // Returns an empty string when the command has no entry in kCommands.
        if (each.command == command) return QLatin1String(each.name);
    }
    return {};
}

Invocation ParseCommandLine(const QStringList& args) {
    Invocation run;
    std::vector<GivenOption> options;
    QStringList positional;
    Scan(args, options, positional);
    const grammar::CommandEntry* found =
        positional.isEmpty() ? nullptr : FindCommand(positional[0]);
    const std::optional<Command> command = found ? std::optional(found->command) : std::nullopt;
    for (const GivenOption& given : options) {
        // --help wins over every other check, --version included, and even over a missing or
        // unknown command. helpFor is then nullopt, and run.command keeps its default Help.
        if (given.option->name == std::string_view("help")) {
            run.helpFor = command;
            return run;
        }
    }
    for (const GivenOption& given : options) {
        if (given.option->name == std::string_view("version")) {
            // --version comes next and also skips the command word entirely.
            run.command = Command::Version;
            return run;
        }
    }
    if (positional.isEmpty()) throw UsageError(QStringLiteral("missing command"));
    if (!command) throw UsageError(QStringLiteral("unknown command \"%1\"").arg(positional[0]));
    run.command = *command;
    for (const GivenOption& given : options) {
        // Scopes are bit sets: an option applies when it shares at least one bit with the
        // command's scope. The first option that fails is reported before it is applied.
        if ((given.option->scope & found->scope) == 0) {
            throw UsageError(QStringLiteral("%1 does not apply to %2")
                                 .arg(given.spelling, CommandName(*command)),
                             command);
        }
        Apply(run, given);
    }
    // Every command that reaches this point needs a side word, even one that takes nothing else.
    run.side = ParseSide(positional, *command);
    ParseArguments(run, positional.mid(2));
    // This runs after all options are applied, so the two flags conflict wherever they appear on
    // the line.
    if (run.quiet && run.verbose)
        throw UsageError(QStringLiteral("--quiet and --verbose exclude each other"), command);
    // --defaults-file and --password-stdin need a one-off connection from --one or --two. When
    // both are given without one, the message names --password-stdin.
    const bool oneOff = !run.uri[0].isEmpty() || !run.uri[1].isEmpty();
    if (!oneOff && (!run.defaultsFile.isEmpty() || run.passwordFromStdin)) {
        throw UsageError(QStringLiteral("%1 applies to connections named with --one or --two")
                             .arg(run.passwordFromStdin ? QStringLiteral("--password-stdin")
                                                        : QStringLiteral("--defaults-file")),
                         command);
    }
    return run;
}

}  // namespace tablemill::cli
