/*
 * A member edit dialog. The constructor builds the form, fills the choice lists from the database,
 * then loads member id, or starts a new member when id is not positive. Edits live in m_edits and
 * buttons in m_buttons, both keyed by column or caption text, and most handlers look them up by
 * those strings. m_original is the record as loaded (empty for a new member), m_current the
 * working copy with the photo name, and m_extras the pending password and photo; gather lays the
 * widgets over m_current and save passes all three to SaveMember. m_canSave gates every editing
 * action, and an ID card poller runs from first show until close.
 */
#include "members/ui/TfrmMemInfo.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "core/ui/GuardAction.h"
#include "core/ui/TfrmPic.h"
#include "devices/IdCardPoller.h"
#include "devices/MagCardReader.h"
#include "framework/PhotoStore.h"
#include "framework/ui/DateBox.h"
#include "members/MemberLookupTable.h"
#include "members/MemberTypes.h"
#include "members/ui/TfrmMemList.h"
#include "members/ui/TfrmMemSn.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace members;

namespace {
// Size in pixels of the photo label; showPhoto scales every picture to fit inside it.
constexpr int kPhotoW = 102, kPhotoH = 135;

QDate dateOf(const zv::DateBox *e) { return e->date(); }
void setDate(zv::DateBox *e, const QDate &d) { e->setDate(d); }

// Editable lists never add typed text as a new item; the typed value is read back through
// currentText in gather.
QComboBox *listBox(QWidget *parent, bool editable)
{
    auto *c = new QComboBox(parent);
    c->setEditable(editable);
    if (editable) c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}
} // namespace

TfrmMemInfo::TfrmMemInfo(qint64 id, bool canSave, QWidget *parent) : QDialog(parent), m_canSave(canSave)
{
    setObjectName(QStringLiteral("frmMemInfo"));
    setWindowTitle(QStringLiteral("会员信息"));
    build();
    fillLists();
    if (id > 0) {
        std::optional<MemberRecord> m;
        // The bool says whether the load ran through; the gone message is shown only then, so a
        // failed read is not reported as a deletion, yet both cases lock the dialog.
        const bool read = zvui::GuardAction(this, [&] { m = LoadMember(DM().db(), id); });
        if (!m) {
            // Deleted by another workstation meanwhile (or not readable):
            // never offered as a new member.
            if (read) Messages().error(GoneMessage());
            m_missing = true;
            m_canSave = false;
        }
        if (m) {
            m_original = *m;
            m_current = *m;
            showRecord(*m);
            zvui::GuardAction(this, [&] {
                const QByteArray bytes = LoadPhotoBytes(DM().db(), id);
                QImage image;
                if (!bytes.isEmpty()) image.loadFromData(bytes);
                showPhoto(image);
            });
            // Members of the no-card type are shown but locked, and the title says why.
            if (m->类型 == NoCardType()) {
                m_canSave = false;
                setWindowTitle(windowTitle() + QStringLiteral(" － 无卡会员的信息不能被修改"));
            }
        }
    } else {
        startNew();
    }
    // Applied last, after every case above may have cleared m_canSave.
    setSaveAllowed(m_canSave);
}

TfrmMemInfo::~TfrmMemInfo()
{
    // The poller is stopped before destruction, and m_image is a raw pointer owned by showPhoto.
    stopReader();
    delete m_image;
}

