/*
 * Lets the operator pick the background picture. The current choice is read from the
 * ZELVORIN/IMAGE entry through DM().Zelvorin1. Each picture that is chosen, or taken as the
 * default, is shown, written back to that entry and kept as the result. When the dialog finishes,
 * the result is emitted through pictureChosen if it is still a file. SetFileChooser can replace
 * the file dialog with a chooser function.
 */
#include "TfrmBackPic.h"

#include "core/MessageService.h"
#include "core/ui/GuardAction.h"
#include "framework/ui/FormServices.h"
#include "core/TDM.h"
#include "db/ZvError.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Empty by default, which makes choose use the Qt file dialog.
TfrmBackPic::FileChooser g_chooser;

QString IniImage()
{
    // A failed read gives an empty path, so the constructor falls back to the default picture.
    try {
        return DM().Zelvorin1.IniReadString(QStringLiteral("ZELVORIN"), QStringLiteral("IMAGE")).trimmed();
    } catch (const ZvError &) {
        return QString();
    }
}
} // namespace

QString TfrmBackPic::DefaultPicturePath()
{
    return DM().Zelvorin1.Sys_AppPath() + QStringLiteral("Param/definebackground.jpg");
}

void TfrmBackPic::SetFileChooser(FileChooser chooser) { g_chooser = std::move(chooser); }

TfrmBackPic::TfrmBackPic(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmBackPic"));
    setWindowTitle(QStringLiteral("背景图设置"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(400, 260);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setFrameShape(QFrame::StyledPanel);
    Image1->setStyleSheet(QStringLiteral("background:#f4f6f9; color:#8a9099"));
    Image1->setText(QStringLiteral("没有背景图"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);

    BtnChoose = new QPushButton(QStringLiteral("选择背景图"), this);
    BtnChoose->setObjectName(QStringLiteral("BtnChoose"));
    BtnDefault = new QPushButton(QStringLiteral("默认背景图"), this);
    BtnDefault->setObjectName(QStringLiteral("BtnDefault"));
    BtnExit = new QPushButton(QStringLiteral("退出设置"), this);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));

    auto *path = new QHBoxLayout;
    path->addWidget(new QLabel(QStringLiteral("图片路径："), this));
    path->addWidget(Edit1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnChoose);
    buttons->addWidget(BtnDefault);
    buttons->addWidget(BtnExit);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addWidget(Image1, 0, Qt::AlignHCenter);
    layout->addLayout(path);
    layout->addLayout(buttons);
    setFixedSize(sizeHint());

    connect(BtnChoose, &QPushButton::clicked, this, &TfrmBackPic::choose);
    connect(BtnDefault, &QPushButton::clicked, this, &TfrmBackPic::takeDefault);
    connect(BtnExit, &QPushButton::clicked, this, &TfrmBackPic::accept);
    // Runs on any close, accepted or rejected, but emits only a picture picked in this session
    // that still exists.
    connect(this, &QDialog::finished, this, [this] {
        if (!m_result.isEmpty() && QFileInfo(m_result).isFile()) emit pictureChosen(m_result);
    });

    const QString current = IniImage();
    // With no usable stored picture, the default is shown and stored. m_result stays empty, so
    // nothing is emitted unless the operator picks a picture.
    if (!current.isEmpty() && QFileInfo(current).isFile()) {
        showPicture(current);
    } else if (QFileInfo(DefaultPicturePath()).isFile()) {
        showPicture(DefaultPicturePath());
        storePath(DefaultPicturePath());
    }
}

bool TfrmBackPic::showPicture(const QString &path)
{
    QPixmap p;
    const bool ok = p.load(path);
    // Scaled to 4 pixels under the label's size so it stays inside the frame, keeping the
    // picture's proportions.
    if (ok) Image1->setPixmap(p.scaled(Image1->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else Image1->setText(QStringLiteral("该文件不是图片"));
    Edit1->setText(path);
    return ok;
}

void TfrmBackPic::storePath(const QString &path)
{
    zvui::GuardAction(this, [&] { DM().Zelvorin1.IniWriteString(QStringLiteral("ZELVORIN"), QStringLiteral("IMAGE"), path); });
}

void TfrmBackPic::choose()
{
    const QString title = QStringLiteral("选择背景图");
    const QString folder = QFileInfo(Edit1->text()).absolutePath();
    const QString file = g_chooser ? g_chooser(this, title, folder)
                                   : QFileDialog::getOpenFileName(this, title, folder,
                                                                  QStringLiteral("图片文件 (*.jpg *.jpeg *.png *.bmp *.gif)"));
    // A cancelled choice, or a file that does not load as a picture, is not stored and leaves the
    // result as it was.
    if (file.isEmpty() || !showPicture(file)) return;
    storePath(file);
    m_result = file;
}

void TfrmBackPic::takeDefault()
{
    const QString path = DefaultPicturePath();
    if (!QFileInfo(path).isFile()) {
        Messages().error(QStringLiteral("从系统的安装目录下面找不到该默认背景图，可能被移走了，设置不成功"));
        // The result is cleared, so a missing default emits nothing when the dialog closes.
        m_result.clear();
        return;
    }
    showPicture(path);
    storePath(path);
    m_result = path;
}

void TfrmBackPic::showEvent(QShowEvent *event)
{
    // Form preparation runs once, before the base class shows the dialog.
    if (!m_prepared) {
        m_prepared = true;
        zv::PrepareForm(this);
    }
    QDialog::showEvent(event);
}
