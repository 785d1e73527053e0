"""collect-applications' tables opened in LibreOffice Calc: the CSV with ','
and with ';' as the separator (the list separator of many European locales),
each with and without the import's "remove spaces", with space, tab and '|'
as separators, and the workbook. No
cell of any holds a formula, and where the separator is the CSV's own, each
answer is in its cell, exactly, after the one apostrophe the table adds.

Run by ctest with COLLECT_APPLICATIONS naming the script; skipped (77) where
LibreOffice is missing.
"""
import importlib.machinery
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

SCRIPT = os.environ["COLLECT_APPLICATIONS"]
_loader = importlib.machinery.SourceFileLoader("collect_applications", SCRIPT)
collect = importlib.util.module_from_spec(importlib.util.spec_from_loader(_loader.name, _loader))
_loader.exec_module(collect)

TABLE = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"
TEXT = "urn:oasis:names:tc:opendocument:xmlns:text:1.0"

# Answers as appform stores them (code page 437), each trying to become a
# formula or to split into cells somewhere.
HOSTILE = [
    b"=1+1", b"x;=1+1;y", b" =4+4", b"\0=8+8", b" \0 =5+5", b"\xff=6+6", b"\t=7", b"+1 416", b"-416",
    b"@SUM(1;2)", b"'quoted", b'x";=2+2;"', b'";=3+3', b"a,=9+9", b'=HYPERLINK("http://x")', b'"=1"',
    b";=1", b",=1", b"==", b" x =1", b"x =1", b"|=1", b"x|=1", b" x;=1", b"Zo\x82 \"Quill\", Montr\x82al", b" ", b"",
]

# The filter options: separators, quote, UTF-8, from line 1; the longer ones
# also trim spaces (the eleventh).
IMPORTS = {
    "comma": "CSV:44,34,76,1",
    "comma, trimmed": "CSV:44,34,76,1,,0,false,true,false,false,true",
    "semicolon": "CSV:59,34,76,1",
    "semicolon, trimmed": "CSV:59,34,76,1,,0,false,true,false,false,true",
    "space, tab or bar": "CSV:32/9/124,34,76,1",
}


def lines(*answers):
    return b"".join(answer + b"\r\n" for answer in answers)


def text_of(element):
    """A cell's paragraph as text: ODF writes runs of spaces and tabs as elements."""
    out = element.text or ""
    for part in element:
        if part.tag == f"{{{TEXT}}}s":
            out += " " * int(part.get(f"{{{TEXT}}}c", "1"))
        elif part.tag == f"{{{TEXT}}}tab":
            out += "\t"
        else:
            out += text_of(part)
        out += part.tail or ""
    return out


def cells(fods):
    """Each row of the sheet as (text, formula) pairs, repeated cells spelled out."""
    rows = []
    for row in ElementTree.parse(fods).iter(f"{{{TABLE}}}table-row"):
        found = []
        for place in row:
            if place.tag not in (f"{{{TABLE}}}table-cell", f"{{{TABLE}}}covered-table-cell"):
                continue
            repeated = min(int(place.get(f"{{{TABLE}}}number-columns-repeated", "1")), 64)
            text = "\n".join(text_of(p) for p in place.findall(f"{{{TEXT}}}p"))
            found += [(text, place.get(f"{{{TABLE}}}formula"))] * repeated
        rows.append(found)
    return rows


class OpenedInLibreOffice(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        root = cls.folder.name
        # Two applications in a spool, gathered through a stand-in for ssh
        # that runs the host's commands here.
        for folder, answers in (("20240102-030405-AbC123", HOSTILE[:len(HOSTILE) // 2]),
                                ("20240102-030406-XyZ789", HOSTILE[len(HOSTILE) // 2:])):
            os.makedirs(os.path.join(root, "spool", folder))
            with open(os.path.join(root, "spool", folder, "Zendrath.app"), "wb") as out:
                out.write(lines(*answers, *[b"filler"] * (collect.ANSWERS - len(answers))))
        ssh = os.path.join(root, "ssh-here")
        with open(ssh, "w") as script:
            script.write('#!/bin/sh\nwhile [ "$1" != "--" ]; do shift; done\nshift 2\nexec sh -c "$1"\n')
        os.chmod(ssh, 0o755)
        inbox = os.path.join(root, "inbox")
        done = subprocess.run(["/usr/bin/python3", "-B", SCRIPT, "--ssh", ssh, inbox, f"web1:{root}/spool"],
                              capture_output=True, text=True)
        assert done.returncode == 0, done.stderr
        cls.workbook = os.path.join(inbox, "applications.xlsx")
        cls.answers = [[collect.decode(answer) for answer in answers] for answers in
                       (HOSTILE[:len(HOSTILE) // 2], HOSTILE[len(HOSTILE) // 2:])]

        # Every conversion at once, each with a profile of its own.
        cls.opened = {}
        runs = []
        workbook = [("workbook", None)] if os.path.exists(cls.workbook) else []
        for number, (name, infilter) in enumerate([*IMPORTS.items(), *workbook]):
            out = os.path.join(root, f"out{number}")
            given = os.path.join(inbox, "applications.xlsx" if infilter is None else "applications.csv")
            runs.append((name, out, given, subprocess.Popen(
                ["soffice", "--headless", f"-env:UserInstallation=file://{root}/profile{number}",
                 *([f"--infilter={infilter}"] if infilter else []), "--convert-to", "fods", "--outdir", out, given],
                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)))
        for name, out, given, process in runs:
            said = process.communicate(timeout=120)[0]
            fods = os.path.join(out, os.path.splitext(os.path.basename(given))[0] + ".fods")
            assert process.returncode == 0 and os.path.exists(fods), f"{name}: soffice said {said}"
            cls.opened[name] = cells(fods)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_no_cell_holds_a_formula_whatever_the_separator_and_the_trimming(self):
        for name, rows in self.opened.items():
            for r, row in enumerate(rows):
                for c, (text, formula) in enumerate(row):
                    with self.subTest(name, row=r + 1, column=c + 1):
                        self.assertIsNone(formula, text)

    def test_with_the_csvs_separator_each_answer_is_its_own_cell_after_the_one_apostrophe(self):
        for name in ("comma", "comma, trimmed"):
            rows = self.opened[name]
            self.assertEqual(rows[0][:4], [("Host", None), ("Time (UTC)", None), ("State", None), ("Alias(s)", None)])
            for r, answers in enumerate(self.answers, 1):
                for c, answer in enumerate(answers):
                    with self.subTest(name, row=r + 1, answer=answer):
                        self.assertEqual(rows[r][3 + c][0], collect.cell(answer))

    def test_the_workbook_shows_each_answer_exactly(self):
        self.assertTrue(os.path.exists(self.workbook), "no applications.xlsx: is python3-openpyxl installed?")
        rows = self.opened["workbook"]
        for r, answers in enumerate(self.answers, 1):
            for c, answer in enumerate(answers):
                with self.subTest(row=r + 1, answer=answer):
                    self.assertEqual(rows[r][3 + c][0], answer)


if __name__ == "__main__":
    if not shutil.which("soffice"):
        print("LibreOffice is missing: install libreoffice-calc-nogui")
        sys.exit(77)
    unittest.main(verbosity=2)
