/*
 * Builds the import dialog: a file path, three check lists (sheets, auto-numbered columns,
 * identity columns) and four import modes. A file comes in through the "..." button or through
 * Enter in the path field. The button uses a replaceable chooser hook, or else a standard open
 * dialog preset to the last remembered format. loadFile opens the file with a fresh SheetReader,
 * lists its sheets with a guessed default tick, remembers the file's format in the data module and
 * only then enables " 导入 ". The numbered list appears only when the request names auto-numbered
 * columns. Identity columns start ticked when they match the request's candidates. confirm accepts
 * only with a sheet ticked and, in every mode except insert-all, an identity column; callers then
 * read the chosen* accessors and mode().
 */
#include "TfrmExcelToDataDialog.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "db/ZvError.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Holds the hook set by SetFileChooser. While it is empty (at first, or after an empty function is
// set), pickFile falls back to StandardChooser.
TfrmExcelToDataDialog::FileChooserFn &FileChooser()
{
    static TfrmExcelToDataDialog::FileChooserFn f;
    return f;
}

QString StandardChooser(QWidget *parent, const QString &defaultFormat)
{
    const QStringList filters{QStringLiteral("Excel 工作簿(*.xlsx)"), QStringLiteral("Excel 97-2003 工作簿(*.xls)"),
                              QStringLiteral("CSV文件(以逗分分隔)(*.csv)"), QStringLiteral("文本文件(*.txt)")};
    // Maps the remembered format to a filter: "xlsx" to 0, "csv" to 2, "txt" to 3, and anything
    // else, including an empty format, to 1 (the .xls filter).
    const int pre = defaultFormat == QLatin1String("xlsx") ? 0
                    : defaultFormat == QLatin1String("csv") ? 2
                    : defaultFormat == QLatin1String("txt") ? 3
                                                            : 1;
    QString selected = filters[pre];
    return QFileDialog::getOpenFileName(parent, QStringLiteral("选择要导入的EXCEL文件"), QString(),
                                        filters.join(QStringLiteral(";;")), &selected);
}

// Clears the list, then adds each text as a checkable item whose first state comes from ticked.
// The first row is made current so that Space has an item to toggle.
void fill(QListWidget *list, const QStringList &items, const std::function<bool(const QString &)> &ticked)
{
    list->clear();
    for (const QString &t : items) {
        auto *item = new QListWidgetItem(t, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked(t) ? Qt::Checked : Qt::Unchecked);
    }
    if (list->count()) list->setCurrentRow(0);
}

// Returns the ticked texts in list order.
QStringList checked(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) out << list->item(i)->text();
    return out;
}

