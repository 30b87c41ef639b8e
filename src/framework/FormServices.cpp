/*
 * Holds the widget-free form helpers and a few TZelvorin members that use them. It looks up code
 * columns and no-input-method hint words in fixed lists, creates the program's subfolders, and
 * reads and writes the window placement in the WIN section of the ini.
 */
#include "FormServices.h"

#include "TZelvorin.h"

#include <QDir>
#include <QFileInfo>

namespace zv {

const QStringList &CodeColumnNames()
{
    // The list is built once, on the first call, and every later call returns the same object.
    static const QStringList names = [] {
        QStringList r;
        for (const char *n :
             {"编号", "工号", "员工编号", "员工工号", "人员编号", "人员工号", "客户编号", "供应商编号", "商品编号",
              "固定资产编号", "资产编号", "办公用品编号", "用品编号", "序号", "流水号", "卡号", "会员卡号", "客户会员卡号",
              "原卡号", "新卡号", "合同号", "合同编号", "保险单号", "保险号", "文号", "单号", "身份证", "身份证号",
              "员工身份证号", "证件号", "证件号码", "客户证件号", "客户证件号码", "车牌号码", "车牌号", "分类号",
              "联系电话", "电话", "传真号码", "单位电话", "家庭电话", "电子邮件", "电子邮箱", "邮箱", "邮政编码", "邮编",
              "手机号码", "手机号", "手机", "密码", "条形码", "商品条形码", "辅助条码", "商品辅助条码", "拼音简码",
              "商品拼音简码"})
            r << QString::fromUtf8(n);
        return r;
    }();
    return names;
}

bool IsCodeColumn(const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty()) return false;
    // The whole name must match, ignoring case, after trimming; a name that only contains a code
    // word does not count.
    for (const QString &c : CodeColumnNames())
        if (c.compare(n, Qt::CaseInsensitive) == 0) return true;
    return false;
}

const QStringList &NoImeHintWords()
{
    static const QStringList words{QStringLiteral("数字型"), QStringLiteral("日期型"), QStringLiteral("布尔型"),
                                   QStringLiteral("货币型"), QStringLiteral("OLE型"), QStringLiteral("非字符型")};
    return words;
}

bool IsNoImeHint(const QString &hint)
{
    // An empty hint trims to empty and matches nothing, because no word in the list is empty.
    const QString h = hint.trimmed();
    for (const QString &w : NoImeHintWords())
        if (w.compare(h, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool EnsureAppFolders(const QString &appPath)
{
    // The program folder itself is never created; only an existing directory gets its subfolders.
    if (appPath.trimmed().isEmpty() || !QFileInfo(appPath).isDir()) return false;
    QDir d(appPath);
    bool ok = true;
    // Putting mkpath before "&& ok" means each folder is still attempted after an earlier failure;
    // mkpath also succeeds when the folder already exists.
    for (const char *sub : {"Files", "Images", "PrintTemplate"}) ok = d.mkpath(QString::fromUtf8(sub)) && ok;
    return ok;
}

} // namespace zv

// --- Window placement and folders of the framework object -------------------

namespace {
const QString kWin = QStringLiteral("WIN");
}

// A width of zero or less resets the placement to a fixed maximised default and writes it straight
// back, so the next read finds a full WIN section.
void TZelvorin::zv_SYS_WIN_GetWinShowAbbInfo()
{
    const int width = IniReadInteger(kWin, QStringLiteral("WIDTH"));
    if (width <= 0) {
        WinPlacement = WinPlacementInfo{true, 1000, 800, 400, 140};
        zv_SYS_WIN_SetWinShowAbbInfo();
        return;
    }
    // A missing flag keeps its default (maximised).
    WinPlacement.autoMax = IniReadString(kWin, QStringLiteral("ISAUTOMAX")).trimmed().isEmpty()
                               ? true
                               : IniReadBool(kWin, QStringLiteral("ISAUTOMAX"));
    WinPlacement.width = width;
    WinPlacement.height = IniReadInteger(kWin, QStringLiteral("HEIGHT"));
    WinPlacement.left = IniReadInteger(kWin, QStringLiteral("LEFT"));
    WinPlacement.top = IniReadInteger(kWin, QStringLiteral("TOP"));
}

void TZelvorin::zv_SYS_WIN_SetWinShowAbbInfo()
{
    IniWriteBool(kWin, QStringLiteral("ISAUTOMAX"), WinPlacement.autoMax);
    IniWriteInteger(kWin, QStringLiteral("WIDTH"), WinPlacement.width);
    IniWriteInteger(kWin, QStringLiteral("HEIGHT"), WinPlacement.height);
    IniWriteInteger(kWin, QStringLiteral("LEFT"), WinPlacement.left);
    IniWriteInteger(kWin, QStringLiteral("TOP"), WinPlacement.top);
}

// Uses the program path held by the object.
bool TZelvorin::EnsureAppFolders() const { return zv::EnsureAppFolders(m_appPath); }

bool TZelvorin::IsCodeColumn(const QString &name) { return zv::IsCodeColumn(name); }
