#include "OxSaveFile.h"

#include "OxAssert.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Points the temporary folder somewhere else while it lives.
class TempFolder
{
public:
    explicit TempFolder(const QString& path) : m_old(qgetenv("TMPDIR")) { qputenv("TMPDIR", QFile::encodeName(path)); }
    ~TempFolder() { qputenv("TMPDIR", m_old); }

private:
    QByteArray m_old;
};

// Where no link to an unnamed file can be made (the temporary folder is
// missing), the temporary file is named beside the target.
const char* const kNoTempFolder = "/nonexistent-framelace-temp";

// Entries of a folder, links included.
QStringList allEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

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
    // The temporary file has no name in the folder; writers reach it by a
    // name that carries the target's extension.
    EXPECT_TRUE(entries().isEmpty());
    const QString byName = file.file().fileName();
    EXPECT_EQ(QFileInfo(byName).suffix(), "mp3");
    ASSERT_TRUE(file.file().flush());
    EXPECT_EQ(readBytes(byName), QByteArray("new"));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(readBytes(m_target), QByteArray("new"));
    EXPECT_EQ(entries(), QStringList{"export.mp3"});
    EXPECT_FALSE(QFileInfo(byName).isSymLink());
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

// A check that fails while the file is written, on the thread that writes
// it, refuses the commit: the old file stays and nothing is left beside it.
// One that failed before the save, or on another thread meanwhile, does not
// concern it and is only logged. Where failed checks end the program, one
// ends it in the middle of a save too.
TEST_F(OxSaveFileTest, AFailedCheckRefusesTheCommit)
{
    const auto failCheck = [] { OX_ASSERT(!"a broken invariant"); };
    if (kOxAssertAborts) {
        EXPECT_DEATH(
            {
                OxSaveFile file;
                file.open(m_target);
                failCheck();
                file.commit();
            },
            "ASSERT failure");
        return;
    }
    enum When { BeforeOpen, WhileWriting, OnAnotherThread, InTheStepBeforeCommit };
    // With a step that fails, the check's failure is the one reported: a
    // caller that repeats the save without the step must not commit.
    const struct
    {
        const char* name;
        When when;
        bool stepFails;
        bool committed;
    } cases[] = {{"before the save", BeforeOpen, false, true},
                 {"while writing", WhileWriting, false, false},
                 {"while writing, and the step fails", WhileWriting, true, false},
                 {"on another thread", OnAnotherThread, false, true},
                 {"in the step before commit", InTheStepBeforeCommit, false, false}};
    for (const bool named : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (named ? ", named" : ", unnamed"));
            QTemporaryDir links;
            TempFolder folder(named ? QString(kNoTempFolder) : links.path());
            writeFile(m_target, "old content");
            ::testing::internal::CaptureStderr();
            if (c.when == BeforeOpen)
                failCheck();
            bool committed = false;
            QString error;
            {
                OxSaveFile file;
                ASSERT_TRUE(file.open(m_target));
                ASSERT_TRUE(file.write("new ", 4));
                if (c.when == WhileWriting)
                    failCheck();
                if (c.when == OnAnotherThread)
                    std::thread(failCheck).join();
                ASSERT_TRUE(file.write("content", 7));
                committed = file.commit([&](const QString&) {
                    if (c.when == InTheStepBeforeCommit)
                        failCheck();
                    return !c.stepFails;
                });
                error = file.errorString();
            }
            const std::string logged = ::testing::internal::GetCapturedStderr();
            EXPECT_NE(logged.find("ASSERT failure"), std::string::npos);
            EXPECT_EQ(committed, c.committed);
            if (c.committed) {
                EXPECT_EQ(readBytes(m_target), QByteArray("new content"));
            } else {
                EXPECT_EQ(error, "An internal check failed while writing the file "
                                     + QDir::toNativeSeparators(m_target) + ".");
                EXPECT_EQ(readBytes(m_target), QByteArray("old content"));
            }
            EXPECT_EQ(entries(), QStringList{"export.mp3"});
            EXPECT_TRUE(allEntries(links.path()).isEmpty());
        }
    }
}

