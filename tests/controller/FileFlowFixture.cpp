/*
 * Drives the controller and its model against files on disk. SetUp() makes the work folder, Copy()
 * fills it from the fixtures, Open() loads such paths, and Edit() pushes a small command on the
 * model's undo stack. Edit() needs a document with a fragment, so it comes after Open(). The
 * helpers check their own steps, so a failed copy or an unexpected question is reported where it
 * happens.
 */
#include "FileFlowFixture.h"

#include "OxAudioFragmentList.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRepackInfo.h"

#include <QDir>
#include <QFile>
#include <QUndoStack>

#include <boost/make_shared.hpp>

namespace {

// Gain +1 on one frame of the document, undoable.
class GainCommand : public QUndoCommand
{
public:
    explicit GainCommand(OxRepackInfoPtr fragment)
        : QUndoCommand("Gain")
        , m_fragment(fragment)
    {
    }
    // Works from the present gain instead of a stored one, so redo and undo cancel out over
    // repeated rounds.
    void redo() override { m_fragment->SetGainChange(0, qint16(m_fragment->GetGainChange(0) + 1)); }
    void undo() override { m_fragment->SetGainChange(0, qint16(m_fragment->GetGainChange(0) - 1)); }

private:
    OxRepackInfoPtr m_fragment;
};

} // namespace

void FileFlowTest::SetUp()
{
    ControllerTest::SetUp();
    ASSERT_TRUE(QDir().mkpath(Work()));
}

QString FileFlowTest::Media(const QString& name)
{
    return fixturePath("project", name.toUtf8().constData());
}

QString FileFlowTest::Work() const
{
    return Home() + "/Music/work";
}

QString FileFlowTest::Copy(const QString& name, const QString& as) const
{
    const QString target = Work() + "/" + (as.isEmpty() ? name : as);
    // QFile::copy() does not overwrite, so an earlier copy must go first. Having none to remove is
    // normal, and the result is ignored.
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(Media(name), target)) << name.toStdString();
    return target;
}

QByteArray FileFlowTest::ReadAll(const QString& path)
{
    QFile file(path);
    // EXPECT, not ASSERT: a fatal assertion returns without a value and cannot stand in a function
    // that returns one.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void FileFlowTest::WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList FileFlowTest::Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

void FileFlowTest::Open(const QStringList& paths)
{
    // Given no answers and kept alive across the call, it records a dialog that comes up, and the
    // check below then fails with its class name.
    ModalAnswerer none({});
    EXPECT_TRUE(controller->loadFiles(paths));
    EXPECT_TRUE(none.seen.empty()) << none.Classes().join(' ').toStdString();
}

void FileFlowTest::SaveAs(const QString& path)
{
    ModalAnswerer none({});
    EXPECT_TRUE(controller->actionSaveProjectAsFile(path));
    EXPECT_TRUE(none.seen.empty()) << none.Classes().join(' ').toStdString();
}

void FileFlowTest::Edit()
{
    OxRepackInfoPtrListPtr list = model->GetAudioFragmentList()->GetRepackInfoPtrList();
    model->m_pUndoStack->push(new GainCommand(list->GetStdList()->front()));
}

qint64 FileFlowTest::Frames() const
{
    OxAudioFragmentListPtr list = model->GetAudioFragmentList();
    // Without a document the list is null, which counts as 0 frames.
    return list ? list->GetTotalNumFrames() : 0;
}

int FileFlowTest::UndoCount() const
{
    // Counts undone commands too, as they stay on the stack until a new push or a clear.
    return model->m_pUndoStack->count();
}

OxTagPropertyPtr FileFlowTest::Track(qint64 start, qint64 end, const QString& title, int number, int year)
{
    OxTagPropertyPtr track = boost::make_shared<OxTagProperty>();
    track->setStartFrame(start);
    track->setEndFrame(end);
    track->trackInfo()->title = title;
    track->trackInfo()->track = number;
    track->trackInfo()->year = year;
    return track;
}
