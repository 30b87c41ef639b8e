#pragma once
#include <QWidget>

class QLabel;

// The picture viewer "照片信息": its client area takes the size of its picture;
// Esc closes it.
class TfrmPic : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPic(QWidget *parent = nullptr);
    void setPicture(const QPixmap &picture);
    // False when the file cannot be read as a picture.
    bool loadPicture(const QString &path);

    QLabel *Image1;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
