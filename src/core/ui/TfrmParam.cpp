/*
 * Builds a settings window with two tabs, one for shop, member, receipt and promotion rules and
 * one for attached devices, and copies a ParameterForm between the stored parameters and the
 * widgets. Each field widget gets an object name when a page builder creates it, and later code
 * finds it again by that name through findChild. The name given in basicPage or devicePage must
 * therefore match the one used in ShowValues, collect and the device tests. The constructor builds
 * both pages before ShowValues fills them. OK runs SaveValues, which checks the page size, lets
 * ParameterStore::Prepare reject a field, then saves and emits saved. The device test buttons read
 * the unsaved widget values directly.
 */
#include "TfrmParam.h"

#include "TfrmPrinterList.h"
#include "TfrmShopInfo.h"
#include "WindowRegistry.h"
#include "devices/ui/SwipePromptDialog.h"
#include "WindowHelpers.h"
#include "core/MessageService.h"
#include "core/ParameterStore.h"
#include "core/TDM.h"
#include "devices/CashDrawer.h"
#include "devices/CustomerDisplay.h"
#include "devices/IdCardPoller.h"
#include "devices/MagCardReader.h"
#include "devices/Receipt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
QStringList ComPorts()
{
    QStringList r;
    // Gives COM1 through COM7 in that order. Every port combo built from this list is made
    // editable, so a port outside this range can still be typed.
    for (int i = 1; i <= 7; ++i) r << QStringLiteral("COM%1").arg(i);
    return r;
}
QLabel *L(const QString &t) { return new QLabel(t); }
// Places the widgets side by side with no margins and a trailing stretch. The row then sits flush
// inside its group box, and its widgets stay packed to the left when the box is wider.
QWidget *Row(std::initializer_list<QWidget *> widgets)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    for (QWidget *x : widgets) h->addWidget(x);
    h->addStretch();
    return w;
}
// Selects the item whose text equals the trimmed value, so " COM3 " selects COM3. When nothing
// matches, an editable combo shows the trimmed value as typed text, so a stored "COM9" survives. A
// combo that is not editable, or an empty value, falls back to the first item.
void SetCombo(QComboBox *c, const QString &text)
{
    const int i = c->findText(text.trimmed());
    if (i >= 0) c->setCurrentIndex(i);
    else if (c->isEditable() && !text.trimmed().isEmpty()) c->setEditText(text.trimmed());
    else c->setCurrentIndex(0);
}
void SetRadio(QButtonGroup *g, int code)
{
    const auto buttons = g->buttons();
    // Code 0 selects the first button, code 1 the second, and any other code the last. The next
    // line clamps the index for a group with fewer buttons. With three buttons, code 1 checks the
    // second and code 7 the third; with two, code 2 checks the second. The group must hold at
    // least one button.
    int i = code == 0 ? 0 : code == 1 ? 1 : int(buttons.size()) - 1;
    if (i >= buttons.size()) i = int(buttons.size()) - 1;
    buttons.at(i)->setChecked(true);
}
// checkedId is -1 when no button is checked, so an unset group reads back as 0, the same as its
// first button. The ids are the indices given when the buttons were added.
int RadioCode(const QButtonGroup *g) { return qMax(0, g->checkedId()); }

// A page that scrolls when the window is smaller than the page, and asks
// for the page's whole size otherwise (a plain scroll area asks for a fixed
// small size).
class PageScroller : public QScrollArea {
public:
    // Widget resizing lets the page grow to fill a window larger than its hint instead of keeping
    // its hint size.
    explicit PageScroller(QWidget *page)
    {
        setWidget(page);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
    }
    // Adds the frame on both sides to the page's own hint. The tab widget, and through it this
    // window, then asks for the whole page and scrolls only when made smaller.
    QSize sizeHint() const override
    {
        const int f = 2 * frameWidth();
        return widget()->sizeHint() + QSize(f, f);
    }
};

// Room the frame of a child window of the main window takes around it (title
// bar and borders), with a little to spare.
constexpr int kFrameRoom = 48;
} // namespace

