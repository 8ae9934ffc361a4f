#!/usr/bin/python3
"""Kill-and-restart soak of the tester program.

Runs the real program offscreen against the simulated tester, which starts a test by itself every
few seconds, with autosave on and every finished test sent to a real FTP server on 127.0.0.1. The
program is killed with SIGKILL at random moments (while it starts, during a test, right after a
result frame, right after a record is stored, during the end-of-test work, during an upload, right
after an upload has landed) and started again. A last clean run lets the program catch up and
send, and then the outputs are held against the record database, which is the one that counts:

- every mainid is stored at most once, and no product number is given to two tests;
- the workbook holds the database's rows, in the same order;
- every file passes its own integrity check;
- every stored record is sealed, and tester-verify finds the record database intact;
- the pending queue holds exactly the stored tests that the server has not received;
- the server holds every test it received once, and no half-sent file.

Every disagreement is reported with the mainids and the output it concerns. The exit status is 0
when every check holds, 1 when one fails, 2 when the soak itself could not run.

Run with Debian's interpreter (/usr/bin/python3), which sees python3-openpyxl and
python3-pyftpdlib.
"""

import argparse
import datetime
import logging
import os
import random
import secrets
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
from collections import Counter
from contextlib import closing
from pathlib import Path

import openpyxl
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

# How the simulated tester runs: a test of the shipped group takes about 2 s at this speed, and the
# tester starts the next one by itself 3 s after the last.
SIM_SPEED = 5
SIM_AUTO_START_S = 3
# In the last run the first test comes late enough for the program to be up and reading the line.
FINAL_AUTO_START_S = 4
# A kill whose moment never comes (no upload while the server is refused, say) happens anyway.
TRIGGER_DEADLINE_S = 12
FINAL_DEADLINE_S = 90
# How many tests the last run may take to store one, and how long each may take to be stored.
MARKER_ATTEMPTS = 3
MARKER_STORE_S = 10
FTP_USER = "station"
ID_LINE = "主    ID:"

# How often each kind of kill is chosen.
KILL_WEIGHTS = {
    "startup": 1,  # while the program starts and catches up
    "random": 2,  # at any moment
    "result": 2,  # right after a result frame
    "stored": 2,  # right after a record is stored, before its workbook row and queue row
    "end": 3,  # during the end-of-test work: record, workbook, queue, up to the upload's start
    "upload": 2,  # while a file is being uploaded
    "landed": 1,  # right after a file has landed, before the queue lets go of its rows
}


class SoakError(Exception):
    """The soak itself could not run: a missing build, a program that would not start."""


class Events:
    """What the simulated tester and the FTP server did, with the moment each happened."""

    def __init__(self):
        self._cond = threading.Condition()
        self._log = []
        self.counts = Counter()
        # While set, an upload waits at its start until the soak lets it go: a file of a few
        # hundred bytes lands faster than a kill can follow the start.
        self.hold_uploads = threading.Event()
        self.uploads_released = threading.Event()

    def add(self, kind, detail=""):
        with self._cond:
            self._log.append((time.monotonic(), kind, detail))
            self.counts[kind] += 1
            self._cond.notify_all()

    def wait_for(self, kinds, after, deadline):
        """The first event of one of `kinds` after the moment `after`, or None at `deadline`."""
        with self._cond:
            while True:
                for moment, kind, detail in self._log:
                    if moment > after and kind in kinds:
                        return moment, kind, detail
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._cond.wait(left)


class RecordingHandler(FTPHandler):
    """An FTP session that tells the soak when an upload begins and when it lands."""

    events = None
    # With sendfile, a client that vanishes mid-transfer leaves pyftpdlib 1.5 unable to describe
    # the session it is closing: the close fails and the server spins on the dead socket.
    use_sendfile = False

    def ftp_STOR(self, file, mode="w"):
        self.events.add("upload", os.path.basename(file))
        if self.events.hold_uploads.is_set():
            self.events.uploads_released.wait(TRIGGER_DEADLINE_S)
        return super().ftp_STOR(file, mode)

    def ftp_RNTO(self, path):
        result = super().ftp_RNTO(path)
        self.events.add("landed", os.path.basename(path))
        return result


