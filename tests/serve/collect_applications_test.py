"""collect-applications' own rules, on this machine: a stand-in for ssh runs
each host's commands here, in place of the host, so the spools and the web
drops are folders of the test's. tests/serve/applications_from_every_host_test.cpp runs it over
real SSH, and collect_applications_libreoffice_test.py opens its tables in
LibreOffice.

Run by ctest with COLLECT_APPLICATIONS naming the script.
"""
import csv
import importlib.machinery
import importlib.util
import io
import os
import re
import resource
import signal
import stat
import subprocess
import tarfile
import tempfile
import time
import unittest

SCRIPT = os.environ["COLLECT_APPLICATIONS"]
_loader = importlib.machinery.SourceFileLoader("collect_applications", SCRIPT)
collect = importlib.util.module_from_spec(importlib.util.spec_from_loader(_loader.name, _loader))
_loader.exec_module(collect)

# ssh's stand-in: skips the options up to "--", takes the host, runs the
# command here in $HOME, as a login does. The other hosts misbehave:
#   down        cannot be reached, and says so with an escape sequence
#   evil        answers a copy with the tar stream in $EVIL_TAR
#   cut         its copy breaks off after $CUT bytes, as a dropped link does
#   noise       answers the listing with bytes that are not find's
#   stall       accepts every command and sends nothing
#   slowremove  stalls at the removal only
#   changing    its tar says $CHANGED changed as it was read, when $CHANGED is set
#   huge        answers a copy with a member of 1 GiB and bytes without end
FAKE_SSH = r"""#!/bin/sh
while [ "$1" != "--" ]; do shift; done
host=$2
shift 2
cd "$HOME" || exit 255
case "$host" in
  down) printf 'ssh: connect to host down port 22: \033[2J\033]0;owned\007Connection refused\n' >&2; exit 255 ;;
  evil) case "$1" in *"tar --null"*) cat "$EVIL_TAR"; exit 0 ;; esac ;;
  cut) case "$1" in *"tar --null"*) sh -c "$1" | head -c "$CUT"; echo 'Connection to cut closed.' >&2; exit 255 ;; esac ;;
  noise) case "$1" in *find*) printf 'f 12 1700000000.5 fine/Zendrath.app\0\377\376garbage \001\0'; exit 0 ;; esac ;;
  stall) exec sleep 300 ;;
  slowremove) case "$1" in *rmdir*) exec sleep 300 ;; esac ;;
  changing) case "$1" in *"tar --null"*) if [ -n "$CHANGED" ]; then
      sh -c "$1"; echo "tar: $CHANGED: file changed as we read it" >&2; exit 1
    fi ;; esac ;;
  huge) case "$1" in *"tar --null"*) exec /usr/bin/python3 -c "$HUGE" ;; esac ;;
esac
exec sh -c "$1"
"""

# The huge host's copy: a tar header for a 1 GiB member, then bytes for ever.
HUGE = r"""
import sys, tarfile
member = tarfile.TarInfo(sys.argv[1] if len(sys.argv) > 1 else "20240102-030405-AbC123/Zendrath.app")
member.size = 1 << 30
out = sys.stdout.buffer
out.write(member.tobuf(tarfile.GNU_FORMAT))
chunk = b"x" * 65536
while True:
    out.write(chunk)
"""

FOLDER = "20240102-030405-AbC123"
OTHER = "20240102-030406-XyZ789"


def lines(*answers):
    return b"".join(answer + b"\r\n" for answer in answers)


def whole(first=b"Alias"):
    return lines(first, *[b"answer %d" % n for n in range(2, 24)])


def copy_name(target, folder):
    """The inbox's name for a spool's application: HOST~SPOOL~FOLDER.app, HOST
    and SPOOL with every byte but letters, digits and . _ @ - as %XX."""
    host, colon, spool = target.partition(":")
    part = lambda text: "".join(chr(b) if re.fullmatch(r"[A-Za-z0-9._@-]", chr(b)) else "%%%02X" % b
                                for b in text.encode())
    return f"{part(host)}~{part(spool if colon else '/var/spool/appform')}~{folder}.app"


def tar_stream(*members):
    """A tar stream as GNU tar writes it, of (name, bytes or a TarInfo) pairs."""
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=tarfile.GNU_FORMAT) as archive:
        for name, data in members:
            if isinstance(data, tarfile.TarInfo):
                archive.addfile(data)
                continue
            info = tarfile.TarInfo(name)
            info.size = len(data)
            info.mtime = 1700000000
            archive.addfile(info, io.BytesIO(data))
    return out.getvalue()


