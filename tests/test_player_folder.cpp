// The player's start folder as the installed program prepares it, without a window: links to the
// installed files, what the player put there left alone, copies of earlier versions, the lock,
// symbolic links never written through, failures told.
#include "game/PlayerFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// How many descriptors of this process are open on the file of status.
int DescriptorsOf(const struct stat &status)
{
    int count = 0;
    for (const QFileInfo &fd :
         QDir(QStringLiteral("/proc/self/fd"))
             .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat open;
        if (::stat(QFile::encodeName(fd.filePath()).constData(), &open) == 0 &&
            open.st_dev == status.st_dev && open.st_ino == status.st_ino)
            ++count;
    }
    return count;
}

const QByteArray NotUtf8Name = "\xc8\xe3\xf0\xe0"; // "Игра" in CP1251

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

    QStringList Prepare(std::chrono::milliseconds lockWait = PlayerFolderLockWait) const
    {
        return PreparePlayerFolder(Data, QFile::encodeName(Folder), lockWait);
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
            const QStringList left =
                QDir(Folder + u'/' + subfolder)
                    .entryList({QStringLiteral(".*new*"), QStringLiteral(".*sdvigunki-link*")},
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
        // Qt's removal would take that name for another one, and leave it behind.
        ::rename((QFile::encodeName(Temp.path()) + '/' + NotUtf8Name).constData(),
                 QFile::encodeName(Temp.path() + QStringLiteral("/renamed")).constData());
        QDir(Temp.path()).removeRecursively();
        QVERIFY(QDir().mkpath(Temp.path()));
    }

    // A new player: the folder is made, with the folders on its way, and each default file is a
    // link, so that an upgrade reaches it by itself; a second start finds it ready.
    void firstStart()
    {
        QCOMPARE(Prepare(), QStringList());
        QVERIFY(AllLinked());
        QVERIFY(WriteFile(Data + QStringLiteral("/skin/2.bmp"), "the next version"));
        QCOMPARE(ReadFile(Folder + QStringLiteral("/skin/2.bmp")), QByteArray("the next version"));
        QCOMPARE(Prepare(), QStringList());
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

        QCOMPARE(Prepare(), QStringList());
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

        QCOMPARE(Prepare(), QStringList());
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

    // A link made by another installation leads to this installation's file from now on once
    // the file it led to is gone (the game moved from /usr/local to the package). While that file
    // is there, the link stays: two installations side by side never rewrite each other's links,
    // and a link the player made to the other one's file is theirs.
    void linkOfAnotherInstallation_data()
    {
        QTest::addColumn<bool>("otherThere");
        QTest::newRow("the other installation removed") << false;
        QTest::newRow("the other installation still there") << true;
    }
    void linkOfAnotherInstallation()
    {
        QFETCH(bool, otherThere);
        const QString other = Temp.path() + QStringLiteral("/usr/local/share/sdvigunki");
        if (otherThere)
            QVERIFY(WriteFile(other + QStringLiteral("/sound/shh.wav"), "the other one's sound"));
        QVERIFY(QDir().mkpath(Folder + QStringLiteral("/sound")));
        QVERIFY(QFile::link(other + QStringLiteral("/sound/shh.wav"),
                            Folder + QStringLiteral("/sound/shh.wav")));
        const QString before = Entry(Folder + QStringLiteral("/sound/shh.wav"));
        QCOMPARE(Prepare(), QStringList());
        if (otherThere) {
            QCOMPARE(Entry(Folder + QStringLiteral("/sound/shh.wav")), before);
            QVERIFY(AllLinked({QStringLiteral("sound/shh.wav")}));
        } else {
            QVERIFY(AllLinked());
        }
    }

    // The temporary links that a start killed between making and renaming them left are
    // removed by the next; anything else at a name like theirs is the player's and stays.
    void temporaryLinksLeft_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("what"); // "link" to the installed file, "notes", "file"
        QTest::addColumn<bool>("removed");
        QTest::newRow("ours") << ".5.bmp.sdvigunki-link-3fa9c01b22e4d5f6"
                              << "link" << true;
        QTest::newRow("an earlier version's") << ".5.bmp.3fa9c01b22e4d5f6.new"
                                              << "link" << true;
        QTest::newRow("ours, to the player's notes") << ".5.bmp.sdvigunki-link-3fa9c01b22e4d5f6"
                                                     << "notes" << true;
        QTest::newRow("an earlier version's name, to the player's notes")
            << ".5.bmp.3fa9c01b22e4d5f6.new"
            << "notes" << false;
        QTest::newRow("a file at our name") << ".5.bmp.sdvigunki-link-3fa9c01b22e4d5f6"
                                            << "file" << false;
        QTest::newRow("a name without the number") << ".5.bmp.new"
                                                   << "link" << false;
    }
    void temporaryLinksLeft()
    {
        QFETCH(QString, name);
        QFETCH(QString, what);
        QFETCH(bool, removed);
        const QString notes = Temp.path() + QStringLiteral("/notes.txt");
        QVERIFY(WriteFile(notes, "the player's notes"));
        const QString left = Folder + QStringLiteral("/skin/") + name;
        QVERIFY(QDir().mkpath(Folder + QStringLiteral("/skin")));
        if (what == "file")
            QVERIFY(WriteFile(left, "the player's file"));
        else
            QVERIFY(
                QFile::link(what == "link" ? Data + QStringLiteral("/skin/5.bmp") : notes, left));
        const QString before = Entry(left);
        QCOMPARE(Prepare(), QStringList());
        QCOMPARE(Entry(left), removed ? QStringLiteral("nothing") : before);
        QCOMPARE(ReadFile(notes), QByteArray("the player's notes"));
        if (removed)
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

        const QStringList failures = Prepare();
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
            std::async(std::launch::async, [this] { return Prepare(std::chrono::minutes(10)); });
        // The second launch waits once it has the lock file open beside this test's descriptor.
        QTRY_COMPARE_WITH_TIMEOUT(DescriptorsOf(status), 2, 30000);
        QVERIFY(!QFileInfo::exists(Folder + QStringLiteral("/skin")));
        ::close(lock);
        QCOMPARE(second.get(), QStringList());
        QVERIFY(AllLinked());
    }

    // A lock that is not let go (another start stopped with Ctrl+Z, or any holder that does not
    // end) is waited for only so long: the start says so in one line and prepares nothing.
    void lockHeldOn_data()
    {
        QTest::addColumn<bool>("stoppedStart");
        QTest::newRow("held by a descriptor") << false;
        QTest::newRow("held by a stopped start") << true;
    }
    void lockHeldOn()
    {
        QFETCH(bool, stoppedStart);
        QVERIFY(QDir().mkpath(Folder));
        const QByteArray lockName = QFile::encodeName(Folder + QStringLiteral("/.lock"));
        int lock = -1;
        pid_t holder = -1;
        if (stoppedStart) {
            holder = ::fork();
            QVERIFY(holder >= 0);
            if (holder == 0) {
                const int fd = ::open(lockName.constData(), O_RDWR | O_CREAT, 0600);
                if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
                    ::_exit(1);
                ::raise(SIGSTOP);
                ::_exit(0);
            }
            int wstatus = 0;
            QCOMPARE(::waitpid(holder, &wstatus, WUNTRACED), holder);
            QVERIFY(WIFSTOPPED(wstatus));
        } else {
            lock = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            QVERIFY(lock >= 0);
            QCOMPARE(::flock(lock, LOCK_EX), 0);
        }
        const QStringList failures = Prepare(std::chrono::milliseconds(100));
        if (holder > 0) {
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        } else {
            ::close(lock);
        }
        QCOMPARE(failures,
                 QStringList({QStringLiteral("could not lock %1/.lock within 0.1 seconds (another "
                                             "start holds it), so the folder was not prepared")
                                  .arg(Folder)}));
        QVERIFY(!QFileInfo::exists(Folder + QStringLiteral("/skin")));
        // Once let go, the next start prepares the folder.
        QCOMPARE(Prepare(), QStringList());
        QVERIFY(AllLinked());
    }

    // No one but the player can open the lock file, so no one else can hold it: a new one is
    // made so, and one an earlier version made readable to all is made so too.
    void lockForThePlayerAlone_data()
    {
        QTest::addColumn<int>("earlierMode"); // 0: no lock file yet
        QTest::newRow("a new lock file") << 0;
        QTest::newRow("an earlier version's") << 0644;
        QTest::newRow("one open to all") << 0666;
    }
    void lockForThePlayerAlone()
    {
        QFETCH(int, earlierMode);
        const QByteArray lockName = QFile::encodeName(Folder + QStringLiteral("/.lock"));
        const mode_t mask = ::umask(0);
        if (earlierMode) {
            QVERIFY(QDir().mkpath(Folder));
            const int fd = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, earlierMode);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        const QStringList failures = Prepare();
        ::umask(mask);
        QCOMPARE(failures, QStringList());
        struct stat status;
        QCOMPARE(::stat(lockName.constData(), &status), 0);
        QCOMPARE(status.st_mode & 07777, mode_t(0600));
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
        const QStringList failures = Prepare();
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
            PreparePlayerFolder(Data, QFile::encodeName(blocked + QStringLiteral("/sdvigunki"))),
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

    // The folder's name is the variables' bytes, in whatever encoding the player's folders have
    // (KOI8-R, CP1251), never re-encoded into another name.
    void playerFolderPath_data()
    {
        QTest::addColumn<QByteArray>("dataHome");
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QByteArray>("folder");
        QTest::newRow("XDG_DATA_HOME")
            << QByteArray("/data") << QByteArray("/home/player") << QByteArray("/data/sdvigunki");
        QTest::newRow("relative") << QByteArray("data") << QByteArray("/home/player")
                                  << QByteArray("/home/player/.local/share/sdvigunki");
        QTest::newRow("empty") << QByteArray("") << QByteArray("/home/player")
                               << QByteArray("/home/player/.local/share/sdvigunki");
        QTest::newRow("XDG_DATA_HOME in KOI8-R")
            << QByteArray("/\xe4\xc1\xce\xce\xd9\xc5") << QByteArray("/home/player")
            << QByteArray("/\xe4\xc1\xce\xce\xd9\xc5/sdvigunki");
        QTest::newRow("HOME in CP1251") << QByteArray() << QByteArray("/home/\xc0\xed\xff")
                                        << QByteArray("/home/\xc0\xed\xff/.local/share/sdvigunki");
    }
    void playerFolderPath()
    {
        QFETCH(QByteArray, dataHome);
        QFETCH(QByteArray, home);
        QFETCH(QByteArray, folder);
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home);
        qputenv("XDG_DATA_HOME", dataHome);
        const QByteArray path = PlayerFolderPath();
        qputenv("HOME", oldHome);
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(path, folder);
    }

    // A folder whose name is not UTF-8 is made and prepared under that very name, and no other
    // folder is made beside it.
    void folderNameNotUtf8()
    {
        const QByteArray name = NotUtf8Name;
        const QByteArray folder = QFile::encodeName(Temp.path()) + '/' + name + "/sdvigunki";
        QCOMPARE(PreparePlayerFolder(Data, folder), QStringList());
        struct stat status;
        QCOMPARE(::lstat((folder + "/skin/1.bmp").constData(), &status), 0);
        QVERIFY(S_ISLNK(status.st_mode));
        QList<QByteArray> made;
        if (DIR *dir = ::opendir(QFile::encodeName(Temp.path()).constData())) {
            while (const dirent *entry = ::readdir(dir))
                made << entry->d_name;
            ::closedir(dir);
        }
        std::sort(made.begin(), made.end());
        QCOMPARE(made, QList<QByteArray>({".", "..", "prefix", name}));
    }

    // A program run from its build tree keeps its settings there; an installed one and any
    // other use the player's.
    void buildTreeConfigFolder_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("config");
        QTest::newRow("a build tree") << "build/sdvigunki"
                                      << "build/config";
        QTest::newRow("installed") << "prefix/lib/sdvigunki/sdvigunki"
                                   << "";
        QTest::newRow("a copy elsewhere") << "bin/sdvigunki"
                                          << "";
    }
    void buildTreeConfigFolder()
    {
        QFETCH(QString, program);
        QFETCH(QString, config);
        const QString root = QFileInfo(Temp.path()).canonicalFilePath();
        for (const QString &file :
             {QStringLiteral("prefix/lib/sdvigunki/sdvigunki"), QStringLiteral("build/sdvigunki"),
              QStringLiteral("build/CMakeCache.txt"), QStringLiteral("bin/sdvigunki")})
            QVERIFY(WriteFile(root + u'/' + file, "a program"));
        QCOMPARE(BuildTreeConfigFolder(root + u'/' + program),
                 config.isEmpty() ? QString() : root + u'/' + config);
    }
};

} // namespace

QTEST_GUILESS_MAIN(TestPlayerFolder)
#include "test_player_folder.moc"
