"""brindle.Workbook: every value type, style and sheet setting read back by
xlrd, saving to paths and file objects, misuse as BrindleError 5, and the
workbook kept whole while it is saved."""

import datetime
import decimal
import fractions
import io
import os
import pathlib
import warnings

import pytest
import xlrd

import brindle


def read(book_or_bytes):
    """The saved workbook as xlrd reads it, with formats."""
    if isinstance(book_or_bytes, brindle.Workbook):
        buffer = io.BytesIO()
        book_or_bytes.save(buffer)
        book_or_bytes = buffer.getvalue()
    return xlrd.open_workbook(file_contents=book_or_bytes, formatting_info=True)


def cell_format(book, cell):
    return book.format_map[book.xf_list[cell.xf_index].format_key].format_str


DATE = xlrd.XL_CELL_DATE
NUMBER, TEXT, BOOLEAN, ERROR, BLANK = (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_TEXT, xlrd.XL_CELL_BOOLEAN,
                                       xlrd.XL_CELL_ERROR, xlrd.XL_CELL_BLANK)
MONEY = brindle.Style(num_format_str="#,##0.00")

# (value, style, xlrd's type, value and number format)
VALUES = [
    (42, None, NUMBER, 42.0, "General"),
    (-2 ** 53, None, NUMBER, float(-2 ** 53), "General"),
    (0.1, MONEY, NUMBER, 0.1, "#,##0.00"),
    (-1e-300, None, NUMBER, -1e-300, "General"),
    (decimal.Decimal("2.5"), None, NUMBER, 2.5, "General"),
    (fractions.Fraction(1, 4), None, NUMBER, 0.25, "General"),
    ("plain text", None, TEXT, "plain text", "General"),
    ("Ünïcödé \U0001F600 Ж", None, TEXT, "Ünïcödé \U0001F600 Ж", "General"),
    ("", None, TEXT, "", "General"),
    ("x" * 32767, None, TEXT, "x" * 32767, "General"),
    (True, None, BOOLEAN, 1, "General"),
    (False, None, BOOLEAN, 0, "General"),
    (None, MONEY, BLANK, "", "#,##0.00"),
    (datetime.date(2024, 2, 29), None, DATE, 45351.0, "yyyy-mm-dd"),
    (datetime.date(1900, 3, 1), None, DATE, 61.0, "yyyy-mm-dd"),
    (datetime.datetime(2024, 2, 29, 18, 0), None, DATE, 45351.75, "yyyy-mm-dd hh:mm:ss"),
    (datetime.date(2024, 2, 29), brindle.Style(num_format_str="d mmm yy"), DATE, 45351.0, "d mmm yy"),
    (datetime.time(6, 0), None, DATE, 0.25, "hh:mm:ss"),
    (brindle.Formula("=2*3.5"), None, NUMBER, 7.0, "General"),
    (brindle.Formula("A1+1"), MONEY, NUMBER, 43.0, "#,##0.00"),
] + [(brindle.ErrorValue(name), None, ERROR, code, "General")
     for name, code in [("#NULL!", 0), ("#DIV/0!", 7), ("#VALUE!", 15), ("#REF!", 23), ("#NAME?", 29),
                        ("#NUM!", 36), ("#N/A", 42)]]


def test_each_value_type_reads_back():
    book = brindle.Workbook()
    sheet = book.add_sheet("Values")
    for row, (value, style, *_) in enumerate(VALUES):
        sheet.write(row, 0, value, style)
    got = read(book)
    s = got.sheet_by_name("Values")
    for row, (value, style, ctype, expected, number_format) in enumerate(VALUES):
        cell = s.cell(row, 0)
        assert (cell.ctype, cell.value, cell_format(got, cell)) == (ctype, expected, number_format), (row, value)


def test_writing_a_cell_again_replaces_it():
    book = brindle.Workbook()
    sheet = book.add_sheet("S", cell_overwrite_ok=False)
    sheet.write(0, 0, "first")
    sheet.write(0, 0, 2.5)
    sheet.write(row=1, col=0, label=brindle.Formula("=A1*2"), style=MONEY)
    s = read(book).sheet_by_index(0)
    assert (s.cell_value(0, 0), s.cell_value(1, 0)) == (2.5, 5.0)


