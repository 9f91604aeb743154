// The fixture of the file-flow tests: a controller with its document, media
// copied into a work folder under the Music folder (so that the sandbox
// notice stays away unless a test wants it), and short ways to open, edit,
// save and read back.
#pragma once

#include "ControllerHarness.h"
#include "OxTagProperty.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class FileFlowTest : public ControllerTest
{
protected:
    void SetUp() override;

    // A generated medium of tests/fixtures/make_project.sh.
    static QString Media(const QString& name);
    // The work folder (created), inside the Music folder.
    QString Work() const;
    // A copy of a medium in the work folder (or under the name given).
    QString Copy(const QString& name, const QString& as = QString()) const;
    static QByteArray ReadAll(const QString& path);
    static void WriteAll(const QString& path, const QByteArray& bytes);
    // The file names in a folder, hidden ones included.
    static QStringList Entries(const QString& folder);

    // Opens audio files as a new document; no question may come.
    void Open(const QStringList& paths);
    // Saves the document as a project through Save Project As' last step;
    // no question may come.
    void SaveAs(const QString& path);
    // One edit the history can undo: gain +1 on the document's first frame.
    void Edit();

    qint64 Frames() const;
    int UndoCount() const;
    // A track record.
    static OxTagPropertyPtr Track(qint64 start, qint64 end, const QString& title, int number = 0, int year = 0);
};