// Both kinds of temporary file: saves work whatever the target's name
// (as long as a name can be), and the named one stays short and says what
// it is.
TEST_F(OxSaveFileTest, UnnamedAndNamedTemporaryFiles)
{
    for (const bool named : {false, true}) {
        for (const QString& target : {m_target, m_dir.filePath(QString(251, 'x') + ".mp3")}) {
            SCOPED_TRACE(named ? "named" : "unnamed");
            QTemporaryDir links;
            TempFolder folder(named ? QString(kNoTempFolder) : links.path());
            OxSaveFile file;
            ASSERT_TRUE(file.open(target)) << file.errorString().toStdString();
            ASSERT_TRUE(file.write("new", 3));
            const QStringList during = entries();
            if (named) {
                ASSERT_EQ(during.size(), 1);
                EXPECT_TRUE(OxSaveFile::IsTempName(QFile::encodeName(during[0]))) << during[0].toStdString();
                EXPECT_TRUE(during[0].startsWith(".framelace-save-"));
                EXPECT_TRUE(during[0].endsWith(".mp3"));
                EXPECT_EQ(QFileInfo(file.file().fileName()).fileName(), during[0]);
            } else {
                EXPECT_TRUE(during.isEmpty());
                EXPECT_EQ(allEntries(links.path()).size(), 1);
            }
            ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
            EXPECT_EQ(readBytes(target), QByteArray("new"));
            EXPECT_EQ(entries(), QStringList{QFileInfo(target).fileName()});
            EXPECT_TRUE(allEntries(links.path()).isEmpty());
            QFile::remove(target);
        }
    }
}

// A save killed while it writes, or in the step before its commit, leaves
// the target as it was. An unnamed temporary file vanishes with the
// process; a named one, and the dead link to an unnamed one, go when the
// next save into that folder (or through that temporary folder) starts.
TEST_F(OxSaveFileTest, KilledSaveLeavesNothingBehind)
{
    writeFile(m_target, "keep me");
    QTemporaryDir links;
    for (const bool named : {false, true}) {
        for (const bool inStep : {false, true}) {
            SCOPED_TRACE(std::string(named ? "named" : "unnamed") + (inStep ? ", in the step" : ", writing"));
            TempFolder folder(named ? QString(kNoTempFolder) : links.path());
            int ready[2];
            ASSERT_EQ(::pipe(ready), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(ready[0]);
                OxSaveFile file;
                if (!file.open(m_target))
                    ::_exit(1);
                const QByteArray block(64 * 1024, 'n');
                for (int i = 0; i < 16; ++i)
                    file.write(block.constData(), block.size());
                if (inStep) {
                    file.commit([&](const QString&) {
                        (void)::write(ready[1], "s", 1);
                        ::pause();
                        return true;
                    });
                } else {
                    file.file().flush();
                    (void)::write(ready[1], "w", 1);
                    for (;;) {
                        file.write(block.constData(), block.size());
                        ::usleep(1000);
                    }
                }
                ::_exit(2);
            }
            ::close(ready[1]);
            char signal = 0;
            ASSERT_EQ(::read(ready[0], &signal, 1), 1);
            ::close(ready[0]);
            ::kill(child, SIGKILL);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status));

            EXPECT_EQ(readBytes(m_target), QByteArray("keep me"));
            if (named) {
                EXPECT_EQ(entries().size(), 2) << entries().join(' ').toStdString();
            } else {
                EXPECT_EQ(entries(), QStringList{"export.mp3"});
                EXPECT_EQ(allEntries(links.path()).size(), 1);
            }
            {
                // The leftover goes; this save's own file is there instead.
                OxSaveFile next;
                ASSERT_TRUE(next.open(m_target));
                EXPECT_EQ(entries().size(), named ? 2 : 1) << entries().join(' ').toStdString();
            }
            EXPECT_EQ(entries(), QStringList{"export.mp3"});
            EXPECT_TRUE(allEntries(links.path()).isEmpty());
        }
    }
}

