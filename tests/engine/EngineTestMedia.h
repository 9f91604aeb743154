// Shared helpers of the engine tests: generated media and small edit lists.
#pragma once

#include "OxAudioFile.h"
#include "OxFileTypeFactory.h"
#include "OxFrameRepacker.h"
#include "OxRepackInfo.h"
#include "OxRepackInfoPtrList.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

inline QString mp3Fixture(const char* name, const char* folder = "mp3")
{
    return QString(FRAMELACE_FIXTURES) + "/" + folder + "/" + name;
}

// The bytes of a generated MP3 medium; fails the test when it is missing or
// empty.
inline QByteArray mp3FixtureBytes(const char* name)
{
    QFile file(mp3Fixture(name));
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    EXPECT_FALSE(bytes.isEmpty()) << "nothing read from " << name;
    return bytes;
}

// Opens a generated MP3 medium; fails the test when it does not open or
// holds no frames.
inline OxAudioFilePtr openMp3(const char* name, const char* folder = "mp3")
{
    bool heaac = false;
    QString error;
    OxAudioFilePtr file = OxOpenAudioFile_Factory(mp3Fixture(name, folder), heaac, error);
    EXPECT_TRUE(error.isEmpty()) << name << ": " << error.toStdString();
    EXPECT_TRUE(file && file->GetTotalFrames() > 0) << name << ": no frames";
    return file;
}

// A fragment written as (source tag, start, count); "" tags silence.
using FragmentSpec = std::tuple<std::string, qint64, qint64>;

// Describes a list in the tags of the sources given as (tag, file) pairs.
inline std::vector<FragmentSpec> describe(OxRepackInfoPtrListPtr list,
                                          const std::vector<std::pair<std::string, OxAudioFilePtr>>& sources)
{
    std::vector<FragmentSpec> out;
    for (const OxRepackInfoPtr& f : *list->GetStdList()) {
        std::string tag = "?";
        if (f->GetAudioFilename().isEmpty())
            tag = "";
        for (const auto& s : sources)
            if (s.second->GetFrameRepacker()->fileName() == f->GetAudioFilename())
                tag = s.first;
        out.emplace_back(tag, f->GetStartFrame(), f->GetNumFrames());
    }
    return out;
}

// Everything a stream delivers, read the way the file writer reads it.
// The stream's bytes; with tooSmallFirst every read is first tried with a
// buffer no frame fits, which must be refused without losing anything.
inline QByteArray readStream(OxRepackInfoPtrListPtr list, int chunkFrames, bool tooSmallFirst = false)
{
    QIODevice* stream = OxRepackInfoPtrList::fopen("rb", list, chunkFrames);
    EXPECT_NE(stream, nullptr);
    QByteArray bytes;
    std::vector<char> buffer(32768);
    while (stream && !OxRepackInfoPtrList::oxfeof(stream)) {
        if (tooSmallFirst) {
            const qint64 refused = OxRepackInfoPtrList::fread(buffer.data(), 1, 4, stream);
            EXPECT_TRUE(refused == -1 || refused == 0) << refused;
        }
        const qint64 n = OxRepackInfoPtrList::fread(buffer.data(), 1, buffer.size(), stream);
        EXPECT_GE(n, 0);
        if (n < 0)
            break;
        if (n > 0)
            bytes.append(buffer.data(), int(n));
    }
    if (stream)
        OxRepackInfoPtrList::fclose(stream);
    return bytes;
}
