#pragma once
#include <QDialog>
#include <QStringList>
#include <functional>

class QListWidget;
class QPushButton;

// "系统初始化": the tables that may be emptied, each with a check box.
// "确定(&O)" hands the checked tables, in list order, to the run function;
// when it succeeds the result is "OK" and the window closes.
class TfrmSysDataInitialization : public QDialog {
    Q_OBJECT
public:
    // Empties the tables; false when it failed (the failure has been shown).
    using Run = std::function<bool(const QStringList &tables)>;

    TfrmSysDataInitialization(const QStringList &tables, const QStringList &unchecked, Run run, QWidget *parent = nullptr);

    QStringList checkedTables() const;
    const QString &result() const { return m_result; }

    QListWidget *List;
    QPushButton *BtnAll;      // "全选择(&Y)"
    QPushButton *BtnNone;     // "全不选(&N)"
    QPushButton *BtnInvert;   // "反选择(&B)"
    QPushButton *BtnOk;       // "确定(&O)"
    QPushButton *BtnCancel;   // "取消(&C)"

private:
    void setAll(int mode);
    void confirm();

    Run m_run;
    QString m_result;
};
