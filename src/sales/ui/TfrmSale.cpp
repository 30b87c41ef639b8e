/*
 * Runs the till's sale window and, with SaleDirection::Return, the return window. It holds a list
 * of the open receipt's lines fed by SaleLineModel, a member box, an entry box, a header box and a
 * panel of keyed commands. buildCommands fills m_commands and buildCommandPanel gives each command
 * a label; an event filter on every child turns key presses and label clicks into runCommand,
 * which checks availability, rights and the offline state first. Entry operations run through
 * guarded, which restores m_receipt after a failure, and their lookups run through onTill, which
 * falls back to the offline till's local copy when the server connection is lost. Settling,
 * holding and recalling are handed to SaleFlows, and a successful settlement starts a new receipt.
 */
#include "sales/ui/TfrmSale.h"

#include "core/CommandTable.h"
#include "core/MessageService.h"
#include "core/TDM.h"
#include "core/ui/GuardAction.h"
#include "core/ui/TfrmInput.h"
#include "core/ui/TfrmSysHandup.h"
#include "core/ui/WindowRegistry.h"
#include "devices/CashDrawer.h"
#include "devices/CustomerDisplay.h"
#include "devices/IdCardPoller.h"
#include "devices/MagCardReader.h"
#include "framework/ui/FormServices.h"
#include "lists/ui/TfrmInfoSel.h"
#include "members/ui/TfrmMemList.h"
#include "db/LocalCopy.h"
#include "sales/OfflineJournal.h"
#include "sales/OfflineTill.h"
#include "sales/SalePosting.h"
#include "sales/SalePricing.h"
#include "sales/ui/SaleFlows.h"
#include "sales/ui/TfrmOfflineRefused.h"
#include "sales/ui/SaleLineModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The largest amount a line or a receipt may reach: the money columns and
// the sums over many receipts keep room above it. A quantity from a
// thousand billion up is no quantity a till can mean (a bar code typed into
// the quantity box).
constexpr Money kMaxAmount = Money::fromFen(999'999'999'999'999);
// quantityAccepted refuses any quantity equal to or above this; for example, 1000000000000 is
// refused and 999999999999 passes.
constexpr double kMaxQuantity = 1e12;

// This is shown when a command whose label is enabled fails its right check at the moment it is
// run.
const QString kNoRight = QStringLiteral("您没有这个权限!");

// The captions of the header box and the member box, in their order.
const QStringList &memberCaptions()
{
    // The list is built once, on the first call. Each caption is also the object name of its value
    // label and the key in m_values, so setLabelValue must be passed exactly the same text,
    // full-width colon included.
    static const QStringList c = {QStringLiteral("会员编号："), QStringLiteral("会员卡号："), QStringLiteral("会员姓名："),
                                  QStringLiteral("会员类型："), QStringLiteral("会员性别："), QStringLiteral("办卡时间："),
                                  QStringLiteral("卡内金额："), QStringLiteral("累计积分：")};
    return c;
}

// A sale shows four last-receipt values (due, cash, card, change) and a return shows three.
// ShowLastReceipt pairs its values with these captions by index, so a return never shows the
// change.
const QStringList &lastReceiptCaptions(SaleDirection d)
{
    static const QStringList c = {QStringLiteral("上一售单应收：￥"), QStringLiteral("上一售单现付：￥"),
                                  QStringLiteral("上一售单卡付：￥"), QStringLiteral("上一售单找零：￥")};
    static const QStringList back = {QStringLiteral("上一退单应退：￥"), QStringLiteral("上一退单付现：￥"),
                                     QStringLiteral("上一退单返卡：￥")};
    return d == SaleDirection::Return ? back : c;
}

// A sunken panel that shows a value and takes no selection or clicks. A minWidth of 0 leaves the
// width to the layout.
QLabel *valueLabel(QWidget *parent, int minWidth = 0)
{
    auto *l = new QLabel(parent);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    if (minWidth > 0) l->setMinimumWidth(minWidth);
    return l;
}

} // namespace

// The constructor that takes only the registry always opens a sale window; the return window
// passes SaleDirection::Return to the other one.
TfrmSale::TfrmSale(WindowRegistry *registry, QWidget *parent) : TfrmSale(SaleDirection::Sale, registry, parent) {}

TfrmSale::TfrmSale(SaleDirection direction, WindowRegistry *registry, QWidget *parent)
    : QWidget(parent), m_registry(registry), m_model(nullptr)
{
    // SaleLineModel keeps a reference to m_receipt, so the list changes only when this window
    // sends the model one of its notifications. The direction is set before the model and the
    // captions below are built from it.
    m_receipt.direction = direction;
    m_model = new SaleLineModel(m_receipt, this);
    setObjectName(isReturn() ? QStringLiteral("frmSaleBack") : QStringLiteral("frmSale"));
    setWindowTitle(isReturn() ? QStringLiteral("商品退售管理") : Caption());
    // No border icons: the window is closed with Esc or its label.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Without a DM the flag columns keep the model's own "1" and "0".
    if (HasDM()) m_model->setBooleanTexts(DM().Zelvorin1.TrueLiteral(), DM().Zelvorin1.FalseLiteral());

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->setAlternatingRowColors(true);
    // Hidden columns are found by caption, so their index follows the order of
    // SaleLineModel::Captions for this direction.
    for (const QString &hidden : SaleLineModel::HiddenCaptions(direction))
        m_grid->setColumnHidden(SaleLineModel::Column(hidden, direction), true);
    // There is one width per column: 19 for a sale (the line number and 18 fields) and 15 for a
    // return (the line number and 14 fields). A zero leaves that column's width as it is.
    const int saleWidths[] = {36, 80, 105, 0, 150, 0, 64, 48, 72, 64, 76, 52, 64, 0, 0, 64, 56, 56, 56};
    const int returnWidths[] = {36, 80, 105, 0, 150, 0, 64, 48, 72, 72, 76, 0, 0, 56, 56};
    const int *widths = isReturn() ? returnWidths : saleWidths;
    for (int c = 0; c < SaleLineModel::Captions(direction).size(); ++c) {
        // Every width is kept, zeros included, so that fitColumns can use it as the smallest width
        // of its column.
        m_baseWidths.append(widths[c]);
        if (widths[c] > 0) m_grid->setColumnWidth(c, widths[c]);
    }

    // The commands must exist before buildCommandPanel, which makes one label per command, and
    // before the event filter is installed below.
    buildCommands();

    // The list with the member box at its upper right, the line entry and
    // the receipt header below, the command panel down the right side.
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(m_grid, 1);
    QWidget *memberBox = buildMemberBox();
    top->addWidget(memberBox, 0, Qt::AlignTop);

    auto *left = new QVBoxLayout;
    left->setSpacing(6);
    left->addLayout(top, 1);
    left->addWidget(buildEntryBox());
    left->addWidget(buildHeaderBox());
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("OfflineStatus"));
    m_status->setFrameShape(QFrame::StyledPanel);
    m_status->setFrameShadow(QFrame::Sunken);
    m_status->setTextFormat(Qt::RichText);
    m_status->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    m_status->hide();
    left->addWidget(m_status);
    // The status line's only link is the refused-sales count. While offline, the list is not
    // opened, because it reads the server.
    connect(m_status, &QLabel::linkActivated, this, [this] {
        guarded([this] {
            if (tillOffline()) {
                Messages().information(OfflineTill::ServerOnlyMessage());
                return;
            }
            TfrmOfflineRefused list(DM().db(), this);
            list.exec();
            focusGoods();
        });
    });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addLayout(left, 1);
    layout->addWidget(buildCommandPanel());
    resize(sizeHint());

    // The keys of the panel act wherever the focus is in the window.
    for (QWidget *w : findChildren<QWidget *>()) w->installEventFilter(this);

    // Enter in each box runs that box's operation under guarded, so a failure puts the receipt
    // back as it was before the key.
    connect(m_goods, &QLineEdit::returnPressed, this, [this] { guarded([this] { LookupGoods(); }); });
    connect(m_quantity, &QLineEdit::returnPressed, this, [this] { guarded([this] { ChangeLastQuantity(); }); });
    connect(m_member, &QLineEdit::returnPressed, this, [this] { guarded([this] { SelectMember(); }); });
    connect(m_price, &QLineEdit::returnPressed, this, [this] { guarded([this] { RepriceLastLine(); }); });
    connect(m_rate, &QLineEdit::returnPressed, this, [this] { guarded([this] { RerateLastLine(); }); });
    connect(m_memberPick, &QToolButton::clicked, this, [this] { guarded([this] { pickMember(); }); });
    connect(m_goodsPick, &QToolButton::clicked, this, [this] { guarded([this] { pickGoods(); }); });
    connect(m_readCard, &QPushButton::clicked, this, [this] { guarded([this] { readCard(); }); });

    // The three check boxes exclude one another.
    connect(m_giftCheck, &QCheckBox::clicked, this, [this](bool on) {
        // Ticking gift clears the price and rate boxes. Unticking changes nothing else; both paths
        // send the focus back to the goods box.
        if (on) {
            m_priceCheck->setChecked(false);
            m_rateCheck->setChecked(false);
            m_price->clear();
            m_rate->clear();
        }
        focusGoods();
    });
    connect(m_priceCheck, &QCheckBox::clicked, this, [this](bool on) {
        if (on) {
            m_giftCheck->setChecked(false);
            m_rateCheck->setChecked(false);
            m_rate->clear();
        }
        focusGoods();
    });
    connect(m_rateCheck, &QCheckBox::clicked, this, [this](bool on) {
        if (on) {
            m_giftCheck->setChecked(false);
            m_priceCheck->setChecked(false);
            m_price->clear();
        }
        focusGoods();
    });

    // The quantity box is typed over, never appended to: it selects its
    // whole text when it gets the focus (also by a click, whose press
    // places the cursor after the focus arrived).
    connect(qApp, &QApplication::focusChanged, m_quantity, [this](QWidget *, QWidget *now) {
        if (now != m_quantity) return;
        m_quantity->selectAll();
        // The second, queued selection runs after a click's press has placed the cursor. It checks
        // the focus again, because by then the focus may have left the box.
        QTimer::singleShot(0, m_quantity, [this] {
            if (m_quantity->hasFocus()) m_quantity->selectAll();
        });
    });

    // When windows register or unregister, the panel's labels are enabled or disabled again.
    if (m_registry) connect(m_registry, &WindowRegistry::registrationChanged, this, &TfrmSale::refreshCommandStates);
}

