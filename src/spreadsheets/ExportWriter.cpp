/*
 * Measures and formats single export cells for the writers. displayWidth estimates how many
 * character cells a value takes, for sizing columns. numberText writes numbers, amounts and day
 * serials as ASCII into a buffer the caller supplies. The base addToWorkbook refuses to add to a
 * workbook, so only writers that override it can do so.
 */
#include "ExportWriter.h"

#include "db/ZvError.h"

#include <QDate>
#include <charconv>
#include <cmath>
#include <cstring>

int ExportCell::displayWidth() const
{
    if (text.isEmpty()) {
        // Numbers and dates written without their text.
        switch (kind) {
        case Empty:
        case Text: return 0;
        case Date: return 10;
        case DateTime: return 19;
        case Money:
        case Number: {
            // Counts the integer digits, plus one for a minus sign, capped at 20. For example,
            // -1234.5: a goes 1234.5, 123.45, 12.345, 1.2345 while w climbs from 2 to 5, and a
            // non-integer adds 4 for the point and fraction, giving 9. Money 1234.5 gives 4+3=7,
            // the width of "1234.50".
            double a = number < 0 ? -number : number;
            int w = number < 0 ? 2 : 1;
            while (a >= 10 && w < 20) {
                a /= 10;
                ++w;
            }
            return kind == Money ? w + 3 : (number == double(qint64(number)) ? w : w + 4);
        }
        }
    }
    int w = 0;
    for (const QChar ch : text) {
        // A surrogate pair is counted once, through its high half, which lies above 0x1100 and so
        // counts two.
        if (ch.isLowSurrogate()) continue;
        w += ch.unicode() >= 0x1100 ? 2 : 1;
    }
    return w;
}

namespace {

char *twoDigits(char *p, int v)
{
    p[0] = char('0' + v / 10);
    p[1] = char('0' + v % 10);
    return p + 2;
}

} // namespace

int ExportCell::numberText(char *buf) const
{
    char *const end = buf + kNumberTextSize;
    switch (kind) {
    case Empty:
    case Text: return 0;
    case Money: {
        if (!std::isfinite(number)) return 0;
        return int(std::to_chars(buf, end, number, std::chars_format::fixed, 2).ptr - buf);
    }
    case Number: {
        // A Number that carries text (a value the double cannot hold exactly) or is not finite is
        // written from that text, cut to the buffer size.
        if (!text.isEmpty() || !std::isfinite(number)) {
            const QByteArray t = text.toLatin1().left(kNumberTextSize);
            std::memcpy(buf, t.constData(), size_t(t.size()));
            return int(t.size());
        }
        // Whole values below 1e15 go through qint64, so no exponent or fraction appears; other
        // values use 15 significant digits.
        if (number == std::trunc(number) && std::fabs(number) < 1e15)
            return int(std::to_chars(buf, end, qint64(number)).ptr - buf);
        return int(std::to_chars(buf, end, number, std::chars_format::general, 15).ptr - buf);
    }
    case Date:
    case DateTime: {
        if (!std::isfinite(number) || std::fabs(number) > 3e6) return 0;
        // The serial's fraction of a day to the millisecond, shown in whole
        // seconds.
        qint64 days = qint64(std::floor(number));
        // For example, 45000.75 gives days 45000 and ms 64800000, so 18:00:00. A fraction that
        // rounds up to a full day moves to 00:00:00 of the next day.
        qint64 ms = qint64(std::llround((number - double(days)) * 86400000.0));
        if (ms >= 86400000) {
            ++days;
            ms -= 86400000;
        }
        const qint64 secs = ms / 1000;
        const QDate d = QDate(1899, 12, 30).addDays(days);
        int y = d.year();
        char *p = buf;
        if (y < 0) {
            *p++ = '-';
            y = -y;
        }
        // The year is written as two pairs of digits, so years from 0 to 9999 print as four
        // digits.
        p = twoDigits(twoDigits(p, y / 100 % 100), y % 100);
        *p++ = '-';
        p = twoDigits(p, d.month());
        *p++ = '-';
        p = twoDigits(p, d.day());
        if (kind == DateTime) {
            *p++ = ' ';
            p = twoDigits(p, int(secs / 3600));
            *p++ = ':';
            p = twoDigits(p, int(secs / 60 % 60));
            *p++ = ':';
            p = twoDigits(p, int(secs % 60));
        }
        return int(p - buf);
    }
    }
    return 0;
}

QStringList ExportWriter::addToWorkbook(const QString &path)
{
    // Always raises, with a message that names the path; writers that can add to a workbook
    // override this.
    throw ZvError(QStringLiteral("您所打开的EXCEL文件有误,不能识别\n%1").arg(path));
}
