#!/usr/bin/env python3
# Workbooks to add a sheet to, and what a workbook holds, for the tests:
#   xlsxbook.py make KIND PATH   writes a workbook (or a file that is not one) of that kind
#   xlsxbook.py dump PATH        prints the workbook as JSON: sheets, the active one, every
#                                cell with its format, merged cells, defined names, and the
#                                checksum and compressed size of each part of the zip
import datetime
import io
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def openpyxl_book(path):
    import openpyxl
    from openpyxl.styles import Font, PatternFill
    from openpyxl.workbook.defined_name import DefinedName
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "商品档案"
    ws.append(["编号", "名称", "单价", "进货日期"])
    ws.append(["00123", "可口可乐", 3.5, datetime.datetime(2024, 3, 5)])
    ws.append(["00456", "雪碧 & <汽水>", 12.35, datetime.datetime(2024, 3, 6, 14, 30)])
    ws.append(["00789", "可口可乐", -3, None])
    for c in ws[1]:
        c.font = Font(bold=True, size=14, name="黑体")
        c.fill = PatternFill("solid", fgColor="FFEE00")
    for r in range(2, 5):
        ws.cell(r, 3).number_format = "#,##0.000"
        ws.cell(r, 4).number_format = "yyyy/mm/dd hh:mm"
    ws2 = wb.create_sheet("销售明细")
    ws2["A1"] = "合并的格子"
    ws2.merge_cells("A1:B2")
    ws2["C3"] = 42
    ws2["C4"] = "可口可乐"
    ws2["C4"].font = Font(italic=True, color="FF0000")
    ws3 = wb.create_sheet("隐藏")
    ws3["A1"] = "hidden"
    ws3.sheet_state = "hidden"
    dn = DefinedName("价格区", attr_text="'商品档案'!$C$2:$C$4")
    if hasattr(wb.defined_names, "add"):
        wb.defined_names.add(dn)
    else:
        wb.defined_names.append(dn)
    # Two sheets selected, the second active: the way a workbook is saved
    # with its sheets grouped.
    ws.sheet_view.tabSelected = True
    ws2.sheet_view.tabSelected = True
    wb.active = 1
    wb.save(path)


def rezip(src, dst, transform=None, **kw):
    with zipfile.ZipFile(src) as zin, zipfile.ZipFile(dst, "w", zipfile.ZIP_DEFLATED, **kw) as zout:
        for info in zin.infolist():
            data = zin.read(info.filename)
            if transform:
                data = transform(info.filename, data)
            zout.writestr(info.filename, data)


def prefixed(src, dst):
    # The spreadsheet's elements written with the prefix "x" and the
    # relationships with "rel", as some writers do.
    ET.register_namespace("x", MAIN)
    ET.register_namespace("r", REL)
    ET.register_namespace("rel", "http://schemas.openxmlformats.org/package/2006/relationships")
    ET.register_namespace("ct", "http://schemas.openxmlformats.org/package/2006/content-types")

    def transform(name, data):
        if not (name.endswith(".xml") or name.endswith(".rels")) or name.startswith("docProps"):
            return data
        root = ET.fromstring(data)
        return b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n' + ET.tostring(root, encoding="utf-8")
    rezip(src, dst, transform)


STRICT_MAIN = "http://purl.oclc.org/ooxml/spreadsheetml/main"
STRICT_REL = "http://purl.oclc.org/ooxml/officeDocument/relationships"