TfrmSale::~TfrmSale() = default;

// The layout's own hint is used when it is larger than 1010 x 600.
QSize TfrmSale::sizeHint() const
{
    // Room for the list's main columns beside the member box, within the
    // client area of a 1024 x 768 screen.
    return QWidget::sizeHint().expandedTo(QSize(1010, 600));
}

// ---------------------------------------------------------------------------
// Building

void TfrmSale::buildCommands()
{
    // add returns a reference to the command it just appended. Callers set their flags
    // (needsFlows, rightOnUse) on it at once, before the next add can move the list's storage. The
    // key name must be in QKeySequence text form; RunCommand and commandLabel also find commands
    // by that name.
    const auto add = [this](const char *key, const char *caption, std::function<void()> action) -> SaleCommand & {
        SaleCommand c;
        c.keyName = QString::fromLatin1(key);
        c.key = QKeySequence(c.keyName);
        c.caption = QString::fromUtf8(caption);
        c.action = std::move(action);
        m_commands.push_back(c);
        return m_commands.last();
    };
    // When CommandTable has no command with that caption, c.command stays null and the rights stay
    // empty. The label then counts as available and allowed, and its action does nothing.
    const auto opens = [this, &add](const char *key, const char *caption, const char *commandCaption) -> SaleCommand & {
        SaleCommand &c = add(key, caption, {});
        c.command = CommandTable::Find(QString::fromUtf8(commandCaption));
        if (c.command) c.rights = c.command->rightColumns();
        const Command *cmd = c.command;
        c.action = [this, cmd] {
            if (m_registry && cmd) m_registry->run(*cmd);
        };
        return c;
    };

    // The goods archive has no command of its own: its availability comes from windowClass, and
    // the two rights are alternatives.
    SaleCommand &goods = add("Ctrl+F1", "查询商品档案　　【Ctrl+F1】", [this] { openGoodsArchive(); });
    goods.rights = {QStringLiteral("商品档案_读写"), QStringLiteral("商品档案_浏览")};
    goods.windowClass = QStringLiteral("TfrmSpRec");
    opens("Ctrl+F2", "查询会员档案　　【Ctrl+F2】", "会员档案");
    opens("Ctrl+F3", "会员充值管理　　【Ctrl+F3】", "会员充值管理");
    opens("Ctrl+F4", "会员换卡管理　　【Ctrl+F4】", "会员换卡管理");
    opens("Ctrl+F5", "会员积分送礼　　【Ctrl+F5】", "会员积分送礼管理");
    opens("Ctrl+F6", "会员押金处理　　【Ctrl+F6】", "会员办卡押金处理");
    // F1 reads the card when the read-card button is enabled (a reader is set up); otherwise it
    // opens the member picker.
    add("F1", "读会员卡　　　　【F1】", [this] {
        if (m_readCard->isEnabled()) readCard();
        else pickMember();
    });
    add("F2", "有卡会员　　　　【F2】", [this] { focusField(SaleField::Member); });
    add("Home", "无卡会员　　　　【Home】", [this] { SelectNoCardMember(); });
    // The return window stops here with its own panel: a gift return, and 销售管理 on Ctrl+S where the
    // sale window has 销售退货 on Ctrl+E.
    if (isReturn()) {
        // The return: goods or a whole sale receipt, a gift taken back at
        // 0.00, the price box ticked at every new return.
        add("F3", "商品或单号　　　【F3】", [this] { focusGoods(); });
        add("F4", "数　　量　　　　【F4】", [this] { focusField(SaleField::Quantity); });
        add("F5", "赠品退货　　　　【F5】", [this] { returnGift(); });
        add("F6", "指定退货单价　　【F6】", [this] { m_priceCheck->click(); });
        add("F7", "指定退货折率　　【F7】", [this] { m_rateCheck->click(); });
        add("F8", "移到退货列表　　【F8】", [this] { focusField(SaleField::List); });
        add("F9", "取消被选商品　　【F9】", [this] { RemoveSelectedLine(); });
        // needsFlows makes runCommand call GuardAction directly, so a failure does not restore the
        // receipt snapshot.
        add("F10", "退　　款　　　　【F10】", [this] { settle(); }).needsFlows = true;
        add("Del", "取消当前退单　　【Del】", [this] { CancelReceipt(); });
        add("Ctrl+U", "挂　　单　　　　【Ctrl + U】", [this] { holdReceipt(); }).needsFlows = true;
        add("Ctrl+G", "取　　单　　　　【Ctrl + G】", [this] { recallReceipt(); }).needsFlows = true;
        // With rightOnUse the label stays enabled whatever the rights are; the right is checked
        // only when the command is run, which then shows kNoRight.
        opens("Ctrl+F", "今日已结退单　　【Ctrl + F】", "今日销售退货信息报表").rightOnUse = true;
        add("Ctrl+K", "离开锁屏　　　　【Ctrl + K】", [this] { lockScreen(); });
        add("Ctrl+T", "取消表格格线　　【Ctrl + T】", [this] { toggleGridLines(); });
        opens("Ctrl+S", "销售管理　　　　【Ctrl + S】", "销售管理");
        opens("Ctrl+I", "进货管理　　　　【Ctrl + I】", "进货管理");
        opens("Ctrl+O", "退货管理　　　　【Ctrl + O】", "退货管理");
        add("End", "打开钱箱　　　　【End】", [] { zv::OpenCashDrawer(); });
        add("Esc", "退出退售窗口　　【Esc】", [this] { close(); });
        return;
    }
    add("F3", "商　　品　　　　【F3】", [this] { focusGoods(); });
    add("F4", "数　　量　　　　【F4】", [this] { focusField(SaleField::Quantity); });
    add("F5", "赠　　送　　　　【F5】", [this] {
        if (m_giftCheck->isEnabled()) m_giftCheck->click();
    });
    add("F6", "指定销售单价　　【F6】", [this] {
        if (m_priceCheck->isEnabled()) m_priceCheck->click();
    });
    add("F7", "指定销售折率　　【F7】", [this] {
        if (m_rateCheck->isEnabled()) m_rateCheck->click();
    });
    add("F8", "移到销售列表　　【F8】", [this] { focusField(SaleField::List); });
    add("F9", "取消被选商品　　【F9】", [this] { RemoveSelectedLine(); });
    add("F10", "收　　款　　　　【F10】", [this] { settle(); }).needsFlows = true;
    add("Del", "取消当前售单　　【Del】", [this] { CancelReceipt(); });
    add("Ctrl+U", "挂　　单　　　　【Ctrl + U】", [this] { holdReceipt(); }).needsFlows = true;
    add("Ctrl+G", "取　　单　　　　【Ctrl + G】", [this] { recallReceipt(); }).needsFlows = true;
    opens("Ctrl+F", "今日已结售单　　【Ctrl + F】", "今日销售信息报表").rightOnUse = true;
    add("Ctrl+K", "离开锁屏　　　　【Ctrl + K】", [this] { lockScreen(); });
    add("Ctrl+T", "取消表格格线　　【Ctrl + T】", [this] { toggleGridLines(); });
    opens("Ctrl+E", "销售退货　　　　【Ctrl + E】", "销售退货");
    opens("Ctrl+I", "进货管理　　　　【Ctrl + I】", "进货管理");
    opens("Ctrl+O", "退货管理　　　　【Ctrl + O】", "退货管理");
    add("End", "打开钱箱　　　　【End】", [] { zv::OpenCashDrawer(); });
    add("Esc", "退出销售窗口　　【Esc】", [this] { close(); });
}

