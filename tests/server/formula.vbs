Option Explicit
' Brindle.Formula driven from VBScript, as a host script uses it. Run with
' cscript; the last line is "N passed, M failed".
WScript.Echo "compiled"

Dim passed
Dim failed
passed = 0
failed = 0

Sub Check(name, actual, expected)
  If VarType(actual) = VarType(expected) And actual = expected Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAILED " & name & ": got [" & actual & "] type " & VarType(actual) & _
      ", expected [" & expected & "] type " & VarType(expected)
  End If
End Sub

' The record as hexadecimal text, through MSXML (Wine's VBScript cannot
' index a Byte() array).
Function RecordHex(f)
  Dim doc
  Dim node
  Set doc = WScript.CreateObject("Microsoft.XMLDOM")
  Set node = doc.createElement("record")
  node.dataType = "bin.hex"
  node.nodeTypedValue = f.Serialize()
  RecordHex = UCase(node.Text)
End Function

' "number|source|description" of a failed call, or "0||" when it succeeds.
Function SerializeError(f)
  Dim b
  On Error Resume Next
  b = f.Serialize()
  SerializeError = Err.Number & "|" & Err.Source & "|" & Err.Description
End Function

Function CalculateError(f, cells)
  Dim v
  On Error Resume Next
  v = f.CalculateCell(cells)
  CalculateError = Err.Number & "|" & Err.Source & "|" & Err.Description
End Function

Function SheetNamesError(f, names)
  On Error Resume Next
  f.SheetNames = names
  SheetNamesError = Err.Number
End Function

' Wine's VBScript hands a script object's Err.Raise to the native caller as
' the bare HRESULT, without its source and description; Windows passes them
' in the EXCEPINFO, and the component passes them on.
Function UnderWine()
  Dim files
  Set files = CreateObject("Scripting.FileSystemObject")
  UnderWine = files.FileExists(files.BuildPath(files.GetSpecialFolder(1), "wineboot.exe"))
End Function

' A host script's error as compared: "number|source|description", or the
' number alone where the engine drops the texts.
Function HostError(text)
  If UnderWine() Then
    HostError = Left(text, InStr(text, "|") - 1)
  Else
    HostError = text
  End If
End Function

Class ScriptCell
  Public Value
End Class

Class BusyCell
  Public Property Get Value()
    Err.Raise 1234, "Cells", "Cell is busy"
  End Property
End Class

Function NewCell(v)
  Dim c
  Set c = New ScriptCell
  c.Value = v
  Set NewCell = c
End Function

' A keyed collection of the script's own: a missing key raises error 5.
Class ScriptCells
  Private items
  Private Sub Class_Initialize()
    Set items = CreateObject("Scripting.Dictionary")
    items.CompareMode = 1
  End Sub
  Public Sub Add(key, cell)
    items.Add key, cell
  End Sub
  Public Default Function Item(key)
    If Not items.Exists(key) Then Err.Raise 5
    Set Item = items.Item(key)
  End Function
End Class

Class ScriptExternSheet
  Public Calls
  Public Function XtiIndex(first, last)
    Calls = Calls & first & ":" & last & ";"
    XtiIndex = 5
  End Function
End Class

Class FailingExternSheet
  Public Function XtiIndex(first, last)
    Err.Raise 1234, "Workbook", "No such sheet"
  End Function
End Class

Const kHead = "0600"
Dim f
Set f = CreateObject("Brindle.Formula")

' Records: a new object, then every property set from script.
Check "empty record", RecordHex(f), "06001600" & String(40, "0") & "0000"
f.formulaString = "=1+2.5*3"
f.row = 2
f.Column = 1
f.CellStyle = 15
f.result = 8.5
f.Flags = 0
f.ThisSheetNumber = 0
Check "example record", RecordHex(f), _
  "06002700020001000F0000000000000021400000000000001100" & _
  "1E01001F00000000000004401E03000503"
f.Flags = 3
f.row = -25536
Check "flags and row", Left(RecordHex(f), 40), "06002700409C01000F0000000000000021400300"

