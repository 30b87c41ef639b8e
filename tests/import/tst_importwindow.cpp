// "EXCEL表导入" of the member, goods and event windows, driven as an
// operator does: the window opened from the main window, the command taken
// from the " Excel " menu, the dialog "数据导入" answered with keys.
#include "mainwindow/MainFixture.h"

#include "../export/WhenShown.h"
#include "core/ui/TfrmMain.h"
#include "core/ui/WindowRegistry.h"
#include "lists/ui/ImportFromSpreadsheet.h"
#include "lists/ui/TListWindow.h"
#include "lists/ui/TfrmExcelToDataDialog.h"
#include "spreadsheets/XlsWriter.h"
#include "spreadsheets/XlsxWriter.h"
#include "support/MessageCapture.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString s(const char *utf8) { return QString::fromUtf8(utf8); }

ExportCell text(const QString &t)
{
    ExportCell c;
    c.kind = ExportCell::Text;
    c.text = t;
    return c;
}

// A workbook of members: "会员" with the rows given, and "Sheet2" (not
// ticked at first) with one more member.
void writeMembers(ExportWriter &w, const QString &path, const QVector<QStringList> &rows)
{
    w.begin(path, s("会员"), {s("卡号"), s("姓名"), s("联系手机")});
    for (const QStringList &r : rows) w.addRow({text(r[0]), text(r[1]), text(r[2])});
    w.finish();
}

// Puts the current entry of a check list on `entry` with the arrow keys.
void goTo(QListWidget *list, const QString &entry)
{
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < list->count() && list->currentItem()->text() != entry; ++i) QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentItem()->text(), entry);
}

bool ticked(QListWidget *list, const QString &entry)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == entry) return list->item(i)->checkState() == Qt::Checked;
    return false;
}

} // namespace

class TestImportWindow : public QObject {
    Q_OBJECT

