#include "TfrmUserClass.h"

#include "TfrmUserSn.h"
#include "WindowHelpers.h"
#include "core/TDM.h"
#include "framework/ui/FormServices.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
const QString kError = QStringLiteral("错误");
}

TfrmUserClass::TfrmUserClass(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmUserClass"));
    setWindowTitle(QStringLiteral("管理员设置"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 480);

    m_tools = new QToolBar(this);
    m_tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_add = m_tools->addAction(QStringLiteral("添加"));
    m_edit = m_tools->addAction(QStringLiteral("修改"));
    m_delete = m_tools->addAction(QStringLiteral("删除"));
    m_tools->addSeparator();
    m_save = m_tools->addAction(QStringLiteral("保存"));
    m_cancel = m_tools->addAction(QStringLiteral("取消"));
    m_tools->addSeparator();
    m_quit = m_tools->addAction(QStringLiteral("退出"));

    m_grid = new QTableWidget(0, 3, this);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("权限类型")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    m_no = new QLineEdit(this);
    m_name = new QLineEdit(this);
    m_type = new QComboBox(this);
    m_type->setEditable(true);
    m_type->setInsertPolicy(QComboBox::NoInsert);
    zv::BindField(m_no, QStringLiteral("编号"), QStringLiteral("文本型"));
    zv::BindField(m_name, QStringLiteral("姓名"), QStringLiteral("文本型"));
    zv::BindField(m_type, QStringLiteral("权限类型"), QStringLiteral("文本型"));

    auto *box = new QGroupBox(this);
    auto *form = new QFormLayout(box);
    form->addRow(QStringLiteral("编　　号："), m_no);
    form->addRow(QStringLiteral("姓　　名："), m_name);
    form->addRow(QStringLiteral("权限类型："), m_type);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    m_count = new QLabel(status);
    status->addWidget(m_count);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_tools);
    layout->addWidget(m_grid, 1);
    layout->addWidget(box);
    layout->addWidget(status);

    connect(m_add, &QAction::triggered, this, &TfrmUserClass::addRecord);
    connect(m_edit, &QAction::triggered, this, &TfrmUserClass::editRecord);
    connect(m_delete, &QAction::triggered, this, &TfrmUserClass::deleteRecord);
    connect(m_save, &QAction::triggered, this, [this] { saveRecord(); });
    connect(m_cancel, &QAction::triggered, this, &TfrmUserClass::cancelRecord);
    connect(m_quit, &QAction::triggered, this, [this] { zvui::CloseWindow(this); });
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] {
        if (m_mode == Mode::Browse) showCurrent();
    });

    zvui::Guarded([&] { reload(0); });
    setMode(Mode::Browse);
}

void TfrmUserClass::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_prepared) return;
    m_prepared = true;
    zv::PrepareForm(this);
    zvui::Guarded([&] {
        const QString current = m_type->currentText();
        m_type->clear();
        m_type->addItems(Operators::RightTypeNames(DM().db()));
        m_type->setEditText(current);
    });
    showCurrent();
}

