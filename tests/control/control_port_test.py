"""kvd738 station's control port against kvd738-sim boards, as a handler's or a line's
controller's program talks to it: every request answered, every bad line answered and
survived, one controller at a time, a client killed mid-round, the token, and an address
other machines reach refused without one. Every line either way is checked against
docs/json-schema.json; the log is read with Python's own sqlite3.

usage: control_port_test.py KVD738 KVD738_SIM STATION FIXTURE_DIR SCHEMA
"""
import hashlib
import json
import os
import re
import select
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

import jsonschema

KVD738 = SIM = STATION = FIXTURES = SCHEMA = None  # from the command line
PART = "AT89C2051"
LIMIT = 30  # seconds: only a bound on a hang


class Client:
    """One connection to a control port: requests out, lines in, each checked against the schema."""

    def __init__(self, test, address, token=None):
        self.test = test
        if address.startswith("unix:"):
            self.socket = socket.socket(socket.AF_UNIX)
            self.socket.connect(address[5:])
        else:
            host, port = address.rsplit(":", 1)
            self.socket = socket.create_connection((host, int(port)))
        self.pending = b""
        self.lines = []  # every line received, in order
        self.next_id = 0
        self.token = token
        test.clients.append(self)

    def close(self):
        self.socket.close()

    def send_raw(self, data):
        self.socket.sendall(data)

    def send(self, request):
        """A request, checked against the schema before it goes."""
        self.test.check(request)
        self.send_raw((json.dumps(request) + "\n").encode())

    def read(self, timeout=LIMIT):
        """The next line, or None once the station has closed the connection."""
        deadline = time.monotonic() + timeout
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.socket], [], [], left)[0]:
                self.test.fail("the control port said nothing for %d s" % timeout)
            chunk = self.socket.recv(65536)
            if not chunk:
                return None
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        line = json.loads(line)
        self.test.check(line)
        self.lines.append(line)
        return line

    def until(self, test, timeout=LIMIT):
        """Reads up to the first line that passes test, and gives it."""
        while True:
            line = self.read(timeout)
            self.test.assertIsNotNone(line, "the connection ended")
            if test(line):
                return line

    def ask(self, kind, **fields):
        """A request and its reply (the events meanwhile are kept in lines)."""
        self.next_id += 1
        request = {"type": kind, "id": self.next_id, **fields}
        if self.token is not None:
            request["token"], self.token = self.token, None
        self.send(request)
        return self.until(lambda line: line["type"] == "reply" and line.get("id") == request["id"])


