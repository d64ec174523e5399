"""Throwaway MariaDB servers (scripts/mariadb-sandbox) and the delaying relay in front of one."""
import re
import subprocess
import time
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, text=True, capture_output=True, **kw)


@dataclass(frozen=True)
class Endpoint:
    """Where a client connects over TCP: a server, or the relay in front of it."""
    host: str
    port: str
    user: str
    password: str

    def client_args(self):
        """Connection options shared by mariadb, mariadb-dump, mariadb-import and mydumper."""
        return ["-h", self.host, "-P", self.port, "-u", self.user, f"-p{self.password}"]

    def mydumper_args(self):
        """The same for mydumper and myloader, whose -p takes its value separately."""
        return ["-h", self.host, "-P", self.port, "-u", self.user, "-p", self.password]

    def mariadb(self, *extra):
        return ["mariadb", "--no-defaults", "--protocol=tcp"] + self.client_args() + list(extra)


class Server:
    def __init__(self, folder):
        self.folder = folder
        out = run([str(ROOT / "scripts" / "mariadb-sandbox"), "start", folder]).stdout
        env = dict(re.findall(r"export (\w+)='?([^'\n]*)'?", out))
        self.endpoint = Endpoint(env["TABLEMILL_TEST_HOST"], env["TABLEMILL_TEST_PORT"],
                                 env["TABLEMILL_TEST_USER"], env["TABLEMILL_TEST_PASSWORD"])
        self.client = ["mariadb", "--no-defaults", f"--socket={env['TABLEMILL_TEST_SOCKET']}",
                       "-uroot", "-N", "-B"]

    def pid(self):
        return int(Path(self.folder, "mariadbd.pid").read_text())

    def pin(self, cpu):
        """Every thread of the server on processor `cpu`; threads it starts later inherit it."""
        run(["taskset", "--all-tasks", "--cpu-list", "--pid", str(cpu), str(self.pid())])

    def sql(self, statements, database=None):
        return run(self.client + ([database] if database else []), input=statements).stdout

    def recreate(self, database):
        self.sql(f"DROP DATABASE IF EXISTS `{database}`; CREATE DATABASE `{database}`;")

    def tables(self, database):
        return self.sql("SELECT TABLE_NAME FROM information_schema.TABLES "
                        f"WHERE TABLE_SCHEMA = '{database}' ORDER BY TABLE_NAME").split()

    def columns(self, database):
        """The column names of every table of the database, in order, by table."""
        columns = {}
        for line in self.sql("SELECT TABLE_NAME, COLUMN_NAME FROM information_schema.COLUMNS "
                             f"WHERE TABLE_SCHEMA = '{database}' "
                             "ORDER BY TABLE_NAME, ORDINAL_POSITION").splitlines():
            table, column = line.split("\t")
            columns.setdefault(table, []).append(column)
        return columns

    def digests(self, database, columns):
        """Each table's row count and the sum of a 64-bit hash of each row's values (as the
        server writes them, NULL apart, lengths first): equal for the same rows in any order
        whatever keys the copy has. A table the database lacks gets None."""
        queries = []
        for table, names in columns.items():
            values = ", ".join(f"IFNULL(CONCAT(LENGTH(`{n}`), ':', `{n}`), 'N')" for n in names)
            row_hash = f"CAST(CONV(LEFT(MD5(CONCAT_WS(',', {values})), 16), 16, 10) AS UNSIGNED)"
            queries.append(f"SELECT '{table}', COUNT(*), IFNULL(SUM({row_hash}), 0) "
                           f"FROM `{database}`.`{table}`;")
        found = {}
        for start in range(0, len(queries), 1000):
            out = subprocess.run(self.client + ["--force"], text=True, capture_output=True,
                                 input="\n".join(queries[start:start + 1000])).stdout
            for line in out.splitlines():
                table, count, total = line.split("\t")
                found[table] = (int(count), int(total))
        return {table: found.get(table) for table in columns}

    def settle(self, timeout=120):
        """Writes out the pages earlier copies left dirty, so that no run pays for another's
        deferred writes: the page cleaner at full speed until (almost) none is left."""
        saved = self.sql("SELECT @@innodb_io_capacity, @@innodb_io_capacity_max, "
                         "@@innodb_max_dirty_pages_pct").split()
        self.sql("SET GLOBAL innodb_io_capacity_max = 100000; "
                 "SET GLOBAL innodb_io_capacity = 50000; "
                 "SET GLOBAL innodb_max_dirty_pages_pct = 0;")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            dirty = self.sql("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
                             "WHERE VARIABLE_NAME = 'INNODB_BUFFER_POOL_PAGES_DIRTY'")
            if int(dirty) <= 16:
                break
            time.sleep(0.1)
        self.sql(f"SET GLOBAL innodb_io_capacity = {saved[0]}; "
                 f"SET GLOBAL innodb_io_capacity_max = {saved[1]}; "
                 f"SET GLOBAL innodb_max_dirty_pages_pct = {saved[2]};")

    def stop(self):
        subprocess.run([str(ROOT / "scripts" / "mariadb-sandbox"), "stop", self.folder],
                       check=False)


class Relay:
    """bench/relay in front of a server: each chunk held back by delay_ms each way (and by a
    line of `mbit` Mbit/s when given)."""

    def __init__(self, target: Endpoint, delay_ms, mbit=None):
        limit = ["--mbit", str(mbit)] if mbit else []
        self.process = subprocess.Popen(
            [str(ROOT / "bench" / "relay"), target.host, target.port, "--delay-ms",
             str(delay_ms)] + limit, stdout=subprocess.PIPE, text=True)
        port = self.process.stdout.readline().split()[-1]
        self.endpoint = Endpoint("127.0.0.1", port, target.user, target.password)

    def stop(self):
        self.process.terminate()
        self.process.wait()


def round_trip_ms(endpoint, count=500):
    """Milliseconds one statement takes from a client: what a relay adds shows here."""
    start = time.monotonic()
    run(endpoint.mariadb("-N", "-B"), input="SELECT 1;\n" * count)
    return (time.monotonic() - start) * 1000 / count
