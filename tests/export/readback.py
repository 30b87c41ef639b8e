#!/usr/bin/env python3
# Reads a spreadsheet the export wrote and prints it as JSON:
#   readback.py xlsx|xls FILE [MAXROWS [SHEET]]
# {"sheets": [...], "nrows": n, "ncols": n, "rows": [[[type, value, format], ...], ...], "last": [...],
#  "header": {"bold":, "fill":, "size":, "border":, "halign":, "valign":}, "widths": [...]}
# type: "s" text, "n" number, "d" date (value "YYYY-MM-DD HH:MM:SS"), "e" empty.
# SHEET (0 when not given) is the index of the sheet read, or its name when
# it is not a number. An .xls also gives
# "selected" and "shown" (each sheet's window flags) and "runs" (the sheet's
# rich-text cells: [row, col, [[offset, font index], ...]]).
import datetime
import json
import sys


def xlsx(path, maxrows, sheet=0):
    import openpyxl
    wb = openpyxl.load_workbook(path)
    ws = wb.worksheets[sheet] if isinstance(sheet, int) else wb[sheet]

    def cell(c):
        v = c.value
        if v is None:
            return ["e", None, c.number_format]
        if isinstance(v, datetime.datetime):
            return ["d", v.strftime("%Y-%m-%d %H:%M:%S"), c.number_format]
        if isinstance(v, str):
            return ["s", v, c.number_format]
        if isinstance(v, bool):
            return ["b", v, c.number_format]
        return ["n", v, c.number_format]

    rows = [[cell(c) for c in r] for r in ws.iter_rows()]
    h = ws.cell(1, 1)
    widths = []
    for i in range(1, ws.max_column + 1):
        d = ws.column_dimensions.get(openpyxl.utils.get_column_letter(i))
        widths.append(d.width if d is not None else None)
    return {
        "sheets": wb.sheetnames,
        "nrows": ws.max_row,
        "ncols": ws.max_column,
        "rows": rows[:maxrows],
        "last": rows[-1] if rows else [],
        "header": {"bold": bool(h.font.b), "fill": str(h.fill.fgColor.rgb)[-6:], "size": float(h.font.sz),
                   "border": h.border.left.style, "halign": h.alignment.horizontal,
                   "valign": h.alignment.vertical},
        "widths": widths,
    }


def xls(path, maxrows, sheet=0):
    import xlrd
    wb = xlrd.open_workbook(path, formatting_info=True)
    ws = wb.sheet_by_index(sheet) if isinstance(sheet, int) else wb.sheet_by_name(sheet)

    def fmt(r, c):
        xf = wb.xf_list[ws.cell_xf_index(r, c)]
        return wb.format_map[xf.format_key].format_str

    def cell(r, c):
        t = ws.cell_type(r, c)
        v = ws.cell_value(r, c)
        if t in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
            return ["e", None, fmt(r, c) if t == xlrd.XL_CELL_BLANK else "General"]
        if t == xlrd.XL_CELL_DATE:
            return ["d", xlrd.xldate_as_datetime(v, wb.datemode).strftime("%Y-%m-%d %H:%M:%S"), fmt(r, c)]
        if t == xlrd.XL_CELL_TEXT:
            return ["s", v, fmt(r, c)]
        if t == xlrd.XL_CELL_NUMBER:
            return ["n", int(v) if float(v).is_integer() else v, fmt(r, c)]
        return ["?", str(v), fmt(r, c)]

    def row(r):
        return [cell(r, c) for c in range(ws.ncols)]

    xf = wb.xf_list[ws.cell_xf_index(0, 0)]
    font = wb.font_list[xf.font_index]
    fill = wb.colour_map.get(xf.background.pattern_colour_index)
    names = {1: "thin"}
    return {
        "sheets": wb.sheet_names(),
        "nrows": ws.nrows,
        "ncols": ws.ncols,
        "rows": [row(r) for r in range(min(ws.nrows, maxrows))],
        "last": row(ws.nrows - 1) if ws.nrows else [],
        "header": {"bold": bool(font.bold), "fill": "%02X%02X%02X" % fill if fill else None,
                   "size": font.height / 20.0, "border": names.get(xf.border.left_line_style),
                   "halign": {2: "center"}.get(xf.alignment.hor_align), "valign": {1: "center"}.get(xf.alignment.vert_align),
                   "colour": "%02X%02X%02X" % wb.colour_map[font.colour_index] if wb.colour_map.get(font.colour_index) else None},
        "widths": [ws.computed_column_width(c) / 256.0 for c in range(ws.ncols)],
        "selected": [bool(s.sheet_selected) for s in wb.sheets()],
        "shown": [bool(s.sheet_visible) for s in wb.sheets()],
        "runs": [[r, c, [list(run) for run in runs]] for (r, c), runs in sorted(ws.rich_text_runlist_map.items())],
    }


if __name__ == "__main__":
    kind, path = sys.argv[1], sys.argv[2]
    maxrows = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    sheet = sys.argv[4] if len(sys.argv) > 4 else 0
    if isinstance(sheet, str) and sheet.isdigit():
        sheet = int(sheet)
    data = xlsx(path, maxrows, sheet) if kind == "xlsx" else xls(path, maxrows, sheet)
    json.dump(data, sys.stdout, ensure_ascii=False)