def start_ftp_server(root, password, events, log_path):
    # The server's own account of every session, beside the program's logs.
    log = logging.getLogger("pyftpdlib")
    log.setLevel(logging.INFO)
    log.propagate = False
    to_file = logging.FileHandler(log_path, encoding="utf-8")
    to_file.setFormatter(logging.Formatter("%(asctime)s %(message)s"))
    log.addHandler(to_file)
    authorizer = DummyAuthorizer()
    authorizer.add_user(FTP_USER, password, str(root), perm="elradfmwMT")
    handler = type("SoakHandler", (RecordingHandler,), {"events": events, "authorizer": authorizer})
    server = FTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(
        target=server.serve_forever, kwargs={"timeout": 0.05, "handle_exit": False}, daemon=True
    )
    thread.start()
    return server


class Simulator:
    """The simulated tester on its pseudo-terminal; its transcript becomes events."""

    def __init__(self, binary, link, sysset, auto_start, events, log_path):
        self.events = events
        self.log = open(log_path, "a", encoding="utf-8")
        self.process = subprocess.Popen(
            [str(binary), "--link", str(link), "--sysset", str(sysset),
             "--speed", str(SIM_SPEED), "--auto-start", str(auto_start)],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
        )
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        deadline = time.monotonic() + 10
        while not os.path.lexists(link):
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise SoakError(f"tester-sim did not come up; see {log_path}")
            time.sleep(0.02)

    def _read(self):
        for line in self.process.stdout:
            self.log.write(line)
            self.log.flush()
            kind = frame_kind(line.split())
            if kind:
                self.events.add(kind)

    def pause(self):
        self.process.send_signal(signal.SIGSTOP)

    def resume(self):
        self.process.send_signal(signal.SIGCONT)

    def stop(self):
        self.process.send_signal(signal.SIGCONT)
        self.process.terminate()
        self.process.wait(10)
        self.reader.join(5)
        self.log.close()


def frame_kind(words):
    """Names a frame the tester sent ("> 59 00 45"), or None for anything else."""
    if len(words) < 4 or words[0] != ">" or words[1] != "59":
        return None
    payload = words[1:]
    if len(payload) == 3:
        return {"53": "test-start", "45": "test-end", "50": "test-stopped"}.get(payload[2])
    # A result frame; its last word before the closing byte counts the seconds left.
    if len(payload) == 13:
        return "final-result" if payload[10:12] == ["00", "00"] else "result"
    return None


class Station:
    """The program's data folder, seeded as the run script seeds it, and the program itself."""

    def __init__(self, build, root, ftp_port, ftp_password):
        self.build = build
        self.appdir = root / "appdir"
        self.records = root / "records" / "record.mdb"
        self.workbook = self.records.with_suffix(".xlsx")
        self.link = root / "tester.tty"
        self.logs = root / "logs"
        self.env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
                        XDG_CONFIG_HOME=str(root / "xdg-config"),
                        XDG_DATA_HOME=str(root / "xdg-data"),
                        XDG_RUNTIME_DIR=str(root / "xdg-runtime"))
        self.process = None
        self.runs = 0
        for folder in (self.appdir, self.records.parent, root / "xdg-runtime"):
            folder.mkdir(mode=0o700)
        shipped = build / "share" / "tester"
        for item in shipped.iterdir():
            shutil.copy(item, self.appdir)
        (self.appdir / "config.ini").write_bytes(
            ("[system]\r\nScannersType=0\r\nautosave=1\r\nsavepath=%s\r\nautoadd=1\r\n"
             "[ports]\r\nCom1=%s\r\n" % (self.records, self.link)).encode("gbk")
        )
        with sqlite3.connect(self.appdir / "sysset.mdb") as db:
            db.execute(
                "UPDATE SoftSet SET FTPen = 1, AutoSend = 1, FTPaddress = '127.0.0.1', "
                "FTPport = ?, FTPuserID = ?, FTPpassword = ?",
                (str(ftp_port), FTP_USER, ftp_password),
            )

    def simulator(self, auto_start, events):
        return Simulator(self.build / "bin" / "tester-sim", self.link, self.appdir / "sysset.mdb",
                         auto_start, events, self.logs / "tester-sim.log")

    def start(self):
        self.runs += 1
        log = open(self.logs / f"tester-{self.runs:03d}.log", "w", encoding="utf-8")
        self.process = subprocess.Popen(
            [str(self.build / "bin" / "tester"), "--appdir", str(self.appdir)],
            env=self.env, stdout=log, stderr=subprocess.STDOUT,
        )
        log.close()
        return time.monotonic()

    def dump_stacks(self, path):
        """Writes where every thread of the running program stands; tells where it went."""
        if not shutil.which("gdb"):
            return "no gdb to show where the program stands"
        with open(path, "w", encoding="utf-8") as out:
            subprocess.run(["gdb", "-p", str(self.process.pid), "-batch", "-ex",
                            "thread apply all bt"], stdout=out, stderr=subprocess.STDOUT,
                           check=False, timeout=120)
        return f"where its threads stood: {path}"

    def kill(self):
        """SIGKILL; tells whether the program was still running to take it."""
        alive = self.process.poll() is None
        if alive:
            self.process.kill()
        self.process.wait()
        return alive


