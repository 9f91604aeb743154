#include "OxSaveFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class OxSaveFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_target = m_dir.filePath("export.mp3");
    }
    QStringList entries() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_dir;
    QString m_target;
};

TEST_F(OxSaveFileTest, CommitReplacesTheTargetAndKeepsItsPermissions)
{
    {
        QFile old(m_target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    QFile::setPermissions(m_target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);

    OxSaveFile file;
    ASSERT_TRUE(file.open(m_target));
    ASSERT_TRUE(file.write("new", 3));
    // Until commit the old file stays as it was.
    EXPECT_EQ(readBytes(m_target), QByteArray("old content"));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(readBytes(m_target), QByteArray("new"));
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(m_target).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(), QStringList{"export.mp3"});
    EXPECT_TRUE(OxFile::openFiles().isEmpty());
}

TEST_F(OxSaveFileTest, AbsentTargetAppearsOnlyOnCommit)
{
    // A save killed before its commit leaves no empty file where none was.
    OxSaveFile file;
    ASSERT_TRUE(file.open(m_target));
    ASSERT_TRUE(file.write("new", 3));
    EXPECT_FALSE(QFileInfo::exists(m_target));
    ASSERT_EQ(entries().size(), 1);
    // The temporary name stays short whatever the target's.
    EXPECT_LE(entries()[0].size(), 16);
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(readBytes(m_target), QByteArray("new"));
    EXPECT_EQ(entries(), QStringList{"export.mp3"});
}

TEST_F(OxSaveFileTest, AbandonedSaveLeavesNothingBehind)
{
    {
        OxSaveFile file;
        ASSERT_TRUE(file.open(m_target));
        ASSERT_TRUE(file.write("partial", 7));
    }
    EXPECT_TRUE(entries().isEmpty());

    {
        QFile old(m_target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("keep me");
    }
    {
        OxSaveFile file;
        ASSERT_TRUE(file.open(m_target));
        ASSERT_TRUE(file.write("partial", 7));
        file.discard();
    }
    EXPECT_EQ(readBytes(m_target), QByteArray("keep me"));
    EXPECT_EQ(entries(), QStringList{"export.mp3"});
    EXPECT_TRUE(OxFile::openFiles().isEmpty());
}

TEST_F(OxSaveFileTest, RefusesAPathThisProcessReads)
{
    {
        QFile old(m_target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("source");
    }
    OxFile source;
    source.setFileName(m_target);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));

    OxSaveFile file;
    EXPECT_FALSE(file.open(m_target));
    EXPECT_EQ(file.errorString(), "The file is already in use and cannot be overwritten.");
    EXPECT_EQ(readBytes(m_target), QByteArray("source"));
    EXPECT_EQ(entries(), QStringList{"export.mp3"});
}

TEST_F(OxSaveFileTest, MissingFolder)
{
    OxSaveFile file;
    EXPECT_FALSE(file.open(m_dir.filePath("none/export.mp3")));
    EXPECT_FALSE(file.errorString().isEmpty());
}

TEST_F(OxSaveFileTest, FullDiskFailsAndKeepsTheTarget)
{
    {
        QFile old(m_target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("keep me");
    }
    // A file-size limit stands in for a full disk: writes past it fail.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 64 * 1024;
    signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    bool written = true;
    {
        OxSaveFile file;
        ASSERT_TRUE(file.open(m_target));
        const QByteArray chunk(32 * 1024, 'x');
        for (int i = 0; i < 8 && written; ++i)
            written = file.write(chunk.constData(), chunk.size());
        if (written)
            written = file.commit();
        EXPECT_FALSE(file.errorString().isEmpty());
    }
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(written);
    EXPECT_EQ(readBytes(m_target), QByteArray("keep me"));
    EXPECT_EQ(entries(), QStringList{"export.mp3"});
}

TEST_F(OxSaveFileTest, StepBeforeCommitWritesTheNewFileOnly)
{
    {
        QFile old(m_target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // A read-only target: the step still gets a file it may write, and the
    // new file the target's permissions only afterwards.
    QFile::setPermissions(m_target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);

    OxSaveFile file;
    ASSERT_TRUE(file.open(m_target));
    ASSERT_TRUE(file.write("audio", 5));
    QString stepPath;
    QByteArray targetDuringStep;
    mode_t stepMode = 0;
    ASSERT_TRUE(file.commit([&](const QString& temp) {
        stepPath = temp;
        targetDuringStep = readBytes(m_target);
        struct stat info;
        if (::stat(QFile::encodeName(temp).constData(), &info) == 0)
            stepMode = info.st_mode & 0777;
        QFile tagged(temp);
        return tagged.open(QIODevice::Append) && tagged.write("+tags") == 5;
    }));
    EXPECT_NE(stepPath, m_target);
    EXPECT_EQ(QFileInfo(stepPath).absolutePath(), QFileInfo(m_target).absolutePath());
    EXPECT_EQ(QFileInfo(stepPath).suffix(), "mp3");
    EXPECT_EQ(targetDuringStep, QByteArray("old"));
    EXPECT_TRUE(stepMode & S_IWUSR);
    EXPECT_EQ(readBytes(m_target), QByteArray("audio+tags"));
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(m_target).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0444u);
    EXPECT_EQ(entries(), QStringList{"export.mp3"});

    // A step that fails leaves the target as it was.
    {
        OxSaveFile failing;
        ASSERT_TRUE(failing.open(m_target));
        ASSERT_TRUE(failing.write("other", 5));
        EXPECT_FALSE(failing.commit([](const QString&) { return false; }));
        EXPECT_FALSE(failing.errorString().isEmpty());
    }
    EXPECT_EQ(readBytes(m_target), QByteArray("audio+tags"));
    EXPECT_EQ(entries(), QStringList{"export.mp3"});
}

TEST_F(OxSaveFileTest, LinksAtTheTarget)
{
    QTemporaryDir elsewhere;
    // A link to a file: the file it names gets the new content, the link stays.
    const QString named = elsewhere.filePath("named.mp3");
    {
        QFile old(named);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ASSERT_TRUE(QFile::link(named, m_target));
    {
        OxSaveFile file;
        ASSERT_TRUE(file.open(m_target));
        ASSERT_TRUE(file.write("new", 3));
        ASSERT_TRUE(file.commit());
    }
    EXPECT_TRUE(QFileInfo(m_target).isSymLink());
    EXPECT_EQ(readBytes(named), QByteArray("new"));

    // A link that names no file: replaced by the new file, and nothing is
    // created where it pointed, also by a save that is abandoned.
    const QString missing = elsewhere.filePath("missing.mp3");
    const QString dangling = m_dir.filePath("dangling.mp3");
    ASSERT_TRUE(QFile::link(missing, dangling));
    {
        OxSaveFile file;
        ASSERT_TRUE(file.open(dangling));
        ASSERT_TRUE(file.write("partial", 7));
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    {
        OxSaveFile file;
        ASSERT_TRUE(file.open(dangling));
        ASSERT_TRUE(file.write("new", 3));
        ASSERT_TRUE(file.commit());
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(QFileInfo(dangling).isSymLink());
    EXPECT_EQ(readBytes(dangling), QByteArray("new"));
}

// Written bytes and copied source ranges land in the order given, across
// the block size, whether the kernel copies the ranges (same file system)
// or they are read and written (a source on another file system); a range
// past the source's end fails and leaves the target as it was.
TEST_F(OxSaveFileTest, CopiedRangesAndWrittenBytesKeepTheirOrder)
{
    QByteArray pattern(3 * 1024 * 1024 + 17, '\0');
    for (int i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    const QByteArray big(1536 * 1024, 'b');
    QTemporaryDir local;
    QTemporaryDir shm("/dev/shm/oxsavefile-XXXXXX");
    for (const QString& folder : {local.path(), shm.isValid() ? shm.path() : QString()}) {
        if (folder.isEmpty())
            continue;
        SCOPED_TRACE(folder.toStdString());
        OxFile source;
        source.setFileName(folder + "/source.bin");
        {
            QFile f(source.fileName());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(pattern);
        }
        ASSERT_TRUE(source.open(QIODevice::ReadOnly, OxFile::LockDefault));
        {
            OxSaveFile file;
            ASSERT_TRUE(file.open(m_target));
            ASSERT_TRUE(file.write("head", 4));
            ASSERT_TRUE(file.copyRange(source, 1000, 2500 * 1024));
            ASSERT_TRUE(file.write(big.constData(), big.size()));
            ASSERT_TRUE(file.write("x", 1));
            ASSERT_TRUE(file.copyRange(source, 0, 10));
            ASSERT_TRUE(file.copyRange(source, pattern.size() - 5, 5));
            ASSERT_TRUE(file.commit());
        }
        EXPECT_TRUE(readBytes(m_target)
                    == "head" + pattern.mid(1000, 2500 * 1024) + big + "x" + pattern.left(10) + pattern.right(5));
        {
            OxSaveFile file;
            ASSERT_TRUE(file.open(m_target));
            ASSERT_TRUE(file.write("new", 3));
            EXPECT_FALSE(file.copyRange(source, pattern.size() - 5, 6));
            EXPECT_TRUE(file.errorString().contains("source.bin")) << file.errorString().toStdString();
        }
        EXPECT_EQ(readBytes(m_target).size(), 4 + 2500 * 1024 + big.size() + 1 + 10 + 5);
        source.close();
    }
    EXPECT_EQ(entries(), QStringList{"export.mp3"});
}

// Bytes written through the file itself (a header a writer puts first, a
// patch) and through write() land in the order of the calls.
TEST_F(OxSaveFileTest, WritesThroughTheFileMixInOrder)
{
    const QByteArray big(1200 * 1024, 'b');
    OxSaveFile file;
    ASSERT_TRUE(file.open(m_target));
    ASSERT_EQ(file.file().write("head"), 4);
    ASSERT_TRUE(file.write("data", 4));
    ASSERT_EQ(file.file().write("mid"), 3);
    ASSERT_TRUE(file.write(big.constData(), big.size()));
    ASSERT_TRUE(file.write("tail", 4));
    ASSERT_TRUE(file.commit());
    EXPECT_TRUE(readBytes(m_target) == "headdatamid" + big + "tail");
}

} // namespace
