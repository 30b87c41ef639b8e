/*
 * Decides for each field of a window whether it gets the default input method or none, and applies
 * the saved window placement. PrepareForm walks the widget tree through prepare and choose:
 * containers are descended into, and each other widget is marked through SetNoInputMethod. That
 * call records the choice in the kImeProperty dynamic property and installs one shared
 * NoImeFilter, which answers input-method queries for marked widgets. For bound fields the choice
 * follows the column's type word, given or read from the database; for unbound fields it follows
 * the input mask, the echo mode and the hint. The file also paints grid grouping panels, pops
 * menus up at a button corner and shows a record photo in a label.
 */
#include "FormServices.h"

#include "core/TDM.h"
#include "db/ZvError.h"
#include "framework/FieldTypes.h"
#include "framework/FormServices.h"

#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QInputMethodQueryEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <QAbstractButton>

namespace zv {

namespace {

// Answers the input-method queries of fields that refuse the input method.
class NoImeFilter : public QObject {
public:
    using QObject::QObject;
    // Only input-method queries to widgets marked "none" are handled; everything else passes on.
    // Accepting the query and returning true keeps the widget's own answer from replacing this
    // one, so ImEnabled stays false whatever its attributes later say.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::InputMethodQuery) return false;
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->property(kImeProperty).toString() != QLatin1String("none")) return false;
        auto *query = static_cast<QInputMethodQueryEvent *>(e);
        const Qt::InputMethodQueries queries = query->queries();
        // The query set is a bit flag set; each set bit becomes one single query, so
        // ImEnabled|ImHints gives two setValue calls: false for ImEnabled and the widget's own
        // answer for ImHints.
        for (uint i = 0; i < 32; ++i) {
            const auto q = Qt::InputMethodQuery(int(queries & (1u << i)));
            if (!q) continue;
            query->setValue(q, q == Qt::ImEnabled ? QVariant(false) : w->inputMethodQuery(q));
        }
        query->accept();
        return true;
    }
};

// One filter is shared by all marked widgets and owned by the application object; the QPointer
// turns null if it is deleted, and the next call makes a new one.
NoImeFilter *noImeFilter()
{
    static QPointer<NoImeFilter> filter;
    if (!filter) filter = new NoImeFilter(QCoreApplication::instance());
    return filter;
}

// The filter is removed first, so a widget switched back to the default loses it. Choosing the
// default changes only the filter and the property; the attribute and hint set by an earlier
// "none" stay as they are.
void markOne(QWidget *w, bool none)
{
    w->setProperty(kImeProperty, none ? QStringLiteral("none") : QStringLiteral("default"));
    w->removeEventFilter(noImeFilter());
    if (none) {
        w->installEventFilter(noImeFilter());
        w->setAttribute(Qt::WA_InputMethodEnabled, false);
        w->setInputMethodHints(w->inputMethodHints() | Qt::ImhNoPredictiveText);
    }
}

// Only a property that was never set falls back to the tool tip; a hint set to an empty text is
// used as it stands.
QString hintOf(const QWidget *w)
{
    const QVariant h = w->property(kHintProperty);
    return h.isValid() ? h.toString() : w->toolTip();
}

// Container means "not a field": its child widgets are examined instead.
enum class Choice { Default, None, Container };

// The column's type word of a bound field; empty when it cannot be read.
QString boundTypeWord(const QWidget *w, TZelvorin *z)
{
    // A given word goes through FieldTypeName. Otherwise the type is read from the database, and a
    // missing table, framework object, connection or column, or a ZvError, gives an empty word,
    // which choose treats as the default input method.
    const QString word = w->property(kFieldTypeProperty).toString();
    if (!word.trimmed().isEmpty()) return FieldTypeName(word);
    const QString table = w->property(kTableProperty).toString();
    if (table.isEmpty() || !z || !z->Sys_AdoConnection()) return QString();
    try {
        const QString column = w->property(kFieldProperty).toString();
        if (!z->ColumnExists(table, column)) return QString();
        return z->ColumnTypeName(table, column);
    } catch (const ZvError &) {
        return QString();
    }
}

