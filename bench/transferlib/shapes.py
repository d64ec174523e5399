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

    @property
    def all_tables(self):
        """Sent with `send --all` (many tables) rather than by name."""
        return self.tables > 1

    def table_names(self):
        if self.tables == 1:
            return [self.database]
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
    ]


def create(server, shape):
    """Creates the shape's database and tables (once: shapes may share a database)."""
    if shape.database in server.sql("SHOW DATABASES").split():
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


def text_megabytes(server, shape):
    """The size of the data as text (the sum of each value's length), in MB."""
    names = [c.split()[0] for c in shape.columns[0].split(", ")]
    table = shape.table_names()[0]
    per_table = float(server.sql(
        f"SELECT SUM({' + '.join(f'IFNULL(LENGTH({n}), 0)' for n in names)}) FROM `{table}`",
        shape.database))
    return per_table * shape.tables / 1e6