// Space on a list ticks or unticks its current entry.
class CheckListKeys : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Space is consumed only when the list has a current item; otherwise the key goes on to
        // the list as usual.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
            auto *list = qobject_cast<QListWidget *>(watched);
            if (list && list->currentItem()) {
                QListWidgetItem *item = list->currentItem();
                item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void TfrmExcelToDataDialog::SetFileChooser(FileChooserFn chooser) { FileChooser() = std::move(chooser); }

QStringList TfrmExcelToDataDialog::ModeCaptions()
{
    return {QStringLiteral("以新增方式导入所有数据 [速度最快]推荐"), QStringLiteral("只导入[标识项目]不重复的数据"),
            QStringLiteral("只覆盖[标识项目]重复的数据"), QStringLiteral("导入[标识项目]不重复的数据及覆盖[标识项目]重复的数据")};
}

TfrmExcelToDataDialog::TfrmExcelToDataDialog(const ImportRequest &request, const QStringList &identityColumns,
                                             QWidget *parent)
    : QDialog(parent), m_reader(std::make_unique<SheetReader>()), m_hasNumbered(!request.autoNumbered.isEmpty())
{
    setObjectName(QStringLiteral("TfrmExcelToDataDialog"));
    setWindowTitle(QStringLiteral("数据导入"));
    auto *keys = new CheckListKeys(this);

    auto *top = new QVBoxLayout(this);
    auto *pathRow = new QHBoxLayout;
    auto *pathLabel = new QLabel(QStringLiteral("文件路径："), this);
    EditPath = new QLineEdit(this);
    EditPath->setObjectName(QStringLiteral("EditPath"));
    pathLabel->setBuddy(EditPath);
    BtnPath = new QToolButton(this);
    BtnPath->setText(QStringLiteral("..."));
    BtnPath->setToolTip(QStringLiteral("选择要导入的EXCEL文件"));
    pathRow->addWidget(pathLabel);
    pathRow->addWidget(EditPath, 1);
    pathRow->addWidget(BtnPath);
    top->addLayout(pathRow);

    auto *lists = new QGridLayout;
    LabelSheets = new QLabel(QStringLiteral("工 作 表："), this);
    SheetList = new QListWidget(this);
    SheetList->setObjectName(QStringLiteral("SheetList"));
    // The sheet list narrows to 153 px when the 230 px numbered list shares the row, and takes 395
    // px when that list is hidden.
    SheetList->setFixedWidth(m_hasNumbered ? 153 : 395);
    SheetList->setContextMenuPolicy(Qt::CustomContextMenu);
    LabelNumbered = new QLabel(QStringLiteral("自动编号："), this);
    NumberedList = new QListWidget(this);
    NumberedList->setObjectName(QStringLiteral("NumberedList"));
    NumberedList->setFixedWidth(230);
    LabelIdentity = new QLabel(QStringLiteral("标识项目："), this);
    IdentityList = new QListWidget(this);
    IdentityList->setObjectName(QStringLiteral("IdentityList"));
    IdentityList->setMinimumWidth(200);
    lists->addWidget(LabelSheets, 0, 0);
    lists->addWidget(SheetList, 1, 0);
    lists->addWidget(LabelNumbered, 0, 1);
    lists->addWidget(NumberedList, 1, 1);
    lists->addWidget(LabelIdentity, 0, 2);
    lists->addWidget(IdentityList, 1, 2);
    lists->setColumnStretch(2, 1);
    top->addLayout(lists, 1);
    LabelNumbered->setVisible(m_hasNumbered);
    NumberedList->setVisible(m_hasNumbered);
    for (QListWidget *l : {SheetList, NumberedList, IdentityList}) {
        l->installEventFilter(keys);
        l->setFixedHeight(190);
    }
    fill(NumberedList, request.autoNumbered, [](const QString &) { return true; });
    // Matching trims both sides and ignores case. Example: column " 编号" is ticked when the
    // candidates hold "编号".
    fill(IdentityList, identityColumns, [&](const QString &c) {
        for (const QString &i : request.identityCandidates)
            if (i.trimmed().compare(c.trimmed(), Qt::CaseInsensitive) == 0) return true;
        return false;
    });

    auto *modeBox = new QGroupBox(QStringLiteral("导入方式："), this);
    auto *modeLayout = new QVBoxLayout(modeBox);
    m_modes = new QButtonGroup(this);
    const QStringList captions = ModeCaptions();
    // The button ids 0 to 3 follow the caption order, and mode() converts the checked id straight
    // to ImportMode.
    for (int i = 0; i < 4; ++i) {
        Modes[i] = new QRadioButton(captions[i], modeBox);
        m_modes->addButton(Modes[i], i);
        modeLayout->addWidget(Modes[i]);
    }
    Modes[0]->setChecked(true);
    top->addWidget(modeBox);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BtnImport = new QPushButton(QStringLiteral("导入(&O)"), this);
    BtnExit = new QPushButton(QStringLiteral("退出(&E)"), this);
    // Neither button is a default, so Enter in the path field loads the file instead of importing.
    for (QPushButton *b : {BtnImport, BtnExit}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        buttons->addWidget(b);
    }
    // Import stays disabled until loadFile has opened a file.
    BtnImport->setEnabled(false);
    top->addLayout(buttons);

    connect(BtnPath, &QToolButton::clicked, this, [this] { pickFile(); });
    connect(EditPath, &QLineEdit::returnPressed, this, [this] {
        if (!EditPath->text().trimmed().isEmpty()) loadFile(EditPath->text().trimmed());
    });
    connect(BtnImport, &QPushButton::clicked, this, [this] { confirm(); });
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
    // The three entries are enabled only while sheets are listed. setAllSheets uses the codes 1
    // all, 0 none and 2 invert.
    connect(SheetList, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        const bool any = SheetList->count() > 0;
        menu.addAction(QStringLiteral("全选择"), this, [this] { setAllSheets(1); })->setEnabled(any);
        menu.addAction(QStringLiteral("全不选"), this, [this] { setAllSheets(0); })->setEnabled(any);
        menu.addAction(QStringLiteral("反选择"), this, [this] { setAllSheets(2); })->setEnabled(any);
        menu.exec(SheetList->viewport()->mapToGlobal(at));
    });
    resize(m_hasNumbered ? 680 : 660, 420);
    EditPath->setFocus();
}

