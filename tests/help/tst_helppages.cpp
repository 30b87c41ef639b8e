// The help folder as shipped: every window class has its page, every page
// links back to the contents, and every link and picture resolves.
#include "core/AppHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The tests read the help folder and the sources from the tree named by the ZV_SOURCE_DIR build
// macro, so they check what is shipped rather than any copy placed in a home folder.
QString SourceDir() { return QStringLiteral(ZV_SOURCE_DIR); }
// The trailing slash lets a file name be appended directly, as in HelpDir() + "index.html".
QString HelpDir() { return SourceDir() + QStringLiteral("/Help/"); }

// Returns an empty string when the file cannot be opened, so a missing index.html makes every
// class count as unlinked instead of stopping the test.
QString ReadText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// The window classes: every Tfrm class declared under src/*/ui (the shared
// bases whose names end in "Base" are never a window of their own).
QStringList WindowClasses()
{
    QStringList classes;
    // MultilineOption makes ^ and $ match at each line. The [^;]*$ tail rejects forward
    // declarations such as "class TfrmSale;", while "class TfrmSale : public QDialog {" matches
    // and captures TfrmSale.
    static const QRegularExpression decl(QStringLiteral("^class (Tfrm\\w+)\\b[^;]*$"), QRegularExpression::MultilineOption);
    // Both headers and sources are scanned, so a window class defined only inside a .cpp file is
    // still found.
    QDirIterator it(SourceDir() + QStringLiteral("/src"), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Only paths with a /ui/ segment count; a Tfrm class declared elsewhere under src is not
        // treated as a window.
        if (!path.contains(QStringLiteral("/ui/"))) continue;
        auto m = decl.globalMatch(ReadText(path));
        while (m.hasNext()) {
            const QString c = m.next().captured(1);
            // The contains check keeps each name once when the pattern matches it in more than one
            // file.
            if (!c.endsWith(QStringLiteral("Base")) && !classes.contains(c)) classes << c;
        }
    }
    // Sorting gives a stable order, so failure messages list the missing classes alphabetically.
    classes.sort();
    return classes;
}

} // namespace