void TfrmMemInfo::build()
{
    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    root->addLayout(top);
    // Each edit is registered under its column name, which is also its object name; m_edits
    // lookups, showRecord, gather and save's error focus all depend on these exact names.
    auto line = [&](const QString &column, bool readOnly = false) {
        auto *e = new QLineEdit(this);
        e->setObjectName(column);
        e->setReadOnly(readOnly);
        m_edits.insert(column, e);
        return e;
    };
    // The button is stored under its tooltip text, so the tooltip doubles as the m_buttons key
    // used by the connects and by setSaveAllowed.
    auto withButton = [&](QLineEdit *e, const QString &caption, const QString &tip) {
        auto *row = new QHBoxLayout;
        row->setSpacing(2);
        row->addWidget(e, 1);
        auto *b = new QPushButton(caption, this);
        b->setToolTip(tip);
        b->setFixedWidth(26);
        b->setAutoDefault(false);
        m_buttons.insert(tip, b);
        row->addWidget(b);
        return row;
    };

    auto *basic = new QGroupBox(QStringLiteral("基本信息"), this);
    auto *f1 = new QFormLayout(basic);
    f1->addRow(QStringLiteral("会员编号："), line(QStringLiteral("编号")));
    f1->addRow(QStringLiteral("会员卡号："), line(QStringLiteral("卡号")));
    f1->addRow(QStringLiteral("会员姓名："), line(QStringLiteral("姓名")));
    m_sex = listBox(this, false);
    m_sex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    f1->addRow(QStringLiteral("性　　别："), m_sex);
    m_birth = new zv::DateBox(QStringLiteral("出生日期"), this);
    f1->addRow(QStringLiteral("出生日期："), m_birth);
    m_type = listBox(this, false);
    f1->addRow(QStringLiteral("会员类型："), m_type);
    f1->addRow(QStringLiteral("会员状态："), line(QStringLiteral("状态"), true));
    f1->addRow(QStringLiteral("店　　号："), withButton(line(QStringLiteral("店号")), QStringLiteral("…"), QStringLiteral("店号")));
    m_doc = listBox(this, true);
    f1->addRow(QStringLiteral("有效证件："), m_doc);
    f1->addRow(QStringLiteral("证件号码："), line(QStringLiteral("证件号码")));
    top->addWidget(basic);

    auto *contact = new QGroupBox(QStringLiteral("联系信息"), this);
    auto *f2 = new QFormLayout(contact);
    m_unit = listBox(this, true);
    m_dept = listBox(this, true);
    f2->addRow(QStringLiteral("所在单位："), m_unit);
    f2->addRow(QStringLiteral("所在部门："), m_dept);
    f2->addRow(QStringLiteral("联系电话："), line(QStringLiteral("联系电话")));
    f2->addRow(QStringLiteral("联系手机："), line(QStringLiteral("联系手机")));
    f2->addRow(QStringLiteral("联系邮箱："), line(QStringLiteral("联系邮箱")));
    f2->addRow(QStringLiteral("其它联系："), line(QStringLiteral("其它联系方式")));
    f2->addRow(QStringLiteral("住　　址："), line(QStringLiteral("住址")));
    f2->addRow(QStringLiteral("登记日期："), line(QStringLiteral("登记日期"), true));
    f2->addRow(QStringLiteral("操 作 员："), line(QStringLiteral("操作员"), true));
    top->addWidget(contact);

    auto *card = new QGroupBox(QStringLiteral("会员卡信息"), this);
    auto *f3 = new QFormLayout(card);
    f3->addRow(QStringLiteral("办卡押金："), line(QStringLiteral("办卡押金")));
    f3->addRow(QStringLiteral("卡内金额："), line(QStringLiteral("卡内金额"), true));
    f3->addRow(QStringLiteral("累计积分："), line(QStringLiteral("积分"), true));
    m_auto = new QCheckBox(QStringLiteral("是否根据积分自动升级"), this);
    f3->addRow(m_auto);
    m_limit = new QCheckBox(QStringLiteral("是否有期限限制"), this);
    f3->addRow(m_limit);
    m_expiry = new zv::DateBox(QStringLiteral("到期日期"), this);
    f3->addRow(QStringLiteral("到期日期："), m_expiry);
    f3->addRow(QStringLiteral("介绍人编号："),
               withButton(line(QStringLiteral("介绍人编号")), QStringLiteral("…"), QStringLiteral("介绍人编号")));
    f3->addRow(QStringLiteral("介绍人卡号："),
               withButton(line(QStringLiteral("介绍人卡号")), QStringLiteral("…"), QStringLiteral("介绍人卡号")));
    f3->addRow(QStringLiteral("介绍人姓名："),
               withButton(line(QStringLiteral("介绍人姓名")), QStringLiteral("…"), QStringLiteral("介绍人姓名")));
    top->addWidget(card);

    auto *photoBox = new QGroupBox(QStringLiteral("照片"), this);
    auto *pv = new QVBoxLayout(photoBox);
    m_photo = new QLabel(this);
    m_photo->setFixedSize(kPhotoW, kPhotoH);
    m_photo->setAlignment(Qt::AlignCenter);
    m_photo->setFrameShape(QFrame::Box);
    m_photo->setContextMenuPolicy(Qt::DefaultContextMenu);
    // The filter routes double-clicks and the context menu on the photo to eventFilter.
    m_photo->installEventFilter(this);
    pv->addWidget(m_photo, 0, Qt::AlignHCenter);
    for (const QString &c : {QStringLiteral("选择照片"), QStringLiteral("清空照片")}) {
        auto *b = new QPushButton(c, this);
        b->setAutoDefault(false);
        m_buttons.insert(c, b);
        pv->addWidget(b);
    }
    pv->addStretch(1);
    top->addWidget(photoBox);

    auto *remarkRow = new QHBoxLayout;
    remarkRow->addWidget(new QLabel(QStringLiteral("备　　注："), this), 0, Qt::AlignTop);
    m_remark = new QPlainTextEdit(this);
    m_remark->setFixedHeight(54);
    remarkRow->addWidget(m_remark, 1);
    root->addLayout(remarkRow);

    auto *buttons = new QHBoxLayout;
    for (const QString &c : {QStringLiteral("会员密码【F1】"), QStringLiteral("写会员卡【F2】")}) {
        auto *b = new QPushButton(c, this);
        b->setAutoDefault(false);
        m_buttons.insert(c, b);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    for (const QString &c : {QStringLiteral("保存并添加下一个(&N)"), QStringLiteral("保存(&S)"), QStringLiteral("取消(&C)")}) {
        auto *b = new QPushButton(c, this);
        b->setAutoDefault(false);
        m_buttons.insert(c, b);
        buttons->addWidget(b);
    }
    // Save-and-next is the default button, but Enter in 编号 and 卡号 is caught by the event filter
    // below and only moves focus.
    m_buttons.value(QStringLiteral("保存并添加下一个(&N)"))->setDefault(true);
    root->addLayout(buttons);

    for (const QString &c : {QStringLiteral("编号"), QStringLiteral("卡号")}) {
        m_edits[c]->setAttribute(Qt::WA_InputMethodEnabled, false);
        m_edits[c]->installEventFilter(this);
    }

    connect(m_buttons[QStringLiteral("保存并添加下一个(&N)")], &QPushButton::clicked, this, [this] { saveAndNext(); });
    connect(m_buttons[QStringLiteral("保存(&S)")], &QPushButton::clicked, this, [this] { saveAndClose(); });
    connect(m_buttons[QStringLiteral("取消(&C)")], &QPushButton::clicked, this, &QDialog::reject);
    connect(m_buttons[QStringLiteral("会员密码【F1】")], &QPushButton::clicked, this, [this] { choosePassword(); });
    connect(m_buttons[QStringLiteral("写会员卡【F2】")], &QPushButton::clicked, this, [this] { writeCard(); });
    connect(m_buttons[QStringLiteral("选择照片")], &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择照片"), QString(),
                                                          QStringLiteral("图片文件 (*.jpg *.jpeg *.png *.bmp *.gif)"));
        if (!file.isEmpty()) choosePhotoFile(file);
    });
    connect(m_buttons[QStringLiteral("清空照片")], &QPushButton::clicked, this, [this] { clearPhoto(); });
    for (const QString &c : {QStringLiteral("介绍人编号"), QStringLiteral("介绍人卡号"), QStringLiteral("介绍人姓名")}) {
        QPushButton *b = m_buttons[c];
        connect(b, &QPushButton::clicked, this, [this, b] { pickIntroducer(b); });
    }
    // The shop menu offers ShopChoices' entries, and the first space-separated word of the chosen
    // one goes into 店号, e.g. "S01 Main" gives "S01".
    connect(m_buttons[QStringLiteral("店号")], &QPushButton::clicked, this, [this] {
        QStringList shops;
        TDM &dm = DM();
        zvui::GuardAction(this, [&] { shops = ShopChoices(dm.db(), dm.ShopNo, dm.ShopName); });
        QMenu menu(this);
        for (const QString &s : shops) menu.addAction(s);
        QPushButton *b = m_buttons[QStringLiteral("店号")];
        if (QAction *a = menu.exec(b->mapToGlobal(QPoint(0, b->height()))))
            m_edits[QStringLiteral("店号")]->setText(a->text().section(QLatin1Char(' '), 0, 0));
    });
    // Changing the expiry, birth date or limit box rederives the status text.
    connect(m_expiry, &zv::DateBox::dateChanged, this, [this] { recomputeStatus(); });
    connect(m_birth, &zv::DateBox::dateChanged, this, [this] { recomputeStatus(); });
    connect(m_limit, &QCheckBox::toggled, this, [this] { recomputeStatus(); });
    // Card writing needs a magnetic card reader/writer in the device settings.
    m_buttons[QStringLiteral("写会员卡【F2】")]->setEnabled(DM().Device.是否有磁卡读写器);
}

