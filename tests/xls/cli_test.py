"""The brindle subcommands xls, compile, explain, calc and demo, run as a user
runs them: exit statuses, messages, and no output file left by a failure."""

import os
import subprocess
import sys
import tempfile
import unittest

import xlrd

BRINDLE = os.environ["BRINDLE"]


def run(*args, cwd=None):
    return subprocess.run([BRINDLE, *args], capture_output=True, text=True, errors="backslashreplace", cwd=cwd,
                          timeout=120)


def open_with_xlrd(path):
    with open(path, "rb") as f:
        return xlrd.open_workbook(file_contents=f.read())


class Workspace(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="brindle-cli-")
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def file(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(text)
        return path

    def entries(self):
        return sorted(os.listdir(self.dir))


class Compile(Workspace):
    def test_records_match_the_worked_examples(self):
        cases = [
            (["=A1*2"], "06 00 1F 00" + " 00" * 20 + " 09 00 44 00 00 00 C0 1E 02 00 05"),
            (["=1+2.5*3", "--row", "2", "--column", "1", "--cell-style", "15", "--result", "8.5"],
             "06 00 27 00 02 00 01 00 0F 00 00 00 00 00 00 00 21 40 00 00 00 00 00 00 "
             "11 00 1E 01 00 1F 00 00 00 00 00 00 04 40 1E 03 00 05 03"),
            (["=Sheet2!B3*2", "--extern-sheet", "Sheet2=1"],
             "06 00 21 00" + " 00" * 20 + " 0B 00 5A 01 00 02 00 01 C0 1E 02 00 05"),
            (["=2", "--row", "-25536", "--flags", "3"], "06 00 19 00 40 9C" + " 00" * 12 + " 03 00 00 00 00 00 03 00 1E 02 00"),
        ]
        for args, record in cases:
            r = run("compile", *args)
            self.assertEqual((r.returncode, r.stdout, r.stderr), (0, record + "\n", ""), args)

    def test_xti_indices_are_handed_out_in_order_of_first_use(self):
        r = run("compile", "=Sheet1:Sheet3!A1+SUM(sheet2!A1:A2)+Sheet3:Sheet1!B2", "--sheet-names", "Sheet1,Sheet2,Sheet3")
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.splitlines()
        self.assertIn("5A 00 00 00 00 00 C0", lines[0])
        self.assertIn("3B 01 00 00 00 01 00 00 C0 00 C0", lines[0])
        self.assertIn("5A 00 00 01 00 01 C0", lines[0])  # reversed span: same entry
        self.assertEqual(lines[1:], ["XTI 0 = Sheet1:Sheet3 (sheets 0 to 2)", "XTI 1 = Sheet2 (sheet 1)"])

    def test_display_parentheses_on_request(self):
        plain, parens = run("compile", "=(1+2)*3"), run("compile", "=(1+2)*3", "--display-parens")
        self.assertTrue(plain.stdout.rstrip().endswith("1E 01 00 1E 02 00 03 1E 03 00 05"))
        self.assertTrue(parens.stdout.rstrip().endswith("1E 01 00 1E 02 00 03 15 1E 03 00 05"))

    def test_errors_and_usage(self):
        cases = [
            (["=40000"], 1, "brindle compile: error 6 (Overflow)\n"),
            (["=Sheet2!A1"], 1, "brindle compile: error 5 (The workbook has no sheet named \"Sheet2\")\n"),
            (["=Sheet3!A1", "--extern-sheet", "Sheet2=1"], 1,
             "brindle compile: error 5 (no --extern-sheet answer for Sheet3:Sheet3)\n"),
            (["=1", "--extern-sheet", "Sheet2"], 1, "brindle compile: --extern-sheet Sheet2: expected FIRST:LAST=N or NAME=N\n"),
            ([], 2, None),
            (["=1", "--row", "70000"], 2, None),
            (["=1", "--no-such-option"], 2, None),
        ]
        for args, status, stderr in cases:
            r = run("compile", *args)
            self.assertEqual(r.returncode, status, args)
            self.assertEqual(r.stdout, "", args)
            if stderr is not None:
                self.assertEqual(r.stderr, stderr, args)


class Explain(Workspace):
    def test_lists_tokens_and_meanings(self):
        r = run("explain", "=SUM(Sheet2!A1:B3)*(2+A1)", "--sheet-names", "Sheet1,Sheet2", "--display-parens")
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        lines = r.stdout.splitlines()
        self.assertEqual(lines[1], 'tokens   "SUM(Sheet2!A1:B3)" "*" "(" "2" "+" "A1" ")"')
        self.assertEqual(lines[2], 'rpn      "SUM(Sheet2!A1:B3)" "2" "A1" "+" "*"')
        body = [" ".join(line.split()) for line in lines[4:]]
        for expected in ["1A 00 cce: 26 bytes of tokens follow",
                         "3B 00 00 00 00 02 00 00 C0 01 C0 ptgArea3d XTI 0 (Sheet2), area A1:B3, relative row and column",
                         "19 10 00 00 tAttrSum SUM of the value above",
                         "44 00 00 00 C0 ptgRefV cell A1, relative row and column",
                         "15 ptgParen display parentheses around the value above",
                         "XTI 0 = Sheet2 (sheet 1)"]:
            self.assertIn(expected, body)

    def test_warns_on_a_malformed_stream(self):
        r = run("explain", "=-5")
        self.assertEqual(r.returncode, 0)
        self.assertIn("1E 05 00", r.stdout)
        self.assertEqual(r.stderr, "brindle explain: warning: malformed expression: ptgSub at byte 3 lacks an operand\n")

    def test_full_language_names_each_token_and_decompiles(self):
        r = run("explain", "=IF(A1>0,\"yes\",-'My Sheet'!B$2)", "--language", "full",
                "--sheet-names", "Sheet1,My Sheet")
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        lines = r.stdout.splitlines()
        self.assertEqual(lines[1], "text     =IF(A1>0,\"yes\",-'My Sheet'!B$2)")
        body = [" ".join(line.split()) for line in lines[3:]]
        for expected in ["19 02 0A 00 tAttrIf IF: when the condition is FALSE, skip 10 bytes",
                         "17 03 00 79 65 73 ptgStr string \"yes\"",
                         "5A 00 00 01 00 01 40 ptgRef3dV XTI 0 (My Sheet), cell B2, absolute row, relative column",
                         "13 ptgUminus - negate",
                         "42 03 01 00 ptgFuncVarV IF of 3 arguments"]:
            self.assertIn(expected, body)
        r = run("compile", "=SUM(A1,B1)", "--language", "full")
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertTrue(r.stdout.rstrip().endswith("24 00 00 00 C0 24 00 00 01 C0 42 02 04 00"), r.stdout)
        r = run("compile", "=SUM(A1", "--language", "full")
        self.assertEqual((r.returncode, r.stdout), (1, ""))
        self.assertEqual(r.stderr, "brindle compile: error 5 (position 8: \",\" or \")\" expected)\n")
        self.assertEqual(run("compile", "=1", "--language", "fuller").returncode, 2)

    def test_serialize_error_after_the_lists(self):
        r = run("explain", "=SUM((A1:A3))")
        self.assertEqual(r.returncode, 1)
        self.assertIn('rpn      "SUM(" "A1:A3)"', r.stdout)
        self.assertTrue(r.stderr.startswith("brindle explain: error 5"), r.stderr)


class Calc(Workspace):
    def test_values_without_cells(self):
        for formula, value in [("=1+2*3", "7"), ("=0.1+0.2", "0.30000000000000004"), ("=2^0.5", "1.4142135623730951"),
                               ("=1E3/8", "125"), ("=SUM(A1)", "Empty"), ("=(1)(2)", "1")]:
            r = run("calc", formula)
            self.assertEqual((r.returncode, r.stdout, r.stderr), (0, value + "\n", ""), formula)

    def test_cells_file(self):
        cells = self.file("cells.csv", "000!A1,4\n001!b2,2.5\n000!A2,\n000!A3,abc\n")
        cases = [(["=A1*Sheet2!B2"], "10"), (["=A2+1"], "Empty"), (["=SUM(A1:A2)"], "4"),
                 (["=B2", "--this-sheet", "Sheet2"], "2.5"), (["=B2", "--this-sheet", "1"], "2.5")]
        for args, value in cases:
            r = run("calc", *args, "--cells", cells, "--sheet-names", "Sheet1,Sheet2")
            self.assertEqual((r.returncode, r.stdout, r.stderr), (0, value + "\n", ""), args)
        r = run("calc", "=A3", "--cells", cells)
        self.assertEqual((r.returncode, r.stderr), (1, "brindle calc: error 13 (Type mismatch)\n"))

    def test_csv_sheets_with_formula_cells(self):
        data = self.file("Data.csv", "1,2\n=A1+B1,=A2*10\n")
        report = self.file("Report.csv", "=Data!B2+SUM(Data!A1:B2)\n")
        for args, value in [(["=Report!A1"], "66"), (["=A1", "--this-sheet", "report"], "66"), (["=B2"], "30"),
                            (["=X!A2+x!B1", "--sheet-name", "X", "--sheet-name", "Y"], "5")]:
            r = run("calc", *args, data, report)
            self.assertEqual((r.returncode, r.stdout, r.stderr), (0, value + "\n", ""), args)
        loop = self.file("Loop.csv", "=B1,=C1,=A2\n=A1\n")
        r = run("calc", "=A1", loop)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr, "brindle calc: a cycle of formula cells: Loop!A1 -> Loop!B1 -> Loop!C1 -> Loop!A2 -> Loop!A1\n")
        r = run("calc", "=A1", data, "--this-sheet", "Nosuch")
        self.assertEqual(r.returncode, 1)
        r = run("calc", "=A1", data, "--cells", data)
        self.assertEqual(r.returncode, 2)

    def test_full_language_values(self):
        data = self.file("Data.csv", "Name,2\n1,=A2*B1\n\"=A1&\"\"x\"\"\",=SUM(A1:B2)\n")
        for formula, value in [("=SUM(A1:A3)", "1"), ("=COUNTA(A1:B3)", "6"), ("=B3", "5"), ("=A3", "Namex"),
                               ("=B2>1", "TRUE"), ("=1/0", "#DIV/0!"), ("=\"a\"&1/3", "a0.333333333333333"),
                               ("=ISNA(NA())", "TRUE")]:
            r = run("calc", "--language", "full", formula, data)
            self.assertEqual((r.returncode, r.stdout, r.stderr), (0, value + "\n", ""), formula)
        cells = self.file("cells.csv", "000!A1,TRUE\n000!A2,#N/A\n000!A3,abc\n")
        for formula, value in [("=IF(A1,\"y\",\"n\")", "y"), ("=ISNA(A2)", "TRUE"), ("=A3&A4", "abc"), ("=A4", "0")]:
            r = run("calc", "--language", "full", formula, "--cells", cells)
            self.assertEqual((r.returncode, r.stdout, r.stderr), (0, value + "\n", ""), formula)
        for now in ["45306.75", "2024-01-15 18:00"]:
            r = run("calc", "--language", "full", "=TEXT(NOW(),\"yyyy-mm-dd hh:mm\")", "--now", now)
            self.assertEqual((r.returncode, r.stdout), (0, "2024-01-15 18:00\n"), now)
        r = run("calc", "--language", "full", "=CELL(\"type\",A1)")
        self.assertEqual((r.returncode, r.stdout), (1, ""))
        self.assertEqual(r.stderr, "brindle calc: the formula calls CELL, which Brindle does not compute\n")
        loop = self.file("Loop.csv", "=B1,=C1,=A2\n=A1\n")
        r = run("calc", "--language", "full", "=A1", loop)
        self.assertEqual((r.returncode, r.stderr),
                         (1, "brindle calc: a cycle of formula cells: Loop!A1 -> Loop!B1 -> Loop!C1 -> Loop!A2 -> Loop!A1\n"))
        for args in [["--language", "full", "=1", "--now", "soon"], ["=1", "--now", "45306"]]:
            r = run("calc", *args)
            self.assertEqual(r.returncode, 1, args)

    def test_max_lookups(self):
        limited = (1, "", "brindle calc: error 9 (lookup limit reached)\n")
        for formula, expected in [("=SUM(A1:A10)", (0, "0\n", "")), ("=SUM(A1:A11)", limited), ("=COUNT(A1:B6)", limited)]:
            r = run("calc", formula, "--max-lookups", "10")
            self.assertEqual((r.returncode, r.stdout, r.stderr), expected, formula)
        # Over CSV sheets, for every formula computed.
        data = self.file("Data.csv", "1,=SUM(A1:A20)\n")
        r = run("calc", "=Data!B1", data, "--max-lookups", "10")
        self.assertEqual((r.returncode, r.stderr), (1, "brindle calc: error 9 (Data!B1: lookup limit reached)\n"))
        r = run("calc", "=Data!B1", data, "--max-lookups", "20")
        self.assertEqual((r.returncode, r.stdout), (0, "1\n"))

    def test_errors(self):
        r = run("calc", "=1/0")
        self.assertEqual((r.returncode, r.stdout, r.stderr), (1, "", "brindle calc: error 11 (Division by zero)\n"))
        bad = self.file("Bad.csv", "=1/0,=A1+1\n")
        r = run("calc", "=B1", bad)
        self.assertEqual(r.stderr, "brindle calc: error 11 (Bad!A1: Division by zero)\n")


