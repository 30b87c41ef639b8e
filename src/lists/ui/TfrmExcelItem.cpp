/*
 * Builds the export dialog: an export mode, an optional row of saved templates and a wrapping
 * check list of the column captions, all ticked at first. The list is laid out as a grid of equal
 * cells: fitGrid recomputes the cell from the viewport's width when the dialog is shown and on
 * every viewport resize, and a cell is never narrower than the widest caption. Templates are read
 * and written through ExportTemplates under the list's name. Choosing a name ticks its saved
 * columns. Saving stores the ticked columns and reloads the names with the saved one shown.
 * Deleting asks first. The answer becomes the confirmed value only when at least one column is
 * ticked; " 退出 " and closing leave it at the closed value.
 */
#include "TfrmExcelItem.h"

#include "core/MessageService.h"
#include "core/ui/WindowHelpers.h"
#include "lists/ExportTemplates.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

TfrmExcelItem::TfrmExcelItem(const QStringList &captions, ExportTemplates *templates, const QString &listName,
                             const QString &table, QWidget *parent)
    : QDialog(parent), m_templates(templates), m_listName(listName), m_table(table)
{
    setObjectName(QStringLiteral("TfrmExcelItem"));
    setWindowTitle(QStringLiteral("Excel - 导出模式及项目选择"));
    setModal(true);

    auto *modeGroup = new QGroupBox(QStringLiteral("导出模式："), this);
    RadioNew = new QRadioButton(QStringLiteral("导出到新的EXCEL文件中(&N)"), modeGroup);
    RadioNew->setObjectName(QStringLiteral("RadioNew"));
    RadioNew->setChecked(true);
    RadioExisting = new QRadioButton(QStringLiteral("导出到已存在的EXCEL文件中(&O)"), modeGroup);
    RadioExisting->setObjectName(QStringLiteral("RadioExisting"));
    auto *modeLayout = new QVBoxLayout(modeGroup);
    modeLayout->addWidget(RadioNew);
    modeLayout->addWidget(RadioExisting);
    // Ctrl+N mirrors the &N mnemonic of the first mode and ticks it.
    auto *ctrlN = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    connect(ctrlN, &QShortcut::activated, RadioNew, [this] { RadioNew->setChecked(true); });
    // Alt+O is also "确定(&O)": the mode has Ctrl+O of its own.
    auto *ctrlO = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    connect(ctrlO, &QShortcut::activated, RadioExisting, [this] { RadioExisting->setChecked(true); });

    TemplateGroup = new QGroupBox(QStringLiteral("导出模板："), this);
    TemplateBox = new QComboBox(TemplateGroup);
    TemplateBox->setObjectName(QStringLiteral("TemplateBox"));
    TemplateBox->setEditable(true);
    // Typing a name never adds it to the drop-down; names enter it only through loadTemplateNames
    // after a successful save.
    TemplateBox->setInsertPolicy(QComboBox::NoInsert);
    TemplateBox->setMinimumWidth(200);
    BtnSaveTemplate = new QPushButton(QStringLiteral("保存模板(&S)"), TemplateGroup);
    BtnDeleteTemplate = new QPushButton(QStringLiteral("删除模板(&D)"), TemplateGroup);
    BtnSaveTemplate->setAutoDefault(false);
    BtnDeleteTemplate->setAutoDefault(false);
    auto *tplLayout = new QHBoxLayout(TemplateGroup);
    tplLayout->addWidget(TemplateBox, 1);
    tplLayout->addWidget(BtnSaveTemplate);
    tplLayout->addWidget(BtnDeleteTemplate);
    // The group is still built when templates is null, only hidden. The save and delete handlers
    // call m_templates without a check and rely on this hiding.
    TemplateGroup->setVisible(m_templates != nullptr);

    auto *itemGroup = new QGroupBox(QStringLiteral("导出项目："), this);
    ItemList = new QListWidget(itemGroup);
    ItemList->setObjectName(QStringLiteral("ItemList"));
    // Three columns, filled row by row.
    ItemList->setFlow(QListView::LeftToRight);
    ItemList->setWrapping(true);
    ItemList->setResizeMode(QListView::Adjust);
    ItemList->setUniformItemSizes(true);
    ItemList->setMinimumHeight(220);
    for (const QString &c : captions) {
        auto *item = new QListWidgetItem(c, ItemList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    // The first caption is made current, so the list has a current item when showEvent gives it
    // the focus.
    if (ItemList->count()) ItemList->setCurrentRow(0);
    // Three whole names side by side where the screen allows.
    ItemList->setMinimumWidth(std::min(3 * itemWidth() + ItemList->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16, 960));
    // The filter watches the viewport, because the viewport's width is what decides how many cells
    // fit on a line.
    ItemList->viewport()->installEventFilter(this);
    auto *itemLayout = new QVBoxLayout(itemGroup);
    itemLayout->addWidget(ItemList);

    BtnAll = new QPushButton(QStringLiteral("全选择(&A)"), this);
    BtnNone = new QPushButton(QStringLiteral("全不选(&F)"), this);
    BtnInvert = new QPushButton(QStringLiteral("反选择(&B)"), this);
    BtnOk = new QPushButton(QStringLiteral("确定(&O)"), this);
    BtnExit = new QPushButton(QStringLiteral("退出(&E)"), this);
    // Only 确定 may act as the default button, so Enter never selects all, selects none, inverts or
    // exits.
    for (QPushButton *b : {BtnAll, BtnNone, BtnInvert, BtnExit}) b->setAutoDefault(false);
    BtnOk->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BtnAll);
    buttons->addWidget(BtnNone);
    buttons->addWidget(BtnInvert);
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnExit);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(modeGroup);
    layout->addWidget(TemplateGroup);
    layout->addWidget(itemGroup, 1);
    layout->addLayout(buttons);
    resize(560, 440);

    // setAll's codes are 1 all, 0 none and 2 invert.
    connect(BtnAll, &QPushButton::clicked, this, [this] { setAll(1); });
    connect(BtnNone, &QPushButton::clicked, this, [this] { setAll(0); });
    connect(BtnInvert, &QPushButton::clicked, this, [this] { setAll(2); });
    connect(BtnOk, &QPushButton::clicked, this, &TfrmExcelItem::confirm);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(TemplateBox, &QComboBox::textActivated, this, &TfrmExcelItem::applyTemplate);
    connect(BtnSaveTemplate, &QPushButton::clicked, this, &TfrmExcelItem::saveTemplate);
    connect(BtnDeleteTemplate, &QPushButton::clicked, this, &TfrmExcelItem::deleteTemplate);
    // The names are loaded after the connections. loadTemplateNames leaves no entry chosen, and
    // textActivated fires only on the operator's choice, so no template is applied on opening.
    if (m_templates) loadTemplateNames();
}

