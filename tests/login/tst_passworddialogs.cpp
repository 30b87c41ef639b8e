// The own password change, the operator password dialog and the
// confirmation dialog.
#include "LoginFixture.h"
#include "db/PasswordHash.h"
#include "core/ui/TfrmConf.h"
#include "core/ui/TfrmRePwd.h"
#include "core/ui/TfrmUserSn.h"
#include "support/MessageCapture.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

// Test class that drives the own-password dialog (TfrmRePwd), the operator password dialog
// (TfrmUserSn) and the confirmation dialog (TfrmConf) with real key and mouse events, while
// MessageCapture records every message box. Tests that need a logged-in operator build their own
// DmFixture, so no row inherits changes made by another.
class TstPasswordDialogs : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests and logs which database engine the rows run against.
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }

    // Each row gives the three typed fields, the answer MessageCapture gives to any question box,
    // the expected messages as "kind:text" in order, and whether the password ends up changed. An
    // empty new password raises a question first, and only a yes answer goes on to the comparison
    // with the confirmation, so the last row expects two messages.
    void ownPasswordChange_data()
    {
        QTest::addColumn<QString>("oldPw");
        QTest::addColumn<QString>("newPw");
        QTest::addColumn<QString>("confirmPw");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("messages");   // kind:text
        QTest::addColumn<bool>("changed");
        // The current admin password; every row that should get past the old-password check types
        // it as the old password.
        const QString pw = TestDb::adminPassword();
        const QString done = QStringLiteral("error:管理员密码修改完毕，请您记住您的密码");
        const QString emptyAsk = QStringLiteral("question:[新密码]为空，您确定是要设置为空密码么?");
        QTest::newRow("changed") << pw << QStringLiteral("neu-5678") << QStringLiteral("neu-5678") << false
                                 << QStringList{done} << true;
        QTest::newRow("wrong old password")
            << QStringLiteral("nicht") << QStringLiteral("neu-5678") << QStringLiteral("neu-5678") << false
            << QStringList{QStringLiteral("error:您输入的[原密码]有误，请您重新输入")} << false;
        // The old password with one trailing blank is refused, so the old password is not trimmed
        // before it is checked.
        QTest::newRow("old password with a blank") << pw + QStringLiteral(" ") << QStringLiteral("n") << QStringLiteral("n")
                                                   << false
                                                   << QStringList{QStringLiteral("error:您输入的[原密码]有误，请您重新输入")}
                                                   << false;
        QTest::newRow("new and confirmation differ")
            << pw << QStringLiteral("neu-5678") << QStringLiteral("neu-5679") << false
            << QStringList{QStringLiteral("error:密码前后输入不一致，请您重新输入")} << false;
        // Answering no to the empty-password question stops there, with no further message and no
        // change.
        QTest::newRow("empty new, answered no") << pw << QString() << QString() << false << QStringList{emptyAsk} << false;
        QTest::newRow("empty new, answered yes") << pw << QString() << QString() << true << QStringList{emptyAsk, done}
                                                 << true;
        QTest::newRow("empty new, yes, confirmation differs")
            << pw << QString() << QStringLiteral("x") << true
            << QStringList{emptyAsk, QStringLiteral("error:密码前后输入不一致，请您重新输入")} << false;
    }
    // The change is keyed on the row of the login: after the operator
    // changed his own number (or his row is gone) it still finds him, or
    // says that nothing was changed.
    void ownPasswordAfterOwnRowChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("own number changed") << "number";
        QTest::newRow("own name changed") << "name";
        QTest::newRow("own row deleted") << "deleted";
    }
    void ownPasswordAfterOwnRowChanged()
    {
        QFETCH(QString, change);
        DmFixture f;
        QVERIFY(f.loginAdmin());
        const QString newPw = QStringLiteral("neu-5678");
        // The row ID is read before the change, so it still finds the row after its number or name
        // is rewritten, and the stored password is read back through it.
        const qint64 id = f.scalar(QStringLiteral("SELECT \"ID\" FROM \"管理员档案\" WHERE \"编号\"='0001'")).toLongLong();
        if (change == QLatin1String("deleted")) {
            // With the row deleted, the dialog has no row to update.
            f.dm.db().exec(QStringLiteral("DELETE FROM \"管理员档案\" WHERE \"ID\"=?"), {id});
        } else {
            // Only the field the row names is changed. "number" gives 0009 with the admin name,
            // and "name" keeps 0001 with a new name, so the dialog cannot be finding the row
            // through either field.
            OperatorRow row{id, change == QLatin1String("number") ? QStringLiteral("0009") : QStringLiteral("0001"),
                            change == QLatin1String("name") ? QStringLiteral("店长乙") : TestDb::adminName(),
                            QStringLiteral("系统管理员")};
            Operators::UpdateOperator(f.dm, row);
        }
        MessageCapture mc;
        auto *w = new TfrmRePwd;
        QPointer<TfrmRePwd> alive(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        TypeText(w->oldEdit(), TestDb::adminPassword());
        TypeText(w->newEdit(), newPw);
        TypeText(w->confirmEdit(), newPw);
        QTest::mouseClick(w->changeButton(), Qt::LeftButton);
        // Flushes pending deferred deletes, so a dialog that closed itself with deleteLater is
        // destroyed before alive is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A missing row gives only OwnRowMissingMessage, and the in-memory password stays the old
        // one. The dialog stays open, and because it was made with new, the test deletes it.
        if (change == QLatin1String("deleted")) {
            QCOMPARE(mc.texts(), QStringList{Operators::OwnRowMissingMessage()});
            QCOMPARE(f.dm.OperatorPassword, TestDb::adminPassword());
            QVERIFY(!alive.isNull());
            delete w;
            return;
        }
        QCOMPARE(mc.texts(), QStringList{QStringLiteral("管理员密码修改完毕，请您记住您的密码")});
        QCOMPARE(f.dm.OperatorPassword, newPw);
        const QString stored = f.scalar(QStringLiteral("SELECT \"密码\" FROM \"管理员档案\" WHERE \"ID\"=?"), {id}).toString();
        // The stored column is checked through zv::VerifyPassword rather than compared as text
        // with newPw.
        QVERIFY(zv::VerifyPassword(newPw, stored));
        // On success the dialog has deleted itself, so the QPointer is null.
        QVERIFY(alive.isNull());
    }

    void ownPasswordChange()
    {
        QFETCH(QString, oldPw);
        QFETCH(QString, newPw);
        QFETCH(QString, confirmPw);
        QFETCH(bool, answer);
        QFETCH(QStringList, messages);
        QFETCH(bool, changed);
        DmFixture f;
        QVERIFY(f.loginAdmin());
        // The boolean is the answer every question box gets during this row.
        MessageCapture mc(answer);
        auto *w = new TfrmRePwd;
        QPointer<TfrmRePwd> alive(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Before anything is typed, the operator field shows the logged-in admin's name and cannot
        // be edited.
        QCOMPARE(w->operatorEdit()->text(), TestDb::adminName());
        QVERIFY(w->operatorEdit()->isReadOnly());
        TypeText(w->oldEdit(), oldPw);
        TypeText(w->newEdit(), newPw);
        TypeText(w->confirmEdit(), confirmPw);
        QTest::mouseClick(w->changeButton(), Qt::LeftButton);
        QStringList got;
        // Joins kind and text of each captured entry so the order and kind of messages are
        // compared with the row's list.
        for (const auto &e : mc.entries) got << e.kind + QLatin1Char(':') + e.text;
        QCOMPARE(got, messages);
        // Read right after the click, while the dialog may still be pending deletion.
        const QString stored = f.scalar(QStringLiteral("SELECT \"密码\" FROM \"管理员档案\" WHERE \"编号\"='0001'")).toString();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (changed) {
            QCOMPARE(f.dm.OperatorPassword, newPw);
            QVERIFY(zv::VerifyPassword(newPw, stored));
            // The old password no longer verifies against the stored value, so the value was
            // replaced rather than added to.
            QVERIFY(!zv::VerifyPassword(TestDb::adminPassword(), stored));
            QVERIFY(alive.isNull());
            // The next login takes the new password.
            TDM other;
            // A second TDM on another connection logs in with the new password, showing the change
            // reached the database and not only f.dm.
            other.setConnection(f.db.openAnother());
            QCOMPARE(Operators::Login(other, TestDb::adminName(), newPw), Operators::LoginResult::Success);
        } else {
            QCOMPARE(f.dm.OperatorPassword, TestDb::adminPassword());
            QVERIFY(zv::VerifyPassword(TestDb::adminPassword(), stored));
            // A refused change leaves the dialog open, and the test deletes it itself.
            QVERIFY(!alive.isNull());
            delete w;
        }
    }

    // result is what enteredPassword() returns. "NONE" is its value when the dialog is not
    // accepted, and the last row checks that a typed NONE is still accepted and returned like any
    // other password.
    void operatorPasswordDialog_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("result");
        const QString ask = QStringLiteral("您确定要把【密码】设置为【空】么?");
        const QString differ = QStringLiteral("【密码】前后输入不一致，请您重新输入");
        QTest::newRow("same twice") << QStringLiteral("ab12") << QStringLiteral("ab12") << false << QStringList() << true
                                    << QStringLiteral("ab12");
        // Blanks around the password are kept, not trimmed.
        QTest::newRow("blanks kept") << QStringLiteral(" ab ") << QStringLiteral(" ab ") << false << QStringList() << true
                                     << QStringLiteral(" ab ");
        QTest::newRow("differ") << QStringLiteral("ab12") << QStringLiteral("ab13") << false << QStringList{differ} << false
                                << QStringLiteral("NONE");
        QTest::newRow("empty, no") << QString() << QString() << false << QStringList{ask} << false << QStringLiteral("NONE");
        QTest::newRow("empty, yes") << QString() << QString() << true << QStringList{ask} << true << QString();
        // A password of blanks only raises the same question as an empty one, yet the blanks
        // themselves are returned after yes.
        QTest::newRow("blanks only, yes") << QStringLiteral("  ") << QStringLiteral("  ") << true << QStringList{ask} << true
                                          << QStringLiteral("  ");
        QTest::newRow("the word NONE") << QStringLiteral("NONE") << QStringLiteral("NONE") << false << QStringList() << true
                                       << QStringLiteral("NONE");
    }
    void operatorPasswordDialog()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, answer);
        QFETCH(QStringList, messages);
        QFETCH(bool, accepted);
        QFETCH(QString, result);
        MessageCapture mc(answer);
        TfrmUserSn d;
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // Focus starts in the password field. Return moves it to the confirmation field, the next
        // Return moves it to OK, and Return on OK runs the check.
        QVERIFY(d.passwordEdit()->hasFocus());
        TypeText(d.passwordEdit(), first);
        QTest::keyClick(d.passwordEdit(), Qt::Key_Return);
        QVERIFY(d.confirmEdit()->hasFocus());
        TypeText(d.confirmEdit(), second);
        QTest::keyClick(d.confirmEdit(), Qt::Key_Return);
        QVERIFY(d.okButton()->hasFocus());
        QTest::keyClick(d.okButton(), Qt::Key_Return);
        QCOMPARE(mc.texts(), messages);
        // Accepted means the result is QDialog::Accepted. An accepted dialog hides itself, and a
        // refused one stays shown with focus back in the password field.
        QCOMPARE(static_cast<QDialog &>(d).result() == QDialog::Accepted, accepted);
        QCOMPARE(d.isVisible(), !accepted);
        if (accepted) QCOMPARE(d.enteredPassword(), result);
        else QVERIFY(d.passwordEdit()->hasFocus());
        if (!accepted) {
            // Cancelling after a refusal leaves enteredPassword() at "NONE".
            QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
            QVERIFY(!d.isVisible());
            QCOMPARE(d.enteredPassword(), QStringLiteral("NONE"));
        }
    }

    // Typed text is compared with the password given to TfrmConf exactly as typed, so a difference
    // in case, a trailing blank or an empty field is refused.
    void confirmation_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("login password") << QStringLiteral("pw-1234") << true;
        QTest::newRow("other case") << QStringLiteral("PW-1234") << false;
        QTest::newRow("trailing blank") << QStringLiteral("pw-1234 ") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void confirmation()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        MessageCapture mc;
        // The constructor argument is the password the dialog accepts.
        TfrmConf d(QStringLiteral("pw-1234"));
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        TypeText(d.passwordEdit(), typed);
        QTest::keyClick(d.passwordEdit(), Qt::Key_Return);
        if (accepted) {
            QCOMPARE(mc.texts(), QStringList());
            QVERIFY(!d.isVisible());
            QCOMPARE(d.answer(), QStringLiteral("OK"));
            return;
        }
        // texts("error") keeps only entries whose kind is error.
        QCOMPARE(mc.texts(QStringLiteral("error")), QStringList{QStringLiteral("您所输入的确认密码有误，请您重新输入")});
        QVERIFY(d.isVisible());
        // After a refusal, the whole typed text is selected, so new typing replaces it. For the
        // empty row, the selection is empty too.
        QCOMPARE(d.passwordEdit()->selectedText(), typed);
        QVERIFY(d.answer().isEmpty());
        // "改更(&R)" empties the field; the right password then confirms.
        QTest::mouseClick(d.retypeButton(), Qt::LeftButton);
        QVERIFY(d.passwordEdit()->text().isEmpty());
        QVERIFY(d.passwordEdit()->hasFocus());
        TypeText(d.passwordEdit(), QStringLiteral("pw-1234"));
        // The OK button runs the same check as Return in the field.
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
        QCOMPARE(d.answer(), QStringLiteral("OK"));
    }

    // Even the right password gives an empty answer when Cancel is pressed, and no message is
    // shown.
    void confirmationCancelled()
    {
        MessageCapture mc;
        TfrmConf d(QStringLiteral("pw-1234"));
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        TypeText(d.passwordEdit(), QStringLiteral("pw-1234"));
        QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.answer(), QString());
        QCOMPARE(mc.texts(), QStringList());
    }

    void screenshot()
    {
        // Runs only when ZV_SCREENSHOT_DIR is set; otherwise the test is skipped, not failed.
        if (qEnvironmentVariableIsEmpty("ZV_SCREENSHOT_DIR")) QSKIP("ZV_SCREENSHOT_DIR not set");
        DmFixture f;
        QVERIFY(f.loginAdmin());
        // The constructor password is never typed here; the dialog is only shown for the picture.
        TfrmConf c(QStringLiteral("x"));
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        SaveScreenshot(&c, QStringLiteral("confirm"));
        TfrmRePwd r;
        r.show();
        QVERIFY(QTest::qWaitForWindowExposed(&r));
        SaveScreenshot(&r, QStringLiteral("repwd"));
    }
};

// Generates main(), which creates the application object and runs every private slot of
// TstPasswordDialogs.
QTEST_MAIN(TstPasswordDialogs)
#include "tst_passworddialogs.moc"
