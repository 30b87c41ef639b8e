// The exchange as the shops use it: two shops, each with its own home and
// database, send a day's records to each other by mail through a local mail
// server and take the other's workbook in through the exchange window; each
// then sees the other's sales. Also the window's checks, the recipients
// grid, the sealed password and the chain shop window.
#include "core/TDM.h"
#include "core/ui/TfrmMain.h"
#include "core/ui/WindowHelpers.h"
#include "core/ui/WindowRegistry.h"
#include "db/Money.h"
#include "exchange/SmtpSink.h"
#include "framework/ui/DateBox.h"
#include "mainwindow/MainFixture.h"
#include "maintenance/MailSecret.h"
#include "maintenance/ui/TfrmDataInAndOutTool.h"
#include "maintenance/ui/TfrmFShopClass.h"
#include "maintenance/ui/TfrmShopList.h"
#include "support/MessageCapture.h"

#include <QAction>
#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Screenshots are written only when ZV_SHOT_DIR is set; without it the call does nothing. The
// engine name is added to the file name so that runs on different engines keep separate images,
// e.g. "exchange_export" becomes "exchange_export_<engine>.png".
void saveShot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("ZV_SHOT_DIR");
    if (!dir.isEmpty()) w->grab().save(QDir(dir).filePath(name + QStringLiteral("_") + TestEngineName() + QStringLiteral(".png")));
}

// Writes one sales header and one detail line that share the number and the amount, both stamped
// with the current time so they fall inside today's export. The detail uses a fixed item and
// quantity 1, and the amount goes in as text such as "12.50".
void addSale(Database &db, const QString &no, const QString &shop, const QString &amount)
{
    db.exec(QStringLiteral("INSERT INTO \"销售单\" (\"单号\",\"开单时间\",\"店号\",\"操作员\",\"总金额\") VALUES (?,?,?,?,?)"),
            {no, QDateTime::currentDateTime(), shop, QStringLiteral("收银员"), amount});
    db.exec(QStringLiteral("INSERT INTO \"销售单信息\" (\"销售单号\",\"销售时间\",\"商品编号\",\"商品名称\",\"数量\",\"合计金额\") "
                           "VALUES (?,?,?,?,?,?)"),
            {no, QDateTime::currentDateTime(), QStringLiteral("0000123"), QStringLiteral("可乐"), 1, amount});
}

// Returns the sale numbers of one shop sorted by number, so a comparison with a QStringList does
// not depend on row order. A shop with no sales gives an empty list.
QStringList salesOf(Database &db, const QString &shop)
{
    QStringList r;
    for (const auto &row : db.fetch(QStringLiteral("SELECT \"单号\" FROM \"销售单\" WHERE \"店号\"=? ORDER BY \"单号\""), {shop}).rows)
        r << row[0].toString();
    return r;
}