// Makes one label per command in m_commands, in table order, named after its key. Each label is
// stored in its command, so refreshCommandStates can enable it and eventFilter can recognise
// clicks on it.
QWidget *TfrmSale::buildCommandPanel()
{
    auto *box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("CommandPanel"));
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(8, 6, 8, 6);
    v->setSpacing(0);
    for (SaleCommand &c : m_commands) {
        auto *l = new QLabel(c.caption, box);
        l->setObjectName(c.keyName);
        l->setCursor(Qt::PointingHandCursor);
        l->setFixedHeight(17);
        l->setStyleSheet(QStringLiteral("QLabel { color: #0b2f6b; } QLabel:disabled { color: #9a9a9a; }"));
        c.label = l;
        v->addWidget(l);
    }
    v->addStretch();
    return box;
}

// Adds one caption and value label per member caption, one per grid row; the value labels go into
// m_values under their caption.
QWidget *TfrmSale::buildMemberBox()
{
    auto *box = new QGroupBox(QStringLiteral("会员信息"), this);
    box->setObjectName(QStringLiteral("MemberBox"));
    auto *g = new QGridLayout(box);
    g->setContentsMargins(8, 6, 8, 6);
    g->setVerticalSpacing(3);
    int row = 0;
    for (const QString &caption : memberCaptions()) {
        g->addWidget(new QLabel(caption, box), row, 0);
        QLabel *v = valueLabel(box, 130);
        v->setObjectName(caption);
        m_values.insert(caption, v);
        g->addWidget(v, row, 1);
        ++row;
    }
    return box;
}

QWidget *TfrmSale::buildEntryBox()
{
    auto *box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("EntryBox"));
    auto *g = new QGridLayout(box);
    g->setContentsMargins(8, 6, 8, 6);
    g->setVerticalSpacing(4);

    // The member box accepts a member number or card number; the small button and the read-card
    // button take no focus, so the focus stays in the entry boxes.
    m_member = new QLineEdit(box);
    m_member->setObjectName(QStringLiteral("EMember"));
    zv::SetNoInputMethod(m_member, true);
    m_memberPick = new QToolButton(box);
    m_memberPick->setObjectName(QStringLiteral("BtnMemberPick"));
    m_memberPick->setText(QStringLiteral("…"));
    m_memberPick->setFocusPolicy(Qt::NoFocus);
    m_readCard = new QPushButton(QStringLiteral("读卡【F1】"), box);
    m_readCard->setObjectName(QStringLiteral("BtnReadCard"));
    m_readCard->setFocusPolicy(Qt::NoFocus);
    m_readCard->setAutoDefault(false);

    m_goods = new QLineEdit(box);
    m_goods->setObjectName(QStringLiteral("EGoods"));
    m_goods->setToolTip(GoodsHint());
    zv::SetNoInputMethod(m_goods, true);   // typed and scanned codes arrive unchanged
    m_goodsPick = new QToolButton(box);
    m_goodsPick->setObjectName(QStringLiteral("BtnGoodsPick"));
    m_goodsPick->setText(QStringLiteral("…"));
    m_goodsPick->setFocusPolicy(Qt::NoFocus);
    // The quantity starts at 1. resetEntry and each appended line set it back to 1.
    m_quantity = new QLineEdit(QStringLiteral("1"), box);
    m_quantity->setObjectName(QStringLiteral("EQuantity"));
    m_quantity->setMaximumWidth(80);
    zv::SetNoInputMethod(m_quantity, true);

    m_giftCheck = new QCheckBox(QStringLiteral("赠送【F5】"), box);
    m_giftCheck->setObjectName(QStringLiteral("CheckGift"));
    m_priceCheck = new QCheckBox(isReturn() ? QStringLiteral("退货单价【F6】￥:") : QStringLiteral("指定单价【F6】￥:"), box);
    m_priceCheck->setObjectName(QStringLiteral("CheckPrice"));
    m_rateCheck = new QCheckBox(isReturn() ? QStringLiteral("退货折率【F7】%:") : QStringLiteral("指定折率【F7】%:"), box);
    m_rateCheck->setObjectName(QStringLiteral("CheckRate"));
    // The check boxes are toggled by F5 to F7 or by the mouse, never through the focus, so the
    // focus stays in the box being typed in.
    for (QCheckBox *c : {m_giftCheck, m_priceCheck, m_rateCheck}) c->setFocusPolicy(Qt::NoFocus);
    m_price = new QLineEdit(box);
    m_price->setObjectName(QStringLiteral("EPrice"));
    m_price->setMaximumWidth(90);
    zv::SetNoInputMethod(m_price, true);
    m_rate = new QLineEdit(box);
    m_rate->setObjectName(QStringLiteral("ERate"));
    m_rate->setMaximumWidth(70);
    zv::SetNoInputMethod(m_rate, true);

    auto *memberRow = new QHBoxLayout;
    memberRow->addWidget(m_member, 1);
    memberRow->addWidget(m_memberPick);
    memberRow->addWidget(m_readCard);
    memberRow->addStretch(1);
    g->addWidget(new QLabel(QStringLiteral("会员(卡)编号【F2】:"), box), 0, 0);
    g->addLayout(memberRow, 0, 1);

    auto *goodsRow = new QHBoxLayout;
    goodsRow->addWidget(m_goods, 1);
    goodsRow->addWidget(m_goodsPick);
    goodsRow->addSpacing(8);
    goodsRow->addWidget(new QLabel(QStringLiteral("数量【F4】:"), box));
    goodsRow->addWidget(m_quantity);
    g->addWidget(new QLabel(isReturn() ? QStringLiteral("商品或单号【F3】:") : QStringLiteral("商品【F3】:"), box), 1, 0);
    g->addLayout(goodsRow, 1, 1);
    auto *hint = new QLabel(GoodsHint(), box);
    hint->setObjectName(QStringLiteral("GoodsHint"));
    QFont small = hint->font();
    small.setPixelSize(12);
    hint->setFont(small);
    hint->setStyleSheet(QStringLiteral("QLabel { color: #707070; }"));
    // The hint sits in row 3, under the check row in row 2.
    g->addWidget(hint, 3, 1);

    auto *checkRow = new QHBoxLayout;
    checkRow->addWidget(m_giftCheck);
    if (isReturn()) m_giftCheck->hide();   // a return has no gift box (F5 returns a gift at 0.00)
    else checkRow->addSpacing(16);
    checkRow->addWidget(m_priceCheck);
    checkRow->addWidget(m_price);
    checkRow->addSpacing(16);
    checkRow->addWidget(m_rateCheck);
    checkRow->addWidget(m_rate);
    checkRow->addStretch(1);
    g->addLayout(checkRow, 2, 1);
    return box;
}

