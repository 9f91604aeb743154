// Sources and export targets that are no regular files, names as long as a
// name can be, and suffixes no container of the list's family has: each
// fails at once with a clear text (or, for a long name, works), creates
// nothing and leaves inputs and existing files as they were.
#include "EngineTestMedia.h"

#include "OxAACRepackInfo.h"
#include "OxFile.h"
#include "OxLibavLoad.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every file of the folder with the MD5 of its content, or its kind.
std::map<QString, QByteArray> snapshot(const QString& folder)
{
    std::map<QString, QByteArray> out;
    // Hidden brings in dot files and System brings in pipes and broken links, so leftovers of
    // these kinds show up too. Subfolders are not entered.
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                            | QDir::NoDotAndDotDot)) {
        // The link test comes first because isDir and isFile follow links: a link to /dev/full is
        // noted as "link:/dev/full", not as "special". An empty text stands for a regular file,
        // and only those are opened below, since opening a pipe for reading would wait for a
        // writer.
        QByteArray what = info.isSymLink() ? "link:" + info.symLinkTarget().toUtf8()
                        : info.isDir()     ? QByteArray("folder")
                        : !info.isFile()   ? QByteArray("special")
                                           : QByteArray();
        if (what.isEmpty()) {
            QFile file(info.filePath());
            file.open(QIODevice::ReadOnly);
            what = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex();
        }
        out[info.fileName()] = what;
    }
    return out;
}

enum class Kind { Fifo, Folder, DeviceLink, OldFile, Absent };

// Creates one entry of the given kind at a path that must still be free, as mkfifo, mkdir and
// symlink fail on an existing name. It returns void because the ASSERT macros need that.
void make(const QString& path, Kind kind)
{
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case Kind::Fifo: ASSERT_EQ(::mkfifo(name.constData(), 0644), 0); break;
    case Kind::Folder: ASSERT_TRUE(QDir().mkdir(path)); break;
    // On Linux /dev/full can be opened, but each write to it fails as if the disk were full.
    case Kind::DeviceLink: ASSERT_EQ(::symlink("/dev/full", name.constData()), 0); break;
    case Kind::OldFile: {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Known content, so that truncating or overwriting the file changes its MD5 in the
        // snapshot.
        file.write("an older file");
        break;
    }
    case Kind::Absent: break;
    }
}

// Gives each test an empty folder of its own and two lists to export, one MP3 and one AAC, each
// holding the same fragment twice.
class BadPathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // A blocked open would hang the test; it fails it instead.
        ::alarm(60);
        ASSERT_TRUE(gp_OxLibavLoad->IsAvailable());
        m_mp3 = OxRepackInfoPtrListPtr_Factory(openMp3("cbr128_joint.mp3")->GetAudioFragment(0, 20, OxFragmentNormal));
        m_mp3->Append(openMp3("cbr128_joint.mp3")->GetAudioFragment(0, 20, OxFragmentNormal));
        bool heaac = false;
        QString error;
        OxAudioFilePtr aac = OxOpenAudioFile_Factory(QString(FRAMELACE_FIXTURES) + "/aac/lc_stereo_44100_128.aac",
                                                     heaac, error);
        ASSERT_TRUE(error.isEmpty());
        m_aac = OxRepackInfoPtrListPtr_Factory(aac->GetAudioFragment(0, 20, OxFragmentNormal));
        m_aac->Append(aac->GetAudioFragment(0, 20, OxFragmentNormal));
        // Runs after Append so that it works on the complete list.
        OxRepackInfoPtrList::CalcNewFrameSizes2(m_mp3);
    }
    // Cancels the pending alarm, which would otherwise end the program during a later test.
    void TearDown() override { ::alarm(0); }

    QTemporaryDir m_dir;
    OxRepackInfoPtrListPtr m_mp3, m_aac;
};

