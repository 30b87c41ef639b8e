#pragma once
// Form services without widgets: which columns hold codes, which hint words
// keep the input method away from a field, and the program's folders. The
// window side (PrepareForm and its friends) is in framework/ui/FormServices.h.
#include <QString>
#include <QStringList>

namespace zv {

// The column names that hold codes, numbers or contact data (56 names).
const QStringList &CodeColumnNames();
// True when `name` (compared case-insensitively, whole name, trimmed) is a
// code column: such a column gets no input method even when it is text.
bool IsCodeColumn(const QString &name);

// The hint words that give a text box or drop-down no input method:
// "数字型", "日期型", "布尔型", "货币型", "OLE型", "非字符型".
const QStringList &NoImeHintWords();
bool IsNoImeHint(const QString &hint);

// Creates "Files", "Images" and "PrintTemplate" under the program folder
// when that folder is set and exists; false when one cannot be made.
bool EnsureAppFolders(const QString &appPath);

} // namespace zv