class Xls(Workspace):
    def convert(self, *args):
        return run("xls", *args, "-o", os.path.join(self.dir, "book.xls"))

    def test_writes_a_workbook(self):
        a = self.file("Data.csv", "Item,Price\nTea,2.5\nCake,=B2*2\n")
        b = self.file("Über.csv", "=SUM(Data!B2:B3),=1/0\n")
        r = self.convert(a, b)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, f"wrote {self.dir}/book.xls: 2 sheets, 8 cells, 3 formulas\n")
        self.assertEqual(r.stderr, f"brindle xls: warning: {b}: Über!B1: =1/0: the result is #DIV/0!\n")
        book = open_with_xlrd(os.path.join(self.dir, "book.xls"))
        self.assertEqual(book.sheet_names(), ["Data", "Über"])
        self.assertEqual(book.sheet_by_index(0).cell_value(2, 1), 5.0)
        self.assertEqual(book.sheet_by_index(1).cell_value(0, 0), 7.5)
        self.assertEqual(book.sheet_by_index(1).cell(0, 1).ctype, xlrd.XL_CELL_ERROR)
        self.assertEqual(self.entries(), ["Data.csv", "book.xls", "Über.csv"])

    def test_keep_going_writes_malformed_formulas_as_text(self):
        a = self.file("S.csv", "=-5,=2*3,=1+\n")
        r = self.convert("--keep-going", "--language", "spec", a)
        self.assertEqual(r.returncode, 0, r.stderr)
        # Only the formula that compiled counts as one.
        self.assertEqual(r.stdout, f"wrote {self.dir}/book.xls: 1 sheet, 3 cells, 1 formula\n")
        self.assertIn("S!A1: =-5: malformed formula: ptgSub at byte 3 lacks an operand; written as text", r.stderr)
        sheet = open_with_xlrd(os.path.join(self.dir, "book.xls")).sheet_by_index(0)
        self.assertEqual((sheet.cell_value(0, 0), sheet.cell_value(0, 1)), ("=-5", 6.0))
        # The full language knows =-5 and names the fault of =1+.
        r = self.convert("--keep-going", a)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, f"wrote {self.dir}/book.xls: 1 sheet, 3 cells, 2 formulas\n")
        self.assertIn("S!C1: =1+: position 4:", r.stderr)
        self.assertIn("written as text", r.stderr)
        sheet = open_with_xlrd(os.path.join(self.dir, "book.xls")).sheet_by_index(0)
        self.assertEqual(sheet.row_values(0), [-5.0, 6.0, "=1+"])

    def assert_rejected(self, result, message):
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(message, result.stderr)
        self.assertEqual(result.stdout, "")
        names = self.entries()
        self.assertNotIn("book.xls", names)
        self.assertFalse([n for n in names if n.startswith(".book.xls")], names)

    def test_rejections_leave_no_file(self):
        good = self.file("Good.csv", "1,=A1+1\n")
        spec = ["--language", "spec"]
        self.assert_rejected(self.convert(*spec, good, self.file("M.csv", "1\n2,=-5\n")),
                             "M.csv: M!B2: =-5: malformed formula: ptgSub at byte 3 lacks an operand")
        self.assert_rejected(self.convert(*spec, self.file("B.csv", "=B0\n")),
                             "B!A1: =B0: malformed formula: a reference lies outside")
        self.assert_rejected(self.convert(self.file("F.csv", "1,=SUM(A1\n")), "F.csv: F!B1: =SUM(A1: position 8:")
        self.assert_rejected(self.convert(self.file("U.csv", "=FOO(1)\n")), 'U!A1: =FOO(1): position 2: unknown function "FOO"')
        self.assert_rejected(self.convert(good, "--name", "A1=1"), "the name A1: a defined name cannot be a cell reference")
        self.assert_rejected(self.convert(good, "--name", "Total=$B$1"),
                             "the name Total = =$B$1: a workbook-level name names the sheet of each reference")
        self.assert_rejected(self.convert(good, "--name", "Nosuch!X=1"), "the workbook has no sheet named Nosuch")
        self.assert_rejected(self.convert(self.file("Rows.csv", "1\n" * 65536 + "2\n")),
                             "Rows.csv: sheet Rows, row 65537, column 1: a sheet has at most 65,536 rows")
        self.assert_rejected(self.convert("--sheet-name", "a/b", good), 'sheet name "a/b": a sheet name cannot hold any of')
        self.assert_rejected(self.convert(good, good), 'sheet name "Good": another sheet has this name')
        self.assert_rejected(self.convert(*spec, self.file("E.csv", "=E(2)\n")), "E!A1: =E(2): error 5")
        self.assert_rejected(self.convert(self.file("C.csv", "=B1,=A1\n")), "a cycle of formula cells: C!A1 -> C!B1 -> C!A1")
        self.assert_rejected(self.convert(os.path.join(self.dir, "missing.csv")), "missing.csv: cannot open")

    def test_unwritable_output_leaves_the_old_file(self):
        good = self.file("Good.csv", "1\n")
        not_a_dir = self.file("plain.txt", "x")
        r = run("xls", good, "-o", os.path.join(not_a_dir, "book.xls"))
        self.assertEqual(r.returncode, 1)
        self.assertIn("plain.txt/book.xls: cannot write: Not a directory", r.stderr)
        target = self.file("book.xls", "old")
        self.assertEqual(self.convert(self.file("Bad.csv", "=1+\n")).returncode, 1)
        with open(target) as f:
            self.assertEqual(f.read(), "old")
        self.assertEqual(sorted(n for n in self.entries() if n.startswith(".")), [])

    def test_usage(self):
        good = self.file("Good.csv", "1\n")
        for args in [[good], ["-o", "x.xls"], [good, "-o", "x.xls", "--sheet-name", "A", "--sheet-name", "B"],
                     [good, "-o", "x.xls", "--bogus"]]:
            self.assertEqual(run("xls", *args, cwd=self.dir).returncode, 2, args)
        self.assertEqual(self.entries(), ["Good.csv"])
        for args in [["xls", "--help"], ["compile", "--help"], ["explain", "--help"], ["calc", "--help"],
                     ["demo", "--help"], ["batch", "--help"], ["--help"], ["--version"]]:
            r = run(*args)
            self.assertEqual(r.returncode, 0, args)
            self.assertTrue(r.stdout, args)
            # Plain text: no control bytes, and --language shows the names it takes.
            self.assertEqual([line for line in r.stdout.splitlines() if not line.isprintable()], [], args)
            if args[0] in ("xls", "compile", "explain", "calc"):
                self.assertRegex(r.stdout, r"\n  --language spec\|full +the formula language: ", args)
        self.assertEqual(run().returncode, 2)
        r = run("compile", "=1", "--language", "bogus")
        self.assertEqual((r.returncode, r.stderr.splitlines()[0]), (2, "--language: bogus not in {spec,full}"))
        self.assertEqual(run("compile", "=SUM(1)", "--language", "FULL").stdout, run("compile", "=SUM(1)", "--language", "full").stdout)