def choose_kill(rng, kinds):
    return rng.choices(kinds, weights=[KILL_WEIGHTS[k] for k in kinds])[0]


def kill_round(station, events, kind, rng):
    """Starts the program, kills it at a moment of the chosen kind; tells whether it was hit."""
    started = station.start()
    if kind == "startup":
        time.sleep(rng.uniform(0, 1.5))
        return station.kill(), True
    if kind == "random":
        time.sleep(rng.uniform(0, SIM_AUTO_START_S + 2))
        return station.kill(), True
    aimed_at = {
        "stored": (),
        "result": ("result", "final-result"),
        "end": ("test-end",),
        "upload": ("upload",),
        "landed": ("landed",),
    }[kind]
    # Which test, and which frame of it, is hit is left to chance as well.
    after = started + rng.uniform(0.3, SIM_AUTO_START_S + 1)
    if kind in ("end", "upload"):
        # The end-of-test work ends where the upload begins: a kill aimed at it never falls after
        # the file has landed, which is the moment the "landed" kills aim at.
        time.sleep(max(0.0, after - time.monotonic()))
        events.uploads_released.clear()
        events.hold_uploads.set()
    if kind == "stored":
        seen = stored_after(station.records, after, after + TRIGGER_DEADLINE_S)
    else:
        seen = events.wait_for(aimed_at, after, after + TRIGGER_DEADLINE_S) is not None
    if kind == "result":
        time.sleep(rng.uniform(0, 0.03))
    elif kind == "end":
        # Half aim at the record and workbook, half at the queue and the upload's start.
        time.sleep(rng.uniform(0, 0.06) if rng.random() < 0.5 else rng.uniform(0.06, 0.4))
    elif kind == "landed":
        time.sleep(rng.uniform(0, 0.01))
    if not seen and station.process.poll() is None:
        # Nothing stored or sent for that long may mean a program that no longer moves.
        station.dump_stacks(station.logs / f"run-{station.runs:03d}-stacks.txt")
    alive = station.kill()
    events.hold_uploads.clear()
    events.uploads_released.set()
    return alive, seen


def stored_after(records, after, deadline):
    """Waits from `after` for the record file's next commit; tells whether one came."""
    time.sleep(max(0.0, after - time.monotonic()))
    journal = records.with_name(records.name + "-journal")
    before = modified(records)
    while time.monotonic() < deadline:
        now = modified(records)
        # A commit ends when its rollback journal is gone.
        if now != before and now is not None and not journal.exists():
            return True
        time.sleep(0.001)
    return False


def modified(path):
    try:
        return path.stat().st_mtime_ns
    except FileNotFoundError:
        return None


# ---- reading the outputs back, each with a reader of its own -----------------------------------


def open_database(path):
    """A connection that closes at the end of its `with` block; it never creates the file."""
    db = sqlite3.connect(f"file:{path}?mode=rw", uri=True, timeout=10)
    db.row_factory = sqlite3.Row
    return closing(db)


