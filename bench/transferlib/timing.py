"""Runs a copy as steps of pipelines under /usr/bin/time -v: wall time and peak memory."""
import os
import re
import subprocess
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path


@dataclass
class Part:
    """One program of a pipeline; stdin is a file to read, else the previous part's output."""
    argv: list
    stdin: str = None
    env: dict = field(default_factory=dict)


@dataclass
class Outcome:
    seconds: float
    peak_mb: float  # the largest step's; a step's is the sum of its pipeline's parts
    cpu_seconds: float  # user and system time of every program
    failure: str = None
    server_seconds: tuple = ()  # CPU of each server process over the run (CpuMeter.servers)


def run_steps(steps, log):
    """Runs the steps one after the other; a step is a list of Parts, or a function making one
    (for a step that depends on files an earlier step wrote)."""
    start = time.monotonic()
    peak = cpu = 0.0
    for step in steps:
        parts = step() if callable(step) else step
        step_peak, step_cpu, failure = _run_pipeline(parts, log)
        peak = max(peak, step_peak)
        cpu += step_cpu
        if failure:
            return Outcome(time.monotonic() - start, peak, cpu, failure)
    return Outcome(time.monotonic() - start, peak, cpu)


def _run_pipeline(parts, log):
    reports = [tempfile.NamedTemporaryFile(prefix="tm-time-", delete=False).name for _ in parts]
    processes = []
    previous = None
    for index, (part, report) in enumerate(zip(parts, reports)):
        last = index == len(parts) - 1
        if previous is not None:
            stdin = previous.stdout
        elif part.stdin:
            stdin = open(part.stdin, "rb")
        else:
            stdin = subprocess.DEVNULL
        process = subprocess.Popen(["/usr/bin/time", "-v", "-o", report] + part.argv,
                                   stdin=stdin, stdout=log if last else subprocess.PIPE,
                                   stderr=log, env={**os.environ, **part.env})
        if previous is not None:
            previous.stdout.close()
        elif part.stdin:
            stdin.close()
        processes.append(process)
        previous = process
    failure = None
    peak_kb = 0
    cpu = 0.0
    for part, process, report in zip(parts, processes, reports):
        status = process.wait()
        text = Path(report).read_text()
        os.unlink(report)
        found = re.search(r"Maximum resident set size \(kbytes\): (\d+)", text)
        peak_kb += int(found.group(1)) if found else 0
        cpu += sum(float(v) for v in re.findall(r"(?:User|System) time \(seconds\): ([\d.]+)",
                                                text))
        if status != 0 and failure is None:
            failure = f"{Path(part.argv[0]).name} exited {status}"
    return peak_kb / 1024, cpu, failure


class CpuMeter:
    """How much CPU the machine spent outside the bench's own programs during a run: the
    other developers' builds and tests, which share the cores."""

    def __init__(self, pids):
        self.pids = pids  # the servers and the relay, whose time is the bench's
        self.ticks = os.sysconf("SC_CLK_TCK")

    def _process(self, pid):
        try:
            stat = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
            return (int(stat[11]) + int(stat[12])) / self.ticks
        except (OSError, IndexError):
            return 0.0

    def _busy(self):
        fields = [int(v) for v in Path("/proc/stat").read_text().split("\n")[0].split()[1:]]
        machine = sum(fields) - fields[3] - fields[4]  # all but idle and iowait
        own = sum(self._process(pid) for pid in self.pids)
        return machine / self.ticks, own

    def start(self):
        self.started = (time.monotonic(), *self._busy())
        self.servers_started = [self._process(pid) for pid in self.pids[:2]]

    def servers(self):
        """CPU seconds of the source and the destination server since start()."""
        return tuple(self._process(pid) - before
                     for pid, before in zip(self.pids[:2], self.servers_started))

    def others_cores(self, outcome):
        """Cores busy with other work on average over the run just ended."""
        wall0, machine0, own0 = self.started
        machine, own = self._busy()
        others = (machine - machine0) - (own - own0) - outcome.cpu_seconds
        return max(0.0, others) / max(time.monotonic() - wall0, 1e-6)
