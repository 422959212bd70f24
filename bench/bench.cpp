// In-process benchmarks of the real main window on the offscreen platform: start-up, a new game,
// a move and a frame of its slide with the default skin and a large one, a burst of arrow
// presses, and cutting a large picture into a skin.
// Run by bench/run.sh, which sets BENCH_DATA (the built data folder), BENCH_LARGE_SKIN (a skin
// folder of 1000 x 1000 tiles, ending with "/"), BENCH_PHOTO (a 6000 x 4000 bitmap) and
// BENCH_JPEG (an 8000 x 6000 JPEG, a phone photo), BENCH_PROGRESSIVE (an 11585 x 11585
// progressive JPEG, whose decoder holds all its coefficients), BENCH_LARGEST (a 10800 x 10800
// JPEG, about the largest picture the skin maker takes), BENCH_COMMENTS (a 400 x 300 JPEG with
// 98 MB of comments), BENCH_DEEP (a 7400 x 7400 PNG of 16-bit samples), BENCH_TILE and
// BENCH_ALPHA_TILE (5792 x 5792 bitmaps of 24 bits, and of 32 with alpha), BENCH_LONG_SOUND (a
// 1 GB wave), BENCH_CHANNELS_SOUND (1 MB of 255 channels of 24 bits in blocks of 1 byte) and
// BENCH_NO_RIFF_SOUND and BENCH_NO_RIFF_CHANNELS_SOUND (waves without the RIFF header: 200 bytes
// whose data chunk claims 4 GB, and 1 MB of 255 channels of 24 bits in blocks of 3 bytes).

#include "game/MainForm.h"
#include "platform/Application.h"
#include "platform/PlatformError.h"
#include "skins/CreateSkin.h"
#include "skins/PictureControl.h"
#include "skins/PictureFile.h"
#include "skins/TileCache.h"
#include "sound/MediaPlayer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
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

// One frame of a slide: the two cells the tile passes over drawn again with it where the clock
// puts it, from its start to its arrival.
void SlideFrame(benchmark::State &state, const QString &skin)
{
    auto form = ShownWindow(skin);
    form->N2Click();
    form->repaint();
    qint64 now = 0;
    form->Slide().SetClock([&] { return now; });
    const int blank = form->EmptyCell();
    const bool left = blank % 4 != 0;
    QTest::keyClick(form->windowHandle(), left ? Qt::Key_Left : Qt::Key_Right);
    const QRect cells =
        form->Cell(blank)->geometry().united(form->Cell(left ? blank + 1 : blank - 1)->geometry());
    qint64 frame = 0;
    for (auto _ : state) {
        now = 1 + frame++ * 15 % (TileSlide::Duration - 1);
        form->Slide().repaint(cells);
    }
    if (!form->Slide().Running())
        state.SkipWithError("the slide ended before its time");
}

// A key press while the last move's tile still glides: the work until the next key can be
// taken, the tile going to and fro.
void MoveWithSlide(benchmark::State &state, const QString &skin)
{
    auto form = ShownWindow(skin);
    form->N2Click();
    form->repaint();
    qint64 now = 0;
    form->Slide().SetClock([&] { return now; });
    for (auto _ : state) {
        const int blank = form->EmptyCell();
        const bool left = blank % 4 != 0;
        QKeyEvent press(QEvent::KeyPress, left ? Qt::Key_Left : Qt::Key_Right, Qt::NoModifier);
        QElapsedTimer work;
        work.start();
        QApplication::sendEvent(form->windowHandle(), &press);
        state.SetIterationTime(work.nsecsElapsed() / 1e9);
        // Half way when the next key comes.
        now = TileSlide::Duration / 2;
        form->Slide().repaint();
        now = 0;
    }
    if (!form->Slide().Running())
        state.SkipWithError("no slide ran");
}

// Thirty arrow presses at auto-repeat speed (one each 33 ms, 30 a second) with the slides
// drawn between them: the longest work of a press. Fails unless the board ends as the keys
// predict, no press lost.
void Burst(benchmark::State &state)
{
    auto form = ShownWindow();
    const std::pair<Qt::Key, Move> keys[] = {
        {Qt::Key_Left, Move::Left},   {Qt::Key_Up, Move::Up},     {Qt::Key_Up, Move::Up},
        {Qt::Key_Right, Move::Right}, {Qt::Key_Down, Move::Down}, {Qt::Key_Left, Move::Left},
        {Qt::Key_Left, Move::Left},   {Qt::Key_Down, Move::Down}};
    for (auto _ : state) {
        form->N2Click();
        BoardModel expected = form->Session().Position();
        qint64 longest = 0;
        for (int press = 0; press < 30; ++press) {
            const auto &[key, move] = keys[press % std::size(keys)];
            if (expected.SourceCell(move) != 0)
                expected.Commit(move);
            QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), press > 0);
            QElapsedTimer work;
            work.start();
            QApplication::sendEvent(form->windowHandle(), &event);
            longest = std::max(longest, work.nsecsElapsed());
            QTest::qWait(33);
        }
        state.SetIterationTime(longest / 1e9);
        if (form->Board() != expected.Board || form->MoveCount() != expected.MoveCount)
            state.SkipWithError("the board is not the one the keys predict");
    }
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

