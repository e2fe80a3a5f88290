"""Exact BIFF8 formulas, their values, and .xls workbooks, from Python.

Text is ``str`` in and out; every failure of the library raises
``BrindleError`` with its number and description. The module releases the
GIL while it compiles, computes and saves, and takes it back for every call
into a Python object (a cells mapping, an extern-sheet callback); an
exception raised there ends the call and reaches the caller unchanged.
"""

import datetime
import os
from collections.abc import Callable, Iterable, Mapping
from typing import Literal, Protocol, SupportsFloat, TypedDict, Union

Language = Literal["spec", "full"]


class BrindleError(Exception):
    """A numbered error of the library, or of a host object that raised one.

    ``number``: 5 invalid argument, 6 overflow, 9 subscript out of range,
    11 division by zero, 13 type mismatch, 91 object not set, or a host's
    own number. ``description``: its text. ``str(e)`` is
    ``"error 11: Division by zero"``.
    """

    number: int
    description: str

    def __init__(self, number: int, description: str) -> None: ...


class BrindleWarning(UserWarning):
    """Something a reader of a saved workbook should know, such as a formula
    whose cached result is an error value (issued by Workbook.save)."""


class ErrorValue:
    """A cell's error value: ``ErrorValue("#N/A")``.

    One of ``#NULL!``, ``#DIV/0!``, ``#VALUE!``, ``#REF!``, ``#NAME?``,
    ``#NUM!``, ``#N/A``; anything else raises ValueError. Equal error values
    compare equal and hash alike.
    """

    def __init__(self, name: str) -> None: ...
    @property
    def name(self) -> str:
        """The error's text, ``"#N/A"``."""
    @property
    def code(self) -> int:
        """The BIFF8 error code, 0x2A for ``#N/A``."""


class ExternSheetTable:
    """The library's ready extern-sheet object for a workbook whose sheet
    names are known: hands out EXTERNSHEET indices (XTI) for sheet spans in
    order of first request. Names match sheets without regard to case; a
    name the workbook does not hold raises BrindleError 5. Safe to share
    between threads.
    """

    def __init__(self, sheet_names: Iterable[str]) -> None: ...
    def xti_index(self, first: str, last: str) -> int:
        """The XTI index of the span first:last, added when new."""
    @property
    def entries(self) -> list[tuple[int, int, int]]:
        """The EXTERNSHEET entries asked for so far: (supbook, first sheet,
        last sheet), in XTI order."""
    @property
    def sheet_names(self) -> list[str]: ...


class SupportsXtiIndex(Protocol):
    def xti_index(self, first: str, last: str) -> int: ...


# None, the ready table, an object with xti_index(first, last), or a callable
# taking the two names as written in the formula and returning the XTI index
# (only its low 16 bits reach the token).
ExternSheet = Union[None, ExternSheetTable, SupportsXtiIndex, Callable[[str, str], int]]

# A cell's value: None is an empty cell; a date is its serial number;
# another object (an ErrorValue among them) never converts to a number.
CellValue = object


class NotComputed:
    """The outcome of a full-language formula that calls a function Brindle
    does not compute (CELL, INFO, ...): ``function`` is its name in upper
    case. No value is made up for it."""

    def __init__(self, function: str) -> None: ...
    @property
    def function(self) -> str: ...


class DefinedNameFields(TypedDict, total=False):
    name: str                 # needed
    sheet: str | None         # the sheet of a sheet-level name
    function: bool            # a macro or user-defined function
    refers_to: str            # its definition, "=Sheet1!$B$2", for evaluation


# A workbook-level name without a definition, or its fields.
DefinedName = Union[str, DefinedNameFields]


def compile(
    text: str,
    row: int = 0,
    col: int = 0,
    language: Language = "spec",
    sheet_names: Iterable[str] | None = None,
    extern_sheet: ExternSheet = None,
    *,
    names: Iterable[DefinedName] | None = None,
    this_sheet: int = 0,
    style: int = 0,
    result: float = 0.0,
    flags: int = 0,
    display_parentheses: bool = False,
) -> bytes:
    """The whole FORMULA record (type 0x0006) of the formula ``text``.

    ``language``: ``"spec"``, the default language of numbers, the five
    operators, references and SUM, AVERAGE and COUNT of one area, compiled
    without a syntax check; or ``"full"``, cell formulas as spreadsheet
    programs accept them, whose faults raise BrindleError 5 with their
    position. ``row`` (0 to 65535) and ``col`` (0 to 255) are the cell's,
    ``style`` its XF index, ``result`` the cached value stored bit for bit,
    ``flags`` the record's option flags. ``sheet_names`` (index = sheet
    number) replace the calling thread's sheet-name table for this call.
    ``extern_sheet`` answers sheet-qualified references; without one such a
    reference raises BrindleError 91. ``names`` are the defined names a
    full-language formula may use, in the order of their NAME records (the
    first is index 1); names and sheets match without regard to case, and
    on ``this_sheet`` a sheet-level name wins. ``display_parentheses`` adds
    ptgParen tokens to the default language's records, so that spreadsheet
    programs show the text that the tokens compute (the full language always
    writes them).
    """


