/*
 * A modal dialog picks the print mode, a fixed count and a number of positions to skip, and keeps
 * all three as texts; PrintLabels then runs the whole print. Input is checked twice: the event
 * filter lets only ASCII digits be typed into the two edits, and confirm validates their values
 * before accepting. PrintLabels turns the mode text back into a LabelMode and loads the goods and
 * the layout. It then checks the label count and the sheet count, builds the positions, and hands
 * everything to the preview dialog.
 */
#include "TfrmBarPrint.h"

#include "TfrmLabelPreview.h"
#include "core/TDM.h"
#include "core/ui/WindowHelpers.h"
#include "framework/ui/FormServices.h"
#include "goods/LabelLayout.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmBarPrint::TfrmBarPrint(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBarPrint"));
    setWindowTitle(QStringLiteral("标签打印"));
    setModal(true);
    m_single = new QRadioButton(QStringLiteral("打印单个标签"), this);
    m_byStock = new QRadioButton(QStringLiteral("按库存量打印"), this);
    m_fixed = new QRadioButton(QStringLiteral("指定打印数量："), this);
    m_single->setChecked(true);
    auto *group = new QButtonGroup(this);
    group->addButton(m_single);
    group->addButton(m_byStock);
    group->addButton(m_fixed);
    m_countEdit = new QLineEdit(QStringLiteral("0"), this);
    m_skipEdit = new QLineEdit(QStringLiteral("0"), this);
    // One key filter serves both edits.
    for (QLineEdit *e : {m_countEdit, m_skipEdit}) {
        zv::SetNoInputMethod(e, true);
        e->installEventFilter(this);
    }
    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_ok->setDefault(true);

    auto *grid = new QGridLayout;
    grid->addWidget(m_single, 0, 0, 1, 2);
    grid->addWidget(m_byStock, 1, 0, 1, 2);
    grid->addWidget(m_fixed, 2, 0);
    grid->addWidget(m_countEdit, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("跳过位数：")), 3, 0);
    grid->addWidget(m_skipEdit, 3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(m_fixed, &QRadioButton::toggled, this, [this](bool on) {
        if (on) zvui::FocusAndSelect(m_countEdit);
    });
    connect(m_ok, &QPushButton::clicked, this, &TfrmBarPrint::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &TfrmBarPrint::reject);
}

bool TfrmBarPrint::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_countEdit || watched == m_skipEdit)) {
        auto *k = static_cast<QKeyEvent *>(event);
        const QString t = k->text();
        const bool control = k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter
                             || k->key() == Qt::Key_Escape;
        // Only digits are typed into the fields.
        if (!control && !t.isEmpty() && t.at(0).isPrint() && !(t.size() == 1 && t.at(0).isDigit()
                                                                && t.at(0).unicode() < 0x80))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmBarPrint::reject()
{
    // Closing the dialog in any way other than confirming, including Esc or the close button,
    // leaves the mode as cancelled.
    m_mode = QStringLiteral("-1");
    QDialog::reject();
}

void TfrmBarPrint::confirm()
{
    auto refuse = [](QLineEdit *e, const QString &message) {
        Messages().error(message);
        zvui::FocusAndSelect(e);
    };
    const QString count = m_countEdit->text().trimmed();
    const QString skip = m_skipEdit->text().trimmed();
    // The count is checked only when the fixed mode is chosen; otherwise it is reported as "0".
    if (m_fixed->isChecked()) {
        bool ok = false;
        const int n = count.toInt(&ok);
        if (count.isEmpty()) return refuse(m_countEdit, QStringLiteral("[指定打印数量]不能为空,请您重新输入"));
        if (!ok) return refuse(m_countEdit, QStringLiteral("[指定打印数量]输入的格式有误,必须为数字型,请您重新输入"));
        if (n <= 0) return refuse(m_countEdit, QStringLiteral("[指定打印数量]不能小于或是等于0,请您重新输入"));
    }
    bool ok = false;
    // toInt also fails when the value overflows an int, so 99999999999 is refused as malformed.
    const int s = skip.toInt(&ok);
    if (skip.isEmpty()) return refuse(m_skipEdit, QStringLiteral("[跳过位数]不能为空,请您重新输入"));
    if (!ok) return refuse(m_skipEdit, QStringLiteral("[跳过位数]输入的格式有误,必须为数字型,请您重新输入"));
    if (s < 0) return refuse(m_skipEdit, QStringLiteral("[跳过位数]不能小于0,请您重新输入"));
    // These texts match LabelMode's values, so PrintLabels can cast them back.
    m_mode = m_fixed->isChecked() ? QStringLiteral("2") : m_byStock->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    m_count = m_fixed->isChecked() ? count : QStringLiteral("0");
    m_skip = skip;
    accept();
}

void TfrmBarPrint::PrintLabels(QWidget *parent, const SqlFragment &where, const QString &order)
{
    TfrmBarPrint dlg(parent);
    dlg.exec();
    const int mode = dlg.printMode().toInt();
    // A cancelled dialog ends the print here, before anything is read.
    if (mode < 0) return;
    QList<LabelItem> items;
    // If loading the goods fails, nothing more is done.
    if (!zvui::Guarded([&] { items = LabelSheet::LoadItems(DM().db(), where, order); })) return;
    QString error;
    const LabelLayout layout = LabelLayout::Load(LabelLayout::FilePath(DM().Zelvorin1.Sys_AppPath()), &error);
    // A damaged layout file is reported, but printing goes on with the default layout that Load
    // returns.
    if (!error.isEmpty()) Messages().error(error);
    // Both texts were checked by confirm, so they convert cleanly; the fixed count stays 0 outside
    // the fixed mode.
    const int fixed = dlg.fixedCount().toInt(), skip = dlg.skipCount().toInt();
    // A sheet of millions of labels (by stock over the whole archive) is
    // refused rather than laid out in memory; a long one is asked about.
    const qint64 count = LabelSheet::PositionCount(items, LabelMode(mode), fixed, skip);
    if (count > LabelSheet::kMaxLabels) {
        Messages().error(QStringLiteral("标签数量太多(%1个)，请缩小查询范围后再打印").arg(count));
        return;
    }
    // Ceiling division: 25 labels at 20 per sheet makes 2 sheets.
    const qint64 sheets = (count + layout.perSheet() - 1) / layout.perSheet();
    if (sheets > 1000
        && !Messages().question(
            QStringLiteral("标签约有%1页，排版和输出需要较长时间，您确定要继续么？").arg(sheets)))
        return;
    // The positions are built only after both limits have passed.
    const QList<int> positions = LabelSheet::Positions(items, LabelMode(mode), fixed, skip);
    TfrmLabelPreview preview(layout, items, positions, parent);
    preview.exec();
}