void TfrmUserClass::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        zvui::CloseWindow(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

int TfrmUserClass::currentRow() const
{
    const int r = m_grid->currentRow();
    return r >= 0 && r < m_rows.size() ? r : -1;
}

void TfrmUserClass::reload(qint64 selectId)
{
    const int before = currentRow();
    m_rows = Operators::ListOperators(DM().db());
    QSignalBlocker block(m_grid);
    m_grid->setRowCount(int(m_rows.size()));
    int select = -1;
    for (int i = 0; i < m_rows.size(); ++i) {
        const OperatorRow &r = m_rows[i];
        m_grid->setItem(i, 0, new QTableWidgetItem(r.no));
        m_grid->setItem(i, 1, new QTableWidgetItem(r.name));
        m_grid->setItem(i, 2, new QTableWidgetItem(r.rightType));
        if (selectId && r.id == selectId) select = i;
    }
    if (select < 0 && !m_rows.isEmpty()) select = qBound(0, before, int(m_rows.size()) - 1);
    if (select >= 0) m_grid->setCurrentCell(select, 0);
    m_count->setText(QStringLiteral("记录数：%1").arg(m_rows.size()));
}

void TfrmUserClass::showCurrent()
{
    const int r = currentRow();
    if (r < 0) {
        m_no->clear();
        m_name->clear();
        m_type->setEditText(QString());
        return;
    }
    m_no->setText(m_rows[r].no);
    m_name->setText(m_rows[r].name);
    m_type->setEditText(m_rows[r].rightType);
}

void TfrmUserClass::setMode(Mode mode)
{
    m_mode = mode;
    const bool editing = mode != Mode::Browse;
    const bool hasRows = !m_rows.isEmpty();
    m_no->setReadOnly(!editing);
    m_name->setReadOnly(!editing);
    m_type->setEnabled(editing);
    m_save->setEnabled(editing);
    m_cancel->setEnabled(editing);
    m_edit->setEnabled(!editing && hasRows);
    m_delete->setEnabled(!editing && hasRows);
    m_grid->setEnabled(!editing);
}

void TfrmUserClass::addRecord()
{
    TDM &dm = DM();
    if (m_mode != Mode::Browse) {
        dm.PostState = QStringLiteral("C");
        saveRecord();
        if (dm.PostState != QLatin1String("P")) return;
    }
    QString no;
    if (!zvui::Guarded([&] { no = Operators::NextOperatorNo(dm); })) return;
    setMode(Mode::Insert);
    m_no->setText(no);
    m_name->clear();
    m_type->setEditText(QString());
    m_no->setFocus(Qt::OtherFocusReason);
}

void TfrmUserClass::editRecord()
{
    if (m_mode != Mode::Browse || currentRow() < 0) return;
    setMode(Mode::Edit);
    m_no->setFocus(Qt::OtherFocusReason);
}

void TfrmUserClass::deleteRecord()
{
    const int r = currentRow();
    if (m_mode != Mode::Browse || r < 0) return;
    if (!Messages().question(QStringLiteral("你确定要删除该记录么？(Y/N)"), QStringLiteral("删除"))) return;
    const OperatorRow row = m_rows[r];
    zvui::Guarded([&] {
        Operators::DeleteOperator(DM(), row);
        reload(0);
    });
    setMode(Mode::Browse);
    showCurrent();
}

bool TfrmUserClass::saveRecord()
{
    if (m_mode == Mode::Browse) return true;
    TDM &dm = DM();
    const QString no = m_no->text().trimmed();
    const QString name = m_name->text().trimmed();
    const QString type = m_type->currentText().trimmed();
    if (no.isEmpty()) {
        Messages().error(QStringLiteral("管理员姓名不能为空，请你重新输入"), kError);
        zvui::FocusAndSelect(m_no);
        return false;
    }
    if (name.isEmpty()) {
        Messages().error(QStringLiteral("管理员姓名不能为空，请你重新输入"), kError);
        zvui::FocusAndSelect(m_name);
        return false;
    }
    bool known = false;
    for (int i = 0; i < m_type->count(); ++i)
        if (m_type->itemText(i).trimmed() == type) known = true;
    if (!known) {
        Messages().error(QStringLiteral("您所选择的权限类型并不存在，或是已经被取消，请你重新输入"), kError);
        m_type->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const bool adding = m_mode == Mode::Insert;
    if (adding) {
        bool noTaken = false, nameTaken = false;
        if (!zvui::Guarded([&] {
                noTaken = Operators::OperatorNoExists(dm.db(), no);
                nameTaken = !noTaken && Operators::OperatorNameExists(dm.db(), name);
            }))
            return false;
        if (noTaken) {
            Messages().error(QStringLiteral("该管理员编号已经存在，请你重新输入"), kError);
            zvui::FocusAndSelect(m_no);
            return false;
        }
        if (nameTaken) {
            Messages().error(QStringLiteral("该管理员姓名已经存在，请你重新输入"), kError);
            zvui::FocusAndSelect(m_name);
            return false;
        }
    }
    QString password;
    if (adding) {
        // A cancelled dialog, not its marker text, stops the save: "NONE"
        // is a password like any other.
        TfrmUserSn dlg(this);
        if (dlg.exec() != QDialog::Accepted) return false;
        password = dlg.enteredPassword();
    }
    OperatorRow row;
    const int r = currentRow();
    row.id = adding || r < 0 ? 0 : m_rows[r].id;
    row.no = no;
    row.name = name;
    row.rightType = type;
    qint64 savedId = row.id;
    const bool ok = zvui::Guarded([&] {
        if (adding) savedId = Operators::AddOperator(dm, row, password);
        else Operators::UpdateOperator(dm, row);
    });
    if (!ok) return false;
    dm.PostState = QStringLiteral("P");
    setMode(Mode::Browse);
    zvui::Guarded([&] { reload(savedId); });
    setMode(Mode::Browse);
    showCurrent();
    return true;
}

void TfrmUserClass::cancelRecord()
{
    if (m_mode == Mode::Browse) return;
    setMode(Mode::Browse);
    showCurrent();
}