class Cells(unittest.TestCase):
    def test_a_cell_a_spreadsheet_would_run_gets_an_apostrophe_and_no_other(self):
        cases = [
            ("", ""), ("plain", "plain"), ("a=b", "a=b"), ("x;=1+1;y", "x;=1+1;y"), ("007", "007"),
            ("Zoé", "Zoé"), ("é=1", "é=1"),
            ("=1+2", "'=1+2"), ("+1 416", "'+1 416"), ("-416", "'-416"), ("@home", "'@home"),
            ("\tx", "'\tx"), ("\rx", "'\rx"),
            # What a spreadsheet trims before it looks: spaces, tabs, no-break spaces, NULs.
            (" =4+4", "' =4+4"), ("   +1", "'   +1"), ("\u00a0-1", "'\u00a0-1"), ("\0=1", "'\0=1"),
            # Next to the field's opening quote, a quote or a separator ends the
            # field for a spreadsheet that splits on ; (or space, |, ...).
            ('";=1', '\'";=1'), (";=1", "';=1"), (" x =1", "' x =1"), ("|=1", "'|=1"), ("(416) 555", "'(416) 555"),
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
            (lines(b"x" * 126) + b"y" * 126, "incomplete: 1 of 23 answers and part of answer 2", 2),
            # What appform cannot have written is never split into cells.
            (whole() + b"x", "malformed: more than 23 lines", 0),
            (whole() + b"\r\n", "malformed: more than 23 lines", 0),
            (lines(b"a", b"x" * 127), "malformed: answer 2 is longer than 126 bytes", 0),
            (lines(b"a") + b"x" * 127, "malformed: answer 2 is longer than 126 bytes", 0),
            (b"x" * 4000, "malformed: answer 1 is longer than 126 bytes", 0),
        ]
        for raw, state, count in cases:
            with self.subTest(state=state, size=len(raw)):
                answers, found = collect.read_application(raw)
                self.assertEqual(found, state)
                self.assertEqual(len(answers), count)

    def test_answers_are_decoded_from_code_page_437_and_control_codes_become_their_glyphs(self):
        answers, _ = collect.read_application(lines(b"Zo\x82", b"\x1b[2J", b"a\nb", b"\x7f\xff\xe1"))
        self.assertEqual(answers, ["Zoé", "←[2J", "a◙b", "⌂\u00a0ß"])


class Sources(unittest.TestCase):
    def test_a_target_names_a_host_and_a_spool_absolute_or_in_the_logins_home(self):
        cases = [
            ("web1", "web1", "/var/spool/appform"),
            ("web1:/abs/S1", "web1", "/abs/S1"),
            ("web1:S1", "web1", "S1"),
            ("alice@web1:S1/x:y", "alice@web1", "S1/x:y"),
        ]
        for target, destination, place in cases:
            with self.subTest(target=target):
                source = collect.Spool(target)
                self.assertEqual((source.destination, source.place), (destination, place))

    def test_what_is_not_a_host_and_spool_is_refused(self):
        for target in ["", ":S1", "-oProxyCommand=x", "web1:", "web1:" + "x" * 300]:
            with self.subTest(target=target), self.assertRaises(ValueError):
                collect.Spool(target)

    def test_a_web_drop_is_a_host_and_its_folder_with_no_default(self):
        self.assertEqual((collect.Drop("web2:/srv/drop").destination, collect.Drop("web2:/srv/drop").place),
                         ("web2", "/srv/drop"))
        for target in ["web2", "web2:", ":/srv/drop", "-o:/x"]:
            with self.subTest(target=target), self.assertRaises(ValueError):
                collect.Drop(target)

    def test_no_two_sources_share_an_inbox_name_and_each_says_its_host(self):
        targets = ["web1", "web1:/var/spool/appform/", "web1:S1", "web1:/S1", "web1:/abs/S1", "web1:/abs/S2",
                   "alice@web1:/abs/S1", "bob@web1:/abs/S1", "web1_:S1", "web1:_S1", "web1~x:S1", "web1:%7E",
                   "web1:~", "wéb1:S1"]
        names = {}
        for target in targets:
            name = collect.Spool(target).copy_name(FOLDER)
            with self.subTest(target=target):
                self.assertNotIn(name, names, f"{target} and {names.get(name)}")
                self.assertRegex(name, r"\A[A-Za-z0-9._@%-]+~[A-Za-z0-9._@%-]+~" + FOLDER + r"\.app\Z")
                match = collect.COPY_NAME.match(name)
                self.assertEqual(collect.from_name_part(match.group(1)), target.partition(":")[0])
            names[name] = target