def evaluate(
    text: str,
    cells: Mapping[str, CellValue] | None = None,
    row: int = 0,
    col: int = 0,
    language: Language = "spec",
    sheet_names: Iterable[str] | None = None,
    *,
    names: Iterable[DefinedName] | None = None,
    this_sheet: int = 0,
    lookup_limit: int | None = None,
    now: datetime.datetime | datetime.date | float | None = None,
) -> float | str | bool | ErrorValue | NotComputed | None:
    """The value of the formula ``text``.

    In the default language a float, or None (Empty); in the full language,
    computed as spreadsheet programs compute it, a float, str, bool,
    ErrorValue or NotComputed (an empty result is 0.0).

    ``cells`` maps cell keys to values: the sheet number written with at
    least three digits, ``!``, and the cell name, ``"000!A1"``. A key is
    looked up as ``cells[key]`` with its letters in upper case (``=a1``
    asks for ``"000!A1"``); a KeyError or IndexError means there is no such
    cell, any other exception ends the call. In the default language texts
    that are numbers convert and other texts raise BrindleError 13.
    ``this_sheet`` is the number of the formula's own sheet and ``row``,
    ``col`` its cell; ``sheet_names`` the names that qualified references
    resolve against; ``names`` the defined names, whose ``refers_to`` gives
    their values. ``lookup_limit`` bounds the number of cell lookups: the
    one past it ends the call with BrindleError 9 ("lookup limit reached"),
    whichever function makes it. ``now`` is what TODAY and NOW read (a
    datetime or a serial number; the system's local time by default).
    """


class Formula:
    """A formula cell's text: ``Formula("=SUM(A1:A3)")``; the "=" may be left
    out, as xlwt's ``Formula("SUM(A1:A3)")`` has it. The workbook compiles
    it and computes its cached value when it is saved."""

    text: str

    def __init__(self, text: str) -> None: ...


class Font:
    """A font: ``name`` (1 to 31 characters), ``height`` in twentieths of a
    point (200 is 10 points; 20 to 8180), ``bold``, ``italic``, ``underline``
    (False, True or an UNDERLINE_ code) and ``colour`` (None: automatic, or
    0xRRGGBB). xlwt's ``colour_index`` raises AttributeError."""

    UNDERLINE_NONE: int
    UNDERLINE_SINGLE: int
    UNDERLINE_DOUBLE: int
    UNDERLINE_SINGLE_ACC: int
    UNDERLINE_DOUBLE_ACC: int
    name: str
    height: int
    bold: bool
    italic: bool
    underline: bool | int
    colour: int | None

    def __init__(self, name: str = "Arial", height: int = 200, bold: bool = False, italic: bool = False,
                 underline: bool | int = False, colour: int | None = None) -> None: ...


class Alignment:
    """Horizontal alignment ``horz`` (a HORZ_ code) and ``wrap`` (text
    wrapped at the cell's right edge)."""

    HORZ_GENERAL: int
    HORZ_LEFT: int
    HORZ_CENTER: int
    HORZ_RIGHT: int
    HORZ_FILLED: int
    HORZ_JUSTIFIED: int
    HORZ_CENTER_ACROSS_SEL: int
    WRAP_AT_RIGHT: int
    NOT_WRAP_AT_RIGHT: int
    horz: int
    wrap: bool | int

    def __init__(self, horz: int = 0, wrap: bool | int = False) -> None: ...


class Style:
    """A cell's look: ``num_format_str`` ("General", "0.00", "yyyy-mm-dd",
    ...; a built-in format by its index, any other as a FORMAT record),
    ``font`` and ``alignment``. Change it freely: a cell gets the style as
    it is when the cell is written."""

    num_format_str: str
    font: Font
    alignment: Alignment

    def __init__(self, num_format_str: str = "General", font: Font | None = None,
                 alignment: Alignment | None = None) -> None: ...


XFStyle = Style

# What Worksheet.write takes.
CellLabel = Union[int, float, SupportsFloat, str, bool, None, datetime.date, datetime.datetime, datetime.time,
                  Formula, ErrorValue]


class Column:
    """A column of a worksheet, from ``Worksheet.col(i)``."""

    width: int | None
    """The width in 1/256 of the width of the default font's digits (0 to
    65535); None until set."""