    // Opens a list window through its command with the rights given.
    TListWindow *open(MainFixture &fx, TfrmMain &main, const QString &command, const QString &objectName,
                      const QStringList &rights)
    {
        fx.grantOnly(rights);
        main.resize(1280, 800);
        main.show();
        if (!main.RunCommand(command)) return nullptr;
        return qobject_cast<TListWindow *>(main.registry().window(objectName));
    }

private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }

    // Mode 3 on the card number through the member window: the member that
    // exists is updated (its number, balance and other columns kept), the
    // new one gets the next number; the list shows them.
    void membersUpdateOrInsert_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("xlsx") << s("xlsx");
        QTest::newRow("xls") << s("xls");
    }
    void membersUpdateOrInsert()
    {
        QFETCH(QString, format);
        MainFixture fx;
        QVERIFY(fx.started());
        fx.dm.db().exec(s("INSERT INTO \"会员档案\" (\"编号\",\"卡号\",\"姓名\",\"联系手机\",\"卡内金额\",\"状态\") "
                          "VALUES ('000100001','K1','张三','111',50,'生效中')"));
        QTemporaryDir dir;
        // The name says .dat: the file's bytes tell what it is.
        const QString path = dir.filePath(s("members.dat"));
        std::unique_ptr<ExportWriter> w;
        if (format == QLatin1String("xlsx")) w = std::make_unique<XlsxWriter>();
        else w = std::make_unique<XlsWriter>();
        writeMembers(*w, path, {{s("K1"), s("张三丰"), s("222")}, {s("K2"), s("李四"), s("333")}});

        MessageCapture messages(true);
        TfrmMain main;
        TListWindow *list = open(fx, main, s("会员档案"), s("TfrmMemRec"), {s("会员档案_读写"), s("会员档案_浏览")});
        QVERIFY(list);
        QAction *importAction = list->commandAction(s("EXCEL表导入"));
        QVERIFY(importAction && importAction->isEnabled());
        QVERIFY(list->commandAction(s("导出EXCEL表")));
        // Both are in the menu dropped below " Excel ".
        QMenu *menu = list->commandAction(s("Excel"))->menu();
        QVERIFY(menu);
        QStringList entries;
        for (QAction *a : menu->actions()) entries << a->text();
        QCOMPARE(entries, (QStringList{s("导出EXCEL表"), s("EXCEL表导入")}));

        bool seen = false;
        whenShown("TfrmExcelToDataDialog", [&](QWidget *widget) {
            auto *d = static_cast<TfrmExcelToDataDialog *>(widget);
            seen = true;
            QCOMPARE(d->windowTitle(), s("数据导入"));
            QVERIFY(!d->BtnImport->isEnabled());
            QVERIFY(d->NumberedList->isVisible());
            QCOMPARE(d->SheetList->width(), 153);
            // The identity candidates are ticked; the excluded columns are not offered.
            QVERIFY(ticked(d->IdentityList, s("编号")) && ticked(d->IdentityList, s("卡号")) && ticked(d->IdentityList, s("姓名")));
            QVERIFY(d->IdentityList->findItems(s("密码"), Qt::MatchExactly).isEmpty());
            QVERIFY(d->IdentityList->findItems(s("ID"), Qt::MatchExactly).isEmpty());
            QTest::keyClicks(d->EditPath, path);
            QTest::keyClick(d->EditPath, Qt::Key_Return);
            QVERIFY(d->BtnImport->isEnabled());
            QCOMPARE(d->SheetList->count(), 1);
            QVERIFY(ticked(d->SheetList, s("会员")));
            // Only the card number identifies a member here.
            for (const QString &off : {s("编号"), s("姓名")}) {
                goTo(d->IdentityList, off);
                QTest::keyClick(d->IdentityList, Qt::Key_Space);
            }
            QCOMPARE(d->chosenIdentity(), QStringList{s("卡号")});
            d->Modes[3]->setFocus();
            QTest::keyClick(d->Modes[3], Qt::Key_Space);
            QCOMPARE(int(d->mode()), 3);
            if (!qEnvironmentVariableIsEmpty("ZV_SAVE_PNG"))
                d->grab().save(qEnvironmentVariable("ZV_SAVE_PNG") + s("/import-dialog.png"));
            QTest::keyClick(d, Qt::Key_O, Qt::AltModifier);
        });
        importAction->trigger();
        QVERIFY(seen);
        QCOMPARE(messages.texts(), QStringList{});
        Database &db = fx.dm.db();
        QCOMPARE(db.scalar(s("SELECT COUNT(*) FROM \"会员档案\" WHERE \"卡号\" IN ('K1','K2')")).toInt(), 2);
        QCOMPARE(db.scalar(s("SELECT \"姓名\" || '/' || \"联系手机\" || '/' || \"编号\" FROM \"会员档案\" WHERE \"卡号\"='K1'")).toString(),
                 s("张三丰/222/000100001"));
        QCOMPARE(Money::fromVariant(db.scalar(s("SELECT \"卡内金额\" FROM \"会员档案\" WHERE \"卡号\"='K1'"))).toString(), s("50.00"));
        QCOMPARE(db.scalar(s("SELECT \"编号\" || '/' || \"状态\" FROM \"会员档案\" WHERE \"卡号\"='K2'")).toString(),
                 s("000100002/生效中"));
        // The list shows every row again, the new member among them.
        QVERIFY(list->pages().AllCount >= 2);
        list->close();
    }

    // The dialog's refusals: a file it cannot read, no sheet ticked, no
    // identity column for a mode that needs one; "退出(&E)" imports nothing.
    void dialogRefusals()
    {
        MainFixture fx;
        QVERIFY(fx.started());
        QTemporaryDir dir;
        const QString bad = dir.filePath(s("bad.xlsx"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("PK\x03\x04 this is no workbook"));
        f.close();
        const QString good = dir.filePath(s("good.xlsx"));
        XlsxWriter w;
        writeMembers(w, good, {{s("K7"), s("王五"), s("777")}});

        MessageCapture messages(true);
        TfrmMain main;
        TListWindow *list = open(fx, main, s("会员档案"), s("TfrmMemRec"), {s("会员档案_读写"), s("会员档案_浏览")});
        QVERIFY(list);
        QStringList shown;
        whenShown("TfrmExcelToDataDialog", [&](QWidget *widget) {
            auto *d = static_cast<TfrmExcelToDataDialog *>(widget);
            QTest::keyClicks(d->EditPath, bad);
            QTest::keyClick(d->EditPath, Qt::Key_Return);
            QVERIFY(!d->BtnImport->isEnabled());
            shown << messages.texts();
            messages.clear();
            d->EditPath->clear();
            QTest::keyClicks(d->EditPath, good);
            QTest::keyClick(d->EditPath, Qt::Key_Return);
            QVERIFY(d->BtnImport->isEnabled());
            // No sheet ticked.
            goTo(d->SheetList, s("会员"));
            QTest::keyClick(d->SheetList, Qt::Key_Space);
            // Alt+O clicks the button a moment later (as a mnemonic does):
            // wait for the refusal.
            const auto pressImport = [&] {
                const qsizetype before = messages.entries.size();
                QTest::keyClick(d, Qt::Key_O, Qt::AltModifier);
                QTRY_VERIFY(messages.entries.size() > before);
            };
            pressImport();
            QVERIFY(d->isVisible());
            QTest::keyClick(d->SheetList, Qt::Key_Space);
            // Mode 2 with no identity column.
            for (int i = 0; i < d->IdentityList->count(); ++i) d->IdentityList->item(i)->setCheckState(Qt::Unchecked);
            d->Modes[2]->setFocus();
            QTest::keyClick(d->Modes[2], Qt::Key_Space);
            pressImport();
            QVERIFY(d->isVisible());
            shown << messages.texts();
            QTest::keyClick(d, Qt::Key_E, Qt::AltModifier);
        });
        list->commandAction(s("EXCEL表导入"))->trigger();
        QCOMPARE(shown, (QStringList{TfrmExcelToDataDialog::UnreadableMessage(), TfrmExcelToDataDialog::NoSheetMessage(),
                                     TfrmExcelToDataDialog::NoIdentityMessage()}));
        QCOMPARE(fx.dm.db().scalar(s("SELECT COUNT(*) FROM \"会员档案\" WHERE \"卡号\"='K7'")).toInt(), 0);
        list->close();
    }

    // Without the write right the import is disabled and refused; the
    // export stays.
    void importNeedsWriteRight_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("browse");
        QTest::newRow("members") << s("会员档案") << s("TfrmMemRec") << s("会员档案_浏览");
        QTest::newRow("goods") << s("商品档案") << s("TfrmSpRec") << s("商品档案_浏览");
        QTest::newRow("events") << s("会员事件提醒管理") << s("TfrmMemWaringRec") << s("会员事件提醒_浏览");
    }
    void importNeedsWriteRight()
    {
        QFETCH(QString, command);
        QFETCH(QString, window);
        QFETCH(QString, browse);
        MainFixture fx;
        QVERIFY(fx.started());
        MessageCapture messages(true);
        TfrmMain main;
        TListWindow *list = open(fx, main, command, window, {browse});
        QVERIFY(list);
        QAction *importAction = list->commandAction(s("EXCEL表导入"));
        QVERIFY(importAction);
        QVERIFY(!importAction->isEnabled());
        list->importCommand();
        QCOMPARE(messages.texts(), QStringList{s("您没有这个权限!")});
        list->close();
    }

    // A sheet with a bad row through the goods window: the message names the
    // row, the rows before it are in the archive.
    void goodsBadRowNamed()
    {
        MainFixture fx;
        QVERIFY(fx.started());
        QTemporaryDir dir;
        const QString path = dir.filePath(s("goods.xlsx"));
        XlsxWriter w;
        w.begin(path, s("Sheet1"), {s("条形码"), s("名称")});
        w.addRow({text(s("6901")), text(s("可乐"))});
        w.addRow({text(s("6902")), text(QString(200, QChar(0x540D)))});
        w.addRow({text(s("6903")), text(s("雪碧"))});
        w.finish();
        MessageCapture messages(true);
        TfrmMain main;
        TListWindow *list = open(fx, main, s("商品档案"), s("TfrmSpRec"), {s("商品档案_读写"), s("商品档案_浏览")});
        QVERIFY(list);
        whenShown("TfrmExcelToDataDialog", [&](QWidget *widget) {
            auto *d = static_cast<TfrmExcelToDataDialog *>(widget);
            QTest::keyClicks(d->EditPath, path);
            QTest::keyClick(d->EditPath, Qt::Key_Return);
            QTest::keyClick(d, Qt::Key_O, Qt::AltModifier);
        });
        list->commandAction(s("EXCEL表导入"))->trigger();
        const QStringList texts = messages.texts(s("error"));
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].contains(s("第 3 行")) && texts[0].contains(s("名称")), qPrintable(texts[0]));
        Database &db = fx.dm.db();
        QCOMPARE(db.scalar(s("SELECT COUNT(*) FROM \"商品档案\" WHERE \"条形码\" IN ('6901','6902','6903')")).toInt(), 1);
        QCOMPARE(db.scalar(s("SELECT \"名称\" FROM \"商品档案\" WHERE \"条形码\"='6901'")).toString(), s("可乐"));
        list->close();
    }
};

QTEST_MAIN(TestImportWindow)
#include "tst_importwindow.moc"