class Tar(unittest.TestCase):
    """What the copy keeps of a tar stream, fed as it might come: in blocks,
    a byte at a time, all at once."""

    WANTED = {f"{FOLDER}/Zendrath.app", f"{OTHER}/Zendrath.app"}

    def read(self, stream, chunk):
        kept = {}
        reader = collect.TarReader("host", self.WANTED, lambda path, data, mtime: kept.update({path: data}))
        failure = None
        try:
            for at in range(0, len(stream), chunk):
                reader.feed(stream[at:at + chunk])
        except collect.HostFailed as failed:
            failure = str(failed)
        return kept, reader.whole(), failure

    def test_only_whole_files_asked_for_are_kept_and_anything_else_fails_the_host(self):
        one, two = f"{FOLDER}/Zendrath.app", f"{OTHER}/Zendrath.app"
        link = tarfile.TarInfo(one)
        link.type = tarfile.SYMTYPE
        link.linkname = "/etc/passwd"
        good = tar_stream((one, whole()), (two, lines(b"Half")))
        cases = [
            # stream, files kept, whole, failure
            ("both", good, {one: whole(), two: lines(b"Half")}, True, None),
            ("an empty file", tar_stream((one, b"")), {one: b""}, True, None),
            # Each file takes a header and one block.
            ("cut inside the second", good[:1024 + 512 + 100], {one: whole()}, False, None),
            ("cut after the first end block", good[:2048 + 512 + 100], {one: whole(), two: lines(b"Half")}, True, None),
            ("one not asked for", tar_stream((one, whole()), ("../../escaped.app", whole())), {one: whole()}, False,
             "sent ../../escaped.app, which was not asked for"),
            ("one twice", tar_stream((one, whole()), (one, lines(b"Again"))), {one: whole()}, False,
             f"sent {one}, which was not asked for"),
            ("more after the end", good + b"\0" * 10240, {one: whole(), two: lines(b"Half")}, True,
             "sent more than the files asked for"),
            ("bytes after the end", good[:-1] + b"x", {one: whole(), two: lines(b"Half")}, True,
             "sent more than the files asked for"),
            ("a broken header", good[:148] + b"0000000\0" + good[156:], {}, False, "not a tar archive"),
            ("a symbolic link", tar_stream((one, link), (two, lines(b"Half"))), {two: lines(b"Half")}, True, None),
            ("a file too large", tar_stream((one, b"x" * (collect.LARGEST_FILE + 1)), (two, lines(b"Half"))),
             {two: lines(b"Half")}, True, None),
        ]
        for what, stream, kept, is_whole, failure in cases:
            for chunk in (1, 512, 1000, len(stream) or 1):
                with self.subTest(what, chunk=chunk):
                    found = self.read(stream, chunk)
                    self.assertEqual(found[0], kept)
                    if failure is None:
                        self.assertEqual(found[1:], (is_whole, None))
                    else:
                        self.assertIn(failure, found[2] or "")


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

    def put(self, folder, data, time=None, spool=None):
        os.makedirs(os.path.join(spool or self.spool, folder), exist_ok=True)
        path = os.path.join(spool or self.spool, folder, "Zendrath.app")
        with open(path, "wb") as out:
            out.write(data)
        if time is not None:
            os.utime(path, (time, time))
        return path

    def copy(self, target, folder):
        """Where the inbox keeps `target`'s copy of `folder`'s application."""
        return os.path.join(self.inbox, copy_name(target, folder))

    def read(self, path):
        with open(path, "rb") as file:
            return file.read()

    def run_script(self, *hosts, options=(), environment=None, ssh=None):
        """The script's run, in a session of its own: one that has not ended
        within a minute is ended with every process it started."""
        arguments = ["/usr/bin/python3", "-B", SCRIPT, "--ssh", ssh or self.ssh, *options, self.inbox, *hosts]
        with subprocess.Popen(arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              start_new_session=True,
                              env={**os.environ, "HOME": self.root, **(environment or {})}) as process:
            try:
                out, error = process.communicate(timeout=60)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                out, error = process.communicate()
                error += "\n(the test ended it after a minute)"
        return subprocess.CompletedProcess(arguments, process.returncode, out, error)

    def table(self):
        with open(os.path.join(self.inbox, "applications.csv"), encoding="utf-8-sig", newline="") as table:
            return list(csv.reader(table))

    def test_only_what_is_new_or_changed_is_copied_again(self):
        self.put(FOLDER, whole(), 1700000000)
        self.put(OTHER, lines(b"Half"), 1700000000)
        target = f"web1:{self.spool}"
        first = self.run_script(target)
        self.assertEqual(first.returncode, 0, first.stderr)
        self.assertIn(f"{target}: 2 new, 0 already in the inbox", first.stdout)
        self.assertEqual(self.run_script(target).stdout.splitlines()[0], f"{target}: 0 new, 2 already in the inbox")

        # The broken-off run's file grew: it is copied again, and its row follows.
        self.put(OTHER, whole(b"Half"), 1700000100)
        third = self.run_script(target)
        self.assertIn(f"{target}: 1 new, 1 already in the inbox", third.stdout)
        self.assertEqual(self.read(self.copy(target, OTHER)), whole(b"Half"))
        self.assertEqual([row[2] for row in self.table()[1:]], ["complete", "complete"])

    def test_two_spools_of_a_host_and_two_users_of_it_each_keep_their_own_copy(self):
        for spool, first in (("S1", b"One"), ("S2", b"Two-longer")):
            self.put(FOLDER, whole(first), 1700000000, spool=os.path.join(self.root, spool))
        absolute = [f"web1:{self.root}/S1", f"web1:{self.root}/S2"]
        # The same spools in the logins' home, by two users.
        relative = ["alice@web1:S1", "bob@web1:S2"]
        done = self.run_script(*absolute, *relative)
        self.assertEqual(done.returncode, 0, done.stderr)
        for target in absolute + relative:
            self.assertIn(f"{target}: 1 new, 0 already in the inbox", done.stdout)
        expected = {self.copy(target, FOLDER): whole(first)
                    for target, first in zip(absolute + relative, (b"One", b"Two-longer") * 2)}
        self.assertEqual({path: self.read(path) for path in expected}, expected)
        self.assertEqual(len(self.table()), 5)
        self.assertEqual(sorted(row[0] for row in self.table()[1:]), ["alice@web1", "bob@web1", "web1", "web1"])

        again = self.run_script(*absolute, *relative, options=["--remove"])
        self.assertEqual(again.returncode, 0, again.stderr)
        for target in absolute:
            self.assertIn(f"{target}: 0 new, 1 already in the inbox", again.stdout)
            self.assertIn(f"{target}: 1 removed from", again.stdout)
        self.assertEqual(os.listdir(os.path.join(self.root, "S1")), [])
        self.assertEqual({path: self.read(path) for path in expected}, expected)

    def test_remove_takes_a_complete_application_only_when_its_copy_matches(self):
        kept = self.put(FOLDER, whole(b"Same"), 1700000000)
        self.put(OTHER, whole(), 1700000000)
        self.put("20240102-030407-Broken", lines(b"Cut"), 1700000000)
        target = f"web1:{self.spool}"
        self.assertEqual(self.run_script(target).returncode, 0)
        # The inbox's copy no longer matches, though its size and time do: the
        # run takes it for copied and must not remove the host's file.
        with open(self.copy(target, FOLDER), "wb") as out:
            out.write(whole(b"Sam\x82"))
        os.utime(self.copy(target, FOLDER), (1700000000, 1700000000))

        done = self.run_script(target, options=["--remove"])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn(f"{target}: 1 removed from {self.spool}", done.stdout)
        self.assertIn(f"kept {FOLDER}", done.stderr)
        self.assertTrue(os.path.exists(kept))
        self.assertEqual(sorted(os.listdir(self.spool)), sorted(["20240102-030407-Broken", FOLDER]))
        self.assertEqual(len(self.table()), 4)

    def test_remove_takes_only_a_file_whose_own_copy_has_its_sum(self):
        # web1's copy of S2's file is the other spool's: S2's file stays.
        self.put(FOLDER, whole(b"One"), 1700000000, spool=os.path.join(self.root, "S1"))
        kept = self.put(FOLDER, whole(b"Two"), 1700000000, spool=os.path.join(self.root, "S2"))
        self.assertEqual(self.run_script(f"web1:{self.root}/S1").returncode, 0)
        os.makedirs(self.inbox, exist_ok=True)
        with open(self.copy(f"web1:{self.root}/S2", FOLDER), "wb") as out:
            out.write(whole(b"One"))
        os.utime(self.copy(f"web1:{self.root}/S2", FOLDER), (1700000000, 1700000000))
        done = self.run_script(f"web1:{self.root}/S1", f"web1:{self.root}/S2", options=["--remove"])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn(f"web1:{self.root}/S1: 1 removed", done.stdout)
        self.assertIn(f"web1:{self.root}/S2: 0 removed", done.stdout)
        self.assertEqual(self.read(kept), whole(b"Two"))

    def test_a_first_run_renames_the_copies_an_earlier_version_named_after_the_host_alone(self):
        s1, s2 = os.path.join(self.root, "S1"), os.path.join(self.root, "S2")
        self.put(FOLDER, whole(b"One"), 1700000000, spool=s1)
        self.put(OTHER, lines(b"Half"), 1700000000, spool=s1)
        self.put(FOLDER, whole(b"Two"), 1700000000, spool=s2)
        # What the earlier naming left: S2's file over S1's of the same folder.
        os.mkdir(self.inbox, 0o700)
        for folder, data in ((FOLDER, whole(b"Two")), (OTHER, lines(b"Half"))):
            with open(os.path.join(self.inbox, f"web1_{folder}.app"), "wb") as out:
                out.write(data)
            os.utime(os.path.join(self.inbox, f"web1_{folder}.app"), (1700000000, 1700000000))
        done = self.run_script(f"web1:{s1}", f"web1:{s2}")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn(f"web1:{s1}: 1 copy in the inbox renamed", done.stdout)
        self.assertIn(f"web1:{s1}: 1 new, 1 already in the inbox", done.stdout)
        self.assertIn(f"web1:{s2}: 1 copy in the inbox renamed", done.stdout)
        self.assertIn(f"web1:{s2}: 0 new, 1 already in the inbox", done.stdout)
        self.assertEqual(sorted(os.listdir(self.inbox)), sorted(
            ["applications.csv", "applications.xlsx", *(os.path.basename(self.copy(target, folder)) for target, folder
                                                        in ((f"web1:{s1}", FOLDER), (f"web1:{s1}", OTHER),
                                                            (f"web1:{s2}", FOLDER)))]))
        self.assertEqual(self.read(self.copy(f"web1:{s1}", FOLDER)), whole(b"One"))
        self.assertEqual(self.read(self.copy(f"web1:{s2}", FOLDER)), whole(b"Two"))
        self.assertEqual(len(self.table()), 4)

    def test_what_is_not_one_of_appforms_files_is_left_alone_and_named(self):
        self.put(FOLDER, whole())
        self.put("x; touch PWNED", whole())
        self.put("20240102-030405-\u0661\u0662\u0663456", whole())
        self.put("\u0662\u0660\u0662\u0664\u0660\u0661\u0660\u0662-030405-AbC123", whole())
        self.put("20241399-256199-AbC123", whole())
        os.makedirs(os.path.join(self.spool, "20240102-030407-Folder", "Zendrath.app"))
        os.makedirs(os.path.join(self.spool, "20240102-030408-FIFOxx"))
        os.mkfifo(os.path.join(self.spool, "20240102-030408-FIFOxx", "Zendrath.app"))
        os.makedirs(os.path.join(self.spool, "20240102-030409-Linkxx"))
        os.symlink("/etc/passwd", os.path.join(self.spool, "20240102-030409-Linkxx", "Zendrath.app"))
        other = os.path.join(self.root, "elsewhere")
        self.put(OTHER, whole(), spool=other)
        os.symlink(os.path.join(other, OTHER), os.path.join(self.spool, "20240102-030410-Folder"))
        done = self.run_script(f"web1:{self.spool}")
        self.assertEqual(done.returncode, 0, done.stderr)
        for named in ["left alone x; touch PWNED/Zendrath.app: not one of appform's folders",
                      "left alone 20240102-030405-\u0661\u0662\u0663456/Zendrath.app: not one of appform's folders",
                      "left alone 20241399-256199-AbC123/Zendrath.app: not one of appform's folders",
                      "left alone 20240102-030407-Folder/Zendrath.app: a folder, not a file",
                      "left alone 20240102-030408-FIFOxx/Zendrath.app: a FIFO, not a file",
                      "left alone 20240102-030409-Linkxx/Zendrath.app: a symbolic link, not a file",
                      "left alone 20240102-030410-Folder: a symbolic link, not one of appform's folders"]:
            self.assertIn(named, done.stderr)
        self.assertIn("\u0662\u0660\u0662\u0664\u0660\u0661\u0660\u0662-030405-AbC123/Zendrath.app: not one",
                      done.stderr)
        self.assertEqual(sorted(os.listdir(self.inbox)),
                         ["applications.csv", "applications.xlsx", os.path.basename(self.copy(f"web1:{self.spool}",
                                                                                               FOLDER))])
        self.assertFalse(os.path.exists(os.path.join(self.spool, "PWNED")))
        self.assertIn("1 application in", done.stdout)

    def test_a_host_that_cannot_be_reached_fails_the_run_but_not_the_others(self):
        self.put(FOLDER, whole())
        done = self.run_script("down", f"web1:{self.spool}")
        self.assertEqual(done.returncode, 1)
        self.assertIn(f"web1:{self.spool}: 1 new", done.stdout)
        self.assertIn("down: cannot list /var/spool/appform: ssh: connect to host down", done.stderr)
        # What the host's side said reaches the terminal as text.
        self.assertNotIn("\033", done.stderr)
        self.assertNotIn("\007", done.stderr)
        self.assertEqual(len(self.table()), 2)

    def test_a_host_that_fails_at_any_step_is_named_and_the_next_is_read(self):
        # Each file takes a header and one block of tar's stream.
        self.put(FOLDER, whole(b"One"), 1700000000)
        self.put(OTHER, whole(b"Two"), 1700000000)
        os.mkdir(os.path.join(self.root, "web1"))
        evil_tar = os.path.join(self.root, "evil.tar")
        with open(evil_tar, "wb") as out:
            out.write(tar_stream(("../../escaped.app", whole(b"Evil")), (f"{FOLDER}/Zendrath.app", whole())))
        cases = [
            # host, options, what it says failed, how many files it still gave
            ("stall", ["--timeout", "1"], "sent nothing for 1 second when asked to list", 0),
            ("slowremove", ["--timeout", "1", "--remove"], "sent nothing for 1 second when asked to remove from", 2),
            # Its first file came whole: it is kept.
            ("cut", ["--timeout", "5"], "the copy from {spool} broke off after 1100 bytes: Connection to cut closed.",
             1),
            ("noise", [], "its listing of {spool} is not find's: record 2 is", 0),
            ("evil", [], "sent ../../escaped.app, which was not asked for: stopped reading", 0),
        ]
        for host, options, failure, kept in cases:
            with self.subTest(host=host):
                if os.path.exists(self.inbox):
                    for name in os.listdir(self.inbox):
                        os.unlink(os.path.join(self.inbox, name))
                started = time.monotonic()
                done = self.run_script(f"{host}:{self.spool}", f"web1:{self.root}/web1",
                                       options=options, environment={"EVIL_TAR": evil_tar, "CUT": "1100"})
                self.assertLess(time.monotonic() - started, 20)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn(f"{host}:{self.spool}: " + failure.format(spool=self.spool), done.stderr)
                # The next host is read and the table written.
                self.assertIn(f"web1:{self.root}/web1: 0 new, 0 already in the inbox", done.stdout)
                copies = [name for name in os.listdir(self.inbox) if name.endswith(".app")]
                self.assertEqual(len(copies), kept)
                for name in copies:
                    self.assertIn(name, [os.path.basename(self.copy(f"{host}:{self.spool}", f)) for f in (FOLDER, OTHER)])
                self.assertEqual(len(self.table()), 1 + kept)
        self.assertFalse(os.path.exists(os.path.join(self.root, "escaped.app")))
        self.assertFalse(os.path.exists(os.path.join(os.path.dirname(self.root), "escaped.app")))
        self.assertTrue(os.path.exists(os.path.join(self.spool, FOLDER, "Zendrath.app")))

    def test_a_file_that_changed_as_tar_read_it_is_copied_on_a_later_run(self):
        self.put(FOLDER, whole(), 1700000000)
        self.put(OTHER, lines(b"Typing"), 1700000000)
        target = f"changing:{self.spool}"
        first = self.run_script(target, environment={"CHANGED": f"{OTHER}/Zendrath.app"})
        self.assertEqual(first.returncode, 0, first.stderr)
        self.assertIn(f"{OTHER}/Zendrath.app changed while it was copied: it is copied on a later run", first.stderr)
        self.assertIn(f"{target}: 1 new, 0 already in the inbox", first.stdout)
        self.assertFalse(os.path.exists(self.copy(target, OTHER)))
        later = self.run_script(target)
        self.assertEqual(later.returncode, 0, later.stderr)
        self.assertIn(f"{target}: 1 new, 1 already in the inbox", later.stdout)
        self.assertEqual(self.read(self.copy(target, OTHER)), lines(b"Typing"))

    def test_a_host_that_sends_without_end_is_stopped_and_memory_stays_small(self):
        self.put(FOLDER, whole())
        # Well above what the collector needs, well below what the host sends.
        cap = lambda: resource.setrlimit(resource.RLIMIT_AS, (512 << 20, 512 << 20))
        started = time.monotonic()
        process = subprocess.Popen(
            ["/usr/bin/python3", "-B", SCRIPT, "--ssh", self.ssh, self.inbox, f"huge:{self.spool}"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, preexec_fn=cap, start_new_session=True,
            env={**os.environ, "HOME": self.root, "HUGE": HUGE})
        try:
            out, error = process.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            out, error = process.communicate()
        rss = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss  # KiB, the largest child's
        self.assertEqual(process.returncode, 1, error)
        self.assertIn(f"{FOLDER}/Zendrath.app: 1073741824 bytes is no application: not copied", error)
        self.assertIn(f"huge:{self.spool}: sent something that is not a tar archive: stopped reading", error)
        self.assertLess(rss, 100 << 10)
        self.assertLess(time.monotonic() - started, 30)
        self.assertEqual(self.table()[1:], [])

    def test_the_ssh_command_itself_gets_its_own_time_limits(self):
        # Two recorders of their arguments: one is ssh by its name, one is not.
        os.mkdir(os.path.join(self.root, "bin"))
        for name in ("ssh", "other-ssh"):
            with open(os.path.join(self.root, "bin", name), "w") as script:
                script.write(f'#!/bin/sh\necho "$@" >> {self.root}/argv\nexec {self.ssh} "$@"\n')
            os.chmod(os.path.join(self.root, "bin", name), 0o755)
        self.put(FOLDER, whole())
        cases = [
            ("ssh", "-F none -o ConnectTimeout=7 -o ServerAliveInterval=15 -o ServerAliveCountMax=4 -- web1 "),
            ("other-ssh", "-F none -- web1 "),
        ]
        for name, start in cases:
            with self.subTest(ssh=name):
                if os.path.exists(f"{self.root}/argv"):
                    os.unlink(f"{self.root}/argv")
                done = self.run_script(f"web1:{self.spool}", options=["--timeout", "7"],
                                       ssh=os.path.join(self.root, "bin", name) + " -F none")
                self.assertEqual(done.returncode, 0, done.stderr)
                with open(f"{self.root}/argv") as argv:
                    calls = argv.read().splitlines()
                self.assertTrue(calls)
                for call in calls:
                    self.assertTrue(call.startswith(start), call)

    def test_an_inbox_that_others_may_read_is_made_the_publishers_alone(self):
        os.mkdir(self.inbox)
        os.chmod(self.inbox, 0o755)
        self.put(FOLDER, whole())
        done = self.run_script(f"web1:{self.spool}")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn(f"{self.inbox} was mode 0755: made 0700", done.stderr)
        self.assertEqual(stat.S_IMODE(os.stat(self.inbox).st_mode), 0o700)
        self.assertNotIn("made 0700", self.run_script(f"web1:{self.spool}").stderr)

    def test_the_workbook_holds_every_answer_exactly_as_text(self):
        import openpyxl
        answers = [b"=1+1", b"+1 416", b"-416", b"@home", b"'quoted", b"Zo\x82", b"007", b"1e5", b"2024-01-02",
                   b"TRUE", b" =4+4"]
        self.put(FOLDER, lines(*answers, *[b"x"] * (23 - len(answers))))
        done = self.run_script(f"web1:{self.spool}")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("1 application in " + os.path.join(self.inbox, "applications.csv") + " and "
                      + os.path.join(self.inbox, "applications.xlsx"), done.stdout)
        sheet = openpyxl.load_workbook(os.path.join(self.inbox, "applications.xlsx")).active
        rows = list(sheet.iter_rows())
        self.assertEqual([c.value for c in rows[0]][:4], ["Host", "Time (UTC)", "State", "Alias(s)"])
        self.assertEqual([c.value for c in rows[1][3:3 + len(answers)]],
                         [collect.decode(answer) for answer in answers])
        for row in rows:
            for place in row:
                with self.subTest(cell=place.coordinate):
                    self.assertEqual((place.data_type, place.number_format), ("s", "@"))

    def test_without_openpyxl_the_csv_is_written_and_the_workbook_left_out_in_one_line(self):
        self.put(FOLDER, whole())
        self.assertEqual(self.run_script(f"web1:{self.spool}").returncode, 0)
        self.assertTrue(os.path.exists(os.path.join(self.inbox, "applications.xlsx")))
        missing = os.path.join(self.root, "no-openpyxl")
        os.makedirs(os.path.join(missing, "openpyxl"))
        with open(os.path.join(missing, "openpyxl", "__init__.py"), "w") as module:
            module.write("raise ImportError('No module named openpyxl')\n")
        done = self.run_script(f"web1:{self.spool}", environment={"PYTHONPATH": missing})
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, "collect-applications: no applications.xlsx (the old one removed): "
                                      "python3-openpyxl is not installed\n")
        self.assertIn("1 application in " + os.path.join(self.inbox, "applications.csv") + "\n", done.stdout)
        self.assertEqual(sorted(os.listdir(self.inbox)), ["applications.csv", os.path.basename(
            self.copy(f"web1:{self.spool}", FOLDER))])

    def drop(self, name, data, time=1700000000):
        """A file as nginx writes it into the drop folder: readable by its owner only."""
        path = os.path.join(self.root, "drop", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)
        os.chmod(path, 0o600)
        os.utime(path, (time, time))
        return path

    def test_a_web_drop_is_gathered_beside_a_spool_into_the_same_table(self):
        web, id1, id2 = f"web2:{self.root}/drop", "0123456789abcdef0123456789abcdef", "FEDCBA98765432100123456789abcdef"
        self.drop(f"{id1}.app", whole(b"=Web"), 1700000100)
        self.drop(f"{id2}.app", whole() + lines(b"24th"), 1700000200)
        self.drop("notes.txt", b"x")
        os.symlink("/etc/passwd", os.path.join(self.root, "drop", "1" * 32 + ".app"))
        os.mkdir(os.path.join(self.root, "drop", "2" * 32 + ".app"))
        self.put(FOLDER, lines(b"Spool", b"x" * 127), 1700000000)
        self.put(OTHER, whole(b"Ssh"), 1700000000)
        done = self.run_script(f"web1:{self.spool}", options=["--web", web])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn(f"{web} (web drop): 2 new, 0 already in the inbox", done.stdout)
        for named in ["left alone notes.txt: not a drop file (32 hex digits, then .app)",
                      f"left alone {'1' * 32}.app: a symbolic link, not a file",
                      f"left alone {'2' * 32}.app: a folder, not a file"]:
            self.assertIn(f"{web} (web drop): {named}", done.stderr)
        self.assertEqual(self.read(self.copy(web, id1)), whole(b"=Web"))
        # By time: the drop's by when nginx took each in, the spool's by the login's start.
        blank = [""] * 23
        self.assertEqual(self.table()[1:], [
            ["web2", "2023-11-14 22:15:00", "complete", "'=Web", *[f"answer {n}" for n in range(2, 24)],
             copy_name(web, id1)],
            ["web2", "2023-11-14 22:16:40", "malformed: more than 23 lines", *blank, copy_name(web, id2)],
            ["web1", "2024-01-02 03:04:05", "malformed: answer 2 is longer than 126 bytes", *blank,
             copy_name(f"web1:{self.spool}", FOLDER)],
            ["web1", "2024-01-02 03:04:06", "complete", "Ssh", *[f"answer {n}" for n in range(2, 24)],
             copy_name(f"web1:{self.spool}", OTHER)],
        ])
        again = self.run_script(options=["--web", web])
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertIn(f"{web} (web drop): 0 new, 2 already in the inbox", again.stdout)
        self.assertIn("4 applications in", again.stdout)

    def test_remove_takes_any_drop_file_whose_copy_has_its_sum(self):
        web = f"web2:{self.root}/drop"
        names = {"complete": "a" * 32, "incomplete": "b" * 32, "malformed": "c" * 32, "changed": "d" * 32}
        for what, id in names.items():
            self.drop(f"{id}.app", lines(b"Half") if what == "incomplete" else whole() + b"x" * (what == "malformed"))
        self.drop("notes.txt", b"x")
        self.assertEqual(self.run_script(options=["--web", web]).returncode, 0)
        with open(self.copy(web, names["changed"]), "wb") as out:
            out.write(whole(b"Other"))
        os.utime(self.copy(web, names["changed"]), (1700000000, 1700000000))
        done = self.run_script(options=["--web", web, "--remove"])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn(f"{web} (web drop): 3 removed from {self.root}/drop", done.stdout)
        self.assertIn(f"kept {names['changed']}.app: its file there differs from the inbox's copy", done.stderr)
        self.assertEqual(sorted(os.listdir(os.path.join(self.root, "drop"))), [f"{names['changed']}.app", "notes.txt"])
        self.assertEqual(len(self.table()), 5)

    def test_a_web_drop_needs_its_folder_and_a_run_needs_a_source(self):
        for options, said in ((["--web", "web2"], "no drop folder: web2 (give HOST:FOLDER)"),
                              ([], "no HOST[:SPOOL] and no --web HOST:FOLDER")):
            with self.subTest(options=options):
                done = self.run_script(options=options)
                self.assertEqual(done.returncode, 2)
                self.assertIn(said, done.stderr)

    def test_a_host_is_a_name_not_an_option(self):
        done = self.run_script("-oProxyCommand=touch PWNED")
        self.assertEqual(done.returncode, 2)
        self.assertIn("not a host", done.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
