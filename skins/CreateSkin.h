#pragma once

#include <QDialog>
#include <memory>

class QFileDialog;
namespace Ui
{
class TCreatSkin;
}

// The skin creation window, not modal: the player opens a picture, sees it in the preview, and
// "OK" cuts a square of it into the sixteen tiles of a new skin folder under the start
// directory's skin folder. It is released when it closes.
class TCreatSkin : public QDialog
{
    Q_OBJECT

public:
    // New skins go under startDir + "/skin/".
    TCreatSkin(QWidget *parent, const QString &startDir);
    ~TCreatSkin() override;

    void BtnNewSkinOKClick();
    void BtnNewSkinCancelClick();
    void BtnLoadPictureClick();

private:
    // Full-size pictures held beside a new one only within the budget of one picture: the
    // windows give up theirs first, this one's before the others'.
    void MakeRoom(qint64 bytes);
    // What the windows' full-size pictures take together, in bytes.
    static qint64 HeldBytes();
    // Keeps only what the preview shows of the picture; a cut reads the file again.
    void GiveUpPicture();
    void ShowPicture(QImage picture);

    std::unique_ptr<Ui::TCreatSkin> ui;
    QFileDialog *OpenPictureDialog1;
    // The file of the picture shown, which names the skin; empty before the first.
    QString FileName;
    // Whether the preview holds only what it shows of the picture, no longer ready to cut.
    bool PictureGivenUp = false;
    QString StartDir;
};
