"""kvd738 --json against kvd738-sim boards: every line on standard output is one JSON
object that docs/json-schema.json takes, for a gang with a failing and an unreachable
board, a production run with serial numbers and a log, a --repeat run fed its answers,
a usage error, a saved job and a report; standard error keeps its plain words and the
exit code is the text run's.

usage: json_lines_test.py KVD738 KVD738_SIM FIXTURE_DIR SCHEMA
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request
from datetime import datetime

import jsonschema

KVD738, SIM, FIXTURES, SCHEMA = sys.argv[1:5]


class Boards:
    """kvd738-sim boards on COM1 upward in a ports folder of their own."""

    def __init__(self, folder, chip, options_by_port, first=1):
        self.folder = folder
        self.processes = []
        for port, options in enumerate(options_by_port, start=first):
            if options is None:  # a port that leads nowhere
                os.symlink(os.path.join(folder, "unplugged"), os.path.join(folder, f"COM{port}"))
                continue
            self.processes.append(subprocess.Popen(
                [SIM, "--chip", chip, "--port", str(port), "--link", folder] + options,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            link = os.path.join(folder, f"COM{port}")
            deadline = time.monotonic() + 20  # only a bound on a hang
            while not os.path.exists(link) and time.monotonic() < deadline:
                time.sleep(0.02)

    def close(self):
        for process in self.processes:
            process.terminate()
            process.wait()


class Json_Lines(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(SCHEMA) as file:
            schema = json.load(file)
        jsonschema.Draft202012Validator.check_schema(schema)
        cls.validator = jsonschema.Draft202012Validator(schema)

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.folder = self.dir.name
        self.boards = []

    def tearDown(self):
        for boards in self.boards:
            boards.close()
        self.dir.cleanup()

    def start_boards(self, chip, options_by_port, first=1):
        self.boards.append(Boards(self.folder, chip, options_by_port, first))

    def run_kvd738(self, arguments, text_code=None, stdin=""):
        """kvd738 --json: its lines, each checked against the schema, and its standard
        error; the exit code must be the text run's (given, or the one expected)."""
        # In UTC, where a time could be written "Z" as well as "+00:00": the schema takes the one form.
        environment = dict(os.environ, KVD738_PORT_DIR=self.folder, TZ="UTC")
        run = subprocess.run([KVD738, "--json"] + arguments, input=stdin, capture_output=True, text=True,
                             cwd=self.folder, env=environment, timeout=120)
        lines = []
        for text in run.stdout.splitlines():
            line = json.loads(text)  # nothing but JSON on standard output
            errors = [error.message for error in self.validator.iter_errors(line)]
            self.assertEqual(errors, [], text)
            self.assertEqual(line["schema"], "1.7")
            datetime.fromisoformat(line["time"])
            lines.append(line)
        self.assertTrue(run.stdout.endswith("\n"), run.stdout)
        if text_code is not None:
            self.assertEqual(run.returncode, text_code, run.stderr)
        return run.returncode, lines, run.stderr

    def of_type(self, lines, kind, port=None):
        return [line for line in lines if line["type"] == kind and (port is None or line.get("port") == port)]

    def test_a_gang_with_a_failing_and_an_unreachable_board(self):
        self.start_boards("AT89C2051", [["--refuse", "14"], None, []])
        arguments = ["-p", "AT89C2051", "-P", "COM1", "-P", "COM2", "-P", "COM3", "--verbose", "lock", "2"]
        code, lines, err = self.run_kvd738(arguments, 3)
        self.assertEqual(lines[0]["type"], "run_started")
        self.assertEqual(lines[0]["ports"], ["COM1", "COM2", "COM3"])
        self.assertEqual(lines[-1]["type"], "run_ended")
        self.assertEqual((lines[-1]["outcome"], lines[-1]["exit_code"]), ("unreachable", 3))
        unreachable = self.of_type(lines, "board_unreachable")
        self.assertEqual([(line["port"], line["code"]) for line in unreachable], [("COM2", "unreachable")])
        refused = self.of_type(lines, "operation_ended", "COM1")
        # The signature, read before anything else, then the lock the board refused.
        self.assertEqual([(line["operation"], line["code"]) for line in refused], [("id", "ok"), ("lock", "lock_refused")])
        self.assertTrue(refused[1]["result"].startswith("FAILED, "), refused)
        ended = {line["port"]: line["result"] for line in self.of_type(lines, "chip_ended")}
        self.assertEqual(ended, {"COM1": "failed", "COM3": "passed"})
        round_ended = self.of_type(lines, "round_ended")
        self.assertEqual(len(round_ended), 1)
        self.assertEqual({board["port"]: board["outcome"] for board in round_ended[0]["boards"]},
                         {"COM1": "chip_failed", "COM2": "unreachable", "COM3": "done"})
        self.assertTrue(self.of_type(lines, "exchange", "COM3"))
        # Standard error keeps its words.
        self.assertIn("kvd738: COM2 (" + os.path.join(self.folder, "COM2") + "): cannot open: ", err)

    def test_a_production_run_with_serial_numbers_a_report_and_a_saved_job(self):
        self.start_boards("AT24LC02B", [[], []])
        image = os.path.join(FIXTURES, "blink_avr.hex")
        log = os.path.join(self.folder, "line.db")
        arguments = ["-p", "AT24LC02B", "-P", "COM1", "-P", "COM2", "--serial", "0xF0:4", "--serial-start", "7",
                     "--log", log, "write", image, "verify", image]
        code, lines, err = self.run_kvd738(arguments, 0)
        crc = lines[0]["image_crc32"]
        begun = {line["port"]: line["serial"] for line in self.of_type(lines, "chip_begun")}
        self.assertEqual(sorted(begun.values()), [7, 8])
        for port, serial in begun.items():
            write = [line for line in self.of_type(lines, "operation_ended", port) if line["operation"] == "write"]
            self.assertEqual(len(write), 1)
            self.assertEqual((write[0]["code"], write[0]["serial"], write[0]["image_crc32"]), ("ok", serial, crc))
            self.assertTrue(write[0]["result"].endswith(f", serial {serial}"), write[0])
            ended = self.of_type(lines, "chip_ended", port)
            self.assertEqual((ended[0]["result"], ended[0]["serial"]), ("passed", serial))
        self.assertEqual((lines[-1]["passed"], lines[-1]["failed"], lines[-1]["exit_code"]), (2, 0, 0))
        self.assertEqual(len(self.of_type(lines, "board_ready")), 2)

        code, rows, err = self.run_kvd738(["report", "--log", log], 0)
        self.assertEqual([(row["type"], row["chips"], row["passed"], row["image_crc32"]) for row in rows],
                         [("report_row", 2, 2, crc)])
        code, chips, err = self.run_kvd738(["report", "--log", log, "--serial", "7"], 0)
        self.assertEqual([(chip["type"], chip["serial"], chip["result"], chip["image_crc32"]) for chip in chips],
                         [("chip", 7, "passed", crc)])
        self.assertEqual([operation["operation"] for operation in chips[0]["operations"]], ["write", "verify"])
        code, rows, err = self.run_kvd738(["report", "--log", log, "--by", "site"], 0)
        self.assertEqual(sorted((row["port"], row["passed"]) for row in rows), [("COM1", 1), ("COM2", 1)])
        # The trail: the log made, the job opened, each chip, the job closed, each row chained to
        # the one before it.
        code, trail, err = self.run_kvd738(["report", "--log", log, "--trail"], 0)
        self.assertEqual([(row["type"], row["position"], row["kind"]) for row in trail],
                         [("trail_row", 1, "log_made"), ("trail_row", 2, "job_opened"), ("trail_row", 3, "chip"),
                          ("trail_row", 4, "chip"), ("trail_row", 5, "job_closed")])
        self.assertEqual([row["previous_hash"] for row in trail[1:]], [row["hash"] for row in trail[:-1]])
        self.assertEqual(sorted(row["port"] for row in trail if row["kind"] == "chip"), ["COM1", "COM2"])
        code, lines, err = self.run_kvd738(["report", "--log", log, "--serial", "99"], 1)
        self.assertEqual([(line["type"], line["code"]) for line in lines], [("error", "not_found")])
        self.check_the_api(log, 7)
        code, saved, err = self.run_kvd738(arguments + ["--save-job", os.path.join(self.folder, "line.job")], 0)
        self.assertEqual([line["type"] for line in saved], ["note", "job_saved"])
        self.assertEqual(saved[0]["code"], "log_note")

    def check_the_api(self, log, serial):
        """The line's API speaks the same schema: its summary and a serial number's chips."""
        serve = subprocess.Popen([KVD738, "serve", "--log", log, "--listen", "127.0.0.1:0"], stdout=subprocess.PIPE,
                                 text=True, env=dict(os.environ, KVD738_PORT_DIR=self.folder, TZ="UTC"))
        try:
            url = re.search(r"http://127\.0\.0\.1:\d+/", serve.stdout.readline()).group(0)
            for path, kind in (("api/v1/summary", "summary"), (f"api/v1/chips?serial={serial}", "chips")):
                with urllib.request.urlopen(url + path, timeout=30) as answer:
                    body = json.loads(answer.read())
                self.assertEqual([error.message for error in self.validator.iter_errors(body)], [], body)
                self.assertEqual((body["type"], body["schema"]), (kind, "1.7"))
            self.assertEqual([chip["serial"] for chip in body["chips"]], [serial])
        finally:
            serve.kill()
            serve.wait()

    def test_a_repeat_run_fed_its_answers(self):
        self.start_boards("AT24LC02B", [["--baud", "38400"], ["--baud", "38400", "--refuse", "11"]])
        image = os.path.join(FIXTURES, "blink_avr.hex")
        arguments = ["-p", "AT24LC02B", "-P", "COM1", "-P", "COM2", "--repeat", "--serial", "0xF0:4", "--log",
                     os.path.join(self.folder, "line.db"), "write", image, "verify", image]
        code, lines, err = self.run_kvd738(arguments, 1, stdin="\nnext\n\nq\n")
        rounds = self.of_type(lines, "round_ended")
        self.assertEqual([(line["round"], line["passed"], line["failed"]) for line in rounds], [(1, 1, 1), (2, 2, 2), (3, 3, 3)])
        self.assertEqual([line["code"] for line in self.of_type(lines, "chip_ended", "COM2")], ["block_refused"] * 3)
        self.assertEqual(err.count("Enter: program the next round; q: stop\n"), 4)
        self.assertIn('kvd738: "next" is not an answer\n', err)
        # Progress: no more than ten a second for each board, whatever the run's length.
        times = [datetime.fromisoformat(line["time"]) for line in lines]
        seconds = (max(times) - min(times)).total_seconds()
        for port in ("COM1", "COM2"):
            self.assertLessEqual(len(self.of_type(lines, "progress", port)), 10 * seconds + 3)
        self.assertTrue(self.of_type(lines, "progress"))

    def test_lists_and_fields(self):
        """A list imported, a run whose chips take its records, a date and a secret, each
        chip's end with what it took, a record given back by a chip refused at its
        signature, the round a list is too short for, the chips' fields in the report and
        the lists' lines."""
        self.start_boards("AT24LC02B", [[], []])
        self.start_boards("ATTINY2313", [[]], first=3)  # not the job's part: fails at its id
        image = os.path.join(FIXTURES, "blink_avr.hex")
        log = os.path.join(self.folder, "line.db")
        macs = os.path.join(self.folder, "macs.csv")
        with open(macs, "w") as file:
            file.write("mac,note\n00:1B:2C:A3:44:01,a\n00:1B:2C:A3:44:02,b\n00:1B:2C:A3:44:03,c\n")
        keys = os.path.join(self.folder, "keys.txt")
        with open(keys, "w") as file:
            file.write("A1B2C3D4E5F60718\n1122334455667788\n99AABBCCDDEEFF00\n")
        code, lines, err = self.run_kvd738(["list", "import", macs, "--log", log, "--name", "mac", "--column", "mac"], 0)
        self.assertEqual([(line["type"], line["free"], line["files"][0]["column"]) for line in lines], [("list", 3, "mac")])
        code, lines, err = self.run_kvd738(["list", "import", keys, "--log", log, "--name", "key", "--secret",
                                            "--rule", "again_if_unwritten"], 0)
        self.assertEqual([(line["name"], line["secret"], line["rule"]) for line in lines], [("key", True, "again_if_unwritten")])
        code, lines, err = self.run_kvd738(["list", "import", keys, "--log", log, "--name", "key"], 2)
        self.assertEqual([(line["type"], line["code"]) for line in lines], [("error", "list_refused")])

        arguments = ["-p", "AT24LC02B", "-P", "COM1", "-P", "COM2", "--serial", "0xF0:4", "--field", "0xE0:6:raw=list:mac",
                     "--field", "0xE8:2:bcd=date:YYWW", "--field", "0xD0:8:raw=list:key", "--log", log, "write", image]
        code, lines, err = self.run_kvd738(arguments, 0)
        begun = self.of_type(lines, "chip_begun")
        self.assertEqual(len(begun), 2)
        for line in begun:
            fields = {field["name"]: field for field in line["fields"]}
            self.assertEqual(sorted(fields), ["date", "key", "mac", "serial"])
            self.assertEqual(fields["mac"]["list_file"], "macs.csv")
            self.assertNotIn("value", fields["key"])
            self.assertRegex(fields["key"]["value_sha256"], "^[0-9a-f]{8}$")
            ended = self.of_type(lines, "chip_ended", line["port"])
            self.assertEqual([end["fields"] for end in ended], [line["fields"]])
        # The key list takes a record back from a chip that failed before any of it was written
        # (without the socket's check, a chip of another part is begun and fails at its id).
        code, lines, err = self.run_kvd738(["-p", "AT90S2313", "-P", "COM3", "--no-signature-check", "--field",
                                            "0xD0:8:raw=list:key", "--log", log, "id", "write", image], 1)
        ended = self.of_type(lines, "chip_ended", "COM3")
        self.assertEqual([(end["code"], end["fields"][0]["list_line"], end["fields"][0].get("returned")) for end in ended],
                         [("wrong_signature", 3, True)])
        self.assertNotIn("returned", self.of_type(lines, "chip_begun", "COM3")[0]["fields"][0])
        code, lines, err = self.run_kvd738(arguments, 3)
        refused = self.of_type(lines, "round_refused")
        self.assertEqual([(line["code"], len(line["boards"])) for line in refused], [("list_short", 2)])
        self.assertEqual(self.of_type(lines, "chip_begun"), [])

        code, chips, err = self.run_kvd738(["report", "--log", log, "--serial", "1"], 0)
        self.assertEqual([field["name"] for field in chips[0]["fields"]], ["serial", "mac", "date", "key"])
        code, lines, err = self.run_kvd738(["list", "--log", log], 0)
        self.assertEqual([(line["name"], line["free"], line["given"]) for line in lines], [("key", 1, 2), ("mac", 1, 2)])
        code, lines, err = self.run_kvd738(["list", "withdraw", "mac", "--log", log, "--line", "4", "--reason", "torn"], 0)
        self.assertEqual([(line["withdrawn"], line["withdrawals"][0]["list_line"]) for line in lines], [(1, 4)])
        code, lines, err = self.run_kvd738(["list", "status", "nope", "--log", log], 1)
        self.assertEqual([(line["type"], line["code"]) for line in lines], [("error", "not_found")])

    def test_a_usage_error_is_a_line_too(self):
        code, lines, err = self.run_kvd738(["-p", "NOPE", "-P", "COM1", "id"], 2)
        self.assertEqual([(line["type"], line["code"]) for line in lines], [("error", "usage")])
        self.assertEqual(err, "kvd738: " + lines[0]["reason"] + "\nTry 'kvd738 --help'.\n")
        code, lines, err = self.run_kvd738(["report", "--log", os.path.join(self.folder, "none.db")], 3)
        self.assertEqual([(line["type"], line["code"]) for line in lines], [("error", "log_lost")])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
