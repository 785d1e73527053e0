"""collect-applications' own rules, on this machine: a stand-in for ssh runs
each host's commands here, in place of the host, so the spools are folders
of the test's. tests/serve/applications_from_every_host_test.cpp runs it over
real SSH.

Run by ctest with COLLECT_APPLICATIONS naming the script.
"""
import csv
import importlib.machinery
import importlib.util
import os
import subprocess
import tarfile
import tempfile
import unittest

SCRIPT = os.environ["COLLECT_APPLICATIONS"]
_loader = importlib.machinery.SourceFileLoader("collect_applications", SCRIPT)
collect = importlib.util.module_from_spec(importlib.util.spec_from_loader(_loader.name, _loader))
_loader.exec_module(collect)

# ssh's stand-in: skips the options up to "--", takes the host, runs the
# command here. Host "down" cannot be reached and says so with an escape
# sequence; host "evil" answers a copy with a tar stream of its own.
FAKE_SSH = r"""#!/bin/sh
while [ "$1" != "--" ]; do shift; done
host=$2
shift 2
case "$host" in
  down) printf 'ssh: connect to host down port 22: \033[2J\033]0;owned\007Connection refused\n' >&2; exit 255 ;;
  evil) case "$1" in *"tar --null"*) cat "$EVIL_TAR"; exit 0 ;; esac ;;
esac
exec sh -c "$1"
"""

FOLDER = "20240102-030405-AbC123"
OTHER = "20240102-030406-XyZ789"


def lines(*answers):
    return b"".join(answer + b"\r\n" for answer in answers)


def whole(first=b"Alias"):
    return lines(first, *[b"answer %d" % n for n in range(2, 24)])


class Cells(unittest.TestCase):
    def test_a_cell_a_spreadsheet_would_run_gets_an_apostrophe_and_no_other(self):
        cases = [
            ("", ""), ("plain", "plain"), ("a=b", "a=b"), (" =1", " =1"),
            ("=1+2", "'=1+2"), ("+1 416", "'+1 416"), ("-416", "'-416"), ("@home", "'@home"),
            ("\tx", "'\tx"), ("\rx", "'\rx"),
            # So that one leading apostrophe is always the mark.
            ("'quoted", "''quoted"),
        ]
        for text, shown in cases:
            with self.subTest(text=text):
                self.assertEqual(collect.cell(text), shown)


class Applications(unittest.TestCase):
    def test_the_state_says_what_a_file_holds(self):
        cases = [
            (whole(), "complete", 23),
            (lines(b"a", b"b", b"c", b"d"), "incomplete: 4 of 23 answers", 4),
            (b"", "incomplete: 0 of 23 answers", 0),
            (lines(b"a") + b"par", "incomplete: 1 of 23 answers and part of answer 2", 2),
            (whole() + b"x", "not an application: more than 23 lines", 23),
            (whole() + b"\r\n", "not an application: more than 23 lines", 23),
        ]
        for raw, state, count in cases:
            with self.subTest(state=state, size=len(raw)):
                answers, found = collect.read_application(raw)
                self.assertEqual(found, state)
                self.assertEqual(len(answers), count)

    def test_answers_are_decoded_from_code_page_437_and_control_codes_become_their_glyphs(self):
        answers, _ = collect.read_application(lines(b"Zo\x82", b"\x1b[2J", b"a\nb", b"\x7f\xff\xe1"))
        self.assertEqual(answers, ["Zoé", "←[2J", "a◙b", "⌂\u00a0ß"])


