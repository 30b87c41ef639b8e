#pragma once
#include "devices/CustomerDisplayQueue.h"
#include "sales/SaleLookup.h"
#include "sales/SaleReceipt.h"

#include <QKeySequence>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class SaleLineModel;
class WindowRegistry;
struct Command;
namespace SalePosting { struct Result; }
namespace zv { class IdCardPoller; }

// "商品销售管理": the cashier's window. The member is chosen by card, number
// or as the walk-in member; goods come by number, name, bar code, second bar
// code or pinyin initials (a scanner types into the goods box and ends with
// Enter), are priced and listed, and every command of the panel also has a
// key that acts wherever the focus is in the window.
class TfrmSale : public QWidget {
    Q_OBJECT
public:
    // `registry` opens the windows of the command panel (goods, members,
    // stock-in...); without one those commands stay disabled.
    explicit TfrmSale(WindowRegistry *registry = nullptr, QWidget *parent = nullptr);
    ~TfrmSale() override;
    SaleDirection direction() const { return m_receipt.direction; }
    QSize sizeHint() const override;

    static QString Caption() { return QStringLiteral("商品销售管理"); }
    static QString GoodsHint()
    {
        return QStringLiteral("输入［商品编号｜商品名称｜条形码｜辅助条码｜拼音简码］等确认商品信息，并可以直接使用扫描枪输入");
    }
    static QString GridLinesOffCaption() { return QStringLiteral("取消表格格线　　【Ctrl + T】"); }
    static QString GridLinesOnCaption() { return QStringLiteral("显示表格格线　　【Ctrl + T】"); }
    static QString CancelQuestion() { return QStringLiteral("您确定要取消当前的销售单么？(Y/N)"); }
    static QString CloseQuestion() { return QStringLiteral("当前销售操作还未结束,您是否确定要退出？（Ｙ／Ｎ）"); }
    static QString QuantityNotPositive() { return QStringLiteral("销售数量必须大于0,请您重新输入"); }
    static QString AmountOutOfRange() { return QStringLiteral("销售金额超出范围,请您重新输入"); }

    // Asked before the program ends: with a receipt in progress, the
    // question Esc asks; true lets the program go (the window then closes
    // without asking again).
    Q_INVOKABLE bool mayLeave();

    // The operations of the window.
    void NewReceipt();
    void ClearMemberDisplay();
    void SelectNoCardMember();
    // The member whose number or card number is in the member box.
    void SelectMember();
    // Enter in the goods box.
    void LookupGoods();
    void ChangeLastQuantity();
    void RepriceLastLine();
    void RerateLastLine();
    void RemoveSelectedLine();
    // Del: asks while there are lines, then starts a new receipt.
    void CancelReceipt();

    // The figures of the receipt settled last ("上一售单..."), shown in the header box.
    void ShowLastReceipt(const Money &total, const Money &cash, const Money &card, const Money &change);

    // Runs the command of a key as its label or key would ("F5", "Ctrl+F1",
    // "Home"...); false when its label is disabled or there is no such key.
    bool RunCommand(const QString &key);

    // What the window shows, for the cashier and for tests.
    const SaleReceipt &receipt() const { return m_receipt; }
    SaleLineModel *lineModel() const { return m_model; }
    QTableView *grid() const { return m_grid; }
    QLineEdit *goodsBox() const { return m_goods; }
    QLineEdit *quantityBox() const { return m_quantity; }
    QLineEdit *memberBox() const { return m_member; }
    QLineEdit *priceBox() const { return m_price; }
    QLineEdit *rateBox() const { return m_rate; }
    QCheckBox *giftCheck() const { return m_giftCheck; }
    QCheckBox *priceCheck() const { return m_priceCheck; }
    QCheckBox *rateCheck() const { return m_rateCheck; }
    QToolButton *memberPickButton() const { return m_memberPick; }
    QToolButton *goodsPickButton() const { return m_goodsPick; }
    QPushButton *readCardButton() const { return m_readCard; }
    // The command label of a key ("F5", "Ctrl+F1"); null for an unknown key.
    QLabel *commandLabel(const QString &key) const;
    // The value shown beside a caption of the header or member box ("会员编号：", "总额：").
    QString shownValue(const QString &caption) const;
    zv::CustomerDisplayQueue &display() { return m_display; }
    // The status line under the receipt: the local copy's age, offline
    // selling and the sales waiting to be sent (hidden without a local copy).
    QLabel *statusLine() const { return m_status; }
    // Brings the status line up to date now (a timer does it every second).
    void refreshStatusLine();

protected:
    // The return window ("商品退售管理") is this window with the other
    // direction: its own captions, keys, texts, tables and refund.
    TfrmSale(SaleDirection direction, WindowRegistry *registry, QWidget *parent);
    bool isReturn() const { return m_receipt.isReturn(); }

    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private slots:
    // The frame in the main window became the active child: the goods box
    // takes the keyboard, whatever had it when the window was left.
    void frameStateChanged(Qt::WindowStates before, Qt::WindowStates now);

private:
    struct SaleCommand {
        QKeySequence key;
        QString keyName;            // "F5", "Ctrl+F1"
        QString caption;
        QStringList rights;         // either one grants it; empty: no right needed
        bool rightOnUse = false;    // the right is tested only when the command is used
        const Command *command = nullptr;   // the main window's command it opens
        QString windowClass;        // the window it needs (its own opening)
        bool needsFlows = false;    // settlement and held receipts (no undo of the receipt on a failure)
        std::function<void()> action;
        QLabel *label = nullptr;
    };

