// A source written over after the document opened it no longer holds the
// frames its scan found where the scan found them: no export may take its
// new bytes for them. Written over in place and given its old times back
// (as touch -r, cp -p and rsync -t do), a file keeps its size and its
// modification time; its change time still tells. Such an export is
// refused with a message that names the source, and the target stays as it
// was, with no temporary file left; also when the change comes while the
// new file is being completed, after every frame was read. A file renamed
// over the source's path is not what the document reads: the export goes
// on from the descriptor it holds and gives what it gave before.
#include "EngineTestMedia.h"
#include "OxAacTestTools.h"
#include "OxLibavLoad.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <ctime>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

QString aacFixture(const char* name)
{
    return QString::fromStdString(OxAacTestTools::Fixture(name));
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct stat statOf(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info;
}

bool operator>(const timespec& a, const timespec& b)
{
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// Waits until the clock that stamps file changes has passed the file's last
// change, so that a change made from now on gets a later change time also
// where that clock is coarse.
void waitPastLastChange(const QString& path)
{
    const timespec last = statOf(path).st_ctim;
    for (timespec now {}; clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 && !(now > last);)
        usleep(1000);
}

// Writes the other file's bytes over the second half of the file, keeping
// its length, and gives it back its access and modification times as
// touch -r does: only the change time is left to tell.
void writeOverKeepingTimes(const QString& path, const QByteArray& other)
{
    const struct stat before = statOf(path);
    const qint64 half = before.st_size / 2;
    QByteArray bytes = other.mid(int(half), int(before.st_size - half));
    bytes.append(QByteArray(int(before.st_size - half) - bytes.size(), '\0'));
    ASSERT_NE(bytes, bytesOf(path).mid(int(half)));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(half));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    const struct stat after = statOf(path);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// Puts a new file with the other bytes at the path, as rsync or an editor
// saving does: the file that was there loses its name, not its bytes.
void renameOver(const QString& path, const QByteArray& other)
{
    const QString replacement = path + ".new";
    QFile file(replacement);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(other), other.size());
    file.close();
    ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(path).constData()), 0);
}

struct Medium
{
    const char* what;
    QString fixture;
    QByteArray other; // written over it
    const char* suffix;
};

struct Change
{
    const char* what;
    std::function<void(const QString& source, const QByteArray& other)> change;
    bool refused;
};

// Exports a copy of the medium, changes the copy (before a second export,
// or while that export's new file is completed) and exports it again over
// the first export.
void exportAroundChange(const Medium& medium, const Change& change, bool whileCompleting)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QString("source") + medium.suffix);
    ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
    const QString targetName = QString("target") + medium.suffix;
    const QString target = dir.filePath("out/" + targetName);
    ASSERT_TRUE(QFile::copy(medium.fixture, source));
    waitPastLastChange(source);

    bool heaac = false;
    QString error;
    OxAudioFilePtr file = OxOpenAudioFile_Factory(source, heaac, error);
    ASSERT_TRUE(file && file->GetTotalFrames() > 100) << error.toStdString();
    OxRepackInfoPtrListPtr list = OxRepackInfoPtrListPtr_Factory(file->GetAudioFragment(0, 1, OxFragmentNormal));
    list->Append(file->GetAudioFragment(0, file->GetTotalFrames(), OxFragmentNormal));
    OxRepackInfoPtrList::CalcNewFrameSizes2(list);
    ASSERT_EQ(OxWriteHeaderAndFrames_Factory(list, target), QString());
    const QByteArray before = bytesOf(target);
    ASSERT_FALSE(before.isEmpty());

    const auto changeSource = [&] { change.change(source, medium.other); };
    if (!whileCompleting)
        changeSource();
    error = OxWriteHeaderAndFrames_Factory(list, target, [&](const QString&) {
        if (whileCompleting)
            changeSource();
        return true;
    });
    EXPECT_EQ(error, change.refused ? "Failed to read the source audio frames: " + QDir::toNativeSeparators(source)
                                          + " was changed after it was opened."
                                    : QString());
    EXPECT_TRUE(bytesOf(target) == before) << "the target changed";
    EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden), QStringList{targetName});
}

TEST(ChangedSourceTest, AnExportNeverTakesTheNewBytesOfAWrittenOverSource)
{
    // Each written over with what passed for its frames before: another
    // file of the format whose frames line up, zeros, another ADTS file
    // past what the library keeps of the file in memory.
    const Medium media[] = {
        {"MP3", mp3Fixture("cbr128_joint.mp3"), bytesOf(mp3Fixture("stereo128.mp3")), ".mp3"},
        {"m4a", aacFixture("lc_stereo_44100_64.m4a"), QByteArray(1 << 20, '\0'), ".m4a"},
        {"ADTS", aacFixture("long_stereo_44100.aac"), bytesOf(aacFixture("lc_stereo_96000_256.aac")), ".aac"},
    };
    const Change changes[] = {
        {"written over in place, its times set back", writeOverKeepingTimes, true},
        {"a file renamed over its path", renameOver, false},
    };
    // A library built before it could tell whether a source changed: the
    // program then asks the file it opened itself.
    OxLibavLoad olderLibrary{QString(FRAMELACE_LIBRARY_WITHOUT_SOURCE_CHECK)};
    ASSERT_TRUE(olderLibrary.IsAvailable());
    OxLibavLoad* const library = gp_OxLibavLoad;
    // The process's loader is put back however the test ends.
    struct Restore {
        OxLibavLoad* loader;
        ~Restore() { gp_OxLibavLoad = loader; }
    } restore{library};

    for (const Medium& medium : media) {
        ASSERT_FALSE(bytesOf(medium.fixture).isEmpty()) << medium.fixture.toStdString();
        ASSERT_FALSE(medium.other.isEmpty()) << medium.what;
        const bool aac = QString(medium.suffix) != ".mp3";
        for (const Change& change : changes)
            for (bool whileCompleting : {false, true})
                for (OxLibavLoad* loader : aac ? std::vector<OxLibavLoad*>{library, &olderLibrary}
                                               : std::vector<OxLibavLoad*>{library}) {
                    SCOPED_TRACE(std::string(medium.what) + ", " + change.what
                                 + (whileCompleting ? ", while the new file is completed" : ", before the export")
                                 + (loader == library ? "" : ", older library"));
                    gp_OxLibavLoad = loader;
                    exportAroundChange(medium, change, whileCompleting);
                }
    }
}

} // namespace
