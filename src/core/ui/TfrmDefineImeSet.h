#pragma once
#include <QDialog>

class QComboBox;
class QPushButton;

// The default input method dialog "默认输入法": the first entry stands for
// the system's own default, then every input method the machine offers.
class TfrmDefineImeSet : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDefineImeSet(QWidget *parent = nullptr);

    QComboBox *ComboBox1;
    QPushButton *BtnSave;   // "保存(&A)"
    QPushButton *BtnExit;   // "退出(&C)"

protected:
    void showEvent(QShowEvent *event) override;

private:
    void save();
    bool m_prepared = false;
};
