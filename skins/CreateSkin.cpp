#include "CreateSkin.h"

#include "FailureReport.h"
#include "ModalWindows.h"
#include "PictureControl.h"
#include "PictureFile.h"
#include "PlatformError.h"
#include "SkinWriting.h"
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

// Transparent pixels are drawn over the background colour, as the preview shows them, so that
// the tiles show the same and not the colour hidden under the transparency.
QImage OverBackground(const QImage &picture, const QColor &background)
{
    if (!picture.hasAlphaChannel())
        return picture.convertToFormat(QImage::Format_RGB32);
    QImage opaque(picture.size(), QImage::Format_RGB32);
    opaque.fill(background);
    QPainter(&opaque).drawImage(0, 0, picture);
    return opaque;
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
        connect(button, &QPushButton::clicked, this, Guarded(std::bind_front(click, this)));

    // Qt's own dialog, so that it runs inside the program like its other windows. A typed name
    // is taken as it stands, even when it names no file.
    OpenPictureDialog1 = new QFileDialog(this);
    OpenPictureDialog1->setObjectName(QStringLiteral("OpenPictureDialog1"));
    OpenPictureDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenPictureDialog1->setFileMode(QFileDialog::AnyFile);
    OpenPictureDialog1->setNameFilters({QStringLiteral("Рисунки (*.bmp *.jpg *.jpeg *.png *.gif)"),
                                        QStringLiteral("Точечные рисунки (*.bmp)"),
                                        QStringLiteral("Все файлы (*)")});

    // A preview of the selected file beside the list, scaled down to fit. A file that cannot be
    // read is shown as nothing: it is reported only once it is chosen.
    auto *preview = new PictureControl(OpenPictureDialog1);
    preview->setObjectName(QStringLiteral("PicturePreview"));
    preview->setMode(PictureControl::Fit);
    preview->setFixedWidth(160);
    if (auto *grid = qobject_cast<QGridLayout *>(OpenPictureDialog1->layout()))
        grid->addWidget(preview, 1, grid->columnCount(), 1, 1);
    const auto showPreview = [preview](const QString &path) {
        QImage picture;
        try {
            picture = ReadPicture(path);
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

TCreatSkin::~TCreatSkin() = default;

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
    ui->InImage->setPicture(
        OverBackground(ReadPicture(chosen, PhotoLimitMb), palette().color(QPalette::Window)));
    // Only once it is shown: the skin is named after the picture it is cut from.
    FileName = chosen;
    ui->BtnNewSkinOK->setEnabled(true);
}

void TCreatSkin::BtnNewSkinOKClick()
{
    const QString name = FileName.mid(FileName.lastIndexOf(QLatin1Char('/')) + 1);
    WriteSkin(ui->InImage->picture(), StartDir + "/skin/" + name + "Skin/");
    close();
}

void TCreatSkin::BtnNewSkinCancelClick()
{
    close();
}