def integrity(path):
    try:
        with open_database(path) as db:
            answer = [row[0] for row in db.execute("PRAGMA integrity_check")]
        return None if answer == ["ok"] else "; ".join(answer[:5])
    except sqlite3.Error as error:
        return str(error)


class StoredRecord:
    """One row of table `record` of the record database, as the workbook should show it."""

    GROUP_START = 18  # position of the first item group in a record database
    GROUP_WIDTH = 8

    def __init__(self, row):
        named = {key.lower(): row[key] for key in row.keys()}
        self.mainid = named["mainid"]
        self.productno = named["productno"]
        self.stamp = (named["testdate"], named["testtime"])
        header = [named[c] for c in ("productname", "producttype", "productbarcode", "productno",
                                     "testdate", "testtime", "testname")]
        measured = []
        for s in range(6):
            base = self.GROUP_START + self.GROUP_WIDTH * s
            measured.append(row[base + 2] if row[base] else "")
        self.workbook_key = tuple(text(v) for v in header + measured)


def text(value):
    return "" if value is None else str(value)


def stored_records(path):
    with open_database(path) as db:
        return [StoredRecord(row) for row in db.execute("SELECT * FROM record ORDER BY rowid")]


def queued_mainids(path):
    with open_database(path) as db:
        return [row[0] for row in db.execute("SELECT mainid FROM record ORDER BY rowid")]


def workbook_keys(path, template):
    """The data rows of the first sheet, keyed like StoredRecord.workbook_key."""
    headings = len(non_empty_rows(template))
    keys = []
    for row in non_empty_rows(path)[headings:]:
        cells = [text(v) for v in row] + [""] * 32
        keys.append(tuple(cells[0:7] + [cells[10 + 4 * s] for s in range(6)]))
    return keys


def non_empty_rows(path):
    sheet = openpyxl.load_workbook(path).worksheets[0]
    return [row for row in sheet.iter_rows(values_only=True) if any(v is not None for v in row)]


class Server:
    """What the FTP server's folder holds: every landed file decoded by the build's decoder."""

    def __init__(self, root, decoder):
        self.root = root
        self.decoder = decoder
        self.decoded = {}

    def read(self):
        for path in sorted(self.root.glob("*.dat")):
            if path.name not in self.decoded:
                self.decoded[path.name] = self._mainids(path)
        return self.decoded

    def leftovers(self):
        return sorted(p.name for p in self.root.iterdir() if not p.name.endswith(".dat"))

    def _mainids(self, path):
        done = subprocess.run([str(self.decoder), "--utf8", str(path)], capture_output=True,
                              check=False)
        if done.returncode != 0:
            raise SoakError(f"transfer-decode {path.name}: {done.stderr.decode(errors='replace')}")
        lines = done.stdout.decode("utf-8").split("\r\n")
        return [line[len(ID_LINE):] for line in lines if line.startswith(ID_LINE)]

    def mainids(self):
        return Counter(m for ids in self.read().values() for m in ids)

    def files_holding(self, mainid):
        return [name for name, ids in self.read().items() if mainid in ids]


# ---- the last, clean run -----------------------------------------------------------------------


def final_run(station, events, server, report):
    """Lets the program catch up and send; the one test it runs shows when all of that is done.

    The end-of-test work runs in order on one worker, after whatever the start-up put there: once
    this test has been sent and has left the queue, the work before it is done as well.
    """
    sim = station.simulator(FINAL_AUTO_START_S, events)
    station.start()
    try:
        marker = marker_test(station, events, sim)
        if marker is None:
            report.append(f"the last run: none of {MARKER_ATTEMPTS} tests was stored; "
                          f"{station.dump_stacks(station.logs / 'last-run-stacks.txt')}")
            return
        deadline = time.monotonic() + FINAL_DEADLINE_S
        while marker not in server.mainids() or marker in queued_mainids(
                station.appdir / "sendtmp.mdb"):
            if time.monotonic() > deadline:
                report.append(f"the last run did not send {marker} within {FINAL_DEADLINE_S} s; "
                              f"{station.dump_stacks(station.logs / 'last-run-stacks.txt')}")
                return
            time.sleep(0.2)
    finally:
        station.kill()
        sim.stop()


