/*
 * Checks how OxFile guards a path against being read and overwritten at once, inside the process
 * and between processes. Opening adds an entry under the canonical path to the shared openFiles()
 * registry, and closing or destroying the object takes that one entry away. A write open is
 * refused while a reader has the path registered or another process holds a flock on it, and the
 * refusal must come before truncation. ForeignLock supplies that other process, which keeps the
 * registry out of the picture. The last tests compare descriptor and entry counts after reopening
 * and after threads have shared paths.
 */
#include "OxFile.h"

#include "EngineTestMedia.h"
#include "OxMP3FrameRepacker.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The ASSERT macros return from the function they stand in, so this helper has to return void.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Holds a flock on a file from another process until destroyed.
class ForeignLock
{
public:
    ForeignLock(const QString& path, int operation)
    {
        // The child reports through this pipe once flock has returned, so the constructor comes
        // back with the lock already held.
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        EXPECT_EQ(pipe(m_release), 0);
        m_pid = fork();
        if (m_pid == 0) {
            const int fd = ::open(path.toUtf8().constData(), O_RDONLY);
            const char ok = (fd >= 0 && flock(fd, operation) == 0) ? 1 : 0;
            if (write(ready[1], &ok, 1) != 1)
                _exit(2);
            // The child waits here with its descriptor, and so the lock, still open. It inherited
            // the pipe's write end as well, so a close in the parent would not end this read; it
            // takes a byte.
            char c;
            if (read(m_release[0], &c, 1) < 0)
                _exit(3);
            // _exit skips the exit handlers and static destructors that the child inherited from
            // the test program.
            _exit(0);
        }
        char ok = 0;
        EXPECT_EQ(read(ready[0], &ok, 1), 1);
        EXPECT_EQ(ok, 1);
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~ForeignLock()
    {
        const char c = 0;
        EXPECT_EQ(write(m_release[1], &c, 1), 1);
        int status = 0;
        // Waiting for the child to end means its descriptor is closed and the flock gone before
        // the test goes on.
        waitpid(m_pid, &status, 0);
        ::close(m_release[0]);
        ::close(m_release[1]);
    }

private:
    pid_t m_pid = -1;
    int m_release[2] = {-1, -1};
};

class OxFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath("source.mp3");
        writeBytes(m_path, "source bytes");
    }
    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(OxFileTest, KeepsCanonicalPath)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("sub"));
    OxFile file;
    file.setFileName(m_dir.filePath("sub/../source.mp3"));
    // The ".." is resolved, so one file has one registry key however it was named.
    EXPECT_EQ(file.fileName(), QDir::toNativeSeparators(QFileInfo(m_path).canonicalFilePath()));
}

TEST_F(OxFileTest, RefusesToOverwriteAPathThisProcessReads)
{
    // The link lies beside the temporary folder, not in it, so removing that folder does not take
    // the link along; the last line of the test does.
    ASSERT_TRUE(QFile::link(m_dir.path(), m_dir.filePath("../linkdir_" + QFileInfo(m_dir.path()).fileName())));
    const QString viaLink = m_dir.filePath("../linkdir_" + QFileInfo(m_dir.path()).fileName() + "/source.mp3");

    OxFile reader;
    reader.setFileName(m_path);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly, OxFile::LockDefault));

    // The same file, named through a link and through "..".
    const QStringList names = {m_path, viaLink, m_dir.filePath("./source.mp3")};
    for (const QString& name : names) {
        OxFile writer;
        writer.setFileName(name);
        EXPECT_FALSE(writer.open(QIODevice::ReadWrite | QIODevice::Truncate)) << name.toStdString();
        EXPECT_EQ(writer.errorString(), "The file is already in use and cannot be overwritten.");
    }
    EXPECT_EQ(readBytes(m_path), QByteArray("source bytes"));

    reader.close();
    OxFile writer;
    writer.setFileName(viaLink);
    // With the reader closed the same alias is accepted, and the empty contents below show that
    // truncation really happens once it is allowed.
    EXPECT_TRUE(writer.open(QIODevice::ReadWrite | QIODevice::Truncate));
    writer.close();
    EXPECT_EQ(readBytes(m_path), QByteArray());
    QFile::remove(m_dir.filePath("../linkdir_" + QFileInfo(m_dir.path()).fileName()));
}

TEST_F(OxFileTest, TwoReadersKeepThePathRegisteredUntilBothClose)
{
    // The first reader lives on the heap so that it can be destroyed while open, which must drop
    // one of the two entries and leave the other to block the writer.
    auto* first = new OxFile;
    first->setFileName(m_path);
    OxFile second;
    second.setFileName(m_path);
    ASSERT_TRUE(first->open(QIODevice::ReadOnly));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(OxFile::openFiles().count(first->fileName()), 2);

    delete first;
    OxFile writer;
    writer.setFileName(m_path);
    EXPECT_FALSE(writer.open(QIODevice::WriteOnly));
    second.close();
    EXPECT_EQ(OxFile::openFiles().count(m_path), 0);
    // This is the object whose open was refused above; a refusal leaves it usable for another try.
    EXPECT_TRUE(writer.open(QIODevice::WriteOnly));
}

