// Input methods, window placement and the small presentation services.
#include "core/AppHome.h"
#include "framework/IniFile.h"
#include "framework/FormServices.h"
#include "framework/TZelvorin.h"
#include "framework/ui/FormServices.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QImage>
#include <QInputMethodQueryEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
// What the widget answers an input-method framework that asks whether it
// takes input-method text.
bool imEnabled(QWidget *w)
{
    // sendEvent delivers the query synchronously, so when it returns the event already holds
    // whatever the widget answered. A query that nobody answers leaves an invalid QVariant, and
    // toBool turns that into false.
    QInputMethodQueryEvent ev(Qt::ImEnabled);
    QCoreApplication::sendEvent(w, &ev);
    return ev.value(Qt::ImEnabled).toBool();
}

// Builds one field of the named kind as a child of parent. Any kind not listed gives nullptr,
// which the callers catch with QVERIFY or would dereference. Several kinds share a widget class
// and differ only in setup: a password echo mode, an input mask, or an editable combo.
QWidget *makeField(const QString &kind, QWidget *parent)
{
    if (kind == QLatin1String("edit")) return new QLineEdit(parent);
    if (kind == QLatin1String("password")) {
        auto *e = new QLineEdit(parent);
        e->setEchoMode(QLineEdit::Password);
        return e;
    }
    if (kind == QLatin1String("masked")) {
        auto *e = new QLineEdit(parent);
        // In Qt's mask syntax each 9 requires a digit and the dashes are fixed, so this field
        // takes digits only.
        e->setInputMask(QStringLiteral("9999-99-99"));
        return e;
    }
    if (kind == QLatin1String("combo")) {
        auto *c = new QComboBox(parent);
        // Editable so that the combo owns a QLineEdit, which focusTarget returns and the tests
        // query directly.
        c->setEditable(true);
        return c;
    }
    if (kind == QLatin1String("memo")) return new QPlainTextEdit(parent);
    if (kind == QLatin1String("richtext")) return new QTextEdit(parent);
    if (kind == QLatin1String("grid")) return new QTableWidget(2, 2, parent);
    if (kind == QLatin1String("spin")) return new QSpinBox(parent);
    if (kind == QLatin1String("currency")) return new QDoubleSpinBox(parent);
    if (kind == QLatin1String("date")) return new QDateEdit(parent);
    if (kind == QLatin1String("calendar")) return new QCalendarWidget(parent);
    if (kind == QLatin1String("list")) return new QListWidget(parent);
    return nullptr;
}

// The widget that receives the input-method queries of a field.
QWidget *focusTarget(QWidget *w)
{
    // An editable combo hands its text input to its inner line edit, so that is the widget
    // queried. A non-editable combo has no line edit and answers for itself. The static_cast gives
    // both branches of ?: the same pointer type.
    if (auto *c = qobject_cast<QComboBox *>(w)) return c->lineEdit() ? static_cast<QWidget *>(c->lineEdit()) : c;
    return w;
}

// Writes a new file holding a single [WIN] section, with one key=value line per pair in the given
// order, encoded as UTF-8. Truncate discards anything a previous run left. QVERIFY here returns
// only from this helper, so the calling test goes on and fails later at its own checks.
void writeIni(const QString &path, const QList<QPair<QString, QString>> &win)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[WIN]\n");
    for (const auto &kv : win) f.write((kv.first + QLatin1Char('=') + kv.second + QLatin1Char('\n')).toUtf8());
}
} // namespace