// Builds the receipt header: number, till, cashier and time in columns 0 and 1, the last receipt's
// values in columns 2 and 3, and the large totals in columns 4 and 5. Each value label is
// registered in m_values under its caption.
QWidget *TfrmSale::buildHeaderBox()
{
    auto *box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("HeaderBox"));
    auto *g = new QGridLayout(box);
    g->setContentsMargins(8, 6, 8, 6);
    g->setVerticalSpacing(3);
    g->setHorizontalSpacing(6);
    const auto put = [&](const QString &caption, int row, int col, int width) {
        g->addWidget(new QLabel(caption, box), row, col, Qt::AlignRight);
        QLabel *v = valueLabel(box, width);
        v->setObjectName(caption);
        m_values.insert(caption, v);
        g->addWidget(v, row, col + 1);
        return v;
    };
    // The captions contain full-width spaces; showHeader uses the same strings as keys.
    put(QStringLiteral("单　号："), 0, 0, 190);
    put(QStringLiteral("收款机："), 1, 0, 190);
    put(QStringLiteral("收银员："), 2, 0, 190);
    put(QStringLiteral("时　间："), 3, 0, 190);
    // The last-receipt values fill rows 0 to 3 for a sale and rows 0 to 2 for a return.
    const QStringList &last = lastReceiptCaptions(direction());
    for (int i = 0; i < last.size(); ++i) {
        QLabel *v = put(last[i], i, 2, 80);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The card refund's value is not shown.
        if (isReturn() && i == 2) v->hide();
    }
    QFont big = font();
    big.setPixelSize(22);
    big.setBold(true);
    // 总数量 spans rows 0 and 1, and 总额 spans rows 2 and 3; each caption and value spans two grid
    // rows.
    for (const QString &caption : {QStringLiteral("总数量："), QStringLiteral("总额：")}) {
        const int row = caption == QStringLiteral("总数量：") ? 0 : 2;
        auto *c = new QLabel(caption, box);
        c->setFont(big);
        g->addWidget(c, row, 4, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
        QLabel *v = valueLabel(box, 130);
        v->setFont(big);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setStyleSheet(QStringLiteral("QLabel { color: #b00000; }"));
        v->setObjectName(caption);
        m_values.insert(caption, v);
        g->addWidget(v, row, 5, 2, 1);
    }
    g->setColumnStretch(1, 1);
    // A new window shows zero for every last-receipt value until the first settlement.
    ShowLastReceipt(Money(), Money(), Money(), Money());
    return box;
}

// ---------------------------------------------------------------------------
// Commands and keys

bool TfrmSale::commandAvailable(const SaleCommand &c) const
{
    // A command opening a CommandTable entry is available only when the registry says so, and a
    // window-class command only when that class is registered. Without a registry neither kind is
    // available; commands of neither kind always are.
    if (c.command) return m_registry && m_registry->isAvailable(*c.command);
    if (!c.windowClass.isEmpty()) return m_registry && m_registry->hasWindow(c.windowClass);
    return true;
}

// Any one of the listed rights is enough. With rights listed and no DM, the command is refused.
bool TfrmSale::commandAllowed(const SaleCommand &c) const
{
    if (c.rights.isEmpty()) return true;
    if (!HasDM()) return false;
    for (const QString &r : c.rights)
        if (DM().HasRight(r)) return true;
    return false;
}

// Server-only commands are those that open other windows, plus hold (Ctrl+U) and recall (Ctrl+G).
bool TfrmSale::serverOnly(const SaleCommand &c) const
{
    return c.command || !c.windowClass.isEmpty() || c.keyName == QLatin1String("Ctrl+U") || c.keyName == QLatin1String("Ctrl+G");
}

bool TfrmSale::tillOffline() const { return m_till && m_till->isOffline(); }

// A label is enabled only when its command is available, its right holds (or is checked only on
// use), and it is not server-only while the till is offline.
void TfrmSale::refreshCommandStates()
{
    const bool offline = tillOffline();
    for (SaleCommand &c : m_commands)
        if (c.label)
            c.label->setEnabled(commandAvailable(c) && (c.rightOnUse || commandAllowed(c)) && !(offline && serverOnly(c)));
    // The pickers read the server's lists.
    m_memberPick->setEnabled(!offline);
    m_goodsPick->setEnabled(!offline);
}

// The offline check comes before the enabled check: a server-only label disabled because the till
// is offline still explains itself with the server-only message. The right is checked again, since
// it may have changed since the last refresh.
void TfrmSale::runCommand(SaleCommand &c)
{
    if (tillOffline() && serverOnly(c)) {
        Messages().information(OfflineTill::ServerOnlyMessage());
        focusGoods();
        return;
    }
    if (!c.label || !c.label->isEnabled()) return;
    // The right may have been taken away since the window opened.
    if (!commandAllowed(c)) {
        Messages().error(kNoRight);
        return;
    }
    if (!c.action) return;
    // Settling and holding write the receipt away: after a failure past
    // that point the window must not bring the sold or held lines back.
    if (c.needsFlows) zvui::GuardAction(this, c.action);
    else guarded(c.action);
}

// Runs a command by key name, as a key press would. It returns false for an unknown key or a
// disabled label, and true once runCommand was reached, even if that then refused the command.
bool TfrmSale::RunCommand(const QString &key)
{
    for (SaleCommand &c : m_commands)
        if (c.keyName == key) {
            if (!c.label || !c.label->isEnabled()) return false;
            runCommand(c);
            return true;
        }
    return false;
}

QLabel *TfrmSale::commandLabel(const QString &key) const
{
    for (const SaleCommand &c : m_commands)
        if (c.keyName == key) return c.label;
    return nullptr;
}

// Only Ctrl, Shift, Alt and Meta are kept, so other modifier bits, such as the keypad bit, do not
// stop a match. Esc without modifiers is matched by name first. Every other key is compared with
// the first key combination of each command, so Ctrl+F1 matches only with Ctrl alone held.
TfrmSale::SaleCommand *TfrmSale::commandForKey(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    int key = event->key();
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        for (SaleCommand &c : m_commands)
            if (c.keyName == QLatin1String("Esc")) return &c;
    }
    const QKeySequence pressed(QKeyCombination(mods, Qt::Key(key)));
    for (SaleCommand &c : m_commands)
        if (!c.key.isEmpty() && c.key[0] == pressed[0]) return &c;
    return nullptr;
}

bool TfrmSale::eventFilter(QObject *watched, QEvent *event)
{
    // While dropPendingKeys drains the queue, every key event is swallowed, wherever it was sent.
    if (m_droppingKeys
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease
            || event->type() == QEvent::ShortcutOverride))
        return true;
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (SaleCommand *c = commandForKey(key)) {
            // The window's keys come before the text box's own use of them
            // (Home, End and Del move or delete in a text box).
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            // A held Esc runs the close command only once; its auto-repeats are swallowed.
            if (!key->isAutoRepeat() || c->keyName != QLatin1String("Esc")) {
                // A disabled label still runs when the till is offline and the command is
                // server-only, so that runCommand shows the server-only message.
                if (c->label && (c->label->isEnabled() || (tillOffline() && serverOnly(*c)))) runCommand(*c);
            }
            // A command key is consumed even when nothing ran, so the text box never sees it.
            return true;
        }
    }
    // A click on a label runs its command only if the button is released inside the label. The
    // release is consumed either way.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            for (SaleCommand &c : m_commands)
                if (watched == c.label) {
                    if (c.label->isEnabled() && c.label->rect().contains(mouse->position().toPoint())) runCommand(c);
                    return true;
                }
    }
    if (event->type() == QEvent::MouseButtonPress) {
        for (const SaleCommand &c : m_commands)
            if (watched == c.label) return true;   // no drag from a command label
    }
    return QWidget::eventFilter(watched, event);
}

// Handles keys that reach the window itself without passing a filtered child; it applies the same
// key lookup and the same dropping of keys.
void TfrmSale::keyPressEvent(QKeyEvent *event)
{
    if (m_droppingKeys) return;
    if (SaleCommand *c = commandForKey(event)) {
        runCommand(*c);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Reparenting into an MDI frame strips that frame's border icons as well. UniqueConnection stops
// repeated parent changes from connecting the state signal more than once.
bool TfrmSale::event(QEvent *event)
{
    // The frame it is given in the main window shows no border icons either.
    if (event->type() == QEvent::ParentChange)
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
            sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
            connect(sub, &QMdiSubWindow::windowStateChanged, this, &TfrmSale::frameStateChanged, Qt::UniqueConnection);
        }
    return QWidget::event(event);
}

// Acts only when the frame becomes active. For example, before = none and now = WindowActive moves
// the focus to the goods box, while before = WindowActive and now = WindowActive|WindowMaximized
// returns at once.
void TfrmSale::frameStateChanged(Qt::WindowStates before, Qt::WindowStates now)
{
    if (!(now & Qt::WindowActive) || (before & Qt::WindowActive)) return;
    focusGoods();
    // The frame gives the focus back to its last widget after it says so.
    QTimer::singleShot(0, this, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()); sub && sub->mdiArea()
            && sub->mdiArea()->activeSubWindow() == sub)
            focusGoods();
    });
}

