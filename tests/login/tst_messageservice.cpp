// The message boxes of the running program.
#include "core/ui/WidgetMessageService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
// Stores what the queued callback read from a message box. icon stays at -1 if no box was found,
// so the icon comparison fails.
struct Seen {
    QString title, text;
    int icon = -1;
    QStringList buttons;
};

// Reads the next message box and presses the button with `press` as text.
void answerBox(Seen *seen, const QString &press)
{
    // A zero-delay timer queues the lambda. The service call blocks in the box's own event loop,
    // and that is where the lambda runs and finds the box as the active modal widget.
    QTimer::singleShot(0, [seen, press] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Without a modal box nothing is recorded, and the comparisons in boxes report the
        // failure.
        if (!box) return;
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = int(box->icon());
        for (QAbstractButton *b : box->buttons()) seen->buttons << b->text();
        // Sorting makes the check independent of the platform's button order. The expected lists
        // in the data table are written in sorted order.
        seen->buttons.sort();
        // The click comes after all reading, because pressing a button closes the box.
        for (QAbstractButton *b : box->buttons())
            if (b->text() == press) QTest::mouseClick(b, Qt::LeftButton);
    });
}
} // namespace

class TstMessageService : public QObject {
    Q_OBJECT
private slots:
    // kind selects the service method. An empty title must come out as the application's default
    // title, which is held in app.
    void boxes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("expectTitle");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("answer");
        const QString app = QStringLiteral("泽沃商品销售管理系统");
        const QStringList ok{QStringLiteral("确定")};
        // Button texts keep their &-mnemonic markers, because the test reads back
        // QAbstractButton::text().
        const QStringList yesNo{QStringLiteral("否(&N)"), QStringLiteral("是(&Y)")};
        const QStringList okCancel{QStringLiteral("取消"), QStringLiteral("确定")};
        // error and information return nothing, so the expected answer for them is false, the
        // initial value of got.
        QTest::newRow("error, default title") << "error" << QString() << "确定" << app << int(QMessageBox::Critical) << ok
                                              << false;
        QTest::newRow("error, own title") << "error" << "错误" << "确定" << "错误" << int(QMessageBox::Critical) << ok << false;
        QTest::newRow("information") << "information" << QString() << "确定" << app << int(QMessageBox::Information) << ok
                                     << false;
        QTest::newRow("question, yes") << "question" << "删除" << "是(&Y)" << "删除" << int(QMessageBox::Question) << yesNo
                                       << true;
        QTest::newRow("question, no") << "question" << QString() << "否(&N)" << app << int(QMessageBox::Question) << yesNo
                                      << false;
        QTest::newRow("ok/cancel, ok") << "okcancel" << "删除" << "确定" << "删除" << int(QMessageBox::Question)
                                       << okCancel << true;
        QTest::newRow("ok/cancel, cancel") << "okcancel" << "删除" << "取消" << "删除" << int(QMessageBox::Question)
                                           << okCancel << false;
    }
    void boxes()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, press);
        QFETCH(QString, expectTitle);
        QFETCH(int, icon);
        QFETCH(QStringList, buttons);
        QFETCH(bool, answer);
        WidgetMessageService service;
        Seen seen;
        answerBox(&seen, press);
        const QString text = QStringLiteral("你确定要删除该记录么？(Y/N)");
        bool got = false;
        // Only okCancel and question set got. Any kind not matched earlier falls through to
        // question.
        if (kind == QLatin1String("error")) service.error(text, title);
        else if (kind == QLatin1String("information")) service.information(text, title);
        else if (kind == QLatin1String("okcancel")) got = service.okCancel(text, title);
        else got = service.question(text, title);
        QCOMPARE(seen.text, text);
        QCOMPARE(seen.title, expectTitle);
        QCOMPARE(seen.icon, icon);
        QCOMPARE(seen.buttons, buttons);
        QCOMPARE(got, answer);
    }

    // The delete question: Cancel is the default, so Enter (and Esc) keep
    // the record.
    void okCancelDefaultsToCancel_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }
    void okCancelDefaultsToCancel()
    {
        QFETCH(int, key);
        WidgetMessageService service;
        QString defaultText;
        // The default button's text is read before the key is sent, because the key closes the
        // box.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) return;
            if (box->defaultButton()) defaultText = box->defaultButton()->text();
            QTest::keyClick(box, Qt::Key(key));
        });
        // Both Enter and Esc must make okCancel return false, and the default button must be
        // Cancel.
        QVERIFY(!service.okCancel(QStringLiteral("你确定要删除该记录么？(Y/N)"), QStringLiteral("删除")));
        QCOMPARE(defaultText, QStringLiteral("取消"));
    }

    void installReplacesTheService()
    {
        // Messages() returns the current service. After install() it must be a
        // WidgetMessageService and a different object from before.
        MessageService *before = &Messages();
        WidgetMessageService::install();
        QVERIFY(dynamic_cast<WidgetMessageService *>(&Messages()));
        QVERIFY(&Messages() != before);
        // The setting is reset with nullptr at the end of the test.
        SetMessageService(nullptr);
    }
};

QTEST_MAIN(TstMessageService)
#include "tst_messageservice.moc"
