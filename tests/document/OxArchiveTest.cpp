/*
 * Pins down the archive text format and the behaviour of its reader. Texts are either written by
 * the program from edit lists or put together by hand from a header, a fragment count, and for
 * each fragment a path, a range and runs of frame changes. They are then pasted back through
 * pasteBody or directly through PasteFragments. Two kinds of failure are kept apart: content that
 * cannot be used gives error lines, while text that cannot be parsed raises Boost's archive
 * exception.
 */
#include "ArchiveTestTools.h"

#include "OxFileTypeFactory.h"
#include "OxFrameRepacker.h"
#include "OxFrameSizeInfo.h"
#include "OxRepackInfo.h"
#include "OxTextIArchive.h"
#include "OxTextOArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <boost/archive/archive_exception.hpp>
#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>

namespace {

// The leading 22 is the length of the signature that follows it. As an array, sizeof counts the
// terminating zero too, so the text itself is sizeof kHeader - 1 = 28 characters long.
const char kHeader[] = "22 serialization::archive 17";

// Strings are stored as their length, a space and the bytes. The length counts UTF-8 bytes and not
// characters, so a three-letter word with two accented letters is written with length 5.
std::string counted(const QString& text)
{
    const std::string bytes = text.toStdString();
    return std::to_string(bytes.size()) + " " + bytes;
}

class OxArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_longPath = OxArchive::absoluteFilenamePath(fixturePath("archive", "long.mp3"));
        m_long = openSource(m_longPath);
        // The worked example below sets gains up to frame 999, so a shorter source must stop the
        // tests here.
        ASSERT_GE(m_long->GetTotalFrames(), 1000);
        OxFrameSizeInfoPtr format = m_long->GetFrameRepacker()->GetFramesSizeInfo();
        m_silenceCodes = std::to_string(format->GetFormatType()) + " " + std::to_string(format->GetSampleRateCode())
            + " " + std::to_string(format->GetChannelModeCode());
    }

    // The start of a text holding one fragment of long.mp3.
    std::string oneFragment(qint64 start, qint64 count, const QString& path = QString()) const
    {
        // After the header come the fragment count 1 and the pair "0 1", whose second number is
        // the class version of QString. That pair stands only before the first string of a text.
        // The caller has to append the runs, since the text ends after the frame count.
        return std::string(kHeader) + " 1 0 1 " + counted(path.isEmpty() ? m_longPath : path) + " "
            + std::to_string(start) + " " + std::to_string(count);
    }

    OxRepackInfoPtrListPtr emptyMp3List() const
    {
        return OxRepackInfoPtrListPtr_Factory(m_long->GetAudioFragment(0, 1, OxFragmentNormal));
    }

    QString m_longPath;
    OxAudioFilePtr m_long;
    // Format codes of silence in long.mp3's format.
    std::string m_silenceCodes;
};

TEST_F(OxArchiveTest, ClipboardTextOfTheWorkedExample)
{
    OxRepackInfoPtrListPtr list = listOf(m_long, {{0, -1}});
    for (qint64 i = 500; i < 1000; ++i)
        list->GetStdList()->front()->SetGainChange(i, -4);

    const QString text = OxArchive::CopyFragments(list.get(), 0, 1000);
    // The clipboard name is the first string here, so the path after the fragment count has no
    // class pair of its own. A run is a silence flag, two gain values and its number of frames
    // minus one: "0 0 0 499" covers frames 0 to 499 without a change, and "0 -4 -4 499" covers
    // frames 500 to 999 with gain -4.
    EXPECT_EQ(text.toStdString(), std::string(kHeader) + " 0 1 23 Framelace.clipboard.fmt 1 " + counted(m_longPath)
                                      + " 0 1000 0 0 0 499 0 -4 -4 499");
    // 28 characters of header, 8 for " 0 1 23 " and 23 for the name make 59, a prefix that does
    // not depend on the list.
    EXPECT_EQ(text.left(59), "22 serialization::archive 17 0 1 23 Framelace.clipboard.fmt");
    EXPECT_FALSE(text.endsWith('\n'));
}