void TfrmExcelItem::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The layout runs after the base showEvent, when the viewport has its real width.
    fitGrid();
    ItemList->setFocus(Qt::OtherFocusReason);
}

bool TfrmExcelItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ItemList->viewport() && event->type() == QEvent::Resize) fitGrid();
    return QDialog::eventFilter(watched, event);
}

int TfrmExcelItem::itemWidth() const
{
    // The widest name with its tick box: no name is cut.
    int widest = 0;
    for (int i = 0; i < ItemList->count(); ++i)
        widest = std::max(widest, ItemList->fontMetrics().horizontalAdvance(ItemList->item(i)->text()));
    // Room for the tick box (PM_IndicatorWidth) plus 20 px. Example: a widest caption of 100 px
    // with a 13 px indicator gives 133.
    return widest + ItemList->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 20;
}

void TfrmExcelItem::fitGrid()
{
    // Room for a vertical scroll bar, which the layout keeps free. A name
    // wider than a third of the list takes the room it needs (fewer names
    // then share a line).
    const int third = (ItemList->viewport()->width() - ItemList->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 8) / 3;
    const int w = std::max({60, third, itemWidth()});
    const QSize cell(w, ItemList->fontMetrics().height() + 8);
    // Each name is laid out in the whole cell (the list would otherwise
    // size every item as the first and cut the longer names).
    for (int i = 0; i < ItemList->count(); ++i) ItemList->item(i)->setSizeHint(cell - QSize(2, 0));
    ItemList->setGridSize(cell);
}

