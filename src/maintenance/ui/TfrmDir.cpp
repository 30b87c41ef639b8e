/*
 * A modal folder chooser over a QFileSystemModel that lists only directories. The constructor and
 * the quick buttons call setRoot, which re-roots the tree and writes that folder into the path
 * box. A click on a folder copies its path into the box. confirm() then validates whatever the box
 * holds, stores it in m_path and accepts. Choose() wraps the round trip and returns m_path, or an
 * empty string on cancel.
 */
#include "TfrmDir.h"

#include "core/MessageService.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeView>
#include <QVBoxLayout>

#include <unistd.h>

namespace {
// Appends a slash only when one is missing, so "/home/a" and "/home/a/" both give "/home/a/".
QString withSlash(QString p)
{
    if (!p.endsWith(QLatin1Char('/'))) p += QLatin1Char('/');
    return p;
}

// Network shares as the desktop mounts them, else the usual mount folder.
QString networkFolder()
{
    // The per-user runtime folder is keyed by the numeric user id: a uid of 1000 gives
    // "/run/user/1000/gvfs".
    const QString gvfs = QStringLiteral("/run/user/%1/gvfs").arg(getuid());
    if (QFileInfo(gvfs).isDir()) return gvfs;
    // Falls back to the filesystem root when neither the desktop's folder nor /mnt exists.
    return QFileInfo(QStringLiteral("/mnt")).isDir() ? QStringLiteral("/mnt") : QDir::rootPath();
}
} // namespace

TfrmDir::TfrmDir(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmDir"));
    setWindowTitle(QStringLiteral("备份文件保存路径"));
    auto quick = [this](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    BtnDesktop = quick(QStringLiteral("桌面"), "BtnDesktop");
    BtnDocuments = quick(QStringLiteral("我的文档"), "BtnDocuments");
    BtnComputer = quick(QStringLiteral("我的电脑"), "BtnComputer");
    BtnNetwork = quick(QStringLiteral("网上邻居"), "BtnNetwork");

    m_model = new QFileSystemModel(this);
    // Only folders are listed, and "." and ".." are filtered out, so the tree has no self or
    // parent entries.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_model->setRootPath(QDir::rootPath());
    Tree = new QTreeView(this);
    Tree->setObjectName(QStringLiteral("Tree"));
    Tree->setModel(m_model);
    // Keeps only the name column; every column from index 1 up (size, type, date) is hidden.
    for (int c = 1; c < m_model->columnCount(); ++c) Tree->hideColumn(c);
    Tree->header()->hide();

    auto *label = new QLabel(QStringLiteral("路径名(&N)："), this);
    PathEdit = new QLineEdit(this);
    PathEdit->setObjectName(QStringLiteral("PathEdit"));
    label->setBuddy(PathEdit);
    BtnOpen = new QPushButton(QStringLiteral("打开(&O)"), this);
    BtnOpen->setObjectName(QStringLiteral("BtnOpen"));
    // The open button is the dialog's default, which is why every other button turns autoDefault
    // off: Enter must confirm rather than press whichever quick button has focus.
    BtnOpen->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setAutoDefault(false);

    auto *quickRow = new QHBoxLayout;
    for (QPushButton *b : {BtnDesktop, BtnDocuments, BtnComputer, BtnNetwork}) quickRow->addWidget(b);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(label);
    pathRow->addWidget(PathEdit, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOpen);
    buttons->addWidget(BtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(quickRow);
    layout->addWidget(Tree, 1);
    layout->addLayout(pathRow);
    layout->addLayout(buttons);
    resize(460, 480);

    connect(BtnDesktop, &QPushButton::clicked, this,
            [this] { setRoot(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)); });
    connect(BtnDocuments, &QPushButton::clicked, this,
            [this] { setRoot(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)); });
    connect(BtnComputer, &QPushButton::clicked, this, [this] { setRoot(QDir::rootPath()); });
    connect(BtnNetwork, &QPushButton::clicked, this, [this] { setRoot(networkFolder()); });
    // A single click only fills the path box; activated (a double click, or Enter on an item)
    // fills it and confirms at once.
    connect(Tree, &QTreeView::clicked, this, [this](const QModelIndex &i) { PathEdit->setText(withSlash(m_model->filePath(i))); });
    connect(Tree, &QTreeView::activated, this, [this](const QModelIndex &i) {
        PathEdit->setText(withSlash(m_model->filePath(i)));
        confirm();
    });
    connect(BtnOpen, &QPushButton::clicked, this, &TfrmDir::confirm);
    // Enter in the path box presses "打开(&O)", the default button.
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Starts at the home folder; Choose may re-root to its start folder afterwards.
    setRoot(QDir::homePath());
}

void TfrmDir::setRoot(const QString &folder)
{
    // A folder that does not exist falls back to the home folder, so the tree never gets an
    // invalid root index. An empty writable location is one such folder.
    const QString f = QFileInfo(folder).isDir() ? folder : QDir::homePath();
    Tree->setRootIndex(m_model->index(f));
    // cleanPath removes "." and ".." parts and doubled slashes before the slash is added:
    // "/home/a/../b" gives "/home/b/".
    PathEdit->setText(withSlash(QDir::cleanPath(f)));
}

void TfrmDir::confirm()
{
    // Surrounding spaces are dropped before checking, so " /tmp " is accepted as "/tmp/".
    const QString typed = PathEdit->text().trimmed();
    // An absolute path of a folder that exists.
    if (typed.isEmpty() || !QDir::isAbsolutePath(typed) || !QFileInfo(typed).isDir()) {
        Messages().error(WrongPathMessage());
        PathEdit->setFocus();
        PathEdit->selectAll();
        return;
    }
    // m_path is stored in the same normalized, slash-ended form that setRoot writes, so a caller
    // can append a file name directly.
    m_path = withSlash(QDir::cleanPath(typed));
    accept();
}

QString TfrmDir::Choose(QWidget *parent, const QString &start)
{
    TfrmDir w(parent);
    if (!start.isEmpty()) w.setRoot(start);
    // A rejected dialog gives an empty string. exec() returns only after the window closes, so
    // path() is read after the choice is made.
    if (w.exec() != QDialog::Accepted) return QString();
    return w.path();
}
