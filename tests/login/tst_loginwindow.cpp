// The login dialog driven with key presses on both engines.
#include "LoginFixture.h"
#include "db/PasswordHash.h"
#include "core/ui/TfrmLogin.h"
#include "framework/TextHelpers.h"
#include "support/MessageCapture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {
// Types a name and a password and presses Enter in the password field.
void typeLogin(TfrmLogin &dlg, const QString &name, const QString &password)
{
    // Ctrl+A then Backspace empties whatever a previous call left in the name box's line edit.
    // This lets the retry in nameAndPassword type into clean fields instead of appending to the
    // refused values.
    QLineEdit *nameEdit = dlg.nameBox()->lineEdit();
    nameEdit->setFocus();
    QTest::keyClick(nameEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(nameEdit, Qt::Key_Backspace);
    TypeText(nameEdit, name);
    // The password field is cleared the same way. The Enter on this field is what submits the
    // dialog, so the name has to be typed first.
    dlg.passwordEdit()->setFocus();
    QTest::keyClick(dlg.passwordEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(dlg.passwordEdit(), Qt::Key_Backspace);
    TypeText(dlg.passwordEdit(), password);
    QTest::keyClick(dlg.passwordEdit(), Qt::Key_Return);
}

// Reads the raw password column for the given name through the fixture. storedPasswordForms uses
// it to see whether a login rewrote the stored value or left it untouched.
QString storedPassword(DmFixture &f, const QString &name)
{
    return f.scalar(QStringLiteral("SELECT \"密码\" FROM \"管理员档案\" WHERE \"姓名\"=?"), {name}).toString();
}
} // namespace

// Every test function builds its own DmFixture before opening a window. The assertions read the
// logged-in operator and the rights query from that fixture's dm object.
class TstLoginWindow : public QObject {
    Q_OBJECT
private slots:
    // Prints the engine name, so a failure in the log can be tied to the database engine it ran
    // on.
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }

    // In each row, an empty message means the login must succeed. Otherwise the message must be
    // the only error shown, and focused names the field that must hold focus afterwards.
    void nameAndPassword_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");   // empty: logged in
        QTest::addColumn<QString>("focused");   // "name" or "password" after a refusal
        const QString admin = TestDb::adminName(), pw = TestDb::adminPassword();
        QTest::newRow("right name and password") << admin << pw << QString() << QString();
        // Blanks around the name still log in, so the name is trimmed before lookup. The password
        // rows below show that the password is compared exactly, with case and trailing blanks
        // both counting.
        QTest::newRow("name with blanks around") << QStringLiteral("  ") + admin + QStringLiteral(" ") << pw << QString()
                                                 << QString();
        QTest::newRow("unknown name") << QStringLiteral("王五") << pw << QStringLiteral("找不到该管理员,请您重新输入")
                                      << QStringLiteral("name");
        QTest::newRow("wrong password") << admin << QStringLiteral("pw-9999")
                                        << QStringLiteral("该管理员密码输入有误,请您重新输入") << QStringLiteral("password");
        QTest::newRow("password in other case") << admin << pw.toUpper()
                                                << QStringLiteral("该管理员密码输入有误,请您重新输入")
                                                << QStringLiteral("password");
        QTest::newRow("password with a trailing blank") << admin << pw + QStringLiteral(" ")
                                                        << QStringLiteral("该管理员密码输入有误,请您重新输入")
                                                        << QStringLiteral("password");
        // The seeded admin has a real password, so an empty one is refused like any other wrong
        // password.
        QTest::newRow("empty password") << admin << QString() << QStringLiteral("该管理员密码输入有误,请您重新输入")
                                        << QStringLiteral("password");
    }
    void nameAndPassword()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, focused);
        DmFixture f;
        // Created before the dialog, so every message the dialog raises can be read back through
        // texts().
        MessageCapture mc;
        TfrmLogin dlg;
        dlg.show();
        // The key clicks and focus checks below need the dialog to be the active window; otherwise
        // focus would not move into its fields.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        typeLogin(dlg, name, password);
        if (message.isEmpty()) {
            QCOMPARE(mc.texts(), QStringList());
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QVERIFY(!dlg.isVisible());
            // A successful login must fill every operator field of dm from the admin's row, open
            // ADOQuery1 on the admin's rights type and grant the operator-settings right.
            QCOMPARE(f.dm.OperatorNo, QStringLiteral("0001"));
            QCOMPARE(f.dm.OperatorName, TestDb::adminName());
            QCOMPARE(f.dm.OperatorPassword, TestDb::adminPassword());
            QCOMPARE(f.dm.OperatorRightType, QStringLiteral("系统管理员"));
            QVERIFY(f.dm.ADOQuery1.isOpen());
            QCOMPARE(f.dm.ADOQuery1.typeName(), QStringLiteral("系统管理员"));
            QVERIFY(f.dm.HasRight(QStringLiteral("管理员设置")));
            // A normal login does not set the end-program flag; only missingRightsEndsTheProgram
            // expects it.
            QVERIFY(!dlg.endProgram());
        } else {
            // texts("error") keeps only error messages, so this asserts exactly one error with the
            // expected text.
            QCOMPARE(mc.texts(QStringLiteral("error")), QStringList{message});
            QVERIFY(dlg.isVisible());
            // A refusal must leave no operator recorded and the rights query closed.
            QVERIFY(f.dm.OperatorName.isEmpty());
            QVERIFY(!f.dm.ADOQuery1.isOpen());
            if (focused == QLatin1String("name")) {
                // Focus may be reported on the combo box or on its line edit, so either is
                // accepted. Selecting the whole current text means the next keystrokes replace the
                // refused name.
                QVERIFY(dlg.nameBox()->hasFocus() || dlg.nameBox()->lineEdit()->hasFocus());
                QCOMPARE(dlg.nameBox()->lineEdit()->selectedText(), dlg.nameBox()->currentText());
            } else {
                QVERIFY(dlg.passwordEdit()->hasFocus());
                // The refused password is selected in full. In the empty-password row both sides
                // are empty.
                QCOMPARE(dlg.passwordEdit()->selectedText(), password);
            }
            // A second try with the right values still logs in.
            mc.clear();
            // Retrying with the right values in the same dialog proves that a refusal leaves it
            // usable.
            typeLogin(dlg, TestDb::adminName(), TestDb::adminPassword());
            QCOMPARE(mc.texts(), QStringList());
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
    }

    // Stored forms of "密码" other than our hash: each logs in with its own
    // password and is replaced by a hash; a wrong password leaves it alone.
    void storedPasswordForms_data()
    {
        // stored is a QVariant so that a row can write SQL NULL as well as text.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // A QVariant of string type holding no value binds as a typed NULL.
        const QVariant null = QVariant(QMetaType(QMetaType::QString));
        QTest::newRow("NULL, empty typed") << null << QString() << true;
        QTest::newRow("NULL, something typed") << null << QStringLiteral("x") << false;
        QTest::newRow("empty text, empty typed") << QVariant(QString()) << QString() << true;
        // Builds a value in the legacy form whose password is known to be old-Pw9. The rows below
        // try it with the right password, a case change and an empty password.
        const QString legacy = zv::CodePassword(QStringLiteral("old-Pw9"), QString(), true);
        QTest::newRow("legacy code, its password") << QVariant(legacy) << QStringLiteral("old-Pw9") << true;
        QTest::newRow("legacy code, wrong password") << QVariant(legacy) << QStringLiteral("old-pw9") << false;
        QTest::newRow("legacy code, empty typed") << QVariant(legacy) << QString() << false;
        // Text that is neither a hash nor a code is no empty password.
        QTest::newRow("unreadable value, empty typed") << QVariant(QStringLiteral("not a code")) << QString() << false;
    }
    void storedPasswordForms()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        DmFixture f;
        // The admin's password column is overwritten before the dialog exists, so the login reads
        // the prepared form.
        f.dm.db().exec(QStringLiteral("UPDATE \"管理员档案\" SET \"密码\"=? WHERE \"姓名\"=?"), {stored, TestDb::adminName()});
        MessageCapture mc;
        TfrmLogin dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        typeLogin(dlg, TestDb::adminName(), typed);
        // Read after typing, so the value shows whether the login replaced the stored form.
        const QString after = storedPassword(f, TestDb::adminName());
        if (accepted) {
            QCOMPARE(mc.texts(), QStringList());
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            // dm keeps the typed plain text, while the table now holds a hash. That hash must
            // accept the typed text and reject the same text with an extra character.
            QCOMPARE(f.dm.OperatorPassword, typed);
            QVERIFY(zv::IsPasswordHash(after));
            QVERIFY(zv::VerifyPassword(typed, after));
            QVERIFY(!zv::VerifyPassword(typed + QStringLiteral("x"), after));
        } else {
            QCOMPARE(mc.texts(QStringLiteral("error")), QStringList{QStringLiteral("该管理员密码输入有误,请您重新输入")});
            QVERIFY(dlg.isVisible());
            // A refused login must leave the column as it was. For the NULL row, both sides
            // convert to an empty string.
            QCOMPARE(after, stored.toString());
        }
    }

    // Three ways the admin's rights record can be missing. The correct name and password are typed
    // in each case.
    void missingRightsEndsTheProgram_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("rights type deleted") << QStringLiteral("DELETE FROM \"操作权限\"");
        QTest::newRow("operator names another type")
            << QStringLiteral("UPDATE \"管理员档案\" SET \"权限类型\"='已取消的类型'");
        QTest::newRow("operator without type") << QStringLiteral("UPDATE \"管理员档案\" SET \"权限类型\"=NULL");
    }
    void missingRightsEndsTheProgram()
    {
        QFETCH(QString, sql);
        DmFixture f;
        // Run before the dialog opens, so the rights lookup during login finds nothing.
        f.dm.db().exec(sql);
        MessageCapture mc;
        TfrmLogin dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        typeLogin(dlg, TestDb::adminName(), TestDb::adminPassword());
        QCOMPARE(mc.texts(QStringLiteral("error")),
                 QStringList{QStringLiteral("该用户的操作权限没有设置或是被删除,没法进行操作权限识别,没法实现系统操作!!")});
        QVERIFY(dlg.endProgram());
        // The dialog closes with TfrmLogin::EndProgram, a result code separate from Accepted and
        // Rejected, and the end-program flag is set.
        QCOMPARE(dlg.result(), int(TfrmLogin::EndProgram));
        QVERIFY(!dlg.isVisible());
        QVERIFY(!f.dm.ADOQuery1.isOpen());
    }

    void listOffersEveryOperatorAndChoosingMovesToPassword()
    {
        DmFixture f;
        // The new operator's name has blanks on both sides. The list built next must show it
        // trimmed.
        f.dm.db().exec(QStringLiteral("INSERT INTO \"管理员档案\" (\"编号\",\"姓名\",\"密码\",\"权限类型\") VALUES (?,?,?,?)"),
                       {QStringLiteral("0002"), QStringLiteral(" 收银员甲 "), zv::HashPassword(QStringLiteral("s1")),
                        QStringLiteral("系统管理员")});
        MessageCapture mc;
        TfrmLogin dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QStringList items;
        for (int i = 0; i < dlg.nameBox()->count(); ++i) items << dlg.nameBox()->itemText(i);
        // Both operators appear in the order shown, and the second name appears without its
        // blanks.
        QCOMPARE(items, (QStringList{TestDb::adminName(), QStringLiteral("收银员甲")}));
        // Text is put in the password field first, so the test can check that choosing a name
        // selects it.
        TypeText(dlg.passwordEdit(), QStringLiteral("typed"));
        dlg.nameBox()->setFocus();
        // The first Down lands on the admin, the first item, so the box starts with no item
        // chosen.
        QTest::keyClick(dlg.nameBox(), Qt::Key_Down);
        QCOMPARE(dlg.nameBox()->currentText(), TestDb::adminName());
        // Choosing a name moves focus to the password field and selects its contents, so the next
        // key replaces them.
        QVERIFY(dlg.passwordEdit()->hasFocus());
        QCOMPARE(dlg.passwordEdit()->selectedText(), QStringLiteral("typed"));
        dlg.nameBox()->setFocus();
        QTest::keyClick(dlg.nameBox(), Qt::Key_Down);
        QCOMPARE(dlg.nameBox()->currentText(), QStringLiteral("收银员甲"));
        QVERIFY(dlg.passwordEdit()->hasFocus());
        QCOMPARE(dlg.passwordEdit()->selectedText(), QStringLiteral("typed"));
        // Backspace deletes the selected text, leaving the field empty for s1.
        QTest::keyClick(dlg.passwordEdit(), Qt::Key_Backspace);
        TypeText(dlg.passwordEdit(), QStringLiteral("s1"));
        QTest::keyClick(dlg.passwordEdit(), Qt::Key_Return);
        QCOMPARE(mc.texts(), QStringList());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // Logging in as the trimmed name resolves to the inserted row's number, 0002.
        QCOMPARE(f.dm.OperatorName, QStringLiteral("收银员甲"));
        QCOMPARE(f.dm.OperatorNo, QStringLiteral("0002"));
    }

    // Centred on the screen, not over the window behind it.
    void centredOnTheScreen()
    {
        DmFixture f;
        QWidget behind;
        // The parent sits in the screen's top-left corner, so centring over it would differ
        // clearly from centring on the screen.
        behind.setGeometry(0, 0, 300, 200);
        behind.show();
        TfrmLogin dlg(&behind);
        dlg.show();
        // Only geometry is checked, so being exposed is enough; the dialog does not have to be
        // active.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QPoint screenCentre = dlg.screen()->availableGeometry().center();
        const QPoint centre = dlg.geometry().center();
        // Allows 3 pixels of difference for rounding. On failure, the message prints both centres
        // as x,y pairs.
        QVERIFY2(qAbs(centre.x() - screenCentre.x()) <= 3 && qAbs(centre.y() - screenCentre.y()) <= 3,
                 qPrintable(QStringLiteral("%1,%2 / %3,%4").arg(centre.x()).arg(centre.y()).arg(screenCentre.x()).arg(screenCentre.y())));
    }

    void exitLeavesWithoutLogin()
    {
        DmFixture f;
        MessageCapture mc;
        TfrmLogin dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        TypeText(dlg.nameBox()->lineEdit(), TestDb::adminName());
        // Exit is pressed after a name was typed. The result is Rejected rather than EndProgram,
        // and no login state is left behind.
        QTest::mouseClick(dlg.exitButton(), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(!dlg.isVisible());
        QVERIFY(!dlg.endProgram());
        QVERIFY(f.dm.OperatorName.isEmpty());
        QVERIFY(!f.dm.ADOQuery1.isOpen());
    }

    void passwordFieldRefusesTheInputMethod()
    {
        DmFixture f;
        TfrmLogin dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // Asks each field whether input methods are enabled. The password field must answer false,
        // so no composition happens there, while the name box must allow it.
        QInputMethodQueryEvent pw(Qt::ImEnabled);
        QCoreApplication::sendEvent(dlg.passwordEdit(), &pw);
        QCOMPARE(pw.value(Qt::ImEnabled).toBool(), false);
        QInputMethodQueryEvent name(Qt::ImEnabled);
        QCoreApplication::sendEvent(dlg.nameBox()->lineEdit(), &name);
        QCOMPARE(name.value(Qt::ImEnabled).toBool(), true);
    }

    void screenshot()
    {
        // Runs only when a screenshot directory is given in the environment.
        if (qEnvironmentVariableIsEmpty("ZV_SCREENSHOT_DIR")) QSKIP("ZV_SCREENSHOT_DIR not set");
        DmFixture f;
        TfrmLogin dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // Text is typed so the picture shows a filled password field.
        TypeText(dlg.passwordEdit(), QStringLiteral("secret"));
        SaveScreenshot(&dlg, QStringLiteral("login"));
    }
};

QTEST_MAIN(TstLoginWindow)
#include "tst_loginwindow.moc"
