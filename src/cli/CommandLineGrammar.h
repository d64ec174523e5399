/*
 * Keeps the command-line grammar as two constant tables. The first has one entry per command, with
 * its usage arguments, description and examples. The second has one entry per option, with its
 * long and short names, value placeholder, the commands it applies to as a bit mask, and its
 * description. The help text walks these tables in order, so the order of the entries is the order
 * the help prints them. An option belongs to a command when the option's mask and the command's
 * bit have a nonzero AND.
 */
#pragma once

#include "CommandLine.h"

// What tablemill-cli accepts, in one place: the parser reads it, and --help (from which the
// man page and the shell completion are checked) is written from it.
namespace tablemill::cli::grammar {

// Which commands an option belongs to: one bit per command.
enum Scope : unsigned {
    // Each command has a bit of its own. A scope is an OR of command bits, and a command is in a
    // scope exactly when their AND is nonzero. For example, kSend (8) & kReporting (14) is 8.
    kProfile = 1u << 0,
    kTest = 1u << 1,
    kList = 1u << 2,
    kSend = 1u << 3,
    kDelete = 1u << 4,
    kRename = 1u << 5,
    // Every command but profile: 2|4|8|16|32 = 62. The help treats an option whose scope equals
    // this value exactly as a connection option and lists it under its own heading.
    kConnecting = kTest | kList | kSend | kDelete | kRename,
    // Test, list and send: 2|4|8 = 14, the scope of --json. It overlaps kConnecting but is not
    // equal to it, so --json is listed among the ordinary options.
    kReporting = kTest | kList | kSend,
    // Every bit, 63. The help adds no "(command, ...)" note to an option with this scope or with
    // kConnecting.
    kAll = kProfile | kConnecting,
};

// One command as the help and the usage line show it.
struct CommandEntry {
    // The word typed on the command line; it is also printed in the usage line and in the scope
    // notes of options.
    const char* name;
    // EntryOf finds the entry by this value and returns the first match, so a Command listed twice
    // would only ever use its first entry.
    Command command;
    // The command's single bit. A command's own help passes it to Options, and adds a Connections
    // section only when it intersects kConnecting, so profile's help has none.
    Scope scope;
    // Empty for test and list. The usage line and the command list test its first character and
    // then add nothing.
    const char* arguments;    // after the side, for the usage line
    // In the general help every '\n' is followed by six spaces of indent. In a command's own help
    // the text is printed unindented.
    const char* description;  // lines of about 90 characters
    // Indented by two spaces in a command's own help, and by eight under the general command list.
    const char* examples;     // one per line
};

// The order here is the order of the general Commands list, and also of the names in a scope note
// such as "(test, list, send)".
inline constexpr CommandEntry kCommands[] = {
    {"profile", Command::Profile, kProfile, "[FIELD=VALUE...]",
     "Sets the named fields of saved profile 1 or 2, as typing them on the login screen would;\n"
     "with no field, prints the profile with the password masked. Fields: server, user,\n"
     "password, database, port, socket (a Unix socket instead of server and port), ssl-mode\n"
     "(PREFERRED, REQUIRED, VERIFY_CA or VERIFY_IDENTITY), ssl-ca (the certificate\n"
     "authority file), ssh ([user@]host[:port] of an SSH host the server is reached\n"
     "through; server and port are then as that host sees them), ssh-key (the private key\n"
     "file), ssh-password, ssh-passphrase (the key file's) and compress (1 or 0). The SSH host\n"
     "is looked up in ~/.ssh/config as ssh does (Host aliases, HostName, Port, User,\n"
     "IdentityFile, IdentitiesOnly, ProxyJump, ProxyCommand); a port, user or key set in the\n"
     "profile wins over it. Without ssh-key or ssh-password the SSH agent and the config's\n"
     "(or ~/.ssh's) keys log in. Host keys are trusted when ~/.ssh/known_hosts,\n"
     "/etc/ssh/ssh_known_hosts or Tablemill's own file holds them. password=- reads\n"
     "the password from the first line of standard input, or from the terminal without echo;\n"
     "so do ssh-password=- and ssh-passphrase=-. A damaged settings file is kept aside as\n"
     "<file>.damaged and written afresh.",
     "tablemill-cli profile 1 server=db1.example.com user=shop database=shop port=3306\n"
     "printf '%s\\n' \"$PASSWORD\" | tablemill-cli profile 1 password=-\n"
     "tablemill-cli profile 2 socket=/run/mysqld/mysqld.sock\n"
     "tablemill-cli profile 2 ssl-mode=VERIFY_IDENTITY ssl-ca=/etc/ssl/certs/db-ca.pem\n"
     "tablemill-cli profile 2 ssh=deploy@bastion.example.com ssh-key=~/.ssh/id_ed25519\n"
     "tablemill-cli profile 2 ssh=dbjump server=localhost   # a Host of ~/.ssh/config\n"
     "tablemill-cli profile 2"},
    {"test", Command::Test, kTest, "",
     "Connects to database 1 or 2 and says whether it worked: the server's version and TLS,\n"
     "or the server's reason and error number.",
     "tablemill-cli test 2\n"
     "tablemill-cli --one shop@db1.example.com/shop test 1"},
    {"list", Command::List, kList, "",
     "Prints the tables of database 1 or 2 on standard output, one per line.",
     "tablemill-cli list 1 > tables.txt\n"
     "tablemill-cli --json list 2"},
    {"send", Command::Send, kSend, "(TABLE... | --all)",
     "Copies the named tables (or all tables) of database 1 or 2 into the other database:\n"
     "columns recreated, every row copied, from the last listed table to the first. A table\n"
     "the other database already has is replaced only when the overwrite question is answered\n"
     "yes; the question is asked on the terminal, and without one the table is skipped unless\n"
     "--overwrite answers it. After the first refused statement no further table is started\n"
     "(one already under way beside it ends as it would). Each table ends with a line (copied,\n"
     "skipped, not sent or failed), then a summary line.\n"
     "Ctrl-C or SIGTERM stops cleanly: the tables being copied stay as they were.",
     "tablemill-cli send 1 --overwrite=yes customers orders\n"
     "tablemill-cli send 2 --all -n\n"
     "tablemill-cli send 1 --dry-run orders\n"
     "tablemill-cli send 1 -y --sync customers orders\n"
     "tablemill-cli send 1 -y orders --as orders_2026 --where \"placed >= '2026-01-01'\"\n"
     "tablemill-cli --one 'shop@localhost/shop?socket=/run/mysqld/mysqld.sock' send 1 -y orders"},
    {"delete", Command::Delete, kDelete, "TABLE...",
     "Drops the named tables of database 1 or 2. There is no confirmation.",
     "tablemill-cli delete 2 orders_old"},
    {"rename", Command::Rename, kRename, "OLD NEW", "Renames table OLD of database 1 or 2 to NEW.",
     "tablemill-cli rename 1 orders orders_2024"},
};

// One option as the help shows it.
struct OptionEntry {
    // The help prints it after "--", and after "-x, " when there is a short name.
    const char* name;       // long name, without "--"
    // When nonzero, OptionLines prints "-y, " before the long name. Only yes, no, quiet and
    // verbose have one.
    char shortName;         // 0 when it has none
    // A value that starts with '[' may be left out. The help prints "--events[=enabled]" instead
    // of "--events=[enabled]".
    const char* valueName;  // null when it takes no value
    // A plain mask of Scope bits. A command's help lists the option when this AND the command's
    // bit is nonzero. It goes under Connections only when the mask equals kConnecting exactly.
    unsigned scope;
    // May hold '\n'. Each line is printed six spaces in, below the option's head line.
    const char* description;
};

// The help lists options in this order, within each of its two sections. Options scoped kAll, such
// as --quiet, appear in every command's own help, profile's included.
inline constexpr OptionEntry kOptions[] = {
    {"all", 0, nullptr, kSend, "Sends every table of the database."},
    {"overwrite", 0, "ask|yes|no", kSend,
     "Answers the overwrite question: ask (on the terminal; without one, from standard input),\n"
     "yes (replace) or no (skip). Without it the question is asked on the terminal when there\n"
     "is one; otherwise the table is skipped and the run exits 1."},
    {"yes", 'y', nullptr, kSend, "Same as --overwrite=yes."},
    {"no", 'n', nullptr, kSend, "Same as --overwrite=no."},
    {"verify", 0, nullptr, kSend,
     "Reads each copy back and compares every value with the rows sent; a copy that differs\n"
     "fails, and a replaced table keeps its old contents."},
    {"sync", 0, nullptr, kSend,
     "A table the other database already has (once the overwrite question is answered yes)\n"
     "is compared with the source, range by range, and only the rows that differ are\n"
     "written: rows it lacks inserted, rows that differ in any byte replaced, rows the source\n"
     "no longer has deleted. Each table's line counts them. A table whose columns differ, or\n"
     "that has no primary or unique NOT NULL key starting with a whole-number column, is\n"
     "copied whole (the line says why). With --dry-run, prints the counts and changes\n"
     "nothing. Not with --where."},
    {"fresh", 0, nullptr, kSend,
     "Starts each table over: a copy that a killed or failed earlier send left beside the\n"
     "table it was to replace is dropped, not carried on, and a copy that fails now is not\n"
     "kept. Without it such a copy is compared with the source range by range and completed,\n"
     "when the table has a primary or unique NOT NULL key starting with a whole-number\n"
     "column and the copy's definition is still the one the send would make."},
    {"structure", 0, "columns|full", kSend,
     "columns (the default): each table gets its columns' names and types. full: the source's\n"
     "own definition (keys, indexes, defaults, AUTO_INCREMENT, generated columns, engine,\n"
     "partitions), foreign keys once every table exists, triggers with their table, views as\n"
     "views after the views they read, sequences as sequences."},
    {"routines", 0, nullptr, kSend,
     "Also creates the source database's stored procedures and functions, once the tables\n"
     "exist; one the destination has is replaced only as --overwrite answers."},
    {"events", 0, "[enabled]", kSend,
     "Also creates the source database's events, last; each arrives DISABLE unless\n"
     "--events=enabled, so the copy does not start running the source's jobs."},
    {"definer", 0, "keep|current", kSend,
     "Who the copied views, triggers, routines and events run as: keep (the source's definer),\n"
     "current (the sending account). By default the source's definer where the destination\n"
     "has that account, else the sending account, named in the summary."},
    {"as", 0, "NAME", kSend,
     "Gives the copy another name in the other database; only with exactly one table. The\n"
     "overwrite question, the dry run and --structure=full (keys, triggers) apply to NAME."},
    {"where", 0, "CONDITION", kSend,
     "Copies only the rows for which the source finds CONDITION true (an SQL condition, e.g.\n"
     "\"placed >= '2026-01-01'\"), for every table sent; the arrival check and --verify count\n"
     "and compare those rows. A condition the source refuses fails its table, which is not\n"
     "created."},
    {"writers", 0, "N", kSend,
     "Destination sessions that write a large table at once (1 to 16); by default one per\n"
     "two processors of the destination server, at most 4."},
    {"jobs", 0, "N", kSend,
     "Tables copied at once (1 to 16), each through a destination session of its own, all\n"
     "read from the one snapshot; every overwrite question comes first. By default 4, or 8\n"
     "when a round trip to the destination takes a millisecond or more; 1 copies one table\n"
     "after another."},
    {"dry-run", 0, nullptr, kSend,
     "Shows what the send would do (each table, whether it would be replaced, the CREATE\n"
     "statement) on standard output, and changes nothing."},
    {"one", 0, "URI", kConnecting,
     "Uses this connection as MySQL #1 for this run instead of the saved profile; nothing is\n"
     "saved. URI is "
     "[mysql://][USER@]HOST[:PORT][/DATABASE][?socket=PATH&ssl-mode=MODE&ssl-ca=FILE]\n"
     "as in MySQL Shell, e.g. shop@db1.example.com:3306/shop or\n"
     "shop@localhost/shop?socket=/run/mysqld/mysqld.sock; ?ssh=USER@HOST[:PORT]&ssh-key=FILE\n"
     "reaches HOST:PORT through that SSH host (as it sees them), &compress=1 compresses. It\n"
     "never holds the password, which\n"
     "comes from --password-stdin, the [client] group of --defaults-file, MYSQL_PWD or a prompt\n"
     "on the terminal, in this order."},
    {"two", 0, "URI", kConnecting, "The same for MySQL #2."},
    {"defaults-file", 0, "FILE", kConnecting,
     "Reads user, password, port, socket, database, ssl-mode and ssl-ca for --one and --two\n"
     "from the [client] group of FILE, where their URI does not give them."},
    {"password-stdin", 0, nullptr, kConnecting,
     "Reads the password of each --one and --two connection from standard input, one line each,\n"
     "#1 first."},
    {"compress", 0, nullptr, kConnecting,
     "Compresses the protocol of this run's connections (the client library's zlib compression),\n"
     "as a profile's compress=1 does: worth it over a slow link, a cost on a fast one."},
    {"json", 0, nullptr, kReporting,
     "Prints the result as one JSON document on standard output: the tables (list), the\n"
     "connection (test), or each table's outcome with rows, bytes and time (send)."},
    {"quiet", 'q', nullptr, kAll,
     "Prints no progress line, and on standard error only what failed or was not done."},
    {"verbose", 'v', nullptr, kAll,
     "Prints the window program's whole messages: the routine and step of a failure, and every\n"
     "answer to a question."},
    {"help", 0, nullptr, kAll, "Shows this text; after a command, that command's help."},
    {"version", 0, nullptr, kAll, "Shows the version."},
};

}  // namespace tablemill::cli::grammar