QStringList TfrmExcelItem::checkedColumns() const
{
    QStringList r;
    for (int i = 0; i < ItemList->count(); ++i)
        if (ItemList->item(i)->checkState() == Qt::Checked) r << ItemList->item(i)->text();
    return r;
}

QStringList TfrmExcelItem::uncheckedColumns() const
{
    QStringList r;
    for (int i = 0; i < ItemList->count(); ++i)
        if (ItemList->item(i)->checkState() != Qt::Checked) r << ItemList->item(i)->text();
    return r;
}

bool TfrmExcelItem::existingFileMode() const { return RadioExisting->isChecked(); }

void TfrmExcelItem::setAll(int mode)
{
    for (int i = 0; i < ItemList->count(); ++i) {
        QListWidgetItem *item = ItemList->item(i);
        // Invert turns ticked items off and turns every other state on. Code 0 turns everything
        // off, and 1 turns everything on.
        const bool on = mode == 1 || (mode == 2 && item->checkState() != Qt::Checked);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

void TfrmExcelItem::applyColumns(const QStringList &columns)
{
    for (int i = 0; i < ItemList->count(); ++i) {
        QListWidgetItem *item = ItemList->item(i);
        // The caption is trimmed and compared without case; the saved names are used as given.
        // Example: caption " 数量" matches a saved "数量".
        const bool on = columns.contains(item->text().trimmed(), Qt::CaseInsensitive);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

void TfrmExcelItem::confirm()
{
    // With nothing ticked the dialog stays open, the answer keeps its closed value and the focus
    // goes back to the list.
    if (checkedColumns().isEmpty()) {
        Messages().error(NothingChosenMessage());
        ItemList->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_answer = ConfirmedAnswer();
    accept();
}

void TfrmExcelItem::loadTemplateNames(const QString &select)
{
    // Index -1 followed by setEditText leaves no entry chosen and shows select (empty by default)
    // only as typed text, so reloading never changes the ticks.
    zvui::Guarded([&] {
        const QStringList names = m_templates->Names(m_listName);
        TemplateBox->clear();
        TemplateBox->addItems(names);
        TemplateBox->setCurrentIndex(-1);
        TemplateBox->setEditText(select);
    });
}

void TfrmExcelItem::applyTemplate(const QString &name)
{
    // Blank names are ignored. When Load returns false, the ticks stay as they were.
    if (!m_templates || name.trimmed().isEmpty()) return;
    zvui::Guarded([&] {
        QStringList columns;
        if (m_templates->Load(m_listName, name.trimmed(), &columns)) applyColumns(columns);
    });
}

void TfrmExcelItem::saveTemplate()
{
    // The name is the combo's text, trimmed, so a newly typed name and an existing one are saved
    // the same way.
    const QString name = TemplateBox->currentText().trimmed();
    if (name.isEmpty()) {
        Messages().error(NoTemplateNameMessage());
        TemplateBox->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QStringList columns = checkedColumns();
    if (columns.isEmpty()) {
        Messages().error(NothingChosenMessage());
        ItemList->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The names are reloaded, with the saved name shown, only when the guarded save reports
    // success.
    if (zvui::Guarded([&] { m_templates->Save(m_listName, m_table, name, columns); })) loadTemplateNames(name);
}

void TfrmExcelItem::deleteTemplate()
{
    const QString name = TemplateBox->currentText().trimmed();
    if (name.isEmpty()) return;
    // After a confirmed removal the names are reloaded with an empty text.
    if (!Messages().question(QStringLiteral("您确定要删除导出模板[%1]么？").arg(name))) return;
    if (zvui::Guarded([&] { m_templates->Remove(m_listName, name); })) loadTemplateNames();
}