TEST_F(OxArchiveTest, EmptyListIsTheCountZeroAlone)
{
    // Without fragments no string is written, so the class pair is absent as well. Reading this
    // text back does not create a list.
    EXPECT_EQ(bodyText(emptyMp3List()), std::string(kHeader) + " 0");
    PasteResult pasted = pasteBody(std::string(kHeader) + " 0");
    EXPECT_EQ(pasted.errors, "");
    EXPECT_FALSE(pasted.building);
}

TEST_F(OxArchiveTest, WriteReadWriteIsByteIdentical)
{
    for (const Family& family : families()) {
        OxAudioFilePtr file = openSource(family.path);
        OxRepackInfoPtrListPtr list = editedListOf(file);
        const std::string written = bodyText(list);
        PasteArgs args;
        args.building = OxRepackInfoPtrListPtr_Factory(list.get());
        // Holds the already open source, which the reader is expected to pick up instead of
        // opening the file a second time; the last check of the loop compares the repackers for
        // this.
        args.comparison = listOf(file, {{0, 1}});
        PasteResult pasted = pasteBody(written, args);
        ASSERT_EQ(pasted.errors, "") << family.name;
        // This can hold only because the silence that editedListOf inserts has no gains: generated
        // silence is rebuilt from its format, and gains on it would be lost.
        EXPECT_EQ(bodyText(pasted.output), written) << family.name;
        EXPECT_EQ(frameChanges(pasted.output), frameChanges(list)) << family.name;
        ASSERT_EQ(pasted.output->GetStdList()->size(), list->GetStdList()->size()) << family.name;
        EXPECT_EQ(pasted.output->GetStdList()->front()->GetFrameRepacker(), file->GetFrameRepacker())
            << family.name << ": the open source of the comparison list is not re-used";
    }
}

TEST_F(OxArchiveTest, FamiliesDoNotMix)
{
    std::vector<OxAudioFilePtr> files;
    for (const Family& family : families())
        files.push_back(openSource(family.path));
    // Both directions are tried: with into = 0 an AAC text meets an MP3 list, with into = 1 the
    // reverse. The comparison list alone is enough to fix the family.
    for (int into = 0; into < 2; ++into) {
        OxAudioFilePtr other = files[1 - into];
        // A file fragment, then generated silence, of the other family.
        const std::string texts[] = {bodyText(listOf(other, {{0, 5}})), bodyText(silenceOf(other, 5))};
        // The line for silence has neither a path nor a newline at its end, unlike the one for a
        // file.
        const QString errors[] = {"Incompatible file fragment cannot be loaded into project: "
                                      + QDir::toNativeSeparators(other->GetFrameRepacker()->fileName()) + "\n",
                                  "Incompatible silent fragment cannot be loaded into project."};
        for (int i = 0; i < 2; ++i) {
            PasteArgs args;
            args.comparison = listOf(files[into], {{0, 1}});
            PasteResult pasted = pasteBody(texts[i], args);
            EXPECT_EQ(pasted.errors, errors[i]) << into << i;
        }
    }
}

TEST_F(OxArchiveTest, SilenceWithSeveralRunsIsReadAndTheNextFragmentFollows)
{
    OxRepackInfoPtrListPtr list = silenceOf(m_long, 6);
    // Gains 0, -1 and so on to -5 differ from frame to frame, so the silence is written as six
    // runs. The reader drops their values but has to consume every run, or the next fragment would
    // be read from the wrong place.
    for (qint64 i = 0; i < 6; ++i)
        list->GetStdList()->front()->SetGainChange(i, qint16(-i));
    list->Append(m_long->GetAudioFragment(20, 5, OxFragmentNormal));
    list->GetStdList()->back()->SetGainChange(4, 2);

    PasteResult pasted = pasteBody(bodyText(list));
    ASSERT_EQ(pasted.errors, "");
    ASSERT_EQ(pasted.output->GetStdList()->size(), 2u);
    OxRepackInfoPtr rebuiltSilence = pasted.output->GetStdList()->front();
    EXPECT_EQ(rebuiltSilence->GetAudioFilename(), "");
    EXPECT_EQ(rebuiltSilence->GetNumFrames(), 6);
    // Generated silence is rebuilt from its format alone.
    for (qint64 i = 0; i < 6; ++i)
        EXPECT_EQ(rebuiltSilence->GetGainChange(i), 0);
    OxRepackInfoPtr next = pasted.output->GetStdList()->back();
    EXPECT_EQ(next->GetStartFrame(), 20);
    EXPECT_EQ(next->GetGainChange(4), 2);
    EXPECT_EQ(next->GetGainChange(3), 0);
}

