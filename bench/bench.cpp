// In-process benchmarks of the real main window on the offscreen platform: start-up, a new game
// and a move with the default skin and a large one, and cutting a large picture into a skin.
// Run by bench/run.sh, which sets BENCH_DATA (the built data folder), BENCH_LARGE_SKIN (a skin
// folder of 1000 x 1000 tiles, ending with "/"), BENCH_PHOTO (a 6000 x 4000 bitmap) and
// BENCH_JPEG (an 8000 x 6000 JPEG, a phone photo), BENCH_PROGRESSIVE (an 11585 x 11585
// progressive JPEG, whose decoder holds all its coefficients), BENCH_LARGEST (a 10800 x 10800
// JPEG, about the largest picture the skin maker takes), BENCH_LONG_SOUND (a 1 GB wave) and
// BENCH_CHANNELS_SOUND (1 MB of 255 channels of 24 bits in blocks of 1 byte).

#include "Application.h"
#include "CreateSkin.h"
#include "MainForm.h"
#include "MediaPlayer.h"
#include "PictureControl.h"
#include "PictureFile.h"
#include "PlatformError.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace
{

void CopyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QString &name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + "/" + name, to + "/" + name);
}

// The main window shown with its board painted; skin names another skin folder than the
// default one.
std::unique_ptr<TForm1> ShownWindow(const QString &skin = QString())
{
    auto form = std::make_unique<TForm1>();
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get()))
        qFatal("The main window did not become active");
    if (!skin.isEmpty()) {
        form->SkinPath = skin;
        form->ShowBoard();
    }
    form->repaint();
    return form;
}

QString LargeSkin()
{
    return qEnvironmentVariable("BENCH_LARGE_SKIN");
}

void StartUp(benchmark::State &state)
{
    for (auto _ : state) {
        auto form = std::make_unique<TForm1>();
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            state.SkipWithError("The main window was not shown");
        form->repaint();
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}

// N2Click with the whole shuffle, then the board painted.
void NewGame(benchmark::State &state, const QString &skin)
{
    auto form = ShownWindow(skin);
    for (auto _ : state) {
        form->N2Click();
        form->repaint();
    }
}

// A key press through the window to both cells painted again; the tile goes to and fro.
void OneMove(benchmark::State &state, const QString &skin)
{
    auto form = ShownWindow(skin);
    form->N2Click();
    form->repaint();
    const int movesBefore = form->MoveCount();
    for (auto _ : state) {
        const int blank = form->EmptyCell();
        const bool left = blank % 4 != 0;
        QTest::keyClick(form->windowHandle(), left ? Qt::Key_Left : Qt::Key_Right);
        form->Cell(blank)->repaint();
        form->Cell(left ? blank + 1 : blank - 1)->repaint();
    }
    if (form->MoveCount() - movesBefore != int(state.iterations()) || form->GameActive() != 1)
        state.SkipWithError("the keys did not move the tiles as expected");
}

// The skin creation window's "OK" on the picture that the environment variable names; with load,
// reading the picture too, which is the work ImageMagick does for the same tiles.
void CutSkin(benchmark::State &state, const char *picture, bool load)
{
    auto form = ShownWindow();
    const QString photo = qEnvironmentVariable(picture);
    for (auto _ : state) {
        state.PauseTiming();
        QPointer<TCreatSkin> creation = new TCreatSkin(form.get(), QDir::currentPath());
        auto *preview = creation->findChild<PictureControl *>(QStringLiteral("InImage"));
        if (!load)
            preview->setPicture(ReadPicture(photo, PhotoLimitMb));
        state.ResumeTiming();
        if (load) {
            // A picture refused as too large is timed up to its refusal.
            try {
                preview->setPicture(ReadPicture(photo, PhotoLimitMb));
            } catch (const EPlatformError &e) {
                state.SetLabel(e.text().toStdString());
                delete creation;
                continue;
            }
        }
        creation->BtnNewSkinOKClick();
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete creation;
        state.ResumeTiming();
    }
}

// The skin creation window's "Открыть *.bmp файл" with the picture that the environment variable
// names chosen in its dialog, twice in a row: the second is read while the first is shown.
void LoadTwice(benchmark::State &state, const char *picture)
{
    auto form = ShownWindow();
    const QString photo = qEnvironmentVariable(picture);
    for (auto _ : state) {
        QPointer<TCreatSkin> creation = new TCreatSkin(form.get(), QDir::currentPath());
        auto *dialog = creation->findChild<QFileDialog *>(QStringLiteral("OpenPictureDialog1"));
        for (int load = 0; load < 2; ++load) {
            QTimer::singleShot(0, dialog, [dialog, photo] {
                dialog->selectFile(photo);
                QMetaObject::invokeMethod(dialog, "accept");
            });
            try {
                creation->BtnLoadPictureClick();
            } catch (const EPlatformError &e) {
                state.SkipWithError(qPrintable(e.text()));
            }
        }
        state.PauseTiming();
        delete creation;
        state.ResumeTiming();
    }
}

// Opening the sound file that the environment variable names, which is refused from its header:
// a 1 GB wave as too long, one of 255 channels as SDL could not convert it.
void RefuseSound(benchmark::State &state, const char *sound)
{
    MediaPlayer player;
    player.FileName = qEnvironmentVariable(sound);
    for (auto _ : state) {
        try {
            player.Open();
            state.SkipWithError("the sound was not refused");
        } catch (const EPlatformError &) {
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    Application app(argc, argv);

    // A start folder of its own with the built skin and sounds, and settings of its own.
    QTemporaryDir config;
    QTemporaryDir start;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const QString data = qEnvironmentVariable("BENCH_DATA");
    CopyFolder(data + "/skin", start.path() + "/skin");
    CopyFolder(data + "/sound", start.path() + "/sound");
    QDir::setCurrent(start.path());

    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("StartUp/default", StartUp)->Unit(ms);
    benchmark::RegisterBenchmark("NewGame/default", NewGame, QString())->Unit(ms);
    benchmark::RegisterBenchmark("NewGame/large", NewGame, LargeSkin())->Unit(ms);
    benchmark::RegisterBenchmark("Move/default", OneMove, QString())->Unit(ms);
    benchmark::RegisterBenchmark("Move/large", OneMove, LargeSkin())->Unit(ms);
    benchmark::RegisterBenchmark("CutSkin/cut", CutSkin, "BENCH_PHOTO", false)->Unit(ms);
    benchmark::RegisterBenchmark("CutSkin/read+cut", CutSkin, "BENCH_PHOTO", true)->Unit(ms);
    benchmark::RegisterBenchmark("CutSkin/jpeg read+cut", CutSkin, "BENCH_JPEG", true)->Unit(ms);
    benchmark::RegisterBenchmark("CutSkin/progressive read+cut", CutSkin, "BENCH_PROGRESSIVE", true)
        ->Unit(ms);
    benchmark::RegisterBenchmark("CutSkin/largest read+cut", CutSkin, "BENCH_LARGEST", true)
        ->Unit(ms);
    benchmark::RegisterBenchmark("SkinMaker/largest twice", LoadTwice, "BENCH_LARGEST")->Unit(ms);
    benchmark::RegisterBenchmark("RefuseSound/1GB", RefuseSound, "BENCH_LONG_SOUND")->Unit(ms);
    benchmark::RegisterBenchmark("RefuseSound/255 channels", RefuseSound, "BENCH_CHANNELS_SOUND")
        ->Unit(ms);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
