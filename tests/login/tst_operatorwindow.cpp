// The operator window "管理员设置" driven with key presses on both engines.
#include "LoginFixture.h"
#include "db/PasswordHash.h"
#include "core/ui/TfrmUserClass.h"
#include "core/ui/TfrmUserSn.h"
#include "support/MessageCapture.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

namespace {
// If the action has no toolbar button, QVERIFY records a failure and returns only from this
// helper, so the calling test goes on.
void click(TfrmUserClass &w, QAction *action)
{
    QWidget *button = w.toolBar()->widgetForAction(action);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Replaces a field's whole text by keys, the same way the login helper clears its fields.
void retype(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    TypeText(edit, text);
}

// Answers the next password dialog: both fields, then "确定(&O)".
void answerPassword(const QString &first, const QString &second, bool *seen = nullptr)
{
    // The callback is registered for the next TfrmUserSn shown. It types both fields, pressing
    // Enter after each, and then clicks OK.
    WhenShown<TfrmUserSn>([first, second, seen](TfrmUserSn *d) {
        if (seen) *seen = true;
        TypeText(d->passwordEdit(), first);
        QTest::keyClick(d->passwordEdit(), Qt::Key_Return);
        TypeText(d->confirmEdit(), second);
        QTest::keyClick(d->confirmEdit(), Qt::Key_Return);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
}

// Cancels the next password dialog.
void cancelPassword(bool *seen = nullptr)
{
    // Used when no password dialog should appear. If seen is set anyway, the test fails instead of
    // hanging on the dialog.
    WhenShown<TfrmUserSn>([seen](TfrmUserSn *d) {
        if (seen) *seen = true;
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    });
}

// Inserts an operator directly with the password x hashed, and the admin type by default.
void addOperator(DmFixture &f, const QString &no, const QString &name, const QString &type = QStringLiteral("系统管理员"))
{
    f.dm.db().exec(QStringLiteral("INSERT INTO \"管理员档案\" (\"编号\",\"姓名\",\"密码\",\"权限类型\") VALUES (?,?,?,?)"),
                   {no, name, zv::HashPassword(QStringLiteral("x")), type});
}

// Searches the window's rows by name and returns -1 when the name is absent.
int rowOf(TfrmUserClass &w, const QString &name)
{
    for (int i = 0; i < w.rows().size(); ++i)
        if (w.rows()[i].name == name) return i;
    return -1;
}

qlonglong operatorCount(DmFixture &f)
{
    return f.scalar(QStringLiteral("SELECT COUNT(*) FROM \"管理员档案\"")).toLongLong();
}
} // namespace

class TstOperatorWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }

    void addWithNextNumber()
    {
        DmFixture f;
        // The window needs a logged-in operator in dm, so a failed login stops the test here.
        QVERIFY(f.loginAdmin());
        MessageCapture mc;
        TfrmUserClass w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The seeded table holds one operator. Add then proposes the next number, 0002, and puts
        // focus on the number field.
        QCOMPARE(w.countLabel()->text(), QStringLiteral("记录数：1"));
        click(w, w.addAction_());
        QCOMPARE(w.mode(), TfrmUserClass::Mode::Insert);
        QCOMPARE(w.noEdit()->text(), QStringLiteral("0002"));
        QVERIFY(w.noEdit()->hasFocus());
        TypeText(w.nameEdit(), QStringLiteral("张三"));
        TypeText(w.typeBox()->lineEdit(), QStringLiteral("系统管理员"));
        bool seen = false;
        // Registered before Save, because Save opens the password dialog and blocks until it
        // closes.
        answerPassword(QStringLiteral("zs-pw"), QStringLiteral("zs-pw"), &seen);
        click(w, w.saveAction());
        QVERIFY(seen);
        QCOMPARE(mc.texts(), QStringList());
        QCOMPARE(w.mode(), TfrmUserClass::Mode::Browse);
        // PostState "P" records that the row was posted.
        QCOMPARE(f.dm.PostState, QStringLiteral("P"));
        QCOMPARE(w.countLabel()->text(), QStringLiteral("记录数：2"));
        // Column 1 of the current grid row holds the new name.
        QCOMPARE(w.grid()->item(w.grid()->currentRow(), 1)->text(), QStringLiteral("张三"));
        QSqlQuery q = f.dm.db().exec(
            QStringLiteral("SELECT \"编号\",\"密码\",\"权限类型\" FROM \"管理员档案\" WHERE \"姓名\"=?"), {QStringLiteral("张三")});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("0002"));
        QVERIFY(zv::VerifyPassword(QStringLiteral("zs-pw"), q.value(1).toString()));
        QCOMPARE(q.value(2).toString(), QStringLiteral("系统管理员"));
        QCOMPARE(f.logLines().last(), QStringLiteral("添加新的[管理员],管理员姓名：张三"));

        // The next one continues the numbering.
        click(w, w.addAction_());
        // The proposal counts on from the stored 0002. Cancel stores nothing, so the count stays
        // at 2.
        QCOMPARE(w.noEdit()->text(), QStringLiteral("0003"));
        click(w, w.cancelAction());
        QCOMPARE(w.mode(), TfrmUserClass::Mode::Browse);
        QCOMPARE(operatorCount(f), 2);
    }