TEST_F(OxArchiveTest, RunsAsStored)
{
    struct Case
    {
        const char* runs;
        std::vector<std::pair<int, bool>> frames;
    };
    // In the first case the gains -3 and -4 sum to -7 and give -3, and 5 and 4 sum to 9 and give
    // 4; each run's count of 1 means two frames. In the second, 99 would mean 100 frames, but the
    // fragment ends after four. In the third, the count -5 still covers one frame, so the runs
    // take one, one and two frames.
    const Case cases[] = {
        // Odd sums are halved toward zero.
        {" 0 -3 -4 1 1 5 4 1", {{-3, false}, {-3, false}, {4, true}, {4, true}}},
        // A count past the fragment's end is ignored there.
        {" 0 2 2 99", {{2, false}, {2, false}, {2, false}, {2, false}}},
        {" 1 0 0 -5 0 1 1 0 0 7 7 1", {{0, true}, {1, false}, {7, false}, {7, false}}},
    };
    for (const Case& c : cases) {
        PasteResult pasted = pasteBody(oneFragment(10, 4) + c.runs);
        ASSERT_EQ(pasted.errors, "") << c.runs;
        EXPECT_EQ(frameChanges(pasted.output), c.frames) << c.runs;
    }
}

TEST_F(OxArchiveTest, HeaderOfLibraryVersion17AndTheSameBodyAsBoostWrites)
{
    OxRepackInfoPtrListPtr list = listOf(m_long, {{3, 9}});
    list->GetStdList()->front()->SetGainChange(2, -1);
    list->Append(silenceOf(m_long, 3));

    // Each archive gets a block of its own so that it is destroyed before its text is compared.
    // Boost's text archive writes its final newline in its destructor, and the comparison includes
    // the end of the text.
    std::ostringstream boostText;
    {
        boost::archive::text_oarchive ar(boostText);
        ar << g_clipboardFormatName;
        OxArchive::CopyFragments(list, ar);
    }
    std::ostringstream ourText;
    {
        OxTextOArchive ar(ourText);
        ar << g_clipboardFormatName;
        OxArchive::CopyFragments(list, ar);
    }
    // The version in Boost's header is that of the library the test is built with, while the
    // program's own is fixed at 17. Each header is therefore checked by itself and cut off before
    // the rest is compared.
    const std::string boostHeader = "22 serialization::archive " + std::to_string(boost::archive::BOOST_ARCHIVE_VERSION());
    ASSERT_EQ(boostText.str().substr(0, boostHeader.size()), boostHeader);
    ASSERT_EQ(ourText.str().substr(0, sizeof kHeader - 1), kHeader);
    EXPECT_EQ(ourText.str().substr(sizeof kHeader - 1), boostText.str().substr(boostHeader.size()));

    // Both read back alike; a later library version is refused.
    for (const std::string& text : {ourText.str(), boostText.str()}) {
        std::istringstream in(text);
        OxTextIArchive ar(in);
        QString name;
        // The name must be read first: PasteFragments goes on from the archive's current position
        // and expects the fragment count there.
        ar >> name;
        EXPECT_EQ(name, g_clipboardFormatName);
        OxRepackInfoPtrListPtr output, building, comparison;
        bool changed = false;
        EXPECT_EQ(OxArchive::PasteFragments(OxArchive::OxPasteCheckApply, nullptr, output, "", "", building,
                                            comparison, OxRepackInfoPtrListPtr(), ar, changed, nullptr),
                  "");
        EXPECT_EQ(frameChanges(output), frameChanges(list));
    }
    std::istringstream later("22 serialization::archive 99 0 1 0");
    try {
        // The constructor itself reads the header and throws, so reaching the next line already
        // means failure.
        OxTextIArchive ar(later);
        ADD_FAILURE() << "a later library version was accepted";
    } catch (const boost::archive::archive_exception& e) {
        EXPECT_EQ(e.code, boost::archive::archive_exception::unsupported_version);
    }
}