class Runs(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = self.folder.name
        self.ssh = os.path.join(self.root, "fake-ssh")
        with open(self.ssh, "w") as script:
            script.write(FAKE_SSH)
        os.chmod(self.ssh, 0o755)
        self.spool = os.path.join(self.root, "spool")
        self.inbox = os.path.join(self.root, "inbox")
        os.mkdir(self.spool)

    def tearDown(self):
        self.folder.cleanup()

    def put(self, folder, data, time=None):
        os.makedirs(os.path.join(self.spool, folder), exist_ok=True)
        path = os.path.join(self.spool, folder, "Zendrath.app")
        with open(path, "wb") as out:
            out.write(data)
        if time is not None:
            os.utime(path, (time, time))
        return path

    def run_script(self, *hosts, remove=False, environment=None):
        arguments = ["/usr/bin/python3", "-B", SCRIPT, "--ssh", self.ssh, *(["--remove"] if remove else []),
                     self.inbox, *hosts]
        return subprocess.run(arguments, capture_output=True, text=True, env={**os.environ, **(environment or {})})

    def table(self):
        with open(os.path.join(self.inbox, "applications.csv"), encoding="utf-8-sig", newline="") as table:
            return list(csv.reader(table))

    def test_only_what_is_new_or_changed_is_copied_again(self):
        self.put(FOLDER, whole(), 1700000000)
        self.put(OTHER, lines(b"Half"), 1700000000)
        first = self.run_script(f"web1:{self.spool}")
        self.assertEqual(first.returncode, 0, first.stderr)
        self.assertIn("web1: 2 new, 0 already in the inbox", first.stdout)
        self.assertEqual(self.run_script(f"web1:{self.spool}").stdout.splitlines()[0],
                         "web1: 0 new, 2 already in the inbox")

        # The broken-off run's file grew: it is copied again, and its row follows.
        self.put(OTHER, whole(b"Half"), 1700000100)
        third = self.run_script(f"web1:{self.spool}")
        self.assertIn("web1: 1 new, 1 already in the inbox", third.stdout)
        with open(os.path.join(self.inbox, f"web1_{OTHER}.app"), "rb") as copy:
            self.assertEqual(copy.read(), whole(b"Half"))
        self.assertEqual([row[2] for row in self.table()[1:]], ["complete", "complete"])

    def test_a_folder_that_is_not_appforms_is_left_alone_and_named(self):
        self.put(FOLDER, whole())
        self.put("x; touch PWNED", whole())
        done = self.run_script(f"web1:{self.spool}")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("left alone x; touch PWNED/Zendrath.app", done.stderr)
        self.assertEqual(sorted(os.listdir(self.inbox)), ["applications.csv", f"web1_{FOLDER}.app"])
        self.assertFalse(os.path.exists(os.path.join(self.spool, "PWNED")))

    def test_a_host_that_cannot_be_reached_fails_the_run_but_not_the_others(self):
        self.put(FOLDER, whole())
        done = self.run_script("down", f"web1:{self.spool}")
        self.assertEqual(done.returncode, 1)
        self.assertIn("web1: 1 new", done.stdout)
        self.assertIn("down: cannot list /var/spool/appform: ssh: connect to host down", done.stderr)
        # What the host's side said reaches the terminal as text.
        self.assertNotIn("\033", done.stderr)
        self.assertNotIn("\007", done.stderr)
        self.assertEqual(len(self.table()), 2)

    def test_a_copy_takes_only_the_files_asked_for_and_writes_only_into_the_inbox(self):
        self.put(FOLDER, whole())
        evil_tar = os.path.join(self.root, "evil.tar")
        payload = os.path.join(self.root, "payload")
        with open(payload, "wb") as out:
            out.write(whole(b"Evil"))
        with tarfile.open(evil_tar, "w") as archive:
            archive.add(payload, arcname="../../escaped.app")
            link = tarfile.TarInfo(f"{FOLDER}/Zendrath.app")
            link.type = tarfile.SYMTYPE
            link.linkname = "/etc/passwd"
            archive.addfile(link)
        done = self.run_script(f"evil:{self.spool}", environment={"EVIL_TAR": evil_tar})
        self.assertIn(f"evil: {FOLDER}/Zendrath.app was not copied", done.stderr)
        self.assertEqual(os.listdir(self.inbox), ["applications.csv"])
        self.assertFalse(os.path.exists(os.path.join(self.root, "escaped.app")))
        self.assertFalse(os.path.exists(os.path.join(os.path.dirname(self.root), "escaped.app")))

    def test_remove_takes_a_complete_application_only_when_its_copy_matches(self):
        kept = self.put(FOLDER, whole(b"Same"), 1700000000)
        self.put(OTHER, whole(), 1700000000)
        self.put("20240102-030407-Broken", lines(b"Cut"), 1700000000)
        self.assertEqual(self.run_script(f"web1:{self.spool}").returncode, 0)
        # The inbox's copy no longer matches, though its size and time do: the
        # run takes it for copied and must not remove the host's file.
        copy = os.path.join(self.inbox, f"web1_{FOLDER}.app")
        with open(copy, "wb") as out:
            out.write(whole(b"Sam\x82"))
        os.utime(copy, (1700000000, 1700000000))

        done = self.run_script(f"web1:{self.spool}", remove=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("web1: 1 removed from", done.stdout)
        self.assertIn(f"kept {FOLDER}", done.stderr)
        self.assertTrue(os.path.exists(kept))
        self.assertEqual(sorted(os.listdir(self.spool)), sorted(["20240102-030407-Broken", FOLDER]))
        self.assertEqual(len(self.table()), 4)

    def test_a_host_is_a_name_not_an_option(self):
        done = self.run_script("-oProxyCommand=touch PWNED")
        self.assertEqual(done.returncode, 2)
        self.assertIn("not a host", done.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
