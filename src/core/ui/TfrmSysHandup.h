#pragma once
#include <QDialog>
#include <QPoint>

class QLabel;
class QLineEdit;
class QPushButton;

// The lock screen "离开挂起": the operator sets a password and leaves; until
// the same password is typed again the dialog cannot be closed by any means.
// The password is held only while the dialog lives.
class TfrmSysHandup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSysHandup(QWidget *parent = nullptr);

    bool isLocked() const { return m_locked; }

    QLineEdit *E1;          // "密　　码："
    QLineEdit *E2;          // "确认密码："
    QLabel *Label2;         // label of E2
    QPushButton *BtnLock;   // "挂起(&U)", while locked "解锁(&D)"
    QPushButton *BtnCancel; // "取消(&C)"
    QLabel *Caption;        // the dialog's own title strip "离开挂起"

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lockOrUnlock();
    void lock();
    void unlock();

    bool m_locked = false;
    QString m_password;
    bool m_prepared = false;
    QPoint m_dragOffset;
    bool m_dragging = false;
};
