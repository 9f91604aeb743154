// What the fuzz entries that read edit lists share: a source of the
// generated media, opened once inside its folder (the inputs name sources
// by paths relative to it), and a list's changes frame by frame. A fuzz run
// cannot go on without its source: a failure aborts.
#pragma once

#include "OxAudioFile.h"
#include "OxFileTypeFactory.h"
#include "OxFrameListIterator.h"

#include <QDir>
#include <QString>

#include <cstdlib>
#include <utility>
#include <vector>

// Enters folder and opens name there.
inline OxAudioFilePtr FuzzMediaSource(const QString& folder, const QString& name)
{
    if (!QDir::setCurrent(folder))
        std::abort();
    bool heAac = false;
    QString error;
    OxAudioFilePtr source = OxOpenAudioFile_Factory(name, heAac, error);
    if (!source || source->GetTotalFrames() < 1)
        std::abort();
    return source;
}

// (gain change, make-silent) of every frame.
inline std::vector<std::pair<int, bool>> FuzzFrameChanges(OxRepackInfoPtrListPtr list)
{
    std::vector<std::pair<int, bool>> out;
    OxFrameListIteratorPtr it = OxFrameListIterator_Factory(list);
    while (it->MoveNext())
        out.emplace_back(it->GetCurrentGainChange(), it->GetCurrentMakeSilentFlag());
    return out;
}