// The first show alone prepares the form, starts the offline till and opens the first receipt;
// m_prepared makes later shows only call the base class.
void TfrmSale::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_prepared) return;
    m_prepared = true;
    zv::PrepareForm(this);
    zv::SetNoInputMethod(m_goods, true);
    // The read-card button is enabled with a magnetic card reader, or, in a return window only,
    // with an ID card reader.
    m_readCard->setEnabled(HasDM()
                           && (DM().Device.是否有磁卡读写器 || (isReturn() && DM().Device.是否有ID卡读卡器)));
    // On a server the till keeps its local copy in the program home and
    // can sell from it when the server cannot be reached.
    if (HasDM() && DM().isConnected() && DM().db().engine() == Engine::PostgreSQL && !isReturn()) {
        QString path;
        // The copy's place is the parent of the ini file's folder. For example, an ini file in
        // app/conf/ gives LocalCopy::DefaultPath(app). With no ini path, path stays empty.
        const QString ini = DM().Zelvorin1.Ini_IniFilePath();
        if (!ini.isEmpty()) {
            QDir home = QFileInfo(ini).absoluteDir();
            home.cdUp();
            path = LocalCopy::DefaultPath(home.absolutePath());
        }
        // A till already running for this server keeps its copy (the
        // operator joins its operators).
        m_till = OfflineTill::Start(DM(), QString());
        // An empty path asks for a till already running for this server. A new one is started with
        // the path only when none is running and a path was found.
        if (!m_till && !path.isEmpty()) m_till = OfflineTill::Start(DM(), path);
    }
    // The return window needs the server.
    if (isReturn() && OfflineTill::Instance() && OfflineTill::Instance()->isOffline()) {
        Messages().information(OfflineTill::ServerOnlyMessage());
        QTimer::singleShot(0, this, [this] {
            if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) sub->close();
            else close();
        });
        return;
    }
    // Only a window with a till shows the status line, and it is refreshed every second.
    if (m_till) {
        m_status->show();
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &TfrmSale::refreshStatusLine);
        timer->start(1000);
        refreshStatusLine();
    }
    refreshCommandStates();
    // The first receipt is opened under guarded, so a failure still leaves a receipt with a
    // number.
    guarded([this] { NewReceipt(); });
}

void TfrmSale::refreshStatusLine()
{
    if (!m_till) return;
    // Back to the server between receipts once the worker has reached it.
    if (m_till->isOffline() && !m_receipt.hasLines() && m_till->goOnlineIfServerBack()) refreshCommandStates();
    QStringList parts;
    if (m_till->isOffline()) parts << QStringLiteral("脱机销售中");
    const QDateTime refreshed = m_till->lastRefresh();
    if (refreshed.isValid()) {
        // The age is clamped at 0 in case the clock went back. For example, 125 s gives 2分钟前 and
        // 7300 s gives 2小时前.
        const qint64 s = std::max<qint64>(0, refreshed.secsTo(QDateTime::currentDateTime()));
        const QString age = s < 60 ? QStringLiteral("%1秒前").arg(s)
                            : s < 3600 ? QStringLiteral("%1分钟前").arg(s / 60)
                                       : QStringLiteral("%1小时前").arg(s / 3600);
        parts << QStringLiteral("本地副本更新于 %1（%2）").arg(refreshed.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), age);
    } else {
        parts << QStringLiteral("本地副本尚未建立");
    }
    const int waiting = m_till->waiting();
    parts << QStringLiteral("待上传脱机销售：%1 笔").arg(std::max(0, waiting));
    // Sales the server would have refused: a link to their list.
    if (const int refused = m_till->refusedListed(); refused > 0)
        parts << QStringLiteral("<a href=\"refused\">脱机销售异常：%1 笔</a>").arg(refused);
    // The parts are joined with two full-width spaces. The text turns red while the till is
    // offline, and the style is cleared once it is back online.
    m_status->setText(parts.join(QStringLiteral("　　")));
    m_status->setStyleSheet(m_till->isOffline() ? QStringLiteral("QLabel { color: #b00000; }") : QString());
}

Database &TfrmSale::saleDb()
{
    // Returns the till's local copy while offline and the server's database otherwise; it must not
    // be called without a DM when the till is online.
    return tillOffline() ? m_till->copy() : DM().db();
}

// Offline, the lookup runs on the copy directly. Online, the receipt is copied first. Only a lost
// connection that the till can go offline for is caught: the receipt is put back, because the
// lookup may have changed it halfway, and the same lookup runs again on the copy. Every other
// error, and a lost connection with no till, passes to the caller.
void TfrmSale::onTill(const std::function<void(Database &db)> &lookup)
{
    if (tillOffline()) {
        lookup(m_till->copy());
        return;
    }
    const SaleReceipt before = m_receipt;
    try {
        lookup(DM().db());
        return;
    } catch (const ZvError &e) {
        if (e.kind() != ZvError::Kind::ConnectionLost || !m_till || !m_till->goOffline()) throw;
    }
    m_receipt = before;
    // takeNotice makes the offline notice show only when the till reports it, not at every
    // fallback.
    if (m_till->takeNotice()) Messages().information(OfflineTill::OfflineNotice());
    refreshCommandStates();
    refreshStatusLine();
    lookup(m_till->copy());
}

// The question is asked only when the receipt has lines. Once the cashier confirms,
// m_closeConfirmed lets the frame's second close pass without asking again.
void TfrmSale::closeEvent(QCloseEvent *event)
{
    if (m_receipt.hasLines() && !m_closeConfirmed) {
        if (!Messages().question(closeQuestion())) {
            event->ignore();
            focusGoods();
            return;
        }
        // The frame asks its widget again while it closes.
        m_closeConfirmed = true;
    }
    event->accept();
}

// Asks the same question as closeEvent, for callers that want to leave without a close event. A
// yes also marks the close as confirmed.
bool TfrmSale::mayLeave()
{
    if (!m_receipt.hasLines() || m_closeConfirmed) return true;
    if (!Messages().question(closeQuestion())) {
        focusGoods();
        return false;
    }
    m_closeConfirmed = true;
    return true;
}

// A drag moves the MDI frame, or the window itself when it is top-level. A window embedded in
// anything else is not dragged.
QWidget *TfrmSale::dragTarget()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) return sub;
    return isWindow() ? this : nullptr;
}

