// The record table without any window: its reading, which place a result takes, the table
// shifted, and the update as one change of the settings, also against another writer and a
// writer killed midway.
#include "platform/PlatformError.h"
#include "store/HiveFile.h"
#include "store/RecordTable.h"
#include "store/Registry.h"
#include "store/Settings.h"
#include "tests/FileSizeLimit.h"
#include "tests/HiveFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

namespace
{

// How many times a record update is killed in the middle of its work.
constexpr int Kills = 200;
// The killed writer enters counts downwards from here, each named after its count.
constexpr qint32 FirstKilledCount = 1'000'000;

RecordTable storedTable()
{
    TRegistry registry;
    registry.OpenKey(SettingsKey, false);
    RecordTable table;
    for (int n = 1; n <= 3; ++n)
        table[n - 1] = {registry.ReadString(RecordNameValue(n)),
                        registry.ReadInteger(RecordCountValue(n))};
    return table;
}

// Stores the table; false when the game's key could not be opened.
[[nodiscard]] bool StoreTable(const RecordTable &table)
{
    TRegistry registry;
    if (!registry.OpenKey(SettingsKey, true)) {
        qWarning("The game's key could not be opened");
        return false;
    }
    for (int n = 1; n <= 3; ++n) {
        registry.WriteString(RecordNameValue(n), table[n - 1].Name);
        registry.WriteInteger(RecordCountValue(n), table[n - 1].Count);
    }
    return true;
}

// Enters the record as one change; false when the game's key is not there.
[[nodiscard]] bool Enter(const Record &entry)
{
    TRegistry registry;
    if (!registry.OpenKey(SettingsKey, false)) {
        qWarning("The game's key is not there");
        return false;
    }
    registry.Change([&](RegistryChange &values) { EnterRecord(values, entry); });
    return true;
}

} // namespace

namespace QTest
{
template <> char *toString(const RecordTable &table)
{
    QStringList places;
    for (const Record &place : table)
        places << place.Name + "/" + QString::number(place.Count);
    return qstrdup(qPrintable(places.join(", ")));
}
} // namespace QTest

class TestRecordTable : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SettingsFolder> ConfigDir;

