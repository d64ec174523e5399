"""The shapes of data the bench copies, made on the source server with the sequence engine."""
from dataclasses import dataclass

NARROW = ("id INT NOT NULL PRIMARY KEY, n INT, label VARCHAR(20)",
          "seq, seq * 7 % 1000003, CONCAT('row ', seq)")
MIXED = ("id INT NOT NULL PRIMARY KEY, amount DECIMAL(12,2), ratio DOUBLE, made DATETIME, "
         "name VARCHAR(64), body TEXT",
         "seq, seq / 100, seq / 7e0, '2020-01-01' + INTERVAL seq SECOND, CONCAT('name ', seq), "
         "REPEAT(CONCAT('it''s \"quoted\" \\\\ back\\\\slash ', seq, ' '), 8)")
# 20 KB of random bytes: every byte value, nothing a text path could pass unchanged by luck.
BLOBS = ("id INT NOT NULL PRIMARY KEY, data BLOB",
         "seq, CONCAT(" + ", ".join(["RANDOM_BYTES(1024)"] * 20) + ")")
# Even keys, so that rows inserted later can fall between the old ones.
KEYED = ("id INT NOT NULL PRIMARY KEY, n INT, label VARCHAR(20), made DATETIME",
         "seq * 2, seq * 7 % 1000003, CONCAT('row ', seq), '2020-01-01' + INTERVAL seq SECOND")
# The table as the destination first got it; each changed shape is a copy of it, changed.
SYNC_BASE = "sync_base"


@dataclass(frozen=True)
class Shape:
    name: str
    database: str  # on the source server
    tables: int
    rows: int  # per table
    columns: tuple
    relayed: bool = False  # the destination is reached through the delaying relay
    ours_only: bool = False
    linked: bool = False  # the destination is behind the bandwidth-limited relay (--link-mbit)
    changed: str = None  # block, scattered or none: the destination holds SYNC_BASE's table
    resumed: bool = False  # a send killed half-way, then run again
    table: str = None  # the one table's name, when it is not the database's

    @property
    def all_tables(self):
        """Sent with `send --all` (many tables) rather than by name."""
        return self.tables > 1

    def table_names(self):
        if self.tables == 1:
            return [self.table or self.database]
        width = len(str(self.tables))
        return [f"t{i:0{width}d}" for i in range(1, self.tables + 1)]


def make_shapes(scale, many_tables, scale_tables):
    def rows(n):
        return max(1, int(n * scale))

    many = rows(many_tables)
    return [
        Shape("narrow", "narrow", 1, rows(1_000_000), NARROW),
        Shape("big", "big", 1, rows(3_000_000), NARROW),
        Shape("mixed", "mixed", 1, rows(300_000), MIXED),
        Shape("blobs", "blobs", 1, rows(20_000), BLOBS),
        Shape("many", "many", many, 50, NARROW),
        Shape("many+relay", "many", many, 50, NARROW, relayed=True),
        Shape("scale", "scale", rows(scale_tables), 50, NARROW, ours_only=True),
        Shape("narrow+link", "narrow", 1, rows(1_000_000), NARROW, linked=True),
        Shape("mixed+link", "mixed", 1, rows(300_000), MIXED, linked=True),
    ] + [
        Shape(f"sync-{change}{'+link' if linked else ''}",
              SYNC_BASE if change == "none" else f"sync_{change}", 1, rows(1_000_000), KEYED,
              linked=linked, changed=change, table="items")
        for linked in (False, True) for change in ("block", "scattered", "none")
    ] + [
        Shape("resume", "resume", 1, rows(2_000_000), KEYED, resumed=True),
    ]


def create(server, shape):
    """Creates the shape's database and tables (once: shapes may share a database)."""
    if shape.changed:
        create(server, Shape("base", SYNC_BASE, 1, shape.rows, shape.columns, table=shape.table))
    if shape.database in server.sql("SHOW DATABASES").split():
        return
    if shape.changed:
        _create_changed(server, shape)
        return
    server.recreate(shape.database)
    columns, values = shape.columns
    script = []
    for table in shape.table_names():
        script.append(f"CREATE TABLE `{table}` ({columns}); INSERT INTO `{table}` SELECT "
                      f"{values} FROM seq_1_to_{shape.rows};")
    for start in range(0, len(script), 500):
        server.sql("\n".join(script[start:start + 500]), shape.database)
    if shape.tables == 1:
        server.sql(f"ANALYZE TABLE `{shape.table_names()[0]}`", shape.database)


def _changes(shape):
    """Which rows of SYNC_BASE a shape changes, as a condition on a row's number k (its key
    over 2), and how (the class, 0 to 3): 1 % of the rows, in one run of keys or scattered."""
    count = max(4, shape.rows // 100)
    if shape.changed == "block":
        start = shape.rows * 2 // 5
        return (lambda k: f"{k} BETWEEN {start} AND {start + count - 1}",
                lambda k: f"{k} % 4")
    # CRC32 spreads the picks evenly, with no stride a comparison could lean on.
    return (lambda k: f"CRC32({k}) % 100 = 0", lambda k: f"CRC32({k}) DIV 100 % 4")


def _create_changed(server, shape):
    """A copy of SYNC_BASE's table with rows of the class 0 or 1 updated (other columns for
    each), 2 deleted, and for each of 3 a row inserted at the odd key after it."""
    picked, kind = _changes(shape)
    table = shape.table
    server.recreate(shape.database)
    server.sql(f"""
        CREATE TABLE `{table}` LIKE `{SYNC_BASE}`.`{table}`;
        INSERT INTO `{table}` SELECT * FROM `{SYNC_BASE}`.`{table}`;
        UPDATE `{table}` SET label = CONCAT('changed ', id)
            WHERE {picked('id DIV 2')} AND {kind('id DIV 2')} = 0;
        UPDATE `{table}` SET n = -n, made = made + INTERVAL 1 DAY
            WHERE {picked('id DIV 2')} AND {kind('id DIV 2')} = 1;
        DELETE FROM `{table}` WHERE {picked('id DIV 2')} AND {kind('id DIV 2')} = 2;
        INSERT INTO `{table}` SELECT seq * 2 + 1, seq % 1000, CONCAT('new ', seq),
            '2024-01-01' + INTERVAL seq MINUTE FROM seq_1_to_{shape.rows}
            WHERE {picked('seq')} AND {kind('seq')} = 3;
        ANALYZE TABLE `{table}`;""", shape.database)


def change_counts(server, shape):
    """How many rows the shape updated, inserted and deleted."""
    if shape.changed == "none":
        return 0, 0, 0
    picked, kind = _changes(shape)
    found = dict(tuple(int(v) for v in line.split("\t")) for line in server.sql(
        f"SELECT {kind('id DIV 2')}, COUNT(*) FROM `{shape.table}` WHERE {picked('id DIV 2')} "
        "GROUP BY 1", SYNC_BASE).splitlines())
    return found.get(0, 0) + found.get(1, 0), found.get(3, 0), found.get(2, 0)


def text_megabytes(server, shape):
    """The size of the data as text (the sum of each value's length), in MB."""
    names = [c.split()[0] for c in shape.columns[0].split(", ")]
    table = shape.table_names()[0]
    per_table = float(server.sql(
        f"SELECT SUM({' + '.join(f'IFNULL(LENGTH({n}), 0)' for n in names)}) FROM `{table}`",
        shape.database))
    return per_table * shape.tables / 1e6
