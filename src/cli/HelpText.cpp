#include "CommandLine.h"

namespace tablemill::cli {

QString HelpText() {
    return QStringLiteral(R"(Usage: tablemill-cli COMMAND [ARGUMENTS]

Copies, deletes and renames tables of the two saved MySQL profiles, "MySQL #1" and "MySQL #2",
the same profiles the Tablemill window program keeps ($XDG_CONFIG_HOME/Brindlewick.ini).

Commands:
  profile 1|2 [server=S] [user=U] [password=P|password=-] [database=D] [port=N]
      Sets the named fields of profile 1 or 2, as typing them on the login screen would.
      password=- reads the password from the first line of standard input. With no field,
      prints the profile with the password masked.
        tablemill-cli profile 1 server=db1.example.com user=shop database=shop port=3306
        printf '%s\n' "$PASSWORD" | tablemill-cli profile 1 password=-
        tablemill-cli profile 2

  test 1|2
      Tests the connection of profile 1 or 2.
        tablemill-cli test 2

  list 1|2
      Prints the tables of database 1 or 2 on standard output, one per line.
        tablemill-cli list 1 > tables.txt

  send 1|2 [--overwrite=ask|yes|no] (TABLE... | --all)
      Copies the named tables (or all tables) of database 1 or 2 into the other database:
      columns recreated, every row copied, from the last listed table to the first. A table
      the other database already has is replaced only when the overwrite question is answered
      yes: --overwrite=ask asks on the terminal (the default when standard input is a
      terminal), yes replaces, no skips (the default otherwise). After the first rejected
      statement nothing more is written.
        tablemill-cli send 1 --overwrite=yes customers orders
        tablemill-cli send 2 --all

  delete 1|2 TABLE...
      Drops the named tables of database 1 or 2. There is no confirmation.
        tablemill-cli delete 2 orders_old

  rename 1|2 OLD NEW
      Renames table OLD of database 1 or 2 to NEW.
        tablemill-cli rename 1 orders orders_2024

  --help     Shows this text.
  --version  Shows the version.

Every message of the window program becomes a line on standard error. Only list and profile
print on standard output.

Exit status: 0 when everything succeeded, 1 when any step failed or a statement was rejected
(an error line was printed), 2 for a usage error, such as a table that the database does not
have; nothing is changed then.
)");
}

}  // namespace tablemill::cli
