#pragma once
#include <QDialog>

class QLabel;
class QProgressBar;

// The progress window "进程......" shown while a long operation runs.
class TfrmProgress : public QDialog {
    Q_OBJECT
public:
    explicit TfrmProgress(QWidget *parent = nullptr);
    static QString DefaultText() { return QStringLiteral("正在进行数据信息初始化．．．．．．"); }

    void setText(const QString &text);
    void setRange(int minimum, int maximum);
    // Sets the bar and lets the window repaint while the caller keeps working.
    void setValue(int value);

    QLabel *Label1;
    QProgressBar *ProgressBar1;
};
