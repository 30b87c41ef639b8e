/*
 * Places price labels on a sheet and keeps their layout in a JSON file. The number of labels per
 * sheet comes from fitting label size plus gaps into the sheet minus twice the margins, and
 * positionOrigin turns a running label index into a place on the sheet. fromJson starts from
 * Default and overrides only values that pass its checks, so a partial file still gives a usable
 * layout. Load falls back to Default when the file is unreadable or unparsable, and save writes
 * through QSaveFile, so the old file stays until commit.
 */
#include "LabelLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <cmath>

namespace {

// n items need n*item + (n-1)*gap of space, hence floor((space+gap)/(item+gap)). For example,
// space 100, item 40 and gap 2 give floor(102/42) = 2. The 1e-9 keeps an exact fit from rounding
// down, and the result is never below 1.
int fit(double space, double item, double gap)
{
    if (item <= 0) return 1;
    return qMax(1, int(std::floor((space + gap + 1e-9) / (item + gap))));
}

QJsonArray rectJson(const QRectF &r) { return {r.x(), r.y(), r.width(), r.height()}; }
QRectF rectOf(const QJsonValue &v, const QRectF &fallback)
{
    const QJsonArray a = v.toArray();
    if (a.size() != 4) return fallback;
    return QRectF(a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble());
}

} // namespace

int LabelLayout::columns() const { return fit(sheet.width() - 2 * marginLeft, label.width(), gapX); }
int LabelLayout::rows() const { return fit(sheet.height() - 2 * marginTop, label.height(), gapY); }

QPointF LabelLayout::positionOrigin(int index) const
{
    // The index restarts for each sheet, and labels fill row by row. For example, with 3 columns,
    // onSheet 4 gives col 1 and row 1.
    const int onSheet = index % perSheet();
    const int col = onSheet % columns(), row = onSheet / columns();
    return QPointF(marginLeft + col * (label.width() + gapX), marginTop + row * (label.height() + gapY));
}

LabelField *LabelLayout::field(const QString &key)
{
    // Returns the first field with the key, or null. fromJson relies on the null to skip unknown
    // keys.
    for (auto &f : fields)
        if (f.key == key) return &f;
    return nullptr;
}

const LabelField *LabelLayout::field(const QString &key) const
{
    for (const auto &f : fields)
        if (f.key == key) return &f;
    return nullptr;
}

LabelLayout LabelLayout::Default()
{
    LabelLayout l;
    l.fields = {
        {QStringLiteral("名称"), true, QRectF(2, 1.5, 36, 6), 9, QString()},
        {QStringLiteral("条形码"), true, QRectF(2, 8, 36, 14), 7, QString()},
        {QStringLiteral("零售价"), true, QRectF(2, 23, 36, 5.5), 10, QStringLiteral("￥")},
        {QStringLiteral("编号"), false, QRectF(2, 23, 16, 5.5), 6, QString()},
    };
    return l;
}

QString LabelLayout::FilePath(const QString &appPath)
{
    return QDir(appPath).filePath(QStringLiteral("Param/label-layout.json"));
}

QJsonObject LabelLayout::toJson() const
{
    QJsonArray fs;
    for (const auto &f : fields)
        fs.append(QJsonObject{{QStringLiteral("key"), f.key}, {QStringLiteral("visible"), f.visible},
                              {QStringLiteral("rect"), rectJson(f.rect)}, {QStringLiteral("fontPt"), f.fontPt},
                              {QStringLiteral("prefix"), f.prefix}});
    // The "format" tag is written, but fromJson never checks it.
    return {{QStringLiteral("format"), QStringLiteral("zvpos-label-1")},
            {QStringLiteral("label"), QJsonArray{label.width(), label.height()}},
            {QStringLiteral("sheet"), QJsonArray{sheet.width(), sheet.height()}},
            {QStringLiteral("margins"), QJsonArray{marginLeft, marginTop}},
            {QStringLiteral("gaps"), QJsonArray{gapX, gapY}},
            {QStringLiteral("fields"), fs}};
}

LabelLayout LabelLayout::fromJson(const QJsonObject &o)
{
    LabelLayout l = Default();
    // Writes both outputs only for an array of exactly two non-negative numbers. Otherwise the
    // current values stay.
    auto pair = [&](const char *key, double *a, double *b) {
        const QJsonArray v = o.value(QString::fromUtf8(key)).toArray();
        if (v.size() == 2 && v[0].toDouble() >= 0 && v[1].toDouble() >= 0) {
            *a = v[0].toDouble();
            *b = v[1].toDouble();
        }
    };
    // Label and sheet sizes go through temporaries so that a zero size, which pair accepts, cannot
    // replace them. Margins and gaps may be zero.
    double w = l.label.width(), h = l.label.height();
    pair("label", &w, &h);
    if (w > 0 && h > 0) l.label = QSizeF(w, h);
    w = l.sheet.width();
    h = l.sheet.height();
    pair("sheet", &w, &h);
    if (w > 0 && h > 0) l.sheet = QSizeF(w, h);
    pair("margins", &l.marginLeft, &l.marginTop);
    pair("gaps", &l.gapX, &l.gapY);
    // Only fields named by Default are updated, matched by key. The field set and its order
    // therefore always stay Default's.
    for (const QJsonValue &v : o.value(QStringLiteral("fields")).toArray()) {
        const QJsonObject f = v.toObject();
        LabelField *target = l.field(f.value(QStringLiteral("key")).toString());
        if (!target) continue;
        target->visible = f.value(QStringLiteral("visible")).toBool(target->visible);
        target->rect = rectOf(f.value(QStringLiteral("rect")), target->rect);
        // A font size must be positive. Visible and prefix keep their current values when absent
        // or of another type.
        const double pt = f.value(QStringLiteral("fontPt")).toDouble(target->fontPt);
        if (pt > 0) target->fontPt = pt;
        target->prefix = f.value(QStringLiteral("prefix")).toString(target->prefix);
    }
    return l;
}

LabelLayout LabelLayout::Load(const QString &path, QString *error)
{
    QFile f(path);
    // A missing file is not an error: Default is returned and *error is left unset.
    if (!f.exists()) return Default();
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("标签格式文件无法读取：") + path;
        return Default();
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        if (error) *error = QStringLiteral("标签格式文件已经损坏：") + path;
        return Default();
    }
    return fromJson(doc.object());
}

bool LabelLayout::save(const QString &path, QString *error) const
{
    // The result of mkpath is ignored; a failure shows up when the file is opened.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(toJson()).toJson()) < 0 || !f.commit()) {
        if (error) *error = QStringLiteral("标签格式文件无法保存：") + path;
        return false;
    }
    return true;
}
