// A machine without sound: CTest runs this once with an audio driver that does not exist and once
// with one whose device cannot be opened. The sound files are still opened and checked; the game
// plays silently and says nothing about the missing sound.
#include "game/MainForm.h"
#include "platform/PlatformError.h"
#include "skins/PictureControl.h"
#include "tests/BoardPositions.h"
#include "tests/HiveFiles.h"
#include "tests/ModalAnswers.h"
#include "tests/StartFolder.h"
#include "tests/TestMain.h"

#include <QFile>

class TestSilent : public QObject
{
    Q_OBJECT

private slots:
    void playsSilently()
    {
        StartFolder start;
        QVERIFY(start.ready());
        QVERIFY(ForbidRecords());
        MessageBoxes boxes;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QTest::keyClick(form.windowHandle(), Qt::Key_F2);
        QCOMPARE(form.GameActive(), 1);

        // Solve from one move away: the move sound and the fanfare "play".
        form.ShowPosition(BlankIn(15));
        QTest::keyClick(form.windowHandle(), Qt::Key_Left);
        // The win picture comes once the solving tile has arrived.
        QTRY_VERIFY(form.findChild<PictureControl *>("Image17")->isVisible());
        QCOMPARE(boxes.texts(), QStringList());

        QVERIFY(QFile::remove(start.path() + "/sound/shh.wav"));
        QTest::keyClick(form.windowHandle(), Qt::Key_F2);
        QCOMPARE(boxes.texts(), QStringList{"Couldn't open " + start.path() + "/sound/shh.wav."});
        QCOMPARE(form.GameActive(), 0);
        try {
            form.MediaPlayer1.Play();
            QFAIL("Play raised nothing with no sound open");
        } catch (const EPlatformError &e) {
            QCOMPARE(e.text(), QStringLiteral("No MCI device open"));
        }
    }
};

APPLICATION_TEST_MAIN(TestSilent)
#include "test_silent.moc"