class CsvConversion(Workspace):
    """CSV files through `brindle xls`, read back by xlrd: a table of inputs,
    options and the cells they must become."""

    def read(self, path):
        with open(path, "rb") as f:
            book = xlrd.open_workbook(file_contents=f.read(), formatting_info=True)
        sheet = book.sheet_by_index(0)

        def cell(r, c):
            x = sheet.cell(r, c)
            fmt = book.format_map[book.xf_list[x.xf_index].format_key].format_str
            return (x.ctype, x.value, fmt)
        return book, sheet, cell

    def test_types_from_text(self):
        N, T, D, B, E = xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_TEXT, xlrd.XL_CELL_DATE, xlrd.XL_CELL_BOOLEAN, xlrd.XL_CELL_ERROR
        cases = [  # (CSV, options, {(row, col): (type, value, number format)})
            ("a;b;c\n1;2,5;x\n", [], {(0, 2): (T, "c", "General"), (1, 0): (N, 1.0, "General"), (1, 1): (T, "2,5", "General")}),
            ("a;b\n1,5;-2,25\n", ["--decimal-comma"], {(1, 0): (N, 1.5, "General"), (1, 1): (N, -2.25, "General")}),
            ("x|y\n1|2\n", [], {(1, 1): (N, 2.0, "General")}),
            ("x\ty\n1\t2\n", [], {(1, 1): (N, 2.0, "General")}),
            ("1;2\n", ["--delimiter", ","], {(0, 0): (T, "1;2", "General")}),
            ("00123,007.5,0,0.5,1234567890123456,123456789012345\n", [],
             {(0, 0): (T, "00123", "General"), (0, 1): (T, "007.5", "General"), (0, 2): (N, 0.0, "General"),
              (0, 3): (N, 0.5, "General"), (0, 4): (T, "1234567890123456", "General"),
              (0, 5): (N, 123456789012345.0, "General")}),
            ("12%,7.25%,-3%\n", [], {(0, 0): (N, 0.12, "0%"), (0, 1): (N, 0.0725, "0.00%"), (0, 2): (N, -0.03, "0%")}),
            ("2026-12-25,2026-12-25 14:30,2026-02-30\n", [],
             {(0, 0): (D, 46381.0, "yyyy-mm-dd"), (0, 1): (D, 46381 + 14.5 / 24, "yyyy-mm-dd hh:mm"),
              (0, 2): (T, "2026-02-30", "General")}),
            ("TRUE,false,#N/A,#DIV/0!\n", [], {(0, 0): (B, 1, "General"), (0, 1): (B, 0, "General"),
                                               (0, 2): (E, 0x2A, "General"), (0, 3): (E, 0x07, "General")}),
            ("007,1,=1+1\n", ["--text-only", "B"], {(0, 0): (T, "007", "General"), (0, 1): (T, "1", "General"),
                                                    (0, 2): (N, 2.0, "General")}),
            ("1,TRUE,=1+1\n", ["--no-types"], {(0, 0): (T, "1", "General"), (0, 1): (T, "TRUE", "General"),
                                               (0, 2): (T, "=1+1", "General")}),
            ("\ufeffName,Total\nTea,3\n", ["--header"], {(0, 0): (T, "Name", "General"), (1, 1): (N, 3.0, "General")}),
        ]
        for csv_text, options, cells in cases:
            with self.subTest(csv=csv_text, options=options):
                path = self.file("Data.csv", csv_text)
                out = os.path.join(self.dir, "out.xls")
                r = run("xls", path, "-o", out, *options)
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                _, _, cell = self.read(out)
                for (row, col), want in cells.items():
                    got = cell(row, col)
                    self.assertEqual(got[0], want[0], (row, col))
                    self.assertEqual(got[2], want[2], (row, col))
                    if isinstance(want[1], float):
                        self.assertAlmostEqual(got[1], want[1], delta=1e-9)
                    else:
                        self.assertEqual(got[1], want[1])

    def test_clock_of_today_and_now(self):
        path = self.file("Data.csv", "=NOW(),=TODAY()\n")
        out = os.path.join(self.dir, "out.xls")
        for now, values in [("2026-12-25 18:00", [46381.75, 46381.0]), ("45306.5", [45306.5, 45306.0])]:
            r = run("xls", path, "-o", out, "--now", now)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(self.read(out)[1].row_values(0), values)
        r = run("xls", path, "-o", out, "--now", "soon")
        self.assertEqual((r.returncode, r.stderr), (1, "brindle xls: --now soon: not a date serial or a date and time\n"))

    def test_xls_and_calc_read_the_same_clock_texts(self):
        path = self.file("Data.csv", "=NOW()\n")
        out = os.path.join(self.dir, "out.xls")
        cases = [  # (--now, the serial, or the message after "brindle COMMAND: ")
            ("1/15/2024 6 PM", 45306.75), ("15-Jan-2024", 45306.0), ("0.5", 0.5), ("12:00", 0.5),
            ("soon", "--now soon: not a date serial or a date and time"),
            ("x\udcff", "--now: not valid UTF-8"),  # the byte 0xFF
        ]
        for now, want in cases:
            xls = run("xls", path, "-o", out, "--now", now)
            calc = run("calc", "--language", "full", "=NOW()", "--now", now)
            if isinstance(want, float):
                self.assertEqual((xls.returncode, calc.returncode), (0, 0), (now, xls.stderr, calc.stderr))
                self.assertEqual(self.read(out)[1].cell_value(0, 0), want, now)
                self.assertEqual(float(calc.stdout), want, now)
            else:
                self.assertEqual((xls.returncode, xls.stderr), (1, f"brindle xls: {want}\n"), now)
                self.assertEqual((calc.returncode, calc.stderr), (1, f"brindle calc: {want}\n"), now)

    def test_header_is_bold_and_frozen_and_columns_fit(self):
        path = self.file("Data.csv", "Name,Code\nA rather long product name,1\n")
        out = os.path.join(self.dir, "out.xls")
        self.assertEqual(run("xls", path, "-o", out, "--header").returncode, 0)
        book, sheet, _ = self.read(out)
        font = book.font_list[book.xf_list[sheet.cell(0, 0).xf_index].font_index]
        self.assertEqual(font.weight, 700)
        self.assertEqual(book.font_list[book.xf_list[sheet.cell(1, 0).xf_index].font_index].weight, 400)
        self.assertEqual((sheet.panes_are_frozen, sheet.horz_split_pos), (1, 1))
        self.assertEqual(sheet.colinfo_map[0].width, 27 * 256)
        self.assertNotIn(1, sheet.colinfo_map)

    def test_standard_input_and_output(self):
        r = subprocess.run([BRINDLE, "xls", "-", "-o", "-"], input=b"a;b\n1;2\n", capture_output=True, timeout=120)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        book = xlrd.open_workbook(file_contents=r.stdout)
        self.assertEqual(book.sheet_names(), ["Sheet1"])
        self.assertEqual(book.sheet_by_index(0).row_values(1), [1.0, 2.0])
        self.assertEqual(self.entries(), [])
        # A named sheet from standard input beside a file.
        other = self.file("Other.csv", "x\n")
        r = subprocess.run([BRINDLE, "xls", other, "-", "--sheet-name", "O", "--sheet-name", "In", "-o",
                            os.path.join(self.dir, "b.xls")], input=b"1\n", capture_output=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(open_with_xlrd(os.path.join(self.dir, "b.xls")).sheet_names(), ["O", "In"])

    def test_refusals(self):
        data = self.file("Data.csv", "1\n")
        latin1 = os.path.join(self.dir, "Latin.csv")
        with open(latin1, "wb") as f:
            f.write(b"ok\ncaf\xe9\n")
        cases = [
            ([data, "-o", data], f"brindle xls: {data}: the output is the input {data}; name another output\n"),
            ([data, "-o", os.path.join(self.dir, "..", os.path.basename(self.dir), "Data.csv")], "the output is the input"),
            ([data, "-o", os.path.join(self.dir, "book.XLSX")],
             "the file would be a BIFF8 workbook (.xls), not .xlsx; name it .xls, or give --force"),
            ([latin1, "-o", os.path.join(self.dir, "l.xls")],
             f"brindle xls: {latin1}: line 2, byte 4: 0xE9 is not UTF-8; name the file's encoding with --encoding "
             "(for example --encoding cp1252)\n"),
            ([data, "-o", os.path.join(self.dir, "x.xls"), "--delimiter", ":"], "--delimiter :: expected , ; | or tab"),
            ([data, "-o", os.path.join(self.dir, "x.xls"), "--encoding", "klingon"], "does not know this encoding"),
            (["-", "-", "-o", os.path.join(self.dir, "x.xls")], "standard input (-) can be read once only"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                r = run("xls", *args)
                self.assertEqual(r.returncode, 1)
                self.assertIn(message, r.stderr)
        self.assertEqual(self.entries(), ["Data.csv", "Latin.csv"])
        forced = os.path.join(self.dir, "book.xlsx")
        self.assertEqual(run("xls", data, "-o", forced, "--force").returncode, 0)
        r = run("xls", latin1, "-o", os.path.join(self.dir, "l.xls"), "--encoding", "cp1252")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(open_with_xlrd(os.path.join(self.dir, "l.xls")).sheet_by_index(0).cell_value(1, 0), "café")


class Demo(Workspace):
    def test_writes_demo_xls_here(self):
        r = run("demo", cwd=self.dir)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertIn("Summary!B2  =SUM(Q1:Q3!B2:B5)", r.stdout)
        self.assertTrue(r.stdout.endswith("wrote demo.xls: 4 sheets, 30 formulas\n"))
        book = open_with_xlrd(os.path.join(self.dir, "demo.xls"))
        self.assertEqual(book.sheet_names(), ["Q1", "Q2", "Q3", "Summary"])
        self.assertEqual(book.sheet_by_name("Summary").cell_value(1, 1), 1135.0)
        r = run("demo", "-o", "other.xls", cwd=self.dir)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(self.entries(), ["demo.xls", "other.xls"])


if __name__ == "__main__":
    unittest.main()
