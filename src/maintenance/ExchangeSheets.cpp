#include "maintenance/ExchangeSheets.h"

#include "db/ZvError.h"
#include "spreadsheets/SheetReader.h"

namespace exchange {

namespace {

ExchangeCell toExchangeCell(const SheetCell &c)
{
    ExchangeCell e;
    switch (c.kind) {
    case SheetCell::Empty: break;
    case SheetCell::Text: e.kind = ExchangeCell::Text; e.text = c.text; break;
    case SheetCell::Number:
    case SheetCell::Date: e.kind = ExchangeCell::Number; e.number = c.number; break;
    }
    return e;
}

} // namespace

// Opens a workbook; a text file is no exchange workbook.
void openWorkbook(SheetReader &reader, const QString &path)
{
    reader.open(path);
    if (reader.kind() == SheetReader::Kind::Csv) throw ZvError(SheetReader::UnreadableMessage(path));
}

QVector<ExchangeSheet> ReadWorkbook(const QString &path)
{
    SheetReader reader;
    openWorkbook(reader, path);
    QVector<ExchangeSheet> book;
    for (int i = 0; i < reader.sheetNames().size(); ++i) {
        ExchangeSheet s;
        s.name = reader.sheetNames().at(i);
        for (const SheetRow &row : reader.rows(i)) {
            // Rows without a value are left out by the reader; they are
            // put back empty, so that a row keeps its number in the sheet.
            while (s.rows.size() < row.number - 1) s.rows.push_back({});
            QVector<ExchangeCell> cells;
            cells.reserve(row.cells.size());
            for (const SheetCell &c : row.cells) cells << toExchangeCell(c);
            s.rows.push_back(std::move(cells));
        }
        book << s;
    }
    return book;
}

QStringList WorkbookSheetNames(const QString &path)
{
    SheetReader reader;
    openWorkbook(reader, path);
    return reader.sheetNames();
}

} // namespace exchange