def marker_test(station, events, sim):
    """The last run's test, stored; the tester is frozen right after its end, so none follows.

    The tester's framing loses an end event that arrives in one read with the result before it,
    as it may when the program is slow to poll; such a test is never stored, and the next one is
    taken instead.
    """
    since = time.monotonic()
    for _ in range(MARKER_ATTEMPTS):
        end = events.wait_for(("test-end",), since, since + FINAL_DEADLINE_S)
        sim.pause()
        if end is None:
            return None
        ended_at = datetime.datetime.now() - datetime.timedelta(seconds=time.monotonic() - end[0])
        give_up = time.monotonic() + MARKER_STORE_S
        while time.monotonic() < give_up:
            marker = last_test_since(station.records, ended_at)
            if marker:
                return marker
            time.sleep(0.2)
        since = end[0]
        sim.resume()
    return None


def last_test_since(records, ended_at):
    """The stored test written at or after the tester's end event (second resolution)."""
    if not records.exists():
        return None
    floor = (ended_at - datetime.timedelta(seconds=1)).strftime("%Y%m%d%H:%M:%S")
    for record in reversed(stored_records(records)):
        if record.stamp[0] + record.stamp[1] >= floor:
            return record.mainid
    return None


# ---- the checks --------------------------------------------------------------------------------


def names(mainids, limit=12):
    shown = ", ".join(mainids[:limit])
    return shown + (f" and {len(mainids) - limit} more" if len(mainids) > limit else "")


def check_unique(records):
    twice = sorted(m for m, n in Counter(r.mainid for r in records).items() if n > 1)
    return [f"record database: mainid stored more than once: {names(twice)}"] if twice else []


def check_numbers(records):
    """Every test is a product of its own in the soak: no product number is given twice."""
    given = {}
    for record in records:
        given.setdefault(record.productno, []).append(record.mainid)
    return [f"product number {number} given to {len(mainids)} tests: {names(mainids)}"
            for number, mainids in given.items() if len(mainids) > 1]


def check_integrity(station):
    problems = []
    for path in (station.records, station.appdir / "sendtmp.mdb", station.appdir / "sysset.mdb"):
        failure = integrity(path)
        if failure:
            problems.append(f"{path.name}: integrity check: {failure}")
    try:
        non_empty_rows(station.workbook)
    except Exception as error:  # whatever openpyxl raises on a damaged file
        problems.append(f"{station.workbook.name}: does not open: {type(error).__name__}: {error}")
    return problems


def check_seals(station):
    """Every stored record carries its seal: the verifier, with the station's own public key,
    finds the record database intact."""
    if not station.records.exists():
        return []
    key = subprocess.run([str(station.build / "bin" / "tester"), "--public-key"], env=station.env,
                         capture_output=True, text=True, check=False)
    if key.returncode != 0:
        return [f"tester --public-key failed: {key.stderr.strip()}"]
    checked = subprocess.run(
        [str(station.build / "bin" / "tester-verify"), str(station.records), "--key",
         key.stdout.split()[0]],
        capture_output=True, text=True, check=False)
    if checked.returncode != 0:
        return [f"tester-verify exit {checked.returncode}: {checked.stdout.strip()} "
                f"{checked.stderr.strip()}"]
    return []


def check_workbook(records, keys):
    """The workbook's data rows are the database's rows, one each, in the database's order."""
    by_key = {r.workbook_key: r.mainid for r in records}
    expected = [r.workbook_key for r in records]
    problems = []
    have = Counter(keys)
    want = Counter(expected)
    missing = [by_key[k] for k in expected if have[k] == 0]
    if missing:
        problems.append(f"workbook: {len(missing)} stored test(s) have no row: {names(missing)}")
    extra = [f"{k[3]} {k[4]} {k[5]}" for k in keys if want[k] == 0]
    if extra:
        problems.append(f"workbook: {len(extra)} row(s) of no stored test "
                        f"(product number, date, time): {names(extra)}")
    twice = [by_key.get(k, k[3]) for k, n in have.items() if n > max(1, want[k])]
    if twice:
        problems.append(f"workbook: test(s) with more than one row: {names(twice)}")
    if not problems and keys != expected:
        at = next(i for i, (a, b) in enumerate(zip(keys, expected)) if a != b)
        problems.append(f"workbook: rows out of order from data row {at + 1}: "
                        f"{by_key[keys[at]]} stands where {by_key[expected[at]]} belongs")
    return problems