Choice choose(QWidget *w, TZelvorin *z)
{
    // A field counts as bound once BindField has set the property, even with an empty column name.
    const bool bound = w->property(kFieldProperty).isValid();
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        if (bound) {
            const QString type = boundTypeWord(w, z);
            if (type.isEmpty()) return Choice::Default;
            // A bound edit takes the default input method only for a text column that IsCodeColumn
            // does not accept; any other type, and any code column, refuses it.
            return type == QStringLiteral("文本型") && !IsCodeColumn(w->property(kFieldProperty).toString())
                       ? Choice::Default
                       : Choice::None;
        }
        // Unbound edits refuse the input method when masked, in any password or no-echo mode, or
        // when their hint is one that IsNoImeHint accepts.
        if (!edit->inputMask().isEmpty()) return Choice::None;   // masked edit
        if (edit->echoMode() == QLineEdit::Password || edit->echoMode() == QLineEdit::PasswordEchoOnEdit
            || edit->echoMode() == QLineEdit::NoEcho)
            return Choice::None;
        return IsNoImeHint(hintOf(w)) ? Choice::None : Choice::Default;
    }
    // Bound drop-downs follow the type word alone, with no code-column test; an unreadable type
    // keeps the default.
    if (qobject_cast<QComboBox *>(w)) {
        if (bound) {
            const QString type = boundTypeWord(w, z);
            return type.isEmpty() || type == QStringLiteral("文本型") ? Choice::Default : Choice::None;
        }
        return IsNoImeHint(hintOf(w)) ? Choice::None : Choice::Default;
    }
    // Date, time, spin, currency editors; calendars; plain list boxes.
    if (qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QCalendarWidget *>(w) || qobject_cast<QListView *>(w))
        return Choice::None;
    // Grids, memos and rich text.
    if (qobject_cast<QTableView *>(w) || qobject_cast<QTreeView *>(w) || qobject_cast<QTextEdit *>(w)
        || qobject_cast<QPlainTextEdit *>(w))
        return Choice::Default;
    // Every widget not matched above is treated as a container and its children are examined.
    return Choice::Container;
}

void prepare(QWidget *w, TZelvorin *z)
{
    const Choice c = choose(w, z);
    if (c == Choice::Container) {
        // Windows, group boxes, panels, page controls and tab sheets.
        const QObjectList kids = w->children();
        // Only direct child widgets that are not separate windows are visited. Widgets classed as
        // fields are not descended into, so the widgets inside grids and memos are never walked.
        for (QObject *o : kids)
            if (auto *child = qobject_cast<QWidget *>(o); child && !child->isWindow()) prepare(child, z);
        return;
    }
    // The recursion stops at fields, so drop-downs and spin boxes get their inner line edits
    // marked through SetNoInputMethod.
    SetNoInputMethod(w, c == Choice::None);
    // The scroll settings apply to table views only, not to tree views.
    if (auto *grid = qobject_cast<QTableView *>(w)) {
        // Smooth scrolling in both directions; the rows follow a dragged
        // scroll bar only when it is released.
        grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        grid->verticalScrollBar()->setTracking(false);
        grid->horizontalScrollBar()->setTracking(false);
    }
}

bool isFormWindow(const QWidget *w)
{
    // A form window is either top-level or the content widget of an MDI sub-window.
    return w->isWindow() || qobject_cast<const QMdiSubWindow *>(w->parentWidget());
}

} // namespace

void BindField(QWidget *field, const QString &column, const QString &typeWord, const QString &table)
{
    // An empty typeWord is stored as it is, which makes boundTypeWord read the type from the
    // database through the table.
    field->setProperty(kFieldProperty, column);
    field->setProperty(kFieldTypeProperty, typeWord);
    field->setProperty(kTableProperty, table);
}

void SetFieldHint(QWidget *field, const QString &hint) { field->setProperty(kHintProperty, hint); }

void SetNoInputMethod(QWidget *field, bool none)
{
    markOne(field, none);
    // The inner line edit of a drop-down or spin box answers for it too.
    if (auto *combo = qobject_cast<QComboBox *>(field); combo && combo->lineEdit()) markOne(combo->lineEdit(), none);
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(field))
        if (auto *inner = spin->findChild<QLineEdit *>()) markOne(inner, none);
}

bool RefusesInputMethod(const QWidget *field)
{
    return field->property(kImeProperty).toString() == QLatin1String("none");
}

// Without a data module no framework object is passed, so fields only get their input-method
// choice, the window keeps its placement, and bound fields without a type word keep the default.
void PrepareForm(QWidget *control) { PrepareForm(control, HasDM() ? &DM().Zelvorin1 : nullptr); }

void PrepareForm(QWidget *control, TZelvorin *z)
{
    if (!control) return;
    prepare(control, z);
    // Placement needs both a framework object and a form window; inner controls passed here are
    // only prepared.
    if (!z || !isFormWindow(control)) return;
    const QString name = control->objectName().toUpper();
    // Names are compared in upper case, so these two windows are skipped whatever the case of
    // their names.
    if (name == QLatin1String("FRMMAIN") || name == QStringLiteral("frmDataInfoSel").toUpper()) return;
    zv_SYS_Win_SetWinShowStateFromAbbInfo(control, z->WinPlacement);
}

