/*
 * Checks how the model derives its titles from project path and frames, which setters signal, how
 * its undo stack is emptied and how long a replaced edit list lives. SetFrames swaps the list
 * directly in the model and signals nothing, so a title stays as last computed until
 * setProjectFile() or the setProjectTitle() without argument runs. Tests therefore install frames
 * first, start a SignalRecorder, and only then call the setter they examine.
 */
#include "ControllerHarness.h"
#include "OxAudioFragmentList.h"
#include "OxFileTypeFactory.h"
#include "OxQmlModel.h"
#include "OxRepackInfoPtrList.h"

#include <QUndoStack>

#include <boost/weak_ptr.hpp>

class OxQmlModelTest : public ControllerTest
{
protected:
    // Installs frames (-1: no edit list at all) without any recalculation.
    void SetFrames(qint64 frames)
    {
        OxAudioFragmentListPtr view;
        // Three states are told apart: -1 leaves the pointer null, 0 gives a list object without
        // frames, and more gives one holding that many silent frames.
        if (frames >= 0) {
            view = OxAudioFragmentList_Factory(QString("mp3"));
            if (frames > 0)
                view->SetRepackInfoPtrList(SilentList(frames));
        }
        model->SetAudioFragmentList(view);
    }
};

TEST_F(OxQmlModelTest, TitlesAndProjectFileSignals)
{
    struct Case
    {
        const char* name;
        QString startPath;
        qint64 frames; // -1: no edit list
        QString newPath;
        QString title;
        QStringList signalNames;
        QVariantList fileNames; // arguments of projectFileNameChanged
    };
    const QString song = "/Volumes/Audio/Song.flxproj";
    const std::vector<Case> cases = {
        {"no path, no list", "", -1, "", "Framelace", {}, {}},
        {"no path, empty list", "", 0, "", "Framelace", {}, {}},
        {"no path, frames", "", 10, "", "Framelace - Untitled Project", {"projectTitleChanged"}, {}},
        {"path wins over no frames", "", 0, song, "Framelace - Song.flxproj",
         {"projectTitleChanged", "projectFileChanged", "projectFileNameChanged"}, {"Song.flxproj"}},
        {"path with frames", "", 10, song, "Framelace - Song.flxproj",
         {"projectTitleChanged", "projectFileChanged", "projectFileNameChanged"}, {"Song.flxproj"}},
        {"same path again", song, 10, song, "Framelace - Song.flxproj", {}, {}},
        {"empty path after a path", song, 0, "", "Framelace",
         {"projectTitleChanged", "projectFileChanged", "projectFileNameChanged"}, {""}},
        {"empty path after a path, frames", song, 10, "", "Framelace - Untitled Project",
         {"projectTitleChanged", "projectFileChanged", "projectFileNameChanged"}, {""}},
    };
    // The start path is set while there is no list, which fixes the title the change is measured
    // against. With an empty path that is "Framelace"; ten frames then arrive unnoticed, and
    // setting the empty path again signals only the title.
    for (const Case& c : cases) {
        SetFrames(-1);
        model->setProjectFile(c.startPath);
        SetFrames(c.frames);
        // Created after the preparation, so signals of the start path are not counted.
        SignalRecorder recorded(model);
        model->setProjectFile(c.newPath);
        EXPECT_EQ(model->projectTitle(), c.title) << c.name;
        EXPECT_EQ(model->appTitle(), "Framelace") << c.name;
        EXPECT_EQ(model->projectFile(), c.newPath) << c.name;
        EXPECT_EQ(recorded.Names(), c.signalNames) << c.name;
        QVariantList fileNames;
        // value(0) yields an invalid variant for a signal without arguments, which then fails the
        // comparison instead of reading out of range.
        for (const QVariantList& args : recorded.Args("projectFileNameChanged"))
            fileNames << args.value(0);
        EXPECT_EQ(fileNames, c.fileNames) << c.name;
        EXPECT_EQ(model->projectFileName(), c.newPath.isEmpty() ? "" : "Song.flxproj") << c.name;
    }
}

// Frames loaded meanwhile: the same (empty) path signals no file change, but
// the untitled title follows at once.
TEST_F(OxQmlModelTest, SettingTheSamePathRecomputesTheTitles)
{
    SetFrames(25);
    SignalRecorder recorded(model);
    model->setProjectFile("");
    EXPECT_EQ(recorded.Names(), QStringList{"projectTitleChanged"});
    EXPECT_EQ(recorded.Args("projectTitleChanged")[0].value(0).toString(), "Framelace - Untitled Project");
}

TEST_F(OxQmlModelTest, SettersSignalOnlyChanges)
{
    SignalRecorder recorded(model);
    model->setProjectTitle(QString("A"));
    model->setProjectTitle(QString("A"));
    model->setAppTitle("B");
    model->setAppTitle("B");
    EXPECT_EQ(recorded.Names(), (QStringList{"projectTitleChanged", "appTitleChanged"}));
    // Replacing the document's parts never signals.
    model->SetAudioFragmentList(OxAudioFragmentListPtr());
    model->SetFileProperties(OxFilePropertiesPtr());
    model->SetFileTrackProperties(OxTagPropertyPtr());
    // The recorder keeps collecting, so still two names means the three replacements added none.
    EXPECT_EQ(recorded.Names().size(), 2);
    // The invokable form recomputes by the title rule.
    EXPECT_TRUE(QMetaObject::invokeMethod(model, "setProjectTitle"));
    // The title "A" set by hand gives way to the computed one: there is neither a path nor a list
    // here.
    EXPECT_EQ(model->projectTitle(), "Framelace");
}

TEST_F(OxQmlModelTest, ClearUndoStackOnAnEmptyStackLeavesItEmptyAndClean)
{
    model->ClearUndoStack();
    EXPECT_EQ(model->m_pUndoStack->count(), 0);
    EXPECT_TRUE(model->m_pUndoStack->isClean());

    // A push moves the stack off its clean state, so the second call has two commands and a dirty
    // state to reset, unlike the first.
    model->m_pUndoStack->push(new QUndoCommand("edit"));
    model->m_pUndoStack->push(new QUndoCommand("edit"));
    model->ClearUndoStack();
    EXPECT_EQ(model->m_pUndoStack->count(), 0);
    EXPECT_TRUE(model->m_pUndoStack->isClean());
    // Zero means no limit in Qt: clearing must not leave a cap on later edits.
    EXPECT_EQ(model->m_pUndoStack->undoLimit(), 0);
}

// The model shares its objects: a list replaced while another holder keeps
// it lives on until that holder lets go.
TEST_F(OxQmlModelTest, AReplacedEditListLivesWhileHeldElsewhere)
{
    SetFrames(10);
    OxAudioFragmentListPtr held = model->GetAudioFragmentList();
    // A weak pointer watches the list without keeping it alive; a shared one would make the final
    // check fail.
    boost::weak_ptr<OxRepackInfoPtrList> list = held->GetRepackInfoPtrList();
    SetFrames(20);
    EXPECT_FALSE(list.expired());
    // Still 10, not 20: the new frames went into another object.
    EXPECT_EQ(held->GetTotalNumFrames(), 10);
    // The last owner lets go, so the inner list is freed together with its holder.
    held.reset();
    EXPECT_TRUE(list.expired());
}
