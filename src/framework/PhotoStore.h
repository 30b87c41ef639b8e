#pragma once
// A record's photo: the picture file's path in one column, its bytes in
// another, and a key column that names the copy kept under <home>/Images/.
// Copies are only ever written inside that folder: their names are reduced
// to safe characters, so a key or a stored path can never lead elsewhere.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace zv {

// The edit buffer of the record that owns the photo.
struct PhotoRecord {
    enum class State { Browse, Edit, Insert };
    State state = State::Browse;
    bool hasRow = true;
    QVariantMap values;                       // column -> value (NULL: an invalid or null QVariant)
    std::function<void(PhotoRecord &)> post;  // stores the row; may raise ZvError
};

class PhotoStore {
public:
    explicit PhotoStore(const QString &appPath);

    const QString &appPath() const { return m_appPath; }
    // <home>/Images/
    QString imagesDir() const;

    // A file name made of letters, digits, "-", "_" and "." only; every other
    // character (path separators, ":", blanks, control characters) becomes
    // "_". Empty when nothing usable remains (also for "." and "..").
    static QString SafeFileName(const QString &name);
    // The last part of a stored path, separated by "/" or "\".
    static QString LastPathPart(const QString &path);
    // <home>/Images/ + the safe form of `fileName`; when no safe name remains
    // the current time ("yyyyMMddhhmmss") is used instead.
    QString ImagePath(const QString &fileName) const;
    // True when `path` names something inside <home>/Images/ (after
    // resolving "..", symbolic links and relative parts).
    bool IsInsideImages(const QString &path) const;

    // Puts the picture's bytes and path into the record and keeps a copy
    // under Images named prefix + key + the last four characters of the
    // picture's file name. Returns the message: empty on success,
    // "该图片不存在" or "AdoQuery不在可编辑状态" (nothing changed).
    QString StoreRecordPhoto(PhotoRecord &rec, const QString &prefix, const QString &pictureFile,
                             const QString &pathColumn, const QString &bytesColumn, const QString &keyColumn);

    struct Shown {
        QImage image;       // null when nothing is shown
        QString file;       // the file the picture was read from (empty when from memory)
        QString message;    // "", "只是保存路径", "该文件不是图片", "数据库中没有照片"
    };
    // Finds or rebuilds the picture file of the record and reads it.
    Shown ShowRecordPhoto(PhotoRecord &rec, const QString &prefix, const QString &pathColumn,
                          const QString &bytesColumn, const QString &keyColumn);

private:
    QString keyValue(const PhotoRecord &rec, const QString &keyColumn) const;
    bool writeBytes(const QString &path, const QByteArray &bytes) const;

    QString m_appPath;
};

} // namespace zv