void zv_SYS_Win_SetWinShowStateFromAbbInfo(QWidget *window, const TZelvorin::WinPlacementInfo &p)
{
    // Dialogs never take the stored placement.
    if (!window || qobject_cast<QDialog *>(window)) return;
    auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    // For an MDI child the sub-window frame is sized and moved, not the content widget.
    QWidget *frame = sub ? static_cast<QWidget *>(sub) : window;
    if (!frame->isWindow() && !sub) return;
    if (!sub) {
        const Qt::WindowType t = window->windowType();
        // Top-level windows of any of these special types keep their own geometry.
        if (t == Qt::Dialog || t == Qt::Sheet || t == Qt::Tool || t == Qt::Popup || t == Qt::ToolTip
            || t == Qt::SplashScreen || t == Qt::Drawer)
            return;
    }
    if (frame->windowFlags() & Qt::FramelessWindowHint) return;
    if (p.autoMax) {
        // Maximising clears only the minimized flag and keeps any other state flags.
        frame->setWindowState((frame->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        return;
    }
    // The window is brought back to the normal state first, so the size and position apply to its
    // normal geometry.
    frame->setWindowState(Qt::WindowNoState);
    // A zero or negative stored size keeps the current size, but the position is always applied.
    if (p.width > 0 && p.height > 0) frame->resize(p.width, p.height);
    frame->move(p.left, p.top);
}

QString GroupPanelHintText() { return QStringLiteral("拖曳某一 [ 列标 ] 到此以实现按该列进行分组显示"); }

void DrawGroupPanelHint(QWidget *panel, QPainter &painter, const QRect &area, bool anyGrouped)
{
    QPalette pal = panel->palette();
    painter.fillRect(area, pal.color(QPalette::Window));
    if (!anyGrouped) {
        painter.save();
        painter.setBackgroundMode(Qt::TransparentMode);
        painter.setFont(panel->font());
        painter.setPen(pal.color(QPalette::WindowText));
        const QFontMetrics fm(panel->font());
        // The hint is centred vertically and starts 10 pixels in from the left edge of the area.
        const int y = area.top() + (area.height() - fm.height()) / 2;
        painter.drawText(QPoint(area.left() + 10, y + fm.ascent()), GroupPanelHintText());
        painter.restore();
    }
    const QColor shadow = pal.color(QPalette::Dark);
    // The panel's Window colour becomes the Dark colour after the first paint, and later paints
    // fill with it. The palette is set only when it differs, so later paints leave it alone.
    if (pal.color(QPalette::Window) != shadow) {
        pal.setColor(QPalette::Window, shadow);
        panel->setPalette(pal);
    }
}

QPoint PopupMenuPoint(QWidget *button, const QString &vertical, const QString &horizontal, bool *ok)
{
    const bool isButton = qobject_cast<QAbstractButton *>(button) || qobject_cast<QLabel *>(button);
    if (ok) *ok = isButton;
    if (!isButton) return {};
    // Any text other than "RIGHT" or "BOTTOM" means left or top; for example "bottom" with "Right"
    // gives the button's bottom-right corner on screen.
    const int x = horizontal.trimmed().compare(QLatin1String("RIGHT"), Qt::CaseInsensitive) == 0 ? button->width() : 0;
    const int y = vertical.trimmed().compare(QLatin1String("BOTTOM"), Qt::CaseInsensitive) == 0 ? button->height() : 0;
    return button->mapToGlobal(QPoint(x, y));
}

bool PopupMenuAtControl(QWidget *container, QWidget *button, const QString &vertical, const QString &horizontal,
                        QMenu *menu)
{
    Q_UNUSED(container);   // the corner is mapped from the button itself
    bool ok = false;
    const QPoint at = PopupMenuPoint(button, vertical, horizontal, &ok);
    // A missing menu also gives false, even under a real button.
    if (!ok || !menu) return false;
    menu->popup(at);
    return true;
}

QString ShowRecordPhoto(PhotoStore &store, PhotoRecord &rec, const QString &prefix, QLabel *box,
                        const QString &pathColumn, const QString &bytesColumn, const QString &keyColumn)
{
    // The box is made visible even when there is no photo; it is then cleared and the store's
    // message is still returned.
    box->setVisible(true);
    const PhotoStore::Shown shown = store.ShowRecordPhoto(rec, prefix, pathColumn, bytesColumn, keyColumn);
    if (shown.image.isNull()) box->clear();
    else box->setPixmap(QPixmap::fromImage(shown.image));
    return shown.message;
}

} // namespace zv