void TfrmMemInfo::fillLists()
{
    zvui::GuardAction(this, [&] {
        Database &db = DM().db();
        m_type->addItems(MemberTypeNames(db));
        m_doc->addItems(MemberLookupTable(DocumentKind()).names(db));
        m_unit->addItems(MemberLookupTable(UnitKind()).names(db));
        m_dept->addItems(MemberLookupTable(DepartmentKind()).names(db));
    });
}

// Every editing button follows the flag, and card writing also needs the device; only Cancel stays
// enabled regardless.
void TfrmMemInfo::setSaveAllowed(bool allowed)
{
    for (const QString &c : {QStringLiteral("保存并添加下一个(&N)"), QStringLiteral("保存(&S)"), QStringLiteral("会员密码【F1】"),
                             QStringLiteral("选择照片"), QStringLiteral("清空照片"), QStringLiteral("店号"),
                             QStringLiteral("介绍人编号"), QStringLiteral("介绍人卡号"), QStringLiteral("介绍人姓名")})
        m_buttons[c]->setEnabled(allowed);
    m_buttons[QStringLiteral("写会员卡【F2】")]->setEnabled(allowed && DM().Device.是否有磁卡读写器);
}

void TfrmMemInfo::showRecord(const MemberRecord &m)
{
    auto set = [&](const char *c, const QString &v) { m_edits[QString::fromUtf8(c)]->setText(v); };
    set("编号", m.编号); set("卡号", m.卡号); set("姓名", m.姓名); set("状态", m.状态); set("店号", m.店号);
    set("证件号码", m.证件号码); set("联系电话", m.联系电话); set("联系手机", m.联系手机); set("联系邮箱", m.联系邮箱);
    set("其它联系方式", m.其它联系方式); set("住址", m.住址);
    set("登记日期", m.登记日期.isValid() ? m.登记日期.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    set("操作员", m.操作员); set("办卡押金", m.办卡押金.toString()); set("卡内金额", m.卡内金额.toString());
    set("积分", QString::number(m.积分, 'f', 2)); set("介绍人编号", m.介绍人编号); set("介绍人卡号", m.介绍人卡号);
    set("介绍人姓名", m.介绍人姓名);
    m_sex->setCurrentIndex(m.性别 == QStringLiteral("女") ? 1 : 0);
    // findText gives -1 for a type not in the list, leaving no selection, so gather then reads an
    // empty type.
    m_type->setCurrentIndex(m_type->findText(m.类型));
    m_doc->setEditText(m.有效证件);
    m_unit->setEditText(m.所在单位);
    m_dept->setEditText(m.所在部门);
    {
        // Signals are blocked so that showing a stored record does not run recomputeStatus and
        // overwrite the stored status.
        const QSignalBlocker b1(m_birth), b2(m_expiry), b3(m_limit);
        setDate(m_birth, m.出生日期);
        setDate(m_expiry, m.到期日期);
        m_limit->setChecked(m.是否有期限限制);
    }
    m_auto->setChecked(m.是否根据积分自动升级);
    m_remark->setPlainText(m.备注);
    // The deposit is taken when the card is issued; later changes go through the deposit window.
    m_edits[QStringLiteral("办卡押金")]->setReadOnly(m_original.has_value());
}

// Starting from m_current carries over fields no widget edits, such as the id and the photo name;
// balance and points are display only and are never read back.
MemberRecord TfrmMemInfo::gather() const
{
    MemberRecord m = m_current;
    auto get = [&](const char *c) { return m_edits[QString::fromUtf8(c)]->text().trimmed(); };
    m.编号 = get("编号"); m.卡号 = get("卡号"); m.姓名 = get("姓名"); m.状态 = get("状态"); m.店号 = get("店号");
    m.证件号码 = get("证件号码"); m.联系电话 = get("联系电话"); m.联系手机 = get("联系手机"); m.联系邮箱 = get("联系邮箱");
    m.其它联系方式 = get("其它联系方式"); m.住址 = get("住址");
    m.介绍人编号 = get("介绍人编号"); m.介绍人卡号 = get("介绍人卡号"); m.介绍人姓名 = get("介绍人姓名");
    m.性别 = m_sex->currentText();
    m.类型 = m_type->currentText().trimmed();
    m.有效证件 = m_doc->currentText().trimmed();
    m.所在单位 = m_unit->currentText().trimmed();
    m.所在部门 = m_dept->currentText().trimmed();
    m.出生日期 = dateOf(m_birth);
    m.到期日期 = dateOf(m_expiry);
    m.是否有期限限制 = m_limit->isChecked();
    m.是否根据积分自动升级 = m_auto->isChecked();
    m.备注 = m_remark->toPlainText();
    // The deposit is taken from the field only for a new member, and text that does not parse
    // becomes zero.
    if (!m_original) {
        bool ok = false;
        const Money deposit = Money::fromString(get("办卡押金"), &ok);
        m.办卡押金 = ok ? deposit : Money();
    }
    if (m_extras.photoChanged) m.照片 = m_current.照片;
    return m;
}

// Resets to a blank member: NewMember proposes the number, which is kept in m_proposedNo so save
// can tell whether the user changed it.
void TfrmMemInfo::startNew()
{
    TDM &dm = DM();
    m_original.reset();
    m_extras = {};
    zvui::GuardAction(this, [&] { m_current = NewMember(dm); });
    m_proposedNo = m_current.编号;
    // When NewMember leaves the type empty, the first list entry that is not the no-card type is
    // used.
    if (m_type->count() > 0 && m_current.类型.isEmpty()) {
        // The first level that is not the walk-in type.
        for (int i = 0; i < m_type->count(); ++i)
            if (m_type->itemText(i) != NoCardType()) { m_current.类型 = m_type->itemText(i); break; }
    }
    showRecord(m_current);
    showPhoto(QImage());
    m_edits[QStringLiteral("姓名")]->setFocus(Qt::OtherFocusReason);
}

// Checks run in order number, dates, deposit, then SaveMember; each failure shows a message,
// focuses the field at fault and returns false, so saveAndNext and saveAndClose stop there.
bool TfrmMemInfo::save()
{
    if (!m_canSave) return false;
    TDM &dm = DM();
    QLineEdit *noEdit = m_edits[QStringLiteral("编号")];
    if (noEdit->text().trimmed().isEmpty()) {
        Messages().error(QStringLiteral("会员编号不能为空，系统将自己为你重新分配一个，你也可以自己修改"));
        QString no;
        // An empty number is refilled with a fresh one and the save is refused, so the user sees
        // it before saving again.
        zvui::GuardAction(this, [&] { no = NextMemberNo(dm, false); });
        noEdit->setText(no);
        noEdit->setFocus(Qt::OtherFocusReason);
        noEdit->selectAll();
        return false;
    }
    // A date box holds a date or nothing; anything else is refused by name.
    for (zv::DateBox *box : {m_birth, m_expiry}) {
        if (box->isValid()) continue;
        Messages().error(box->invalidMessage());
        box->lineEdit()->setFocus(Qt::OtherFocusReason);
        box->lineEdit()->selectAll();
        return false;
    }
    if (!m_original) {
        // The deposit is a money amount, never negative, or nothing is stored.
        QLineEdit *deposit = m_edits[QStringLiteral("办卡押金")];
        bool ok = deposit->text().trimmed().isEmpty();
        // The && evaluates the parse first, so ok is set before it is read: "-5" parses but is
        // below zero and is refused, "abc" fails to parse, and an empty field is accepted.
        if (!ok) ok = Money::fromString(deposit->text().trimmed(), &ok) >= Money() && ok;
        if (!ok) {
            Messages().error(QStringLiteral("[办卡押金]输入的格式有误,必须为数字型,请您重新输入"));
            deposit->setFocus(Qt::OtherFocusReason);
            deposit->selectAll();
            return false;
        }
    }
    MemberRecord m = gather();
    MemberSaveExtras extras = m_extras;
    // True only for a new member still carrying the number NewMember proposed.
    extras.proposedNumber = !m_original && m.编号 == m_proposedNo;
    CheckResult r;
    if (!zvui::GuardAction(this, [&] { r = SaveMember(dm, m, m_original ? &*m_original : nullptr, extras); })) return false;
    if (!r.ok()) {
        Messages().error(r.message);
        // When the record changed elsewhere, reread replaces the form with the stored version and
        // the edits here are dropped.
        if (r.changedMeanwhile) {
            reread();
            return false;
        }
        // A member deleted meanwhile locks the dialog for good.
        if (r.gone) {
            m_canSave = false;
            setSaveAllowed(false);
            return false;
        }
        // Focus goes first to the widget named by r.column, through m_edits or the list widgets,
        // and only otherwise to the one for r.field.
        QWidget *focus = nullptr;
        if (!r.column.isEmpty()) {
            const QHash<QString, QWidget *> lists{{QStringLiteral("类型"), m_type}, {QStringLiteral("性别"), m_sex},
                                                  {QStringLiteral("所在单位"), m_unit}, {QStringLiteral("所在部门"), m_dept},
                                                  {QStringLiteral("有效证件"), m_doc}, {QStringLiteral("备注"), m_remark}};
            focus = m_edits.contains(r.column) ? m_edits[r.column] : lists.value(r.column);
        }
        if (!focus) switch (r.field) {
        case MemberField::Number: focus = noEdit; break;
        case MemberField::CardNo: focus = m_edits[QStringLiteral("卡号")]; break;
        case MemberField::Type: focus = m_type; break;
        case MemberField::Expiry: focus = m_expiry->lineEdit(); break;
        case MemberField::Introducer: focus = m_edits[QStringLiteral("介绍人编号")]; break;
        case MemberField::None: break;
        }
        if (focus) {
            focus->setFocus(Qt::OtherFocusReason);
            if (auto *e = qobject_cast<QLineEdit *>(focus)) e->selectAll();
        }
        return false;
    }
    dm.PostState = QStringLiteral("P");
    // m_anySaved and m_lastSavedId record the last success for whoever opened the dialog.
    m_anySaved = true;
    m_lastSavedId = m.id;
    return true;
}

// Reloads the original member by id and discards pending password and photo changes; a member that
// no longer exists locks the dialog instead.
void TfrmMemInfo::reread()
{
    if (!m_original) return;
    const qint64 id = m_original->id;
    std::optional<MemberRecord> m;
    if (!zvui::GuardAction(this, [&] { m = LoadMember(DM().db(), id); })) return;
    if (!m) {
        m_canSave = false;
        setSaveAllowed(false);
        return;
    }
    m_original = *m;
    m_current = *m;
    m_extras = {};
    showRecord(*m);
    zvui::GuardAction(this, [&] {
        const QByteArray bytes = LoadPhotoBytes(DM().db(), id);
        QImage image;
        if (!bytes.isEmpty()) image.loadFromData(bytes);
        showPhoto(image);
    });
}

bool TfrmMemInfo::saveAndNext()
{
    if (!save()) return false;
    startNew();
    return true;
}

bool TfrmMemInfo::saveAndClose()
{
    if (!save()) return false;
    accept();
    return true;
}

// DerivedStatus gets the current status text, the limit flag, the expiry and today's date, so the
// status follows the expiry box while editing.
void TfrmMemInfo::recomputeStatus()
{
    if (!m_canSave) return;
    QLineEdit *status = m_edits[QStringLiteral("状态")];
    status->setText(DerivedStatus(status->text(), m_limit->isChecked(), dateOf(m_expiry), QDate::currentDate()));
}

void TfrmMemInfo::choosePassword()
{
    if (!m_canSave) return;
    const QString p = TfrmMemSn::Ask(this);
    // Only the answer "<NONE>" leaves the pending password unchanged; anything else is kept in
    // m_extras for the next save.
    if (p != QStringLiteral("<NONE>")) m_extras.password = p;
}

void TfrmMemInfo::writeCard()
{
    TDM &dm = DM();
    if (!m_canSave || !dm.Device.是否有磁卡读写器) return;
    const QString card = m_edits[QStringLiteral("卡号")]->text().trimmed();
    if (card.isEmpty()) {
        Messages().error(QStringLiteral("会员卡号为空,不能写卡,请重新输入会员卡"));
        m_edits[QStringLiteral("卡号")]->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString type = dm.Device.磁卡读写器类型.trimmed().toUpper();
    // Only the HCE302 and GHC715 reader types are written; any other type returns without a
    // message.
    if (type != QStringLiteral("HCE302") && type != QStringLiteral("GHC715")) return;
    zvui::GuardAction(this, [&] { zv::WriteMemberCard(dm.Device, card); });
}

// PhotoStore fills rec.values with the picture bytes under IMAGE and the stored name under 照片, and
// a non-empty message means it failed; the result stays pending in m_extras and m_current until
// save.
bool TfrmMemInfo::choosePhotoFile(const QString &path)
{
    if (!m_canSave) return false;
    QImage image(path);
    if (image.isNull()) {
        Messages().error(QStringLiteral("该文件不是图片"));
        return false;
    }
    TDM &dm = DM();
    zv::PhotoStore store(dm.Zelvorin1.Sys_AppPath());
    zv::PhotoRecord rec;
    rec.state = m_original ? zv::PhotoRecord::State::Edit : zv::PhotoRecord::State::Insert;
    rec.values.insert(QStringLiteral("编号"), m_edits[QStringLiteral("编号")]->text().trimmed());
    QString message;
    if (!zvui::GuardAction(this, [&] {
            message = store.StoreRecordPhoto(rec, QStringLiteral("MEM"), path, QStringLiteral("照片"), QStringLiteral("IMAGE"),
                                             QStringLiteral("编号"));
        }))
        return false;
    if (!message.isEmpty()) {
        Messages().error(message);
        return false;
    }
    m_extras.photoChanged = true;
    m_extras.photoBytes = rec.values.value(QStringLiteral("IMAGE")).toByteArray();
    m_current.照片 = rec.values.value(QStringLiteral("照片")).toString();
    showPhoto(image);
    return true;
}

// Clearing is also a pending change: empty bytes and an empty name are saved with the record.
void TfrmMemInfo::clearPhoto()
{
    if (!m_canSave) return;
    m_extras.photoChanged = true;
    m_extras.photoBytes.clear();
    m_current.照片.clear();
    showPhoto(QImage());
}

// The dialog owns the shown image. Example with no [PIC] setting: a 400×300 picture has ratio
// 1.333, 135 high needs 180 wide, and the loop shrinks the height until the width fits, giving
// 101×76; a 300×400 one fits at once as 101×135.
void TfrmMemInfo::showPhoto(const QImage &image)
{
    delete m_image;
    m_image = image.isNull() ? nullptr : new QImage(image);
    if (!m_image) {
        m_photo->setPixmap(QPixmap());
        m_photo->setText(QStringLiteral("无照片"));
        return;
    }
    // The picture keeps its proportions (or those of the [PIC] setting) inside the box.
    const TDM &dm = DM();
    const int iw = dm.Zelvorin1.IniReadInteger(QStringLiteral("PIC"), QStringLiteral("WIDTH"));
    const int ih = dm.Zelvorin1.IniReadInteger(QStringLiteral("PIC"), QStringLiteral("HEIGHT"));
    // A positive [PIC] WIDTH and HEIGHT override the picture's own ratio; qMax keeps a zero-height
    // image from dividing by zero.
    const double ratio = iw > 0 && ih > 0 ? double(iw) / ih : double(image.width()) / qMax(1, image.height());
    int h = kPhotoH;
    int w = qRound(h * ratio);
    while (w > kPhotoW && h > 1) w = qRound(--h * ratio);
    m_photo->setPixmap(QPixmap::fromImage(image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void TfrmMemInfo::pickIntroducer(QWidget *anchor)
{
    if (!m_canSave) return;
    // An empty pick, as when the list is dismissed, changes nothing.
    const TfrmMemList::Picked p = TfrmMemList::Pick(anchor, IntroducerCondition());
    if (p.isEmpty()) return;
    setIntroducer(p.no, p.card, p.name);
}

void TfrmMemInfo::setIntroducer(const QString &no, const QString &card, const QString &name)
{
    bool loops = false;
    const QString own = m_edits[QStringLiteral("编号")]->text().trimmed();
    if (!zvui::GuardAction(this, [&] {
            // The check gets both the number now typed and the number as loaded, and a loop
            // refuses the introducer without touching any of the three fields.
            loops = IntroducerLoops(DM().db(), own, m_original ? m_original->编号 : QString(), no);
        }))
        return;
    if (loops) {
        Messages().error(LoopMessage());
        return;
    }
    m_edits[QStringLiteral("介绍人编号")]->setText(no);
    m_edits[QStringLiteral("介绍人卡号")]->setText(card);
    m_edits[QStringLiteral("介绍人姓名")]->setText(name);
}

void TfrmMemInfo::takeIdCard(const QString &cardNo)
{
    if (!m_canSave) return;
    // Only the first eight characters of the card number read are used, trimmed.
    m_edits[QStringLiteral("卡号")]->setText(cardNo.left(8).trimmed());
}

void TfrmMemInfo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    TDM &dm = DM();
    // The poller is created once, only for an editable dialog on a machine with an ID card reader,
    // and is connected before start so no read is missed.
    if (!m_reader && dm.Device.是否有ID卡读卡器 && m_canSave) {
        m_reader = std::make_unique<zv::IdCardPoller>();
        connect(m_reader.get(), &zv::IdCardPoller::cardRead, this, &TfrmMemInfo::takeIdCard);
        // A reader that cannot be opened is no reason to refuse the dialog.
        if (!m_reader->start(dm.Device.ID卡读卡器端口, dm.Device.ID卡读卡器波特率)) m_reader.reset();
    }
}

void TfrmMemInfo::stopReader()
{
    // Called from closeEvent and the destructor; after the reset a second call finds no reader and
    // does nothing.
    if (m_reader) m_reader->stop();
    m_reader.reset();
}

void TfrmMemInfo::closeEvent(QCloseEvent *event)
{
    stopReader();
    QDialog::closeEvent(event);
}

void TfrmMemInfo::keyPressEvent(QKeyEvent *event)
{
    // F1 and F2 run the same handlers as the buttons, so they also obey m_canSave and the device
    // check.
    if (event->key() == Qt::Key_F1) { choosePassword(); return; }
    if (event->key() == Qt::Key_F2) { writeCard(); return; }
    QDialog::keyPressEvent(event);
}

bool TfrmMemInfo::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_edits.value(QStringLiteral("编号")) || watched == m_edits.value(QStringLiteral("卡号")))) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // A card reader ends its number with Enter: it moves on, it does not save.
            focusNextChild();
            return true;
        }
    }
    // Double-clicking opens the picture in its own window, but only when a photo is shown.
    if (watched == m_photo && m_image) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            auto *pic = new TfrmPic(this);
            pic->setAttribute(Qt::WA_DeleteOnClose);
            pic->setWindowTitle(QStringLiteral("照片信息"));
            pic->setPicture(QPixmap::fromImage(*m_image));
            pic->show();
            return true;
        }
    }
    if (watched == m_photo && event->type() == QEvent::ContextMenu) {
        QMenu menu(this);
        QAction *choose = menu.addAction(QStringLiteral("选择照片(&O)"));
        QAction *clear = menu.addAction(QStringLiteral("清空照片(&D)"));
        QAction *saveAs = menu.addAction(QStringLiteral("图片另存为(&S)"));
        QAction *full = menu.addAction(QStringLiteral("按原始大小查看(&L)"));
        choose->setEnabled(m_canSave);
        clear->setEnabled(m_canSave);
        saveAs->setEnabled(m_image != nullptr);
        full->setEnabled(m_image != nullptr);
        QAction *a = menu.exec(static_cast<QContextMenuEvent *>(event)->globalPos());
        // Choosing clicks the button, so the menu and the button share one file dialog path.
        if (a == choose) m_buttons[QStringLiteral("选择照片")]->click();
        else if (a == clear) clearPhoto();
        else if (a == full) {
            auto *pic = new TfrmPic(this);
            pic->setAttribute(Qt::WA_DeleteOnClose);
            pic->setWindowTitle(QStringLiteral("照片信息"));
            pic->setPicture(QPixmap::fromImage(*m_image));
            pic->show();
        } else if (a == saveAs) {
            const QString stored = m_current.照片;
            // The extension is the last four characters of the stored photo name, e.g. "a.png"
            // gives ".png"; a name shorter than four characters falls back to ".jpg".
            const QString ext = stored.size() >= 4 ? stored.right(4) : QStringLiteral(".jpg");
            const QString proposed = QStringLiteral("会员_") + m_edits[QStringLiteral("编号")]->text().trimmed() + QLatin1Char('_')
                                     + m_edits[QStringLiteral("姓名")]->text().trimmed() + ext;
            const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("图片另存为"), proposed);
            if (!file.isEmpty() && !m_image->save(file)) Messages().error(QStringLiteral("图片保存失败"));
        }
        // The context menu event is always consumed here, with or without a photo.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