    // A new operator is refused, before the password is asked, when its
    // number or name is empty or already taken.
    void addRefused_data()
    {
        QTest::addColumn<QString>("no");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focused");
        const QString empty = QStringLiteral("管理员姓名不能为空，请你重新输入");
        // The empty and blank number rows expect the same text as the blank name rows and differ
        // only in which field takes focus.
        QTest::newRow("no number") << QString() << QStringLiteral("李四") << empty << QStringLiteral("no");
        QTest::newRow("blank number") << QStringLiteral("   ") << QStringLiteral("李四") << empty << QStringLiteral("no");
        QTest::newRow("no name") << QStringLiteral("0007") << QString() << empty << QStringLiteral("name");
        QTest::newRow("blank name") << QStringLiteral("0007") << QStringLiteral("  ") << empty << QStringLiteral("name");
        QTest::newRow("number taken") << QStringLiteral("0001") << QStringLiteral("新人")
                                      << QStringLiteral("该管理员编号已经存在，请你重新输入") << QStringLiteral("no");
        QTest::newRow("name taken") << QStringLiteral("0009") << TestDb::adminName()
                                    << QStringLiteral("该管理员姓名已经存在，请你重新输入") << QStringLiteral("name");
        // The trailing blanks are trimmed before the uniqueness check, so this still counts as the
        // admin's name.
        QTest::newRow("name taken, typed with blanks") << QStringLiteral("0009") << TestDb::adminName() + QStringLiteral("  ")
                                                       << QStringLiteral("该管理员姓名已经存在，请你重新输入")
                                                       << QStringLiteral("name");
    }
    void addRefused()
    {
        QFETCH(QString, no);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QString, focused);
        DmFixture f;
        QVERIFY(f.loginAdmin());
        MessageCapture mc;
        TfrmUserClass w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        click(w, w.addAction_());
        retype(w.noEdit(), no);
        retype(w.nameEdit(), name);
        TypeText(w.typeBox()->lineEdit(), QStringLiteral("系统管理员"));
        bool seen = false;
        // This answer is registered only so that an unexpected password dialog cannot hang the
        // test.
        cancelPassword(&seen);   // must not be needed
        click(w, w.saveAction());
        QCOMPARE(mc.texts(QStringLiteral("error")), QStringList{message});
        QVERIFY(!seen);
        QCoreApplication::processEvents();   // let the unused answer run out
        QCOMPARE(w.mode(), TfrmUserClass::Mode::Insert);
        QLineEdit *edit = focused == QLatin1String("no") ? w.noEdit() : w.nameEdit();
        QVERIFY(edit->hasFocus());
        // The refused field holds focus with all its text selected.
        QCOMPARE(edit->selectedText(), edit->text());
        QCOMPARE(operatorCount(f), 1);
    }

    void unknownRightsTypeRefused()
    {
        DmFixture f;
        QVERIFY(f.loginAdmin());
        MessageCapture mc;
        TfrmUserClass w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        click(w, w.addAction_());
        TypeText(w.nameEdit(), QStringLiteral("李四"));
        // This type name has no row in the rights table, so saving must refuse it and store
        // nothing.
        TypeText(w.typeBox()->lineEdit(), QStringLiteral("已取消的类型"));
        click(w, w.saveAction());
        QCOMPARE(mc.texts(QStringLiteral("error")),
                 QStringList{QStringLiteral("您所选择的权限类型并不存在，或是已经被取消，请你重新输入")});
        QCOMPARE(w.mode(), TfrmUserClass::Mode::Insert);
        QCOMPARE(operatorCount(f), 1);
    }

    // Editing keeps the row's own number and name, which exist already.
    void editingSkipsTheUniquenessChecks_data()
    {
        QTest::addColumn<bool>("ownRow");
        QTest::newRow("own row") << true;
        QTest::newRow("another operator") << false;
    }
    void editingSkipsTheUniquenessChecks()
    {
        QFETCH(bool, ownRow);
        DmFixture f;
        QVERIFY(f.loginAdmin());
        addOperator(f, QStringLiteral("0002"), QStringLiteral("收银员甲"));
        // A second rights type is added, so the other operator can be moved to it.
        f.dm.db().exec(QStringLiteral("INSERT INTO \"操作权限\" (\"类型名称\") VALUES (?)"), {QStringLiteral("收银员")});
        // The rights of the open type change behind the window's back.
        f.dm.db().exec(QStringLiteral("UPDATE \"操作权限\" SET \"管理员设置\"=? WHERE \"类型名称\"=?"),
                       {false, QStringLiteral("系统管理员")});
        // HasRight still reports the right after the table change. It answers from the record read
        // at login, not from the table.
        QVERIFY(f.dm.HasRight(QStringLiteral("管理员设置")));
        MessageCapture mc;
        TfrmUserClass w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const QString name = ownRow ? TestDb::adminName() : QStringLiteral("收银员甲");
        w.grid()->setCurrentCell(rowOf(w, name), 0);
        QCOMPARE(w.nameEdit()->text(), name);
        bool seen = false;
        // Editing must not ask for a password. This cancel answer only guards against a hang.
        cancelPassword(&seen);
        click(w, w.editAction());
        QCOMPARE(w.mode(), TfrmUserClass::Mode::Edit);
        QVERIFY(w.noEdit()->hasFocus());
        if (!ownRow) {
            // Replaces the other operator's type with the type added above.
            w.typeBox()->lineEdit()->selectAll();
            QTest::keyClick(w.typeBox()->lineEdit(), Qt::Key_Backspace);
            TypeText(w.typeBox()->lineEdit(), QStringLiteral("收银员"));
        }
        click(w, w.saveAction());
        QCOMPARE(mc.texts(), QStringList());
        QVERIFY(!seen);
        QCoreApplication::processEvents();
        QCOMPARE(w.mode(), TfrmUserClass::Mode::Browse);
        QCOMPARE(f.dm.PostState, QStringLiteral("P"));
        QCOMPARE(operatorCount(f), 2);
        // The log names the edited operator.
        QCOMPARE(f.logLines().last(), QStringLiteral("修改[管理员]信息,管理员姓名：") + name);
        if (!ownRow)
            QCOMPARE(f.scalar(QStringLiteral("SELECT \"权限类型\" FROM \"管理员档案\" WHERE \"编号\"='0002'")).toString(),
                     QStringLiteral("收银员"));
        // Saving the own row reads the rights record again; another row does not.
        QCOMPARE(f.dm.HasRight(QStringLiteral("管理员设置")), !ownRow);
    }

    // The window shows operator "收银员甲"; another workstation changes or
    // deletes the row before this one saves its rename.
    void editMeetsAnotherWorkstation_data()
    {
        // meanwhile runs on a second connection between Edit and Save, standing in for another
        // workstation. nameAfter is the name stored afterwards, and it is empty when the row is
        // gone.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("nameAfter");
        QTest::newRow("renamed there too") << "UPDATE \"管理员档案\" SET \"姓名\"='收银员A' WHERE \"编号\"='0002'"
                                           << "收银员B" << "该管理员信息已被其它工作站修改,请重新读取" << "收银员A";
        QTest::newRow("rights type changed there") << "UPDATE \"管理员档案\" SET \"权限类型\"='收银员' WHERE \"编号\"='0002'"
                                                   << "收银员B" << "" << "收银员B";
        QTest::newRow("deleted there") << "DELETE FROM \"管理员档案\" WHERE \"编号\"='0002'" << "收银员B"
                                       << "该管理员已经被删除" << "";
        // A 51-character name breaks the 50-character limit. Nothing runs on the second connection
        // for this row.
        QTest::newRow("name too long") << "" << QString(51, QChar(u'名')) << "[姓名]最多只能输入50个字符,请您重新输入"
                                       << "收银员甲";
    }
    void editMeetsAnotherWorkstation()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, nameAfter);
        DmFixture f;
        QVERIFY(f.loginAdmin());
        addOperator(f, QStringLiteral("0002"), QStringLiteral("收银员甲"));
        f.dm.db().exec(QStringLiteral("INSERT INTO \"操作权限\" (\"类型名称\") VALUES (?)"), {QStringLiteral("收银员")});
        MessageCapture mc;
        TfrmUserClass w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.grid()->setCurrentCell(rowOf(w, QStringLiteral("收银员甲")), 0);
        click(w, w.editAction());
        retype(w.nameEdit(), typed);
        // openAnother gives a separate connection, so this change happens outside the window's own
        // connection.
        if (!meanwhile.isEmpty()) f.db.openAnother()->exec(meanwhile);
        click(w, w.saveAction());
        QCOMPARE(mc.texts(QStringLiteral("error")), message.isEmpty() ? QStringList() : QStringList{message});
        const QVariant stored = f.scalar(QStringLiteral("SELECT \"姓名\" FROM \"管理员档案\" WHERE \"编号\"='0002'"));
        QCOMPARE(stored.toString(), nameAfter);
        // Only the length message starts with '['. The window then stays in Edit mode with focus
        // on the name, and the remaining checks do not apply.
        if (message.startsWith(QLatin1Char('['))) {
            QCOMPARE(w.mode(), TfrmUserClass::Mode::Edit);
            QVERIFY(w.nameEdit()->hasFocus());
            return;
        }
        // Stored, or shown again as the other workstation left it.
        QCOMPARE(w.mode(), TfrmUserClass::Mode::Browse);
        // After the deletion only the admin is left. Otherwise both rows remain, and the window
        // lists the stored name.
        QCOMPARE(operatorCount(f), nameAfter.isEmpty() ? 1 : 2);
        if (!nameAfter.isEmpty()) QVERIFY(rowOf(w, nameAfter) >= 0);
        // When the type was changed elsewhere, the rename is stored and the type set by the other
        // connection is kept.
        if (message.isEmpty())
            QCOMPARE(f.scalar(QStringLiteral("SELECT \"权限类型\" FROM \"管理员档案\" WHERE \"编号\"='0002'")).toString(),
                     QStringLiteral("收银员"));
    }

    void passwordDialogMismatchAndCancel()
    {
        DmFixture f;
        QVERIFY(f.loginAdmin());
        MessageCapture mc;
        TfrmUserClass w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        click(w, w.addAction_());
        TypeText(w.nameEdit(), QStringLiteral("王五"));
        TypeText(w.typeBox()->lineEdit(), QStringLiteral("系统管理员"));
        bool mismatchSeen = false;
        // OK with different entries must keep the dialog open with focus back on the first field.
        // Cancel then ends it.
        WhenShown<TfrmUserSn>([&](TfrmUserSn *d) {
            TypeText(d->passwordEdit(), QStringLiteral("abc"));
            TypeText(d->confirmEdit(), QStringLiteral("abd"));
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
            mismatchSeen = d->isVisible() && d->passwordEdit()->hasFocus();
            QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        });
        click(w, w.saveAction());
        QVERIFY(mismatchSeen);
        QCOMPARE(mc.texts(QStringLiteral("error")), QStringList{QStringLiteral("【密码】前后输入不一致，请您重新输入")});
        // Cancelled: the row stays in add mode and nothing is stored.
        QCOMPARE(w.mode(), TfrmUserClass::Mode::Insert);
        QCOMPARE(operatorCount(f), 1);
        // Cancelling the password dialog must not post the row.
        QVERIFY(f.dm.PostState != QLatin1String("P"));

        // "NONE" typed as a password is a password, not a cancel.
        mc.clear();
        // NONE typed in both fields is stored as a hash of NONE.
        answerPassword(QStringLiteral("NONE"), QStringLiteral("NONE"));
        click(w, w.saveAction());
        QCOMPARE(mc.texts(), QStringList());
        QCOMPARE(w.mode(), TfrmUserClass::Mode::Browse);
        const QString stored =
            f.scalar(QStringLiteral("SELECT \"密码\" FROM \"管理员档案\" WHERE \"姓名\"=?"), {QStringLiteral("王五")}).toString();
        QVERIFY(zv::VerifyPassword(QStringLiteral("NONE"), stored));
    }

    void addWhileEditingSavesFirst_data()
    {
        QTest::addColumn<QString>("editedName");
        QTest::addColumn<bool>("saved");
        QTest::newRow("valid edit is saved, then a new row starts") << QStringLiteral("收银员乙") << true;
        QTest::newRow("invalid edit stops the add") << QString() << false;
    }
    void addWhileEditingSavesFirst()
    {
        QFETCH(QString, editedName);
        QFETCH(bool, saved);
        DmFixture f;
        QVERIFY(f.loginAdmin());
        addOperator(f, QStringLiteral("0002"), QStringLiteral("收银员甲"));
        MessageCapture mc;
        TfrmUserClass w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.grid()->setCurrentCell(rowOf(w, QStringLiteral("收银员甲")), 0);
        click(w, w.editAction());
        retype(w.nameEdit(), editedName);
        // Add is pressed while an edit is open, so the edit is validated and saved first.
        click(w, w.addAction_());
        if (saved) {
            QCOMPARE(mc.texts(), QStringList());
            QCOMPARE(w.mode(), TfrmUserClass::Mode::Insert);
            // Once the edit is saved, the new row gets 0003, the number after the existing 0002.
            QCOMPARE(w.noEdit()->text(), QStringLiteral("0003"));
            QVERIFY(w.nameEdit()->text().isEmpty());
            QCOMPARE(f.scalar(QStringLiteral("SELECT \"姓名\" FROM \"管理员档案\" WHERE \"编号\"='0002'")).toString(), editedName);
        } else {
            QCOMPARE(mc.texts(QStringLiteral("error")), QStringList{QStringLiteral("管理员姓名不能为空，请你重新输入")});
            // An invalid edit stops the add. The window stays in Edit mode on row 0002, and the
            // old name stays stored.
            QCOMPARE(w.mode(), TfrmUserClass::Mode::Edit);
            QCOMPARE(w.noEdit()->text(), QStringLiteral("0002"));
            QCOMPARE(f.scalar(QStringLiteral("SELECT \"姓名\" FROM \"管理员档案\" WHERE \"编号\"='0002'")).toString(),
                     QStringLiteral("收银员甲"));
        }
    }

    void deleteAsksAndLogs_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void deleteAsksAndLogs()
    {
        QFETCH(bool, answer);
        DmFixture f;
        QVERIFY(f.loginAdmin());
        addOperator(f, QStringLiteral("0002"), QStringLiteral("收银员甲"));
        // The constructor argument is the answer the capture gives to the delete question.
        MessageCapture mc(answer);
        TfrmUserClass w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.grid()->setCurrentCell(rowOf(w, QStringLiteral("收银员甲")), 0);
        // The count taken here shows that answering no writes no log line.
        const int logsBefore = f.logLines().size();
        click(w, w.deleteAction());
        QCOMPARE(mc.texts(QStringLiteral("okcancel")), QStringList{QStringLiteral("你确定要删除该记录么？(Y/N)")});
        QCOMPARE(mc.entries.last().title, QStringLiteral("删除"));
        QCOMPARE(operatorCount(f), answer ? 1 : 2);
        QCOMPARE(w.countLabel()->text(), QStringLiteral("记录数：%1").arg(answer ? 1 : 2));
        // The delete log line names the operator by number, not by name.
        if (answer) QCOMPARE(f.logLines().last(), QStringLiteral("删除该[管理员]，类型名称：0002"));
        else QCOMPARE(f.logLines().size(), logsBefore);
    }

    void buttonsFollowTheMode()
    {
        DmFixture f;
        QVERIFY(f.loginAdmin());
        MessageCapture mc;
        TfrmUserClass w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // In browse mode the fields are locked and only Edit and Delete are enabled. Edit reverses
        // every one of these states.
        QVERIFY(w.nameEdit()->isReadOnly() && w.noEdit()->isReadOnly() && !w.typeBox()->isEnabled());
        QVERIFY(!w.saveAction()->isEnabled() && !w.cancelAction()->isEnabled());
        QVERIFY(w.editAction()->isEnabled() && w.deleteAction()->isEnabled() && w.grid()->isEnabled());
        click(w, w.editAction());
        QVERIFY(!w.nameEdit()->isReadOnly() && !w.noEdit()->isReadOnly() && w.typeBox()->isEnabled());
        QVERIFY(w.saveAction()->isEnabled() && w.cancelAction()->isEnabled());
        QVERIFY(!w.editAction()->isEnabled() && !w.deleteAction()->isEnabled() && !w.grid()->isEnabled());
        retype(w.nameEdit(), QStringLiteral("改了"));
        click(w, w.cancelAction());
        // Cancel restores the stored name and locks the field again.
        QCOMPARE(w.nameEdit()->text(), TestDb::adminName());
        QVERIFY(w.nameEdit()->isReadOnly());

        // With no row, change and delete are off.
        f.dm.db().exec(QStringLiteral("DELETE FROM \"管理员档案\""));
        // A window opened after every row is deleted can only add.
        TfrmUserClass empty;
        empty.show();
        QVERIFY(!empty.editAction()->isEnabled() && !empty.deleteAction()->isEnabled());
        QVERIFY(empty.addAction_()->isEnabled());
    }

    void escapeCloses()
    {
        DmFixture f;
        QVERIFY(f.loginAdmin());
        // The window is created on the heap so that closing it with Escape can delete it. The
        // QPointer becomes null once that happens.
        auto *w = new TfrmUserClass;
        QPointer<TfrmUserClass> alive(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w->grid(), Qt::Key_Escape);
        // Runs the pending deferred deletes, so a deleteLater issued on Escape takes effect before
        // the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive.isNull());
    }

    void screenshot()
    {
        // Runs only when a screenshot directory is given in the environment.
        if (qEnvironmentVariableIsEmpty("ZV_SCREENSHOT_DIR")) QSKIP("ZV_SCREENSHOT_DIR not set");
        DmFixture f;
        QVERIFY(f.loginAdmin());
        addOperator(f, QStringLiteral("0002"), QStringLiteral("收银员甲"));
        TfrmUserClass w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        SaveScreenshot(&w, QStringLiteral("operators"));
        click(w, w.addAction_());
        TypeText(w.nameEdit(), QStringLiteral("张三"));
        SaveScreenshot(&w, QStringLiteral("operators-adding"));
        // The password dialog is shown directly, so it can be captured without going through Save.
        TfrmUserSn sn;
        sn.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sn));
        SaveScreenshot(&sn, QStringLiteral("operator-password"));
    }
};

QTEST_MAIN(TstOperatorWindow)
#include "tst_operatorwindow.moc"