TfrmParam::TfrmParam(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmParam"));
    setWindowTitle(QStringLiteral("系统参数"));
    // The window object is destroyed when it closes, together with the ID card poller it owns
    // through m_poller.
    setAttribute(Qt::WA_DeleteOnClose);

    m_pages = new QTabWidget(this);
    // Inserting each page under m_pages makes its field widgets descendants of this window, which
    // every findChild lookup below relies on.
    m_pages->addTab(new PageScroller(basicPage()), QStringLiteral("||>>基本参数<<||"));
    m_pages->addTab(new PageScroller(devicePage()), QStringLiteral("||>>外设参数<<||"));
    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_ok->setObjectName(QStringLiteral("BtnOk"));
    m_cancel->setObjectName(QStringLiteral("BtnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    // OK only runs SaveValues and drops its result. When a field is rejected, the window stays
    // open with that field focused.
    connect(m_ok, &QPushButton::clicked, this, [this] { SaveValues(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { zvui::CloseWindow(this); });
    // The values are loaded last, once both pages exist, because ShowValues finds each widget by
    // name and would get null pointers for any field not yet built.
    zvui::Guarded([this] { ShowValues(); });
}

TfrmParam::~TfrmParam() = default;

QSize TfrmParam::sizeHint() const
{
    // The full hint is used when the window has no QMdiArea ancestor.
    const QSize whole = QWidget::sizeHint();
    // Inside the main window it is never larger than the client area, so
    // that it opens with its title bar and its buttons in view on a small
    // screen; the pages scroll instead.
    for (const QWidget *p = parentWidget(); p; p = p->parentWidget()) {
        if (const auto *area = qobject_cast<const QMdiArea *>(p)) {
            // Room is the nearest MDI area's viewport less kFrameRoom on each axis. For example, a
            // 1000x600 viewport leaves 952x552, so a form wanting 1100x900 opens at 952x552 and
            // scrolls, but never smaller than minimumSizeHint. A viewport narrower than kFrameRoom
            // gives an invalid room, and the full hint is used.
            const QSize room = area->viewport()->size() - QSize(kFrameRoom, kFrameRoom);
            if (room.isValid()) return whole.boundedTo(room).expandedTo(minimumSizeHint());
            break;
        }
    }
    return whole;
}

// The object name is the key later passed to edit(). The width is only a minimum, and the layout
// may stretch the edit.
QLineEdit *TfrmParam::newEdit(const QString &name, int width)
{
    auto *e = new QLineEdit;
    e->setObjectName(name);
    e->setMinimumWidth(width);
    return e;
}

QCheckBox *TfrmParam::newCheck(const QString &name, const QString &caption)
{
    auto *c = new QCheckBox(caption);
    c->setObjectName(name);
    return c;
}

QComboBox *TfrmParam::newCombo(const QString &name, const QStringList &items, bool editable)
{
    auto *c = new QComboBox;
    c->setObjectName(name);
    c->addItems(items);
    c->setEditable(editable);
    // The minimum width keeps short item lists such as baud rates from collapsing the combo.
    c->setMinimumWidth(110);
    return c;
}

// Button ids follow the caption order, and each button is named the group name plus its index, so
// the first button of a group named X is X0. The buttons go on a new row widget handed back
// through row, which the caller must place in a layout. The group itself is parented to this
// window, not to the row.
QButtonGroup *TfrmParam::newRadios(const QString &name, const QStringList &captions, QWidget **row)
{
    auto *g = new QButtonGroup(this);
    g->setObjectName(name);
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < captions.size(); ++i) {
        auto *r = new QRadioButton(captions.at(i));
        r->setObjectName(name + QString::number(i));
        g->addButton(r, i);
        h->addWidget(r);
    }
    h->addStretch();
    *row = w;
    return g;
}

// Arranges six group boxes in a three-row, two-column grid. The stretch on the empty fourth row
// keeps the boxes at their natural height and gathers spare space below them.
QWidget *TfrmParam::basicPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);

    // Members.
    auto *member = new QGroupBox(QStringLiteral("会员参数:"));
    auto *mv = new QVBoxLayout(member);
    // These radios are built by hand because they share one row with their edits. Their ids 0 and
    // 1 and their names follow the same pattern newRadios uses.
    m_pointMode = new QButtonGroup(this);
    m_pointMode->setObjectName(QStringLiteral("会员积分方式"));
    auto *byAmount = new QRadioButton(QStringLiteral("按金额积分："));
    byAmount->setObjectName(QStringLiteral("会员积分方式0"));
    auto *byCount = new QRadioButton(QStringLiteral("按数量积分："));
    byCount->setObjectName(QStringLiteral("会员积分方式1"));
    m_pointMode->addButton(byAmount, 0);
    m_pointMode->addButton(byCount, 1);
    mv->addWidget(Row({byAmount, newEdit(QStringLiteral("会员积分_金额")), L(QStringLiteral("元积1分")), byCount,
                       newEdit(QStringLiteral("会员积分_数量")), L(QStringLiteral("个积1分"))}));
    QWidget *ruleRow = nullptr;
    m_pointRule = newRadios(QStringLiteral("会员积分规则"), {QStringLiteral("储值时积分"), QStringLiteral("消费时积分")}, &ruleRow);
    mv->addWidget(Row({L(QStringLiteral("会员积分规则：")), ruleRow}));
    mv->addWidget(Row({newCheck(QStringLiteral("会员是否允许欠款"), QStringLiteral("会员是否允许欠款消费")),
                       L(QStringLiteral("会员卡内的最高欠款额：")), newEdit(QStringLiteral("会员卡内的最高欠款额")),
                       L(QStringLiteral("元"))}));
    mv->addWidget(Row({newCheck(QStringLiteral("是否给会员介绍人积分"), QStringLiteral("会员每积")),
                       newEdit(QStringLiteral("是否给会员介绍人积分_积分值"), 50), L(QStringLiteral("分给介绍人积1分"))}));
    mv->addWidget(Row({newCheck(QStringLiteral("是否每推荐会员一名一次性奖励积分"), QStringLiteral("每推荐会员一名一次性奖励介绍人")),
                       newEdit(QStringLiteral("每推荐会员一名一次性奖励积分"), 50), L(QStringLiteral("分"))}));
    // For these three flags the caption doubles as the object name.
    for (const QString &c : {QStringLiteral("会员是否享受按会员类型打折优惠"), QStringLiteral("会员是否享受冲值增值优惠"),
                             QStringLiteral("会员积分剩余金额累计到下次积分")})
        mv->addWidget(newCheck(c, c));
    grid->addWidget(member, 0, 0);

    // Receipts.
    auto *receipt = new QGroupBox(QStringLiteral("小票打印："));
    auto *rv = new QGridLayout(receipt);
    rv->addWidget(L(QStringLiteral("小票打印份数：")), 0, 0);
    rv->addWidget(newEdit(QStringLiteral("小票打印份数"), 50), 0, 1, Qt::AlignLeft);
    rv->addWidget(Row({newCheck(QStringLiteral("会员销售时打印小票"), QStringLiteral("会员销售时打印小票")),
                       newCheck(QStringLiteral("销售退货时打印小票"), QStringLiteral("销售退货时打印小票")),
                       newCheck(QStringLiteral("会员充值时打印小票"), QStringLiteral("会员充值时打印小票"))}),
                  1, 0, 1, 2);
    int r = 2;
    // Each receipt text field is named by the same string its label shows. The loop puts the
    // fields on grid rows 2 to 6, below the copies row.
    for (const char *n : {"小票标题1", "小票标题2", "小票脚注1", "小票脚注2", "小票脚注3"}) {
        const QString name = QString::fromUtf8(n);
        rv->addWidget(L(name + QStringLiteral("：")), r, 0);
        rv->addWidget(newEdit(name, 260), r, 1);
        ++r;
    }
    grid->addWidget(receipt, 0, 1);

    // Promotion.
    auto *promo = new QGroupBox(QStringLiteral("促销参数："));
    auto *pv = new QVBoxLayout(promo);
    pv->addWidget(newCheck(QStringLiteral("当前是否促销"), QStringLiteral("当前是否进行促销")));
    // Built by hand like the points mode, because the whole-store rate edit sits between the two
    // radios.
    m_promoMode = new QButtonGroup(this);
    m_promoMode->setObjectName(QStringLiteral("促销打折方式"));
    auto *all = new QRadioButton(QStringLiteral("全场打折 － 打折率："));
    all->setObjectName(QStringLiteral("促销打折方式0"));
    auto *byType = new QRadioButton(QStringLiteral("分类打折"));
    byType->setObjectName(QStringLiteral("促销打折方式1"));
    m_promoMode->addButton(all, 0);
    m_promoMode->addButton(byType, 1);
    pv->addWidget(Row({L(QStringLiteral("促销打折方式：")), all, newEdit(QStringLiteral("促销打折_全场打折率"), 50),
                       L(QStringLiteral("%")), byType}));
    QWidget *memberRow = nullptr;
    m_promoMember = newRadios(QStringLiteral("促销打折_会员打折方式"),
                              {QStringLiteral("按促销打折方式销售"), QStringLiteral("会员原销售计价方式"), QStringLiteral("折上折")},
                              &memberRow);
    pv->addWidget(Row({L(QStringLiteral("促销时会员的销售计价：")), memberRow}));
    grid->addWidget(promo, 1, 0);

    // Alerts at start.
    auto *alerts = new QGroupBox(QStringLiteral("启动提醒："));
    auto *av = new QVBoxLayout(alerts);
    av->addWidget(Row({newCheck(QStringLiteral("启动显示库存报警信息"), QStringLiteral("启动显示库存报警信息")),
                       newCheck(QStringLiteral("启动显示会员事件提醒"), QStringLiteral("启动显示会员事件提醒")),
                       newCheck(QStringLiteral("启动显示欠款会员信息"), QStringLiteral("启动显示欠款会员信息"))}));
    av->addWidget(Row({newCheck(QStringLiteral("启动会员卡余额不足提醒"), QStringLiteral("启动会员卡余额不足信息：余额不足")),
                       newEdit(QStringLiteral("余额提醒限值"), 60), L(QStringLiteral("元"))}));
    av->addWidget(Row({newCheck(QStringLiteral("启动显示会员生日提醒"), QStringLiteral("启动显示会员的生日提醒：预警提前")),
                       newEdit(QStringLiteral("会员生日提醒提前天数"), 40), L(QStringLiteral("天"))}));
    av->addWidget(Row({newCheck(QStringLiteral("启动显示会员卡到期提醒"), QStringLiteral("启动显示会员卡到期提醒：预警提前")),
                       newEdit(QStringLiteral("会员卡到期提醒提前天数"), 40), L(QStringLiteral("天"))}));
    grid->addWidget(alerts, 1, 1);

    // Returns to supplier.
    auto *ret = new QGroupBox(QStringLiteral("退货参数："));
    auto *retv = new QVBoxLayout(ret);
    retv->addWidget(L(QStringLiteral("退货价的依据:")));
    m_returnPrice = new QButtonGroup(this);
    m_returnPrice->setObjectName(QStringLiteral("退货时退货价的依据"));
    const QStringList priceCaptions{QStringLiteral("按该商品在档案中所登记的\"进货价\""),
                                    QStringLiteral("按该商品对应该供应商的最后一次进货价"),
                                    QStringLiteral("按该商品对应该供应商的历次最大进货价")};
    // The ids 0 to 2 follow caption order. A stored code above 1 lands on the third button through
    // SetRadio.
    for (int i = 0; i < priceCaptions.size(); ++i) {
        auto *b = new QRadioButton(priceCaptions.at(i));
        b->setObjectName(QStringLiteral("退货时退货价的依据%1").arg(i));
        m_returnPrice->addButton(b, i);
        retv->addWidget(b);
    }
    grid->addWidget(ret, 2, 0);

    // Others.
    auto *other = new QGroupBox(QStringLiteral("其它参数："));
    auto *ov = new QVBoxLayout(other);
    // Pagesize is the one field SaveValues checks itself before ParameterStore::Prepare sees the
    // form.
    ov->addWidget(Row({L(QStringLiteral("[分页方式]每页显示记录数：")), newEdit(QStringLiteral("Pagesize"), 60),
                       L(QStringLiteral("条"))}));
    ov->addWidget(Row({L(QStringLiteral("当前收银台的编号[三位数]：")), newEdit(QStringLiteral("PosNo"), 60)}));
    auto *filter = new QGroupBox(QStringLiteral("商品的过滤项目："));
    auto *fv = new QHBoxLayout(filter);
    fv->addWidget(newCheck(QStringLiteral("过滤编号"), QStringLiteral("编　　号")));
    fv->addWidget(newCheck(QStringLiteral("过滤条形码"), QStringLiteral("条 形 码")));
    fv->addWidget(newCheck(QStringLiteral("过滤辅助条码"), QStringLiteral("辅助条码")));
    fv->addWidget(newCheck(QStringLiteral("过滤名称"), QStringLiteral("名　　称")));
    fv->addWidget(newCheck(QStringLiteral("过滤拼音简码"), QStringLiteral("拼音简码")));
    ov->addWidget(filter);
    grid->addWidget(other, 2, 1);
    grid->setRowStretch(3, 1);
    return page;
}

// Builds five device group boxes in the same grid pattern as basicPage, then connects the test
// buttons at the end, once every widget they read exists.
QWidget *TfrmParam::devicePage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    // This local lambda shadows the member button() inside this method. It creates a push button
    // whose caption is also its object name.
    const auto button = [](const QString &caption) {
        auto *b = new QPushButton(caption);
        b->setObjectName(caption);
        return b;
    };

    auto *printer = new QGroupBox(QStringLiteral("小票打印机："));
    auto *pg = new QGridLayout(printer);
    pg->addWidget(newCheck(QStringLiteral("是否有小票机"), QStringLiteral("是否有小票打印机")), 0, 0, 1, 2);
    pg->addWidget(L(QStringLiteral("小票打印机类型:")), 1, 0);
    pg->addWidget(newCombo(QStringLiteral("小票机类型"), {QStringLiteral("POS小票机"), QStringLiteral("普通打印机")}), 1, 1);
    pg->addWidget(L(QStringLiteral("小票打印机端口:")), 2, 0);
    // The receipt printer port offers LPT1 and LPT2 ahead of the COM ports.
    pg->addWidget(newCombo(QStringLiteral("小票打印机端口"), QStringList{QStringLiteral("LPT1"), QStringLiteral("LPT2")} + ComPorts(), true),
                  2, 1);
    pg->addWidget(L(QStringLiteral("小票打印机编号:")), 3, 0);
    auto *chooser = button(QStringLiteral("选择打印机"));
    // The printer number edit also carries a printerName dynamic property. ShowValues and
    // choosePrinter set it, and collect and printTest read it, so the printer's name travels with
    // the number without a visible field.
    pg->addWidget(Row({newEdit(QStringLiteral("小票机编号"), 40), chooser}), 3, 1);
    QStringList sizes;
    // Offers font sizes 8 through 21 as text. printTest turns the selected text back into an int.
    for (int i = 8; i <= 21; ++i) sizes << QString::number(i);
    pg->addWidget(L(QStringLiteral("打印机字体大小：")), 4, 0);
    pg->addWidget(newCombo(QStringLiteral("小票机打印字体"), sizes), 4, 1);
    pg->addWidget(L(QStringLiteral("打印机走纸行数:")), 5, 0);
    pg->addWidget(Row({newEdit(QStringLiteral("小票机走纸行数"), 40), L(QStringLiteral("行"))}), 5, 1);
    pg->addWidget(newCheck(QStringLiteral("小票机是否接钱箱"), QStringLiteral("小票打印机上是否接有钱箱")), 6, 0, 1, 2);
    auto *printTestButton = button(QStringLiteral("打印测试"));
    auto *drawerButton = button(QStringLiteral("测试打开钱箱"));
    pg->addWidget(Row({printTestButton, drawerButton}), 7, 0, 1, 2);
    grid->addWidget(printer, 0, 0);

    auto *reader = new QGroupBox(QStringLiteral("磁卡读写器:"));
    auto *rg = new QGridLayout(reader);
    rg->addWidget(newCheck(QStringLiteral("是否有磁卡读写器"), QStringLiteral("是否有磁卡读写器")), 0, 0, 1, 2);
    rg->addWidget(L(QStringLiteral("读写器类型:")), 1, 0);
    rg->addWidget(newCombo(QStringLiteral("磁卡读写器类型"), {QStringLiteral("HCE302"), QStringLiteral("GHC715")}), 1, 1);
    rg->addWidget(L(QStringLiteral("读写器端口：")), 2, 0);
    rg->addWidget(newCombo(QStringLiteral("磁卡读写器端口"), ComPorts(), true), 2, 1);
    rg->addWidget(L(QStringLiteral("磁道：")), 3, 0);
    // The three tracks are listed in order, so index 0 to 2 stands for track 1 to 3 in ShowValues,
    // collect and cardTest.
    rg->addWidget(newCombo(QStringLiteral("磁卡读写器磁道"), {QStringLiteral("第一磁道"), QStringLiteral("第二磁道"), QStringLiteral("第三磁道")}),
                  3, 1);
    auto *content = newEdit(QStringLiteral("测试内容"), 150);
    // The test content starts with sample digits. It is never saved, and a successful read
    // overwrites it.
    content->setText(QStringLiteral("123456789"));
    rg->addWidget(L(QStringLiteral("测试内容：")), 4, 0);
    rg->addWidget(Row({content, L(QStringLiteral("(74位内数字)"))}), 4, 1);
    auto *writeButton = button(QStringLiteral("测试写卡"));
    auto *readButton = button(QStringLiteral("测试读卡"));
    rg->addWidget(Row({writeButton, readButton}), 5, 0, 1, 2);
    grid->addWidget(reader, 0, 1);

    auto *display = new QGroupBox(QStringLiteral("顾客显示器："));
    auto *dg = new QGridLayout(display);
    dg->addWidget(newCheck(QStringLiteral("是否有顾客显示器"), QStringLiteral("是否有顾客显示器")), 0, 0, 1, 2);
    dg->addWidget(L(QStringLiteral("顾显类型:")), 1, 0);
    dg->addWidget(newCombo(QStringLiteral("顾显类型"),
                           {QStringLiteral("DIY-POS PD-VFD8C"), QStringLiteral("DIY-POS PD-VFD8E"), QStringLiteral("DIY-POS PD-LED8N"),
                            QStringLiteral("DIY-POS PD-LED8"), QStringLiteral("DIY-POS PD-LED8C"), QStringLiteral("其它")}),
                  1, 1);
    dg->addWidget(L(QStringLiteral("顾显端口:")), 2, 0);
    dg->addWidget(newCombo(QStringLiteral("顾显端口"), ComPorts(), true), 2, 1);
    dg->addWidget(L(QStringLiteral("波 特 率:")), 3, 0);
    dg->addWidget(newCombo(QStringLiteral("顾显波特率"), {QStringLiteral("2400"), QStringLiteral("9600")}), 3, 1);
    auto *displayButton = button(QStringLiteral("测试顾显"));
    dg->addWidget(displayButton, 4, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(display, 1, 0);

    auto *id = new QGroupBox(QStringLiteral("ID卡读卡器:"));
    auto *ig = new QGridLayout(id);
    ig->addWidget(newCheck(QStringLiteral("是否有ID卡读卡器"), QStringLiteral("是否有ID卡读卡器")), 0, 0, 1, 2);
    ig->addWidget(L(QStringLiteral("端　　口：")), 1, 0);
    ig->addWidget(newCombo(QStringLiteral("ID卡读卡器端口"), ComPorts(), true), 1, 1);
    ig->addWidget(L(QStringLiteral("波 特 率：")), 2, 0);
    ig->addWidget(newCombo(QStringLiteral("ID卡读卡器波特率"), {QStringLiteral("2400"), QStringLiteral("9600")}, true), 2, 1);
    // The caption of this button changes while polling, so it gets a fixed object name, separate
    // from its caption, which idTest uses to find it.
    auto *idButton = new QPushButton(QStringLiteral("测试[启动]"));
    idButton->setObjectName(QStringLiteral("测试ID卡"));
    auto *idText = newEdit(QStringLiteral("ID卡测试内容"), 110);
    // Only the poller's cardRead handler fills this field.
    idText->setReadOnly(true);
    ig->addWidget(Row({idButton, idText}), 3, 0, 1, 2);
    grid->addWidget(id, 1, 1);

    auto *label = new QGroupBox(QStringLiteral("条码打印机:"));
    auto *lg = new QGridLayout(label);
    lg->addWidget(newCheck(QStringLiteral("是否有条码打印机"), QStringLiteral("是否有条码打印机")), 0, 0, 1, 2);
    lg->addWidget(L(QStringLiteral("条码机属性：")), 1, 0);
    lg->addWidget(newCombo(QStringLiteral("条码打印机属性"), {QStringLiteral("专业条码机"), QStringLiteral("普通打印机")}), 1, 1);
    lg->addWidget(L(QStringLiteral("条码机类型:")), 2, 0);
    lg->addWidget(newCombo(QStringLiteral("条码打印机类型"), {QStringLiteral("TSC TTP-243E TSC TTP-243E")}), 2, 1);
    lg->addWidget(L(QStringLiteral("条码机端口：")), 3, 0);
    lg->addWidget(newCombo(QStringLiteral("条码打印机端口"), ComPorts(), true), 3, 1);
    grid->addWidget(label, 2, 0);
    grid->setRowStretch(3, 1);

    // Each test runs inside zvui::Guarded. The lambdas capture this, and the connections are bound
    // to this window's lifetime.
    connect(printTestButton, &QPushButton::clicked, this, [this] { zvui::Guarded([this] { printTest(); }); });
    connect(drawerButton, &QPushButton::clicked, this, [this] { zvui::Guarded([this] { drawerTest(); }); });
    connect(chooser, &QPushButton::clicked, this, [this] { zvui::Guarded([this] { choosePrinter(); }); });
    connect(displayButton, &QPushButton::clicked, this, [this] { zvui::Guarded([this] { displayTest(); }); });
    connect(writeButton, &QPushButton::clicked, this, [this] { zvui::Guarded([this] { cardTest(true); }); });
    connect(readButton, &QPushButton::clicked, this, [this] { zvui::Guarded([this] { cardTest(false); }); });
    connect(idButton, &QPushButton::clicked, this, [this] { zvui::Guarded([this] { idTest(); }); });
    return page;
}

// Each lookup searches anywhere under this window by object name and returns null when no child of
// that type has the name. Callers use the result directly, so every name they pass must exist.
QPushButton *TfrmParam::button(const QString &caption) const { return findChild<QPushButton *>(caption); }
QLineEdit *TfrmParam::edit(const QString &name) const { return findChild<QLineEdit *>(name); }
QComboBox *TfrmParam::combo(const QString &name) const { return findChild<QComboBox *>(name); }
QCheckBox *TfrmParam::check(const QString &name) const { return findChild<QCheckBox *>(name); }
// True only once a poller has been created and reports that it is polling.
bool TfrmParam::idPolling() const { return m_poller && m_poller->isPolling(); }

void TfrmParam::ShowValues()
{
    // Reads the current parameters once and pushes each value into the widget named after it.
    // Radio groups go through SetRadio and combos through SetCombo, so an unknown stored value
    // falls back to a default choice instead of failing.
    const ParameterForm f = ParameterForm::FromCurrent(DM());
    SetRadio(m_pointMode, f.会员积分方式);
    SetRadio(m_pointRule, f.会员积分规则);
    SetRadio(m_promoMode, f.促销打折方式);
    SetRadio(m_promoMember, f.促销打折_会员打折方式);
    SetRadio(m_returnPrice, f.退货时退货价的依据);
    // These helpers turn each UTF-8 literal into an object name. A name without a matching widget
    // would make edit() or check() return null.
    const auto text = [this](const char *name, const QString &v) { edit(QString::fromUtf8(name))->setText(v); };
    const auto flag = [this](const char *name, bool v) { check(QString::fromUtf8(name))->setChecked(v); };
    text("会员积分_金额", f.会员积分_金额);
    text("会员积分_数量", f.会员积分_数量);
    flag("会员是否允许欠款", f.会员是否允许欠款);
    text("会员卡内的最高欠款额", f.会员卡内的最高欠款额);
    flag("是否给会员介绍人积分", f.是否给会员介绍人积分);
    text("是否给会员介绍人积分_积分值", f.是否给会员介绍人积分_积分值);
    flag("是否每推荐会员一名一次性奖励积分", f.是否每推荐会员一名一次性奖励积分);
    text("每推荐会员一名一次性奖励积分", f.每推荐会员一名一次性奖励积分);
    flag("会员是否享受按会员类型打折优惠", f.会员是否享受按会员类型打折优惠);
    flag("会员是否享受冲值增值优惠", f.会员是否享受冲值增值优惠);
    flag("会员积分剩余金额累计到下次积分", f.会员积分剩余金额累计到下次积分);
    text("小票打印份数", f.小票打印份数);
    flag("会员销售时打印小票", f.会员销售时打印小票);
    flag("销售退货时打印小票", f.销售退货时打印小票);
    flag("会员充值时打印小票", f.会员充值时打印小票);
    text("小票标题1", f.小票标题1);
    text("小票标题2", f.小票标题2);
    text("小票脚注1", f.小票脚注1);
    text("小票脚注2", f.小票脚注2);
    text("小票脚注3", f.小票脚注3);
    flag("当前是否促销", f.当前是否促销);
    text("促销打折_全场打折率", f.促销打折_全场打折率);
    flag("启动显示库存报警信息", f.启动显示库存报警信息);
    flag("启动显示会员事件提醒", f.启动显示会员事件提醒);
    flag("启动显示欠款会员信息", f.启动显示欠款会员信息);
    flag("启动会员卡余额不足提醒", f.启动会员卡余额不足提醒);
    text("余额提醒限值", f.余额提醒限值);
    flag("启动显示会员生日提醒", f.启动显示会员生日提醒);
    text("会员生日提醒提前天数", f.会员生日提醒提前天数);
    flag("启动显示会员卡到期提醒", f.启动显示会员卡到期提醒);
    text("会员卡到期提醒提前天数", f.会员卡到期提醒提前天数);
    text("Pagesize", f.Pagesize);
    text("PosNo", f.PosNo);
    flag("过滤编号", f.过滤编号);
    flag("过滤条形码", f.过滤条形码);
    flag("过滤辅助条码", f.过滤辅助条码);
    flag("过滤名称", f.过滤名称);
    flag("过滤拼音简码", f.过滤拼音简码);

    flag("是否有小票机", f.是否有小票机);
    SetCombo(combo(QStringLiteral("小票机类型")), f.小票机类型);
    SetCombo(combo(QStringLiteral("小票打印机端口")), f.小票打印机端口);
    text("小票机编号", f.小票机编号);
    // The stored printer name rides on the number edit as a property, for collect and printTest to
    // read back.
    edit(QStringLiteral("小票机编号"))->setProperty("printerName", f.小票机名称);
    SetCombo(combo(QStringLiteral("小票机打印字体")), f.小票机打印字体);
    text("小票机走纸行数", f.小票机走纸行数);
    flag("小票机是否接钱箱", f.小票机是否接钱箱);
    flag("是否有磁卡读写器", f.是否有磁卡读写器);
    SetCombo(combo(QStringLiteral("磁卡读写器类型")), f.磁卡读写器类型);
    SetCombo(combo(QStringLiteral("磁卡读写器端口")), f.磁卡读写器端口);
    // The stored track, 1 to 3, becomes combo index 0 to 2.
    combo(QStringLiteral("磁卡读写器磁道"))->setCurrentIndex(f.磁卡读写器磁道 - 1);
    flag("是否有顾客显示器", f.是否有顾客显示器);
    SetCombo(combo(QStringLiteral("顾显类型")), f.顾显类型);
    SetCombo(combo(QStringLiteral("顾显端口")), f.顾显端口);
    SetCombo(combo(QStringLiteral("顾显波特率")), f.顾显波特率);
    flag("是否有ID卡读卡器", f.是否有ID卡读卡器);
    SetCombo(combo(QStringLiteral("ID卡读卡器端口")), f.ID卡读卡器端口);
    SetCombo(combo(QStringLiteral("ID卡读卡器波特率")), f.ID卡读卡器波特率);
    flag("是否有条码打印机", f.是否有条码打印机);
    // qBound keeps the stored attribute on one of the two items, so 5 selects index 1 and -2
    // selects index 0.
    combo(QStringLiteral("条码打印机属性"))->setCurrentIndex(qBound(0, f.条码打印机属性, 1));
    SetCombo(combo(QStringLiteral("条码打印机类型")), f.条码打印机类型);
    SetCombo(combo(QStringLiteral("条码打印机端口")), f.条码打印机端口);
}

ParameterForm TfrmParam::collect() const
{
    // Builds a fresh form purely from the widgets, mirroring ShowValues field by field. It changes
    // neither the widgets nor the stored parameters.
    ParameterForm f;
    const auto text = [this](const char *name) { return edit(QString::fromUtf8(name))->text(); };
    const auto flag = [this](const char *name) { return check(QString::fromUtf8(name))->isChecked(); };
    const auto choice = [this](const char *name) { return combo(QString::fromUtf8(name))->currentText(); };
    f.会员积分方式 = RadioCode(m_pointMode);
    f.会员积分_金额 = text("会员积分_金额");
    f.会员积分_数量 = text("会员积分_数量");
    f.会员积分规则 = RadioCode(m_pointRule);
    f.会员是否允许欠款 = flag("会员是否允许欠款");
    f.会员卡内的最高欠款额 = text("会员卡内的最高欠款额");
    f.是否给会员介绍人积分 = flag("是否给会员介绍人积分");
    f.是否给会员介绍人积分_积分值 = text("是否给会员介绍人积分_积分值");
    f.是否每推荐会员一名一次性奖励积分 = flag("是否每推荐会员一名一次性奖励积分");
    f.每推荐会员一名一次性奖励积分 = text("每推荐会员一名一次性奖励积分");
    f.会员是否享受按会员类型打折优惠 = flag("会员是否享受按会员类型打折优惠");
    f.会员是否享受冲值增值优惠 = flag("会员是否享受冲值增值优惠");
    f.会员积分剩余金额累计到下次积分 = flag("会员积分剩余金额累计到下次积分");
    f.小票打印份数 = text("小票打印份数");
    f.会员销售时打印小票 = flag("会员销售时打印小票");
    f.销售退货时打印小票 = flag("销售退货时打印小票");
    f.会员充值时打印小票 = flag("会员充值时打印小票");
    f.小票标题1 = text("小票标题1");
    f.小票标题2 = text("小票标题2");
    f.小票脚注1 = text("小票脚注1");
    f.小票脚注2 = text("小票脚注2");
    f.小票脚注3 = text("小票脚注3");
    f.当前是否促销 = flag("当前是否促销");
    f.促销打折方式 = RadioCode(m_promoMode);
    f.促销打折_全场打折率 = text("促销打折_全场打折率");
    f.促销打折_会员打折方式 = RadioCode(m_promoMember);
    f.启动显示库存报警信息 = flag("启动显示库存报警信息");
    f.启动显示会员事件提醒 = flag("启动显示会员事件提醒");
    f.启动显示欠款会员信息 = flag("启动显示欠款会员信息");
    f.启动会员卡余额不足提醒 = flag("启动会员卡余额不足提醒");
    f.余额提醒限值 = text("余额提醒限值");
    f.启动显示会员生日提醒 = flag("启动显示会员生日提醒");
    f.会员生日提醒提前天数 = text("会员生日提醒提前天数");
    f.启动显示会员卡到期提醒 = flag("启动显示会员卡到期提醒");
    f.会员卡到期提醒提前天数 = text("会员卡到期提醒提前天数");
    f.退货时退货价的依据 = RadioCode(m_returnPrice);
    f.Pagesize = text("Pagesize");
    f.PosNo = text("PosNo");
    f.过滤编号 = flag("过滤编号");
    f.过滤条形码 = flag("过滤条形码");
    f.过滤辅助条码 = flag("过滤辅助条码");
    f.过滤名称 = flag("过滤名称");
    f.过滤拼音简码 = flag("过滤拼音简码");

    f.是否有小票机 = flag("是否有小票机");
    f.小票机类型 = choice("小票机类型");
    f.小票打印机端口 = choice("小票打印机端口");
    f.小票机编号 = text("小票机编号");
    // The printer name comes from the edit's property, not from a visible field.
    f.小票机名称 = edit(QStringLiteral("小票机编号"))->property("printerName").toString();
    f.小票机打印字体 = choice("小票机打印字体");
    f.小票机走纸行数 = text("小票机走纸行数");
    f.小票机是否接钱箱 = flag("小票机是否接钱箱");
    f.是否有磁卡读写器 = flag("是否有磁卡读写器");
    f.磁卡读写器类型 = choice("磁卡读写器类型");
    f.磁卡读写器端口 = choice("磁卡读写器端口");
    // The combo index turns back into a track number, so the first track is stored as 1.
    f.磁卡读写器磁道 = combo(QStringLiteral("磁卡读写器磁道"))->currentIndex() + 1;
    f.是否有顾客显示器 = flag("是否有顾客显示器");
    f.顾显类型 = choice("顾显类型");
    f.顾显端口 = choice("顾显端口");
    f.顾显波特率 = choice("顾显波特率");
    f.是否有ID卡读卡器 = flag("是否有ID卡读卡器");
    f.ID卡读卡器端口 = choice("ID卡读卡器端口");
    f.ID卡读卡器波特率 = choice("ID卡读卡器波特率");
    f.是否有条码打印机 = flag("是否有条码打印机");
    // The attribute is stored as the combo index, 0 or 1.
    f.条码打印机属性 = combo(QStringLiteral("条码打印机属性"))->currentIndex();
    f.条码打印机类型 = choice("条码打印机类型");
    f.条码打印机端口 = choice("条码打印机端口");
    return f;
}

// Returns true only when the page size passes, Prepare reports no fault, and the guarded save
// completes.
bool TfrmParam::SaveValues()
{
    ParameterForm f = collect();
    // A page size is a whole number of rows, at least one.
    {
        QLineEdit *page = edit(QStringLiteral("Pagesize"));
        bool ok = false;
        // For example, " 25 " gives 25 and passes. "0", "-5", "2.5" or an empty field fail; the
        // first tab, where Pagesize lives, is then shown and its text is selected.
        const int rows = page->text().trimmed().toInt(&ok);
        if (!ok || rows <= 0) {
            Messages().error(PageSizeMessage());
            m_pages->setCurrentIndex(0);
            zvui::FocusAndSelect(page);
            return false;
        }
    }
    // A fault carries a message and the object name of the widget to blame.
    if (const auto fault = ParameterStore::Prepare(f)) {
        Messages().error(fault->message);
        QWidget *field = findChild<QWidget *>(fault->field);
        // For a line edit, the loop finds the tab that contains it and shows that tab before
        // focusing. Any other widget type only gets focus, without a tab switch. A name with no
        // matching widget is ignored.
        if (auto *e = qobject_cast<QLineEdit *>(field)) {
            for (int i = 0; i < m_pages->count(); ++i)
                if (m_pages->widget(i)->isAncestorOf(e)) m_pages->setCurrentIndex(i);
            zvui::FocusAndSelect(e);
        } else if (field) {
            field->setFocus();
        }
        return false;
    }
    // Guarded's result tells whether the save went through. On false the method stops without
    // emitting saved or showing the confirmation.
    const bool stored = zvui::Guarded([&] { ParameterStore::Save(DM(), f); });
    if (!stored) return false;
    // saved is emitted only after a successful store, before the confirmation message.
    emit saved();
    Messages().information(QStringLiteral("系统参数保存完毕"));
    return true;
}

// --- Device tests -------------------------------------------------------------

void TfrmParam::printTest()
{
    // Builds printer settings from the widgets as they are now, so a configuration can be tried
    // before it is saved. present is set true regardless of the printer checkbox.
    zv::ReceiptPrinterSettings s;
    s.present = true;
    s.type = combo(QStringLiteral("小票机类型"))->currentText();
    s.port = combo(QStringLiteral("小票打印机端口"))->currentText().trimmed();
    bool ok = false;
    s.printerIndex = edit(QStringLiteral("小票机编号"))->text().trimmed().toInt(&ok);
    // A printer number that is not an integer, such as an empty field, becomes 0.
    if (!ok) s.printerIndex = 0;
    s.printerName = edit(QStringLiteral("小票机编号"))->property("printerName").toString();
    // The selected font text, such as "12", becomes 12.
    s.fontSize = combo(QStringLiteral("小票机打印字体"))->currentText().toInt();
    zv::TestPrint(s);
}

void TfrmParam::drawerTest()
{
    // A non-empty result from KickCashDrawer means failure. The message shown is the shared
    // test-print error, not the returned text.
    if (!zv::KickCashDrawer(combo(QStringLiteral("小票打印机端口"))->currentText().trimmed()).isEmpty())
        Messages().error(zv::TestPrintErrorMessage());
}

void TfrmParam::choosePrinter()
{
    QLineEdit *e = edit(QStringLiteral("小票机编号"));
    QString name = e->property("printerName").toString();
    // The dialog starts from the current number and stored name, and it may rewrite name through
    // the pointer.
    const QString chosen = TfrmPrinterList::Choose(this, e->text().trimmed(), &name);
    // The edit changes when the chosen number differs or a name came back. If the dialog returns
    // the same number and an empty name, both the text and the property stay as they were.
    if (chosen != e->text().trimmed() || !name.isEmpty()) {
        e->setText(chosen);
        e->setProperty("printerName", name);
    }
}

void TfrmParam::displayTest()
{
    // The baud text, such as "9600", is converted with toInt. An empty error string means the
    // display test went through.
    const QString error = zv::TestCustomerDisplay(combo(QStringLiteral("顾显端口"))->currentText().trimmed(),
                                                  combo(QStringLiteral("顾显波特率"))->currentText().toInt());
    if (!error.isEmpty()) Messages().error(error);
}

void TfrmParam::cardTest(bool write)
{
    // Uses the unsaved model, port and track. The GHC715 model has its own API with retries; any
    // other model text, including HCE302, goes through the Hce300 API below.
    const QString model = combo(QStringLiteral("磁卡读写器类型"))->currentText();
    const QString port = combo(QStringLiteral("磁卡读写器端口"))->currentText().trimmed();
    const int track = combo(QStringLiteral("磁卡读写器磁道"))->currentIndex() + 1;
    QLineEdit *content = edit(QStringLiteral("测试内容"));
    if (model == QStringLiteral("GHC715")) {
        zv::Ghc715Api api;
        // The loop repeats only after a timeout the user chooses to retry. A success, a declined
        // retry or any other code returns. For example, a read that returns kReadTimeout asks
        // first, and a yes repeats the read with a fresh data string.
        for (;;) {
            QString data;
            const int r = write ? api.WriteCard(port, track, content->text()) : api.ReadCard(port, track, data);
            if (r == 0) {
                if (write) {
                    Messages().information(QStringLiteral("写卡成功"));
                } else {
                    content->setText(data);
                    Messages().information(QStringLiteral("读卡成功") + QStringLiteral("\n") + data);
                }
                return;
            }
            // Write and read report different timeout codes, so each is checked only for its own
            // operation.
            if (write && r == zv::Ghc715Api::kWriteTimeout) {
                if (Messages().question(QStringLiteral("刷卡超时,是否重新 \" 写卡 \" "))) continue;
                return;
            }
            if (!write && r == zv::Ghc715Api::kReadTimeout) {
                if (Messages().question(QStringLiteral("刷卡超时,是否重新 \" 读卡 \" "))) continue;
                return;
            }
            // Any other nonzero code is shown as a number after the write or read error prefix.
            Messages().error((write ? QStringLiteral("写卡错误:") : QStringLiteral("读卡错误:")) + QString::number(r));
            return;
        }
    }
    zv::Hce300Api api;
    // Close is called even when Open fails, before returning.
    if (api.HCE300_Open(port) != 0) {
        Messages().error(QStringLiteral("连接发生错误，可能是您没有接好磁卡机或是接口设置错误"));
        api.HCE300_Close();
        return;
    }
    api.HCE300_SetShowDialog(1);
    if (write) {
        const int r = api.HCE300_Write(track, content->text());
        // The port is closed before the result is reported, on both success and failure.
        api.HCE300_Close();
        if (r != 0) Messages().error(QStringLiteral("写卡发生错误，或是被您按ESC中断跳出了"));
        else Messages().information(QStringLiteral("测试写卡完毕"));
        return;
    }
    QString data;
    const int r = api.HCE300_Read(track, data);
    api.HCE300_Close();
    if (r != 0) {
        Messages().error(QStringLiteral("读卡发生错误，或是被您按ESC中断跳出了"));
        return;
    }
    // A successful read replaces the test content with the data read from the card.
    content->setText(data);
    Messages().information(QStringLiteral("测试读卡完毕"));
}

void TfrmParam::idTest()
{
    auto *b = findChild<QPushButton *>(QStringLiteral("测试ID卡"));
    // A click while polling stops the poller and restores the start caption, so the one button
    // toggles between start and stop.
    if (idPolling()) {
        m_poller->stop();
        b->setText(QStringLiteral("测试[启动]"));
        return;
    }
    QComboBox *port = combo(QStringLiteral("ID卡读卡器端口"));
    QComboBox *baud = combo(QStringLiteral("ID卡读卡器波特率"));
    // An empty port or baud is refused and focus moves to that combo. Baud text that is not a
    // number still passes this check and reaches start as 0.
    if (port->currentText().trimmed().isEmpty()) {
        Messages().error(QStringLiteral("ID读卡器的端口不能为空,请您重新输入"));
        port->setFocus();
        return;
    }
    if (baud->currentText().trimmed().isEmpty()) {
        Messages().error(QStringLiteral("波特率不能为空，请您重新输入"));
        baud->setFocus();
        return;
    }
    // The poller is created and connected only once and then reused, so repeated starts add no
    // duplicate cardRead connections. Each card number it reports is written into the read-only
    // test field.
    if (!m_poller) {
        m_poller = std::make_unique<zv::IdCardPoller>();
        connect(m_poller.get(), &zv::IdCardPoller::cardRead, this,
                [this](const QString &no) { edit(QStringLiteral("ID卡测试内容"))->setText(no); });
    }
    // On a failed start the caption stays at start, so the next click tries to open the port
    // again.
    if (!m_poller->start(port->currentText().trimmed(), baud->currentText().trimmed().toInt())) {
        Messages().error(zv::IdCardPoller::OpenFailedMessage());
        return;
    }
    b->setText(QStringLiteral("测试[停止]"));
}

void RegisterParameterWindows(WindowRegistry &registry)
{
    // Device services are installed before the factories are registered. Each factory returns a
    // new, unparented window every time it is called.
    InstallDeviceServices();
    registry.registerWindow(QStringLiteral("TfrmParam"), []() -> QWidget * { return new TfrmParam; });
    registry.registerWindow(QStringLiteral("TfrmShopInfo"), []() -> QWidget * { return new TfrmShopInfo; });
}
