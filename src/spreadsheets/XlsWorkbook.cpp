/*
 * Reads the BIFF8 workbook stream of an Excel 97-2003 file and builds a new one with one sheet
 * added. The constructor reads the container, finds the "Workbook" stream and parses the globals
 * substream up to its EOF. It then cuts out each sheet's substream in offset order and decodes the
 * shared string table (SST) from SST and its CONTINUE records. withSheet writes the globals again
 * with the addition's fonts, formats, XFs, palette colour, BOUNDSHEET and a rebuilt SST. After
 * them come the old sheets with their INDEX positions moved and the new sheet last, and write puts
 * that stream back into a copy of the container. Record and SstRecords are the shared encoders for
 * both directions.
 */
#include "XlsWorkbook.h"

#include "db/ZvError.h"

#include <QtEndian>
#include <algorithm>

using namespace XlsBiff;

namespace {

quint16 get16(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 get32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }
void put16(QByteArray &b, qsizetype at, quint16 v) { qToLittleEndian(v, b.data() + at); }
void put32(QByteArray &b, qsizetype at, quint32 v) { qToLittleEndian(v, b.data() + at); }
QByteArray le16(quint16 v) { QByteArray b(2, '\0'); put16(b, 0, v); return b; }
QByteArray le32(quint32 v) { QByteArray b(4, '\0'); put32(b, 0, v); return b; }

// Compressed characters are one byte each and read as Latin-1. Wide ones are UTF-16LE, and an odd
// last byte is dropped.
QString decode(const QByteArray &chars, bool wide)
{
    if (!wide) return QString::fromLatin1(chars);
    QString s(chars.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i) s[i] = QChar(get16(chars, i * 2));
    return s;
}

// A string with a length of `lengthBytes` bytes (1 or 2), a flags byte and
// the characters, inside data at *pos; false when it does not fit.
bool readString(const QByteArray &data, qsizetype *pos, int lengthBytes, QString *out)
{
    qsizetype p = *pos;
    if (p + lengthBytes + 1 > data.size()) return false;
    const int n = lengthBytes == 1 ? quint8(data.at(p)) : get16(data, p);
    p += lengthBytes;
    const quint8 flags = quint8(data.at(p++));
    const bool wide = flags & 0x01;
    // n counts characters, so a wide string of 5 needs 10 bytes after the flags byte. Flags other
    // than the wide bit are not looked at.
    const qsizetype bytes = qsizetype(n) * (wide ? 2 : 1);
    if (p + bytes > data.size()) return false;
    *out = decode(data.mid(p, bytes), wide);
    *pos = p + bytes;
    return true;
}

} // namespace

// Always stored wide, two bytes a character, with no runs or phonetic block, so the text needs no
// compression check.
XlsSstString XlsSstString::fromText(const QString &text)
{
    XlsSstString s;
    s.length = quint16(text.size());
    s.wide = true;
    s.chars.resize(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) put16(s.chars, i * 2, text[i].unicode());
    return s;
}

QString XlsSstString::text() const { return decode(chars, wide); }

// The header is the type, then the data length as 16 bits, so callers keep data within
// kMaxRecordData.
void XlsBiff::Record(QByteArray &out, quint16 type, const QByteArray &data)
{
    out += le16(type);
    out += le16(quint16(data.size()));
    out += data;
}

