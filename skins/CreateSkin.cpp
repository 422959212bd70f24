#include "skins/CreateSkin.h"

#include "platform/FailureReport.h"
#include "platform/ModalWindows.h"
#include "platform/PlatformError.h"
#include "skins/PictureControl.h"
#include "skins/PictureFile.h"
#include "skins/SkinWriting.h"
#include "ui_CreateSkin.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <functional>

namespace
{

// The most memory the skin maker's pictures take together, the one being read included: that of
// one picture, so that the windows never hold two large ones at once.
constexpr qint64 PictureBudget = qint64(PhotoLimitMb) << 20;

// The open skin maker windows, in the order they were opened.
QList<TCreatSkin *> &Windows()
{
    static QList<TCreatSkin *> windows;
    return windows;
}

// Transparent pixels are drawn over the background colour, as the preview shows them, so that
// the tiles show the same and not the colour hidden under the transparency. The picture is
// changed where it lies, never held twice.
QImage OverBackground(QImage picture, const QColor &background)
{
    if (!picture.hasAlphaChannel()) {
        picture.convertTo(QImage::Format_RGB32);
        return picture;
    }
    picture.convertTo(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&picture);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        painter.fillRect(picture.rect(), background);
    }
    // Every pixel is opaque now, its colour premultiplied by nothing.
    picture.reinterpretAsFormat(QImage::Format_RGB32);
    return picture;
}

// The picture scaled down to fit size with its proportions kept, where it is larger: what a
// preview of that size shows of it.
QImage Fitted(const QImage &picture, QSize size)
{
    if (picture.width() <= size.width() && picture.height() <= size.height())
        return picture;
    return picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Qt's dialog takes a name holding double quotes for a list of quoted names and gives the first
// of them. A name, typed or picked, that stands for a file as it is, quotes and all, is that file.
QString ChosenFile(const QFileDialog &dialog)
{
    const QString chosen = dialog.selectedFiles().value(0);
    const auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!name || !name->text().contains(QLatin1Char('"')))
        return chosen;
    const QString asTyped = dialog.directory().absoluteFilePath(name->text());
    return QFileInfo::exists(asTyped) ? asTyped : chosen;
}

} // namespace

TCreatSkin::TCreatSkin(QWidget *parent, const QString &startDir)
    : QDialog(parent), ui(std::make_unique<Ui::TCreatSkin>()), StartDir(startDir)
{
    Windows().append(this);
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->BtnNewSkinCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    ui->BtnNewSkinOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    const std::pair<QPushButton *, void (TCreatSkin::*)()> buttons[] = {
        {ui->BtnNewSkinOK, &TCreatSkin::BtnNewSkinOKClick},
        {ui->BtnNewSkinCancel, &TCreatSkin::BtnNewSkinCancelClick},
        {ui->BtnLoadPicture, &TCreatSkin::BtnLoadPictureClick},
    };
    for (const auto &[button, click] : buttons)
        connect(button, &QPushButton::clicked, this,
                WindowCommand(this, std::bind_front(click, this)));

    // Qt's own dialog, so that it runs inside the program like its other windows. A typed name
    // is taken as it stands, even when it names no file.
    OpenPictureDialog1 = new QFileDialog(this);
    OpenPictureDialog1->setObjectName(QStringLiteral("OpenPictureDialog1"));
    OpenPictureDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenPictureDialog1->setFileMode(QFileDialog::AnyFile);
    OpenPictureDialog1->setNameFilters({tr("Рисунки (*.bmp *.jpg *.jpeg *.png *.gif)"),
                                        tr("Точечные рисунки (*.bmp)"), tr("Все файлы (*)")});

    // A preview of the selected file beside the list, scaled down to fit and kept so. A file that
    // cannot be read, or not beside the pictures the windows hold, is shown as nothing: it is
    // reported only once it is chosen.
    auto *preview = new PictureControl(OpenPictureDialog1);
    preview->setObjectName(QStringLiteral("PicturePreview"));
    preview->setMode(PictureControl::Fit);
    preview->setFixedWidth(160);
    if (auto *grid = qobject_cast<QGridLayout *>(OpenPictureDialog1->layout()))
        grid->addWidget(preview, 1, grid->columnCount(), 1, 1);
    const auto showPreview = [preview](const QString &path) {
        QImage picture;
        try {
            const auto room = [](qint64 bytes) {
                if (HeldBytes() + bytes > PictureBudget)
                    throw EPlatformError(QString());
            };
            picture = Fitted(ReadPicture(path, TileLimitMb, room),
                             preview->size() * preview->devicePixelRatioF());
        } catch (const EPlatformError &) {
        }
        preview->setPicture(picture);
    };
    connect(OpenPictureDialog1, &QFileDialog::currentChanged, preview, Guarded(showPreview));
    // The name field's completion list is a window of its own, which the dialog's closing
    // leaves on screen, where it would take the next click.
    const auto hideCompletion = [this] {
        for (QCompleter *completer : OpenPictureDialog1->findChildren<QCompleter *>())
            completer->popup()->hide();
    };
    connect(OpenPictureDialog1, &QDialog::finished, this, Guarded(hideCompletion));
}

