// F1 and the help command open the page of the window in front; a window
// that uses F1 itself keeps it.
#include "mainwindow/MainFixture.h"
#include "support/MessageCapture.h"

#include "core/AppHome.h"
#include "core/ui/TfrmMain.h"
#include "core/ui/WindowRegistry.h"
#include "sales/ui/TfrmSale.h"

#include <QLineEdit>
#include <QTest>

class TestHelpKey : public QObject {
    Q_OBJECT

    std::unique_ptr<MainFixture> fx;

    QString page(const QString &cls) const
    {
        return AppHome::HelpFolder(fx->dm.Zelvorin1.Sys_AppPath()) + cls + QStringLiteral(".html");
    }

    std::unique_ptr<TfrmMain> newMain()
    {
        auto main = std::make_unique<TfrmMain>();
        main->resize(1280, 800);
        main->show();
        QApplication::setActiveWindow(main.get());
        settle();
        return main;
    }

    QWidget *open(TfrmMain &main, const QString &caption)
    {
        const Command *c = CommandTable::Find(caption);
        if (!c || !main.RunCommand(*c)) return nullptr;
        settle();
        return main.registry().window(c->target);
    }

private slots:
    void initTestCase()
    {
        fx = std::make_unique<MainFixture>();
        QVERIFY(fx->started());
        fx->grantOnly(schema::RightColumns());
    }

    void cleanupTestCase() { fx.reset(); }
    void init() { fx->opened.clear(); }

    // F1 in a field of a child window opens that window's page; the help
    // command opens the same; with no window in front it opens the contents.
    void childWindowPage()
    {
        auto main = newMain();
        QWidget *shop = open(*main, QStringLiteral("店铺信息"));
        QVERIFY(shop);
        QLineEdit *field = shop->findChild<QLineEdit *>();
        QVERIFY(field);
        field->setFocus();
        settle();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        QCOMPARE(fx->opened, QStringList{page(QStringLiteral("TfrmShopInfo"))});
        QVERIFY(QFile::exists(fx->opened.first()));
        fx->opened.clear();

        main->OpenHelp();
        QCOMPARE(fx->opened, QStringList{page(QStringLiteral("TfrmShopInfo"))});
        fx->opened.clear();

        shop->close();
        settle();
        main->OpenHelp();
        QCOMPARE(fx->opened, QStringList{TfrmMain::HelpFilePath()});
        fx->opened.clear();
        // F1 in the main window itself: the main window's page.
        main->setFocus();
        QTest::keyClick(main.get(), Qt::Key_F1);
        QCOMPARE(fx->opened, QStringList{page(QStringLiteral("TfrmMain"))});
    }

    // A modal dialog in front: F1 opens the dialog's page.
    void dialogPage()
    {
        auto main = newMain();
        main->ExitPrompt();
        settle();
        {
            QWidget *d = main->registry().window(QStringLiteral("TfrmSysExit"));
            QVERIFY(d && d->isVisible());
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d, Qt::Key_F1);
            d->close();
            settle();
        }
        QCOMPARE(fx->opened, QStringList{page(QStringLiteral("TfrmSysExit"))});
    }

    // The sale window reads the member card with F1: no help page opens.
    void saleWindowKeepsItsF1()
    {
        auto main = newMain();
        QWidget *sale = open(*main, QStringLiteral("销售管理"));
        QVERIFY(qobject_cast<TfrmSale *>(sale));
        MessageCapture capture;
        // Whatever the card key opens (the member pick list without a
        // reader) is closed again.
        QTimer::singleShot(300, this, [] {
            if (QWidget *d = QApplication::activeModalWidget()) d->close();
        });
        auto *till = static_cast<TfrmSale *>(sale);
        till->goodsBox()->setFocus();
        QTest::keyClick(till->goodsBox(), Qt::Key_F1);
        settle();
        QCOMPARE(fx->opened, QStringList());
        // The help command still opens its page.
        main->OpenHelp();
        QCOMPARE(fx->opened, QStringList{page(QStringLiteral("TfrmSale"))});
        QVERIFY(till->mayLeave());
        sale->close();
        settle();
    }

    // A page missing from the home is named, and nothing is opened.
    void missingPageIsNamed()
    {
        auto main = newMain();
        QWidget *shop = open(*main, QStringLiteral("店铺信息"));
        QVERIFY(shop);
        const QString p = page(QStringLiteral("TfrmShopInfo"));
        QVERIFY(QFile::rename(p, p + QStringLiteral(".away")));
        // Without its page the window falls back to the contents.
        main->OpenHelp();
        QCOMPARE(fx->opened, QStringList{TfrmMain::HelpFilePath()});
        QVERIFY(QFile::rename(p + QStringLiteral(".away"), p));
        fx->opened.clear();
        const QString index = TfrmMain::HelpFilePath();
        QVERIFY(QFile::rename(index, index + QStringLiteral(".away")));
        QVERIFY(QFile::rename(p, p + QStringLiteral(".away")));
        MessageCapture capture;
        main->OpenHelp();
        QCOMPARE(fx->opened, QStringList());
        QCOMPARE(capture.texts(QStringLiteral("error")), QStringList{TfrmMain::HelpMissingMessage(index)});
        QVERIFY(QFile::rename(index + QStringLiteral(".away"), index));
        QVERIFY(QFile::rename(p + QStringLiteral(".away"), p));
        shop->close();
        settle();
    }
};

QTEST_MAIN(TestHelpKey)
#include "tst_helpkey.moc"
