/*
 * Keeps a record's photo as bytes in one column and a path in another, with a copy of the picture
 * under the application's Images folder. StoreRecordPhoto reads a picture file into the record
 * and, when a key column is given, writes a copy named prefix + key value + the file's last four
 * characters. ShowRecordPhoto later finds that copy, rebuilds it from the stored bytes when it is
 * missing, and loads the image. Every write goes through writeBytes, which refuses any path that
 * IsInsideImages rejects, and ImagePath reduces each name with SafeFileName first.
 */
#include "PhotoStore.h"

#include "FormServices.h"
#include "db/ZvError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zv {

namespace {
QString nowStamp() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")); }

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

// The canonical form of a path that may not exist yet: its existing folder
// resolved, the rest appended.
QString resolved(const QString &path)
{
    // The path is made absolute and cleaned first, so "Images/../x.jpg" becomes a file beside
    // Images before any folder check.
    const QFileInfo fi(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // canonicalFilePath resolves symbolic links but is empty for a missing path. So a file not
    // written yet has only its folder resolved, and a missing folder leaves the cleaned path
    // unresolved.
    if (fi.exists()) return fi.canonicalFilePath();
    const QString dir = QFileInfo(fi.absolutePath()).canonicalFilePath();
    if (dir.isEmpty()) return fi.absoluteFilePath();
    return dir + QLatin1Char('/') + fi.fileName();
}
} // namespace

PhotoStore::PhotoStore(const QString &appPath) : m_appPath(appPath)
{
    if (!m_appPath.isEmpty() && !m_appPath.endsWith(QLatin1Char('/'))) m_appPath += QLatin1Char('/');
}

QString PhotoStore::imagesDir() const { return m_appPath + QStringLiteral("Images/"); }

QString PhotoStore::SafeFileName(const QString &name)
{
    QString r;
    r.reserve(name.size());
    // Unicode letters and digits pass, Chinese characters included; e.g. "a/b c.jpg" becomes
    // "a_b_c.jpg".
    for (const QChar c : name) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.'))
            r += c;
        else
            r += QLatin1Char('_');
    }
    // Keep names well inside the file system's limit (bytes, not characters),
    // with their ending, which carries the picture's kind.
    if (r.size() > 80) r = r.left(70) + r.right(10);
    // An empty name, or one of dots only such as "..", gives an empty result, and ImagePath then
    // falls back to a time stamp.
    bool onlyDots = true;
    for (const QChar c : r)
        if (c != QLatin1Char('.')) onlyDots = false;
    return onlyDots ? QString() : r;
}

