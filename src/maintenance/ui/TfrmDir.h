#pragma once
#include <QDialog>

class QFileSystemModel;
class QLineEdit;
class QPushButton;
class QTreeView;

// "备份文件保存路径": chooses a folder. The quick buttons set the root of the
// folder tree; a click on a folder puts its path (ending in "/") into
// "路径名(&N)："; a double click or Enter confirms. "打开(&O)" accepts only a
// folder that exists ("路径有误，请您重新选择或输入" otherwise); "取消(&C)"
// gives an empty path.
class TfrmDir : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDir(QWidget *parent = nullptr);

    // Shows the window modally; the chosen folder ending in "/", or empty.
    static QString Choose(QWidget *parent = nullptr, const QString &start = QString());
    static QString WrongPathMessage() { return QStringLiteral("路径有误，请您重新选择或输入"); }

    const QString &path() const { return m_path; }
    void setRoot(const QString &folder);

    QPushButton *BtnDesktop;    // "桌面"
    QPushButton *BtnDocuments;  // "我的文档"
    QPushButton *BtnComputer;   // "我的电脑"
    QPushButton *BtnNetwork;    // "网上邻居"
    QTreeView *Tree;
    QLineEdit *PathEdit;        // "路径名(&N)："
    QPushButton *BtnOpen;       // "打开(&O)"
    QPushButton *BtnCancel;     // "取消(&C)"

private:
    void confirm();

    QFileSystemModel *m_model;
    QString m_path;
};
