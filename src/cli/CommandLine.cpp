#include "CommandLine.h"

namespace tablemill::cli {

namespace {

Side ParseSide(const QStringList& args, int index) {
    if (index >= args.size()) throw UsageError(QStringLiteral("missing side: 1 or 2"));
    if (args[index] == QLatin1String("1")) return Side::One;
    if (args[index] == QLatin1String("2")) return Side::Two;
    throw UsageError(QStringLiteral("the side must be 1 or 2, not \"%1\"").arg(args[index]));
}

ProfileField ParseField(const QString& name) {
    if (name == QLatin1String("server")) return ProfileField::Server;
    if (name == QLatin1String("user")) return ProfileField::User;
    if (name == QLatin1String("password")) return ProfileField::Password;
    if (name == QLatin1String("database")) return ProfileField::Database;
    if (name == QLatin1String("port")) return ProfileField::Port;
    throw UsageError(QStringLiteral("unknown profile field \"%1\" (server, user, password, "
                                    "database or port)")
                         .arg(name));
}

void ParseProfileFields(Invocation& run, const QStringList& rest) {
    for (const QString& arg : rest) {
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        // The argument itself is not echoed: it may be a mistyped password.
        if (eq < 0) throw UsageError(QStringLiteral("profile fields are given as field=value"));
        run.fields.emplace_back(ParseField(arg.left(eq)), arg.mid(eq + 1));
    }
}

Overwrite ParseOverwrite(const QString& value) {
    if (value == QLatin1String("ask")) return Overwrite::Ask;
    if (value == QLatin1String("yes")) return Overwrite::Yes;
    if (value == QLatin1String("no")) return Overwrite::No;
    throw UsageError(QStringLiteral("--overwrite takes ask, yes or no, not \"%1\"").arg(value));
}

void ParseSendArguments(Invocation& run, const QStringList& rest) {
    bool namesOnly = false;  // after "--" every argument is a table name
    for (const QString& arg : rest) {
        if (!namesOnly && arg == QLatin1String("--")) {
            namesOnly = true;
        } else if (!namesOnly && arg == QLatin1String("--all")) {
            run.allTables = true;
        } else if (!namesOnly && arg.startsWith(QLatin1String("--overwrite="))) {
            run.overwrite = ParseOverwrite(arg.mid(12));
        } else if (!namesOnly && arg.startsWith(QLatin1String("--"))) {
            throw UsageError(QStringLiteral("unknown option \"%1\"").arg(arg));
        } else {
            run.tables.append(arg);
        }
    }
    if (run.allTables && !run.tables.isEmpty()) {
        throw UsageError(QStringLiteral("name tables or give --all, not both"));
    }
    if (!run.allTables && run.tables.isEmpty()) {
        throw UsageError(QStringLiteral("name the tables to send, or give --all"));
    }
}

}  // namespace

Invocation ParseCommandLine(const QStringList& args, bool stdinIsTerminal) {
    Invocation run;
    run.overwrite = stdinIsTerminal ? Overwrite::Ask : Overwrite::No;
    if (args.isEmpty()) throw UsageError(QStringLiteral("missing command"));
    const QString& name = args[0];
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) return run;
    if (name == QLatin1String("--version")) {
        run.command = Command::Version;
        return run;
    }
    const std::pair<const char*, Command> commands[] = {
        {"profile", Command::Profile}, {"test", Command::Test},     {"list", Command::List},
        {"send", Command::Send},       {"delete", Command::Delete}, {"rename", Command::Rename}};
    bool known = false;
    for (const auto& [word, command] : commands) {
        if (name == QLatin1String(word)) {
            run.command = command;
            known = true;
        }
    }
    if (!known) throw UsageError(QStringLiteral("unknown command \"%1\"").arg(name));
    run.side = ParseSide(args, 1);
    const QStringList rest = args.mid(2);
    switch (run.command) {
        case Command::Profile:
            ParseProfileFields(run, rest);
            break;
        case Command::Send:
            ParseSendArguments(run, rest);
            break;
        case Command::Delete:
            if (rest.isEmpty()) throw UsageError(QStringLiteral("name the tables to delete"));
            run.tables = rest;
            break;
        case Command::Rename:
            if (rest.size() != 2) throw UsageError(QStringLiteral("rename takes OLD and NEW"));
            if (rest[1].isEmpty()) throw UsageError(QStringLiteral("the new name is empty"));
            run.tables = rest;
            break;
        default:
            if (!rest.isEmpty()) {
                throw UsageError(QStringLiteral("unexpected argument \"%1\"").arg(rest[0]));
            }
    }
    return run;
}

}  // namespace tablemill::cli