// Types a text key by key (characters beyond ASCII as the input method
// hands them over).
void typeText(QWidget *w, const QString &text)
{
    // ASCII characters are sent as ordinary key clicks. Any other character goes as a key event
    // with Key_unknown that carries the character as its text.
    for (QChar c : text) {
        if (c.unicode() < 0x80) QTest::keyClick(w, char(c.unicode()));
        else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The open editor of a grid's current cell.
QWidget *cellEditor(QTableWidget *grid)
{
    // When the current cell has no open editor, the grid itself receives the keys.
    QWidget *e = grid->indexWidget(grid->currentIndex());
    return e ? e : grid;
}

// Types a name and an address into a new row of the recipients grid.
void typeRecipient(QTableWidget *grid, const QString &name, const QString &address)
{
    // The editor is looked up again before each step because Tab moves to the next cell, which has
    // a different editor. Return commits the address cell. The name is typed first, then the
    // address, in the grid's column order.
    typeText(cellEditor(grid), name);
    QTest::keyClick(cellEditor(grid), Qt::Key_Tab);
    typeText(cellEditor(grid), address);
    QTest::keyClick(cellEditor(grid), Qt::Key_Return);
}

void typeInto(QLineEdit *e, const QString &text)
{
    // Focus, select-all and Delete empty the field first, so the typed text replaces what was
    // there. The checks reuse the same fields many times and rely on this.
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    typeText(e, text);
}

} // namespace

// Test functions of the exchange windows. The temporary directory is shared by all of them and
// holds export folders, inboxes and the test workbooks; file names carry the engine name so runs
// on different engines do not collide.
class TestExchangeWindows : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Runs the menu command by name, lets pending events settle, and then looks the window up in
    // the registry. The result is null when the command opened nothing, for example when the right
    // is missing, so callers check it.
    static TfrmDataInAndOutTool *openExchange(TfrmMain &main)
    {
        main.RunCommand(QStringLiteral("数据导入导出"));
        settle();
        return qobject_cast<TfrmDataInAndOutTool *>(main.registry().window(QStringLiteral("TfrmDataInAndOutTool")));
    }

    // The mailbox of a shop, typed in and saved; one recipient.
    static void setUpMail(TfrmDataInAndOutTool *w, const SmtpSink &sink, const QString &from, const QString &to,
                          MessageCapture &capture)
    {
        // The main button's job depends on the current tab; on the mail tab it saves the mailbox
        // settings. The capture is cleared just before the click, so the save confirmation must be
        // the only message.
        w->Tabs->setCurrentIndex(TfrmDataInAndOutTool::MailTab);
        typeInto(w->SenderEdit, from);
        typeInto(w->AccountEdit, SmtpSink::user());
        typeInto(w->PasswordEdit, SmtpSink::password());
        typeInto(w->ServerEdit, QStringLiteral("127.0.0.1:%1").arg(sink.port()));
        w->BodyEdit->setFocus();
        typeText(w->BodyEdit, QStringLiteral("今日数据"));
        capture.clear();
        QTest::mouseClick(w->MainButton, Qt::LeftButton);
        QCOMPARE(capture.texts(), QStringList{QStringLiteral("邮箱设置保存完毕")});
        // The recipient is added only after the settings are saved. The check after the tab switch
        // shows that storing the row added no new message.
        w->Tabs->setCurrentIndex(TfrmDataInAndOutTool::RecipientTab);
        QTest::mouseClick(w->AddRecipientButton, Qt::LeftButton);
        typeRecipient(w->RecipientGrid, QStringLiteral("总店"), to);
        w->Tabs->setCurrentIndex(TfrmDataInAndOutTool::ExportTab);   // leaving the grid stores the row
        QCOMPARE(capture.texts(), QStringList{QStringLiteral("邮箱设置保存完毕")});
    }

    // Export of today's records with "邮件转发": the workbook arrives at the
    // mail server; returns the attachment saved under `saveAs`.
    static void exportAndMail(TfrmDataInAndOutTool *w, const QString &folder, const QString &to, MessageCapture &capture)
    {
        // A lambda that returns the given folder replaces the folder chooser, so no dialog opens;
        // cleanup() removes it. The click must copy the folder into FolderEdit.
        TfrmDataInAndOutTool::SetFolderChooser([folder](QWidget *, const QString &) { return folder; });
        QTest::mouseClick(w->FolderButton, Qt::LeftButton);
        QCOMPARE(w->FolderEdit->text(), folder);
        // The box is toggled with Space while it has focus, the way a keyboard user would do it.
        // It must start unchecked, or the toggle would clear it and the QVERIFY would fail.
        w->MailForward->setFocus();
        QTest::keyClick(w->MailForward, Qt::Key_Space);
        QVERIFY(w->MailForward->isChecked());
        capture.clear();
        QTest::mouseClick(w->MainButton, Qt::LeftButton);
        // The send confirmation, a full-width space and then the recipient's address, must come
        // before the export-done message.
        QCOMPARE(capture.texts(), (QStringList{QStringLiteral("发送成功　") + to, QStringLiteral("导出完毕")}));
        // The export note starts with the last export time, and its date must be today's in
        // yyyy-MM-dd form.
        QVERIFY(w->ExportNoteLabel->text().startsWith(QStringLiteral("注：最后一次导出的时间为[")
                                                      + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    }

    static void importFile(TfrmDataInAndOutTool *w, const QString &file, MessageCapture &capture)
    {
        // On the import tab the main button becomes the import button. The chooser stub supplies
        // the path, and choosing the file lists the workbook's sheets; 16 matches the number of
        // tables in the export list.
        w->Tabs->setCurrentIndex(TfrmDataInAndOutTool::ImportTab);
        QCOMPARE(w->MainButton->text(), QStringLiteral("导入(&I)"));
        TfrmDataInAndOutTool::SetImportFileChooser([file](QWidget *) { return file; });
        QTest::mouseClick(w->FileButton, Qt::LeftButton);
        QCOMPARE(w->SheetList->count(), 16);
        capture.clear();
        QTest::mouseClick(w->MainButton, Qt::LeftButton);
        // There must be exactly one message. It starts with the import-done text and has no
        // not-imported part, so every sheet was taken in.
        QCOMPARE(capture.texts().size(), 1);
        QVERIFY2(capture.texts().first().startsWith(QStringLiteral("数据导入完毕")), qPrintable(capture.texts().first()));
        QVERIFY(!capture.texts().first().contains(QStringLiteral("未导入")));
    }

private slots:
    // Runs after every test function. It clears all three static hooks so that stubs set by one
    // test do not reach the next.
    void cleanup()
    {
        TfrmDataInAndOutTool::SetFolderChooser({});
        TfrmDataInAndOutTool::SetImportFileChooser({});
        TfrmDataInAndOutTool::SetMailPause({});
    }

    // Without rights, each command answers only with the no-right message; the capture is cleared
    // for every command so each gives exactly one message. After grantOnly both windows open, and
    // the exchange command's action is enabled.
    void rights()
    {
        MainFixture fx;
        QVERIFY(fx.started());
        TfrmMain main;
        main.show();
        MessageCapture capture;
        for (const char *c : {"数据导入导出", "连锁店信息"}) {
            capture.clear();
            main.RunCommand(QString::fromUtf8(c));
            QCOMPARE(capture.texts(), QStringList{TDM::NoRightMessage()});
        }
        fx.grantOnly({QStringLiteral("系统数据维护"), QStringLiteral("分店信息设置")});
        main.RunCommand(QStringLiteral("数据导入导出"));
        main.RunCommand(QStringLiteral("连锁店信息"));
        QVERIFY(main.registry().window(QStringLiteral("TfrmDataInAndOutTool")));
        QVERIFY(main.registry().window(QStringLiteral("TfrmFShopClass")));
        QVERIFY(main.commandAction(QStringLiteral("数据导入导出"))->isEnabled());
    }

    // Shop 0002 and shop 0001 mail each other their day; each imports the
    // other's workbook and sees its sales.
    void twoShopsExchangeByMail()
    {
        // The test fails with a message if the local mail server did not start.
        SmtpSink sink;
        QVERIFY2(sink.ready(), "the local mail server did not start (python3-aiosmtpd)");
        // Replaces the pause between mails with one that returns at once.
        TfrmDataInAndOutTool::SetMailPause([] {});
        MessageCapture capture;
        // The name the export gives its workbook: today as yyyyMMdd followed by the data suffix.
        // The mail attachment must carry the same name.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("数据.xlsx");

        // Shop 0002 sends.
        auto shopB = std::make_unique<MainFixture>();
        QVERIFY(shopB->started());
        // The shop number is set before the window opens so the export is stamped with 0002, which
        // then shows in the mail subject.
        shopB->dm.ShopNo = QStringLiteral("0002");
        shopB->grantOnly({QStringLiteral("系统数据维护")});
        addSale(shopB->dm.db(), QStringLiteral("NO.B-1"), QStringLiteral("0002"), QStringLiteral("12.50"));
        auto mainB = std::make_unique<TfrmMain>();
        mainB->resize(1024, 700);
        mainB->show();
        TfrmDataInAndOutTool *w = openExchange(*mainB);
        QVERIFY(w);
        saveShot(w, QStringLiteral("exchange_export"));
        setUpMail(w, sink, QStringLiteral("shop2@example.com"), QStringLiteral("shop1@example.com"), capture);
        exportAndMail(w, dir.filePath(QStringLiteral("shopB-%1").arg(TestEngineName())), QStringLiteral("shop1@example.com"), capture);
        // Asks the sink for its messages, expecting one.
        QList<QJsonObject> mail = sink.messages(1);
        QCOMPARE(mail.size(), 1);
        // The subject holds the shop number and a date range whose two ends are both today, so %1
        // is used twice.
        QCOMPARE(mail[0].value(QStringLiteral("subject")).toString(),
                 QStringLiteral("店号:0002　日期:%1 - %1").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
        QCOMPARE(mail[0].value(QStringLiteral("attachments")).toArray().at(0).toString(), today);
        QFile sent(dir.filePath(QStringLiteral("shopB-%1/").arg(TestEngineName())) + today);
        QVERIFY(sent.open(QIODevice::ReadOnly));
        // The attachment bytes must equal the workbook written to the export folder, so the mail
        // carries exactly what was exported.
        QCOMPARE(sink.attachment(1), sent.readAll());
        // The password went to the database sealed.
        const QString stored = shopB->dm.db().scalar(QStringLiteral("SELECT \"邮箱登录密码\" FROM \"数据导入导出\"")).toString();
        QVERIFY(exchange::IsSealed(stored));
        QVERIFY(!stored.contains(SmtpSink::password()));
        // Shop 0002's main window is destroyed and pending deletions are processed before the
        // second shop starts. Its fixture is kept, because its database is used again at the end.
        mainB.reset();
        settle();

        // Shop 0001 receives, imports, and sends its own day.
        const QString inboxA = dir.filePath(QStringLiteral("inboxA-%1").arg(TestEngineName()));
        // The mail inbox is played by writing the received attachment, under its own name, into a
        // folder of its own.
        QDir().mkpath(inboxA);
        {
            QFile f(inboxA + QLatin1Char('/') + today);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(sink.attachment(1));
        }
        // The second fixture has its own home and database, so the two shops share nothing but the
        // mail server.
        auto shopA = std::make_unique<MainFixture>();
        QVERIFY(shopA->started());
        shopA->dm.ShopNo = QStringLiteral("0001");
        shopA->grantOnly({QStringLiteral("系统数据维护")});
        addSale(shopA->dm.db(), QStringLiteral("NO.A-1"), QStringLiteral("0001"), QStringLiteral("3.00"));
        auto mainA = std::make_unique<TfrmMain>();
        mainA->resize(1024, 700);
        mainA->show();
        w = openExchange(*mainA);
        QVERIFY(w);
        importFile(w, inboxA + QLatin1Char('/') + today, capture);
        // After the import, shop 0001's database holds shop 0002's sale under shop 0002's number.
        QCOMPARE(salesOf(shopA->dm.db(), QStringLiteral("0002")), QStringList{QStringLiteral("NO.B-1")});
        QVERIFY(w->ImportNoteLabel->text().startsWith(QStringLiteral("注：最后一次导入的时间为[")));
        saveShot(w, QStringLiteral("exchange_import"));
        // The same workbook once more: nothing doubled.
        importFile(w, inboxA + QLatin1Char('/') + today, capture);
        QCOMPARE(salesOf(shopA->dm.db(), QStringLiteral("0002")), QStringList{QStringLiteral("NO.B-1")});
        // This time the mailbox is shop 0001's and the recipient is shop 0002, with the two
        // addresses swapped from the first run.
        setUpMail(w, sink, QStringLiteral("shop1@example.com"), QStringLiteral("shop2@example.com"), capture);
        saveShot(w->Tabs->widget(TfrmDataInAndOutTool::RecipientTab), QStringLiteral("exchange_recipients"));
        w->Tabs->setCurrentIndex(TfrmDataInAndOutTool::MailTab);
        saveShot(w, QStringLiteral("exchange_mail"));
        w->Tabs->setCurrentIndex(TfrmDataInAndOutTool::ExportTab);
        exportAndMail(w, dir.filePath(QStringLiteral("shopA-%1").arg(TestEngineName())), QStringLiteral("shop2@example.com"), capture);
        // The second message must be addressed to shop 0002.
        mail = sink.messages(2);
        QCOMPARE(mail.size(), 2);
        QCOMPARE(mail[1].value(QStringLiteral("rcpt")).toArray().at(0).toString(), QStringLiteral("shop2@example.com"));
        mainA.reset();
        settle();

        // Shop 0002 takes shop 0001's day in.
        const QString inboxB = dir.filePath(QStringLiteral("inboxB-%1").arg(TestEngineName()));
        QDir().mkpath(inboxB);
        {
            QFile f(inboxB + QLatin1Char('/') + today);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(sink.attachment(2));
        }
        // Shop 0002's fixture is made current again before the new main window is built, so the
        // window reads shop 0002's database.
        SetDM(&shopB->dm);
        mainB = std::make_unique<TfrmMain>();
        mainB->show();
        w = openExchange(*mainB);
        QVERIFY(w);
        // What shop 0002 saved is there when the window opens again.
        QCOMPARE(w->SenderEdit->text(), QStringLiteral("shop2@example.com"));
        QCOMPARE(w->PasswordEdit->text(), SmtpSink::password());
        QCOMPARE(w->RecipientGrid->rowCount(), 1);
        importFile(w, inboxB + QLatin1Char('/') + today, capture);
        QCOMPARE(salesOf(shopB->dm.db(), QStringLiteral("0001")), QStringList{QStringLiteral("NO.A-1")});
        // Shop 0002's own sale was not touched, nor doubled by its own rows coming back.
        QCOMPARE(salesOf(shopB->dm.db(), QStringLiteral("0002")), QStringList{QStringLiteral("NO.B-1")});
        // Two detail lines in all: shop 0002's own and the one imported from shop 0001. Shop
        // 0001's workbook also carries shop 0002's sale, which it imported earlier, and taking it
        // back must not add a line.
        QCOMPARE(shopB->dm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售单信息\"")).toInt(), 2);
        mainB.reset();
        settle();
        shopA.reset();
        shopB.reset();
    }

    // The checks of the window, in its own words, with the focus on the field.
    void checks()
    {
        MainFixture fx;
        QVERIFY(fx.started());
        fx.grantOnly({QStringLiteral("系统数据维护")});
        TfrmMain main;
        main.show();
        TfrmDataInAndOutTool *w = openExchange(main);
        QVERIFY(w);
        MessageCapture capture;
        // The list starts with 16 tables. Unselect-all and select-all are checked on the first and
        // the last item.
        QCOMPARE(w->TableList->count(), 16);
        QTest::mouseClick(w->UnselectAllButton, Qt::LeftButton);
        QCOMPARE(w->TableList->item(0)->checkState(), Qt::Unchecked);
        QTest::mouseClick(w->SelectAllButton, Qt::LeftButton);
        QCOMPARE(w->TableList->item(15)->checkState(), Qt::Checked);
        // Exporting with no folder gives the folder message and puts the focus on FolderEdit.
        QTest::mouseClick(w->MainButton, Qt::LeftButton);
        QCOMPARE(capture.texts(), QStringList{QStringLiteral("请先选择您要导出的文件的保存路径")});
        QCOMPARE(QApplication::focusWidget(), w->FolderEdit);
        typeInto(w->FolderEdit, dir.filePath(QStringLiteral("checks")));
        // Clearing the from-date's text gives the empty-date message, even though a folder is now
        // filled in.
        w->FromDate->lineEdit()->clear();
        capture.clear();
        QTest::mouseClick(w->MainButton, Qt::LeftButton);
        QCOMPARE(capture.texts(), QStringList{QStringLiteral("导出日期不能为空,请您重新输入")});

        // The import checks come in order: no path, a path that does not exist, then a file that
        // is not a workbook. That file is already refused when chosen, and importing it then
        // reports nothing to import.
        w->Tabs->setCurrentIndex(TfrmDataInAndOutTool::ImportTab);
        capture.clear();
        QTest::mouseClick(w->MainButton, Qt::LeftButton);
        QCOMPARE(capture.texts(), QStringList{QStringLiteral("请先选择您要导入的文件路径")});
        typeInto(w->FileEdit, dir.filePath(QStringLiteral("missing.xlsx")));
        capture.clear();
        QTest::mouseClick(w->MainButton, Qt::LeftButton);
        QCOMPARE(capture.texts(), QStringList{QStringLiteral("该要导入的文件路径不存在,请您选择正常的文件路径")});
        const QString notBook = dir.filePath(QStringLiteral("not-a-book.xlsx"));
        QFile f(notBook);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("just text");
        f.close();
        TfrmDataInAndOutTool::SetImportFileChooser([notBook](QWidget *) { return notBook; });
        capture.clear();
        QTest::mouseClick(w->FileButton, Qt::LeftButton);
        QCOMPARE(capture.texts(), QStringList{QStringLiteral("您所打开的EXCEL文件有误,不能识别")});
        capture.clear();
        QTest::mouseClick(w->MainButton, Qt::LeftButton);
        QCOMPARE(capture.texts(), QStringList{QStringLiteral("您所选择的要导入的文件并没有任何可导入的信息")});

        // On the mail tab the main button becomes Save and the select-all button is hidden.
        w->Tabs->setCurrentIndex(TfrmDataInAndOutTool::MailTab);
        QCOMPARE(w->MainButton->text(), QStringLiteral("保存(&S)"));
        QVERIFY(!w->SelectAllButton->isVisible());
        // Each case fills in the sender and the account and expects one message, with the focus on
        // the field at fault. Every sender case uses the account "a" so that only the sender is
        // wrong. The sender cases are an empty address, nothing before the @ and nothing after it.
        struct Case { const char *address, *account, *message; QLineEdit *focus; };
        const Case cases[] = {
            {"", "a", "[发件电子邮箱]不能为空，请您重新输入", w->SenderEdit},
            {"@example.com", "a", "[发件电子邮箱]格式有误，请您重新输入", w->SenderEdit},
            {"shop@", "a", "[发件电子邮箱]格式有误，请您重新输入", w->SenderEdit},
            {"shop@example.com", "", "[邮箱帐户名称]不能为空，请您重新输入", w->AccountEdit},
        };
        for (const Case &c : cases) {
            typeInto(w->SenderEdit, QString::fromUtf8(c.address));
            typeInto(w->AccountEdit, QString::fromUtf8(c.account));
            capture.clear();
            QTest::mouseClick(w->MainButton, Qt::LeftButton);
            QCOMPARE(capture.texts(), QStringList{QString::fromUtf8(c.message)});
            QCOMPARE(QApplication::focusWidget(), c.focus);
        }
        // On the recipient tab the main button is hidden.
        w->Tabs->setCurrentIndex(TfrmDataInAndOutTool::RecipientTab);
        QVERIFY(!w->MainButton->isVisible());
    }

    // Recipient rows: both fields empty is dropped silently; an empty or a
    // wrong address is refused with its message and not stored.
    void recipientRows_data()
    {
        // An empty message means no message is expected. stored is the row count expected both in
        // the database table and in the grid.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("stored");
        QTest::newRow("both empty") << "" << "" << "" << 0;
        QTest::newRow("no address") << "分店" << "" << "邮箱地址不能为空,请您重新输入" << 0;
        QTest::newRow("no e-mail") << "分店" << "fendian" << "邮箱地址形式不正确,请您重新输入" << 0;
        QTest::newRow("right") << "分店" << "fd@example.com" << "" << 1;
    }
    void recipientRows()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, message);
        QFETCH(int, stored);
        MainFixture fx;
        QVERIFY(fx.started());
        fx.grantOnly({QStringLiteral("系统数据维护")});
        TfrmMain main;
        main.show();
        TfrmDataInAndOutTool *w = openExchange(main);
        QVERIFY(w);
        MessageCapture capture;
        w->Tabs->setCurrentIndex(TfrmDataInAndOutTool::RecipientTab);
        QTest::mouseClick(w->AddRecipientButton, Qt::LeftButton);
        typeRecipient(w->RecipientGrid, name, address);
        w->Tabs->setCurrentIndex(TfrmDataInAndOutTool::ExportTab);
        // The tab switch is what stores or refuses the row.
        QCOMPARE(capture.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(fx.dm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"收件邮箱\"")).toInt(), stored);
        QCOMPARE(w->RecipientGrid->rowCount(), stored);
    }

    // No recipients: nothing is sent and the operator is told.
    void mailWithoutRecipients()
    {
        // No recipients were ever saved. The refusal to send must come before the export-done
        // message, so the export still finishes.
        MainFixture fx;
        QVERIFY(fx.started());
        fx.grantOnly({QStringLiteral("系统数据维护")});
        TfrmMain main;
        main.show();
        TfrmDataInAndOutTool *w = openExchange(main);
        MessageCapture capture;
        typeInto(w->FolderEdit, dir.filePath(QStringLiteral("norecipients-%1").arg(TestEngineName())));
        w->MailForward->setFocus();
        QTest::keyClick(w->MailForward, Qt::Key_Space);
        QTest::mouseClick(w->MainButton, Qt::LeftButton);
        QCOMPARE(capture.texts(), (QStringList{QStringLiteral("收件邮箱中的信息为空,不能进行邮件发送"), QStringLiteral("导出完毕")}));
    }

    // A password sealed by another workstation is not shown; sending says
    // why and what to do.
    void passwordOfAnotherWorkstation()
    {
        MainFixture fx;
        QVERIFY(fx.started());
        fx.grantOnly({QStringLiteral("系统数据维护")});
        // Sealing once with this home's settings path creates this workstation's own key; the
        // sealed value is thrown away.
        exchange::SealPassword(fx.home.settingsPath(), QStringLiteral("own"));   // this workstation's own key
        // A second home on the same database, with its own settings path and so its own key.
        TestHome other(&fx.db);
        const QString sealed = exchange::SealPassword(other.settingsPath(), QStringLiteral("pw"));
        // Sender and account are filled in along with the sealed password, so the password is the
        // only thing wrong.
        fx.dm.db().exec(QStringLiteral("UPDATE \"数据导入导出\" SET \"邮箱登录密码\"=?,\"发件电子邮箱\"=?,\"邮箱帐户名称\"=?"),
                        {sealed, QStringLiteral("a@example.com"), QStringLiteral("a")});
        TfrmMain main;
        main.show();
        TfrmDataInAndOutTool *w = openExchange(main);
        QVERIFY(w->PasswordEdit->text().isEmpty());
        QVERIFY(w->PasswordNote->text().contains(QStringLiteral("不能用本工作站的密钥解开")));
        w->Tabs->setCurrentIndex(TfrmDataInAndOutTool::MailTab);
        saveShot(w, QStringLiteral("exchange_mail_unreadable"));
        MessageCapture capture;
        // The test send gives one message that says where to enter the password again, and the
        // focus moves to the password field.
        QTest::mouseClick(w->TestButton, Qt::LeftButton);
        QCOMPARE(capture.texts().size(), 1);
        QVERIFY(capture.texts().first().contains(QStringLiteral("请在[邮箱设置]中重新输入邮箱登录密码并保存")));
        QCOMPARE(QApplication::focusWidget(), w->PasswordEdit);
        // Closing the window does not throw the unreadable password away.
        zvui::CloseWindow(w);
        settle();
        QCOMPARE(fx.dm.db().scalar(QStringLiteral("SELECT \"邮箱登录密码\" FROM \"数据导入导出\"")).toString(), sealed);
    }

    // The chain shops: numbered "0001", "0002"; a name is needed and unique.
    void shopWindow()
    {
        MainFixture fx;
        QVERIFY(fx.started());
        fx.grantOnly({QStringLiteral("分店信息设置")});
        TfrmMain main;
        main.resize(1024, 700);
        main.show();
        main.RunCommand(QStringLiteral("连锁店信息"));
        settle();
        auto *w = qobject_cast<TfrmFShopClass *>(main.registry().window(QStringLiteral("TfrmFShopClass")));
        QVERIFY(w);
        MessageCapture capture;
        // On an empty table the new record is numbered 0001, with the focus on the number field
        // and saving enabled. Saving without a name fails with the name message.
        w->addRecord();
        QCOMPARE(w->field(QStringLiteral("编号"))->text(), QStringLiteral("0001"));
        QCOMPARE(QApplication::focusWidget(), w->field(QStringLiteral("编号")));
        QVERIFY(w->saveAction()->isEnabled());
        QVERIFY(!w->saveRecord());
        QCOMPARE(capture.texts(), QStringList{QStringLiteral("连锁店名称不能为空，请你重新输入")});
        typeText(w->field(QStringLiteral("名称")), QStringLiteral("总店"));
        typeText(w->field(QStringLiteral("联系电话")), QStringLiteral("010-8888"));
        QVERIFY(w->saveRecord());
        // The next number follows the highest one, 0001 to 0002. The same name again is refused
        // with the duplicate message.
        w->addRecord();
        QCOMPARE(w->field(QStringLiteral("编号"))->text(), QStringLiteral("0002"));
        typeText(w->field(QStringLiteral("名称")), QStringLiteral("总店"));
        capture.clear();
        QVERIFY(!w->saveRecord());
        QCOMPARE(capture.texts(), QStringList{QStringLiteral("该连锁店名称已经存在，请你重新输入")});
        // The refused name is cleared before the new one is typed, because typeText adds to the
        // field's text.
        w->field(QStringLiteral("名称"))->clear();
        typeText(w->field(QStringLiteral("名称")), QStringLiteral("二店"));
        QVERIFY(w->saveRecord());
        saveShot(w, QStringLiteral("chain_shops"));
        QCOMPARE(w->grid()->rowCount(), 2);
        const RowSet rs = fx.dm.db().fetch(QStringLiteral("SELECT \"编号\",\"名称\",\"联系电话\" FROM \"店面信息\" ORDER BY \"编号\""));
        QCOMPARE(rs.rows.size(), 2);
        QCOMPARE(rs.rows[0][0].toString(), QStringLiteral("0001"));
        QCOMPARE(rs.rows[0][2].toString(), QStringLiteral("010-8888"));
        QCOMPARE(rs.rows[1][0].toString(), QStringLiteral("0002"));
        // Adding the second shop writes exactly one log entry that names it.
        QCOMPARE(fx.dm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"操作日志\" WHERE \"事件\"=?"),
                                   {QStringLiteral("添加新的[连锁店信息],名称：二店")}).toInt(), 1);
        // A yes is queued for the delete confirmation, so the delete goes through and one shop is
        // left.
        capture.answers.enqueue(true);
        w->deleteRecord();
        QCOMPARE(fx.dm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"店面信息\"")).toInt(), 1);
        // Escape closes the window, and the registry no longer lists it.
        QTest::keyClick(w, Qt::Key_Escape);
        settle();
        QVERIFY(!main.registry().window(QStringLiteral("TfrmFShopClass")));
    }
    // The shop picker: typing narrows the list (a "%" is no wildcard), Enter
    // gives the number, an empty list leaves nothing to choose.
    void shopPicker()
    {
        MainFixture fx;
        QVERIFY(fx.started());
        // The numbers are stored with a trailing space, and the picker must still return "0003"
        // without it. One name holds a literal "%".
        for (const auto &s : {std::pair{"0001", "总店"}, std::pair{"0002", "东门店"}, std::pair{"0003", "西门店 100%"}})
            fx.dm.db().exec(QStringLiteral("INSERT INTO \"店面信息\" (\"编号\",\"名称\") VALUES (?,?)"),
                            {QString::fromUtf8(s.first) + QStringLiteral(" "), QString::fromUtf8(s.second)});
        TfrmShopList w;
        w.show();
        QCOMPARE(w.Grid->rowCount(), 3);
        QVERIFY(w.OkButton->isEnabled());
        // Two names contain the typed character. Down moves to the second of them, and Return
        // gives that row's number.
        typeText(w.FindEdit, QStringLiteral("门"));
        QCOMPARE(w.Grid->rowCount(), 2);
        saveShot(&w, QStringLiteral("shop_picker"));
        QTest::keyClick(w.FindEdit, Qt::Key_Down);
        QTest::keyClick(w.FindEdit, Qt::Key_Return);
        QCOMPARE(w.result(), QStringLiteral("0003"));
        QCOMPARE(w.Grid->item(w.Grid->currentRow(), 1)->text(), QStringLiteral("西门店 100%"));

        TfrmShopList p;
        p.show();
        // A typed "%" matches only the name that contains a percent sign. Adding "x" gives "%x",
        // which matches nothing, so OK is disabled and Return gives an empty result. Cancel then
        // closes the picker with an empty result.
        typeText(p.FindEdit, QStringLiteral("%"));
        QCOMPARE(p.Grid->rowCount(), 1);
        typeText(p.FindEdit, QStringLiteral("x"));
        QCOMPARE(p.Grid->rowCount(), 0);
        QVERIFY(!p.OkButton->isEnabled());
        QTest::keyClick(p.FindEdit, Qt::Key_Return);
        QVERIFY(p.result().isEmpty());
        QTest::mouseClick(p.CancelButton, Qt::LeftButton);
        QCOMPARE(p.result(), QString());
        QVERIFY(!p.isVisible());
    }
};

// Builds main(), which creates the application and runs every private slot. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestExchangeWindows)
#include "tst_exchangewindows.moc"
