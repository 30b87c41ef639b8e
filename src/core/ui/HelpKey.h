#pragma once
#include <QObject>
#include <QString>

class QWidget;

// Help for the window in front: its page in the home's Help folder, found
// by the window's class name (or the nearest class it derives from that has
// a page), else the contents page Help/index.html.
namespace HelpPages {

// The home's Help folder (ends with "/"); its shipped pages are written
// there on the first use in this run.
QString Folder();
// The window a widget belongs to as the operator sees it: the form inside
// a child window of the main window, or the dialog or main window itself.
QWidget *WindowOf(QWidget *w);
// The page for this window in the home's Help folder.
QString PageFor(const QWidget *window);
// Opens a page; says which file is missing or could not be opened.
void Open(const QString &path);

} // namespace HelpPages

// F1 anywhere in the program opens the page of the window in front, when
// neither the focused field, its window nor a shortcut takes F1 for its
// own use (the sale window's card reader, the member windows' password
// box keep their F1).
class HelpKeyFilter : public QObject {
    Q_OBJECT
public:
    // Installs the filter on the running application once.
    static void Install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    bool m_resending = false;
};