TEST_F(OxFileTest, NewFileIsCreatedThenRegistered)
{
    const QString fresh = m_dir.filePath("fresh.mp3");
    OxFile writer;
    writer.setFileName(fresh);
    ASSERT_TRUE(writer.open(QIODevice::ReadWrite | QIODevice::Truncate));
    EXPECT_EQ(writer.write("abc", 3), 3);
    // A file that does not exist has no canonical path, so the entry can only be made after the
    // open has created the file.
    EXPECT_TRUE(OxFile::openFiles().contains(QFileInfo(fresh).canonicalFilePath()));
    // The descriptor is write-only even for read-write modes.
    char c;
    // Back at the start there are three bytes to read, so a result of 0 or -1 comes from the
    // access mode and not from the end of the file.
    writer.seek(0);
    EXPECT_LE(writer.read(&c, 1), 0);
    writer.close();
    EXPECT_FALSE(OxFile::openFiles().contains(QFileInfo(fresh).canonicalFilePath()));
    EXPECT_EQ(readBytes(fresh), QByteArray("abc"));
}

TEST_F(OxFileTest, MissingFileGivesThePlatformText)
{
    OxFile reader;
    reader.setFileName(m_dir.filePath("missing.mp3"));
    EXPECT_FALSE(reader.open(QIODevice::ReadOnly));
    EXPECT_EQ(reader.errorString(), "No such file or directory");

    OxFile writer;
    // Opening for writing creates a missing file but not a missing folder, so the writer fails
    // here too.
    writer.setFileName(m_dir.filePath("no/such/folder.mp3"));
    EXPECT_FALSE(writer.open(QIODevice::WriteOnly));
    EXPECT_EQ(writer.errorString(), "No such file or directory");
}

TEST_F(OxFileTest, LocksOfAnotherProcess)
{
    {
        ForeignLock lock(m_path, LOCK_EX);
        OxFile reader;
        reader.setFileName(m_path);
        EXPECT_FALSE(reader.open(QIODevice::ReadOnly));
        EXPECT_EQ(reader.errorString(), "The file is already in use and cannot be read.");

        OxFile writer;
        writer.setFileName(m_path);
        EXPECT_FALSE(writer.open(QIODevice::ReadWrite | QIODevice::Truncate));
        EXPECT_EQ(writer.errorString(), "The file is already in use and cannot be overwritten.");
        // The other holder's file was not truncated.
        EXPECT_EQ(readBytes(m_path), QByteArray("source bytes"));
    }
    {
        // Shared locks are compatible, so the reader gets in. The writer uses a different path,
        // which this lock does not concern.
        ForeignLock lock(m_path, LOCK_SH);
        OxFile reader;
        reader.setFileName(m_path);
        EXPECT_TRUE(reader.open(QIODevice::ReadOnly));
        OxFile writer;
        writer.setFileName(m_path + ".other");
        EXPECT_TRUE(writer.open(QIODevice::WriteOnly));
    }
    {
        // A shared lock is enough to refuse a writer, and the Truncate flag must not take effect
        // before the refusal.
        ForeignLock lock(m_path, LOCK_SH);
        OxFile writer;
        writer.setFileName(m_path);
        EXPECT_FALSE(writer.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(writer.errorString(), "The file is already in use and cannot be overwritten.");
        EXPECT_EQ(readBytes(m_path), QByteArray("source bytes"));
    }
}

} // namespace

namespace {

int openDescriptors()
{
    // Listing the folder may itself use a descriptor, so the result is good for comparing two
    // calls, not as an exact figure. QDir::System keeps entries that lead to pipes and sockets.
    return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

TEST(OxFileRegistry, OpeningAnOpenFileClosesItFirst)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("again.mp3");
    QFile(name).open(QIODevice::WriteOnly);
    OxFile file;
    file.setFileName(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The baseline already includes the first open. If reopening left the old descriptor behind,
    // five rounds would add five, and the registry would count 6 instead of 1.
    const int descriptors = openDescriptors();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_EQ(OxFile::openFiles().count(file.fileName()), 1);
    file.close();
    EXPECT_EQ(OxFile::openFiles().count(file.fileName()), 0);
}

// Scans open their sources on worker threads while the UI thread opens and
// closes others: the registry stays exact.
TEST(OxFileRegistry, ThreadsOpenAndCloseTogether)
{
    QTemporaryDir dir;
    std::vector<QString> names;
    for (int i = 0; i < 8; ++i) {
        names.push_back(dir.filePath(QString("file%1.mp3").arg(i)));
        QFile(names.back()).open(QIODevice::WriteOnly);
    }
    auto churn = [&](int first) {
        for (int round = 0; round < 300; ++round) {
            OxFile a, b;
            a.setFileName(names[(first + round) % 8]);
            // The offset 3 keeps the two paths of a round apart, while threads still meet on a
            // path: in round 0 the call with 0 opens files 0 and 3, and the call with 5 opens
            // files 5 and 0.
            b.setFileName(names[(first + round + 3) % 8]);
            a.open(QIODevice::ReadOnly);
            b.open(QIODevice::ReadOnly);
        }
    };
    std::vector<std::thread> workers;
    for (int t = 0; t < 2; ++t)
        workers.emplace_back(churn, t);
    // A scan opens its source on a worker thread too.
    workers.emplace_back([] {
        for (int round = 0; round < 10; ++round) {
            OxMP3FrameRepacker table;
            QString error;
            EXPECT_GT(table.FindGainsOffsets(mp3Fixture("cbr128_joint.mp3"), error), 0);
        }
    });
    churn(5);
    for (std::thread& worker : workers)
        worker.join();
    // The joins come first because the registry has to be empty only when no thread holds an
    // OxFile any longer.
    EXPECT_TRUE(OxFile::openFiles().isEmpty());
}

} // namespace
