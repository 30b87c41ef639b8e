// Record photos: copies stay inside <home>/Images whatever the key or the
// stored path says.
#include "db/ZvError.h"
#include "framework/PhotoStore.h"
#include "framework/ui/FormServices.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using zv::PhotoRecord;
using zv::PhotoStore;

namespace {
// Encodes a 4×3 image filled with one colour as PNG bytes. Tests that store a picture twice use
// another colour so the bytes can be told apart.
QByteArray pngBytes(QColor colour = Qt::red)
{
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// Creates any missing parent folders and returns path, or an empty string if the file cannot be
// opened. How many bytes were written is not checked.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return QString();
    f.write(bytes);
    return path;
}

// Every file below a folder, relative to it.
QStringList filesBelow(const QString &root)
{
    QStringList r;
    // Hidden and system files are listed too, so nothing the store writes can escape notice.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) r << QDir(root).relativeFilePath(it.next());
    // Sorted so that comparisons do not depend on the directory iteration order.
    r.sort();
    return r;
}

// A sandbox: <sandbox>/home is the program home, pictures come from
// <sandbox>/pictures; nothing may appear anywhere else in the sandbox.
struct Sandbox {
    // QTemporaryDir removes the whole sandbox when the Sandbox is destroyed.
    QTemporaryDir dir;
    QString root() const { return dir.path(); }
    // Ends in a slash, so callers append "Images" directly.
    QString home() const { return dir.path() + QStringLiteral("/home/"); }
    Sandbox() { QDir().mkpath(home()); }
    // Lists files outside home/Images/ and pictures/. An empty result means the store wrote
    // nowhere but its Images folder.
    QStringList outsideImages() const
    {
        QStringList r;
        for (const QString &f : filesBelow(root()))
            if (!f.startsWith(QLatin1String("home/Images/")) && !f.startsWith(QLatin1String("pictures/"))) r << f;
        return r;
    }
};
} // namespace