def check_queue(records, queued, on_server, server):
    """The queue holds exactly the stored tests that the server has not received."""
    stored = [r.mainid for r in records]
    stored_set = set(stored)
    queued_count = Counter(queued)
    problems = []
    sent_still_queued = [m for m in stored if m in on_server and queued_count[m]]
    if sent_still_queued:
        where = "; ".join(f"{m} in {', '.join(server.files_holding(m))}"
                          for m in sent_still_queued[:5])
        problems.append(f"queue: {len(sent_still_queued)} test(s) already on the server are "
                        f"still queued: {names(sent_still_queued)} ({where})")
    unsent_unqueued = [m for m in stored if m not in on_server and not queued_count[m]]
    if unsent_unqueued:
        problems.append(f"queue: {len(unsent_unqueued)} stored test(s) neither sent nor queued: "
                        f"{names(unsent_unqueued)}")
    unknown = [m for m in queued_count if m not in stored_set]
    if unknown:
        problems.append(f"queue: {len(unknown)} queued test(s) missing from the record database: "
                        f"{names(unknown)}")
    twice = [m for m, n in queued_count.items() if n > 1]
    if twice:
        problems.append(f"queue: test(s) queued more than once: {names(twice)}")
    return problems


def check_server(records, on_server, server):
    problems = []
    twice = sorted(m for m, n in on_server.items() if n > 1)
    if twice:
        where = "; ".join(f"{m} in {', '.join(server.files_holding(m))}" for m in twice[:5])
        problems.append(f"server: {len(twice)} test(s) received more than once: {names(twice)} "
                        f"({where})")
    stored = {r.mainid for r in records}
    unknown = sorted(m for m in on_server if m not in stored)
    if unknown:
        problems.append(f"server: {len(unknown)} received test(s) missing from the record "
                        f"database: {names(unknown)}")
    leftovers = server.leftovers()
    if leftovers:
        problems.append(f"server: {len(leftovers)} half-sent file(s) left by killed uploads: "
                        f"{names(leftovers, 4)}")
    return problems


# ---- the soak ----------------------------------------------------------------------------------


class Tally:
    """The figures of the kills."""

    def __init__(self):
        self.kinds = Counter()
        self.missed = Counter()
        self.already_gone = 0

    def add(self, kind, alive, seen):
        self.kinds[kind] += 1
        self.missed[kind] += not seen
        self.already_gone += not alive


def soak(station, events, rounds, kinds, rng):
    tally = Tally()
    sim = station.simulator(SIM_AUTO_START_S, events)
    # The moment of every kill, to tell which kill left a disagreement behind.
    kills = open(station.logs / "kills.log", "w", encoding="utf-8", buffering=1)
    try:
        for _ in range(rounds):
            kind = choose_kill(rng, kinds)
            alive, seen = kill_round(station, events, kind, rng)
            tally.add(kind, alive, seen)
            kills.write(f"{datetime.datetime.now():%H:%M:%S.%f} run {station.runs}: {kind}"
                        f"{'' if seen else ', its moment not seen'}"
                        f"{'' if alive else ', the program had already ended'}\n")
    finally:
        kills.close()
        if station.process:
            station.kill()
        sim.stop()
    return tally


