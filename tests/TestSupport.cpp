/*
 * Sets up a temporary game folder, runs the main window in it and works its skin creation window.
 * The StartFolder constructor writes tiles and sounds, enters the folder and sets Ready last,
 * which ShowGame requires. WriteHive, ReadHive and ForbidRecords work on the settings file under
 * the same temporary configuration folder. OpenCreationWindow gives the window that ChooseFile
 * then drives through its file dialog.
 */
#include "TestSupport.h"

#include "CreateSkin.h"
#include "MainForm.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

namespace
{
// Says on the test log why a set-up step failed; gives false for the helper to return.
bool SetUpFailed(const QString &why)
{
    qWarning("Set-up failed: %s", qPrintable(why));
    return false;
}
} // namespace

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // The flush brings out write errors that QFile's buffer would otherwise hide until the file
    // closes.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush())
        return SetUpFailed(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return true;
}

StartFolder::StartFolder() : OldCurrent(QDir::currentPath())
{
    if (!Start.isValid() || !Config.isValid()) {
        SetUpFailed(QStringLiteral("no temporary folder: %1").arg(Start.errorString()));
        return;
    }
    // This has to precede the making of the form in ShowGame, so that the program's settings path
    // can lead to the temporary folder. The variable stays set after the fixture is gone.
    qputenv("XDG_CONFIG_HOME", Config.path().toUtf8());
    if (!QDir(Start.path()).mkdir(QStringLiteral("skin"))) {
        SetUpFailed(QStringLiteral("cannot make %1/skin").arg(Start.path()));
        return;
    }
    for (int n = 1; n <= 16; ++n) {
        if (!WriteTile(Start.path() + "/skin", n, TileColour(n)))
            return;
    }
    if (!CopySounds(Start.path()))
        return;
    if (!QDir::setCurrent(Start.path())) {
        SetUpFailed(QStringLiteral("cannot enter %1").arg(Start.path()));
        return;
    }
    Ready = true;
}

StartFolder::~StartFolder()
{
    // Destroys the window while its start directory is still current; the temporary folders go
    // later, with the members.
    Game.reset();
    QDir::setCurrent(OldCurrent);
}

bool StartFolder::ShowGame()
{
    if (!Ready)
        return SetUpFailed(QStringLiteral("the start folder is not ready"));
    Game = std::make_unique<TForm1>();
    Game->show();
    if (!QTest::qWaitForWindowActive(Game.get()))
        return SetUpFailed(QStringLiteral("the main window never became active"));
    return true;
}

QString StartFolder::hivePath() const
{
    return Config.path() + "/sdvigunki/registry.reg";
}

QColor StartFolder::TileColour(int n)
{
    // For n from 1 to 16 each part stays within 0 to 255, and red alone tells the tiles apart:
    // tile 1 is (15, 242, 97), tile 16 is (240, 47, 16).
    return QColor(n * 15, 255 - n * 13, (n * 97) % 256);
}

bool StartFolder::WriteTile(const QString &folder, int n, QColor colour)
{
    QImage tile(20, 30, QImage::Format_RGB888);
    tile.fill(colour);
    const QString fileName = folder + "/" + QString::number(n) + ".bmp";
    return tile.save(fileName, "BMP") || SetUpFailed(QStringLiteral("cannot write ") + fileName);
}

bool StartFolder::CopySounds(const QString &instDir)
{
    if (!QDir().mkpath(instDir + "/sound"))
        return SetUpFailed(QStringLiteral("cannot make %1/sound").arg(instDir));
    for (const char *name : {"shh.wav", "truba.wav", "finish.wav"}) {
        const QString to = instDir + "/sound/" + name;
        // QFile::copy refuses an existing target, so instDir must not hold these sounds yet.
        if (!QFile::copy(QStringLiteral(BUILT_SOUNDS "/") + name, to))
            return SetUpFailed(QStringLiteral("cannot copy a sound to ") + to);
    }
    return true;
}

bool StartFolder::WriteHive(const QByteArray &text) const
{
    // WriteFile does not make folders, and QFile cannot create a file in one that is missing.
    if (!QDir().mkpath(Config.path() + "/sdvigunki"))
        return SetUpFailed(QStringLiteral("cannot make the settings folder"));
    return WriteFile(hivePath(), text);
}

QByteArray StartFolder::ReadHive() const
{
    QFile file(hivePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool StartFolder::ForbidRecords() const
{
    // Replaces the whole settings file, so anything stored there before is lost.
    return WriteHive("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n"
                     "\"Pos1Xod\"=dword:ffffffff\n\"Pos2Xod\"=dword:ffffffff\n"
                     "\"Pos3Xod\"=dword:ffffffff\n");
}

QPushButton *Button(const QWidget &window, const char *name)
{
    return window.findChild<QPushButton *>(name);
}

TCreatSkin *OpenCreationWindow(TForm1 &form)
{
    // Earlier creation windows may still be open as children of the form; comparing with this list
    // finds the new one. The result is null when the command adds none.
    const QList<TCreatSkin *> before = form.findChildren<TCreatSkin *>();
    form.findChild<QAction *>("N12")->trigger();
    for (TCreatSkin *window : form.findChildren<TCreatSkin *>()) {
        if (!before.contains(window))
            return window;
    }
    return nullptr;
}

bool ChooseFile(TCreatSkin *window, const QString &fileName)
{
    // The dialog is looked up before the click, so it must already exist as a child of the window.
    // A null window ends in the same failure.
    auto *dialog = window ? window->findChild<QFileDialog *>("OpenPictureDialog1") : nullptr;
    if (!dialog)
        return SetUpFailed(QStringLiteral("no picture dialog"));
    bool answered = false;
    // Queued before the click because the click does not return while the dialog's loop runs; the
    // timer fires inside that loop. The captured locals are still alive then.
    QTimer::singleShot(0, dialog, [&] {
        answered = dialog->isVisible();
        if (fileName.isEmpty()) {
            dialog->reject();
        } else {
            dialog->findChild<QLineEdit *>("fileNameEdit")->setText(fileName);
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
    QTest::mouseClick(Button(*window, "BtnLoadPicture"), Qt::LeftButton);
    // By now the dialog has closed, and answered tells whether it was visible when the timer
    // fired.
    return answered || SetUpFailed(QStringLiteral("the picture dialog never showed"));
}
