#pragma once
#include <QDialog>
#include <QVector>
#include <functional>

class QCheckBox;
class QPushButton;
namespace zv { class DateBox; }

// "选择要清除的日期段:": the purge of old records. Two date boxes and one check
// box per data group; "清除(&D)" deletes the checked groups' records of the
// period and closes the window.
class TfrmDelTimes : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDelTimes(QWidget *parent = nullptr);

    zv::DateBox *DateFrom;   // "从"
    zv::DateBox *DateTo;     // "至"
    QVector<QCheckBox *> Groups;
    QPushButton *BtnDelete;  // "清除(&D)"
    QPushButton *BtnCancel;  // "取消(&C)"

    QCheckBox *group(const QString &caption) const;

private:
    void purge();
};
