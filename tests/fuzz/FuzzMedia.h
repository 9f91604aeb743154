// What the fuzz entries that read edit lists share: the generated media
// folder, inside which each input is read (the inputs name sources by paths
// relative to it) while the fuzzer keeps its corpus and findings where it
// was started; a source opened once there; and a list's changes frame by
// frame. A fuzz run cannot go on without its source: a failure aborts.
#pragma once

#include "OxAudioFile.h"
#include "OxFileTypeFactory.h"
#include "OxFrameListIterator.h"

#include <QDir>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Works inside folder while it lives, then goes back to where it was: the
// fuzzer writes new inputs into corpus folders it may have been given by
// relative paths.
class FuzzMediaFolder
{
public:
    explicit FuzzMediaFolder(const QString& folder) : m_before(QDir::currentPath())
    {
        if (!QDir::setCurrent(folder))
            std::abort();
    }
    ~FuzzMediaFolder() { QDir::setCurrent(m_before); }
    FuzzMediaFolder(const FuzzMediaFolder&) = delete;
    FuzzMediaFolder& operator=(const FuzzMediaFolder&) = delete;

private:
    QString m_before;
};

// Opens name, relative to the folder the caller works in.
inline OxAudioFilePtr FuzzMediaSource(const QString& name)
{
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

// Called by libFuzzer before it reads its arguments: a crash found while an
// input is read inside the media folder is written where the fuzzer was
// started, unless the command line says where.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp((*argv)[i], "-artifact_prefix=", 17) == 0
            || std::strncmp((*argv)[i], "-exact_artifact_path=", 21) == 0)
            return 0;
    }
    static std::string prefix = "-artifact_prefix=" + QDir::currentPath().toStdString() + "/";
    static std::vector<char*> arguments;
    arguments.assign(*argv, *argv + *argc);
    arguments.insert(arguments.begin() + 1, &prefix[0]);
    arguments.push_back(nullptr);
    *argv = arguments.data();
    ++*argc;
    return 0;
}