class TestHelpPages : public QObject {
    Q_OBJECT
private slots:
    void everyWindowClassHasItsPageLinkedFromTheContents()
    {
        const QStringList classes = WindowClasses();
        // The lower bound keeps the test from passing with nothing to check when the scan finds no
        // classes, for example under a wrong source folder or a changed declaration style.
        QVERIFY(classes.size() > 50);
        const QString index = ReadText(HelpDir() + QStringLiteral("index.html"));
        QStringList missing, unlinked;
        for (const QString &c : classes) {
            if (!QFile::exists(HelpDir() + c + QStringLiteral(".html"))) missing << c;
            // Only the exact double-quoted form href="<Class>.html" counts; a link to the page
            // with an anchor or single quotes would leave the class unlinked.
            if (!index.contains(QStringLiteral("href=\"%1.html\"").arg(c))) unlinked << c;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no page: ") + missing.join(' ')));
        QVERIFY2(unlinked.isEmpty(), qPrintable(QStringLiteral("not in index.html: ") + unlinked.join(' ')));
    }

    void everyLinkAndPictureResolves()
    {
        // Group 1 is the path before any '#', and the optional group is the fragment, so
        // href="TfrmSale.html#pay" yields TfrmSale.html and href="#top" yields an empty target.
        static const QRegularExpression ref(QStringLiteral("(?:href|src)=\"([^\"#]*)(#[^\"]*)?\""));
        QStringList broken;
        int pages = 0;
        // Only pages at the top of the folder are checked themselves; files in subfolders are
        // reached only as link targets.
        for (const QString &name : QDir(HelpDir()).entryList({QStringLiteral("*.html")}, QDir::Files)) {
            ++pages;
            const QString text = ReadText(HelpDir() + name);
            QVERIFY2(text.contains(QStringLiteral("<meta charset=\"utf-8\">")), qPrintable(name));
            QVERIFY2(text.contains(QStringLiteral("<h1>")), qPrintable(name));
            if (name != QStringLiteral("index.html"))
                QVERIFY2(text.contains(QStringLiteral("href=\"index.html\"")), qPrintable(name + QStringLiteral(": no way back")));
            auto m = ref.globalMatch(text);
            while (m.hasNext()) {
                const QString target = m.next().captured(1);
                // A link within the same page, such as href="#top", has nothing to resolve.
                if (target.isEmpty()) continue;
                // Pages stand alone: nothing is fetched from elsewhere.
                if (target.contains(QStringLiteral("://")) || target.startsWith(QLatin1Char('/'))) {
                    broken << name + QStringLiteral(" -> ") + target;
                    continue;
                }
                // Targets are resolved against the help folder root.
                if (!QFile::exists(HelpDir() + target)) broken << name + QStringLiteral(" -> ") + target;
            }
        }
        // Requires index.html plus at least one other page.
        QVERIFY(pages > 1);
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join('\n')));
    }

    // The program carries the folder: a new home gets every page and
    // picture; a page changed in the home is put back, other files stay.
    void homeReceivesTheShippedFolder()
    {
        QTemporaryDir home;
        // The first call fills an empty home; every shipped file, including those in subfolders,
        // must then be byte-identical to the source copy.
        AppHome::EnsureHelpFolder(home.path());
        QStringList shipped;
        QDirIterator it(HelpDir(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) shipped << it.next().mid(HelpDir().size());
        QVERIFY(shipped.contains(QStringLiteral("index.html")));
        for (const QString &f : shipped) {
            QFile a(HelpDir() + f), b(AppHome::HelpFolder(home.path()) + f);
            QVERIFY2(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly), qPrintable(f));
            QVERIFY2(a.readAll() == b.readAll(), qPrintable(f));
        }
        const QString page = AppHome::HelpFolder(home.path()) + QStringLiteral("TfrmSale.html");
        const QString own = AppHome::HelpFolder(home.path()) + QStringLiteral("notes.html");
        // One shipped page and one file the folder does not ship are both overwritten, so the
        // second call can show that it restores the first and leaves the second alone.
        for (const QString &p : {page, own}) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("changed");
        }
        AppHome::EnsureHelpFolder(home.path());
        QCOMPARE(ReadText(page), ReadText(HelpDir() + QStringLiteral("TfrmSale.html")));
        QCOMPARE(ReadText(own), QStringLiteral("changed"));
    }

    // A window finds its own page, else the page of the class it derives
    // from, else the contents.
    void pageOfAWindowClass_data()
    {
        QTest::addColumn<QStringList>("classes");
        QTest::addColumn<QString>("page");
        // Each list runs from the most derived class up to its bases; HelpPage is expected to take
        // the first class that has a page.
        QTest::newRow("own page") << QStringList{"TfrmSaleJZ", "QDialog", "QWidget", "QObject"} << "TfrmSaleJZ.html";
        QTest::newRow("base's page") << QStringList{"TfrmNoPageOfItsOwn", "TListWindow", "QWidget"} << "TListWindow.html";
        QTest::newRow("none") << QStringList{"QMessageBox", "QDialog", "QWidget"} << "index.html";
        // An empty class list falls back to the contents page.
        QTest::newRow("nothing") << QStringList{} << "index.html";
    }

    void pageOfAWindowClass()
    {
        QFETCH(QStringList, classes);
        QFETCH(QString, page);
        // cleanPath removes the doubled separators and dot segments, so the comparison holds
        // whatever form of the folder path HelpPage receives.
        QCOMPARE(AppHome::HelpPage(HelpDir(), classes), QDir::cleanPath(HelpDir() + page));
    }
};

// No widgets are created, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestHelpPages)
#include "tst_helppages.moc"
