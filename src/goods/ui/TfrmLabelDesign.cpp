/*
 * A dialog edits the label layout file through spin boxes held in m_spins by name. Sheet values
 * are stored under their label text, field values under "key/part", and field visibility in the
 * check boxes of m_visible. showLayout copies m_layout into the widgets and readLayout copies them
 * back. Every change reads the whole form and redraws one sample label with the sheet renderer,
 * and saving writes the file. m_updating stops the widgets' change signals from redrawing while
 * showLayout sets them one by one.
 */
#include "TfrmLabelDesign.h"

#include "core/MessageService.h"
#include "goods/LabelSheet.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The scale of the sample picture: a 40 mm label is drawn 240 pixels wide before any shrinking to
// fit.
constexpr double kSampleDotsPerMm = 6.0;

// Both lists are in the same order as the arrays in showLayout; the eight sheet values fill grid
// rows 0 to 3, two per row.
const char *const kSheetValues[] = {"标签宽", "标签高", "纸张宽", "纸张高", "左边距", "上边距", "横向间距", "纵向间距"};
const char *const kFieldValues[] = {"左", "上", "宽", "高", "字号"};

} // namespace

TfrmLabelDesign::TfrmLabelDesign(const QString &layoutPath, QWidget *parent)
    : QDialog(parent), m_path(layoutPath)
{
    setObjectName(QStringLiteral("frmLabelDesign"));
    setWindowTitle(QStringLiteral("设计标签"));
    QString error;
    m_layout = LabelLayout::Load(layoutPath, &error);
    // A damaged file is reported, and its default layout is edited instead.
    if (!error.isEmpty()) Messages().error(error);

    auto spinBox = [this](const QString &name, double max, int decimals = 1) {
        auto *s = new QDoubleSpinBox(this);
        s->setObjectName(name);
        s->setRange(0, max);
        s->setDecimals(decimals);
        // Boxes with decimals step by 0.5. The suffix shows points for names ending in 字号 and
        // millimetres otherwise.
        s->setSingleStep(decimals ? 0.5 : 1);
        s->setSuffix(name.endsWith(QStringLiteral("字号")) ? QStringLiteral(" 磅") : QStringLiteral(" 毫米"));
        m_spins.insert(name, s);
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] {
            if (!m_updating) refreshSample();
        });
        return s;
    };

    auto *sheetBox = new QGroupBox(QStringLiteral("标签与纸张"), this);
    auto *sg = new QGridLayout(sheetBox);
    int i = 0;
    for (const char *v : kSheetValues) {
        const QString name = QString::fromUtf8(v);
        // Two values per row: value 5 goes to row 2, with its label in column 2 and its box in
        // column 3.
        sg->addWidget(new QLabel(name + QStringLiteral("：")), i / 2, (i % 2) * 2);
        sg->addWidget(spinBox(name, 2000), i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    m_sheetInfo = new QLabel(this);
    sg->addWidget(m_sheetInfo, 4, 0, 1, 4);

    auto *fieldBox = new QGroupBox(QStringLiteral("标签项目"), this);
    auto *fg = new QGridLayout(fieldBox);
    fg->addWidget(new QLabel(QStringLiteral("项目")), 0, 0);
    int c = 1;
    for (const char *v : kFieldValues) fg->addWidget(new QLabel(QString::fromUtf8(v)), 0, c++);
    int row = 1;
    // The field rows are built from the fields of the loaded layout, keyed by field key.
    for (const LabelField &f : m_layout.fields) {
        auto *box = new QCheckBox(f.key, this);
        m_visible.insert(f.key, box);
        connect(box, &QCheckBox::toggled, this, [this] {
            if (!m_updating) refreshSample();
        });
        fg->addWidget(box, row, 0);
        c = 1;
        for (const char *v : kFieldValues) {
            const QString part = QString::fromUtf8(v);
            // Font sizes go up to 72; field positions and sizes go up to 500.
            fg->addWidget(spinBox(f.key + QLatin1Char('/') + part, part == QStringLiteral("字号") ? 72 : 500), row, c++);
        }
        ++row;
    }

    m_sample = new QLabel(this);
    m_sample->setAlignment(Qt::AlignCenter);
    m_sample->setMinimumSize(420, 300);
    m_sample->setStyleSheet(QStringLiteral("background: #a0a0a0;"));

    m_save = new QPushButton(QStringLiteral("保存(&S)"), this);
    m_default = new QPushButton(QStringLiteral("默认格式(&D)"), this);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_default);
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);

    auto *left = new QVBoxLayout;
    left->addWidget(sheetBox);
    left->addWidget(fieldBox);
    left->addStretch(1);
    auto *top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(m_sample, 1);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addLayout(buttons);

    connect(m_save, &QPushButton::clicked, this, [this] {
        // The dialog closes only when the file was written.
        if (saveLayout()) accept();
    });
    connect(m_default, &QPushButton::clicked, this, [this] {
        // The default layout shows in the form but is written only on Save.
        m_layout = LabelLayout::Default();
        showLayout();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    showLayout();
}

void TfrmLabelDesign::showLayout()
{
    // Without this flag, each setValue below would redraw the sample; a single refresh follows at
    // the end.
    m_updating = true;
    const double sheet[] = {m_layout.label.width(), m_layout.label.height(), m_layout.sheet.width(),
                            m_layout.sheet.height(), m_layout.marginLeft, m_layout.marginTop, m_layout.gapX,
                            m_layout.gapY};
    int i = 0;
    for (const char *v : kSheetValues) m_spins.value(QString::fromUtf8(v))->setValue(sheet[i++]);
    for (const LabelField &f : m_layout.fields) {
        m_visible.value(f.key)->setChecked(f.visible);
        const double values[] = {f.rect.x(), f.rect.y(), f.rect.width(), f.rect.height(), f.fontPt};
        i = 0;
        for (const char *v : kFieldValues)
            m_spins.value(f.key + QLatin1Char('/') + QString::fromUtf8(v))->setValue(values[i++]);
    }
    m_updating = false;
    refreshSample();
}

void TfrmLabelDesign::readLayout()
{
    auto v = [this](const QString &name) { return m_spins.value(name)->value(); };
    // Label sizes, sheet sizes and font sizes are kept at 1 or more whatever the boxes show. This
    // way the column counts, row counts and text sizes start from positive values.
    m_layout.label = QSizeF(qMax(1.0, v(QStringLiteral("标签宽"))), qMax(1.0, v(QStringLiteral("标签高"))));
    m_layout.sheet = QSizeF(qMax(1.0, v(QStringLiteral("纸张宽"))), qMax(1.0, v(QStringLiteral("纸张高"))));
    m_layout.marginLeft = v(QStringLiteral("左边距"));
    m_layout.marginTop = v(QStringLiteral("上边距"));
    m_layout.gapX = v(QStringLiteral("横向间距"));
    m_layout.gapY = v(QStringLiteral("纵向间距"));
    for (LabelField &f : m_layout.fields) {
        const QString k = f.key + QLatin1Char('/');
        f.visible = m_visible.value(f.key)->isChecked();
        f.rect = QRectF(v(k + QStringLiteral("左")), v(k + QStringLiteral("上")), v(k + QStringLiteral("宽")),
                        v(k + QStringLiteral("高")));
        f.fontPt = qMax(1.0, v(k + QStringLiteral("字号")));
    }
}

void TfrmLabelDesign::refreshSample()
{
    readLayout();
    // Only paintLabel is used, so the renderer gets just the sample item and a single position.
    const LabelSheet::Renderer r(m_layout, {LabelSheet::SampleItem()}, {0});
    QImage img(qRound(m_layout.label.width() * kSampleDotsPerMm), qRound(m_layout.label.height() * kSampleDotsPerMm),
               QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        r.paintLabel(p, LabelSheet::SampleItem(), kSampleDotsPerMm);
        // The fields' frames, as a guide.
        p.setPen(QPen(QColor(0, 120, 215), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        for (const LabelField &f : m_layout.fields)
            if (f.visible)
                p.drawRect(QRectF(f.rect.x() * kSampleDotsPerMm, f.rect.y() * kSampleDotsPerMm,
                                  f.rect.width() * kSampleDotsPerMm, f.rect.height() * kSampleDotsPerMm));
    }
    QPixmap pix = QPixmap::fromImage(img);
    // 16 pixels of room are kept around the picture; the picture is only shrunk to fit, never
    // enlarged.
    const QSize room = m_sample->size() - QSize(16, 16);
    if (pix.width() > room.width() || pix.height() > room.height())
        pix = pix.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_sample->setPixmap(pix);
    m_sheetInfo->setText(QStringLiteral("每张纸 %1 列 × %2 行，共 %3 个标签")
                             .arg(m_layout.columns())
                             .arg(m_layout.rows())
                             .arg(m_layout.perSheet()));
}

bool TfrmLabelDesign::saveLayout()
{
    readLayout();
    QString error;
    // On failure the message is shown and the dialog stays open.
    if (!m_layout.save(m_path, &error)) {
        Messages().error(error);
        return false;
    }
    return true;
}