TEST_F(OxArchiveTest, QStringOfClassVersion0DropsTheLeadingByte)
{
    struct Case
    {
        std::string text;
        QString expected;
    };
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    const std::string nul("4 ab\0d", 6);
    // In version 0 the stored length includes the dropped byte: 4 bytes with the newline give the
    // three letters "abc". A length of 0 has no byte to drop and stays empty. In version 1 nothing
    // is dropped, but the string ends at a zero byte, so "ab\0d" reads as "ab".
    const Case cases[] = {
        {std::string(kHeader) + " 0 0 4 \nabc", "abc"},
        {std::string(kHeader) + " 0 0 0 ", ""},
        {std::string(kHeader) + " 0 1 3 abc", "abc"},
        {std::string(kHeader) + " 0 1 " + nul, "ab"},
        {std::string(kHeader) + " 0 1 5 \xc3\xa9t\xc3\xa9", QString::fromUtf8("\xc3\xa9t\xc3\xa9")},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        OxTextIArchive ar(in);
        QString text;
        ar >> text;
        EXPECT_EQ(text, c.expected) << c.text;
    }

    // A whole clipboard text of version 0: every string carries the newline.
    const std::string text = std::string(kHeader) + " 0 0 24 \nFramelace.clipboard.fmt 1 "
        + counted("\n" + m_longPath) + " 7 3 0 -2 -2 2";
    // The class version is given once, before the name, and holds for the path too. The name
    // therefore counts 23 + 1 = 24 bytes, and the path carries the extra newline in its length as
    // well. The run "0 -2 -2 2" covers all three frames.
    std::istringstream in(text);
    OxTextIArchive ar(in);
    QString name;
    ar >> name;
    EXPECT_EQ(name, g_clipboardFormatName);
    OxRepackInfoPtrListPtr output, building, comparison;
    bool changed = false;
    ASSERT_EQ(OxArchive::PasteFragments(OxArchive::OxPasteCheckApply, nullptr, output, "", "", building, comparison,
                                        OxRepackInfoPtrListPtr(), ar, changed, nullptr),
              "");
    EXPECT_EQ(output->GetStdList()->front()->GetAudioFilename(), m_longPath);
    EXPECT_EQ(frameChanges(output), (std::vector<std::pair<int, bool>>{{-2, false}, {-2, false}, {-2, false}}));
}

TEST_F(OxArchiveTest, PassesDecideWhatIsOpenedAndAppended)
{
    const std::string text = oneFragment(0, 5) + " 0 1 1 4";
    struct Case
    {
        int pass;
        bool outputSet;
        size_t fragments;
    };
    // Pass 1 leaves the output unset, pass 2 sets it but appends nothing, and passes 4 and 5
    // append the fragment to the building list. None of them may give an error for this valid
    // text.
    const Case cases[] = {{1, false, 0}, {2, true, 0}, {4, true, 1}, {5, true, 1}};
    for (const Case& c : cases) {
        PasteArgs args;
        args.pass = c.pass;
        args.building = emptyMp3List();
        PasteResult pasted = pasteBody(text, args);
        EXPECT_EQ(pasted.errors, "") << c.pass;
        EXPECT_EQ(bool(pasted.output), c.outputSet) << c.pass;
        EXPECT_EQ(pasted.building->GetStdList()->size(), c.fragments) << c.pass;
    }
}

TEST_F(OxArchiveTest, OpenSourcesAreReusedFromEveryListGiven)
{
    const std::string text = oneFragment(2, 3) + " 0 0 0 2";
    OxRepackInfoPtrListPtr holder = listOf(m_long, {{100, 10}});
    // The same holder is passed in turn as output, further and comparison list. It holds frames
    // 100 to 109 while the text asks for frames 2 to 4, so the match must be made on the source
    // file and not on the fragment. Equal repackers show that the file was not opened again.
    for (int which = 0; which < 3; ++which) {
        PasteArgs args;
        args.pass = OxArchive::OxPasteApply;
        (which == 0 ? args.output : which == 1 ? args.further : args.comparison) = holder;
        PasteResult pasted = pasteBody(text, args);
        ASSERT_EQ(pasted.errors, "") << which;
        EXPECT_EQ(pasted.building->GetStdList()->front()->GetFrameRepacker(), m_long->GetFrameRepacker()) << which;
        // The list it was found in is not changed.
        EXPECT_EQ(holder->GetStdList()->size(), 1u);
        EXPECT_EQ(holder->GetStdList()->front()->GetStartFrame(), 100);
    }
    // Without an open source the file is opened and scanned again.
    PasteResult pasted = pasteBody(text);
    ASSERT_EQ(pasted.errors, "");
    EXPECT_NE(pasted.building->GetStdList()->front()->GetFrameRepacker(), m_long->GetFrameRepacker());
}