def test_styles_read_back():
    title = brindle.Style(
        font=brindle.Font(name="Courier New", height=280, bold=True, italic=True,
                          underline=brindle.Font.UNDERLINE_DOUBLE, colour=0x00FF00),
        alignment=brindle.Alignment(horz=brindle.Alignment.HORZ_CENTER, wrap=True))
    plain = brindle.Style()
    book = brindle.Workbook()
    sheet = book.add_sheet("S")
    sheet.write(0, 0, "title", title)
    sheet.write(1, 0, "plain", plain)
    # A style is used as it is when the cell is written.
    plain.font.bold = True
    plain.alignment.horz = brindle.Alignment.HORZ_RIGHT
    sheet.write(2, 0, "bold", plain)
    plain.font.underline = True
    sheet.write(3, 0, "underlined", plain)
    got = read(book)
    s = got.sheet_by_index(0)

    def look(row):
        xf = got.xf_list[s.cell(row, 0).xf_index]
        font = got.font_list[xf.font_index]
        return (font.name, font.height, font.bold, font.italic, font.underline_type,
                got.colour_map.get(font.colour_index), xf.alignment.hor_align, xf.alignment.text_wrapped)

    assert look(0) == ("Courier New", 280, 1, 1, 2, (0, 255, 0), 2, 1)
    assert look(1)[:5] == ("Arial", 200, 0, 0, 0) and look(1)[6:] == (0, 0)
    assert look(2)[:5] == ("Arial", 200, 1, 0, 0) and look(2)[6] == 3
    assert look(3)[4] == 1


def test_sheet_layout():
    book = brindle.Workbook()
    first = book.add_sheet("Report")
    second = book.add_sheet("Données")
    first.col(0).width = 256 * 20
    first.col(3).width = 1000
    first.row(2).height = 20 * 30
    first.freeze(2, 1)
    first.merge(4, 5, 0, 2)
    first.write_merge(7, 7, 1, 3, "across", MONEY)
    second.panes_frozen = True
    second.horz_split_pos = 1
    assert (first.col(0).width, first.col(1).width, first.row(2).height) == (5120, None, 600)
    assert (book.sheet_count, book.get_sheet(1).name, second.name) == (2, "Données", "Données")
    got = read(book)
    s, t = got.sheet_by_index(0), got.sheet_by_index(1)
    assert [got.sheet_names(), s.colinfo_map[0].width, s.colinfo_map[3].width, s.rowinfo_map[2].height] == \
        [["Report", "Données"], 5120, 1000, 600]
    assert (s.panes_are_frozen, s.horz_split_pos, s.vert_split_pos) == (1, 2, 1)
    assert (t.panes_are_frozen, t.horz_split_pos, t.vert_split_pos) == (1, 1, 0)
    assert sorted(s.merged_cells) == [(4, 6, 0, 3), (7, 8, 1, 4)]
    assert [(s.cell(7, c).ctype, cell_format(got, s.cell(7, c))) for c in (1, 2, 3)] == \
        [(TEXT, "#,##0.00"), (BLANK, "#,##0.00"), (BLANK, "#,##0.00")]


def test_formulas_cached_values_are_the_librarys():
    # Each language's evaluate over the same cells gives each cached value;
    # the full language's texts, Booleans and errors are cached as such.
    names = ["Data", "Calc"]
    data = {(r, c): (r + 1) * 1.5 + c for r in range(6) for c in range(3)}
    both = ["=A1*2+B2", "=SUM(A1:C6)", "=AVERAGE(Data!B1:B6)/Data!C3", "=COUNT(A1:C4)-A2^2",
            "=SUM(Data:Calc!A1:A6)", "=(A1+B1)*(C1-A2)/7"]
    full = ['=IF(A1<0,"negative","positive")', "=A1<B1", "=SQRT(A1)", "=VLOOKUP(-3,A1:C6,3,FALSE)",
            "=Rate*Data!A2", "=SUMPRODUCT(A1:A6,B1:B6)"]
    book = brindle.Workbook(language="spec")
    assert book.formula_language == "spec"
    sheets = [book.add_sheet(n) for n in names]
    book.define_name("Rate", "=0.25")
    for (r, c), v in data.items():
        sheets[0].write(r, c, v)
        sheets[1].write(r, c, -v)
    written = []
    for language, formulas in [("spec", both), ("full", both + full)]:
        book.formula_language = language
        for f in formulas:
            sheets[1].write(10 + len(written), 0, brindle.Formula(f))
            written.append((language, f))
    cells = {f"{s:03d}!{'ABC'[c]}{r + 1}": v * (1 if s == 0 else -1) for (r, c), v in data.items() for s in (0, 1)}
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", brindle.BrindleWarning)   # SQRT of a negative number
        s = read(book).sheet_by_name("Calc")
    kinds = {str: TEXT, bool: BOOLEAN, float: NUMBER, brindle.ErrorValue: ERROR}
    for i, (language, f) in enumerate(written):
        expected = brindle.evaluate(f, cells, 10 + i, 0, language=language, sheet_names=names, this_sheet=1,
                                    names=[{"name": "Rate", "refers_to": "=0.25"}])
        cell = s.cell(10 + i, 0)
        if isinstance(expected, brindle.ErrorValue):
            assert (cell.ctype, cell.value) == (ERROR, expected.code), f
        else:
            assert (cell.ctype, cell.value) == (kinds[type(expected)], expected), (language, f)