class Line:
    """kvd738-sim boards in a folder, a job on them that kvd738 saved, and its SQLite log."""

    def __init__(self, folder, boards, sim_options=()):
        self.folder = folder
        self.sims = []
        ports = []
        for n in range(1, boards + 1):
            self.sims.append(subprocess.Popen([SIM, "--chip", PART, "--port", str(n), "--link", folder] + list(sim_options),
                                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            ports += ["-P", "COM%d" % n]
        deadline = time.monotonic() + LIMIT
        while not all(os.path.exists(os.path.join(folder, "COM%d" % n)) for n in range(1, boards + 1)):
            self.assert_before(deadline)
            time.sleep(0.02)
        self.image = os.path.join(folder, "app.ihx")
        with open(os.path.join(FIXTURES, "blink_51.ihx"), "rb") as source, open(self.image, "wb") as copy:
            copy.write(source.read())
        self.log = os.path.join(folder, "line3.db")
        self.job = os.path.join(folder, "line3.job")
        saved = subprocess.run([KVD738, "-p", PART] + ports + ["--serial", "0x7F0:4:bcd", "--serial-start", "100000",
                                                               "--log", self.log, "erase", "write", self.image, "verify",
                                                               self.image, "--save-job", self.job],
                               env=self.environment(), capture_output=True, text=True, timeout=LIMIT)
        assert saved.returncode == 0, saved.stderr
        with open(self.job) as job:
            self.crc = re.search(r"image_crc32=([0-9A-F]{8})", job.read()).group(1)
        self.stations = []

    @staticmethod
    def assert_before(deadline):
        assert time.monotonic() < deadline, "the simulators did not start"

    def environment(self):
        return dict(os.environ, KVD738_PORT_DIR=self.folder)

    def station(self, address, *options, program=None):
        """kvd738 station on the job (or another program's command line), and the line it
        prints once it listens; None with its exit when it ends instead."""
        command = [program] if program else [KVD738, "station", self.job]
        process = subprocess.Popen(command + ["--control", address] + list(options), env=self.environment(),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.stations.append(process)
        said = process.stdout.readline()
        if not said:
            return None, process.wait(timeout=LIMIT), process.stderr.read()
        where = re.search(r"control port on (\S+)", said).group(1)
        return process, where, said

    def close(self):
        for process in self.stations:
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                process.wait(timeout=60)
        for sim in self.sims:
            sim.terminate()
            sim.wait()

    def rows(self, statement, *values):
        with sqlite3.connect(self.log) as db:
            return db.execute(statement, values).fetchall()

    def wait_rows(self, statement, count=1):
        """The rows, once there are count of them: the station records its line events from
        a thread of its own."""
        deadline = time.monotonic() + LIMIT
        while time.monotonic() < deadline:
            try:
                if len(self.rows(statement)) >= count:
                    break
            except sqlite3.OperationalError:  # the station has not made its tables yet
                pass
            time.sleep(0.05)
        return self.rows(statement)


class Control_Port(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(SCHEMA) as file:
            schema = json.load(file)
        jsonschema.Draft202012Validator.check_schema(schema)
        cls.validator = jsonschema.Draft202012Validator(schema)

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.lines = []
        self.clients = []

    def tearDown(self):
        for client in self.clients:
            client.close()
        for line in self.lines:
            line.close()
        self.dir.cleanup()

    def check(self, line):
        self.assertEqual([error.message for error in self.validator.iter_errors(line)], [], line)
        if "schema" in line:
            self.assertEqual(line["schema"], "1.7")

    def line(self, boards=2, sim_options=()):
        self.lines.append(Line(self.dir.name, boards, sim_options))
        return self.lines[-1]

    def ready(self, client):
        """The hello, once the station has checked its log and boards."""
        hello = client.ask("hello")
        if not hello["ready"]:
            client.until(lambda line: line["type"] == "run_ready")
            hello = client.ask("hello")
        self.assertTrue(hello["ready"], hello)
        return hello

    def test_every_request_is_answered_and_every_bad_line_survived(self):
        line = self.line()
        station, where, _ = line.station("unix:" + os.path.join(self.dir.name, "station.control"))
        client = Client(self, where)
        hello = self.ready(client)
        self.assertEqual((hello["ok"], hello["job"], hello["part"], hello["image_crc32"], hello["operator"]),
                         (True, "line3.job", PART, line.crc, ""))
        self.assertEqual([(site["site"], site["state"], site["busy"]) for site in hello["sites"]],
                         [(1, "waiting", False), (2, "waiting", False)])
        self.assertTrue(hello["version"])

        refused = client.ask("start")
        self.assertEqual((refused["ok"], refused["code"]), (False, "refused"))
        self.assertIn("operator", refused["error"])
        started = client.ask("start", operator="mes-1")
        self.assertEqual([site["site"] for site in started["sites"]], [1, 2])
        busy = client.until(lambda l: l["type"] == "site_busy")
        self.assertEqual(busy["site"], 1)
        client.until(lambda l: l["type"] == "round_ended")
        ended = [l for l in client.lines if l["type"] == "chip_ended"]
        self.assertEqual(sorted(l["sequence"] for l in ended), [1, 2])
        self.assertEqual(sorted((l["port"], l["serial"], l["result"], "mes-1") for l in ended),
                         line.rows("SELECT port, serial, status, operator FROM chips ORDER BY port"))
        since = client.ask("chips_since", since=1)
        self.assertEqual([chip["sequence"] for chip in since["chips"]], [2])
        self.assertEqual((since["sequence"], len(client.ask("chips_since", since=0)["chips"])), (2, 2))
        status = client.ask("status")
        self.assertEqual((status["passed"], status["controller"], status["operator"]), (2, True, "mes-1"))

        for kind, fields, says in (("put_back", {"site": 1}, "site 1 is not taken out"),
                                   ("acknowledge", {}, "no alarm is raised")):
            reply = client.ask(kind, **fields)
            self.assertEqual((reply["ok"], reply["code"], reply["error"]), (False, "refused", says))

        # A job whose image the controller knows by other sums is refused, and the job open stays.
        with open(line.image, "rb") as image:
            sha = hashlib.sha256(image.read()).hexdigest()
        wrong = client.ask("open", job=line.job, image_crc32="%08X" % (int(line.crc, 16) ^ 1))
        self.assertEqual((wrong["ok"], wrong["code"]), (False, "checksum_differs"))
        self.assertIn(line.crc, wrong["error"])
        wrong = client.ask("open", job=line.job, image_sha256="0" * 64)
        self.assertEqual((wrong["code"], sha in wrong["error"]), ("checksum_differs", True))
        self.assertEqual(client.ask("status")["passed"], 2, "the job open stays, with its counts")
        opened = client.ask("open", job=line.job, image_crc32=line.crc.lower(), image_sha256=sha)
        self.assertTrue(opened["ok"], opened)
        client.until(lambda l: l["type"] == "run_ready")
        self.assertEqual(client.ask("status")["passed"], 0)

        # Bad lines: each answered with the fault named, and the connection goes on.
        bad = [
            (b"nonsense\n", "error", "not_json", "not a JSON object"),
            (b"[1, 2]\n", "error", "not_json", "array"),
            (b'{"type": "status"}\n', "error", "missing_field", '"id"'),
            (b'{"type": "status", "id": [1]}\n', "error", "bad_value", '"id"'),
            (b'{"id": 1}\n', "reply", "missing_field", '"type"'),
            (b'{"type": "fly", "id": 2}\n', "reply", "unknown_request", 'unknown request "fly"'),
            (b'{"type": "put_back", "id": 3}\n', "reply", "missing_field", 'put_back needs "site"'),
            (b'{"type": "put_back", "id": 4, "site": 9}\n', "reply", "out_of_range", "no site 9: the job's sites are 1 to 2"),
            (b'{"type": "put_back", "id": 5, "site": "x"}\n', "reply", "bad_value", '"site" must be'),
            (b'{"type": "start", "id": 6, "sites": [0]}\n', "reply", "out_of_range", "no site 0"),
            (b'{"type": "start", "id": 7, "sites": [1.5]}\n', "reply", "bad_value", '"sites" must be'),
            (b'{"type": "start", "id": 8, "sites": []}\n', "reply", "bad_value", '"sites" must be'),
            (b'{"type": "chips_since", "id": 9}\n', "reply", "missing_field", 'chips_since needs "since"'),
            (b'{"type": "chips_since", "id": 10, "since": -1}\n', "reply", "bad_value", '"since" must be'),
            (b'{"type": "open", "id": 11}\n', "reply", "missing_field", 'open needs "job"'),
            (b'{"type": "open", "id": 12, "job": "x.job", "image_crc32": "12"}\n', "reply", "bad_value", "8 hex digits"),
            (b'{"type": "start", "id": 13, "operator": " "}\n', "reply", "bad_value", '"operator" must be'),
            (b'{"type": "status", "id": 14, "x": "' + b"y" * 70000 + b'"}\n', "error", "too_long", "longer than 65536"),
        ]
        for data, kind, code, says in bad:
            client.send_raw(data)
            answer = client.until(lambda l: l["type"] in ("reply", "error"))
            self.assertEqual((answer["type"], answer["code"]), (kind, code), data[:60])
            self.assertIn(says, answer.get("error", answer.get("reason")), data[:60])
        # Survived: the station answers and programs as before.
        self.assertTrue(client.ask("start", sites=[2])["ok"])
        ended = client.until(lambda l: l["type"] == "chip_ended")
        self.assertEqual((ended["site"], ended["result"]), (2, "passed"))
        stopped = client.ask("stop", reason="end of the work order")
        self.assertTrue(stopped["ok"])
        said = client.until(lambda l: l["type"] == "line_stopped")
        self.assertEqual((said["kind"], said["reason"]), ("stopped", "end of the work order"))
        self.assertEqual(line.wait_rows("SELECT kind, text, operator FROM line_events"),
                         [("stopped", "end of the work order", "mes-1")])
        self.assertIsNone(station.poll())

    def test_one_client_controls_the_others_watch(self):
        line = self.line()
        station, where, _ = line.station("unix:" + os.path.join(self.dir.name, "station.control"), "--operator", "cell-4")
        first, second = Client(self, where), Client(self, where)
        self.ready(first)
        self.assertTrue(first.ask("start", sites=[1])["ok"])
        refused = second.ask("start", sites=[2])
        self.assertEqual((refused["ok"], refused["code"]), (False, "not_controller"))
        self.assertIn("another client controls the station", refused["error"])
        watching = second.ask("status")
        self.assertEqual((watching["controlled"], watching["controller"]), (True, False))
        # The watcher sees the controller's chip too.
        self.assertEqual(second.until(lambda l: l["type"] == "chip_ended")["site"], 1)
        first.close()
        deadline = time.monotonic() + LIMIT
        while second.ask("status")["controlled"]:
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.05)
        self.assertTrue(second.ask("start", sites=[2])["ok"])

    def test_a_client_killed_mid_round_changes_nothing_and_the_next_asks_for_the_chips_since(self):
        line = self.line(sim_options=["--baud", "38400"])
        station, where, _ = line.station("unix:" + os.path.join(self.dir.name, "station.control"), "--operator", "cell-4")
        self.ready(Client(self, where))
        # The client is a process of its own, killed once its chips have begun.
        client = subprocess.Popen([sys.executable, __file__, "--client", where], stdout=subprocess.PIPE, text=True)
        seen = []
        while len([l for l in seen if l["type"] == "chip_begun"]) < 2:
            text = client.stdout.readline()
            self.assertTrue(text, "the client ended")
            seen.append(json.loads(text))
        client.kill()
        client.wait()
        client.stdout.close()
        self.assertEqual(line.rows("SELECT count(*) FROM chips WHERE status = 'running'"), [(2,)])

        after = Client(self, where)
        hello = after.ask("hello")
        if any(site["busy"] for site in hello["sites"]):
            after.until(lambda l: l["type"] == "round_ended", timeout=60)
        chips = after.ask("chips_since", since=0)["chips"]
        self.assertEqual(sorted((chip["port"], chip["serial"], chip["result"]) for chip in chips),
                         [(port, serial, status) for port, serial, status in
                          line.rows("SELECT port, serial, status FROM chips ORDER BY port")])
        self.assertEqual([chip["result"] for chip in chips], ["passed", "passed"])
        # The killed client's control went with it.
        self.assertTrue(after.ask("start")["ok"])

    def test_a_start_begins_no_chip_for_a_changed_image_holds_the_boards_and_starts_the_idle_sites(self):
        line = self.line(sim_options=["--baud", "38400"])
        station, where, _ = line.station("unix:" + os.path.join(self.dir.name, "station.control"), "--operator", "cell-4")
        client = Client(self, where)
        self.ready(client)

        # The station holds its boards while its job is open: kvd738 on them is refused,
        # naming the station's process, and touches no chip.
        other = subprocess.run([KVD738, "--job", line.job], env=line.environment(), capture_output=True, text=True,
                               timeout=LIMIT)
        self.assertEqual(other.returncode, 3, other.stderr)
        self.assertIn("held by kvd738 (process %d)" % station.pid, other.stderr)
        self.assertEqual(line.rows("SELECT count(*) FROM chips"), [(0,)])

        # A changed image (another file, then one corrupt line) begins no chip, and says so.
        with open(line.image, "rb") as image:
            right = image.read()
        with open(os.path.join(FIXTURES, "blink_avr.hex"), "rb") as other_image:
            corrupt = bytearray(right)
            corrupt[9] ^= 1  # the first record's first data digit: its checksum no longer holds
            changes = (("another image", other_image.read()), ("a corrupt line", bytes(corrupt)))
        for name, data in changes:
            with self.subTest(name):
                with open(line.image, "wb") as image:
                    image.write(data)
                seen = len(client.lines)
                for fields in ({}, {"sites": [1]}):
                    refused = client.ask("start", **fields)
                    self.assertEqual((refused["ok"], refused["code"]), (False, "refused"), fields)
                    self.assertTrue(refused["error"].startswith("The image has changed: "), refused)
                status = client.ask("status")
                self.assertEqual([banner["kind"] for banner in status["banners"]], ["image_changed"])
                self.assertFalse(any(site["busy"] for site in status["sites"]), status)
                self.assertEqual([l["type"] for l in client.lines[seen:] if l["type"] in ("operation_begun", "chip_begun")],
                                 [])
                self.assertIn(("banner", "image_changed", True),
                              [(l["type"], l.get("kind"), l.get("raised")) for l in client.lines[seen:]])
                self.assertEqual(line.rows("SELECT count(*) FROM chips"), [(0,)])

        # The image back: the next start clears the banner and goes on. A start while a
        # site works starts the idle ready sites, never the working one again.
        with open(line.image, "wb") as image:
            image.write(right)
        first = client.ask("start", sites=[1])
        self.assertEqual([site["site"] for site in first["sites"]], [1], first)
        client.until(lambda l: l["type"] == "banner" and l["kind"] == "image_changed" and not l["raised"])
        client.until(lambda l: l["type"] == "operation_begun" and l["site"] == 1)
        more = client.ask("start")
        self.assertEqual([site["site"] for site in more["sites"]], [2], more)
        again = client.ask("start")
        self.assertEqual((again["ok"], again["error"]),
                         (False, "no site can start: each is working or taken out, or the lot has no room"))
        ended = set()
        while ended != {1, 2}:
            ended.add(client.until(lambda l: l["type"] == "board_idle")["site"])
        self.assertEqual(line.rows("SELECT port, status FROM chips ORDER BY port"),
                         [("COM1", "passed"), ("COM2", "passed")])

    def test_a_token_is_sent_first_and_a_client_without_it_is_refused_and_recorded(self):
        line = self.line(boards=1)
        token_file = os.path.join(self.dir.name, "token")
        token = "s3cret-" + os.urandom(12).hex()
        with open(token_file, "w") as file:
            file.write(token + "\n")
        os.chmod(token_file, 0o644)
        process, code, err = line.station("127.0.0.1:0", "--control-token", token_file)
        self.assertEqual(code, 2)
        self.assertIn("may be read by others (mode 644)", err)
        self.assertNotIn(token, err)
        os.chmod(token_file, 0o600)

        station, where, said = line.station("127.0.0.1:0", "--control-token", token_file)
        self.assertRegex(where, r"^127\.0\.0\.1:\d+$")
        attempts = [  # what a client sends first, and what it is answered
            (b'{"type": "hello", "id": 1}\n', "reply", "the first line must carry the control port's token"),
            (b'{"type": "hello", "id": 1, "token": "guess-guess-guess"}\n', "reply", "the token is wrong"),
            (b"GET / HTTP/1.1\n", "error", "the first line must carry the control port's token"),
        ]
        for data, kind, says in attempts:
            client = Client(self, where)
            client.send_raw(data)
            answer = client.read()
            self.assertEqual((answer["type"], answer["code"], answer.get("error", answer.get("reason"))),
                             (kind, "token_refused", says))
            self.assertIsNone(client.read(), "closed after the one answer")
        client = Client(self, where, token=token)
        self.assertTrue(client.ask("hello")["ok"])
        texts = [text for (text,) in line.wait_rows("SELECT text FROM line_events WHERE kind = 'control_refused'", 3)]
        self.assertEqual(len(texts), 3)
        self.assertTrue(all(text.startswith("a client of the control port at 127.0.0.1:") for text in texts), texts)
        # Each refusal is an act of the line's trail too, in the same words.
        trail = [text for (text,) in line.wait_rows("SELECT text FROM trail WHERE kind = 'control_refused' ORDER BY position", 3)]
        self.assertEqual(sorted(trail), sorted(texts))
        station.send_signal(signal.SIGTERM)
        out, err = station.communicate(timeout=60)
        self.assertEqual(station.returncode, 130)
        self.assertNotIn(token, said + out + err + "".join(texts))

    def test_an_address_other_machines_reach_needs_a_token(self):
        line = self.line(boards=1)
        for program in (None, STATION):
            process, code, err = line.station("0.0.0.0:0", program=program)
            self.assertEqual(code, 2, err)
            self.assertIn("the control port on 0.0.0.0:0 can be reached from other machines: give --control-token FILE",
                          err)
        token_file = os.path.join(self.dir.name, "token")
        with os.fdopen(os.open(token_file, os.O_WRONLY | os.O_CREAT, 0o600), "w") as file:
            file.write("short\n")
        process, code, err = line.station("0.0.0.0:0", "--control-token", token_file)
        self.assertEqual(code, 2)
        self.assertIn("shorter than 16 characters", err)
        with open(token_file, "w") as file:
            file.write("a-long-enough-secret\n")
        station, where, _ = line.station("0.0.0.0:0", "--control-token", token_file)
        client = Client(self, "127.0.0.1:" + where.rsplit(":", 1)[1], token="a-long-enough-secret")
        self.assertTrue(client.ask("hello")["ok"])


def run_client(where):
    """A controller that starts a round and prints each line it reads until it is killed."""
    with socket.socket(socket.AF_UNIX) as connection:
        connection.connect(where[5:])
        connection.sendall(b'{"type": "start", "id": 1}\n')
        for text in connection.makefile("r"):
            print(text, end="", flush=True)


if __name__ == "__main__":
    if sys.argv[1] == "--client":
        run_client(sys.argv[2])
    else:
        KVD738, SIM, STATION, FIXTURES, SCHEMA = sys.argv[1:6]
        unittest.main(argv=sys.argv[:1], verbosity=2)