class TstPhotoStore : public QObject {
    Q_OBJECT
private slots:
    // Slashes, backslashes, colons, blanks and tabs each become an underscore, and dots stay, so
    // "C:\\pic\\a.jpg" gives "C__pic_a.jpg" and "../../etc/passwd" gives ".._.._etc_passwd". A
    // name that is only "." or "..", or is empty, gives an empty string.
    void safeFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << QStringLiteral("MEM00012jpeg") << QStringLiteral("MEM00012jpeg");
        QTest::newRow("Chinese") << QStringLiteral("张三.png") << QStringLiteral("张三.png");
        QTest::newRow("parent folders") << QStringLiteral("../../etc/passwd") << QStringLiteral(".._.._etc_passwd");
        QTest::newRow("absolute") << QStringLiteral("/tmp/x.jpg") << QStringLiteral("_tmp_x.jpg");
        QTest::newRow("backslashes and drive") << QStringLiteral("C:\\pic\\a.jpg") << QStringLiteral("C__pic_a.jpg");
        QTest::newRow("blanks and control") << QStringLiteral("a b\tc") << QStringLiteral("a_b_c");
        QTest::newRow("dot dot") << QStringLiteral("..") << QString();
        QTest::newRow("dot") << QStringLiteral(".") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void safeFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(PhotoStore::SafeFileName(name), safe);
    }

    // A copy is named prefix + SafeFileName of the trimmed key + extension, so " 00012 " becomes
    // 00012, and the prefix "../" is replaced the same way as the key (".._7.png"). When the key
    // column is DateTime, or is absent from the record, the name is G plus a 14-digit time stamp.
    void storeKeepsTheCopyInsideImages_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("keyColumn");
        QTest::addColumn<QVariant>("key");
        QTest::addColumn<QString>("picture");     // file name under <sandbox>/pictures
        QTest::addColumn<QString>("copyName");    // expected name in Images; "<time>" for the time stamp
        QTest::newRow("member photo .jpeg") << "MEM" << "编号" << QVariant("00012") << "face.jpeg" << "MEM00012jpeg";
        QTest::newRow("member photo .jpg") << "MEM" << "编号" << QVariant(" 00012 ") << "face.jpg" << "MEM00012.jpg";
        QTest::newRow("key climbing out") << "MEM" << "编号" << QVariant("../../../evil") << "a.png"
                                          << "MEM.._.._.._evil.png";
        QTest::newRow("absolute key") << "" << "编号" << QVariant("/tmp/evil") << "a.png" << "_tmp_evil.png";
        QTest::newRow("prefix climbing out") << "../" << "编号" << QVariant("7") << "a.png" << ".._7.png";
        QTest::newRow("key datetime") << "G" << "DateTime" << QVariant() << "a.png" << "<time>";
        QTest::newRow("key column missing") << "G" << "卡号" << QVariant() << "a.png" << "<time>";
    }
    void storeKeepsTheCopyInsideImages()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, keyColumn);
        QFETCH(QVariant, key);
        QFETCH(QString, picture);
        QFETCH(QString, copyName);
        Sandbox sb;
        const QByteArray bytes = pngBytes();
        const QString src = writeFile(sb.root() + QStringLiteral("/pictures/") + picture, bytes);
        PhotoStore store(sb.home());
        PhotoRecord rec;
        rec.state = PhotoRecord::State::Edit;
        // The key value is stored only under 编号. The "key column missing" row asks for 卡号, which
        // the record never holds.
        if (key.isValid()) rec.values.insert(QStringLiteral("编号"), key);
        // An empty return string means the store succeeded.
        QCOMPARE(store.StoreRecordPhoto(rec, prefix, src, "照片路径", "照片", keyColumn), QString());
        const QString copy = rec.values.value("照片路径").toString();
        QVERIFY(store.IsInsideImages(copy));
        // The copy's folder must be exactly imagesDir(), not a folder below or above it.
        QCOMPARE(QFileInfo(copy).absolutePath() + QLatin1Char('/'), QFileInfo(store.imagesDir()).absoluteFilePath());
        if (copyName == QLatin1String("<time>")) {
            QVERIFY(QRegularExpression(QStringLiteral("^G\\d{14}\\.png$")).match(QFileInfo(copy).fileName()).hasMatch());
        } else {
            QCOMPARE(QFileInfo(copy).fileName(), copyName);
        }
        QFile f(copy);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Both the copied file and the photo column must hold exactly the source bytes.
        QCOMPARE(f.readAll(), bytes);
        QCOMPARE(rec.values.value("照片").toByteArray(), bytes);
        QCOMPARE(sb.outsideImages(), QStringList());
    }

    // Without a key column, the path column gets the source path itself and nothing is copied into
    // Images.
    void storeWithoutKeyKeepsThePicturePath()
    {
        Sandbox sb;
        const QString src = writeFile(sb.root() + QStringLiteral("/pictures/p.png"), pngBytes());
        PhotoStore store(sb.home());
        PhotoRecord rec;
        rec.state = PhotoRecord::State::Insert;
        QCOMPARE(store.StoreRecordPhoto(rec, "X", src, "路径", "图", QString()), QString());
        QCOMPARE(rec.values.value("路径").toString(), src);
        QCOMPARE(filesBelow(sb.home() + QStringLiteral("Images")), QStringList());
    }

    // A missing picture file or a record in Browse state is refused with the message of the row.
    void storeRefusals_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing picture") << false << int(PhotoRecord::State::Edit) << QStringLiteral("该图片不存在");
        QTest::newRow("row only browsed") << true << int(PhotoRecord::State::Browse)
                                          << QStringLiteral("AdoQuery不在可编辑状态");
    }
    void storeRefusals()
    {
        QFETCH(bool, exists);
        QFETCH(int, state);
        QFETCH(QString, message);
        Sandbox sb;
        const QString src = sb.root() + QStringLiteral("/pictures/p.png");
        if (exists) writeFile(src, pngBytes());
        PhotoStore store(sb.home());
        PhotoRecord rec;
        rec.state = PhotoRecord::State(state);
        rec.values.insert("编号", "1");
        const QVariantMap before = rec.values;
        QCOMPARE(store.StoreRecordPhoto(rec, "M", src, "路径", "图", "编号"), message);
        // A refusal leaves every record value untouched and writes nothing under home.
        QCOMPARE(rec.values, before);
        QCOMPARE(filesBelow(sb.home()), QStringList());
    }

    // Storing the kept copy itself again must not lose it.
    void storingTheCopyAgainKeepsIt()
    {
        // The first store copies into Images. The second gets that copy as its own source, and
        // both the path and the file's bytes must stay as they were.
        Sandbox sb;
        const QByteArray bytes = pngBytes(Qt::blue);
        const QString src = writeFile(sb.root() + QStringLiteral("/pictures/p.png"), bytes);
        PhotoStore store(sb.home());
        PhotoRecord rec;
        rec.state = PhotoRecord::State::Edit;
        rec.values.insert("编号", "9");
        QCOMPARE(store.StoreRecordPhoto(rec, "M", src, "路径", "图", "编号"), QString());
        const QString copy = rec.values.value("路径").toString();
        QCOMPARE(store.StoreRecordPhoto(rec, "M", copy, "路径", "图", "编号"), QString());
        QCOMPARE(rec.values.value("路径").toString(), copy);
        QFile f(copy);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
    }

    // posts counts calls to rec.post, and stateAfter is the record state afterwards. When bytes
    // and a key exist but the stored path lies outside Images, the bytes are written to M1.png in
    // Images and the record is posted, except for a new row. Without a key, the last part of the
    // stored path is used, so "C:\\photos\\old.png" gives "Mold.png". A null path while browsing
    // switches the record to Edit without posting.
    void showRecordPhoto_data()
    {
        QTest::addColumn<QString>("case_");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shownName");   // file name read, empty: read from memory / none
        QTest::addColumn<int>("posts");
        QTest::addColumn<int>("stateAfter");
        const int B = int(PhotoRecord::State::Browse), E = int(PhotoRecord::State::Edit), I = int(PhotoRecord::State::Insert);
        QTest::newRow("copy in Images") << "inImages" << B << "" << "M1.png" << 0 << B;
        QTest::newRow("bytes, stored path elsewhere, key, browsed") << "escape" << B << "" << "M1.png" << 1 << B;
        QTest::newRow("bytes, stored path elsewhere, key, edited") << "escape" << E << "" << "M1.png" << 1 << E;
        QTest::newRow("bytes, stored path elsewhere, key, new row") << "escape" << I << "" << "M1.png" << 0 << I;
        QTest::newRow("bytes, Windows path, no key") << "windowsPath" << B << "" << "Mold.png" << 0 << B;
        QTest::newRow("bytes, path climbing out, no key") << "climbNoKey" << B << "" << "Mevil.png" << 0 << B;
        QTest::newRow("bytes that are no picture") << "notPicture" << B << "该文件不是图片" << "" << 1 << B;
        QTest::newRow("path only") << "pathOnly" << B << "只是保存路径" << "outside.png" << 0 << B;
        QTest::newRow("path only, no picture") << "pathOnlyNotPicture" << B << "该文件不是图片" << "" << 0 << B;
        QTest::newRow("nothing") << "nothing" << B << "数据库中没有照片" << "" << 0 << B;
        QTest::newRow("NULL path while browsing") << "nullPath" << B << "数据库中没有照片" << "" << 0 << E;
    }
    void showRecordPhoto()
    {
        QFETCH(QString, case_);
        QFETCH(int, state);
        QFETCH(QString, message);
        QFETCH(QString, shownName);
        QFETCH(int, posts);
        QFETCH(int, stateAfter);
        Sandbox sb;
        PhotoStore store(sb.home());
        QDir().mkpath(store.imagesDir());
        const QByteArray bytes = pngBytes(Qt::green);
        PhotoRecord rec;
        rec.state = PhotoRecord::State(state);
        rec.values.insert("编号", "1");
        int postCount = 0;
        // Counts posts instead of writing to a database.
        rec.post = [&](PhotoRecord &) { ++postCount; };
        QString key = QStringLiteral("编号");
        const QString outside = sb.root() + QStringLiteral("/pictures/outside.png");
        if (case_ == "inImages") {
            rec.values.insert("路径", writeFile(store.imagesDir() + "M1.png", bytes));
            rec.values.insert("图", bytes);
        } else if (case_ == "escape") {
            // Starts inside Images but climbs out through "..", so it counts as outside.
            rec.values.insert("路径", store.imagesDir() + "../../../../evil.png");
            rec.values.insert("图", bytes);
        } else if (case_ == "windowsPath") {
            rec.values.insert("路径", "C:\\photos\\old.png");
            rec.values.insert("图", bytes);
            key.clear();
        } else if (case_ == "climbNoKey") {
            rec.values.insert("路径", "../../../evil.png");
            rec.values.insert("图", bytes);
            key.clear();
        } else if (case_ == "notPicture") {
            rec.values.insert("路径", "x.png");
            rec.values.insert("图", QByteArray("not a picture"));
        } else if (case_ == "pathOnly") {
            rec.values.insert("路径", writeFile(outside, bytes));
        } else if (case_ == "pathOnlyNotPicture") {
            rec.values.insert("路径", writeFile(outside, "text"));
        } else if (case_ == "nothing") {
            rec.values.insert("路径", QString());
        } else if (case_ == "nullPath") {
            rec.values.insert("路径", QVariant());
        }
        QLabel box;
        // Hidden first, so that the check below shows ShowRecordPhoto makes the box visible in
        // every case.
        box.hide();
        const QString got = zv::ShowRecordPhoto(store, rec, "M", &box, "路径", "图", key);
        QCOMPARE(got, message);
        QVERIFY(!box.isHidden());
        // A pixmap is set only when there is no message or when the message says only the path is
        // stored.
        QCOMPARE(!box.pixmap().isNull(), message.isEmpty() || message == QStringLiteral("只是保存路径"));
        QCOMPARE(postCount, posts);
        QCOMPARE(int(rec.state), stateAfter);
        // The named file must exist in Images. For path only, the file shown lies outside Images
        // and is not copied.
        if (!shownName.isEmpty() && case_ != "pathOnly") {
            QVERIFY(QFileInfo::exists(store.imagesDir() + shownName));
        }
        // An escaping path is rewritten to the copy in Images.
        if (case_ == "escape") QCOMPARE(rec.values.value("路径").toString(), store.imagesDir() + "M1.png");
        // A null path is replaced by an empty string.
        if (case_ == "nullPath") QCOMPARE(rec.values.value("路径"), QVariant(QString()));
        // Nothing is ever written outside Images (the pictures folder holds
        // only what the test put there).
        QCOMPARE(sb.outsideImages(), QStringList());
    }
};

// Generates main(), which creates the application object and runs every private slot of
// TstPhotoStore.
QTEST_MAIN(TstPhotoStore)
#include "tst_photostore.moc"