def test_defined_names():
    book = brindle.Workbook()
    assert book.formula_language == "full"
    first, second = book.add_sheet("First"), book.add_sheet("Second")
    book.define_name("Rate", "=0.2")
    second.define_name("Rate", "=0.5")
    book.define_name("Amounts", "=First!$A$1:$A$3")
    for r in range(3):
        first.write(r, 0, (r + 1) * 10)
    first.write(0, 1, brindle.Formula("=SUM(Amounts)*Rate"))
    second.write(0, 1, brindle.Formula("=SUM(Amounts)*Rate"))
    got = read(book)
    assert got.sheet_by_index(0).cell_value(0, 1) == 12.0
    assert got.sheet_by_index(1).cell_value(0, 1) == 30.0
    assert sorted((n.name, n.scope) for n in got.name_obj_list) == [("Amounts", -1), ("Rate", -1), ("Rate", 1)]
    with pytest.raises(ValueError):
        book.formula_language = "basic"
    with pytest.raises(ValueError):
        brindle.Workbook(language="basic")


def test_the_clock_of_today_and_now():
    # Given when made or later, as a datetime, a date or a serial; read back
    # as the serial; the cached values of TODAY and NOW follow it.
    book = brindle.Workbook(now=datetime.datetime(2024, 1, 15, 18, 0))
    assert book.now == 45306.75
    sheet = book.add_sheet("S")
    for c, f in enumerate(["=TODAY()", "=NOW()", '=TEXT(NOW(),"yyyy-mm-dd hh:mm")']):
        sheet.write(0, c, brindle.Formula(f))
    assert read(book).sheet_by_index(0).row_values(0) == [45306.0, 45306.75, "2024-01-15 18:00"]
    for value, serial in [(datetime.date(2024, 2, 29), 45351.0), (46381.5, 46381.5), (46381, 46381.0), (None, None)]:
        book.now = value
        assert book.now == serial
    book.now = 46381.5
    for bad, error in [(-1, brindle.BrindleError), (2958466, brindle.BrindleError), (float("nan"), brindle.BrindleError),
                       ("2024-01-15", TypeError)]:
        with pytest.raises(error):
            book.now = bad
        assert book.now == 46381.5
    assert read(book).sheet_by_index(0).row_values(0)[:2] == [46381.0, 46381.5]
    with pytest.raises(TypeError):
        brindle.Workbook(now="today")


def test_save_to_path_and_file_object(tmp_path):
    book = brindle.Workbook()
    book.add_sheet("S").write(0, 0, brindle.Formula("=6*7"))
    buffer = io.BytesIO()
    book.save(buffer)
    book.save(str(tmp_path / "a.xls"))
    book.save(tmp_path / "b.xls")
    book.save(os.fsencode(tmp_path / "c.xls"))
    assert (tmp_path / "a.xls").read_bytes() == (tmp_path / "b.xls").read_bytes() == buffer.getvalue()
    assert (tmp_path / "c.xls").read_bytes() == buffer.getvalue()
    assert read(buffer.getvalue()).sheet_by_index(0).cell_value(0, 0) == 42.0

    class Trickling:
        """An unbuffered writer that takes at most 1,000 bytes at a time."""
        def __init__(self):
            self.data = b""

        def write(self, data):
            self.data += bytes(data[:1000])
            return min(len(data), 1000)

    trickle = Trickling()
    book.save(trickle)
    assert trickle.data == buffer.getvalue()

    class Refusing:
        def write(self, data):
            raise OSError("disk full")

    with pytest.raises(OSError, match="disk full"):
        book.save(Refusing())
    with pytest.raises(TypeError):
        book.save(42)


def test_a_failed_save_leaves_the_old_file(tmp_path):
    target = tmp_path / "book.xls"
    target.write_bytes(b"old")
    book = brindle.Workbook()
    book.add_sheet("S").write(0, 0, 1)
    with pytest.raises(brindle.BrindleError) as e:
        book.save(tmp_path / "missing" / "book.xls")
    assert e.value.number == 75 and "missing" in e.value.description
    book.get_sheet(0).write(1, 0, brindle.Formula("=" + "1^" * 600 + "1"))
    with pytest.raises(brindle.BrindleError) as e:
        book.save(target)
    assert e.value.number == 5 and "A2" in e.value.description
    assert target.read_bytes() == b"old" and os.listdir(tmp_path) == ["book.xls"]


def test_cached_errors_are_warnings():
    book = brindle.Workbook()
    book.add_sheet("S").write(0, 1, brindle.Formula("=1/0"))
    with pytest.warns(brindle.BrindleWarning, match="B1"):
        got = read(book)
    assert got.sheet_by_index(0).cell(0, 1).ctype == ERROR


