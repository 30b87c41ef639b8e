#pragma once
#include "ZipReader.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

// An existing .xlsx workbook that gets one more sheet. Reads the package
// (the workbook part is found through the package's relationships, never
// assumed) and works out the parts that change: the workbook part (the new
// sheet after the others, made the active one), its relationships, the
// content types and the styles (the export's formats appended after the
// workbook's own). Every other part is copied as it is stored; a sheet
// that shows itself selected is rewritten only in its sheet views, so the
// workbook does not open with two sheets grouped.
class XlsxWorkbook {
public:
    // The cell formats of the export as indexes into the workbook's cellXfs
    // (by XlsxWriter::Style), and the number formats they use.
    struct Styles {
        int xf[6] = {0, 1, 2, 3, 4, 5};
        int dateFormat = 164, dateTimeFormat = 165;
    };
    struct Part {
        QByteArray name;
        QByteArray content;
    };

    // Reads the package. Raises ZvError ("您所打开的EXCEL文件有误,不能识别"
    // and the file name) when the file is not a workbook that can be added
    // to: not a zip, encrypted, damaged, or without a workbook part.
    void open(const QString &path);
    const QString &path() const { return m_path; }
    // The names of the workbook's sheets, in order.
    const QStringList &sheetNames() const { return m_sheetNames; }
    // For reading the cells (SheetReader): the zip entry of each sheet's
    // part (-1 when the package lacks it), of the shared strings and of the
    // styles (-1 when there are none).
    const QVector<int> &sheetEntries() const { return m_sheetEntries; }
    int sharedStringsEntry() const { return m_sharedStringsEntry; }
    int stylesEntry() const { return m_stylesEntry; }
    bool dates1904() const { return m_dates1904; }

    // Works out the changed parts for a new sheet of that name.
    void prepare(const QString &sheetName);
    ZipReader &zip() { return m_zip; }
    // Entries whose content is replaced, by index.
    const QHash<int, QByteArray> &replaced() const { return m_replaced; }
    // Sheets whose sheet views lose their selection, by entry index.
    const QSet<int> &selectedSheets() const { return m_selected; }
    // Parts that are new besides the sheet (a styles part when there was
    // none).
    const QVector<Part> &addedParts() const { return m_added; }
    const QByteArray &sheetPart() const { return m_sheetPart; }
    // The namespaces of the workbook (transitional or strict).
    const QByteArray &mainNamespace() const { return m_mainNs; }
    const QByteArray &relationshipNamespace() const { return m_relNs; }
    const Styles &styles() const { return m_styles; }

    // Where the head of a sheet part ends (after its sheet views, or where
    // its rows begin), given its first bytes; -1 when more is needed.
    static qsizetype SheetHeadEnd(const QByteArray &xml);
    // Takes the selection off every sheet view in a sheet's head; true when
    // there was one.
    static bool UnselectSheetViews(QByteArray &head, const QByteArray &mainNs);
    // The part a relationship's target names, from the part that holds the
    // relationship ("" for the package).
    static QByteArray ResolvePart(const QByteArray &source, const QString &target);
    // The styles part with the export's formats appended; *styles gets
    // their indexes.
    static QByteArray AppendStyles(const QByteArray &xml, const QByteArray &mainNs, Styles *styles);

    // Raises the refusal for this workbook.
    [[noreturn]] void refuse(const QString &detail) const;

private:
    struct Relationship {
        QString id, type, target;
        bool external = false;
        QByteArray part;   // resolved target
    };
    QVector<Relationship> readRelationships(const QByteArray &relsPart, const QByteArray &source, bool *present);
    QByteArray readPart(int index);
    bool sheetSelected(int index);

    QString m_path;
    ZipReader m_zip;
    QByteArray m_mainNs, m_relNs;
    QByteArray m_workbookPart, m_workbookRelsPart;
    int m_workbookEntry = -1, m_workbookRelsEntry = -1, m_contentTypesEntry = -1, m_stylesEntry = -1;
    QByteArray m_workbookXml, m_workbookRelsXml, m_contentTypesXml;
    QVector<Relationship> m_workbookRels;
    QStringList m_sheetNames;
    QVector<int> m_sheetEntries;
    int m_sharedStringsEntry = -1;
    bool m_dates1904 = false;
    quint32 m_maxSheetId = 0;

    QHash<int, QByteArray> m_replaced;
    QSet<int> m_selected;
    QVector<Part> m_added;
    QByteArray m_sheetPart;
    Styles m_styles;
};
