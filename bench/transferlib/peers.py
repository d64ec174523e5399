"""The tools that copy tables: ours and the ones a user would pick for speed.

Each peer turns a Copy into steps for timing.run_steps; prepare() does the untimed setup
(settings, empty dump folders, a script)."""
import shutil
import subprocess
from dataclasses import dataclass
from pathlib import Path

from .timing import Part


@dataclass(frozen=True)
class Copy:
    source: object  # servers.Endpoint
    source_db: str
    destination: object
    destination_db: str
    tables: list
    all_tables: bool  # name no table: the tool copies the whole database
    work: Path  # a private folder for this peer's files


def _fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    return folder


def _dump_args(copy):
    return (["mariadb-dump", "--no-defaults", "--protocol=tcp"] + copy.source.client_args())


class Ours:
    def __init__(self, cli, jobs=None, label="ours", flags=(), compress_two=False):
        self.cli = str(cli)
        self.jobs = (["--jobs", str(jobs)] if jobs else []) + list(flags)
        self.name = " ".join([label] + (["--jobs", str(jobs)] if jobs else []) + list(flags))
        # Compression on the far profile only, as a user would set it for the slow link.
        self.compress_two = compress_two
        if compress_two:
            self.name += " (profile 2 compress=1)"

    def prepare(self, copy):
        config = _fresh(copy.work / "config")
        env = {"XDG_CONFIG_HOME": str(config)}
        for side, end, database in (("1", copy.source, copy.source_db),
                                    ("2", copy.destination, copy.destination_db)):
            subprocess.run([self.cli, "profile", side, f"server={end.host}", f"user={end.user}",
                            f"database={database}", f"port={end.port}"], env=env, check=True,
                           stdout=subprocess.DEVNULL)
            subprocess.run([self.cli, "profile", side, "password=-"], env=env, check=True,
                           input=end.password + "\n", text=True, stdout=subprocess.DEVNULL)
        if self.compress_two:
            subprocess.run([self.cli, "profile", "2", "compress=1"], env=env, check=True,
                           stdout=subprocess.DEVNULL)
        self.env = env

    def steps(self, copy):
        what = ["--all"] if copy.all_tables else ["--overwrite=yes"] + copy.tables
        return [[Part([self.cli, "send", "1"] + self.jobs + what, env=self.env)]]


class Mydumper:
    def __init__(self, threads, rows=None, compress=False):
        self.threads = str(threads)
        self.rows = ["--rows", str(rows)] if rows else []
        chunked = f" --rows {rows}" if rows else ""
        self.compress = ["--compress-protocol"] if compress else []
        flag = " --compress-protocol" if compress else ""
        self.name = f"mydumper -t {threads}{chunked}{flag} + myloader -t {threads}{flag}"

    def prepare(self, copy):
        shutil.rmtree(copy.work / "mydumper", ignore_errors=True)

    def steps(self, copy):
        folder = str(copy.work / "mydumper")
        # With -B, mydumper 0.10 takes bare table names (database.table matches nothing).
        tables = [] if copy.all_tables else ["-T", ",".join(copy.tables)]
        return [
            [Part(["mydumper"] + copy.source.mydumper_args() +
                  ["-B", copy.source_db] + tables + ["-t", self.threads] + self.rows +
                  self.compress + ["-o", folder, "-v", "1"])],
            [Part(["myloader"] + copy.destination.mydumper_args() + self.compress +
                  ["-d", folder, "-B", copy.destination_db, "-t", self.threads, "-o", "-v", "1"])],
        ]


class LoadData:
    """mariadb-dump --tab (the source server writes one text file per table), then the tables
    created from the .sql files and filled by mariadb-import --local (LOAD DATA LOCAL INFILE)."""
    name = "LOAD DATA: mariadb-dump --tab + mariadb-import --local"

    def prepare(self, copy):
        _fresh(copy.work / "tab").chmod(0o777)

    def steps(self, copy):
        folder = copy.work / "tab"
        tables = [] if copy.all_tables else copy.tables
        return [
            [Part(_dump_args(copy) + [f"--tab={folder}", copy.source_db] + tables)],
            lambda: [Part(["cat"] + sorted(str(p) for p in folder.glob("*.sql"))),
                     Part(copy.destination.mariadb(copy.destination_db))],
            lambda: [Part(["mariadb-import", "--no-defaults", "--protocol=tcp"] +
                          copy.destination.client_args() + ["--local", copy.destination_db] +
                          sorted(str(p) for p in folder.glob("*.txt")))],
        ]


class DumpPipe:
    name = "mariadb-dump --quick | mariadb"

    def prepare(self, copy):
        pass

    def steps(self, copy):
        tables = [] if copy.all_tables else copy.tables
        return [[Part(_dump_args(copy) + ["--quick", copy.source_db] + tables),
                 Part(copy.destination.mariadb(copy.destination_db))]]


class InsertSelect:
    """The server copying on its own: the ceiling for two databases of one server."""
    name = "INSERT ... SELECT"

    def prepare(self, copy):
        script = _fresh(copy.work / "insert-select") / "copy.sql"
        with script.open("w") as out:
            for t in copy.tables:
                out.write(f"CREATE TABLE `{copy.destination_db}`.`{t}` LIKE "
                          f"`{copy.source_db}`.`{t}`;\nINSERT INTO `{copy.destination_db}`.`{t}` "
                          f"SELECT * FROM `{copy.source_db}`.`{t}`;\n")
        self.script = str(script)

    def steps(self, copy):
        return [[Part(copy.destination.mariadb(), stdin=self.script)]]