// A string's length and flags (and its run and phonetic sizes) never split;
// its characters may, and the CONTINUE that carries the rest begins with
// the flags byte again. Runs split only between runs. Every bucket's first
// string is noted for EXTSST.
QByteArray XlsBiff::SstRecords(const QVector<XlsSstString> &strings, quint32 refs, quint32 streamPos)
{
    QByteArray out;
    // SST data starts with the total reference count and the number of unique strings.
    QByteArray cur = le32(refs) + le32(quint32(strings.size()));
    quint16 type = SST;
    // The first record flushed is SST, and every later one is CONTINUE.
    const auto flush = [&] {
        Record(out, type, cur);
        cur.clear();
        type = CONTINUE;
    };
    // Strings a bucket: at least 8, else the count / 128 rounded up. 2000 strings give 16; 500
    // give (500 + 127) / 128 = 4, raised to 8.
    const int bucket = std::max(8, int((strings.size() + 127) / 128));
    QByteArray ext = le16(quint16(bucket));
    for (qsizetype i = 0; i < strings.size(); ++i) {
        const XlsSstString &s = strings[i];
        const int unit = s.wide ? 2 : 1;
        QByteArray head = le16(s.length);
        head += char((s.wide ? 0x01 : 0) | (s.phonetic ? 0x04 : 0) | (s.rich ? 0x08 : 0));
        if (s.rich) head += le16(quint16(s.runs.size() / 4));
        if (s.phonetic) head += le32(quint32(s.ext.size()));
        // The head plus the first character must fit, or a new record starts, so length and flags
        // never split. An empty string needs only its head.
        if (cur.size() + head.size() + (s.length ? unit : 0) > kMaxRecordData) flush();
        // The bucket entry holds the string's absolute stream position (streamPos, the records
        // already out, the current record's 4-byte header and the bytes already in it), then its
        // offset within that record, header included, then zero. It is taken after any flush, so
        // it points at the head.
        if (i % bucket == 0) ext += le32(streamPos + quint32(out.size() + 4 + cur.size())) + le16(quint16(4 + cur.size())) + le16(0);
        cur += head;
        qsizetype done = 0;
        while (done < s.chars.size()) {
            // Room is rounded down to whole characters, so a wide character never splits: 3 free
            // bytes allow 2.
            qsizetype room = (kMaxRecordData - cur.size()) / unit * unit;
            if (room <= 0) {
                flush();
                // The continued characters are preceded by a flags byte carrying only the wide
                // bit, which takes one byte of the new record's room.
                cur += char(s.wide ? 0x01 : 0);
                room = (kMaxRecordData - 1) / unit * unit;
            }
            const qsizetype n = std::min(room, s.chars.size() - done);
            cur += s.chars.mid(done, n);
            done += n;
        }
        // Each run is 4 bytes and goes whole into one record.
        for (qsizetype r = 0; r + 4 <= s.runs.size(); r += 4) {
            if (cur.size() + 4 > kMaxRecordData) flush();
            cur += s.runs.mid(r, 4);
        }
        // A phonetic block that fits in one record moves whole to a new one when the current
        // record lacks room. A larger block is split across as many records as it needs.
        if (cur.size() + s.ext.size() > kMaxRecordData && s.ext.size() <= kMaxRecordData) flush();
        for (qsizetype d = 0; d < s.ext.size();) {
            if (cur.size() == kMaxRecordData) flush();
            const qsizetype n = std::min<qsizetype>(kMaxRecordData - cur.size(), s.ext.size() - d);
            cur += s.ext.mid(d, n);
            d += n;
        }
    }
    // Sends out the last record. With no strings, SST holds just its 8-byte head.
    flush();
    Record(out, EXTSST, ext);
    return out;
}

