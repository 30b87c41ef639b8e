/*
 * Edits one member event. build lays out the member row, the contact and event fields, and four
 * tab pages for one-off, weekly, monthly and yearly reminders, registering each input in a hash
 * keyed by its column name. showValues fills those hashes from a column map and values reads them
 * back into one, so the same keys travel from MemberEvents::Read or NewEvent into the widgets and
 * on to Validate and Store. A new event gets its member through the member row, which copies the
 * member's contact fields and enables saving; an existing event hides that row. Picking a
 * repetition switches to its tab page, and picking a month refills the list of yearly days.
 */
#include "members/ui/TfrmMemWaringInfo.h"

#include "core/TDM.h"
#include "core/ui/WindowHelpers.h"
#include "framework/ui/DateBox.h"
#include "members/MemberEvents.h"
#include "members/ui/TMemberArea.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Turns a UTF-8 literal into a QString.
QString S(const char *t) { return QString::fromUtf8(t); }
// These are the tab captions in page order; showRepetitionPage uses a Repetitions index as the tab
// index, so that list's order has to follow these pages.
const char *kPageCaptions[] = {"|>>一次性<<|", "|>>每周<<|", "|>>每月<<|", "|>>每年<<|"};
} // namespace

TfrmMemWaringInfo::TfrmMemWaringInfo(qint64 id, bool canSave, QWidget *parent, const QDate &today)
    : QDialog(parent), m_id(id), m_canSave(canSave)
{
    setObjectName(QStringLiteral("TfrmMemWaringInfo"));
    setWindowTitle(S("会员事件提醒信息"));
    build();
    if (id < 0) {
        // A new event starts from NewEvent's values for today, and saving stays off until a member
        // is accepted in the member row.
        showValues(MemberEvents::NewEvent(DM(), today));
        m_save->setEnabled(false);
        m_area->setFocus();
    } else {
        // GuardAction gives false when the read fails; an empty map means the row is gone, which
        // is reported once here, and loaded() then tells the caller not to show the dialog.
        m_loaded = zvui::GuardAction(this, [&] { m_read = MemberEvents::Read(DM().db(), id); });
        if (m_loaded && m_read.isEmpty()) {
            Messages().error(S("该记录已经被删除"));
            m_loaded = false;
        }
        if (m_loaded) showValues(m_read);
        // The member of a stored event is never changed: the member row goes.
        m_strip->hide();
        // For a stored event, saving follows canSave because its member is already set.
        m_save->setEnabled(m_canSave);
    }
    adjustSize();
    // The dialog is fixed to the size its filled layout needs, so it cannot be resized.
    setFixedSize(sizeHint());
    // Centred on the desktop.
    if (QScreen *screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

void TfrmMemWaringInfo::build()
{
    auto *outer = new QVBoxLayout(this);

    m_strip = new QWidget(this);
    auto *strip = new QHBoxLayout(m_strip);
    strip->setContentsMargins(0, 0, 0, 0);
    TMemberArea::Options o;
    // The picker leaves out the walk-in member.
    o.pickerOnly = SqlFragment(Dialect::quoteIdent(S("类型")) + QStringLiteral("<>?"), {S("无卡会员")});
    // Cancelled and lost members are refused with a message; the state is trimmed before
    // comparing, and any other state returns an empty text, which accepts the member.
    o.refusal = [](const members::MemberRecord &m) {
        const QString state = m.状态.trimmed();
        if (state == S("已注销")) return S("该会员处于注销状态，不能进行该操作");
        if (state == S("已挂失")) return S("该会员处于挂失状态，不能进行该操作");
        return QString();
    };
    m_area = new TMemberArea(o, m_strip);
    // Only the member row: the event shows the member in its own fields.
    if (auto *panel = m_area->findChild<QGroupBox *>()) panel->hide();
    strip->addWidget(m_area);
    outer->addWidget(m_strip);
    connect(m_area, &TMemberArea::accepted, this, &TfrmMemWaringInfo::memberAccepted);
    // A refused member leaves nothing to save.
    connect(m_area, &TMemberArea::cleared, this, [this] { m_save->setEnabled(false); });

    auto *grid = new QGridLayout;
    // Makes a labelled line edit in grid row row, with the label in column col*2 and the edit in
    // col*2+1, and registers the edit in m_edits under its column name, which showValues and
    // values use as the map key.
    const auto edit = [&](const char *column, const char *caption, int row, int col, bool readOnly = false) {
        auto *e = new QLineEdit(this);
        e->setObjectName(S(column));
        e->setReadOnly(readOnly);
        grid->addWidget(new QLabel(S(caption), this), row, col * 2, Qt::AlignRight);
        grid->addWidget(e, row, col * 2 + 1);
        m_edits.insert(S(column), e);
        return e;
    };
    edit("会员编号", "会员编号：", 0, 0, true);
    edit("会员卡号", "会员卡号：", 0, 1, true);
    edit("会员姓名", "会员姓名：", 0, 2, true);
    edit("联系电话", "联系电话：", 1, 0);
    edit("联系手机", "联系手机：", 1, 1);
    edit("联系邮箱", "联系邮箱：", 1, 2);
    // Input methods are turned off for the event number.
    edit("编号", "事件编号：", 2, 0)->setAttribute(Qt::WA_InputMethodEnabled, false);
    auto *registered = new zv::DateBox(S("登记日期"), this);
    grid->addWidget(new QLabel(S("登记日期："), this), 2, 2, Qt::AlignRight);
    grid->addWidget(registered, 2, 3);
    // The registration date lives in m_dates rather than m_edits, so it is read and written as a
    // QDate.
    m_dates.insert(S("登记日期"), registered);
    // In row 2 the date takes grid columns 2 and 3, and this edit takes columns 4 and 5.
    edit("其它联系方式", "其它联系方式：", 2, 2);
    auto *address = new QLineEdit(this);
    address->setObjectName(S("住址"));
    grid->addWidget(new QLabel(S("住　　址："), this), 3, 0, Qt::AlignRight);
    // Address, memo and result span columns 1 to 5, the full width.
    grid->addWidget(address, 3, 1, 1, 5);
    m_edits.insert(S("住址"), address);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(S("提醒内容"));
    // Tab leaves the memo instead of typing a tab character.
    m_memo->setTabChangesFocus(true);
    m_memo->setFixedHeight(70);
    grid->addWidget(new QLabel(S("提醒内容："), this), 4, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(m_memo, 4, 1, 1, 5);
    auto *result = new QLineEdit(this);
    result->setObjectName(S("联系结果"));
    grid->addWidget(new QLabel(S("联系结果："), this), 5, 0, Qt::AlignRight);
    grid->addWidget(result, 5, 1, 1, 5);
    m_edits.insert(S("联系结果"), result);

    auto *state = new QComboBox(this);
    state->setObjectName(S("提醒状态"));
    // The box is editable, so a state other than 未联系 and 已联系 can be typed; save writes back the
    // state Validate settles on.
    state->setEditable(true);
    state->addItems({S("未联系"), S("已联系")});
    grid->addWidget(new QLabel(S("提醒状态："), this), 6, 0, Qt::AlignRight);
    grid->addWidget(state, 6, 1);
    m_combos.insert(S("提醒状态"), state);
    auto *repetition = new QComboBox(this);
    repetition->setObjectName(S("提醒方式"));
    repetition->addItems(MemberEvents::Repetitions());
    // No repetition is chosen at first, so no tab is switched until a value arrives.
    repetition->setCurrentIndex(-1);
    grid->addWidget(new QLabel(S("提醒方式："), this), 6, 2, Qt::AlignRight);
    grid->addWidget(repetition, 6, 3);
    m_combos.insert(S("提醒方式"), repetition);
    outer->addLayout(grid);

    m_pages = new QTabWidget(this);
    // Once.
    auto *once = new QWidget;
    auto *ol = new QHBoxLayout(once);
    auto *when = new zv::DateBox(S("提醒时间"), once);
    ol->addWidget(new QLabel(S("提醒时间："), once));
    ol->addWidget(when);
    ol->addStretch(1);
    m_dates.insert(S("提醒时间"), when);
    // Weekly.
    auto *weekly = new QWidget;
    auto *wl = new QHBoxLayout(weekly);
    for (const QString &w : MemberEvents::WeekdayColumns()) {
        auto *box = new QCheckBox(w, weekly);
        box->setObjectName(w);
        wl->addWidget(box);
        m_weekdays.insert(w, box);
    }
    wl->addStretch(1);
    // Monthly.
    auto *monthly = new QWidget;
    auto *ml = new QHBoxLayout(monthly);
    auto *monthDay = new QComboBox(monthly);
    monthDay->setObjectName(S("每月提醒日期"));
    // Days 1 to 31 are offered; the monthly choice does not depend on any month.
    for (int d = 1; d <= 31; ++d) monthDay->addItem(QString::number(d));
    ml->addWidget(new QLabel(S("每月提醒日期："), monthly));
    ml->addWidget(monthDay);
    ml->addWidget(new QLabel(S("日"), monthly));
    ml->addStretch(1);
    m_combos.insert(S("每月提醒日期"), monthDay);
    // Yearly: only the days of the chosen month.
    auto *yearly = new QWidget;
    auto *yl = new QHBoxLayout(yearly);
    auto *month = new QComboBox(yearly);
    month->setObjectName(S("每年提醒月份"));
    for (int m = 1; m <= 12; ++m) month->addItem(QString::number(m));
    auto *yearDay = new QComboBox(yearly);
    yearDay->setObjectName(S("每年提醒日期"));
    yl->addWidget(new QLabel(S("每年提醒年月："), yearly));
    yl->addWidget(month);
    yl->addWidget(new QLabel(S("月"), yearly));
    yl->addWidget(yearDay);
    yl->addWidget(new QLabel(S("日"), yearly));
    yl->addStretch(1);
    m_combos.insert(S("每年提醒月份"), month);
    m_combos.insert(S("每年提醒日期"), yearDay);
    // The yearly day list starts empty and is filled when a month is picked or when showValues
    // runs.
    connect(month, &QComboBox::currentIndexChanged, this, &TfrmMemWaringInfo::fillYearlyDays);
    QWidget *pages[] = {once, weekly, monthly, yearly};
    // Tab index i follows the page order: once, weekly, monthly, yearly.
    for (int i = 0; i < 4; ++i) m_pages->addTab(pages[i], S(kPageCaptions[i]));
    outer->addWidget(m_pages);
    connect(repetition, &QComboBox::currentTextChanged, this, &TfrmMemWaringInfo::showRepetitionPage);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_save = new QPushButton(S("保存(&S)"), this);
    m_save->setObjectName(S("BtnSave"));
    // The button is not auto-default, so Enter on it does not save; keyPressEvent also swallows
    // Enter.
    m_save->setAutoDefault(false);
    m_cancel = new QPushButton(S("取消(&C)"), this);
    m_cancel->setObjectName(S("BtnCancel"));
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    outer->addLayout(buttons);
    // save runs under GuardAction, which deals with its failures.
    connect(m_save, &QPushButton::clicked, this, [this] { zvui::GuardAction(this, [this] { save(); }); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmMemWaringInfo::fillYearlyDays()
{
    QComboBox *day = m_combos.value(S("每年提醒日期"));
    // The chosen day is kept across the refill.
    const QString kept = day->currentText();
    day->clear();
    // With no month chosen the text is empty, and toInt passes 0.
    day->addItems(MemberEvents::YearlyDayChoices(m_combos.value(S("每年提醒月份"))->currentText().toInt()));
    // A day the month does not have is dropped.
    day->setCurrentIndex(day->findText(kept));
}

void TfrmMemWaringInfo::showRepetitionPage()
{
    // An imported repetition that is not in Repetitions gives -1, and the current tab stays.
    const int i = MemberEvents::Repetitions().indexOf(m_combos.value(S("提醒方式"))->currentText());
    if (i >= 0) m_pages->setCurrentIndex(i);
}

void TfrmMemWaringInfo::showValues(const QVariantMap &v)
{
    // Keys missing from the map give empty text.
    for (auto it = m_edits.begin(); it != m_edits.end(); ++it) it.value()->setText(v.value(it.key()).toString());
    m_memo->setPlainText(v.value(S("提醒内容")).toString());
    for (auto it = m_dates.begin(); it != m_dates.end(); ++it) {
        const QVariant d = v.value(it.key());
        // A date may arrive as a QDate or as a stored date-time, which is cut to its date.
        it.value()->setDate(d.typeId() == QMetaType::QDate ? d.toDate() : Database::toDateTime(d).date());
    }
    // Each weekday column is read as a boolean through Database::toBool.
    for (auto it = m_weekdays.begin(); it != m_weekdays.end(); ++it) it.value()->setChecked(Database::toBool(v.value(it.key())));
    m_combos.value(S("提醒状态"))->setCurrentText(v.value(S("提醒状态")).toString());
    QComboBox *repetition = m_combos.value(S("提醒方式"));
    const QString r = v.value(S("提醒方式")).toString();
    // Example: an imported 每天 is not among the offered choices, so it is appended and selected,
    // and values() later returns it unchanged.
    if (!r.isEmpty() && repetition->findText(r) < 0) {
        // Brought in by an import ("每天"): shown and kept as it is.
        m_otherRepetition = r;
        repetition->addItem(r);
    }
    // An empty or unknown value leaves no repetition selected.
    repetition->setCurrentIndex(repetition->findText(r));
    for (const char *c : {"每月提醒日期", "每年提醒月份"}) {
        QComboBox *box = m_combos.value(S(c));
        const QVariant n = v.value(S(c));
        // A null or missing number clears the choice; otherwise the number is matched as text, so
        // a stored 5 selects the item 5.
        box->setCurrentIndex(n.isNull() || !n.isValid() ? -1 : box->findText(QString::number(n.toInt())));
    }
    // This is called explicitly because setting the month emits currentIndexChanged only when the
    // index really changes, and the day list must match the month before the day is chosen.
    fillYearlyDays();
    const QVariant day = v.value(S("每年提醒日期"));
    QComboBox *dayBox = m_combos.value(S("每年提醒日期"));
    dayBox->setCurrentIndex(day.isNull() || !day.isValid() ? -1 : dayBox->findText(QString::number(day.toInt())));
    // Switches to the page of the repetition just shown.
    showRepetitionPage();
}

QVariantMap TfrmMemWaringInfo::values() const
{
    QVariantMap v;
    for (auto it = m_edits.begin(); it != m_edits.end(); ++it) v[it.key()] = it.value()->text();
    // The event number is trimmed, while the other edits go out as typed.
    v[S("编号")] = v.value(S("编号")).toString().trimmed();
    v[S("提醒内容")] = m_memo->toPlainText();
    // Dates go out as QDate and weekdays as bools.
    for (auto it = m_dates.begin(); it != m_dates.end(); ++it) v[it.key()] = it.value()->date();
    for (auto it = m_weekdays.begin(); it != m_weekdays.end(); ++it) v[it.key()] = it.value()->isChecked();
    v[S("提醒状态")] = m_combos.value(S("提醒状态"))->currentText().trimmed();
    v[S("提醒方式")] = m_combos.value(S("提醒方式"))->currentText();
    for (const char *c : {"每月提醒日期", "每年提醒月份", "每年提醒日期"}) {
        const QString t = m_combos.value(S(c))->currentText();
        // An empty choice is stored as null and anything else as a number, so the item 12 becomes
        // 12.
        v[S(c)] = t.isEmpty() ? QVariant() : QVariant(t.toInt());
    }
    return v;
}

void TfrmMemWaringInfo::memberAccepted()
{
    const auto &m = m_area->member();
    // Nothing happens until the member area holds a member.
    if (!m) return;
    m_edits.value(S("会员编号"))->setText(m->编号);
    m_edits.value(S("会员卡号"))->setText(m->卡号);
    m_edits.value(S("会员姓名"))->setText(m->姓名);
    m_edits.value(S("联系电话"))->setText(m->联系电话);
    m_edits.value(S("联系手机"))->setText(m->联系手机);
    m_edits.value(S("联系邮箱"))->setText(m->联系邮箱);
    m_edits.value(S("其它联系方式"))->setText(m->其它联系方式);
    m_edits.value(S("住址"))->setText(m->住址);
    // The member number input is cleared once its member is copied, ready for another entry.
    m_area->memberField()->clear();
    // Saving is enabled only here and, for a stored event, in the constructor; the cleared signal
    // turns it off again.
    m_save->setEnabled(m_canSave);
    zvui::FocusAndSelect(m_edits.value(S("编号")));
}

void TfrmMemWaringInfo::focusField(const QString &column)
{
    // The member number goes to the member area's input only while the member row shows; for a
    // stored event it focuses the read-only field instead.
    if (column == S("会员编号") && m_strip->isVisible()) {
        m_area->focusField();
        return;
    }
    // The repetition page that holds the field is shown first so its widget can take focus; for
    // example, 星期三 switches to the weekly page.
    if (column == S("提醒时间")) m_pages->setCurrentIndex(0);
    else if (m_weekdays.contains(column)) m_pages->setCurrentIndex(1);
    else if (column == S("每月提醒日期")) m_pages->setCurrentIndex(2);
    else if (column.startsWith(S("每年"))) m_pages->setCurrentIndex(3);
    // The widget is looked up by kind, in this order: line edit, date, weekday box, combo.
    if (QLineEdit *e = m_edits.value(column)) zvui::FocusAndSelect(e);
    else if (zv::DateBox *d = m_dates.value(column)) d->lineEdit()->setFocus();
    else if (QCheckBox *c = m_weekdays.value(column)) c->setFocus();
    else if (QComboBox *b = m_combos.value(column)) b->setFocus();
}

bool TfrmMemWaringInfo::save()
{
    // When saving is disabled, save returns false without a message, which also covers calls that
    // do not come from the button.
    if (!m_save->isEnabled()) return false;
    // Invalid dates are checked before anything else; the first invalid one found is reported and
    // focused.
    for (zv::DateBox *d : m_dates) {
        if (!d->isValid()) {
            Messages().error(d->invalidMessage());
            focusField(d->field());
            return false;
        }
    }
    QVariantMap v = values();
    Database &db = DM().db();
    const bool adding = m_id < 0;
    // Validate can change v, for example by drawing a new event number, whether it then allows or
    // refuses the save.
    const MemberEvents::Check check = MemberEvents::Validate(DM(), db, v, adding);
    // A non-empty message refuses the save and names the field to focus.
    if (!check.message.isEmpty()) {
        Messages().error(check.message);
        // A number drawn again shows in its field.
        m_edits.value(S("编号"))->setText(v.value(S("编号")).toString());
        focusField(check.field);
        return false;
    }
    // The state combo shows the value Validate settled on before the event is stored.
    m_combos.value(S("提醒状态"))->setCurrentText(v.value(S("提醒状态")).toString());
    // Store gets the row as it was read, so it can compare that row against the operator's values;
    // the id it returns becomes savedId.
    m_savedId = MemberEvents::Store(db, v, adding, m_id, m_read);
    // PostState P records that a save happened, for callers to check after the dialog closes.
    DM().PostState = QStringLiteral("P");
    accept();
    return true;
}

void TfrmMemWaringInfo::keyPressEvent(QKeyEvent *event)
{
    // F2 and F1 act only while the member row shows, that is, for new events: F2 moves to the
    // member input, and F1 clicks the member area's read button when that button is enabled.
    if (m_strip->isVisible() && event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        m_area->focusField();
        return;
    }
    if (m_strip->isVisible() && event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        if (m_area->readButton()->isEnabled()) m_area->readButton()->click();
        return;
    }
    // Enter in a field does not close the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    // Other keys, Escape included, keep the QDialog behaviour.
    QDialog::keyPressEvent(event);
}