QString PhotoStore::LastPathPart(const QString &path)
{
    // lastIndexOf gives -1 when neither separator occurs, so mid(0) keeps the whole text;
    // "C:\pics\a.jpg" gives "a.jpg".
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString PhotoStore::ImagePath(const QString &fileName) const
{
    QString safe = SafeFileName(fileName);
    if (safe.isEmpty()) safe = nowStamp();
    return imagesDir() + safe;
}

bool PhotoStore::IsInsideImages(const QString &path) const
{
    if (path.trimmed().isEmpty() || m_appPath.isEmpty()) return false;
    // This is empty while Images does not exist, so nothing counts as inside it then.
    const QString images = QFileInfo(imagesDir()).canonicalFilePath();
    if (images.isEmpty()) return false;
    // The added "/" keeps a sibling such as "Images2/x" from matching, and it leaves out the
    // folder itself.
    return resolved(path).startsWith(images + QLatin1Char('/'));
}

QString PhotoStore::keyValue(const PhotoRecord &rec, const QString &keyColumn) const
{
    // A "datetime" key, or a column absent from the record, gives the current time stamp. A NULL
    // key value gives an empty key, so the name is just the prefix plus the ending.
    if (keyColumn.trimmed().compare(QLatin1String("datetime"), Qt::CaseInsensitive) == 0
        || !rec.values.contains(keyColumn))
        return nowStamp();
    const QVariant v = rec.values.value(keyColumn);
    return isNull(v) ? QString() : v.toString().trimmed();
}

bool PhotoStore::writeBytes(const QString &path, const QByteArray &bytes) const
{
    // Only ever inside Images; the temporary file replaces an older copy
    // in one step.
    if (!IsInsideImages(path)) return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // A short write discards the temporary file and leaves any older copy in place; commit renames
    // the temporary file over the target.
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

QString PhotoStore::StoreRecordPhoto(PhotoRecord &rec, const QString &prefix, const QString &pictureFile,
                                     const QString &pathColumn, const QString &bytesColumn, const QString &keyColumn)
{
    if (!QFileInfo(pictureFile).isFile()) return QStringLiteral("该图片不存在");
    if (!rec.hasRow || rec.state == PhotoRecord::State::Browse) return QStringLiteral("AdoQuery不在可编辑状态");
    QFile src(pictureFile);
    if (!src.open(QIODevice::ReadOnly)) return QStringLiteral("该图片不存在");
    const QByteArray bytes = src.readAll();
    src.close();

    QString path = pictureFile;
    if (!keyColumn.trimmed().isEmpty()) {
        EnsureAppFolders(m_appPath);
        const QString name =
            prefix.trimmed() + keyValue(rec, keyColumn) + QFileInfo(pictureFile).fileName().right(4);
        const QString copy = ImagePath(name);
        // Storing the copy itself again must not delete it first.
        if (resolved(copy) != resolved(pictureFile) && !writeBytes(copy, bytes))
            throw ZvError(QStringLiteral("图片文件不能写入: ") + copy);
        path = copy;
    }
    // Both columns are filled only after the copy is written, so a thrown ZvError leaves the
    // record unchanged.
    rec.values.insert(bytesColumn, bytes);
    rec.values.insert(pathColumn, path);
    return QString();
}

PhotoStore::Shown PhotoStore::ShowRecordPhoto(PhotoRecord &rec, const QString &prefix, const QString &pathColumn,
                                              const QString &bytesColumn, const QString &keyColumn)
{
    EnsureAppFolders(m_appPath);
    // A NULL path on a present row becomes an empty string, and that puts a browsed row into edit.
    if (rec.hasRow && isNull(rec.values.value(pathColumn))) {
        if (rec.state == PhotoRecord::State::Browse) rec.state = PhotoRecord::State::Edit;
        rec.values.insert(pathColumn, QString());
    }

    Shown shown;
    const QVariant bytesValue = rec.values.value(bytesColumn);
    const QByteArray bytes = isNull(bytesValue) ? QByteArray() : bytesValue.toByteArray();
    const QString stored = rec.values.value(pathColumn).toString();

    if (rec.hasRow && !bytes.isEmpty() && !stored.isEmpty()) {
        QString file;
        // A stored path outside Images is never read here; the bytes are written to a copy
        // instead.
        if (QFileInfo(stored).isFile() && IsInsideImages(stored)) {
            file = stored;
        } else if (!keyColumn.trimmed().isEmpty()) {
            const QString target = ImagePath(prefix.trimmed() + keyValue(rec, keyColumn) + stored.right(4));
            if (writeBytes(target, bytes)) {
                file = target;
                rec.values.insert(pathColumn, target);
                // An edited row is stored and stays in edit; a browsed row is
                // edited and stored; a new row only takes the value.
                if (rec.state != PhotoRecord::State::Insert && rec.post) rec.post(rec);
            }
        } else if (QFileInfo(imagesDir()).isDir()) {
            // Without a key column the copy is named from the stored path's last part, and the
            // record keeps its old path.
            const QString target = ImagePath(prefix.trimmed() + LastPathPart(stored));
            if (writeBytes(target, bytes)) file = target;
        }
        // Without a copy on disk the picture is read from the stored bytes.
        const bool ok = file.isEmpty() ? shown.image.loadFromData(bytes) : shown.image.load(file);
        if (!ok) {
            shown.image = QImage();
            shown.message = QStringLiteral("该文件不是图片");
        } else {
            shown.file = file;
        }
        return shown;
    }
    if (!stored.isEmpty() && QFileInfo(stored).isFile()) {
        if (shown.image.load(stored)) {
            shown.file = stored;
            shown.message = QStringLiteral("只是保存路径");
        } else {
            shown.image = QImage();
            shown.message = QStringLiteral("该文件不是图片");
        }
        return shown;
    }
    shown.message = QStringLiteral("数据库中没有照片");
    return shown;
}

} // namespace zv