@pytest.mark.parametrize("misuse", [
    lambda b: b.add_sheet(""),
    lambda b: b.add_sheet("x" * 32),
    lambda b: b.add_sheet("a/b"),
    lambda b: b.add_sheet("REPORT"),
    lambda b: b.get_sheet(0).write(65536, 0, 1),
    lambda b: b.get_sheet(0).write(0, 256, 1),
    lambda b: b.get_sheet(0).write(-1, 0, 1),
    lambda b: b.get_sheet(0).write(0, 0, "x" * 32768),
    lambda b: b.get_sheet(0).write(0, 0, datetime.date(1899, 12, 31)),
    lambda b: b.get_sheet(0).col(256).__setattr__("width", 100),
    lambda b: b.get_sheet(0).merge(0, 1, 0, 300),
    lambda b: b.get_sheet(0).write(0, 0, 1, brindle.Style(alignment=brindle.Alignment(horz=9))),
    lambda b: b.get_sheet(0).write(0, 0, 1, brindle.Style(font=brindle.Font(height=10))),
    lambda b: b.get_sheet(0).write(0, 0, 1, brindle.Style(font=brindle.Font(colour=0x1000000))),
    lambda b: b.get_sheet(0).write(0, 0, 1, brindle.Style(font=brindle.Font(name="x" * 40))),
    lambda b: b.define_name("A1", "=1"),
    lambda b: b.get_sheet(0).define_name("", "=1"),
    lambda b: b.get_sheet(0).write_merge(2, 3, 0, 1, "x" * 32768, MONEY),
    lambda b: b.get_sheet(0).write_merge(11, 12, 1, 2, "overlaps"),
    lambda b: b.get_sheet(0).write_merge(2, 3, 0, 1, brindle.Formula("=1"), brindle.Style(font=brindle.Font(height=1))),
    lambda b: b.get_sheet(0).write_merge(2, 3, 0, 1, [1], MONEY),
])
def test_misuse_is_error_5_and_changes_nothing(misuse):
    book = brindle.Workbook()
    sheet = book.add_sheet("Report")
    sheet.write(0, 0, "kept")
    sheet.merge(10, 11, 0, 1)
    before = io.BytesIO()
    book.save(before)
    with pytest.raises((brindle.BrindleError, TypeError)) as e:
        misuse(book)
    assert isinstance(e.value, TypeError) or (e.value.number == 5 and e.value.description)
    after = io.BytesIO()
    book.save(after)
    assert after.getvalue() == before.getvalue()


@pytest.mark.parametrize("misuse, error", [
    (lambda s: s.write("0", 0, 1), TypeError),
    (lambda s: s.write(0, 0, b"bytes"), TypeError),
    (lambda s: s.write(0, 0, [1]), TypeError),
    (lambda s: s.write(0, 0, 1, "bold"), TypeError),
    (lambda s: s.write(0), TypeError),
    (lambda s: s.write(0, 0, 1, None, None), TypeError),
    (lambda s: s.write(0, 0, label=1, value=2), TypeError),
    (lambda s: brindle.Formula(b"=1"), TypeError),
    (lambda s: brindle.Worksheet.__new__(brindle.Worksheet).write(0, 0, 1), TypeError),
    (lambda s: brindle.Worksheet.write(brindle.Workbook(), 0, 0, 1), TypeError),
    (lambda s: setattr(brindle.Font(), "colour_index", 2), AttributeError),
])
def test_python_misuse(misuse, error):
    with pytest.raises(error):
        misuse(brindle.Workbook().add_sheet("S"))


def test_the_workbook_refuses_changes_while_it_is_saved():
    book = brindle.Workbook()
    sheet = book.add_sheet("S")
    sheet.write(0, 0, 1)
    tried = []

    class Meddling:
        def write(self, data):
            for change in (lambda: sheet.write(1, 0, 2), lambda: book.add_sheet("T"),
                           lambda: book.save(io.BytesIO()), lambda: sheet.freeze(1)):
                with pytest.raises(RuntimeError, match="being saved"):
                    change()
                tried.append(change)

    book.save(Meddling())
    assert len(tried) == 4
    sheet.write(1, 0, 2)          # usable again afterwards
    assert read(book).sheet_by_index(0).cell_value(1, 0) == 2.0


def test_values_and_styles_compare_by_content():
    assert brindle.Formula("=A1") == brindle.Formula("=A1") != brindle.Formula("A1")
    assert hash(brindle.Formula("=A1")) == hash(brindle.Formula("=A1"))
    assert repr(brindle.Formula("=A1")) == "Formula('=A1')"
    assert brindle.Style(num_format_str="0.0") == brindle.Style(num_format_str="0.0") != brindle.Style()
    assert brindle.XFStyle is brindle.Style
    assert "bold=True" in repr(brindle.Font(bold=True))
    assert pathlib.Path(brindle.__file__).with_name("py.typed").exists()