def check_all(station, server, report):
    """Runs every check; returns (name, problems) pairs and the figures of the outputs."""
    results = [("every file passes its integrity check", check_integrity(station)),
               ("the last run finished", report)]
    records = stored_records(station.records) if station.records.exists() else []
    queued = queued_mainids(station.appdir / "sendtmp.mdb")
    on_server = server.mainids()
    try:
        keys = workbook_keys(station.workbook, station.appdir / "record.xlsx")
        workbook = check_workbook(records, keys)
    except Exception as error:  # a damaged workbook is told by the integrity check as well
        keys, workbook = [], [f"workbook: cannot be read: {type(error).__name__}: {error}"]
    results += [
        ("every mainid at most once in the record database", check_unique(records)),
        ("no product number given to two tests", check_numbers(records)),
        ("every stored record sealed, the seal chain intact", check_seals(station)),
        ("workbook rows = record database rows, in order", workbook),
        ("queue = stored tests not yet sent", check_queue(records, queued, on_server, server)),
        ("server holds each sent test once and nothing half-sent",
         check_server(records, on_server, server)),
    ]
    figures = {
        "stored": len(records),
        "workbook rows": len(keys),
        "queued": len(queued),
        "tests on the server": len(on_server),
        "server files": len(server.read()),
    }
    return results, figures


def print_summary(seed, tally, events_seen, outcome, wall):
    results, figures = outcome
    kinds = ", ".join(f"{k} {tally.kinds[k]}" for k in KILL_WEIGHTS if tally.kinds[k])
    missed = sum(tally.missed.values())
    print(f"kills: {sum(tally.kinds.values())} ({kinds}); moment not seen, killed at the deadline: "
          f"{missed}; program already gone: {tally.already_gone}")
    print(f"tester during the kills: tests started {events_seen.get('test-start', 0)}, "
          f"ended {events_seen.get('test-end', 0)}; uploads begun "
          f"{events_seen.get('upload', 0)}, landed {events_seen.get('landed', 0)}")
    print("outputs: " + ", ".join(f"{name} {n}" for name, n in figures.items()))
    for name, problems in results:
        print(f"check: {name}: {'ok' if not problems else 'FAILED'}")
        for problem in problems:
            print(f"    {problem}")
    print(f"seed {seed}, wall time {wall:.1f} s")


def run(options):
    build = options.build.resolve()
    for needed in ("bin/tester", "bin/tester-sim", "bin/transfer-decode", "bin/tester-verify",
                   "share/tester/sysset.mdb", "share/tester/record.xlsx"):
        if not (build / needed).exists():
            raise SoakError(f"{build / needed} is missing: build the program and its tools first")
    seed = options.seed if options.seed is not None else secrets.randbelow(2**31)
    began = time.monotonic()
    root = Path(tempfile.mkdtemp(prefix="tester-soak."))
    try:
        events = Events()
        password = secrets.token_urlsafe(18)
        (root / "ftp-root").mkdir()
        (root / "logs").mkdir()
        ftp = start_ftp_server(root / "ftp-root", password, events, root / "logs" / "ftp.log")
        station = Station(build, root, ftp.address[1], password)
        server = Server(root / "ftp-root", build / "bin" / "transfer-decode")
        print(f"soak: seed {seed}, {options.rounds} kills, folder {root}", flush=True)
        tally = soak(station, events, options.rounds, options.kinds, random.Random(seed))
        events_seen = dict(events.counts)
        report = []
        final_run(station, events, server, report)
        outcome = check_all(station, server, report)
        print_summary(seed, tally, events_seen, outcome, time.monotonic() - began)
        return 0 if all(not problems for _, problems in outcome[0]) else 1
    finally:
        if options.keep:
            print(f"kept: {root}")
        else:
            shutil.rmtree(root, ignore_errors=True)


def kill_kinds(listed):
    kinds = listed.split(",")
    unknown = [k for k in kinds if k not in KILL_WEIGHTS]
    if unknown:
        raise argparse.ArgumentTypeError(f"no such kind of kill: {', '.join(unknown)}")
    return kinds


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=Path, default=Path("build"),
                        help="the build folder (with bin/ and share/tester/)")
    parser.add_argument("--rounds", type=int, default=10, help="how many times to kill")
    parser.add_argument("--seed", type=int, help="seed of the random choices")
    parser.add_argument("--keep", action="store_true", help="keep the soak's folder")
    parser.add_argument("--kinds", type=kill_kinds, default=list(KILL_WEIGHTS),
                        help="the kinds of kill to choose from, separated by commas "
                             f"(default: all of {','.join(KILL_WEIGHTS)})")
    options = parser.parse_args()
    try:
        return run(options)
    except SoakError as error:
        print(f"soak: {error}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