    void buildCommands();
    // Runs a look-up on the server, or on the local copy while the till is
    // offline; a server found gone turns the till offline (said once) and
    // the look-up runs again on the copy. False when it failed.
    void onTill(const std::function<void(Database &db)> &lookup);
    Database &saleDb();
    bool tillOffline() const;
    // A command that needs the server (another window, held receipts).
    bool serverOnly(const SaleCommand &c) const;
    QWidget *buildCommandPanel();
    QWidget *buildMemberBox();
    QWidget *buildEntryBox();
    QWidget *buildHeaderBox();
    void refreshCommandStates();
    bool commandAvailable(const SaleCommand &c) const;
    bool commandAllowed(const SaleCommand &c) const;
    void runCommand(SaleCommand &c);
    SaleCommand *commandForKey(const QKeyEvent *event);
    bool handleEnter(QObject *watched);

    // Runs a cashier's action; an unexpected failure is shown once and the
    // receipt is put back as it was.
    void guarded(const std::function<void()> &action);
    void refuse(const QString &message, SaleField field);
    void focusField(SaleField field);
    void focusGoods();
    // The quantity box holds a quantity a till can mean (blank and badly
    // formed texts are left to the look-up's own messages).
    bool quantityAccepted();
    // The entry just made keeps every amount within the money columns;
    // otherwise the receipt goes back to `m_beforeEntry` and the quantity
    // box says so.
    bool amountsFit();
    // Starts the entry afresh: boxes cleared and unticked, quantity 1.
    void resetEntry();
    // Drops the keys that arrived while the receipt was being settled.
    void dropPendingKeys();
    void fitColumns();
    SaleLookup::GoodsEntry goodsEntry() const;
    void handleGoods(const SaleLookup::GoodsResult &result);
    void lineAppended();
    void showLineEntry(const SaleResult &r, int linesBefore);
    void showTotals();
    void showMember();
    void showHeader();
    void applyMember(const SaleLookup::MemberResult &result);
    void pickMember();
    void pickGoods();
    void readCard();
    void toggleGridLines();
    void lockScreen();
    void openGoodsArchive();
    void settle();
    void holdReceipt();
    void recallReceipt();
    void returnGift();
    QString closeQuestion() const;
    void redrawReceipt();
    void setLabelValue(const QString &caption, const QString &value);
    QWidget *dragTarget();

    WindowRegistry *m_registry;
    SaleReceipt m_receipt;
    SaleLineModel *m_model;
    zv::CustomerDisplayQueue m_display;
    QVector<SaleCommand> m_commands;
    QHash<QString, QLabel *> m_values;   // caption -> value label

    QTableView *m_grid;
    QLineEdit *m_goods, *m_quantity, *m_member, *m_price, *m_rate;
    QCheckBox *m_giftCheck, *m_priceCheck, *m_rateCheck;
    QToolButton *m_memberPick, *m_goodsPick;
    QPushButton *m_readCard;
    QLabel *m_status = nullptr;
    class OfflineTill *m_till = nullptr;
    bool m_gridLines = true;
    bool m_prepared = false;
    bool m_closeConfirmed = false;
    bool m_droppingKeys = false;
    bool m_returnGift = false;
    // The return window's ID card reader, polled while its read button is on.
    std::unique_ptr<zv::IdCardPoller> m_idReader;   // F5 of a return: the goods looked up next are taken back at 0.00
    SaleReceipt m_beforeEntry;
    QVector<int> m_baseWidths;   // the columns' first widths
    QPoint m_dragOffset;
    bool m_dragging = false;
};
