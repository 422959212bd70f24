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

StartFolder::StartFolder() : OldCurrent(QDir::currentPath())
{
    qputenv("XDG_CONFIG_HOME", Config.path().toUtf8());
    QDir(Start.path()).mkdir(QStringLiteral("skin"));
    for (int n = 1; n <= 16; ++n)
        WriteTile(Start.path() + "/skin", n, TileColour(n));
    CopySounds(Start.path());
    QDir::setCurrent(Start.path());
}

StartFolder::~StartFolder()
{
    Game.reset();
    QDir::setCurrent(OldCurrent);
}

TForm1 &StartFolder::ShowGame()
{
    Game = std::make_unique<TForm1>();
    Game->show();
    if (!QTest::qWaitForWindowActive(Game.get()))
        QTest::qFail("the main window never became active", __FILE__, __LINE__);
    return *Game;
}

QString StartFolder::hivePath() const
{
    return Config.path() + "/sdvigunki/registry.reg";
}

QColor StartFolder::TileColour(int n)
{
    return QColor(n * 15, 255 - n * 13, (n * 97) % 256);
}

void StartFolder::WriteTile(const QString &folder, int n, QColor colour)
{
    QImage tile(20, 30, QImage::Format_RGB888);
    tile.fill(colour);
    QVERIFY(tile.save(folder + "/" + QString::number(n) + ".bmp", "BMP"));
}

void StartFolder::CopySounds(const QString &instDir)
{
    QVERIFY(QDir().mkpath(instDir + "/sound"));
    for (const char *name : {"shh.wav", "truba.wav", "finish.wav"})
        QVERIFY(QFile::copy(QStringLiteral(BUILT_SOUNDS "/") + name, instDir + "/sound/" + name));
}

void StartFolder::WriteHive(const QByteArray &text) const
{
    QDir().mkpath(Config.path() + "/sdvigunki");
    QFile file(hivePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QByteArray StartFolder::ReadHive() const
{
    QFile file(hivePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void StartFolder::ForbidRecords() const
{
    WriteHive("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n"
              "\"Pos1Xod\"=dword:ffffffff\n\"Pos2Xod\"=dword:ffffffff\n"
              "\"Pos3Xod\"=dword:ffffffff\n");
}

void PlaceBlank(TForm1 &form, int e)
{
    int tile = 1;
    for (int c = 1; c <= 16; ++c)
        form.Board[c] = c == e ? 16 : tile++;
    form.EmptyCell = e;
    form.ShowBoard();
}

QPushButton *Button(const QWidget &window, const char *name)
{
    return window.findChild<QPushButton *>(name);
}

TCreatSkin *OpenCreationWindow(TForm1 &form)
{
    const QList<TCreatSkin *> before = form.findChildren<TCreatSkin *>();
    form.findChild<QAction *>("N12")->trigger();
    for (TCreatSkin *window : form.findChildren<TCreatSkin *>()) {
        if (!before.contains(window))
            return window;
    }
    return nullptr;
}

void ChooseFile(TCreatSkin *window, const QString &fileName)
{
    auto *dialog = window->findChild<QFileDialog *>("OpenPictureDialog1");
    QVERIFY(dialog);
    bool answered = false;
    QTimer::singleShot(0, dialog, [&] {
        answered = dialog->isVisible();
        if (fileName.isEmpty()) {
            dialog->reject();
        } else {
            dialog->findChild<QLineEdit *>("fileNameEdit")->setText(fileName);
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
    QTest::mouseClick(Button(*window, "BtnLoadPicture"), Qt::LeftButton);
    QVERIFY(answered);
}
