#pragma once
// Form services on windows: the input-method choice of every field
// (PrepareForm), the saved window placement, the grouping-panel hint of the
// grids, menus popped up under a button, and a record's photo in a picture
// box.
#include "framework/PhotoStore.h"
#include "framework/TZelvorin.h"

#include <QPoint>
#include <QString>

class QLabel;
class QMenu;
class QPainter;
class QRect;
class QWidget;

namespace zv {

// Dynamic properties read and written by PrepareForm.
inline constexpr char kImeProperty[] = "zvIme";              // result: "default" or "none"
inline constexpr char kHintProperty[] = "zvHint";            // the field's kind word (else its tool tip)
inline constexpr char kFieldProperty[] = "zvField";          // the column a field shows
inline constexpr char kFieldTypeProperty[] = "zvFieldType";  // that column's type word or field class
inline constexpr char kTableProperty[] = "zvTable";          // its table (type read from the database)

// Marks a field as showing `column`; its type is `typeWord`, or is read
// from the database through `table` when no word is given.
void BindField(QWidget *field, const QString &column, const QString &typeWord = QString(),
               const QString &table = QString());
// Sets the kind word of a field ("数字型", "备注", ...).
void SetFieldHint(QWidget *field, const QString &hint);

// Walks the window and gives each field the default input method or none,
// then applies the saved placement to the window (not to the main window
// "frmMain" nor the selection window "frmDataInfoSel"). Uses the framework
// object of the data module when one is set.
void PrepareForm(QWidget *control);
void PrepareForm(QWidget *control, TZelvorin *z);

// A field that refuses the input method answers Qt::ImEnabled with false,
// whatever its read-only state or attributes say later.
void SetNoInputMethod(QWidget *field, bool none);
bool RefusesInputMethod(const QWidget *field);

// Maximises the window or gives it the stored size and position; dialogs,
// tool and frameless windows keep theirs. For a window inside a
// multi-document area the placement applies to its frame.
void zv_SYS_Win_SetWinShowStateFromAbbInfo(QWidget *window, const TZelvorin::WinPlacementInfo &placement);

// Paints a grid's grouping panel: its colour, and the hint text unless a
// column is grouped; afterwards the panel takes the button-shadow colour.
QString GroupPanelHintText();
void DrawGroupPanelHint(QWidget *panel, QPainter &painter, const QRect &area, bool anyGrouped);

// The screen point at a corner of a button ("LEFT"/"RIGHT", "TOP"/"BOTTOM",
// any case); *ok is false for a control that is no button or picture.
QPoint PopupMenuPoint(QWidget *button, const QString &vertical, const QString &horizontal, bool *ok);
// Pops the menu up there; false (nothing shown) for other controls.
bool PopupMenuAtControl(QWidget *container, QWidget *button, const QString &vertical, const QString &horizontal,
                        QMenu *menu);

// Shows the record's photo in the picture box (made visible); returns the
// message of PhotoStore::ShowRecordPhoto.
QString ShowRecordPhoto(PhotoStore &store, PhotoRecord &rec, const QString &prefix, QLabel *box,
                        const QString &pathColumn, const QString &bytesColumn, const QString &keyColumn);

} // namespace zv