TfrmExcelToDataDialog::~TfrmExcelToDataDialog() = default;

void TfrmExcelToDataDialog::pickFile()
{
    // Without a data module the format is empty, and the standard chooser presets the .xls filter.
    const QString format = HasDM() ? DM().Zelvorin1.DefaultExcelFormat : QString();
    const QString path = FileChooser() ? FileChooser()(this, format) : StandardChooser(this, format);
    // A cancelled choice leaves the path and the lists as they were.
    if (path.isEmpty()) return;
    EditPath->setText(path);
    loadFile(path);
}

bool TfrmExcelToDataDialog::loadFile(const QString &path)
{
    // The old sheets are cleared, import is disabled and the reader is replaced before opening. A
    // failed open therefore leaves no sheets from the previous file and import disabled.
    SheetList->clear();
    BtnImport->setEnabled(false);
    try {
        m_reader = std::make_unique<SheetReader>();
        m_reader->open(path);
    } catch (const ZvError &) {
        Messages().error(UnreadableMessage());
        EditPath->setFocus();
        EditPath->selectAll();
        return false;
    }
    // Sheets are ticked when their name contains "sheet1" or does not contain "sheet" at all,
    // ignoring case. Example: "Sheet1", "Sheet10" and "客户" are ticked; "Sheet2" is not.
    fill(SheetList, m_reader->sheetNames(), [](const QString &name) {
        const QString n = name.toLower();
        return n.contains(QLatin1String("sheet1")) || !n.contains(QLatin1String("sheet"));
    });
    // The format remembered for the next file dialog and export.
    if (HasDM()) {
        TZelvorin &z = DM().Zelvorin1;
        QString word;
        // Xlsx gives "xlsx" and Xls gives "xls". Any other kind gives "csv" unless the path ends
        // in ".txt", in which case no format is remembered. The ini file is written only when it
        // already exists.
        if (m_reader->kind() == SheetReader::Kind::Xlsx) word = QStringLiteral("xlsx");
        else if (m_reader->kind() == SheetReader::Kind::Xls) word = QStringLiteral("xls");
        else if (!path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) word = QStringLiteral("csv");
        if (!word.isEmpty()) {
            z.DefaultExcelFormat = word;
            if (z.IniFileExists()) z.IniWriteString(QStringLiteral("PARAM"), QStringLiteral("默认EXCEL格式"), word);
        }
    }
    BtnImport->setEnabled(true);
    SheetList->setFocus();
    return true;
}

void TfrmExcelToDataDialog::setAllSheets(int how)
{
    for (int i = 0; i < SheetList->count(); ++i) {
        QListWidgetItem *item = SheetList->item(i);
        const bool on = how == 1 || (how == 2 && item->checkState() != Qt::Checked);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

void TfrmExcelToDataDialog::confirm()
{
    if (chosenSheets().isEmpty()) {
        Messages().error(NoSheetMessage());
        SheetList->setFocus();
        return;
    }
    // Every mode except InsertAll matches rows by identity columns, so at least one must be
    // ticked.
    if (mode() != ImportMode::InsertAll && chosenIdentity().isEmpty()) {
        Messages().error(NoIdentityMessage());
        IdentityList->setFocus();
        return;
    }
    accept();
}

// Returns the positions of the ticked sheets in the order the reader listed them.
QVector<int> TfrmExcelToDataDialog::chosenSheets() const
{
    QVector<int> out;
    for (int i = 0; i < SheetList->count(); ++i)
        if (SheetList->item(i)->checkState() == Qt::Checked) out << i;
    return out;
}

// Empty when the request had no auto-numbered columns, since that list is hidden.
QStringList TfrmExcelToDataDialog::chosenNumbered() const { return m_hasNumbered ? checked(NumberedList) : QStringList(); }
QStringList TfrmExcelToDataDialog::chosenIdentity() const { return checked(IdentityList); }
// A checked id of -1 (no button checked) is clamped to 0, the insert-all mode that starts checked.
ImportMode TfrmExcelToDataDialog::mode() const { return ImportMode(std::max(0, m_modes->checkedId())); }