TEST_F(OxArchiveTest, FailuresGiveTheirErrorLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("pipe.mp3");
    // Opening a FIFO for reading normally waits for a writer, so if the reader opened it, this
    // test would hang instead of failing.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = dir.filePath("device.mp3");
    ASSERT_TRUE(QFile::link("/dev/zero", device));
    const QString missing = dir.filePath("gone.mp3");
    const QString notAudio = fixturePath("mp3", "notaudio.mp3");
    const QString wav = dir.filePath("sound.wav");
    // The content is a valid MP3 stream, so only the file's suffix can be the reason for refusing
    // it.
    QFile::copy(m_longPath, wav);
    const qint64 total = m_long->GetTotalFrames();
    const QString longNative = QDir::toNativeSeparators(m_longPath);
    const QString changed = "The file has changed since it was last referenced and is no longer usable: " + longNative + "\n";

    struct Case
    {
        std::string text;
        QString errors;
        size_t fragments;
    };
    // The ranges probe the end of the file: total - 3 with 3 frames just fits, while 4 frames, or
    // a start at total, goes past it. Start 1 with the largest qint64 count would overflow if the
    // two were simply added, and must be refused as well. For silence the path is the empty
    // string, written as "0" and nothing, hence the double space. The two silences of 4,320,000
    // and 4,320,001 frames each pass alone but exceed the limit by one together, so the first is
    // kept and the second refused.
    const Case cases[] = {
        {oneFragment(0, 3, missing) + " 0 0 0 2",
         "Missing file fragment cannot be loaded into project: " + QDir::toNativeSeparators(missing) + "\n", 0},
        // A FIFO or a device named like an audio file is never opened (it
        // would block, or do what opening that device does).
        {oneFragment(0, 3, fifo) + " 0 0 0 2",
         "This is not a regular file and cannot be opened: " + QDir::toNativeSeparators(fifo) + "\n", 0},
        {oneFragment(0, 3, device) + " 0 0 0 2",
         "This is not a regular file and cannot be opened: " + QDir::toNativeSeparators(device) + "\n", 0},
        {oneFragment(0, 3, dir.path()) + " 0 0 0 2",
         "This is not a regular file and cannot be opened: " + QDir::toNativeSeparators(dir.path()) + "\n", 0},
        {oneFragment(total - 3, 3) + " 0 0 0 2", "", 1},
        {oneFragment(total - 3, 4) + " 0 0 0 3", changed, 0},
        {oneFragment(total, 1) + " 0 0 0 0", changed, 0},
        {oneFragment(1, std::numeric_limits<qint64>::max()) + " 0 0 0 0", changed, 0},
        {oneFragment(0, 3, notAudio) + " 0 0 0 2",
         "The file is not recognized as a supported MP3 file format: " + QDir::toNativeSeparators(notAudio) + "\n", 0},
        {oneFragment(0, 3, wav) + " 0 0 0 2",
         "Internal error: unsupported file extension: " + QDir::toNativeSeparators(wav) + "\n", 0},
        // MPEG-2 22050 Hz against a list of MPEG-1 48000 Hz.
        {oneFragment(0, 3) + " 0 0 0 2",
         "Incompatible file fragment cannot be loaded into project: " + longNative + "\n", 0},
        // Silence: codes no MP3 stream has, no frames, more than a reading
        // may generate (8,640,000 frames, alone or in sum).
        {std::string(kHeader) + " 1 0 1 0  0 3 1 9 3 1 0 0 2", "Incompatible silent fragment cannot be loaded into project.", 0},
        {std::string(kHeader) + " 1 0 1 0  0 0 1 2 3 1 0 0 0 0", "Incompatible silent fragment cannot be loaded into project.", 0},
        {std::string(kHeader) + " 1 0 1 0  0 8640001 1 2 3 1 0 0 8640000",
         "Incompatible silent fragment cannot be loaded into project.", 0},
        {std::string(kHeader) + " 2 0 1 0  0 4320000 1 2 3 1 0 0 4319999 0  0 4320001 1 2 3 1 0 0 4320000",
         "Incompatible silent fragment cannot be loaded into project.", 1},
        {std::string(kHeader) + " 1 0 1 0  0 3 1 2 3 1 0 0 2", "", 1},
    };
    for (const Case& c : cases) {
        PasteArgs args;
        // Picks out the one case that expects an incompatible file. It alone gets a comparison
        // list, whose source is also an MP3 file but in another format, so the refusal does not
        // come from the family.
        const bool mpeg1 = c.text.find(" 0 3 0 0 0 2") != std::string::npos && c.errors.startsWith("Incompatible file");
        if (mpeg1)
            args.comparison = listOf(openSource(fixturePath("mp3", "cbr192_stereo48.mp3")), {{0, 1}});
        PasteResult pasted = pasteBody(c.text, args);
        EXPECT_EQ(pasted.errors, c.errors) << c.text;
        // The count shows how much was appended before a failure; a reading that created no list
        // counts as 0.
        EXPECT_EQ(pasted.building ? pasted.building->GetStdList()->size() : 0u, c.fragments) << c.text;
    }
}

