#pragma once
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// The background dialog "背景图设置". Its result is the path of the picture
// chosen or taken as default (empty when none); the main window loads it.
class TfrmBackPic : public QDialog {
    Q_OBJECT
public:
    // Asks for a picture file (title, folder); empty when cancelled.
    using FileChooser = std::function<QString(QWidget *parent, const QString &title, const QString &folder)>;

    explicit TfrmBackPic(QWidget *parent = nullptr);

    // <home>Param/definebackground.jpg
    static QString DefaultPicturePath();
    // Replaces the file dialog (tests); empty restores it.
    static void SetFileChooser(FileChooser chooser);

    const QString &picturePath() const { return m_result; }

    QLabel *Image1;
    QLineEdit *Edit1;
    QPushButton *BtnChoose;    // "选择背景图"
    QPushButton *BtnDefault;   // "默认背景图"
    QPushButton *BtnExit;      // "退出设置"

signals:
    void pictureChosen(const QString &path);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool showPicture(const QString &path);
    void storePath(const QString &path);
    void choose();
    void takeDefault();

    QString m_result;
    bool m_prepared = false;
};