class Row:
    """A row of a worksheet, from ``Worksheet.row(i)``."""

    height: int | None
    """The height in twips, 1/20 of a point (0 to 8180); None until set."""
    height_mismatch: bool
    """Kept for xlwt's scripts: a height that is set always applies."""


class Worksheet:
    """A sheet of a Workbook. Rows are 0 to 65535, columns 0 to 255."""

    @property
    def name(self) -> str: ...
    def write(self, row: int, col: int, label: CellLabel = None, style: Style | None = None) -> None:
        """Writes a cell: a number (int, float or anything with __float__),
        a text (up to 32,767 characters), a Boolean, None (a blank cell that
        keeps its style), a date, datetime or time (a serial number; a style
        whose format is General gets "yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss" or
        "hh:mm:ss"), a Formula or an ErrorValue. Writing a cell again
        replaces it."""
    def write_merge(self, r1: int, r2: int, c1: int, c2: int, label: CellLabel = None,
                    style: Style | None = None) -> None:
        """Merges rows r1 to r2 and columns c1 to c2 (both ends included),
        writes the label in the top left cell and a blank cell with the
        style in each other one."""
    def define_name(self, name: str, definition: str) -> None:
        """A name that full-language formulas on this sheet use, which wins
        there over a workbook-level name of the same name."""
    def merge(self, r1: int, r2: int, c1: int, c2: int) -> None:
        """Shows rows r1 to r2 and columns c1 to c2 as one cell; merged
        ranges may not overlap."""
    def col(self, index: int) -> Column: ...
    def row(self, index: int) -> Row: ...
    def freeze(self, rows: int, cols: int = 0) -> None:
        """Keeps the rows above ``rows`` and the columns left of ``cols`` in
        view; (0, 0) unfreezes."""
    panes_frozen: bool
    """xlwt's way to freeze: True freezes at horz_split_pos rows and
    vert_split_pos columns."""
    horz_split_pos: int
    vert_split_pos: int


class Workbook:
    """A .xls workbook (BIFF8) built in memory and saved in one go, with the
    cached value of every formula: a number, text, Boolean or error value,
    computed over the whole workbook in dependency order. A formula that
    calls a function Brindle does not compute is cached as #N/A, marked to
    be recomputed, and reported as a BrindleWarning. Each thread may build and save its own
    workbooks at the same time; a workbook refuses changes (RuntimeError)
    while it is being saved."""

    def __init__(self, encoding: str | None = None, *, language: Language = "full",
                 now: datetime.datetime | datetime.date | float | None = None) -> None:
        """``encoding`` is accepted for xlwt's scripts and unused: text is
        str. ``language`` is that of the formulas written: ``"full"``, cell
        formulas as spreadsheet programs accept them, or ``"spec"``, the
        default language of ``compile``. ``now`` sets the clock of TODAY and
        NOW (see ``now``)."""
    formula_language: Language
    """The language of the formulas written from now on; each formula keeps
    the language it was written in."""
    now: datetime.datetime | datetime.date | float | None
    """The date and time TODAY and NOW read when the workbook is saved: set
    as a datetime, a date or a serial number of the 1900 date count
    (45306.75 is 2024-01-15 18:00), read back as the serial, a float; None,
    the default: the system's local time at save. A serial outside 0 to
    2958465.99999 (9999-12-31) is BrindleError 5, another type TypeError."""
    def define_name(self, name: str, definition: str) -> None:
        """A workbook-level name for full-language formulas (``"Total"``),
        with its definition in the full language (``"=Sheet1!$B$2:$B$9"``,
        ``"=0.19"``). The name follows spreadsheet programs' rules (BrindleError
        5 for ``"A1"``); the definition is compiled, and a NAME record
        written, when the workbook is saved."""
    def add_sheet(self, sheetname: str, cell_overwrite_ok: bool = True) -> Worksheet:
        """Adds a sheet: 1 to 31 characters, none of ``[ ] : * ? / \\``,
        unique without regard to case. ``cell_overwrite_ok`` is accepted for
        xlwt's scripts: writing a cell again always replaces it."""
    def get_sheet(self, index: int) -> Worksheet: ...
    @property
    def sheet_count(self) -> int: ...
    display_parentheses: bool
    """ptgParen tokens in formulas, so that programs show texts that mean
    what the tokens compute. On by default."""
    def save(self, target: str | os.PathLike[str] | os.PathLike[bytes] | bytes | SupportsWrite) -> None:
        """Compiles and computes every formula, then writes the workbook: to
        a path (written beside it and renamed, so that a failure leaves the
        old file as it was) or to a file object's ``write``. The GIL is
        released while the workbook is made. A formula whose cached result
        is an error is reported afterwards as a BrindleWarning."""


class SupportsWrite(Protocol):
    def write(self, data: bytes, /) -> object: ...
