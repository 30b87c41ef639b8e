#pragma once
#include <QDialog>
#include <QStringList>

class ExportTemplates;
class QComboBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class QRadioButton;

// "Excel - 导出模式及项目选择": the columns of a list's export, all ticked at
// first, the export mode, and the templates kept for the list (named column
// choices in "数据表导出模板"). The answer stays "CLOSE" unless the
// operator confirms with "确定(&O)" and at least one column ticked.
class TfrmExcelItem : public QDialog {
    Q_OBJECT
public:
    // templates may be null: the template group is then hidden. listName
    // names the list the templates belong to; table is the table it reads.
    TfrmExcelItem(const QStringList &captions, ExportTemplates *templates, const QString &listName,
                  const QString &table, QWidget *parent = nullptr);

    static QString ClosedAnswer() { return QStringLiteral("CLOSE"); }
    static QString ConfirmedAnswer() { return QStringLiteral("OK"); }
    static QString NothingChosenMessage() { return QStringLiteral("不能不选择任何导出项目,请选择您要导出的项目"); }
    static QString NoTemplateNameMessage() { return QStringLiteral("请输入导出模板的名称"); }

    const QString &answer() const { return m_answer; }
    QStringList checkedColumns() const;
    QStringList uncheckedColumns() const;
    // "导出到已存在的EXCEL文件中" chosen.
    bool existingFileMode() const;

    // Ticks exactly the given columns (others unticked; unknown names ignored).
    void applyColumns(const QStringList &columns);

    QRadioButton *RadioNew;
    QRadioButton *RadioExisting;
    QListWidget *ItemList;
    QPushButton *BtnAll;
    QPushButton *BtnNone;
    QPushButton *BtnInvert;
    QPushButton *BtnOk;
    QPushButton *BtnExit;
    QGroupBox *TemplateGroup;
    QComboBox *TemplateBox;
    QPushButton *BtnSaveTemplate;
    QPushButton *BtnDeleteTemplate;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setAll(int mode);   // 0 none, 1 all, 2 invert
    void confirm();
    void loadTemplateNames(const QString &select = QString());
    void applyTemplate(const QString &name);
    void saveTemplate();
    void deleteTemplate();
    int itemWidth() const;
    void fitGrid();

    ExportTemplates *m_templates;
    QString m_listName;
    QString m_table;
    QString m_answer = ClosedAnswer();
};
