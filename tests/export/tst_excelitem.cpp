/*
 * GUI tests for the export column chooser TfrmExcelItem and for the export command that opens it.
 * Each test builds the dialog directly, or runs ExportDataset in front of a shown owner window,
 * and drives everything with key and input method events. The modal chooser, save dialog and
 * progress window are handled through whenShown callbacks. Each callback arms the watcher for the
 * next window, so they fire in the order the export opens them. Shell's open hook records the
 * folder that would be opened, MessageCapture gathers the messages shown, and written workbooks
 * are read back through ReadBack. Tests that read files back are skipped when no python3 is found.
 */
#include "ExportReadback.h"
#include "core/Shell.h"
#include "core/TDM.h"
#include "lists/Dataset.h"
#include "lists/Export.h"
#include "lists/ExportTemplates.h"
#include "lists/ui/ExportDataset.h"
#include "lists/ui/TfrmExcelItem.h"
#include "lists/ui/TfrmExportProgress.h"
#include "support/MessageCapture.h"
#include "support/TestDb.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QRadioButton>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "WhenShown.h"

namespace {

// Chinese text arrives through the input method as a committed string.
void typeChinese(QWidget *w, const QString &text)
{
    // A committed input method string inserts the characters without any key events, which could
    // not produce them.
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
}

QStringList checked(const TfrmExcelItem &d) { return d.checkedColumns(); }

// Checked lists are compared with this list directly, so its order must match the dialog's item
// order.
const QStringList kCaptions{QStringLiteral("卡号"), QStringLiteral("姓名"), QStringLiteral("积分"), QStringLiteral("卡内金额")};

void show(QWidget &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    // Key events in these tests go to the focus widget, so the window must be active first. A
    // failure here returns only from show.
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// Chooses the filter in the save dialog, types the file name and presses Enter.
void saveAs(QFileDialog *fd, const QString &filter, const QString &path)
{
    // The filter is chosen before the name is typed. A name typed without an extension comes back
    // with the filter's extension, as exportLogList checks for "log-export.xls".
    fd->selectNameFilter(filter);
    // This object name belongs to the file name field of Qt's widget-based file dialog, so it is
    // found only when that dialog is in use.
    auto *edit = fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    // Clearing first removes the default name the dialog proposes, such as the one exportLogList
    // reads.
    edit->clear();
    QTest::keyClicks(edit, path);
    QTest::keyClick(edit, Qt::Key_Return);
}

// The log list through the export command, as its list window calls it.
QString exportLog(QWidget *owner, Database &db)
{
    DatasetQuery data(db, QStringLiteral("SELECT * FROM \"操作日志\" ORDER BY \"ID\""), {}, QStringLiteral("操作日志"));
    // Returns the path written. cancelFromProgress shows the result is empty when the export is
    // cancelled.
    return ExportDataset(owner, data, 1, true, QString(), QStringLiteral("操作日志"), -1, &db, QStringLiteral("操作日志"));
}

void fillLog(Database &db, int rows)
{
    // Each row's time is i seconds after a fixed start, and its event text counts from 1. The
    // third row therefore reads 09:00:02 and "第3次".
    for (int i = 0; i < rows; ++i)
        db.exec(QStringLiteral("INSERT INTO \"操作日志\" (\"操作时间\",\"操作员\",\"收银机\",\"事件\") VALUES (?,?,?,?)"),
                {Database::sqlDateTime(QDateTime(QDate(2024, 5, 1), QTime(9, 0)).addSecs(i)), QStringLiteral("管理员"),
                 QStringLiteral("001"), QStringLiteral("[登录],操作员:管理员,第%1次").arg(i + 1)});
}

} // namespace

// Every slot builds its own dialogs, database, home and temporary folders. Slots that install a
// data module or open hook clear them again before their later checks.
class TstExcelItem : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qInfo("engine: %s", qPrintable(TestEngineName()));
        // No session bus: an export opens the file's folder (the file
        // manager's own call is tested in tst_showinexplorer).
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zvpos-test-bus");
    }

    // Every name shows whole, long ones too ("是否根据积分自动升级" beside
    // "是否有期限限制"), three to a line where the list is wide enough.
    void wholeNames()
    {
        const QStringList captions{QStringLiteral("编号"), QStringLiteral("是否根据积分自动升级"), QStringLiteral("是否有期限限制"),
                                   QStringLiteral("介绍人姓名"), QStringLiteral("备注")};
        TfrmExcelItem d(captions, nullptr, QStringLiteral("会员档案"), QStringLiteral("会员档案"));
        show(d);
        // Each item must be at least as wide as its text plus the check indicator, so no name is
        // cut off, and it must lie inside the viewport.
        const QFontMetrics fm = d.ItemList->fontMetrics();
        for (int i = 0; i < d.ItemList->count(); ++i) {
            QListWidgetItem *item = d.ItemList->item(i);
            const QRect r = d.ItemList->visualItemRect(item);
            QVERIFY2(r.width() >= fm.horizontalAdvance(item->text()) + d.ItemList->style()->pixelMetric(QStyle::PM_IndicatorWidth),
                     qPrintable(item->text()));
            QVERIFY(d.ItemList->viewport()->rect().contains(r.topLeft()));
            QVERIFY(r.right() <= d.ItemList->viewport()->width());
        }
        // Three to a line.
        QCOMPARE(d.ItemList->visualItemRect(d.ItemList->item(2)).top(), d.ItemList->visualItemRect(d.ItemList->item(0)).top());
        d.reject();
    }

    // Ticking with the keyboard; nothing ticked is refused and the dialog
    // stays; Esc leaves with "CLOSE".
    void chooserKeys()
    {
        MessageCapture messages;
        TfrmExcelItem d(kCaptions, nullptr, QStringLiteral("会员档案"), QStringLiteral("会员档案"));
        show(d);
        // With no template store passed, the template group stays hidden; chooserTemplates shows
        // it when a store is given.
        QVERIFY(!d.TemplateGroup->isVisible());
        QVERIFY(d.RadioNew->isChecked());
        QCOMPARE(checked(d), kCaptions);
        QCOMPARE(d.ItemList->currentRow(), 0);
        QVERIFY(d.ItemList->hasFocus());
        // Right moves from item 0 to item 1 in the grid, and Space unticks it, leaving only "姓名"
        // off.
        QTest::keyClick(d.ItemList, Qt::Key_Right);
        QTest::keyClick(d.ItemList, Qt::Key_Space);
        QCOMPARE(d.uncheckedColumns(), QStringList{QStringLiteral("姓名")});
        // A mnemonic clicks its button after a short animation.
        QTest::keyClick(&d, Qt::Key_B, Qt::AltModifier);   // 反选择
        // QTRY_COMPARE polls until the delayed click has landed. Inverting leaves "姓名" as the only
        // ticked item.
        QTRY_COMPARE(checked(d), QStringList{QStringLiteral("姓名")});
        QTest::keyClick(&d, Qt::Key_F, Qt::AltModifier);   // 全不选
        QTRY_COMPARE(checked(d), QStringList{});
        // With nothing ticked, Return gives one error, the dialog stays open and the answer is
        // still the closed one.
        QTest::keyClick(d.ItemList, Qt::Key_Return);
        QCOMPARE(messages.texts(QStringLiteral("error")), QStringList{TfrmExcelItem::NothingChosenMessage()});
        QVERIFY(d.isVisible());
        QCOMPARE(d.answer(), TfrmExcelItem::ClosedAnswer());
        QTest::keyClick(&d, Qt::Key_A, Qt::AltModifier);   // 全选择
        QTRY_COMPARE(checked(d), kCaptions);
        // End jumps to the last item, "卡内金额", and Space unticks it, so confirming leaves that item
        // alone unchecked.
        QTest::keyClick(d.ItemList, Qt::Key_End);
        QTest::keyClick(d.ItemList, Qt::Key_Space);
        // The screenshot is only saved for inspection; nothing checks it.
        d.grab().save(QDir::temp().filePath(QStringLiteral("zv-TfrmExcelItem.png")));
        QTest::keyClick(d.ItemList, Qt::Key_Return);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.answer(), TfrmExcelItem::ConfirmedAnswer());
        QCOMPARE(d.uncheckedColumns(), QStringList{QStringLiteral("卡内金额")});

        // Empty names are accepted; Escape alone gives the closed answer.
        TfrmExcelItem e(kCaptions, nullptr, QString(), QString());
        show(e);
        QTest::keyClick(&e, Qt::Key_Escape);
        QVERIFY(!e.isVisible());
        QCOMPARE(e.answer(), TfrmExcelItem::ClosedAnswer());
    }

    // A template saved from the dialog comes back in the next one and can
    // be deleted; all through the keyboard.
    void chooserTemplates()
    {
        TestDb t(TestDb::Content::Schema);
        ExportTemplates tpl(t.db());
        MessageCapture messages(true);
        {
            TfrmExcelItem d(kCaptions, &tpl, QStringLiteral("会员档案"), QStringLiteral("会员档案"));
            show(d);
            QVERIFY(d.TemplateGroup->isVisible());
            QCOMPARE(d.TemplateBox->count(), 0);
            // Two steps right reach the third item, "积分".
            QTest::keyClick(d.ItemList, Qt::Key_Right);
            QTest::keyClick(d.ItemList, Qt::Key_Right);
            QTest::keyClick(d.ItemList, Qt::Key_Space);   // 积分 off
            // Saving with no name gives an error and moves focus to the name box, which
            // typeChinese then fills.
            QTest::keyClick(&d, Qt::Key_S, Qt::AltModifier);
            QTRY_COMPARE(messages.texts(QStringLiteral("error")), QStringList{TfrmExcelItem::NoTemplateNameMessage()});
            QVERIFY(d.TemplateBox->hasFocus());
            typeChinese(d.TemplateBox->lineEdit(), QStringLiteral("简表"));
            QTest::keyClick(&d, Qt::Key_S, Qt::AltModifier);
            QTRY_COMPARE(d.TemplateBox->count(), 1);
            // The block scope destroys the dialog before the store is read back.
            QTest::keyClick(&d, Qt::Key_Escape);
        }
        QStringList cols;
        QVERIFY(tpl.Load(QStringLiteral("会员档案"), QStringLiteral("简表"), &cols));
        // The template keeps the ticked columns in caption order, without "积分".
        QCOMPARE(cols, (QStringList{QStringLiteral("卡号"), QStringLiteral("姓名"), QStringLiteral("卡内金额")}));
        {
            TfrmExcelItem d(kCaptions, &tpl, QStringLiteral("会员档案"), QStringLiteral("会员档案"));
            show(d);
            // A new dialog starts with everything ticked, not with the saved template applied.
            QCOMPARE(checked(d), kCaptions);
            d.TemplateBox->setFocus();
            // Down in the template box selects the only template, and the ticks follow it.
            QTest::keyClick(d.TemplateBox, Qt::Key_Down);
            QCOMPARE(d.uncheckedColumns(), QStringList{QStringLiteral("积分")});
            messages.clear();
            // The deletion asks one question naming the template and goes ahead, as the emptied
            // box shows.
            QTest::keyClick(&d, Qt::Key_D, Qt::AltModifier);
            QTRY_COMPARE(messages.texts(QStringLiteral("question")), QStringList{QStringLiteral("您确定要删除导出模板[简表]么？")});
            QCOMPARE(d.TemplateBox->count(), 0);
            QTest::keyClick(&d, Qt::Key_Escape);
        }
        QCOMPARE(tpl.Names(QStringLiteral("会员档案")), QStringList{});
    }

    // The whole command on the log list: chooser, save dialog with the
    // .xls filter and a name typed without extension, the file read back,
    // the format remembered in the INI file, the file's folder shown.
    void exportLogList()
    {
        if (ReadbackPython().isEmpty()) QSKIP("python3 is missing");
        TestDb t(TestDb::Content::Schema);
        fillLog(t.db(), 3);
        TestHome home;
        TDM dm;
        // The test's data module supplies the app path, INI file and format default, all pointed
        // at a fresh home. It is reset at 362.
        SetDM(&dm);
        dm.Zelvorin1.setAppPath(home.path());
        dm.Zelvorin1.setIniFilePath(home.iniPath());
        QTemporaryDir dir;
        QStringList opened;
        // The hook records the path instead of opening anything.
        Shell::SetOpenHook([&](const QString &p) { opened << p; return true; });
        MessageCapture messages;
        QWidget owner;
        owner.resize(800, 600);
        show(owner);

        bool sawChooser = false, sawDialog = false;
        QString dialogTitle, defaultName, preselected;
        // exportLog blocks in the chooser's modal loop, so the save dialog watcher can only be
        // armed from inside the chooser's callback, after Return has been pressed.
        whenShown("TfrmExcelItem", [&](QWidget *w) {
            sawChooser = true;
            auto *d = static_cast<TfrmExcelItem *>(w);
            QTest::keyClick(d->ItemList, Qt::Key_Right);
            QTest::keyClick(d->ItemList, Qt::Key_Right);
            // The third column is unticked, so "事件" reads back as column 2 at 382.
            QTest::keyClick(d->ItemList, Qt::Key_Space);   // 收银机 off
            QTest::keyClick(d->ItemList, Qt::Key_Return);
            whenShown("QFileDialog", [&](QWidget *w2) {
                sawDialog = true;
                auto *fd = static_cast<QFileDialog *>(w2);
                dialogTitle = fd->windowTitle();
                preselected = fd->selectedNameFilter();
                auto *edit = fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(edit);
                defaultName = edit->text();
                saveAs(fd, QStringLiteral("Excel 97-2003 工作簿(*.xls)"), dir.filePath(QStringLiteral("log-export")));
            });
        });
        const QString written = exportLog(&owner, t.db());
        // The hook and data module are reset before any check, because a failing check returns
        // early and would leave them set for later tests.
        Shell::SetOpenHook({});
        SetDM(nullptr);
        QVERIFY(sawChooser);
        QVERIFY(sawDialog);
        QCOMPARE(messages.texts(), QStringList{});
        QCOMPARE(dialogTitle, QStringLiteral("EXCEL文件保存路径"));
        QCOMPARE(preselected, QStringLiteral("Excel 97-2003 工作簿(*.xls)"));   // "xls" is the INI's default
        // The default name is the list title followed by today's date in yyyy-MM-dd form.
        QCOMPARE(defaultName, QStringLiteral("操作日志(%1)").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
        const QString target = dir.filePath(QStringLiteral("log-export.xls"));
        QCOMPARE(written, target);
        // No file manager on the (absent) session bus: the folder opens.
        QCOMPARE(opened, QStringList{QDir(dir.path()).absolutePath()});
        // The chosen format is kept in memory and written to the INI file under PARAM.
        QCOMPARE(dm.Zelvorin1.DefaultExcelFormat, QStringLiteral("xls"));
        QCOMPARE(dm.Zelvorin1.IniReadString(QStringLiteral("PARAM"), QStringLiteral("默认EXCEL格式")), QStringLiteral("xls"));

        const QJsonObject r = ReadBack(QStringLiteral("xls"), target);
        QCOMPARE(r["sheets"].toArray(), QJsonArray{QStringLiteral("操作日志")});
        // Four rows are read: the header and the three log rows.
        QCOMPARE(r["nrows"].toInt(), 4);
        const QJsonArray rows = r["rows"].toArray();
        QCOMPARE(rows[0].toArray()[0].toArray()[1].toString(), QStringLiteral("操作时间"));
        QCOMPARE(rows[0].toArray()[1].toArray()[1].toString(), QStringLiteral("操作员"));
        QCOMPARE(rows[0].toArray()[2].toArray()[1].toString(), QStringLiteral("事件"));
        QCOMPARE(rows[3].toArray()[0].toArray()[0].toString(), QStringLiteral("d"));
        QCOMPARE(rows[3].toArray()[0].toArray()[1].toString(), QStringLiteral("2024-05-01 09:00:02"));
        QCOMPARE(rows[3].toArray()[2].toArray()[1].toString(), QStringLiteral("[登录],操作员:管理员,第3次"));
    }

    // The save dialog opens in the program home's "Files" folder the first
    // time, then in the folder the operator exported to last (kept in the
    // INI file per operator).
    void saveDialogStartsInLastFolder()
    {
        TestDb t(TestDb::Content::Schema);
        fillLog(t.db(), 2);
        TestHome home;
        TDM dm;
        SetDM(&dm);
        dm.Zelvorin1.setAppPath(home.path());
        dm.Zelvorin1.setIniFilePath(home.iniPath());
        // The last-folder entry is stored per operator name, as the INI key at 429 shows.
        dm.OperatorName = QStringLiteral("甲");
        Shell::SetOpenHook([](const QString &) { return true; });
        MessageCapture messages;
        QWidget owner;
        owner.resize(800, 600);
        show(owner);
        QTemporaryDir dir;
        // The subfolder must exist before the first export can be saved into it.
        QDir().mkpath(dir.filePath(QStringLiteral("monthly")));
        // Each run confirms the chooser unchanged, saves as CSV to target, and returns the folder
        // the save dialog opened in.
        const auto exportTo = [&](const QString &target) {
            QString started;
            whenShown("TfrmExcelItem", [&](QWidget *w) {
                QTest::keyClick(static_cast<TfrmExcelItem *>(w)->ItemList, Qt::Key_Return);
                whenShown("QFileDialog", [&](QWidget *w2) {
                    auto *fd = static_cast<QFileDialog *>(w2);
                    // The folder is read before saveAs, since typing a path can change the
                    // dialog's directory.
                    started = QDir(fd->directory()).absolutePath();
                    saveAs(fd, QStringLiteral("CSV 文件(以逗号分隔)(*.csv)"), target);
                });
            });
            exportLog(&owner, t.db());
            return started;
        };
        const QString files = QDir(home.path()).absoluteFilePath(QStringLiteral("Files"));
        // The first run starts in Files and saves into monthly, so the second starts there. The
        // second saves into dir, so the third starts in dir.
        QCOMPARE(exportTo(dir.filePath(QStringLiteral("monthly/one"))), files);
        QCOMPARE(exportTo(dir.filePath(QStringLiteral("two"))), QDir(dir.filePath(QStringLiteral("monthly"))).absolutePath());
        QCOMPARE(exportTo(dir.filePath(QStringLiteral("three"))), QDir(dir.path()).absolutePath());
        // Another operator starts in "Files"; the first one's folder is kept.
        dm.OperatorName = QStringLiteral("乙");
        QCOMPARE(exportTo(dir.filePath(QStringLiteral("four"))), files);
        dm.OperatorName = QStringLiteral("甲");
        // The entry for operator "甲" still holds the folder from the third run, because the fourth
        // ran as "乙".
        QCOMPARE(dm.Zelvorin1.IniReadString(QStringLiteral("PARAM"), QStringLiteral("最近导出文件夹_甲")), QDir(dir.path()).absolutePath());
        Shell::SetOpenHook({});
        SetDM(nullptr);
        QCOMPARE(messages.texts(), QStringList{});
        // four.csv exists, so the CSV filter's extension was added.
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("four.csv"))));
    }

    // "导出到已存在的EXCEL文件中" (Ctrl+O in the chooser): the list goes into a
    // sheet added to the workbook the operator picks, named apart from its
    // sheets, without the overwrite question; the workbook as it was stays
    // as ".bak". A name that does not exist is said so, and a new file is
    // written.
    void exportIntoExistingWorkbook_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("exists");
        QTest::newRow("xlsx") << QStringLiteral("Excel 工作簿(*.xlsx)") << QStringLiteral("xlsx") << true;
        QTest::newRow("xls") << QStringLiteral("Excel 97-2003 工作簿(*.xls)") << QStringLiteral("xls") << true;
        QTest::newRow("xlsx, missing") << QStringLiteral("Excel 工作簿(*.xlsx)") << QStringLiteral("xlsx") << false;
        QTest::newRow("xls, missing") << QStringLiteral("Excel 97-2003 工作簿(*.xls)") << QStringLiteral("xls") << false;
    }
    void exportIntoExistingWorkbook()
    {
        QFETCH(QString, filter);
        QFETCH(QString, kind);
        QFETCH(bool, exists);
        if (ReadbackPython().isEmpty()) QSKIP("python3 is missing");
        TestDb t(TestDb::Content::Schema);
        fillLog(t.db(), 3);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("book.") + kind);
        QByteArray before;
        // An earlier export writes a one-sheet workbook of three rows. Its bytes are kept to
        // compare with the ".bak" copy.
        if (exists) {
            // The workbook as an earlier export left it: one sheet "操作日志".
            DatasetQuery first(t.db(), QStringLiteral("SELECT * FROM \"操作日志\" ORDER BY \"ID\""));
            ExportParams p;
            p.target = target;
            p.title = QStringLiteral("操作日志");
            p.format = kind == QStringLiteral("xls") ? ExportFormat::Xls : ExportFormat::Xlsx;
            QCOMPARE(Export::ExportToSpreadsheet(first, p).status, ExportOutcome::Written);
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadOnly));
            before = f.readAll();
        }
        // Two more rows mean the export under test writes five data rows.
        fillLog(t.db(), 2);
        QStringList opened;
        Shell::SetOpenHook([&](const QString &p) { opened << p; return true; });
        MessageCapture messages;
        QWidget owner;
        owner.resize(800, 600);
        show(owner);
        bool sawChooser = false, sawDialog = false;
        whenShown("TfrmExcelItem", [&](QWidget *w) {
            sawChooser = true;
            auto *d = static_cast<TfrmExcelItem *>(w);
            // Ctrl+O and Ctrl+N switch between the two radio buttons; the chooser is left on
            // "existing".
            QTest::keyClick(d, Qt::Key_O, Qt::ControlModifier);
            QVERIFY(d->RadioExisting->isChecked());
            QTest::keyClick(d, Qt::Key_N, Qt::ControlModifier);
            QVERIFY(d->RadioNew->isChecked());
            QTest::keyClick(d, Qt::Key_O, Qt::ControlModifier);
            QVERIFY(d->RadioExisting->isChecked());
            QTest::keyClick(d->ItemList, Qt::Key_Return);
            whenShown("QFileDialog", [&](QWidget *w2) {
                sawDialog = true;
                saveAs(static_cast<QFileDialog *>(w2), filter, dir.filePath(QStringLiteral("book")));
            });
        });
        const QString written = exportLog(&owner, t.db());
        Shell::SetOpenHook({});
        QVERIFY(sawChooser);
        QVERIFY(sawDialog);
        QCOMPARE(written, target);
        // No file manager on the (absent) session bus: the folder opens.
        QCOMPARE(opened, QStringList{QDir(dir.path()).absolutePath()});
        // Neither case asks before replacing the file.
        QCOMPARE(messages.texts(QStringLiteral("question")), QStringList{});
        const QJsonObject r = ReadBack(kind, target);
        if (exists) {
            QCOMPARE(messages.texts(), QStringList{});
            // The added sheet gets a suffix because "操作日志" is taken. ReadBack reads sheet 0, which
            // still has its header and three rows.
            QCOMPARE(r["sheets"].toArray(), (QJsonArray{QStringLiteral("操作日志"), QStringLiteral("操作日志1")}));
            // The first sheet keeps its three rows; the old file is kept.
            QCOMPARE(r["nrows"].toInt(), 4);
            QFile bak(target + QStringLiteral(".bak"));
            QVERIFY(bak.open(QIODevice::ReadOnly));
            QCOMPARE(bak.readAll(), before);
        } else {
            QCOMPARE(messages.texts(), QStringList{ExistingFileMissingMessage()});
            QCOMPARE(r["sheets"].toArray(), QJsonArray{QStringLiteral("操作日志")});
            // Six rows: the header plus all five log rows, in a new file with no backup.
            QCOMPARE(r["nrows"].toInt(), 6);
            QVERIFY(!QFileInfo::exists(target + QStringLiteral(".bak")));
        }
    }

    // Cancel in the progress window (its button or Esc): nothing is left in
    // the folder and nothing is shown. The window's two bars run together
    // to rows + columns + 4.
    void cancelFromProgress_data()
    {
        QTest::addColumn<bool>("button");
        QTest::newRow("取消 button") << true;
        QTest::newRow("Esc") << false;
    }
    void cancelFromProgress()
    {
        QFETCH(bool, button);
        // Enough rows to keep the progress window up for a while.
        const int rows = 200000;
        // Two columns, so each progress bar's range is 200000 + 2 + 4 = 200006.
        MemoryDataset big({{QStringLiteral("编号"), ColType::Text}, {QStringLiteral("金额"), ColType::Money}});
        for (int i = 0; i < rows; ++i) big.addRow({QString::number(i), QStringLiteral("1.00")});
        QTemporaryDir dir;
        MessageCapture messages;
        QWidget owner;
        owner.resize(800, 600);
        owner.show();
        QString progressText;
        QList<int> ranges, values;
        QSize size;
        // QPointer turns null when the window is destroyed, which 567 relies on.
        QPointer<TfrmExportProgress> window;
        whenShown("QFileDialog", [&](QWidget *w) {
            // Here the save dialog opens first. The progress window watcher is armed only after
            // the name is entered.
            saveAs(static_cast<QFileDialog *>(w), QStringLiteral("CSV 文件(以逗号分隔)(*.csv)"), dir.filePath(QStringLiteral("big")));
            whenShown("TfrmExportProgress", [&](QWidget *p) {
                window = static_cast<TfrmExportProgress *>(p);
                progressText = window->Label1->text();
                size = window->size();
                ranges << window->ProgressBar1->maximum() << window->ProgressBar2->maximum();
                values << window->ProgressBar1->value() << window->ProgressBar2->value();
                if (qEnvironmentVariableIsSet("ZV_TEST_SHOTS")) window->grab().save(QStringLiteral("/tmp/export-progress.png"));
                if (button) QTest::mouseClick(window->CancelButton, Qt::LeftButton);
                else QTest::keyClick(window, Qt::Key_Escape);
            });
        });
        const QString written = ExportDataset(&owner, big, 0, false, QString(), QStringLiteral("大表"), -1);
        // A cancelled export returns an empty path.
        QCOMPARE(written, QString());
        QCOMPARE(progressText, TfrmExportProgress::Text());
        QCOMPARE(size, QSize(310, 120));
        QCOMPARE(ranges, (QList<int>{rows + 2 + 4, rows + 2 + 4}));
        QCOMPARE(values[0], values[1]);
        // Values read when the window first shows must already be past zero but short of the row
        // count, and both bars must match.
        QVERIFY(values[0] > 0 && values[0] < rows);
        QVERIFY(!window);   // gone with the export
        // Hidden files are listed too, so no partial or temporary file is left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
        QCOMPARE(messages.texts(), QStringList{});
    }
};

// QTEST_MAIN creates the QApplication that every widget test here needs.
QTEST_MAIN(TstExcelItem)
#include "tst_excelitem.moc"