private slots:
    void init()
    {
        ConfigDir = std::make_unique<SettingsFolder>();
        QVERIFY(ConfigDir->ready());
    }
    void cleanup() { ConfigDir.reset(); }

    // The first place the result does not lose to, a tie included, as signed numbers.
    void recordPlace_data()
    {
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("place");
        const QList<int> defaults{29, 50, 75};
        QTest::newRow("better than all") << defaults << 5 << 1;
        QTest::newRow("ties the first") << defaults << 29 << 1;
        QTest::newRow("second") << defaults << 30 << 2;
        QTest::newRow("ties the second") << defaults << 50 << 2;
        QTest::newRow("third") << defaults << 51 << 3;
        QTest::newRow("ties the third") << defaults << 75 << 3;
        QTest::newRow("none") << defaults << 76 << 0;
        QTest::newRow("negative count stored") << QList<int>{-1, 50, 75} << 1 << 2;
        QTest::newRow("lowest result") << QList<int>{INT_MIN, 0, 0} << INT_MIN << 1;
        QTest::newRow("highest ties") << QList<int>{1, 2, INT_MAX} << INT_MAX << 3;
        QTest::newRow("all equal, tie") << QList<int>{7, 7, 7} << 7 << 1;
        QTest::newRow("all equal, above") << QList<int>{7, 7, 7} << 8 << 0;
        QTest::newRow("out of order: the first it does not exceed")
            << QList<int>{10, 5, 40} << 12 << 3;
    }
    void recordPlace()
    {
        QFETCH(QList<int>, counts);
        QFETCH(int, count);
        QFETCH(int, place);
        RecordTable table;
        for (int n = 0; n < 3; ++n)
            table[n] = {QString::number(n), counts[n]};
        QCOMPARE(RecordPlace([&](int n) { return table[n - 1].Count; }, count), place);

        // The counts are asked for in order, and none after the place found.
        QList<int> asked;
        const int found = RecordPlace(
            [&](int n) {
                asked << n;
                return counts[n - 1];
            },
            count);
        QCOMPARE(found, place);
        QCOMPARE(asked, (place == 0 ? QList<int>{1, 2, 3} : QList<int>{1, 2, 3}.first(place)));
    }

    // The table is read value by value, best place first and each name before its count, and
    // each value is handed on as it is read: a damaged value ends the reading there, with the
    // values before it handed on.
    void readRecordTable_data()
    {
        QTest::addColumn<int>("place");  // of the damaged value; 0: none damaged
        QTest::addColumn<bool>("count"); // the damaged value is the count, not the name
        QTest::addColumn<QStringList>("read");
        QTest::addColumn<QString>("failure");
        const QStringList all{"1 A", "1 10", "2 B", "2 20", "3 C", "3 30"};
        QTest::newRow("none damaged") << 0 << false << all << QString();
        QTest::newRow("first name")
            << 1 << false << all.first(0) << "Invalid data type for 'Pos1Name'";
        QTest::newRow("first count")
            << 1 << true << all.first(1) << "Invalid data type for 'Pos1Xod'";
        QTest::newRow("second name")
            << 2 << false << all.first(2) << "Invalid data type for 'Pos2Name'";
        QTest::newRow("second count")
            << 2 << true << all.first(3) << "Invalid data type for 'Pos2Xod'";
        QTest::newRow("third name")
            << 3 << false << all.first(4) << "Invalid data type for 'Pos3Name'";
        QTest::newRow("third count")
            << 3 << true << all.first(5) << "Invalid data type for 'Pos3Xod'";
    }
    void readRecordTable()
    {
        QFETCH(int, place);
        QFETCH(bool, count);
        QFETCH(QStringList, read);
        QFETCH(QString, failure);
        QVERIFY(StoreTable({{{"A", 10}, {"B", 20}, {"C", 30}}}));
        TRegistry registry;
        QVERIFY(registry.OpenKey(SettingsKey, false));
        if (place != 0 && count)
            registry.WriteString(RecordCountValue(place), "x");
        if (place != 0 && !count)
            registry.WriteInteger(RecordNameValue(place), 0);
        QStringList handedOn;
        QCOMPARE(FailureOf([&] {
                     ReadRecordTable(
                         registry,
                         [&](int n, const QString &name) {
                             handedOn << QString::number(n) + " " + name;
                         },
                         [&](int n, qint32 value) {
                             handedOn << QString::number(n) + " " + QString::number(value);
                         });
                 }),
                 failure);
        QCOMPARE(handedOn, read);
    }

    void withRecord_data()
    {
        QTest::addColumn<int>("place");
        QTest::addColumn<RecordTable>("after");
        QTest::newRow("first") << 1 << RecordTable{{{"New", 1}, {"A", 10}, {"B", 20}}};
        QTest::newRow("second") << 2 << RecordTable{{{"A", 10}, {"New", 1}, {"B", 20}}};
        QTest::newRow("third") << 3 << RecordTable{{{"A", 10}, {"B", 20}, {"New", 1}}};
    }
    void withRecord()
    {
        QFETCH(int, place);
        QFETCH(RecordTable, after);
        const RecordTable table{{{"A", 10}, {"B", 20}, {"C", 30}}};
        QCOMPARE(WithRecord(table, place, {"New", 1}), after);
    }

    // The update reads the table as it is and writes the places from the new entry down, and
    // nothing at all when the entry takes no place.
    void enterRecord_data()
    {
        QTest::addColumn<Record>("entry");
        QTest::addColumn<RecordTable>("after");
        const RecordTable table{{{"A", 10}, {"B", 20}, {"C", 100000}}};
        QTest::newRow("first") << Record{"Ann", 3}
                               << RecordTable{{{"Ann", 3}, {"A", 10}, {"B", 20}}};
        QTest::newRow("tie of the third")
            << Record{"Ann", 100000} << RecordTable{{{"A", 10}, {"B", 20}, {"Ann", 100000}}};
        QTest::newRow("none") << Record{"Ann", 100001} << table;
    }
    void enterRecord()
    {
        QFETCH(Record, entry);
        QFETCH(RecordTable, after);
        QVERIFY(StoreTable({{{"A", 10}, {"B", 20}, {"C", 100000}}}));
        const QByteArray before = ReadHive();
        const QDateTime modified = QFileInfo(TRegistry::HivePath()).lastModified();
        QVERIFY(Enter(entry));
        QCOMPARE(storedTable(), after);
        if (after[0].Name == "A" && after[2].Name == "C") {
            QCOMPARE(ReadHive(), before);
            QCOMPARE(QFileInfo(TRegistry::HivePath()).lastModified(), modified); // not saved
        }
    }

    // Two copies finish games while each other's name window is open. Whoever gives the name
    // first enters first; the other is placed in the table as it has become, so a better
    // record is never lost and a worse one that no longer qualifies writes nothing.
    void twoCopies_data()
    {
        QTest::addColumn<Record>("first");  // entered first
        QTest::addColumn<Record>("second"); // finished first, entered last
        QTest::addColumn<RecordTable>("after");
        QTest::newRow("better one enters first")
            << Record{"Bob", 39} << Record{"Ann", 61}
            << RecordTable{{{"A", 10}, {"B", 20}, {"Bob", 39}}};
        QTest::newRow("worse one enters first") << Record{"Ann", 61} << Record{"Bob", 39}
                                                << RecordTable{{{"A", 10}, {"B", 20}, {"Bob", 39}}};
        QTest::newRow("tie: the later name takes the place")
            << Record{"Bob", 39} << Record{"Ann", 39}
            << RecordTable{{{"A", 10}, {"B", 20}, {"Ann", 39}}};
        QTest::newRow("both enter, the first moves down")
            << Record{"Bob", 5} << Record{"Ann", 15}
            << RecordTable{{{"Bob", 5}, {"A", 10}, {"Ann", 15}}};
    }
    void twoCopies()
    {
        QFETCH(Record, first);
        QFETCH(Record, second);
        QFETCH(RecordTable, after);
        QVERIFY(StoreTable({{{"A", 10}, {"B", 20}, {"C", 100000}}}));
        // Both qualified when their games ended, each with an accessor of its own.
        TRegistry firstCopy, secondCopy;
        QVERIFY(firstCopy.OpenKey(SettingsKey, false));
        QVERIFY(secondCopy.OpenKey(SettingsKey, false));
        firstCopy.Change([&](RegistryChange &values) { EnterRecord(values, first); });
        secondCopy.Change([&](RegistryChange &values) { EnterRecord(values, second); });
        QCOMPARE(storedTable(), after);
    }

    // A failure in the middle of an update leaves the table byte for byte as it was, with one
    // message.
    void failedUpdate_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("count of another type") << "type"
                                               << "Invalid data type for 'Pos2Xod'";
        QTest::newRow("name of another type") << "name"
                                              << "Invalid data type for 'Pos2Name'";
        QTest::newRow("disk full") << "full"
                                   << "Failed to set data for 'Pos2Name'";
        QTest::newRow("no right to write") << "readonly"
                                           << "Failed to set data for 'Pos2Name'";
    }
    void failedUpdate()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QVERIFY(StoreTable({{{"A", 10}, {"B", 20}, {"C", 30}}}));
        {
            TRegistry registry;
            QVERIFY(registry.OpenKey(SettingsKey, false));
            if (fault == "type")
                registry.WriteString(RecordCountValue(2), "20");
            if (fault == "name")
                registry.WriteInteger(RecordNameValue(2), 0);
        }
        const QByteArray before = ReadHive();
        const QString folder = QFileInfo(TRegistry::HivePath()).path();
        std::optional<FileSizeLimit> full;
        if (fault == "full")
            full.emplace(before.size());
        if (fault == "readonly")
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        // A process with the right to write anywhere is refused its lock instead.
        const bool privileged = geteuid() == 0;
        if (fault == "readonly" && privileged) {
            QVERIFY(QFile::remove(folder + "/registry.reg.lock"));
            QVERIFY(QDir().mkdir(folder + "/registry.reg.lock"));
        }
        TRegistry registry;
        QVERIFY(registry.OpenKey(SettingsKey, false));
        const QString failure = FailureOf([&] {
            registry.Change([](RegistryChange &values) { EnterRecord(values, {"Ann", 15}); });
        });
        full.reset();
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(failure, message);
        QCOMPARE(ReadHive(), before);
        // No temporary file is left behind.
        QCOMPARE(SaveLeftovers(), QStringList());
    }

    // The update reads only what placing the entry needs: the counts down to its place and the
    // places that move down. A damaged value anywhere else stays as it is and stops nothing.
    void damagedValueNotRead_data()
    {
        QTest::addColumn<QString>("damaged"); // the value stored with the other type
        QTest::addColumn<Record>("entry");
        QTest::addColumn<QString>("expected"); // "Name/Count" of each place, or the failure
        QTest::newRow("count of the third, entry first")
            << "Pos3Xod" << Record{"Ann", 5} << "Ann/5 A/10 B/20";
        QTest::newRow("name of the third, entry first")
            << "Pos3Name" << Record{"Ann", 5} << "Ann/5 A/10 B/20";
        QTest::newRow("count of the third, entry second")
            << "Pos3Xod" << Record{"Ann", 15} << "A/10 Ann/15 B/20";
        QTest::newRow("name of the second, entry second")
            << "Pos2Name" << Record{"Ann", 15} << "Invalid data type for 'Pos2Name'";
        QTest::newRow("count of the second, entry first")
            << "Pos2Xod" << Record{"Ann", 5} << "Invalid data type for 'Pos2Xod'";
    }
    void damagedValueNotRead()
    {
        QFETCH(QString, damaged);
        QFETCH(Record, entry);
        QFETCH(QString, expected);
        QVERIFY(StoreTable({{{"A", 10}, {"B", 20}, {"C", 30}}}));
        TRegistry registry;
        QVERIFY(registry.OpenKey(SettingsKey, false));
        if (damaged.endsWith("Xod"))
            registry.WriteString(damaged, "x");
        else
            registry.WriteInteger(damaged, 0);
        const QByteArray before = ReadHive();

        const QString failure = FailureOf(
            [&] { registry.Change([&](RegistryChange &values) { EnterRecord(values, entry); }); });
        if (!failure.isEmpty()) {
            QCOMPARE(failure, expected);
            QCOMPARE(ReadHive(), before);
            return;
        }
        QStringList places;
        for (const Record &place : storedTable())
            places << place.Name + "/" + QString::number(place.Count);
        QCOMPARE(places.join(' '), expected);
    }

    // A record update killed at any moment leaves a table that parses, each place with a name
    // and its own count, and no entry lost or twice unless a whole table held it so; the lock
    // dies with the writer.
    void killedUpdates()
    {
        {
            TRegistry registry;
            QVERIFY(registry.OpenKey(SettingsKey, true));
            // Makes each save long enough for kills to land inside it.
            registry.WriteString("Filler", QString("0123456789abcdef").repeated(8192));
        }
        // Entries named after their counts, from the writer's first rounds.
        QVERIFY(StoreTable(
            {{{"P1000000", 1'000'000}, {"P1000001", 1'000'001}, {"P1000002", 1'000'002}}}));
        const QString lockPath = TRegistry::HivePath() + ".lock";

        QRandomGenerator random(15);
        qint32 best = FirstKilledCount;
        for (int kill = 0; kill < Kills; ++kill) {
            QProcess writer;
            writer.start(QCoreApplication::applicationFilePath(), {"--enter-records"});
            QVERIFY(writer.waitForReadyRead(-1)); // it has begun writing
            QThread::usleep(random.bounded(1000, 60000));
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished(-1));
            QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

            // The lock is free at once.
            const int fd = ::open(qPrintable(lockPath), O_RDWR | O_CLOEXEC);
            QVERIFY(fd >= 0);
            QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
            ::close(fd);

            // Three consecutive entries of the writer's, as one whole update left them.
            const RecordTable table = storedTable();
            for (int n = 0; n < 3; ++n) {
                QCOMPARE(table[n].Name, "P" + QString::number(table[n].Count));
                QCOMPARE(table[n].Count, table[0].Count + n);
            }
            QVERIFY(table[0].Count <= best);
            best = table[0].Count;
        }
        QVERIFY(best < FirstKilledCount);
        qInfo("%d kills survived; %d records entered", Kills, FirstKilledCount - best);

        // The next write neither waits nor leaves a killed writer's temporary file behind.
        QVERIFY(Enter({"Last", 1}));
        QCOMPARE(SaveLeftovers(), QStringList());
    }
};

namespace
{

// The writer of killedUpdates: enters one better result after another, each named after its
// count, until it is killed.
int enterRecords()
{
    try {
        qint32 count = storedTable()[0].Count;
        std::fputs("writing\n", stdout);
        std::fflush(stdout);
        for (;;) {
            --count;
            TRegistry registry;
            if (!registry.OpenKey(SettingsKey, false))
                return 1;
            registry.Change([&](RegistryChange &values) {
                EnterRecord(values, {"P" + QString::number(count), count});
            });
        }
    } catch (const EPlatformError &error) {
        qCritical("%s", qPrintable(error.text()));
        return 1;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], "--enter-records") == 0)
        return enterRecords();
    TestRecordTable test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_record_table.moc"
