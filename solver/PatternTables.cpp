#include "solver/PatternTables.h"

#include "platform/PlatformError.h"
#include "platform/RegularFile.h"

#include <QSaveFile>
#include <cstdint>
#include <cstring>

namespace
{

// The file: this header, the groups' sizes and tiles (seven bytes a group), the tables, and a
// checksum of all that before it.
constexpr char Magic[8] = {'S', 'D', 'V', 'P', 'D', 'B', '0', '1'};
constexpr std::size_t ChecksumBytes = 8;

std::vector<quint8> Header()
{
    std::vector<quint8> header(Magic, Magic + sizeof Magic);
    for (const PatternTables::Group &group : PatternTables::Groups) {
        header.push_back(quint8(group.Size));
        for (int tile : group.Tiles)
            header.push_back(quint8(tile));
    }
    return header;
}

// FNV-1a, 64 bits: enough to tell a damaged file from the one written.
std::uint64_t Checksum(const quint8 *data, std::size_t size,
                       std::uint64_t hash = 0xcbf29ce484222325)
{
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 0x100000001b3;
    return hash;
}

} // namespace

PatternTables PatternTables::Read(const QString &fileName)
{
    QFile file;
    const RegularFileOpen open = OpenRegularFile(file, fileName);
    if (open.Outcome == RegularFileOpen::Missing)
        throw EPlatformError(
            QStringLiteral("Tables of shortest solutions %1 are missing").arg(fileName));
    if (!open.IsOpen())
        throw EPlatformError(
            QStringLiteral("Tables of shortest solutions %1 cannot be read").arg(fileName));
    const auto damaged = [&] {
        return EPlatformError(
            QStringLiteral("Tables of shortest solutions %1 are damaged").arg(fileName));
    };
    const std::vector<quint8> header = Header();
    if (file.size() != qint64(header.size() + DataSize + ChecksumBytes))
        throw damaged();
    std::vector<quint8> start(header.size());
    PatternTables tables;
    tables.Data.resize(DataSize);
    quint8 checksum[ChecksumBytes];
    const auto readWhole = [&](void *to, std::size_t size) {
        if (file.read(static_cast<char *>(to), qint64(size)) != qint64(size))
            throw EPlatformError(
                QStringLiteral("Tables of shortest solutions %1 cannot be read").arg(fileName));
    };
    readWhole(start.data(), start.size());
    readWhole(tables.Data.data(), DataSize);
    readWhole(checksum, sizeof checksum);
    std::uint64_t stored = 0;
    for (std::size_t i = 0; i < ChecksumBytes; ++i)
        stored |= std::uint64_t(checksum[i]) << (8 * i);
    if (start != header ||
        Checksum(tables.Data.data(), DataSize, Checksum(start.data(), start.size())) != stored)
        throw damaged();
    return tables;
}

void PatternTables::Write(const QString &fileName) const
{
    const std::vector<quint8> header = Header();
    const std::uint64_t checksum =
        Checksum(Data.data(), Data.size(), Checksum(header.data(), header.size()));
    quint8 tail[ChecksumBytes];
    for (std::size_t i = 0; i < ChecksumBytes; ++i)
        tail[i] = quint8(checksum >> (8 * i));
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char *>(header.data()), qint64(header.size())) < 0 ||
        file.write(reinterpret_cast<const char *>(Data.data()), qint64(Data.size())) < 0 ||
        file.write(reinterpret_cast<const char *>(tail), sizeof tail) < 0 || !file.commit())
        throw EPlatformError(QStringLiteral("Cannot create file %1").arg(fileName));
}
