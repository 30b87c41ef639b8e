#!/usr/bin/env python3
# Writes a workbook with python3-xlwt for the tests that add a sheet to an
# existing .xls:   makexls.py VARIANT FILE
#   plain         two sheets ("销售明细" and "Notes"): texts, numbers, a date, coloured fonts and fills, rich text
#   exact-colour  one sheet; the palette holds the header fill (A5CBF1) at colour 33
#   colour-44     one sheet whose fill uses colour 44, the one a new workbook gives the header
#   all-colours   one sheet whose cells use every colour from 8 to 63
#   many-strings  one sheet of 3000 distinct texts, Latin and Chinese, so its SST needs CONTINUE records
#   numbers       one sheet of two numbers and no text
import datetime
import sys

import xlwt


def fill(colour):
    p = xlwt.Pattern()
    p.pattern = xlwt.Pattern.SOLID_PATTERN
    p.pattern_fore_colour = colour
    return p


def styled(colour, bold=False, font_colour=None, num_format=None):
    s = xlwt.XFStyle()
    s.pattern = fill(colour)
    s.font = xlwt.Font()
    s.font.bold = bold
    if font_colour is not None:
        s.font.colour_index = font_colour
    if num_format:
        s.num_format_str = num_format
    return s


def plain(wb):
    ws = wb.add_sheet("销售明细")
    head = styled(0x2C, bold=True, font_colour=0x0A)
    for c, t in enumerate(["编号", "名称", "金额", "日期"]):
        ws.write(0, c, t, head)
    money = xlwt.easyxf(num_format_str="#,##0.000")
    day = xlwt.easyxf(num_format_str="yyyy/mm/dd")
    ws.write(1, 0, "00123")
    ws.write(1, 1, "可口可乐")
    ws.write(1, 2, 1234.5, money)
    ws.write(1, 3, datetime.date(2024, 3, 5), day)
    ws.write(2, 0, "A-7")
    red = xlwt.Font()
    red.colour_index = 2
    red.bold = True
    ws.write_rich_text(2, 1, ("普通", ("加粗红字", red), "结尾"))
    ws.write(2, 2, -2, money)
    ws.write(2, 3, datetime.date(2023, 12, 31), day)
    notes = wb.add_sheet("Notes")
    notes.write(0, 0, "说明", styled(0x16))
    notes.write(0, 1, 42)
    notes.write(1, 0, "可口可乐")


def main():
    variant, path = sys.argv[1], sys.argv[2]
    wb = xlwt.Workbook(encoding="utf-8")
    if variant == "plain":
        plain(wb)
    elif variant == "exact-colour":
        wb.set_colour_RGB(33, 0xA5, 0xCB, 0xF1)
        ws = wb.add_sheet("Sheet1")
        ws.write(0, 0, "蓝", styled(0x2C, bold=True))
        ws.write(1, 0, 1)
    elif variant == "colour-44":
        ws = wb.add_sheet("Sheet1")
        ws.write(0, 0, "浅蓝", styled(0x2C, bold=True))
        ws.write(1, 0, 1)
    elif variant == "all-colours":
        ws = wb.add_sheet("Sheet1")
        ws.write(0, 0, "彩色", styled(0x2C, bold=True))
        for i, colour in enumerate(range(8, 64)):
            ws.write(i + 1, 0, colour, styled(colour))
    elif variant == "many-strings":
        ws = wb.add_sheet("Sheet1")
        ws.write(0, 0, "文本", styled(0x2C, bold=True))
        for i in range(3000):
            ws.write(i + 1, 0, ("item %05d of the old list" % i) if i % 2 else ("旧商品名称第%05d号" % i))
    elif variant == "numbers":
        ws = wb.add_sheet("Sheet1")
        ws.write(0, 0, 1.5, styled(0x2C, bold=True))
        ws.write(1, 0, 42)
    else:
        raise SystemExit("unknown variant " + variant)
    wb.save(path)


if __name__ == "__main__":
    main()