TCreatSkin::~TCreatSkin()
{
    Windows().removeOne(this);
}

qint64 TCreatSkin::HeldBytes()
{
    qint64 held = 0;
    for (const TCreatSkin *window : Windows())
        held += window->PictureGivenUp ? 0 : window->ui->InImage->picture().sizeInBytes();
    return held;
}

void TCreatSkin::MakeRoom(qint64 bytes)
{
    QList<TCreatSkin *> windows = Windows();
    windows.move(windows.indexOf(this), 0);
    for (TCreatSkin *window : windows) {
        if (HeldBytes() + bytes <= PictureBudget)
            return;
        window->GiveUpPicture();
    }
}

void TCreatSkin::GiveUpPicture()
{
    const PictureControl &preview = *ui->InImage;
    if (PictureGivenUp || preview.picture().isNull())
        return;
    ui->InImage->setPicture(
        Fitted(preview.picture(), preview.size() * preview.devicePixelRatioF()));
    PictureGivenUp = true;
}

void TCreatSkin::ShowPicture(QImage picture)
{
    ui->InImage->setPicture(OverBackground(std::move(picture), palette().color(QPalette::Window)));
    PictureGivenUp = false;
}

void TCreatSkin::BtnLoadPictureClick()
{
    // A cancelled dialog keeps the name it had, so the picture shown is loaded again.
    QString chosen = FileName;
    if (ExecModal(*OpenPictureDialog1) == QDialog::Accepted)
        chosen = ChosenFile(*OpenPictureDialog1);
    if (chosen.isEmpty()) {
        close();
        return;
    }
    // The picture shown stays until the new one is read, unless the two would not fit together:
    // then only what its preview shows of it stays, with its name.
    ShowPicture(ReadPicture(chosen, PhotoLimitMb, [this](qint64 bytes) { MakeRoom(bytes); }));
    // Only once it is shown: the skin is named after the picture it is cut from.
    FileName = chosen;
    ui->BtnNewSkinOK->setEnabled(true);
}

void TCreatSkin::BtnNewSkinOKClick()
{
    // Given up for another picture that did not come: the file is read again.
    if (PictureGivenUp)
        ShowPicture(ReadPicture(FileName, PhotoLimitMb, [this](qint64 bytes) { MakeRoom(bytes); }));
    const QString name = FileName.mid(FileName.lastIndexOf(QLatin1Char('/')) + 1);
    WriteSkin(ui->InImage->picture(), StartDir + "/skin/" + name + "Skin/");
    close();
}

void TCreatSkin::BtnNewSkinCancelClick()
{
    close();
}
