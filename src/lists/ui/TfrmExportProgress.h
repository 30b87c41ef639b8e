#pragma once
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The small window shown while a list is written to a file: a tool window
// 310 x 120 centred on its owner and above it, the text "正在进行数据导出操作,
// 请稍候......" and two bars that run together from 0 to rows + columns + 4,
// one step per row. "取消(&C)", Esc or closing the window asks the export to
// stop (cancelled()); the window stays until the export has cleaned up.
class TfrmExportProgress : public QDialog {
    Q_OBJECT
public:
    explicit TfrmExportProgress(QWidget *owner = nullptr);
    static QString Text() { return QStringLiteral("正在进行数据导出操作,请稍候......　　　"); }

    // Sets both bars' range for the rows and columns to write (rows -1: not
    // known; the bars then only show that work goes on), centres the window
    // on its owner and shows it (it paints at the first advance()).
    void start(qint64 rows, int columns);
    // Both bars to the rows written; lets the window repaint and the cancel
    // button through.
    void advance(qint64 done);
    // Both bars to their end.
    void complete();
    bool cancelled() const { return m_cancelled; }

    QLabel *Label1;
    QProgressBar *ProgressBar1;
    QProgressBar *ProgressBar2;
    QPushButton *CancelButton;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_cancelled = false;
    int m_extra = 0;   // columns + 4
};