' A 3-D reference asks the script's extern-sheet object.
Dim sheets
Set sheets = New ScriptExternSheet
Set f.ExternSheet = sheets
f.row = 0
f.Column = 0
f.CellStyle = 0
f.result = 0
f.Flags = 0
f.formulaString = "=Sheet2!B3"
Check "3-D reference", RecordHex(f), "06001D00" & String(40, "0") & "07005A050002000" & "1C0"
Check "XtiIndex calls", sheets.Calls, "Sheet2:Sheet2;"

' Errors reach the script as Err.Number with the component's texts.
f.formulaString = "=40000"
Check "error 6", SerializeError(f), "6|Brindle.Formula|Overflow"
Set f.ExternSheet = Nothing
f.formulaString = "=Sheet2!A1"
Check "error 91", SerializeError(f), "91|Brindle.Formula|Object variable or With block variable not set"
Set f.ExternSheet = New FailingExternSheet
Check "host error", HostError(SerializeError(f)), HostError("1234|Workbook|No such sheet")

' CalculateCell with a Scripting.Dictionary of script cells. CompareMode 1
' makes its keys match without regard to case.
Dim d
Set d = CreateObject("Scripting.Dictionary")
d.CompareMode = 1
d.Add "000!A1", NewCell(21)
d.Add "000!B1", NewCell("2.5")
d.Add "000!C1", NewCell(Empty)
d.Add "000!D1", NewCell("abc")
d.Add "001!C3", NewCell(7)
d.Add "000!E1", New BusyCell
Dim v
f.formulaString = "=a1*2"
v = f.CalculateCell(d)
Check "dictionary cell", v, CDbl(42)
f.formulaString = "=A1+B1"
Check "numeric text", f.CalculateCell(d), CDbl(23.5)
f.formulaString = "=SUM(A1:B1)"
Check "sum", f.CalculateCell(d), CDbl(23.5)
f.formulaString = "=C1"
Check "empty cell", VarType(f.CalculateCell(d)), vbEmpty
' A missed lookup is no cell; the Dictionary adds the key by itself.
f.formulaString = "=Z9+1"
Check "missing cell", f.CalculateCell(d), CDbl(1)
Check "dictionary added the key", d.Exists("000!Z9"), True
f.SheetNames = Array("Sheet1", "Sheet2")
f.formulaString = "=Sheet2!C3"
Check "sheet names", f.CalculateCell(d), CDbl(7)
f.ThisSheetNumber = 1
f.formulaString = "=c3"
Check "this sheet number", f.CalculateCell(d), CDbl(7)
f.ThisSheetNumber = 0

f.formulaString = "=-5"
Check "error 9", CalculateError(f, d), "9|Brindle.Formula|Subscript out of range"
f.formulaString = "=1/0"
Check "error 11", CalculateError(f, d), "11|Brindle.Formula|Division by zero"
f.formulaString = "=D1"
Check "error 13", CalculateError(f, d), "13|Brindle.Formula|Type mismatch"
f.formulaString = "=E1"
Check "cell error passes through", HostError(CalculateError(f, d)), HostError("1234|Cells|Cell is busy")

' A collection class of the script's own.
Dim cells
Set cells = New ScriptCells
cells.Add "000!A1", NewCell(4)
cells.Add "000!B1", NewCell(True)
cells.Add "000!C1", 17
f.formulaString = "=A1-B1"
Check "script collection", f.CalculateCell(cells), CDbl(5)
f.formulaString = "=A1+X1+C1"
Check "script collection, no cell", f.CalculateCell(cells), CDbl(4)
f.formulaString = "=2*3"
Check "no collection", f.CalculateCell(Nothing), CDbl(6)

' Sheet names from a Variant() array: Empty is "", anything else but text
' is a type mismatch that keeps the old names.
f.SheetNames = Array("Sheet1", Empty, "Sheet3")
d.Add "002!A1", NewCell(3)
f.formulaString = "=Sheet3!A1"
Check "empty sheet name", f.CalculateCell(d), CDbl(3)
Check "numeric sheet name", SheetNamesError(f, Array("Sheet1", 2)), CLng(13)
Check "names kept", f.CalculateCell(d), CDbl(3)
Check "not an array", SheetNamesError(f, "Sheet1"), CLng(13)

Set f = Nothing
WScript.Echo passed & " passed, " & failed & " failed"
If failed > 0 Then WScript.Quit 1
