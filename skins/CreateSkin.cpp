#include "CreateSkin.h"

#include "Application.h"
#include "PictureControl.h"
#include "PictureFile.h"
#include "PlatformError.h"
#include "ui_CreateSkin.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QPainter>
#include <QStyle>

namespace
{

// Copies the side x side square whose top-left corner is at corner. The cut may start one pixel
// before the picture's left or top edge; such pixels take the colour of the edge pixel beside
// them, so no stripe appears.
QImage CopySquare(const QImage &picture, QPoint corner, int side)
{
    QImage square = picture.copy(QRect(corner, QSize(side, side)));
    for (int i = 0; i < side; ++i) {
        if (corner.x() < 0)
            square.setPixel(0, i, picture.pixel(0, corner.y() + i));
        if (corner.y() < 0)
            square.setPixel(i, 0, picture.pixel(corner.x() + i, 0));
    }
    return square;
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

    // Qt's own dialog, so that it runs inside the program like its other windows. A typed name
    // is taken as it stands, even when it names no file.
    OpenPictureDialog1 = new QFileDialog(this);
    OpenPictureDialog1->setObjectName(QStringLiteral("OpenPictureDialog1"));
    OpenPictureDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenPictureDialog1->setFileMode(QFileDialog::AnyFile);
    OpenPictureDialog1->setNameFilter(QStringLiteral("Bitmaps (*.bmp)"));

    // A preview of the selected file beside the list, scaled down to fit. A file that cannot be
    // read is shown as nothing: it is reported only once it is chosen.
    auto *preview = new PictureControl(OpenPictureDialog1);
    preview->setObjectName(QStringLiteral("PicturePreview"));
    preview->setMode(PictureControl::Fit);
    preview->setFixedWidth(160);
    if (auto *grid = qobject_cast<QGridLayout *>(OpenPictureDialog1->layout()))
        grid->addWidget(preview, 1, grid->columnCount(), 1, 1);
    connect(OpenPictureDialog1, &QFileDialog::currentChanged, preview,
            [preview](const QString &path) {
                QImage picture;
                if (QFileInfo(path).isFile()) {
                    try {
                        picture = ReadPicture(path);
                    } catch (const EPlatformError &) {
                    }
                }
                preview->setPicture(picture);
            });
    // The name field's completion list is a window of its own, which the dialog's closing
    // leaves on screen, where it would take the next click.
    connect(OpenPictureDialog1, &QDialog::finished, this, [this] {
        for (QCompleter *completer : OpenPictureDialog1->findChildren<QCompleter *>())
            completer->popup()->hide();
    });
}

TCreatSkin::~TCreatSkin() = default;

void TCreatSkin::BtnLoadPictureClick()
{
    // A cancelled dialog keeps the name it had, so the last file chosen is loaded again.
    if (Application::ExecModal(*OpenPictureDialog1) == QDialog::Accepted)
        FileName = OpenPictureDialog1->selectedFiles().value(0);
    if (FileName.isEmpty()) {
        close();
        return;
    }
    ui->InImage->LoadFromFile(FileName);
    ui->BtnNewSkinOK->setEnabled(true);
}

void TCreatSkin::BtnNewSkinOKClick()
{
    const QImage picture = ui->InImage->picture().convertToFormat(QImage::Format_RGB32);
    const int width = picture.width();
    const int height = picture.height();
    const int shorter = qMin(width, height);
    const int longer = qMax(width, height);
    if (shorter < 4) // the tiles would have no pixels
        throw EPlatformError(QStringLiteral("Картинка слишком мала для шкуры"));

    const QString name = FileName.mid(FileName.lastIndexOf(QLatin1Char('/')) + 1);
    const QString folder = StartDir + "/skin/" + name + "Skin/";
    // A folder that cannot be made shows as the first tile that cannot be saved; one that
    // exists already is written over.
    QDir().mkdir(folder);

    const int side = shorter / 4;
    const int offset = (longer - shorter) / 2 - 1;
    for (int n = 1; n <= 16; ++n) {
        const int row = (n - 1) / 4;
        const int column = (n - 1) % 4;
        const QPoint corner = width >= height ? QPoint(offset + column * side, row * side)
                                              : QPoint(column * side, offset + row * side);
        QImage OutImage = CopySquare(picture, corner, side); // the tile being made
        if (n == 16) {
            // The blank's marker: a black outline around a white square, 10 x 10 in all, in
            // the bottom-right corner.
            QPainter painter(&OutImage);
            painter.fillRect(QRect(side - 10, side - 10, 10, 10), Qt::black);
            painter.fillRect(QRect(side - 9, side - 9, 8, 8), Qt::white);
        }
        const QString tileFile = folder + QString::number(n) + ".bmp";
        if (!OutImage.save(tileFile, "BMP"))
            throw EPlatformError(QStringLiteral("Cannot create file %1").arg(tileFile));
    }
    close();
}

void TCreatSkin::BtnNewSkinCancelClick()
{
    close();
}