// Loading in the skin maker the pictures that the environment variables name, one after the
// other.
void LoadInTurn(benchmark::State &state, const QList<const char *> &pictures)
{
    auto form = ShownWindow();
    for (auto _ : state) {
        QPointer<TCreatSkin> creation = new TCreatSkin(form.get(), QDir::currentPath());
        auto *dialog = creation->findChild<QFileDialog *>(QStringLiteral("OpenPictureDialog1"));
        for (const char *picture : pictures) {
            const QString photo = qEnvironmentVariable(picture);
            // Typed into the name field: once the field has the focus, selectFile leaves it as it
            // was, and the dialog would give the picture before again.
            QTimer::singleShot(0, dialog, [dialog, photo] {
                dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(photo);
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

// The skin creation window's "Открыть *.bmp файл" with the picture that the environment variable
// names chosen in its dialog, twice in a row: the second is read while the first is shown.
void LoadTwice(benchmark::State &state, const char *picture)
{
    LoadInTurn(state, {picture, picture});
}

// Reading the tile that the environment variable names, as the game reads a skin's tiles.
void ReadLargeTile(benchmark::State &state, const char *tile)
{
    const QString fileName = qEnvironmentVariable(tile);
    for (auto _ : state) {
        TileCache cache;
        try {
            benchmark::DoNotOptimize(cache.Read(fileName));
        } catch (const EPlatformError &e) {
            state.SkipWithError(qPrintable(e.text()));
        }
    }
}

// Opening the sound file that the environment variable names, which is refused from its header:
// a 1 GB wave as too long, one of 255 channels as SDL could not convert it, one without the RIFF
// header as such.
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
    benchmark::RegisterBenchmark("SlideFrame/default", SlideFrame, QString())->Unit(ms);
    benchmark::RegisterBenchmark("SlideFrame/large", SlideFrame, LargeSkin())->Unit(ms);
    benchmark::RegisterBenchmark("MoveWithSlide/default", MoveWithSlide, QString())
        ->Unit(ms)
        ->UseManualTime();
    benchmark::RegisterBenchmark("MoveWithSlide/large", MoveWithSlide, LargeSkin())
        ->Unit(ms)
        ->UseManualTime();
    benchmark::RegisterBenchmark("Burst/30 presses", Burst)
        ->Unit(ms)
        ->UseManualTime()
        ->Iterations(5);
    benchmark::RegisterBenchmark("CutSkin/cut", CutSkin, "BENCH_PHOTO", false)->Unit(ms);
    benchmark::RegisterBenchmark("CutSkin/read+cut", CutSkin, "BENCH_PHOTO", true)->Unit(ms);
    benchmark::RegisterBenchmark("CutSkin/jpeg read+cut", CutSkin, "BENCH_JPEG", true)->Unit(ms);
    benchmark::RegisterBenchmark("CutSkin/progressive read+cut", CutSkin, "BENCH_PROGRESSIVE", true)
        ->Unit(ms);
    benchmark::RegisterBenchmark("CutSkin/largest read+cut", CutSkin, "BENCH_LARGEST", true)
        ->Unit(ms);
    benchmark::RegisterBenchmark("SkinMaker/largest twice", LoadTwice, "BENCH_LARGEST")->Unit(ms);
    benchmark::RegisterBenchmark("SkinMaker/comments", LoadInTurn,
                                 QList<const char *>{"BENCH_COMMENTS"})
        ->Unit(ms);
    benchmark::RegisterBenchmark("SkinMaker/16-bit beside 8-bit", LoadInTurn,
                                 QList<const char *>{"BENCH_JPEG", "BENCH_DEEP"})
        ->Unit(ms);
    benchmark::RegisterBenchmark("Tile/32-bit with alpha", ReadLargeTile, "BENCH_ALPHA_TILE")
        ->Unit(ms);
    benchmark::RegisterBenchmark("Tile/24-bit", ReadLargeTile, "BENCH_TILE")->Unit(ms);
    benchmark::RegisterBenchmark("RefuseSound/1GB", RefuseSound, "BENCH_LONG_SOUND")->Unit(ms);
    benchmark::RegisterBenchmark("RefuseSound/255 channels", RefuseSound, "BENCH_CHANNELS_SOUND")
        ->Unit(ms);
    benchmark::RegisterBenchmark("RefuseSound/no RIFF, 4 GB claimed", RefuseSound,
                                 "BENCH_NO_RIFF_SOUND")
        ->Unit(ms);
    benchmark::RegisterBenchmark("RefuseSound/no RIFF, 255 channels", RefuseSound,
                                 "BENCH_NO_RIFF_CHANNELS_SOUND")
        ->Unit(ms);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