// A save removes only what saves of this program left: files of its own
// pattern that no running save holds locked.
TEST_F(OxSaveFileTest, RemovesOnlyItsOwnLeftovers)
{
    QTemporaryDir elsewhere;
    const QString pointedAt = elsewhere.filePath("kept.mp3");
    writeFile(pointedAt, "not mine");
    const QStringList leftovers = {".framelace-save-AbC123.mp3", ".framelace-save-xyz789",
                                   ".framelace-save-000000.m4a"};
    const QStringList kept = {".framelace-save-notes.txt", ".framelace-save-AbC12.mp3", "framelace-save-AbC123.mp3",
                              ".framelace-save-AbC123.mp3.bak", ".framelace-save-AbC123.toolongsuffix",
                              ".oxAbC123.mp3", "export.mp3"};
    for (const QString& name : leftovers + kept)
        writeFile(m_dir.filePath(name), "x");
    // Held by a save that is still running.
    const QString held = m_dir.filePath(".framelace-save-Held01.mp3");
    writeFile(held, "running");
    const int holder = ::open(QFile::encodeName(held).constData(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    // Of the pattern, but no regular file.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(".framelace-save-Folder.mp3"));
    ASSERT_TRUE(QFile::link(pointedAt, m_dir.filePath(".framelace-save-Linked.mp3")));

    {
        OxSaveFile file;
        ASSERT_TRUE(file.open(m_target));
        ASSERT_TRUE(file.write("new", 3));
        ASSERT_TRUE(file.commit());
    }
    ::close(holder);
    QStringList expected = kept;
    expected << ".framelace-save-Held01.mp3" << ".framelace-save-Folder.mp3" << ".framelace-save-Linked.mp3";
    expected.sort();
    QStringList left = allEntries(m_dir.path());
    left.sort();
    EXPECT_EQ(left, expected);
    EXPECT_EQ(readBytes(held), QByteArray("running"));
    EXPECT_EQ(readBytes(pointedAt), QByteArray("not mine"));
}

// The new file never is set-user-ID or set-group-ID, whatever the file it
// replaces was.
TEST_F(OxSaveFileTest, SetIdBitsAreNotCarried)
{
    for (const mode_t mode : {mode_t(04755), mode_t(02750), mode_t(06711)}) {
        writeFile(m_target, "old");
        ASSERT_EQ(::chmod(QFile::encodeName(m_target).constData(), mode), 0);
        OxSaveFile file;
        ASSERT_TRUE(file.open(m_target));
        ASSERT_TRUE(file.write("new", 3));
        ASSERT_TRUE(file.commit());
        struct stat info;
        ASSERT_EQ(::stat(QFile::encodeName(m_target).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode & 0777) << std::oct << mode;
    }
}

// Replacing another user's file as root keeps its owner and group.
TEST_F(OxSaveFileTest, OwnerAndGroupAreKept)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    const uid_t nobody = 65534;
    const gid_t nogroup = 65534;
    writeFile(m_target, "old");
    const QByteArray name = QFile::encodeName(m_target);
    ASSERT_EQ(::chown(name.constData(), nobody, nogroup), 0);
    ASSERT_EQ(::chmod(name.constData(), 04755), 0);
    OxSaveFile file;
    ASSERT_TRUE(file.open(m_target));
    ASSERT_TRUE(file.write("new", 3));
    ASSERT_TRUE(file.commit());
    struct stat info;
    ASSERT_EQ(::stat(name.constData(), &info), 0);
    EXPECT_EQ(info.st_uid, nobody);
    EXPECT_EQ(info.st_gid, nogroup);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_EQ(readBytes(m_target), QByteArray("new"));

    // A new file is the process's own.
    const QString fresh = m_dir.filePath("fresh.mp3");
    OxSaveFile second;
    ASSERT_TRUE(second.open(fresh));
    ASSERT_TRUE(second.commit());
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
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