TEST_F(BadPathsTest, NonRegularSourcesFailAtOnce)
{
    struct Case {
        const char* name;
        Kind kind;
    };
    const Case cases[] = {
        {"pipe.mp3", Kind::Fifo},      {"pipe.aac", Kind::Fifo},        {"pipe.m4a", Kind::Fifo},
        {"folder.mp3", Kind::Folder},  {"folder.m4a", Kind::Folder},    {"full.mp3", Kind::DeviceLink},
        {"full.aac", Kind::DeviceLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_dir.filePath(c.name);
        make(path, c.kind);
        // Taken after the entry is made, so the entry itself must also survive the failed open.
        const auto before = snapshot(m_dir.path());
        QElapsedTimer timer;
        timer.start();
        bool heaac = false;
        QString error;
        OxAudioFilePtr file = OxOpenAudioFile_Factory(path, heaac, error);
        EXPECT_LT(timer.elapsed(), 1000);
        EXPECT_FALSE(error.isEmpty());
        // A null pointer and an object without frames both count as a refusal.
        EXPECT_EQ(file ? file->GetTotalFrames() : 0, 0);
        EXPECT_EQ(snapshot(m_dir.path()), before);
    }
    // SetUp opened two different source files, which the lists still use; none of the paths
    // refused above may have stayed registered.
    EXPECT_TRUE(OxFile::openFiles().size() == 2);
}

TEST_F(BadPathsTest, ExportTargets)
{
    // 251 letters and the four of the suffix make 255, the longest name usual Linux file systems
    // allow. A temporary name formed by adding to it would be too long.
    const QString longMp3 = QString(251, 'm') + ".mp3";
    const QString longM4a = QString(251, 'a') + ".m4a";
    struct Case {
        bool mp3;
        QString name;
        Kind kind;
        bool works;
    };
    // The rows share one folder and their order counts: the last one finds the long MP3 name
    // already written by the earlier row and exports over that file.
    const Case cases[] = {
        {true, "pipe.mp3", Kind::Fifo, false},
        {false, "pipe.aac", Kind::Fifo, false},
        {false, "pipe.m4a", Kind::Fifo, false},
        {true, "full.mp3", Kind::DeviceLink, false},
        {false, "full.aac", Kind::DeviceLink, false},
        {true, "folder.mp3", Kind::Folder, false},
        {true, "list.m4a", Kind::Absent, false},
        {false, "list.wav", Kind::Absent, false},
        {false, "list.mp3", Kind::Absent, false},
        {true, "old.wav", Kind::OldFile, false},
        {false, "old.wav", Kind::OldFile, false},
        {true, longMp3, Kind::Absent, true},
        {false, longM4a, Kind::Absent, true},
        {true, longMp3, Kind::OldFile, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.left(20).toStdString());
        const QString path = m_dir.filePath(c.name);
        // Makes the entry only if no earlier row left one, as with the second old.wav. exists()
        // follows links, so a link with a missing target needs the second test.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            make(path, c.kind);
        const auto before = snapshot(m_dir.path());
        QElapsedTimer timer;
        timer.start();
        const QString error = OxWriteHeaderAndFrames_Factory(c.mp3 ? m_mp3 : m_aac, path);
        EXPECT_LT(timer.elapsed(), 1000);
        auto after = snapshot(m_dir.path());
        if (!c.works) {
            EXPECT_FALSE(error.isEmpty());
            // Compares names, kinds and contents, so a leftover temporary file fails here as well
            // as a changed target.
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_EQ(error, QString());
        // More than 2000 bytes, which the 13 bytes of "an older file" could not reach.
        EXPECT_GT(QFileInfo(path).size(), 20 * 100);
        // The target may appear or change, so it is taken out of both snapshots before the rest is
        // compared. Erasing a name that is not there, as in before for a new target, does nothing.
        after.erase(c.name);
        auto rest = before;
        rest.erase(c.name);
        EXPECT_EQ(after, rest);
    }
}

} // namespace