// A static table built once. Colours are packed as red << 16 | green << 8 | blue, as readGlobals
// packs PALETTE entries.
const std::array<quint32, 56> &XlsBiff::DefaultPalette()
{
    static const std::array<quint32, 56> colours = {
        0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
        0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
        0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
        0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
        0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
        0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
    return colours;
}

XlsWorkbook::XlsWorkbook(const QString &path) : m_path(path)
{
    m_container = XlsCompoundFile::Read(path);
    // The record stream must be a stream named "Workbook" (any case) directly under the root.
    m_streamEntry = m_container.rootStream(QStringLiteral("Workbook"));
    // Workbooks older than BIFF8 keep their records in "Book".
    if (m_streamEntry < 0) damaged();
    const QByteArray &stream = m_container.entries[m_streamEntry].data;
    // Default colours stand until a PALETTE record in the globals overwrites them.
    m_palette = DefaultPalette();
    readGlobals(stream);
    QVector<int> order(m_sheets.size());
    for (int i = 0; i < order.size(); ++i) order[i] = i;
    // Sheets are read in stream order. Each must start at or after the end of what came before, so
    // no substream overlaps the globals or another sheet. With globals ending at 2000, a 500-byte
    // sheet at 2000 is fine, and the next sheet must start at 2500 or later.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return m_sheets[a].offset < m_sheets[b].offset; });
    quint32 end = m_globalsEnd;
    for (const int i : order) {
        Sheet &s = m_sheets[i];
        if (s.offset < end) damaged();   // inside the globals or another sheet
        readSheet(stream, s);
        end = s.offset + quint32(s.bytes.size());
    }
    // The SST is read last, from the globals records kept above.
    readSst();
}

void XlsWorkbook::damaged() const { throw ZvError(XlsCompoundFile::UnreadableMessage(m_path)); }

void XlsWorkbook::readGlobals(const QByteArray &stream)
{
    qsizetype pos = 0;
    for (;;) {
        // Each record is a 4-byte header (type, length) and its data. A length above
        // kMaxRecordData or past the stream's end is damage.
        if (pos + 4 > stream.size()) damaged();
        XlsRecord r;
        r.type = get16(stream, pos);
        const quint16 len = get16(stream, pos + 2);
        if (len > kMaxRecordData || pos + 4 + len > stream.size()) damaged();
        r.data = stream.mid(pos + 4, len);
        pos += 4 + len;
        if (m_globals.isEmpty()) {
            // BIFF8 workbook globals.
            if (r.type != BOF || len < 4 || get16(r.data, 0) != 0x0600 || get16(r.data, 2) != 0x0005) damaged();
        } else if (r.type == BOF || r.type == FILEPASS) {
            damaged();
        }
        m_globals.push_back(r);
        if (r.type == EOFREC) break;
    }
    // Stream offset just past the globals EOF. The constructor requires every sheet to start at or
    // after it.
    m_globalsEnd = quint32(pos);

    for (const XlsRecord &r : std::as_const(m_globals)) {
        const QByteArray &d = r.data;
        switch (r.type) {
        case FONT:
            if (d.size() < 14) damaged();
            ++m_fontCount;
            // The font's colour index is at byte 4.
            m_usedColours.insert(get16(d, 4));
            break;
        case XF: {
            if (d.size() < 20) damaged();
            ++m_xfCount;
            // The number format index is at byte 2, one entry per XF in order.
            m_xfFormats << get16(d, 2);
            const quint32 b1 = get32(d, 10), b2 = get32(d, 14);
            const quint16 fill = get16(d, 18);
            // Every 7-bit colour index the XF's border and fill words name goes into
            // m_usedColours, as the font colours do.
            for (const quint32 c : {(b1 >> 16) & 0x7F, (b1 >> 23) & 0x7F, b2 & 0x7F, (b2 >> 7) & 0x7F, (b2 >> 14) & 0x7F,
                                    quint32(fill & 0x7F), quint32((fill >> 7) & 0x7F)})
                m_usedColours.insert(int(c));
            break;
        }
        case FORMAT: {
            if (d.size() < 2) damaged();
            qsizetype p = 2;
            QString text;
            if (!readString(d, &p, 2, &text)) damaged();
            // The format index is at 0, followed by a string with a 2-byte length.
            m_formats.insert(get16(d, 0), text);
            break;
        }
        case 0x0022:   // DATE1904
            // Any nonzero flag sets m_dates1904; a record shorter than 2 bytes clears it.
            m_dates1904 = d.size() >= 2 && get16(d, 0) != 0;
            break;
        case PALETTE: {
            if (d.size() < 2) damaged();
            // A colour count, then 4 bytes a colour (red, green, blue, unused). Only the first 56
            // are kept.
            const int n = get16(d, 0);
            if (d.size() < 2 + 4 * n) damaged();
            for (int i = 0; i < n && i < 56; ++i)
                m_palette[size_t(i)] = (quint32(quint8(d[2 + 4 * i])) << 16) | (quint32(quint8(d[3 + 4 * i])) << 8)
                                       | quint8(d[4 + 4 * i]);
            break;
        }
        case BOUNDSHEET: {
            if (d.size() < 8) damaged();
            Sheet s;
            // The stream offset of the sheet's BOF is at 0, and the name is at 6 with a 1-byte
            // length.
            s.offset = get32(d, 0);
            qsizetype p = 6;
            if (!readString(d, &p, 1, &s.name)) damaged();
            m_sheets.push_back(s);
            break;
        }
        default: break;
        }
    }
    // A workbook with no font, no XF or no sheet is refused.
    if (m_fontCount == 0 || m_xfCount == 0 || m_sheets.isEmpty()) damaged();
}

// A sheet's substream from its BOF to the EOF that closes it (charts
// inside a sheet bring their own BOF and EOF).
void XlsWorkbook::readSheet(const QByteArray &stream, Sheet &sheet) const
{
    qsizetype pos = sheet.offset;
    // depth counts nested BOF and EOF pairs, so the loop ends only at the EOF matching the sheet's
    // own BOF.
    int depth = 0;
    do {
        if (pos + 4 > stream.size()) damaged();
        const quint16 type = get16(stream, pos);
        const quint16 len = get16(stream, pos + 2);
        if (len > kMaxRecordData || pos + 4 + len > stream.size()) damaged();
        // Positions are kept relative to sheet.bytes, so withSheet can patch a copy. A sheet at
        // 5000 whose INDEX header is at 5020 records 24, its data start.
        const qsizetype at = pos + 4 - sheet.offset;
        // The sheet's first record must be a BIFF8 BOF.
        if (pos == qsizetype(sheet.offset) && (type != BOF || len < 4 || get16(stream, pos + 4) != 0x0600)) damaged();
        if (type == BOF) ++depth;
        else if (type == EOFREC) --depth;
        else if (depth == 1 && type == INDEX && len >= 16) sheet.indexes << at;
        else if (depth == 1 && type == WINDOW2 && len >= 2) sheet.windows << at;
        pos += 4 + len;
    } while (depth > 0);
    sheet.bytes = stream.mid(sheet.offset, pos - sheet.offset);
}

// The strings of SST and the CONTINUE records after it. The characters of
// a string that goes on in the next record go on after a new flags byte,
// which may switch between one and two bytes a character; such a string
// is kept in two bytes a character throughout.
void XlsWorkbook::readSst()
{
    int first = -1;
    for (int i = 0; i < m_globals.size(); ++i)
        if (m_globals[i].type == SST) { first = i; break; }
    if (first < 0) return;
    QVector<const QByteArray *> parts{&m_globals[first].data};
    for (int i = first + 1; i < m_globals.size() && m_globals[i].type == CONTINUE; ++i) parts << &m_globals[i].data;
    int part = 0;
    qsizetype pos = 0;
    // Reads n bytes across record boundaries with no flags byte between parts. This suits heads,
    // runs and phonetic blocks. Running out of CONTINUE records is damage.
    const auto bytes = [&](qsizetype n) {
        QByteArray out;
        while (out.size() < n) {
            if (pos == parts[part]->size()) {
                if (++part >= parts.size()) damaged();
                pos = 0;
            }
            const qsizetype take = std::min(n - out.size(), parts[part]->size() - pos);
            out += parts[part]->mid(pos, take);
            pos += take;
        }
        return out;
    };
    // The total reference count, then the number of strings to read.
    const QByteArray head = bytes(8);
    m_sstRefs = get32(head, 0);
    const quint32 count = get32(head, 4);
    for (quint32 i = 0; i < count; ++i) {
        XlsSstString s;
        const QByteArray h = bytes(3);
        s.length = get16(h, 0);
        const quint8 flags = quint8(h[2]);
        s.wide = flags & 0x01;
        s.phonetic = flags & 0x04;
        s.rich = flags & 0x08;
        const quint16 runs = s.rich ? get16(bytes(2), 0) : 0;
        const quint32 extSize = s.phonetic ? get32(bytes(4), 0) : 0;
        qsizetype got = 0;   // characters
        bool pieceWide = s.wide;
        while (got < s.length) {
            if (pos == parts[part]->size()) {
                // Characters going on in the next record start with a flags byte whose wide bit
                // holds for that piece. pos skips past it.
                if (++part >= parts.size() || parts[part]->isEmpty()) damaged();
                pieceWide = quint8(parts[part]->at(0)) & 0x01;
                pos = 1;
            }
            const int unit = pieceWide ? 2 : 1;
            // Only whole characters are taken from this part. A take of zero with bytes left means
            // a lone byte of a wide character.
            const qsizetype take = std::min<qsizetype>(s.length - got, (parts[part]->size() - pos) / unit);
            if (take == 0 && pos < parts[part]->size()) damaged();   // half a character
            QByteArray piece = parts[part]->mid(pos, take * unit);
            pos += take * unit;
            if (pieceWide != s.wide) {
                // One of the two is compressed: widen it.
                QByteArray &narrow = pieceWide ? s.chars : piece;
                QByteArray wide(narrow.size() * 2, '\0');
                for (qsizetype k = 0; k < narrow.size(); ++k) wide[k * 2] = narrow[k];
                narrow = wide;
                s.wide = true;
                pieceWide = true;
            }
            s.chars += piece;
            got += take;
        }
        // A phonetic size larger than the whole stream is refused before bytes() tries to gather
        // it.
        if (extSize > quint32(m_container.entries[m_streamEntry].data.size())) damaged();
        s.runs = bytes(qsizetype(runs) * 4);
        s.ext = bytes(qsizetype(extSize));
        m_sst.push_back(std::move(s));
    }
}

QStringList XlsWorkbook::sheetNames() const
{
    QStringList names;
    for (const Sheet &s : m_sheets) names << s.name;
    return names;
}

// Only strings with no runs or phonetic block are indexed. A text that appears twice maps to its
// later index, as insert replaces.
QHash<QString, quint32> XlsWorkbook::plainStrings() const
{
    QHash<QString, quint32> index;
    for (qsizetype i = 0; i < m_sst.size(); ++i)
        if (m_sst[i].plain()) index.insert(m_sst[i].text(), quint32(i));
    return index;
}

QByteArray XlsWorkbook::withSheet(const XlsAddition &add) const
{
    // Finds where additions go: after the last FONT, FORMAT and XF, after the last style record
    // (for a new PALETTE), after the last BOUNDSHEET. It also finds the first SST and the one EOF
    // that readGlobals stops at.
    int lastFont = -1, lastFormat = -1, lastXf = -1, palette = -1, afterStyles = -1, lastSheet = -1, sst = -1, eof = -1;
    for (int i = 0; i < m_globals.size(); ++i) {
        switch (m_globals[i].type) {
        case FONT: lastFont = i; break;
        case FORMAT: lastFormat = i; break;
        case XF: lastXf = i; afterStyles = i; break;
        case PALETTE: palette = i; break;
        case STYLE: case 0x087C: case 0x087D: case 0x088D: case 0x088E: case 0x088F: case 0x0890: case 0x0892:
            afterStyles = i;   // STYLE, XFCRC, XFEXT, DXF, TABLESTYLES, TABLESTYLE, TABLESTYLEELEMENT, STYLEEXT
            break;
        case BOUNDSHEET: lastSheet = i; break;
        case SST: if (sst < 0) sst = i; break;
        case EOFREC: eof = i; break;
        default: break;
        }
    }
    // With no FORMAT record, new formats go right after the last font.
    if (lastFormat < 0) lastFormat = lastFont;
    const quint16 newIndex = quint16(m_sheets.size());

    // Added strings go after the existing ones, so old SST indices stay valid and the first added
    // string gets index m_sst.size().
    QVector<XlsSstString> strings = m_sst;
    for (const QString &s : add.strings) strings.push_back(XlsSstString::fromText(s));
    const quint32 refs = m_sstRefs + add.stringRefs;

    QByteArray g;
    QVector<qsizetype> sheetPositions;   // where each BOUNDSHEET's offset is written, the new one last
    // The globals start at stream offset 0, so g.size() is the absolute position EXTSST needs.
    const auto emitSst = [&] { g += SstRecords(strings, refs, quint32(g.size())); };
    const auto boundsheet = [&](const QByteArray &data) {
        // The offset field sits right after the record's 4-byte header. BOUNDSHEETs are emitted in
        // m_sheets order and then the new one, so sheetPositions[i] belongs to m_sheets[i].
        sheetPositions << g.size() + 4;
        Record(g, BOUNDSHEET, data);
    };
    for (int i = 0; i < m_globals.size(); ++i) {
        const XlsRecord &r = m_globals[i];
        // The old SST with its CONTINUEs, and its EXTSST, is replaced by the rebuilt one. A
        // workbook without an SST gets one just before its EOF.
        if (i == sst) {
            emitSst();
            while (i + 1 < m_globals.size() && m_globals[i + 1].type == CONTINUE) ++i;
            continue;
        }
        if (r.type == EXTSST) continue;
        if (i == eof && sst < 0) emitSst();
        QByteArray d = r.data;
        switch (r.type) {
        case WINDOW1:
            if (d.size() >= 16) {
                // WINDOW1: the active tab at byte 10 and the selected count at 14.
                put16(d, 10, newIndex);   // the active sheet
                put16(d, 14, 1);          // one sheet selected
            }
            break;
        case SUPBOOK:   // the workbook's own: its sheet count
            // Only a 4-byte SUPBOOK marked 0x0401 gets its sheet count raised.
            if (d.size() == 4 && get16(d, 2) == 0x0401) put16(d, 0, quint16(newIndex + 1));
            break;
        case TABID: {
            quint16 top = 0;
            // Adds a tab id one above the largest, unless the record would outgrow kMaxRecordData.
            for (qsizetype p = 0; p + 2 <= d.size(); p += 2) top = std::max(top, get16(d, p));
            if (d.size() + 2 <= kMaxRecordData) d += le16(quint16(top + 1));
            break;
        }
        case PALETTE:
            // Overwrites that slot's red, green and blue when the record holds it. The fourth byte
            // stays.
            if (add.paletteSlot >= 0 && 2 + 4 * (add.paletteSlot + 1) <= d.size()) {
                d[2 + 4 * add.paletteSlot] = char((add.paletteRgb >> 16) & 0xFF);
                d[3 + 4 * add.paletteSlot] = char((add.paletteRgb >> 8) & 0xFF);
                d[4 + 4 * add.paletteSlot] = char(add.paletteRgb & 0xFF);
            }
            break;
        default: break;
        }
        if (r.type == BOUNDSHEET) boundsheet(d);
        else Record(g, r.type, d);

        // New records go right after the last of their kind, so they take the indices after the
        // existing ones.
        if (i == lastFont)
            for (const QByteArray &f : add.fonts) Record(g, FONT, f);
        if (i == lastFormat)
            for (const QByteArray &f : add.formats) Record(g, FORMAT, f);
        if (i == lastXf)
            for (const QByteArray &x : add.xfs) Record(g, XF, x);
        // With no PALETTE to edit, a full 56-colour one is built from the default or read colours
        // with the slot replaced, and placed after the style records.
        if (i == afterStyles && palette < 0 && add.paletteSlot >= 0) {
            QByteArray p = le16(56);
            for (int c = 0; c < 56; ++c) {
                const quint32 rgb = c == add.paletteSlot ? add.paletteRgb : m_palette[size_t(c)];
                p += char((rgb >> 16) & 0xFF);
                p += char((rgb >> 8) & 0xFF);
                p += char(rgb & 0xFF);
                p += char(0);
            }
            Record(g, PALETTE, p);
        }
        if (i == lastSheet) {
            // The offset is a placeholder patched once the sheets are laid out.
            QByteArray b = le32(0) + QByteArray(2, '\0');   // visible worksheet
            const QString name = add.sheetName.left(31);
            // The name is cut to 31 characters and written wide (flag 0x01) with a 1-byte length.
            b += char(name.size());
            b += char(0x01);
            for (const QChar c : name) b += le16(c.unicode());
            boundsheet(b);
        }
    }

    // The sheets follow in the order they had, then the new one.
    QVector<int> order(m_sheets.size());
    for (int i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) { return m_sheets[a].offset < m_sheets[b].offset; });
    QByteArray out = g;
    for (const int i : order) {
        const Sheet &s = m_sheets[i];
        const quint32 at = quint32(out.size());
        // The sheet's new stream position goes into its BOUNDSHEET's offset field.
        put32(out, sheetPositions[i], at);
        QByteArray bytes = s.bytes;
        const quint32 shift = at - s.offset;   // modulo 2^32: a sheet may also move back
        // INDEX: the stream positions of DEFCOLWIDTH and of every DBCELL.
        for (const qsizetype d : s.indexes) {
            // The length comes from the record header, 2 bytes before the data. Zero entries stay
            // zero. A sheet moved from 5000 to 6200 has shift 1200, so a DBCELL at 7000 becomes
            // 8200.
            const quint16 len = get16(bytes, d - 2);
            for (qsizetype p = d + 12; p + 4 <= d + len; p += 4)
                if (const quint32 v = get32(bytes, p)) put32(bytes, p, v + shift);
        }
        // Only the new sheet is selected.
        for (const qsizetype d : s.windows) put16(bytes, d, get16(bytes, d) & ~quint16(0x0600));
        out += bytes;
    }
    // The new sheet starts where the old sheets end. It is appended unchanged, so any stream
    // positions inside it must already assume that start.
    put32(out, sheetPositions.last(), quint32(out.size()));
    out += add.sheet;
    return out;
}

void XlsWorkbook::write(const QString &path, QByteArray workbookStream) const
{
    // Every other entry is kept as read. Only the workbook stream's content is replaced.
    XlsCompoundFile::Container c = m_container;
    c.entries[m_streamEntry].data = std::move(workbookStream);
    c.sectorShift = 9;   // 512-byte sectors: the ones every reader takes
    XlsCompoundFile::Write(path, c);
}