// The offset is the press point minus the target's position. For example, a press at (500,300) on
// a frame at (100,50) stores (400,250), and moving to (520,310) puts the frame at (120,60).
void TfrmSale::mousePressEvent(QMouseEvent *event)
{
    QWidget *target = dragTarget();
    if (event->button() == Qt::LeftButton && target) {
        m_dragging = true;
        m_dragOffset = event->globalPosition().toPoint() - target->pos();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TfrmSale::mouseMoveEvent(QMouseEvent *event)
{
    QWidget *target = dragTarget();
    if (m_dragging && target && (event->buttons() & Qt::LeftButton)) {
        target->move(event->globalPosition().toPoint() - m_dragOffset);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void TfrmSale::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------
// Helpers

void TfrmSale::guarded(const std::function<void()> &action)
{
    // Every key and button action passes through here. When GuardAction returns true the receipt
    // stays as the action left it; otherwise the copy taken here comes back, and redrawReceipt
    // repaints list, totals, member and header from it.
    const SaleReceipt before = m_receipt;
    if (zvui::GuardAction(this, action)) return;
    // An unexpected failure leaves the receipt as it was before the key;
    // a receipt never stays without its number (a failure while the window
    // opened left none).
    m_receipt = before;
    if (m_receipt.number.isEmpty() && HasDM()) {
        const QDateTime now = QDateTime::currentDateTime();
        m_receipt.startTime = now;
        m_receipt.number = SaleReceipt::ReceiptNumber(DM().OperatorNo, DM().PosNo, now);
    }
    redrawReceipt();
}

void TfrmSale::refuse(const QString &message, SaleField field)
{
    // An empty message only moves the focus.
    if (!message.isEmpty()) Messages().error(message);
    focusField(field);
}

void TfrmSale::focusField(SaleField field)
{
    // After a dialog (the selection list, the password prompt) the main
    // window takes the keyboard back.
    if (isVisible() && !isActiveWindow()) window()->activateWindow();
    // Each field except the list maps to its box, which is focused with its whole text selected,
    // so typing replaces it.
    QLineEdit *edit = nullptr;
    switch (field) {
    case SaleField::Member: edit = m_member; break;
    case SaleField::Goods: edit = m_goods; break;
    case SaleField::Quantity: edit = m_quantity; break;
    case SaleField::Price: edit = m_price; break;
    case SaleField::Rate: edit = m_rate; break;
    case SaleField::List:
        m_grid->setFocus(Qt::OtherFocusReason);
        // The list takes the focus on its last line, or on no line when the receipt is empty.
        if (m_receipt.hasLines()) m_grid->selectRow(int(m_receipt.lines.size()) - 1);
        return;
    default: return;
    }
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

void TfrmSale::focusGoods() { focusField(SaleField::Goods); }

bool TfrmSale::quantityAccepted()
{
    double q = 0;
    // Text that is no number is not refused here. For example, "0" and "-2" are refused,
    // "1000000000000" is refused as out of range, and "abc" passes this check.
    if (!SalePricing::ParseNumber(m_quantity->text(), &q)) return true;
    if (q <= 0) {
        refuse(isReturn() ? QStringLiteral("退售数量必须大于0,请您重新输入") : QuantityNotPositive(), SaleField::Quantity);
        return false;
    }
    if (q >= kMaxQuantity) {
        refuse(AmountOutOfRange(), SaleField::Quantity);
        return false;
    }
    return true;
}

bool TfrmSale::amountsFit()
{
    // A value fits when it lies within plus or minus kMaxAmount. The receipt total and each line's
    // 合计金额, 原合计金额 and 折让金额 are checked.
    const auto fits = [](const Money &m) { return m <= kMaxAmount && -m <= kMaxAmount; };
    bool ok = fits(m_receipt.totalAmount);
    for (const SaleLine &l : m_receipt.lines) ok = ok && fits(l.合计金额) && fits(l.原合计金额) && fits(l.折让金额);
    if (ok) return true;
    // On failure the receipt goes back to m_beforeEntry, so every caller must set m_beforeEntry
    // before it changes the receipt.
    m_receipt = m_beforeEntry;
    redrawReceipt();
    refuse(AmountOutOfRange(), SaleField::Quantity);
    return false;
}

void TfrmSale::fitColumns()
{
    // Each shown column as wide as its title and its widest cell, never
    // narrower than its first width.
    m_grid->horizontalHeader()->setUpdatesEnabled(false);
    // Updates of the header are off during the loop, so the header repaints once rather than once
    // per column. For example, a base of 64, a widest cell of 90 and a title of 70 give 90. Hidden
    // columns keep their zero width.
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (m_grid->isColumnHidden(c)) continue;
        const int wanted = std::max({m_baseWidths.value(c), static_cast<QAbstractItemView *>(m_grid)->sizeHintForColumn(c),
                                     m_grid->horizontalHeader()->sectionSizeHint(c)});
        if (m_grid->columnWidth(c) != wanted) m_grid->setColumnWidth(c, wanted);
    }
    m_grid->horizontalHeader()->setUpdatesEnabled(true);
}

void TfrmSale::resetEntry()
{
    // Clears the pending gift return, the boxes, the member number box and the check boxes, and
    // sets the quantity back to 1. A return starts with the price box ticked.
    m_returnGift = false;
    m_goods->clear();
    m_price->clear();
    m_rate->clear();
    m_member->clear();
    m_quantity->setText(QStringLiteral("1"));
    m_giftCheck->setChecked(false);
    m_priceCheck->setChecked(isReturn());   // a return starts with the price box ticked
    m_rateCheck->setChecked(false);
    // In a sale window each check box is enabled only with its sale right. A return window leaves
    // their enabled state as it is.
    if (HasDM() && !isReturn()) {
        const TDM &dm = DM();
        m_giftCheck->setEnabled(dm.HasRight(QStringLiteral("允许销售时指定赠送")));
        m_priceCheck->setEnabled(dm.HasRight(QStringLiteral("允许销售时指定单价")));
        m_rateCheck->setEnabled(dm.HasRight(QStringLiteral("允许销售时指定折率")));
    }
}

void TfrmSale::dropPendingKeys()
{
    // A second press of the key that closed the settlement dialog, or keys
    // typed while the sale was posted, would act on the new receipt.
    m_droppingKeys = true;
    // Posted events are delivered and the event loop runs once with m_droppingKeys set, so queued
    // keys reach eventFilter and keyPressEvent and are thrown away there.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_droppingKeys = false;
}

void TfrmSale::setLabelValue(const QString &caption, const QString &value)
{
    // An unknown caption is ignored.
    if (QLabel *l = m_values.value(caption)) l->setText(value);
}

QString TfrmSale::shownValue(const QString &caption) const
{
    QLabel *l = m_values.value(caption);
    return l ? l->text() : QString();
}

void TfrmSale::showTotals()
{
    setLabelValue(QStringLiteral("总数量："), m_receipt.totalQuantityText());
    setLabelValue(QStringLiteral("总额："), m_receipt.totalAmount.toString());
}

void TfrmSale::showHeader()
{
    const QString pos = HasDM() ? DM().PosNo : QString();
    setLabelValue(QStringLiteral("单　号："), m_receipt.number);
    setLabelValue(QStringLiteral("收款机："), pos);
    setLabelValue(QStringLiteral("收银员："), HasDM() ? DM().OperatorName : QString());
    setLabelValue(QStringLiteral("时　间："), m_receipt.startTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

void TfrmSale::showMember()
{
    const SaleMember &m = m_receipt.member;
    // The balance and points are shown only once a member is chosen; the text fields are shown as
    // they are, empty or not.
    const bool chosen = m.isChosen();
    setLabelValue(QStringLiteral("会员编号："), m.编号);
    setLabelValue(QStringLiteral("会员卡号："), m.卡号);
    setLabelValue(QStringLiteral("会员姓名："), m.姓名);
    setLabelValue(QStringLiteral("会员类型："), m.类型);
    setLabelValue(QStringLiteral("会员性别："), m.性别);
    setLabelValue(QStringLiteral("办卡时间："), m.办卡时间);
    setLabelValue(QStringLiteral("卡内金额："), chosen ? m.卡内金额.toString() : QString());
    setLabelValue(QStringLiteral("累计积分："), chosen ? m.pointsText() : QString());
}

void TfrmSale::ShowLastReceipt(const Money &total, const Money &cash, const Money &card, const Money &change)
{
    // There are four values; a return's three captions take only the first three.
    const Money values[] = {total, cash, card, change};
    const QStringList &last = lastReceiptCaptions(direction());
    for (int i = 0; i < last.size(); ++i) setLabelValue(last[i], values[i].toString());
}

void TfrmSale::redrawReceipt()
{
    // Resets the whole model, unlike the single-line notifications used while entering lines; it
    // is used after a whole receipt has been replaced.
    m_model->reset();
    fitColumns();
    if (m_receipt.hasLines()) m_grid->selectRow(int(m_receipt.lines.size()) - 1);
    showTotals();
    showMember();
    showHeader();
}

SaleLookup::GoodsEntry TfrmSale::goodsEntry() const
{
    // The quantity goes in as typed; parsing it is left to the lookup.
    SaleLookup::GoodsEntry e;
    e.quantity = m_quantity->text();
    e.gift = m_giftCheck->isChecked();
    e.specifiedPrice = m_priceCheck->isChecked();
    e.specifiedRate = m_rateCheck->isChecked();
    return e;
}

// ---------------------------------------------------------------------------
// Operations

void TfrmSale::ClearMemberDisplay()
{
    m_receipt.ClearMember();
    showMember();
}

void TfrmSale::NewReceipt()
{
    TDM &dm = DM();
    // Each new receipt first tries to get the till back to the server.
    if (m_till && m_till->isOffline() && m_till->goOnlineIfServerBack()) refreshCommandStates();
    m_receipt.NewReceipt(dm.OperatorNo, dm.PosNo);
    m_model->reset();
    fitColumns();
    showMember();
    showTotals();
    showHeader();
    // resetEntry runs before the no-card member is chosen, because it clears the member box that
    // the choice may use.
    resetEntry();
    SelectNoCardMember();
    focusGoods();
}

void TfrmSale::applyMember(const SaleLookup::MemberResult &result)
{
    // The member comes from the lookup as a whole; the member number box is cleared, since the box
    // now shows the chosen member.
    m_receipt.member = result.member;
    showMember();
    m_member->clear();
    focusGoods();
}

void TfrmSale::SelectNoCardMember()
{
    SaleLookup::MemberResult r;
    // The no-card member is looked up through onTill, so it also works offline from the copy.
    onTill([&](Database &db) { r = SaleLookup::SelectNoCardMember(db, m_receipt); });
    if (!r.ok()) {
        refuse(r.message, r.focus);
        return;
    }
    applyMember(r);
}

void TfrmSale::SelectMember()
{
    SaleLookup::MemberResult r;
    onTill([&](Database &db) {
        // The lookup runs inside onTill, so the pending amount below is read from the same
        // database as the member: the copy when offline.
        r = SaleLookup::SelectMember(db, m_receipt, m_member->text());
        // Offline the card has what the copy says less what this till
        // took from it offline and has not sent yet.
        if (r.ok() && tillOffline() && !r.member.isNoCardMember())
            r.member.卡内金额 -= OfflineJournal::PendingCard(db, r.member.编号);
    });
    if (!r.ok()) {
        Messages().error(r.message);
        // A member change refused for the lines keeps the member; the other
        // refusals leave no member chosen.
        if (r.focus == SaleField::Member) ClearMemberDisplay();
        focusField(r.focus);
        return;
    }
    if (r.passwordRequired) {
        // Only the stored password is captured. TfrmInput::Ask checks each typed text with
        // MemberPasswordMatches, and a failed check leaves no member chosen.
        const QString stored = r.storedPassword;
        const bool matched =
            TfrmInput::Ask([stored](const QString &typed) { return SaleLookup::MemberPasswordMatches(stored, typed); }, this);
        if (!matched) {
            ClearMemberDisplay();
            focusField(SaleField::Member);
            return;
        }
    }
    // The debt notice is shown before the member is applied, and does not stop the choice.
    if (!r.debtNotice.isEmpty()) Messages().information(r.debtNotice);
    applyMember(r);
}

void TfrmSale::handleGoods(const SaleLookup::GoodsResult &result)
{
    using Kind = SaleLookup::GoodsResult::Kind;
    switch (result.kind) {
    case Kind::Refused:
        refuse(result.message, result.focus);
        return;
    case Kind::Several: {
        if (tillOffline()) {
            // The selection list reads the server.
            refuse(QStringLiteral("脱机销售时请输入完整的商品编号或条形码"), SaleField::Goods);
            return;
        }
        // PickFrom returns "<NONE>" when the list is cancelled.
        const QString picked = TfrmInfoSel::PickFrom(this, result.choices);
        if (picked == QLatin1String("<NONE>")) {
            focusGoods();
            return;
        }
        SaleLookup::GoodsResult again;
        // The picked goods are looked up again with the same entry settings; only a result other
        // than a further choice list is handled.
        onTill([&](Database &db) { again = SaleLookup::PickGoodsOn(DM(), db, m_receipt, picked, goodsEntry(), m_rate->text()); });
        if (again.kind != Kind::Several) handleGoods(again);
        return;
    }
    case Kind::Added:
        lineAppended();
        return;
    case Kind::ReceiptAdded: {
        // Every line of the sale receipt; the quantity box is not used. A
        // receipt that looks returned already may be returned again once
        // the cashier says so.
        if (result.returnedBefore > 0 && !Messages().question(SaleLookup::ReturnedBeforeQuestion())) {
            m_receipt = m_beforeEntry;
            redrawReceipt();
            focusGoods();
            return;
        }
        // amountsFit puts back the receipt from before the receipt number was entered, so no line
        // of it stays.
        if (!amountsFit()) return;
        m_model->reset();
        fitColumns();
        m_grid->selectRow(int(m_receipt.lines.size()) - 1);
        m_grid->scrollToBottom();
        showTotals();
        // The customer display shows the last added line's amount.
        m_display.Show(zv::DisplayLineAmount, m_receipt.lines.last().合计金额);
        m_goods->clear();
        focusGoods();
        return;
    }
    case Kind::AwaitPrice:
        // A pending gift return forces 0.00 into the price box. The flag is used once and then
        // cleared.
        m_price->setText(m_returnGift ? Money().toString() : result.priceText);
        m_returnGift = false;
        focusField(SaleField::Price);
        return;
    case Kind::AwaitRate:
        m_price->setText(result.priceText);
        m_rate->setText(result.rateText);
        focusField(SaleField::Rate);
        return;
    }
}

void TfrmSale::lineAppended()
{
    // Appending is shown as a single new row rather than a reset. The quantity box goes back to 1
    // for the next goods.
    if (!amountsFit()) return;
    m_model->lineAppended();
    fitColumns();
    const int last = int(m_receipt.lines.size()) - 1;
    m_grid->selectRow(last);
    m_grid->scrollToBottom();
    showTotals();
    m_display.Show(zv::DisplayLineAmount, m_receipt.lines[last].合计金额);
    m_quantity->setText(QStringLiteral("1"));
    m_goods->clear();
    focusGoods();
}

// An entry typed as goods or, in a return, as a sale receipt number.
void TfrmSale::LookupGoods()
{
    // Enter on an empty goods box does nothing.
    if (m_goods->text().trimmed().isEmpty()) {
        focusGoods();
        return;
    }
    if (isReturn()) {
        // A sale receipt number brings its own quantities; only goods take
        // the quantity box, and are taken back out when it holds none.
        m_beforeEntry = m_receipt;
        SaleLookup::GoodsResult r;
        onTill([&](Database &db) { r = SaleLookup::LookupGoodsOn(DM(), db, m_receipt, m_goods->text(), goodsEntry(), m_rate->text()); });
        if (r.kind != SaleLookup::GoodsResult::Kind::ReceiptAdded && r.kind != SaleLookup::GoodsResult::Kind::Refused
            && !quantityAccepted()) {
            m_receipt = m_beforeEntry;
            return;
        }
        handleGoods(r);
        return;
    }
    // In a sale the quantity is checked before anything changes.
    if (!quantityAccepted()) return;
    m_beforeEntry = m_receipt;
    SaleLookup::GoodsResult r;
    onTill([&](Database &db) { r = SaleLookup::LookupGoodsOn(DM(), db, m_receipt, m_goods->text(), goodsEntry(), m_rate->text()); });
    handleGoods(r);
}

void TfrmSale::ChangeLastQuantity()
{
    // Does nothing without lines. The quantity goes to the last line only, and a refused change
    // leaves the receipt untouched.
    if (!m_receipt.hasLines()) return;
    if (!quantityAccepted()) return;
    m_beforeEntry = m_receipt;
    const SaleResult r = m_receipt.ChangeLastQuantity(m_quantity->text());
    if (!r.ok()) {
        refuse(r.message, r.focus);
        return;
    }
    if (!amountsFit()) return;
    m_model->lastLineChanged();
    fitColumns();
    showTotals();
    m_quantity->setText(QStringLiteral("1"));
    focusGoods();
}

void TfrmSale::RepriceLastLine()
{
    // A goods item waiting for its rate is not priced here.
    if (!m_priceCheck->isChecked() && m_receipt.pending) return;
    if (m_receipt.pending && !quantityAccepted()) return;
    m_beforeEntry = m_receipt;
    // The line count before the change tells showLineEntry whether a waiting item became a new
    // line.
    const int before = int(m_receipt.lines.size());
    showLineEntry(m_receipt.RepriceLastLine(m_price->text(), m_quantity->text()), before);
}

void TfrmSale::RerateLastLine()
{
    // As with the price: with the rate box unticked, a waiting item is not rated here.
    if (!m_rateCheck->isChecked() && m_receipt.pending) return;
    if (m_receipt.pending && !quantityAccepted()) return;
    m_beforeEntry = m_receipt;
    const int before = int(m_receipt.lines.size());
    showLineEntry(m_receipt.RerateLastLine(m_rate->text(), m_quantity->text()), before);
}

// After a typed price or rate: a refusal, a new line (the goods were
// waiting), or the last line changed.
void TfrmSale::showLineEntry(const SaleResult &r, int linesBefore)
{
    if (!r.ok()) {
        refuse(r.message, r.focus);
        return;
    }
    if (int(m_receipt.lines.size()) > linesBefore) {
        lineAppended();
        return;
    }
    if (r.changed) {
        if (!amountsFit()) return;
        m_model->lastLineChanged();
        fitColumns();
        showTotals();
    }
    focusGoods();
}

void TfrmSale::RemoveSelectedLine()
{
    const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
    // Row -1 stands for no selection and is passed to RemoveSelectedLine as it is. Afterwards the
    // same index is selected, or the new last line: removing row 3 of four selects row 2.
    const int row = rows.isEmpty() ? -1 : rows.first().row();
    if (!m_receipt.RemoveSelectedLine(row)) return;
    m_model->lineRemoved(row);
    if (m_receipt.hasLines()) m_grid->selectRow(qMin(row, int(m_receipt.lines.size()) - 1));
    showTotals();
}

void TfrmSale::CancelReceipt()
{
    // An empty receipt is replaced without asking.
    const QString question = isReturn() ? QStringLiteral("您确定要取消当前的销售退货单么？(Y/N)") : CancelQuestion();
    if (m_receipt.hasLines() && !Messages().question(question)) {
        focusGoods();
        return;
    }
    NewReceipt();
}

// ---------------------------------------------------------------------------
// Small buttons and panel commands

void TfrmSale::pickMember()
{
    // The member list reads the server, so it is refused while offline.
    if (tillOffline()) {
        Messages().information(OfflineTill::ServerOnlyMessage());
        focusField(SaleField::Member);
        return;
    }
    const TfrmMemList::Picked picked = TfrmMemList::Pick(m_memberPick);
    if (picked.isEmpty()) {
        focusField(SaleField::Member);
        return;
    }
    m_member->setText(picked.no);
    SelectMember();
}

void TfrmSale::pickGoods()
{
    if (tillOffline()) {
        Messages().information(OfflineTill::ServerOnlyMessage());
        focusGoods();
        return;
    }
    // Lists every goods item that is not cancelled, ordered by code.
    SqlFragment all(QStringLiteral("SELECT * FROM \"商品档案\" WHERE \"是否注销\"=? ORDER BY \"编号\""), {false});
    const QString picked = TfrmInfoSel::PickFrom(this, all);
    if (picked == QLatin1String("<NONE>")) {
        focusGoods();
        return;
    }
    // The picked text up to the first '|' is the goods code; for example, "000123|name" puts
    // 000123 in the goods box.
    const int bar = picked.indexOf(QLatin1Char('|'));
    m_goods->setText(bar >= 0 ? picked.left(bar) : picked);
    LookupGoods();
}

void TfrmSale::readCard()
{
    const DeviceSettings &device = DM().Device;
    // A return window with only an ID card reader uses the button as a switch: a second press
    // stops the polling.
    if (isReturn() && !device.是否有磁卡读写器 && device.是否有ID卡读卡器) {
        // No magnetic card reader: the button starts and stops polling the
        // ID card reader; a card read selects its member.
        if (m_idReader && m_idReader->isPolling()) {
            m_idReader.reset();
            focusField(SaleField::Member);
            return;
        }
        m_idReader = std::make_unique<zv::IdCardPoller>();
        // Each card read puts the card into the member box and selects its member under guarded,
        // because it arrives outside any key press.
        connect(m_idReader.get(), &zv::IdCardPoller::cardRead, this, [this](const QString &card) {
            m_member->setText(card);
            guarded([this] { SelectMember(); });
        });
        // If the port cannot be opened, polling stops again and the error is shown.
        if (!m_idReader->start(device.ID卡读卡器端口, device.ID卡读卡器波特率)) {
            m_idReader.reset();
            Messages().error(zv::IdCardPoller::OpenFailedMessage());
        }
        focusField(SaleField::Member);
        return;
    }
    // An empty card result means nothing was read; the focus goes back to the member box.
    const QString card = zv::ReadMemberCard(DM().Device);
    if (card.isEmpty()) {
        focusField(SaleField::Member);
        return;
    }
    m_member->setText(card);
    SelectMember();
}

void TfrmSale::toggleGridLines()
{
    m_gridLines = !m_gridLines;
    m_grid->setShowGrid(m_gridLines);
    // The Ctrl+T label names the opposite of the current state.
    if (QLabel *l = commandLabel(QStringLiteral("Ctrl+T"))) l->setText(m_gridLines ? GridLinesOffCaption() : GridLinesOnCaption());
}

void TfrmSale::lockScreen()
{
    // The lock window is opened through the registry when it is registered; otherwise a local
    // dialog over the main window is run.
    if (m_registry && m_registry->hasWindow(QStringLiteral("TfrmSysHandup"))) {
        m_registry->open(QStringLiteral("TfrmSysHandup"), Placement::Modal);
        return;
    }
    TfrmSysHandup lock(window());
    lock.exec();
}

void TfrmSale::openGoodsArchive()
{
    // Without a registry nothing opens.
    if (!m_registry) return;
    // The goods list read-only: every goods item, no changing buttons.
    const Command *report = CommandTable::Find(QStringLiteral("商品信息报表"));
    CommandRequest request;
    // With no 商品信息报表 command, a default request is still opened in report mode.
    if (report) request = CommandTable::Request(*report);
    request.mode = OpenMode::Report;
    // An open goods window is switched to the read-only list too.
    request.reapplyWhenOpen = true;
    request.hiddenButtons = {QStringLiteral("新增"), QStringLiteral("修改"), QStringLiteral("删除"), QStringLiteral("注销"),
                             QStringLiteral("恢复")};
    m_registry->open(QStringLiteral("TfrmSpRec"), Placement::List, &request);
}

// ---------------------------------------------------------------------------
// Settlement and held receipts

void TfrmSale::settle()
{
    // An empty receipt is not settled.
    if (!m_receipt.hasLines()) {
        focusGoods();
        return;
    }
    const SaleContext context = SaleContext::FromDM(DM());
    const auto display = [this](int indicator, const Money &amount) { m_display.Show(indicator, amount); };
    // Only a sale passes the till, so only a sale can be settled offline. nullopt means nothing
    // was posted.
    const std::optional<SalePosting::Result> posted = isReturn() ? SaleFlows::SettleReturn(this, context, m_receipt, display)
                                                                 : SaleFlows::SettleReceipt(this, context, m_receipt, display, m_till);
    // The states are refreshed after either outcome, because settling may change the till's
    // offline state.
    refreshCommandStates();
    if (!posted) {
        dropPendingKeys();
        focusGoods();
        return;
    }
    // The last receipt's amounts are shown after NewReceipt, beside the new, empty receipt. Keys
    // typed during posting are dropped only after this, so they cannot act on the new receipt.
    NewReceipt();
    refreshStatusLine();
    ShowLastReceipt(posted->total, posted->cash, posted->card, posted->change);
    dropPendingKeys();
    focusGoods();
}

void TfrmSale::holdReceipt()
{
    if (!m_receipt.hasLines()) {
        focusGoods();
        return;
    }
    // A held receipt makes way for a new one; when holding fails, the receipt stays as it is.
    if (SaleFlows::HoldReceipt(this, SaleContext::FromDM(DM()), m_receipt)) NewReceipt();
    else focusGoods();
}

QString TfrmSale::closeQuestion() const
{
    return isReturn() ? QStringLiteral("当前销售退货操作还未结束,您是不是确定要退出？（Ｙ／Ｎ）") : CloseQuestion();
}

void TfrmSale::returnGift()
{
    // A gift taken back at 0.00: the price box ticked and holding 0.00.
    // Goods already waiting for their price take it at once (Enter in the
    // price box); otherwise the goods looked up next wait with 0.00.
    m_priceCheck->setChecked(true);
    m_rateCheck->setChecked(false);
    m_rate->clear();
    m_price->setText(Money().toString());
    if (m_receipt.pending) {
        focusField(SaleField::Price);
        return;
    }
    m_returnGift = true;
    focusGoods();
}

void TfrmSale::recallReceipt()
{
    // Only a successful recall resets the entry and redraws the whole receipt; in either case the
    // focus returns to the goods box.
    if (SaleFlows::RecallReceipt(this, SaleContext::FromDM(DM()), m_receipt)) {
        // The recalled receipt starts a fresh entry, as a new receipt does.
        resetEntry();
        redrawReceipt();
    }
    focusGoods();
}
