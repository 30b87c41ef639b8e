#pragma once
#include <QJsonObject>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

// The layout of the goods labels, kept in "Param/label-layout.json" under
// the program home: the label size, the sheet the labels sit on and the
// fields of a label. All lengths are millimetres; font sizes are points.
struct LabelField {
    QString key;          // "名称", "条形码", "零售价", "编号"
    bool visible = true;
    QRectF rect;          // within the label
    double fontPt = 8;    // text size (for the bar code: the code under the bars)
    QString prefix;       // text before the value ("￥")
};

struct LabelLayout {
    QSizeF label{40, 30};
    QSizeF sheet{210, 297};
    double marginLeft = 5, marginTop = 5;
    double gapX = 2, gapY = 2;
    QList<LabelField> fields;

    // Labels across and down a sheet (at least 1 each).
    int columns() const;
    int rows() const;
    int perSheet() const { return columns() * rows(); }
    // The top-left corner of position `index` (0-based) on its sheet.
    QPointF positionOrigin(int index) const;

    LabelField *field(const QString &key);
    const LabelField *field(const QString &key) const;

    // 40 x 30 mm labels on A4: name, bar code and price.
    static LabelLayout Default();
    // The file of the program home.
    static QString FilePath(const QString &appPath);
    // Reads a layout; a missing file gives the default, a damaged one the
    // default and *error.
    static LabelLayout Load(const QString &path, QString *error = nullptr);
    // Writes the layout (through a temporary file); false and *error on failure.
    bool save(const QString &path, QString *error = nullptr) const;

    QJsonObject toJson() const;
    static LabelLayout fromJson(const QJsonObject &o);
};