TEST_F(OxArchiveTest, DamagedTextsRaiseTheArchiveExceptionAndLeaveTheDocumentAlone)
{
    OxRepackInfoPtrListPtr list = listOf(m_long, {{10, 20}, {200, 5}});
    list->GetStdList()->front()->SetGainChange(3, 2);
    list->Append(silenceOf(m_long, 4));
    const std::string whole = bodyText(list);

    OxRepackInfoPtrListPtr document = listOf(m_long, {{0, 50}});
    const std::string documentBefore = bodyText(document);
    // Returns true when the text could be parsed, even if error lines came back, and false only
    // for the archive exception. Another type of exception would leave the lambda and fail the
    // test. The document is passed as the comparison list, so each attempt has the chance to
    // disturb it.
    auto attempt = [&](const std::string& text) {
        PasteArgs args;
        args.building = emptyMp3List();
        args.comparison = document;
        try {
            pasteBody(text, args);
            return true;
        } catch (const boost::archive::archive_exception&) {
            return false;
        }
    };

    // Every text cut short before its last item fails; the whole text reads.
    for (size_t cut = sizeof kHeader; cut <= whole.rfind(' '); ++cut)
        EXPECT_FALSE(attempt(whole.substr(0, cut))) << whole.substr(0, cut);
    // The loop starts after the space behind the header and stops at the last space, where the
    // last number is missing entirely. A cut inside an earlier number may leave readable digits,
    // but then the items after it are missing.
    EXPECT_TRUE(attempt(whole));

    // In order: a fragment count that is no number, two string lengths far beyond the text, class
    // version 2, more fragments announced than follow, a silence flag that is neither 0 nor 1, a
    // gain that is no number, and -5 as the first format code of a silence. An unknown code such
    // as 9 gives only an error line in the test above, while this negative one raises the
    // exception.
    const std::string garbled[] = {
        std::string(kHeader) + " x",
        std::string(kHeader) + " 1 0 1 99999999999 /a.mp3",
        std::string(kHeader) + " 1 0 1 18446744073709551615 x",
        std::string(kHeader) + " 1 0 2 3 abc",
        std::string(kHeader) + " 2147483647 0 1 0  0 3 " + m_silenceCodes + " 1 0 0 2",
        oneFragment(0, 3) + " 2 0 0 2",
        oneFragment(0, 3) + " 0 0 x 2",
        std::string(kHeader) + " 1 0 1 0  0 3 -5 0 0 0 0 0 0 0 0 0 0 0",
    };
    for (const std::string& text : garbled)
        EXPECT_FALSE(attempt(text)) << text;
    // Checked once after all attempts, so it covers the cut texts, the whole text and the garbled
    // ones together.
    EXPECT_EQ(bodyText(document), documentBefore);
}

} // namespace
