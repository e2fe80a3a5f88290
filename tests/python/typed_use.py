"""Every call of the module with the types its stub gives, for mypy --strict
(test_stub.py runs it); running it also works."""

import datetime
import io

import brindle


def build() -> bytes:
    book = brindle.Workbook(encoding="utf-8", language="full", now=datetime.datetime(2024, 1, 15, 18, 0))
    book.now = 45306.75
    book.now = datetime.date(2024, 1, 15)
    assert isinstance(book.now, float)  # read back as the serial
    book.display_parentheses = True
    book.define_name("Rate", "=0.5")
    sheet: brindle.Worksheet = book.add_sheet("Typed", cell_overwrite_ok=True)
    style = brindle.Style(num_format_str="0.00", font=brindle.Font(bold=True, colour=0xFF0000),
                          alignment=brindle.Alignment(horz=brindle.Alignment.HORZ_RIGHT, wrap=True))
    values: list[brindle.CellLabel] = [1, 2.5, "text", True, None, datetime.date(2024, 1, 2),
                                       datetime.datetime(2024, 1, 2, 3, 4), datetime.time(5, 6),
                                       brindle.Formula("=A1*2"), brindle.ErrorValue("#N/A")]
    for col, value in enumerate(values):
        sheet.write(0, col, value, style)
    sheet.define_name("Rate", "=0.25")
    book.formula_language = "spec"
    sheet.write(4, 0, brindle.Formula("=A1*3"))
    sheet.write_merge(1, 1, 0, 2, "merged")
    sheet.merge(2, 3, 0, 0)
    sheet.col(0).width = 256 * 10
    sheet.row(0).height = 400
    sheet.freeze(1, 0)
    sheet.panes_frozen = True
    width: int | None = sheet.col(0).width
    assert width == 2560 and book.get_sheet(0).name == "Typed" and book.sheet_count == 1
    buffer = io.BytesIO()
    book.save(buffer)
    return buffer.getvalue()


def formulas() -> None:
    table = brindle.ExternSheetTable(["Sheet1", "Sheet2"])
    record: bytes = brindle.compile("=Sheet2!A1*2", 1, 2, "spec", ["Sheet1", "Sheet2"], table,
                                    style=15, result=0.0, flags=0, display_parentheses=False)
    full: bytes = brindle.compile("=Rate", language="full", names=["Other", {"name": "Rate", "refers_to": "=1"}])
    value = brindle.evaluate("=A1+1", {"000!A1": 1}, language="full", now=datetime.datetime(2024, 1, 1),
                             lookup_limit=10)
    entries: list[tuple[int, int, int]] = table.entries
    assert record and full and value == 2.0 and entries == [(0, 1, 1)]
    try:
        brindle.evaluate("=1/0")
    except brindle.BrindleError as e:
        number: int = e.number
        assert number == 11


if __name__ == "__main__":
    assert build()
    formulas()
