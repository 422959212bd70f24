// The player's start folder as the installed program prepares it, without a window: links to the
// installed files, what the player put there left alone, copies of earlier versions, the lock,
// symbolic links never written through, failures told.
#include "PlayerFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const QStringList DefaultFiles = {
    QStringLiteral("skin/1.bmp"),       QStringLiteral("skin/2.bmp"),
    QStringLiteral("skin/5.bmp"),       QStringLiteral("skin/16.bmp"),
    QStringLiteral("sound/shh.wav"),    QStringLiteral("sound/truba.wav"),
    QStringLiteral("sound/finish.wav"),
};

[[nodiscard]] bool WriteFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush();
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

QByteArray Installed(const QString &name)
{
    return "the installed " + name.toUtf8() + " of the current version";
}

// What is at path, told apart enough to see any change: kind, link target, content.
QString Entry(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return QStringLiteral("link to ") + info.symLinkTarget();
    if (info.isDir())
        return QStringLiteral("folder");
    if (!info.exists())
        return QStringLiteral("nothing");
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode))
        return QStringLiteral("pipe");
    return QStringLiteral("file ") + QString::fromUtf8(ReadFile(path));
}

class TestPlayerFolder : public QObject
{
    Q_OBJECT

    QTemporaryDir Temp;
    QString Data;   // the installed data folder
    QString Folder; // the player's folder

    [[nodiscard]] bool Install()
    {
        Data =
            QFileInfo(Temp.path()).canonicalFilePath() + QStringLiteral("/prefix/share/sdvigunki");
        Folder = Temp.path() + QStringLiteral("/home/.local/share/sdvigunki");
        for (const QString &name : DefaultFiles) {
            if (!WriteFile(Data + u'/' + name, Installed(name)))
                return false;
        }
        return true;
    }

    // Whether every default file of the player's folder but those in except is a link to its
    // installed file, and the folder holds no temporary name.
    [[nodiscard]] bool AllLinked(const QStringList &except = {}) const
    {
        for (const QString &name : DefaultFiles) {
            const QFileInfo info(Folder + u'/' + name);
            if (!except.contains(name) &&
                (!info.isSymLink() || info.symLinkTarget() != Data + u'/' + name ||
                 ReadFile(info.filePath()) != Installed(name))) {
                qWarning() << name << "is" << Entry(info.filePath());
                return false;
            }
        }
        for (const QString &subfolder : {QStringLiteral("skin"), QStringLiteral("sound")}) {
            const QStringList left = QDir(Folder + u'/' + subfolder)
                                         .entryList({QStringLiteral(".*new*")},
                                                    QDir::AllEntries | QDir::Hidden | QDir::System);
            if (!left.isEmpty()) {
                qWarning() << "temporary names left:" << left;
                return false;
            }
        }
        return true;
    }

private slots:
    void init()
    {
        QVERIFY(Temp.isValid());
        QVERIFY(Install());
    }
    void cleanup()
    {
        QDir(Temp.path()).removeRecursively();
        QVERIFY(QDir().mkpath(Temp.path()));
    }

    // A new player: the folder is made, with the folders on its way, and each default file is a
    // link, so that an upgrade reaches it by itself; a second start finds it ready.
    void firstStart()
    {
        QCOMPARE(PreparePlayerFolder(Data, Folder), QStringList());
        QVERIFY(AllLinked());
        QVERIFY(WriteFile(Data + QStringLiteral("/skin/2.bmp"), "the next version"));
        QCOMPARE(ReadFile(Folder + QStringLiteral("/skin/2.bmp")), QByteArray("the next version"));
        QCOMPARE(PreparePlayerFolder(Data, Folder), QStringList());
        QCOMPARE(QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({".lock", "skin", "sound"}));
    }