class TstPrepareForm : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a field kind, an optional hint placed in the tooltip, and whether
    // zv::PrepareForm must make the field refuse input-method text. The hint changes the verdict
    // for line edits and drop-downs: 数字型 refuses, while 备注 and 文本型 do not. The memo ignores it,
    // staying enabled even with 数字型. Password, masked, spin, currency, date, calendar and list
    // fields refuse without any hint.
    void inputMethodByKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("refused");
        QTest::newRow("text box") << "edit" << QString() << false;
        QTest::newRow("text box, hint 备注") << "edit" << QStringLiteral("备注") << false;
        QTest::newRow("text box, hint 数字型") << "edit" << QStringLiteral("数字型") << true;
        QTest::newRow("text box, hint 日期型") << "edit" << QStringLiteral("日期型") << true;
        QTest::newRow("text box, hint 布尔型") << "edit" << QStringLiteral("布尔型") << true;
        QTest::newRow("text box, hint 货币型") << "edit" << QStringLiteral("货币型") << true;
        QTest::newRow("text box, hint OLE型") << "edit" << QStringLiteral("OLE型") << true;
        QTest::newRow("text box, hint 非字符型") << "edit" << QStringLiteral("非字符型") << true;
        QTest::newRow("text box, hint 文本型") << "edit" << QStringLiteral("文本型") << false;
        QTest::newRow("password box") << "password" << QString() << true;
        QTest::newRow("masked edit") << "masked" << QString() << true;
        QTest::newRow("drop-down") << "combo" << QString() << false;
        QTest::newRow("drop-down, hint 数字型") << "combo" << QStringLiteral("数字型") << true;
        QTest::newRow("memo") << "memo" << QStringLiteral("数字型") << false;
        QTest::newRow("rich text") << "richtext" << QString() << false;
        QTest::newRow("grid") << "grid" << QString() << false;
        QTest::newRow("spin editor") << "spin" << QString() << true;
        QTest::newRow("currency editor") << "currency" << QString() << true;
        QTest::newRow("date editor") << "date" << QString() << true;
        QTest::newRow("calendar") << "calendar" << QString() << true;
        QTest::newRow("list box") << "list" << QString() << true;
    }
    // The field is put into a layout inside a plain window and given its hint as a tooltip.
    // PrepareForm then runs over the whole window with no TZelvorin passed. The verdict is read
    // afterwards from zv::RefusesInputMethod.
    void inputMethodByKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, hint);
        QFETCH(bool, refused);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QWidget *field = makeField(kind, &window);
        QVERIFY(field);
        layout->addWidget(field);
        // Rows with no hint leave the tooltip unset rather than setting an empty one.
        if (!hint.isEmpty()) field->setToolTip(hint);
        zv::PrepareForm(&window, nullptr);
        QCOMPARE(zv::RefusesInputMethod(field), refused);
        // Line edits and the edit part of drop-downs and spin boxes answer
        // the input-method framework themselves.
        QWidget *target = focusTarget(field);
        // Only line edits and spin boxes are checked through a real ImEnabled query. For memo,
        // rich text, grid, calendar and list fields the test relies on RefusesInputMethod alone. A
        // spin box is its own target because focusTarget unwraps combos only.
        if (qobject_cast<QLineEdit *>(target) || qobject_cast<QAbstractSpinBox *>(target))
            QCOMPARE(imEnabled(target), !refused);
    }

    // The field keeps refusing the input method whatever happens to its
    // read-only state or attribute afterwards.
    void refusalSurvivesReadOnlyChanges_data()
    {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("refused");
        QTest::newRow("code field") << QStringLiteral("数字型") << true;
        QTest::newRow("text field") << QStringLiteral("备注") << false;
    }
    // The hint is given through zv::SetFieldHint instead of a tooltip. Read-only is then toggled
    // and WA_InputMethodEnabled is forced on. Qt's QLineEdit resets that attribute whenever
    // read-only changes, so each check shows the answer PrepareForm set is not kept in the
    // attribute alone. For the text field, every step must keep reporting enabled.
    void refusalSurvivesReadOnlyChanges()
    {
        QFETCH(QString, hint);
        QFETCH(bool, refused);
        QWidget window;
        auto *edit = new QLineEdit(&window);
        zv::SetFieldHint(edit, hint);
        zv::PrepareForm(&window, nullptr);
        QCOMPARE(imEnabled(edit), !refused);
        edit->setReadOnly(true);
        edit->setReadOnly(false);
        QCOMPARE(imEnabled(edit), !refused);
        edit->setAttribute(Qt::WA_InputMethodEnabled, true);
        QCOMPARE(imEnabled(edit), !refused);
        // Other queries are still answered by the field itself.
        QInputMethodQueryEvent ev(Qt::ImEnabled | Qt::ImHints);
        QCoreApplication::sendEvent(edit, &ev);
        QVERIFY(ev.value(Qt::ImHints).isValid());
    }

    // Each row gives the field kind, the bound column name, the column type text and the expected
    // refusal. For line edits, 姓名 and 会员卡号 share the type 文本型, yet only 会员卡号 refuses, so the
    // column name counts. The same 会员卡号 with an empty type stays enabled. For drop-downs, 编号 with
    // 文本型 stays enabled and only 整数型 refuses, so the name alone does not make a drop-down refuse.
    void boundFieldsFollowTheirColumn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("refused");
        QTest::newRow("text column 姓名") << "edit" << QStringLiteral("姓名") << QStringLiteral("文本型") << false;
        QTest::newRow("text column 会员卡号") << "edit" << QStringLiteral("会员卡号") << QStringLiteral("文本型") << true;
        QTest::newRow("text column 手机") << "edit" << QStringLiteral("手机") << QStringLiteral("TWideStringField") << true;
        QTest::newRow("number column") << "edit" << QStringLiteral("余额") << QStringLiteral("货币型") << true;
        QTest::newRow("date column") << "edit" << QStringLiteral("登记日期") << QStringLiteral("TDateTimeField") << true;
        QTest::newRow("type unreadable") << "edit" << QStringLiteral("会员卡号") << QString() << false;
        QTest::newRow("drop-down on text") << "combo" << QStringLiteral("类型") << QStringLiteral("文本型") << false;
        QTest::newRow("drop-down on a code column") << "combo" << QStringLiteral("编号") << QStringLiteral("文本型") << false;
        QTest::newRow("drop-down on number") << "combo" << QStringLiteral("积分") << QStringLiteral("整数型") << true;
    }
    // BindField runs before PrepareForm, and the field is only parented to the window, with no
    // layout. Both the verdict and the real ImEnabled answer of the field's focus target must
    // agree with the row.
    void boundFieldsFollowTheirColumn()
    {
        QFETCH(QString, kind);
        QFETCH(QString, column);
        QFETCH(QString, type);
        QFETCH(bool, refused);
        QWidget window;
        QWidget *field = makeField(kind, &window);
        zv::BindField(field, column, type);
        zv::PrepareForm(&window, nullptr);
        QCOMPARE(zv::RefusesInputMethod(field), refused);
        QCOMPARE(imEnabled(focusTarget(field)), !refused);
    }

    // The nesting is window, then group box, then tab widget, then page, then two line edits. The
    // page is created without a parent and is reparented by addTab, so PrepareForm must reach it
    // through the tab widget's own children. Only the hinted edit may refuse: its unhinted sibling
    // on the same page must stay enabled.
    void containersAreWalked()
    {
        QWidget window;
        auto *group = new QGroupBox(&window);
        auto *tabs = new QTabWidget(group);
        auto *page = new QWidget;
        tabs->addTab(page, QStringLiteral("页"));
        auto *deep = new QLineEdit(page);
        deep->setToolTip(QStringLiteral("数字型"));
        auto *plain = new QLineEdit(page);
        zv::PrepareForm(&window, nullptr);
        QVERIFY(zv::RefusesInputMethod(deep));
        QVERIFY(!imEnabled(deep));
        QVERIFY(!zv::RefusesInputMethod(plain));
        QVERIFY(imEnabled(plain));
    }

    // The rows show an exact match on the trimmed name. Blanks around a name are ignored, as with
    // " 手机 ". A name that merely contains a listed name, such as 会员编号, does not match, and neither
    // does one that extends it, such as 编号2. The empty string is not a code column.
    void isCodeColumn_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("code");
        QTest::newRow("编号") << QStringLiteral("编号") << true;
        QTest::newRow("会员卡号") << QStringLiteral("会员卡号") << true;
        QTest::newRow("商品拼音简码") << QStringLiteral("商品拼音简码") << true;
        QTest::newRow("密码") << QStringLiteral("密码") << true;
        QTest::newRow("blanks around") << QStringLiteral(" 手机 ") << true;
        QTest::newRow("姓名") << QStringLiteral("姓名") << false;
        QTest::newRow("part of a name") << QStringLiteral("会员编号") << false;
        QTest::newRow("longer name") << QStringLiteral("编号2") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void isCodeColumn()
    {
        QFETCH(QString, name);
        QFETCH(bool, code);
        // The free function and the TZelvorin static must agree on every row.
        QCOMPARE(zv::IsCodeColumn(name), code);
        QCOMPARE(TZelvorin::IsCodeColumn(name), code);
    }

    // Comparing the list size with the size of a QSet built from it catches a duplicate entry.
    // Checking both against 56 also catches a name that was dropped.
    void codeColumnListIsComplete()
    {
        QCOMPARE(zv::CodeColumnNames().size(), 56);
        QCOMPARE(QSet<QString>(zv::CodeColumnNames().begin(), zv::CodeColumnNames().end()).size(), 56);
    }

    // WIDTH of 0 or less, or none: every key takes its default and is
    // written back; a positive WIDTH keeps the stored values.
    void placementKeys_data()
    {
        // Each stored entry is split at its first '=' by placementKeys. Traced from the rows, the
        // defaults are autoMax true, width 1000, height 800, left 400 and top 140. A WIDTH of 0
        // also throws away the HEIGHT=300, LEFT=1, TOP=2 and ISAUTOMAX=0 stored beside it.
        QTest::addColumn<QStringList>("stored");   // key=value
        QTest::addColumn<bool>("autoMax");
        QTest::addColumn<QList<int>>("geometry");  // width, height, left, top
        QTest::addColumn<bool>("writtenBack");
        QTest::newRow("WIDTH 0") << QStringList{"ISAUTOMAX=0", "WIDTH=0", "HEIGHT=300", "LEFT=1", "TOP=2"} << true
                                 << QList<int>{1000, 800, 400, 140} << true;
        QTest::newRow("WIDTH negative") << QStringList{"WIDTH=-5"} << true << QList<int>{1000, 800, 400, 140} << true;
        QTest::newRow("no keys") << QStringList() << true << QList<int>{1000, 800, 400, 140} << true;
        QTest::newRow("stored size") << QStringList{"ISAUTOMAX=0", "WIDTH=700", "HEIGHT=500", "LEFT=30", "TOP=40"} << false
                                     << QList<int>{700, 500, 30, 40} << false;
    }
    // The INI is written first and then read into WinPlacement by zv_SYS_WIN_GetWinShowAbbInfo.
    // The file is reopened through a fresh IniFile, so the checks see what reached the disk. When
    // defaults apply, all five keys must hold the default values on disk. Otherwise only WIDTH is
    // checked, and it must be unchanged.
    void placementKeys()
    {
        QFETCH(QStringList, stored);
        QFETCH(bool, autoMax);
        QFETCH(QList<int>, geometry);
        QFETCH(bool, writtenBack);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("param.ini"));
        QList<QPair<QString, QString>> kv;
        // section('=', 0, 0) takes the text before the first '=', and section('=', 1) takes
        // everything after it.
        for (const QString &s : stored) kv << qMakePair(s.section('=', 0, 0), s.section('=', 1));
        writeIni(path, kv);
        TZelvorin z;
        z.setIniFilePath(path);
        z.zv_SYS_WIN_GetWinShowAbbInfo();
        QCOMPARE(z.WinPlacement.autoMax, autoMax);
        QCOMPARE((QList<int>{z.WinPlacement.width, z.WinPlacement.height, z.WinPlacement.left, z.WinPlacement.top}),
                 geometry);
        IniFile after(path);
        if (writtenBack) {
            QCOMPARE(after.readBool("WIN", "ISAUTOMAX"), true);
            QCOMPARE(after.readInt("WIN", "WIDTH"), 1000);
            QCOMPARE(after.readInt("WIN", "HEIGHT"), 800);
            QCOMPARE(after.readInt("WIN", "LEFT"), 400);
            QCOMPARE(after.readInt("WIN", "TOP"), 140);
        } else {
            QCOMPARE(after.readInt("WIN", "WIDTH"), geometry[0]);
        }
    }

    // Loading the settings reads the placement through the same rule.
    void settingsLoadReadsPlacement()
    {
        QTemporaryDir dir;
        const QString home = dir.path() + QLatin1Char('/');
        // EnsureIniFile creates the settings file under home. WIDTH is then overwritten with 0 so
        // that the default rule has to fire during the load.
        QVERIFY(AppHome::EnsureIniFile(home));
        TZelvorin z;
        z.setAppPath(home);
        z.setIniFilePath(AppHome::IniPath(home));
        {
            // The block ends this IniFile right after save, before GetDefineIniValues opens the
            // same file again.
            IniFile ini(AppHome::IniPath(home));
            ini.setValue("WIN", "WIDTH", "0");
            QVERIFY(ini.save());
        }
        // The load must apply the same default-and-write-back as placementKeys. WIDTH 1000 and TOP
        // 140 are read back from disk, and autoMax must be set in WinPlacement.
        z.GetDefineIniValues();
        QCOMPARE(IniFile(AppHome::IniPath(home)).readInt("WIN", "WIDTH"), 1000);
        QCOMPARE(IniFile(AppHome::IniPath(home)).readInt("WIN", "TOP"), 140);
        QVERIFY(z.WinPlacement.autoMax);
    }

    // Each row gives the window kind, the stored autoMax, whether the frame must end up maximised,
    // and a geometry used only for the stored-size case. Only the mdi row with autoMax false
    // expects the stored size and position, applied to the sub-window frame. The dialog and the
    // window named frmMain keep their 200×100 size and stay unmaximised even with autoMax true.
    void placementOfWindows_data()
    {
        QTest::addColumn<QString>("kind");   // mdi, toplevel, dialog, main
        QTest::addColumn<bool>("autoMax");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<QRect>("geometry");   // checked when not maximised and not a dialog
        QTest::newRow("child window, maximised") << "mdi" << true << true << QRect();
        QTest::newRow("child window, stored size") << "mdi" << false << false << QRect(30, 40, 700, 500);
        QTest::newRow("window, maximised") << "toplevel" << true << true << QRect();
        QTest::newRow("dialog keeps its size") << "dialog" << true << false << QRect();
        QTest::newRow("main window left alone") << "main" << true << false << QRect();
    }
    void placementOfWindows()
    {
        QFETCH(QString, kind);
        QFETCH(bool, autoMax);
        QFETCH(bool, maximised);
        QFETCH(QRect, geometry);
        // frame is the widget whose state and geometry are checked. For mdi it is the
        // QMdiSubWindow that wraps w; in every other case it is w itself. owned keeps the
        // top-level widgets alive until the test ends.
        TZelvorin z;
        // Read against the checks below, the numbers mean width 700, height 500, left 30 and top
        // 40.
        z.WinPlacement = {autoMax, 700, 500, 30, 40};
        QMdiArea area;
        // 1200×900 leaves room for the stored frame, which ends at x 30+700=730 and y 40+500=540.
        area.resize(1200, 900);
        QWidget *frame = nullptr;
        QWidget *w = nullptr;
        std::unique_ptr<QWidget> owned;
        if (kind == QLatin1String("mdi")) {
            w = new QWidget;
            w->resize(200, 100);
            // addSubWindow returns the QMdiSubWindow that now holds w; the area owns both.
            frame = area.addSubWindow(w);
            area.show();
            frame->show();
        } else if (kind == QLatin1String("dialog")) {
            owned = std::make_unique<QDialog>();
            w = frame = owned.get();
            w->resize(200, 100);
        } else {
            owned = std::make_unique<QWidget>();
            w = frame = owned.get();
            w->resize(200, 100);
            if (kind == QLatin1String("main")) w->setObjectName(QStringLiteral("frmMain"));
        }
        w->setObjectName(kind == QLatin1String("main") ? QStringLiteral("frmMain") : QStringLiteral("frmTest"));
        zv::PrepareForm(w, &z);
        // The maximised flag is read from frame, which for mdi is the sub-window rather than w.
        QCOMPARE(bool(frame->windowState() & Qt::WindowMaximized), maximised);
        if (kind == QLatin1String("dialog") || kind == QLatin1String("main")) QCOMPARE(w->size(), QSize(200, 100));
        // QRect() is invalid, so only the stored-size row checks size and position. QRect(30, 40,
        // 700, 500) expects the top-left corner at (30, 40) and a size of 700×500.
        if (geometry.isValid()) {
            QCOMPARE(frame->size(), geometry.size());
            QCOMPARE(frame->pos(), geometry.topLeft());
        }
    }

    // corner holds a 0 or 1 factor per axis. x picks the left (0) or right (1) edge, and y picks
    // the top (0) or bottom (1) edge. The rows mix letter case, as with "BOTTOM" and "Top", so the
    // words must be matched without regard to case.
    void popupPoint_data()
    {
        QTest::addColumn<QString>("vertical");
        QTest::addColumn<QString>("horizontal");
        QTest::addColumn<QPoint>("corner");   // in the button's own coordinates, as fractions (0 or 1)
        QTest::newRow("bottom left") << "bottom" << "left" << QPoint(0, 1);
        QTest::newRow("BOTTOM RIGHT") << "BOTTOM" << "RIGHT" << QPoint(1, 1);
        QTest::newRow("top left") << "Top" << "Left" << QPoint(0, 0);
        QTest::newRow("top right") << "top" << "right" << QPoint(1, 0);
    }
    void popupPoint()
    {
        QFETCH(QString, vertical);
        QFETCH(QString, horizontal);
        QFETCH(QPoint, corner);
        QWidget container;
        auto *button = new QPushButton(QStringLiteral("更改密码"), &container);
        button->setGeometry(50, 20, 80, 30);
        container.show();
        bool ok = false;
        // The button sits at (50, 20) with size 80×30. For "BOTTOM RIGHT" the corner is (1, 1),
        // giving the local point (50+80, 20+30) = (130, 50), which is then mapped to global
        // coordinates. The container is shown first so that mapToGlobal gives its real position.
        const QPoint at = zv::PopupMenuPoint(button, vertical, horizontal, &ok);
        QVERIFY(ok);
        QCOMPARE(at, container.mapToGlobal(QPoint(50 + corner.x() * 80, 20 + corner.y() * 30)));
        auto *edit = new QLineEdit(&container);
        // For a line edit PopupMenuPoint reports ok false. PopupMenuAtControl then returns false
        // and never shows the menu.
        zv::PopupMenuPoint(edit, vertical, horizontal, &ok);
        QVERIFY(!ok);
        QMenu menu;
        QVERIFY(!zv::PopupMenuAtControl(&container, edit, vertical, horizontal, &menu));
        QVERIFY(!menu.isVisible());
    }

    void groupPanelHint_data()
    {
        QTest::addColumn<bool>("grouped");
        QTest::newRow("no column grouped: hint") << false;
        QTest::newRow("a column grouped: no hint") << true;
    }
    // The panel gets distinct Window, WindowText and Dark colours. The hint is painted into a
    // 600×40 image filled with white.
    void groupPanelHint()
    {
        QFETCH(bool, grouped);
        QWidget panel;
        QPalette pal = panel.palette();
        pal.setColor(QPalette::Window, QColor(200, 220, 240));
        pal.setColor(QPalette::WindowText, QColor(10, 10, 10));
        pal.setColor(QPalette::Dark, QColor(90, 90, 90));
        panel.setPalette(pal);
        QImage img(600, 40, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            zv::DrawGroupPanelHint(&panel, p, img.rect(), grouped);
        }
        // Two counts are kept: pixels exactly equal to the panel colour, and dark pixels whose red
        // and green are both below 120. The dark count catches both the text colour (10,10,10) and
        // the Dark colour (90,90,90). White and the panel colour (200,220,240) count as neither.
        int panelPixels = 0, darkPixels = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c == QColor(200, 220, 240)) ++panelPixels;
                else if (c.red() < 120 && c.green() < 120) ++darkPixels;
            }
        QVERIFY(panelPixels > 0);
        // Without a grouped column something dark must be drawn. With one, nothing dark may appear
        // at all.
        QCOMPARE(darkPixels > 0, !grouped);
        // When grouped, all 600×40 = 24000 pixels must be the panel colour, so the whole rect is
        // filled.
        if (grouped) QCOMPARE(panelPixels, img.width() * img.height());
        // The panel takes the button-shadow colour afterwards.
        QCOMPARE(panel.palette().color(QPalette::Window), QColor(90, 90, 90));
    }

    void ensureAppFolders()
    {
        QTemporaryDir dir;
        const QString home = dir.path() + QLatin1Char('/');
        TZelvorin z;
        z.setAppPath(home);
        // home ends in '/', because the check on the next line builds each subfolder path by plain
        // string concatenation.
        QVERIFY(z.EnsureAppFolders());
        for (const char *sub : {"Files", "Images", "PrintTemplate"}) QVERIFY(QFileInfo(home + QString::fromUtf8(sub)).isDir());
        // A program folder that does not exist is not created.
        const QString missing = dir.filePath(QStringLiteral("missing/"));
        z.setAppPath(missing);
        // For an app path that does not exist the call returns false and creates nothing, not even
        // that path.
        QVERIFY(!z.EnsureAppFolders());
        QVERIFY(!QFileInfo::exists(missing));
    }
};

QTEST_MAIN(TstPrepareForm)
#include "tst_prepareform.moc"
