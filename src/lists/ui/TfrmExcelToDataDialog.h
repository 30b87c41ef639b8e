#pragma once
#include "lists/SpreadsheetImport.h"
#include "spreadsheets/SheetReader.h"

#include <QDialog>
#include <functional>
#include <memory>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

// "数据导入": the file to import (typed, or picked with the button beside the
// field), its sheets ("工 作 表："), the auto-numbered columns ("自动编号：",
// shown only when the table has such columns), the identity columns
// ("标识项目：", the table's columns that may be imported, the window's
// candidates ticked) and the four modes. "导入(&O)" is enabled once a file
// was read; the dialog then closes with the choices, "退出(&E)" without.
class TfrmExcelToDataDialog : public QDialog {
    Q_OBJECT
public:
    // identityColumns: the table's columns that may be imported.
    TfrmExcelToDataDialog(const ImportRequest &request, const QStringList &identityColumns, QWidget *parent = nullptr);
    ~TfrmExcelToDataDialog() override;

    static QString UnreadableMessage() { return QStringLiteral("您所打开的EXCEL文件有误,不能识别"); }
    static QString NoSheetMessage() { return QStringLiteral("请选择您要导入的工作表"); }
    static QString NoIdentityMessage() { return QStringLiteral("请先选择您要作为识别的标识项目"); }
    static QStringList ModeCaptions();

    // The file picker of the button (a file dialog titled "选择要导入的EXCEL
    // 文件" unless another is set; null restores it). Returns the path, empty
    // when cancelled.
    using FileChooserFn = std::function<QString(QWidget *parent, const QString &defaultFormat)>;
    static void SetFileChooser(FileChooserFn chooser);

    // Reads the file and lists its sheets; false (message shown, import
    // disabled) when it cannot be read.
    bool loadFile(const QString &path);

    // The choices (after "导入(&O)").
    SheetReader &reader() { return *m_reader; }
    QVector<int> chosenSheets() const;
    QStringList chosenNumbered() const;
    QStringList chosenIdentity() const;
    ImportMode mode() const;

    QLineEdit *EditPath;
    QToolButton *BtnPath;
    QLabel *LabelSheets;
    QListWidget *SheetList;
    QLabel *LabelNumbered;
    QListWidget *NumberedList;
    QLabel *LabelIdentity;
    QListWidget *IdentityList;
    QRadioButton *Modes[4];
    QPushButton *BtnImport;
    QPushButton *BtnExit;

private:
    void pickFile();
    void confirm();
    void setAllSheets(int how);   // 0 none, 1 all, 2 invert

    std::unique_ptr<SheetReader> m_reader;
    QButtonGroup *m_modes;
    bool m_hasNumbered;
};