def handmade(dst, strict=False):
    # No styles part, no book views, the workbook named otherwise than the
    # usual writers name it, a comment and markup for other programs in it.
    main, rel = (STRICT_MAIN, STRICT_REL) if strict else (MAIN, REL)
    ct = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
          '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
          '<Default Extension="xml" ContentType="application/xml"/>'
          '<Override PartName="/xl/book.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
          '<Override PartName="/xl/sheets/first.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
          '</Types>')
    rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="main" Type="%s/officeDocument" Target="/xl/book.xml"/></Relationships>' % rel)
    wb = ('<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="%s" xmlns:r="%s"><workbookPr/><!-- 手写的 <sheets/> -->'
          '<mc:AlternateContent xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006">'
          '<mc:Choice Requires="x15"><x15ac:absPath xmlns:x15ac="http://schemas.microsoft.com/office/spreadsheetml/2010/11/ac" '
          'url="/tmp/"/></mc:Choice></mc:AlternateContent><sheets>'
          '<sheet name="第一页" sheetId="7" r:id="rId1"/></sheets></workbook>' % (main, rel))
    wbrels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
              '<Relationship Id="rId1" Type="%s/worksheet" Target="sheets/first.xml"/>'
              '<Relationship Id="rId3" Type="%s/worksheet" Target="worksheets/sheet2.xml"/></Relationships>' % (rel, rel))
    sheet = ('<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="%s"><sheetViews><sheetView tabSelected="true" '
             'workbookViewId="0"/></sheetViews><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>手写</t></is></c>'
             '<c r="B1"><v>2.5</v></c></row></sheetData></worksheet>' % main)
    with zipfile.ZipFile(dst, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", ct)
        z.writestr("_rels/.rels", rels)
        z.writestr("xl/book.xml", wb)
        z.writestr("xl/_rels/book.xml.rels", wbrels)
        z.writestr("xl/sheets/first.xml", sheet)


class Unseekable(io.RawIOBase):
    def __init__(self, f):
        self.f = f

    def writable(self):
        return True

    def write(self, b):
        return self.f.write(b)


def streamed(src, dst):
    # Written as a stream: sizes in data descriptors after each entry, and
    # the end of the central directory in its 64-bit form.
    limit = zipfile.ZIP_FILECOUNT_LIMIT
    zipfile.ZIP_FILECOUNT_LIMIT = 0
    try:
        with open(dst, "wb") as f, zipfile.ZipFile(src) as zin, \
                zipfile.ZipFile(Unseekable(f), "w", zipfile.ZIP_DEFLATED) as zout:
            for info in zin.infolist():
                with zout.open(info.filename, "w") as w:
                    w.write(zin.read(info.filename))
    finally:
        zipfile.ZIP_FILECOUNT_LIMIT = limit


def set_flag(path, flag):
    data = bytearray(open(path, "rb").read())
    for sig, off in ((b"PK\x03\x04", 6), (b"PK\x01\x02", 8)):
        for m in re.finditer(re.escape(sig), bytes(data)):
            p = m.start() + off
            data[p] |= flag
    open(path, "wb").write(bytes(data))


def make(kind, path):
    if kind == "openpyxl":
        openpyxl_book(path)
    elif kind == "prefixed":
        openpyxl_book(path + ".src")
        prefixed(path + ".src", path)
    elif kind == "handmade":
        handmade(path)
    elif kind == "strict":
        handmade(path, strict=True)
    elif kind == "streamed":
        openpyxl_book(path + ".src")
        streamed(path + ".src", path)
    elif kind == "text":
        open(path, "w", encoding="utf-8").write("编号,名称\n00123,可乐\n")
    elif kind == "noworkbook":
        with zipfile.ZipFile(path, "w") as z:
            z.writestr("a.txt", "no workbook here")
            z.writestr("[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>")
    elif kind == "document":
        with zipfile.ZipFile(path, "w") as z:
            z.writestr("[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>")
            z.writestr("_rels/.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                       '<Relationship Id="rId1" Type="%s/officeDocument" Target="word/document.xml"/></Relationships>' % REL)
            z.writestr("word/document.xml", '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"/>')
    elif kind == "encrypted":
        openpyxl_book(path)
        set_flag(path, 1)
    elif kind == "truncated":
        openpyxl_book(path + ".src")
        data = open(path + ".src", "rb").read()
        open(path, "wb").write(data[: len(data) * 3 // 5])
    elif kind in ("damaged", "damagedsheet"):
        # Compressed bytes overwritten: at the start of the workbook part, or
        # at the end of the selected sheet (past its head).
        openpyxl_book(path + ".src")
        data = bytearray(open(path + ".src", "rb").read())
        with zipfile.ZipFile(path + ".src") as z:
            info = z.getinfo("xl/workbook.xml" if kind == "damaged" else "xl/worksheets/sheet2.xml")
        start = info.header_offset + 30 + len(info.filename.encode()) + len(info.extra)
        if kind == "damaged":
            spoilt = range(start + 8, start + min(info.compress_size, 40))
        else:
            spoilt = range(start + info.compress_size - 12, start + info.compress_size - 2)
        for i in spoilt:
            data[i] ^= 0x5A
        open(path, "wb").write(bytes(data))
    else:
        raise SystemExit("unknown kind " + kind)


def color(c):
    if c is None:
        return None
    if isinstance(c.rgb, str):
        return c.rgb
    return "theme %s" % c.theme


def dump(path):
    import openpyxl
    wb = openpyxl.load_workbook(path)
    out = {"sheets": wb.sheetnames, "active": wb.active.title, "selected": [], "cells": {}, "merged": {},
           "names": {}, "parts": {}}
    for ws in wb.worksheets:
        if ws.sheet_view.tabSelected:
            out["selected"].append(ws.title)
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None and not c.has_style:
                    continue
                v = c.value
                if isinstance(v, datetime.datetime):
                    v = v.isoformat()
                cells[c.coordinate] = [v, c.number_format, bool(c.font.b), bool(c.font.i), c.font.sz, c.font.name,
                                       color(c.font.color),
                                       c.fill.fill_type, str(c.fill.fgColor.rgb), c.border.left.style]
        out["cells"][ws.title] = cells
        out["merged"][ws.title] = sorted(str(r) for r in ws.merged_cells.ranges)
        out["state"] = out.get("state", {})
        out["state"][ws.title] = ws.sheet_state
    dn = wb.defined_names
    items = dn.items() if hasattr(dn, "items") else [(d.name, d) for d in dn.definedName]
    for name, d in items:
        out["names"][name] = d.attr_text
    with zipfile.ZipFile(path) as z:
        if z.testzip() is not None:
            raise SystemExit("bad zip entry")
        for i in z.infolist():
            out["parts"][i.filename] = [i.CRC, i.compress_size]
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3])
    else:
        dump(sys.argv[2])
