// ReadIni and WriteIni per call, on data files of 10, 1,000 and 10,000 entries
// laid out as the program stores them, each beside its floor on the same bytes:
//   read:  ReadIni from the kept index   vs  the one stat() it must make
//   write: WriteIni replacing the file   vs  writing the same bytes to a
//          new file, syncing it, renaming it over the old one and syncing
//          the folder
// The last pair: 30 writes of one action, saved together, against one such
// replace of the file.

#include "data/ini.h"
#include "profile/cp932.h"
#include "platform/fake/fake_platform.h"
#include "profile/profile.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace palquin::platform;
using namespace palquin::profile;
namespace profile = palquin::profile;

QByteArray number(int i) { return QByteArray::number(i); }

// The program's folder is the data file's folder of the benchmark at hand.
FakePlatform& platformFor(const QTemporaryDir& folder)
{
    static FakePlatform fake;
    fake.folder = folder.path();
    setCurrent(&fake.services());
    return fake;
}

// settei with a genre, then genre 1 with `entries` entries: display name,
// ID and the stored (protected) Pass, some 100 ASCII characters.
QByteArray dataFile(int entries)
{
    QByteArray text = "[settei]\r\nuser1=" + cp932::encode(u"仕事用") + "\r\njidou=1\r\n";
    text += "[date1]\r\nkazu=" + number(entries - 1) + "\r\n";
    for (int i = 0; i < entries; ++i) {
        const QByteArray n = number(i);
        text +=
            "date" + n + "=" + cp932::encode(u"ログイン先 ") + "example-site-" + n + ".co.jp\r\n";
        text += "date" + n + "U=user." + n + "@mail.example.org\r\n";
        text += "date" + n + "P=" + QByteArray(100 - n.size(), 'Q') + n + "\r\n";
    }
    return text;
}

struct DataFile {
    QTemporaryDir folder;
    QString path;
    QByteArray native;
    QByteArray bytes;
};

void writeAll(const QByteArray& path, const QByteArray& bytes, bool sync)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        std::abort();
    if (sync)
        ::fsync(fd);
    ::close(fd);
}

void replaceSynced(const QByteArray& path, const QByteArray& bytes, const QByteArray& folder)
{
    const QByteArray temporary = path + ".floor";
    writeAll(temporary, bytes, true);
    ::rename(temporary.constData(), path.constData());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(fd);
    ::close(fd);
}

// One file per size, made once and shared by the benchmarks.
DataFile& fileOf(int entries)
{
    static std::map<int, std::unique_ptr<DataFile>> files;
    auto& file = files[entries];
    if (!file) {
        file = std::make_unique<DataFile>();
        file->path = file->folder.filePath(QStringLiteral("date.ini"));
        file->native = file->path.toLocal8Bit();
        file->bytes = dataFile(entries);
        writeAll(file->native, file->bytes, false);
    }
    return *file;
}

void ReadIni(benchmark::State& state)
{
    const int entries = int(state.range(0));
    DataFile& file = fileOf(entries);
    platformFor(file.folder);
    std::vector<QString> keys;
    for (int i = 0; i < 64; ++i)
        keys.push_back(QStringLiteral("date%1P").arg(i * entries / 64));
    const QString section = QStringLiteral("date1");
    palquin::ini::ReadIni(section,
                          QStringLiteral("kazu"));  // parse once: the cached path is measured
    ::usleep(100'000);  // past the window in which a young file is re-checked
    size_t next = 0;
    for (auto _ : state) {
        QString value = palquin::ini::ReadIni(section, keys[next++ % keys.size()]);
        benchmark::DoNotOptimize(value);
    }
    state.SetLabel(std::to_string(file.bytes.size() / 1024) + " KiB");
}

void StatFloor(benchmark::State& state)
{
    DataFile& file = fileOf(int(state.range(0)));
    for (auto _ : state) {
        struct stat st {};
        benchmark::DoNotOptimize(::stat(file.native.constData(), &st));
    }
}

void WriteIni(benchmark::State& state)
{
    DataFile& file = fileOf(int(state.range(0)));
    platformFor(file.folder);
    const QString section = QStringLiteral("date1");
    const QString key = QStringLiteral("date%1U").arg(int(state.range(0)) / 2);
    const QString values[2] = {QStringLiteral("user.a@mail.example.org"),
                               QStringLiteral("user.b@mail.example.org")};
    int turn = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(palquin::ini::WriteIni(section, key, values[turn++ % 2]));
    state.SetLabel(std::to_string(file.bytes.size() / 1024) + " KiB");
}

void WriteFloor(benchmark::State& state)
{
    DataFile& file = fileOf(int(state.range(0)));
    const QByteArray folder = QFile::encodeName(file.folder.path());
    for (auto _ : state)
        replaceSynced(file.native, file.bytes, folder);
}

constexpr int kBatch = 30;

void WriteBatch(benchmark::State& state)
{
    DataFile& file = fileOf(int(state.range(0)));
    int batch = 0;
    for (auto _ : state) {
        const QByteArray value = "user." + number(batch++ % 2) + "@mail.example.org";
        profile::beginBatch(file.path);
        for (int i = 0; i < kBatch; ++i)
            profile::writeString(file.path, "date1", "date" + number(i) + "U", value);
        if (profile::endBatch() != 0)
            std::abort();
    }
}

void BatchFloor(benchmark::State& state)
{
    DataFile& file = fileOf(int(state.range(0)));
    const QByteArray folder = QFile::encodeName(file.folder.path());
    for (auto _ : state)
        replaceSynced(file.native, file.bytes, folder);
}

BENCHMARK(ReadIni)->Arg(10)->Arg(1000)->Arg(10000);
BENCHMARK(StatFloor)->Arg(10)->Arg(1000)->Arg(10000);
BENCHMARK(WriteIni)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(WriteFloor)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(WriteBatch)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BatchFloor)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