    // What the player put in place of a default file stays as it is, and so does what they added;
    // the other default files are linked.
    void playersFilesKept_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("a tile of their own") << "file";
        QTest::newRow("a link of their own") << "link";
        QTest::newRow("a link of their own that leads nowhere") << "dangling";
        QTest::newRow("a link into another data folder") << "other data";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a pipe") << "pipe";
    }
    void playersFilesKept()
    {
        QFETCH(QString, what);
        const QString tile = Folder + QStringLiteral("/skin/5.bmp");
        QVERIFY(QDir().mkpath(Folder + QStringLiteral("/skin")));
        QVERIFY(WriteFile(Temp.path() + QStringLiteral("/mine.bmp"), "the player's picture"));
        if (what == "file")
            QVERIFY(WriteFile(tile, "the player's tile"));
        else if (what == "link")
            QVERIFY(QFile::link(Temp.path() + QStringLiteral("/mine.bmp"), tile));
        else if (what == "dangling")
            QVERIFY(QFile::link(Temp.path() + QStringLiteral("/gone.bmp"), tile));
        else if (what == "other data")
            QVERIFY(QFile::link(Temp.path() + QStringLiteral("/share/sdvigunki-mine/skin/5.bmp"),
                                tile));
        else if (what == "folder")
            QVERIFY(QDir().mkpath(tile));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(tile).constData(), 0600), 0);
        QVERIFY(WriteFile(Folder + QStringLiteral("/skin/mine/1.bmp"), "a skin of their own"));
        const QString before = Entry(tile);

        QCOMPARE(PreparePlayerFolder(Data, Folder), QStringList());
        QCOMPARE(Entry(tile), before);
        QCOMPARE(ReadFile(Folder + QStringLiteral("/skin/mine/1.bmp")),
                 QByteArray("a skin of their own"));
        QVERIFY(AllLinked({QStringLiteral("skin/5.bmp")}));
    }

    // Copies made by earlier versions: one the player never changed becomes a link (equal to the
    // installed file, to the recorded checksum of an earlier version, or cut short by an early
    // launcher); anything else is the player's and stays.
    void copiesOfEarlierVersions_data()
    {
        QTest::addColumn<QByteArray>("copy");
        QTest::addColumn<QByteArray>("recorded"); // what the record's checksum is of
        QTest::addColumn<bool>("linked");
        const QByteArray installed = Installed(QStringLiteral("skin/5.bmp"));
        QTest::newRow("the installed file") << installed << QByteArray() << true;
        QTest::newRow("the installed file, recorded") << installed << installed << true;
        QTest::newRow("an earlier version, recorded")
            << QByteArray("v1") << QByteArray("v1") << true;
        QTest::newRow("cut short") << installed.left(7) << QByteArray() << true;
        QTest::newRow("changed after copying")
            << QByteArray("v1 changed") << QByteArray("v1") << false;
        QTest::newRow("unrecorded") << QByteArray("v1") << QByteArray() << false;
        QTest::newRow("longer than the installed file")
            << installed + "and more" << QByteArray() << false;
    }
    void copiesOfEarlierVersions()
    {
        QFETCH(QByteArray, copy);
        QFETCH(QByteArray, recorded);
        QFETCH(bool, linked);
        // An earlier version's folder: copies of every file and the record of their checksums.
        QByteArray record;
        for (const QString &name : DefaultFiles) {
            const QByteArray content = name == "skin/5.bmp" ? copy : Installed(name);
            QVERIFY(WriteFile(Folder + u'/' + name, content));
            const QByteArray sum = name == "skin/5.bmp" ? recorded : content;
            if (!sum.isEmpty())
                record += QCryptographicHash::hash(sum, QCryptographicHash::Sha256).toHex() + "  " +
                          name.toUtf8() + '\n';
        }
        QVERIFY(WriteFile(Folder + QStringLiteral("/.installed-data"), record));

        QCOMPARE(PreparePlayerFolder(Data, Folder), QStringList());
        if (linked)
            QVERIFY(AllLinked());
        else
            QVERIFY(AllLinked({QStringLiteral("skin/5.bmp")}));
        QCOMPARE(Entry(Folder + QStringLiteral("/skin/5.bmp")),
                 linked ? QStringLiteral("link to ") + Data + QStringLiteral("/skin/5.bmp")
                        : QStringLiteral("file ") + QString::fromUtf8(copy));
        // The record has served: every copy it lists is now a link or the player's.
        QVERIFY(!QFileInfo::exists(Folder + QStringLiteral("/.installed-data")));
    }

    // A link made by another installation (the game moved from /usr/local to the package) is
    // ours, and leads to this installation's file from now on.
    void linkOfAnotherInstallation()
    {
        QVERIFY(QDir().mkpath(Folder + QStringLiteral("/sound")));
        QVERIFY(QFile::link(QStringLiteral("/usr/local/share/sdvigunki/sound/shh.wav"),
                            Folder + QStringLiteral("/sound/shh.wav")));
        QCOMPARE(PreparePlayerFolder(Data, Folder), QStringList());
        QVERIFY(AllLinked());
    }

    // A symbolic link anywhere the preparation writes is never written through: the lock file,
    // the record of an earlier version, a skin folder of the player's that leads elsewhere.
    void noWriteThroughLinks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("prepared");
        QTest::newRow("the lock file") << ".lock" << false;
        QTest::newRow("the record") << ".installed-data" << true;
        QTest::newRow("the skin folder") << "skin" << true;
    }
    void noWriteThroughLinks()
    {
        QFETCH(QString, name);
        QFETCH(bool, prepared);
        const QString notes = Temp.path() + QStringLiteral("/notes");
        QVERIFY(QDir().mkpath(notes));
        QVERIFY(WriteFile(notes + QStringLiteral("/notes.txt"), "the player's notes"));
        const QString target = name == "skin" ? notes : notes + QStringLiteral("/notes.txt");
        QVERIFY(QDir().mkpath(Folder));
        QVERIFY(QFile::link(target, Folder + u'/' + name));

        const QStringList failures = PreparePlayerFolder(Data, Folder);
        QCOMPARE(QDir(notes).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"notes.txt"}));
        QCOMPARE(ReadFile(notes + QStringLiteral("/notes.txt")), QByteArray("the player's notes"));
        if (prepared) {
            QCOMPARE(failures, QStringList());
            QVERIFY(AllLinked(name == "skin" ? DefaultFiles.mid(0, 4) : QStringList()));
        } else {
            QCOMPARE(failures.size(), 1);
            QVERIFY2(failures[0].contains(Folder + QStringLiteral("/.lock")),
                     qPrintable(failures[0]));
            QVERIFY(!QFileInfo::exists(Folder + QStringLiteral("/skin")));
        }
    }

    // A second launch while the first prepares waits for its lock, then finds the folder ready.
    void secondLaunchWaits()
    {
        QVERIFY(QDir().mkpath(Folder));
        const int lock = ::open(QFile::encodeName(Folder + QStringLiteral("/.lock")).constData(),
                                O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(lock >= 0);
        QCOMPARE(::flock(lock, LOCK_EX), 0);
        struct stat status;
        QCOMPARE(::fstat(lock, &status), 0);
        std::future<QStringList> second =
            std::async(std::launch::async, [this] { return PreparePlayerFolder(Data, Folder); });
        // The kernel lists a launch waiting for a lock with an arrow before it.
        const QByteArray inode = ':' + QByteArray::number(quint64(status.st_ino)) + ' ';
        const auto waiting = [&inode] {
            for (const QByteArray &line : ReadFile(QStringLiteral("/proc/locks")).split('\n')) {
                if (line.contains("-> FLOCK") && line.contains(inode))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(waiting(), 30000);
        QVERIFY(!QFileInfo::exists(Folder + QStringLiteral("/skin")));
        ::close(lock);
        QCOMPARE(second.get(), QStringList());
        QVERIFY(AllLinked());
    }

    // What cannot be prepared is told, one line each, and the rest is prepared all the same.
    void failuresAreTold()
    {
        QVERIFY(WriteFile(Folder + QStringLiteral("/skin"), "not a folder"));
        QByteArray record = QCryptographicHash::hash(Installed(QStringLiteral("sound/shh.wav")),
                                                     QCryptographicHash::Sha256)
                                .toHex() +
                            "  sound/shh.wav\n";
        QVERIFY(WriteFile(Folder + QStringLiteral("/.installed-data"), record));
        const QStringList failures = PreparePlayerFolder(Data, Folder);
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures[0].startsWith(
                     QStringLiteral("could not open the folder %1/skin: ").arg(Folder)),
                 qPrintable(failures[0]));
        QVERIFY(AllLinked(DefaultFiles.mid(0, 4)));
        // The record is kept for a start that can finish the job.
        QVERIFY(QFileInfo::exists(Folder + QStringLiteral("/.installed-data")));

        const QString blocked = Temp.path() + QStringLiteral("/file");
        QVERIFY(WriteFile(blocked, "a file where a folder should be"));
        QCOMPARE(
            PreparePlayerFolder(Data, blocked + QStringLiteral("/sdvigunki")),
            QStringList({QStringLiteral("could not make the folder %1/sdvigunki").arg(blocked)}));
    }

    // Only an installed program, <prefix>/lib/sdvigunki/sdvigunki beside <prefix>/share/sdvigunki,
    // prepares anything; a build tree's program does not.
    void installedDataFolder_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("installed");
        QTest::newRow("installed") << "prefix/lib/sdvigunki/sdvigunki" << true;
        QTest::newRow("through the games link") << "prefix/games/sdvigunki" << true;
        QTest::newRow("a build tree") << "build/sdvigunki" << false;
        QTest::newRow("without its data") << "bare/lib/sdvigunki/sdvigunki" << false;
    }
    void installedDataFolder()
    {
        QFETCH(QString, program);
        QFETCH(bool, installed);
        for (const QString &file :
             {QStringLiteral("prefix/lib/sdvigunki/sdvigunki"), QStringLiteral("build/sdvigunki"),
              QStringLiteral("bare/lib/sdvigunki/sdvigunki")})
            QVERIFY(WriteFile(Temp.path() + u'/' + file, "a program"));
        QVERIFY(QDir().mkpath(Temp.path() + QStringLiteral("/prefix/games")));
        QVERIFY(QFile::link(QStringLiteral("../lib/sdvigunki/sdvigunki"),
                            Temp.path() + QStringLiteral("/prefix/games/sdvigunki")));
        QCOMPARE(InstalledDataFolder(Temp.path() + u'/' + program), installed ? Data : QString());
    }

    void playerFolderPath_data()
    {
        QTest::addColumn<QByteArray>("dataHome");
        QTest::addColumn<QString>("folder");
        QTest::newRow("XDG_DATA_HOME") << QByteArray("/data") << "/data/sdvigunki";
        QTest::newRow("relative") << QByteArray("data") << "/home/player/.local/share/sdvigunki";
        QTest::newRow("empty") << QByteArray("") << "/home/player/.local/share/sdvigunki";
    }
    void playerFolderPath()
    {
        QFETCH(QByteArray, dataHome);
        QFETCH(QString, folder);
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", "/home/player");
        qputenv("XDG_DATA_HOME", dataHome);
        const QString path = PlayerFolderPath();
        qputenv("HOME", home);
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(path, folder);
    }
};

} // namespace

QTEST_GUILESS_MAIN(TestPlayerFolder)
#include "test_player_folder.moc"
