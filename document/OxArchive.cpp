/*
 * Turns an edit list into archive text and back. CopyFragments walks a list frame by frame and
 * stores a header per fragment followed by its run-length coded changes. PasteFragments hands such
 * text to a BodyReader, whose branches for silence and for file ranges must consume the items in
 * exactly the order in which they were written. A file range is looked for among open sources
 * before its file is opened, and a file that is missing can be searched for at its old place
 * relative to the project. The building and comparison lists belong to the caller and are filled
 * through references.
 */
#include "OxArchive.h"

#include "OxArchiveHost.h"
#include "OxAssert.h"
#include "OxAudioFile.h"
#include "OxFile.h"
#include "OxFilePath.h"
#include "OxFileTypeFactory.h"
#include "OxFrameListIterator.h"
#include "OxFrameSizeInfo.h"
#include "OxRepackInfo.h"
#include "OxRepackInfoPtrList.h"
#include "OxTextIArchive.h"
#include "OxTextOArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <boost/archive/archive_exception.hpp>
#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <limits>
#include <sstream>

const QString g_clipboardFormatName = QStringLiteral("Framelace.clipboard.fmt");

namespace {

// Not owned: the installed object must outlive its use here. Null is a normal state, which the
// uses below test for.
OxArchiveHost* s_host = nullptr;

// Generated silence one reading of outside text may create: a day at 100
// frames a second, more than any format the engine reads has. A silent
// fragment costs memory per frame but only a few bytes of text.
const qint64 kMaxSilentFrames = 24 * 60 * 60 * 100;

// Words 1 to 11 of a silent AAC fragment's configuration, in stored order.
int32_t OxMPEG4AudioConfig::* const kConfigWords[] = {
    &OxMPEG4AudioConfig::sampling_index,     &OxMPEG4AudioConfig::sample_rate,
    &OxMPEG4AudioConfig::chan_config,        &OxMPEG4AudioConfig::sbr,
    &OxMPEG4AudioConfig::ext_object_type,    &OxMPEG4AudioConfig::ext_sampling_index,
    &OxMPEG4AudioConfig::ext_sample_rate,    &OxMPEG4AudioConfig::ext_chan_config,
    &OxMPEG4AudioConfig::channels,           &OxMPEG4AudioConfig::ps,
    &OxMPEG4AudioConfig::frame_length,
};

QString tr(const char* text)
{
    return QCoreApplication::translate("OxArchive", text);
}

// Only regular files are opened from archive text: a FIFO or a device under
// an audio file's name would block the program in open().
bool isRegularFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The host's wait cursor for the lifetime of the object.
class WaitCursor
{
public:
    // Keeps the decision in m_show, so that the destructor pops a cursor just when the constructor
    // pushed one.
    explicit WaitCursor(bool show)
        : m_show(show && s_host)
    {
        if (m_show)
            s_host->SetWaitCursor();
    }
    ~WaitCursor()
    {
        if (m_show)
            s_host->RestoreCursor();
    }
    // A copy would pop the same cursor a second time.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    // Lifted while a question is open.
    void Lift()
    {
        // Needs a Set() afterwards, since the destructor pops once more whether or not the cursor
        // is lifted.
        if (m_show)
            s_host->RestoreCursor();
    }
    void Set()
    {
        if (m_show)
            s_host->SetWaitCursor();
    }

private:
    bool m_show;
};

// One reading of an edit-list body.
class BodyReader
{
public:
    BodyReader(int pass, QUndoStack* stack, OxRepackInfoPtrListPtr& output, const QString& storedProjectPath,
               const QString& currentProjectPath, OxRepackInfoPtrListPtr& building,
               OxRepackInfoPtrListPtr& comparison, OxRepackInfoPtrListPtr further,
               boost::archive::text_iarchive& ar, bool& pathsChanged, QWidget* parent)
        : m_pass(pass)
        , m_stack(stack)
        , m_output(output)
        , m_storedProjectPath(storedProjectPath)
        , m_currentProjectPath(currentProjectPath)
        , m_building(building)
        , m_comparison(comparison)
        , m_further(further)
        , m_ar(ar)
        , m_pathsChanged(pathsChanged)
        , m_parent(parent)
        , m_cursor(pass & OxArchive::OxPasteCheck)
    {
    }

    QString Read();

private:
    bool ReadSilentFragment(qint64 count);
    bool ReadFileFragment(QString path, qint64 start, qint64 count);
    // Sets the stored changes of the fragment's frames; drops them for NULL.
    void ReadRuns(OxRepackInfo* fragment, qint64 count);
    OxRepackInfoPtr FindOpenSource(const QString& path, qint64 start, qint64 count);
    void SearchRelative(QString& path);
    bool SilenceAllowed(qint64 count);
    void MakeLists(OxRepackInfoPtr fragment);

    const int m_pass;
    QUndoStack* m_stack;
    OxRepackInfoPtrListPtr& m_output;
    const QString m_storedProjectPath;
    const QString m_currentProjectPath;
    OxRepackInfoPtrListPtr& m_building;
    OxRepackInfoPtrListPtr& m_comparison;
    OxRepackInfoPtrListPtr m_further;
    boost::archive::text_iarchive& m_ar;
    bool& m_pathsChanged;
    QWidget* m_parent;
    WaitCursor m_cursor;

    QString m_errors;
    // Missing paths already searched for, so that a second fragment of the same file raises no
    // second question.
    QStringList m_askedPaths;
    bool m_yesToAll = false;
    // Silence accepted so far in this reading; it stays between 0 and kMaxSilentFrames.
    qint64 m_silentFrames = 0;
};

QString BodyReader::Read()
{
    int count = 0;
    m_ar >> count;
    for (int i = 0; i < count; ++i) {
        QString path;
        long long start = 0;
        long long frames = 0;
        m_ar >> path >> start >> frames;
        // An empty path marks silence. A negative start or a frame count below 1 also takes the
        // silent branch, where a count below 1 is refused.
        const bool silent = path.isEmpty() || start < 0 || frames < 1;
        // A refused fragment ends the reading at once, with the rest of the body still unread, so
        // the caller must not go on reading the archive after an error.
        if (!(silent ? ReadSilentFragment(frames) : ReadFileFragment(path, start, frames)))
            break;
    }
    // A pure check leaves the caller's output alone. In other passes this also runs after a
    // refused fragment, so the returned text, not the list, tells whether the reading succeeded.
    if (m_pass != OxArchive::OxPasteCheck)
        m_output = m_building;
    return m_errors;
}

bool BodyReader::ReadSilentFragment(qint64 count)
{
    int code = 0;
    int rateCode = 0;
    int modeCode = 0;
    OxMPEG4AudioConfig config = {};
    m_ar >> code;
    // The cast sends negative codes to the other branch together with those from 10 up. Codes 0 to
    // 9 are followed by two more numbers, the others by the eleven configuration words.
    if (static_cast<unsigned>(code) < 10) {
        m_ar >> rateCode >> modeCode;
    } else {
        // The stored code is the object type plus 10: 12 gives 2. Subtracting as unsigned avoids
        // signed overflow for a very low code.
        config.object_type = static_cast<int32_t>(static_cast<uint32_t>(code) - 10u);
        for (int32_t OxMPEG4AudioConfig::*word : kConfigWords)
            m_ar >> config.*word;
        config.file_type = 1;
    }
    OxFrameSizeInfoPtr format = OxFrameSizeInfo_Factory(static_cast<qint16>(code), static_cast<qint16>(rateCode),
                                                        static_cast<qint16>(modeCode), config);
    // The runs are stored for silence too, so they are read past here to bring the archive to the
    // next fragment; the null pointer drops their values.
    ReadRuns(nullptr, count);

    const QString incompatible = tr("Incompatible silent fragment cannot be loaded into project.");
    // SilenceAllowed comes last because it adds to the running total: a count below 1 must never
    // reach it, or it would lower the total.
    if (!format || count < 1 || !SilenceAllowed(count)) {
        m_errors += incompatible;
        return false;
    }
    OxRepackInfoPtr fragment = OxSetTotalSilentFrames_Factory(format, count)->GetSilentFragment(count);
    // Must come before the tests below, which use both lists; the first fragment of a reading may
    // find them null.
    MakeLists(fragment);
    OxFrameSizeInfoPtr fragmentFormat = fragment->GetFramesSizeInfo();
    if (!m_comparison->IsCompatibleFragment(fragmentFormat) || !m_building->IsCompatibleFragment(fragmentFormat)) {
        m_errors += incompatible;
        return false;
    }
    // Without this bit the fragment has merely been tested and is dropped on return.
    if (m_pass & OxArchive::OxPasteApply)
        m_building->Append(fragment);
    return true;
}

bool BodyReader::SilenceAllowed(qint64 count)
{
    // Comparing with what is left avoids the overflow that adding a huge count could cause. With
    // 8000000 of the 8640000 frames used, 640000 more pass and 640001 do not; a refused count
    // leaves the total as it was.
    if (count > kMaxSilentFrames - m_silentFrames)
        return false;
    m_silentFrames += count;
    return true;
}

// The path is taken by value because SearchRelative may replace it; everything after that search,
// the error lines included, uses the new path.
bool BodyReader::ReadFileFragment(QString path, qint64 start, qint64 count)
{
    // Something that is there but no regular file (a pipe, a device, a
    // folder) is said to be so, not searched for as missing.
    if (!QFileInfo::exists(path) && !m_storedProjectPath.isEmpty() && !m_currentProjectPath.isEmpty()
        && m_storedProjectPath != m_currentProjectPath)
        SearchRelative(path);
    if (!isRegularFile(path)) {
        m_errors += OxArchive::ErrorLine(QFileInfo::exists(path)
                                             ? OxFile::notRegularText()
                                             : tr("Missing file fragment cannot be loaded into project."),
                                         path);
        return false;
    }
    OxRepackInfoPtr fragment = FindOpenSource(path, start, count);
    // A pure check needs no more than the file's presence: the stored changes are skipped without
    // opening the file. OxPasteCheckApply contains bit 2 and so goes on below.
    if (!(m_pass & (OxArchive::OxPastePrepare | OxArchive::OxPasteApply))) {
        ReadRuns(nullptr, count);
        return true;
    }
    if (!fragment) {
        bool heAac = false;
        // Any failure here other than a file that is not regular has already added its own line to
        // m_errors, so the reading just stops.
        fragment = OxArchive::OpenAudioFragmentWithSandboxing(m_parent, path, start, count, m_errors, heAac);
        if (!fragment)
            return false;
    }
    MakeLists(fragment);
    OxFrameSizeInfoPtr format = fragment->GetFramesSizeInfo();
    // The length must match before ReadRuns, which addresses frames 0 to count - 1 of this
    // fragment.
    if (fragment->GetNumFrames() != count || !m_comparison->IsCompatibleFragment(format)
        || !m_building->IsCompatibleFragment(format)) {
        m_errors += OxArchive::ErrorLine(tr("Incompatible file fragment cannot be loaded into project."), path);
        return false;
    }
    // The changes are set before the fragment joins the list, so the list never receives it half
    // prepared.
    ReadRuns(fragment.get(), count);
    if (m_pass & OxArchive::OxPasteApply)
        m_building->Append(fragment);
    return true;
}

void BodyReader::ReadRuns(OxRepackInfo* fragment, qint64 count)
{
    // A run's count is followed arithmetically: it may claim any number of
    // frames, only those inside the fragment are visited.
    qint64 i = 0;
    // Each run covers its first frame and `repeats` more. With count 5, a run with repeats 2 ends
    // at frame 2 and the next starts at 3; repeats 1000 there is cut to 1, so last is 4, i becomes
    // 5 and the loop ends. A negative repeats counts as 0, so every turn advances by at least one
    // frame when count is positive.
    for (;;) {
        bool silent = false;
        int a = 0;
        int b = 0;
        int repeats = 0;
        m_ar >> silent >> a >> b >> repeats;
        // The gain is the mean of the two stored values, rounded toward zero: 3 and 4 give 3. The
        // sum is formed in 64 bits, as two large int values could overflow.
        const qint16 gain = static_cast<qint16>((static_cast<qint64>(a) + b) / 2);
        const qint64 last = i + std::min<qint64>(std::max(repeats, 0), count - 1 - i);
        for (qint64 frame = i; fragment && frame <= last; ++frame) {
            fragment->SetMakeSilent(frame, silent);
            fragment->SetGainChange(frame, gain);
        }
        i = last + 1;
        if (i >= count)
            return;
    }
}

OxRepackInfoPtr BodyReader::FindOpenSource(const QString& path, qint64 start, qint64 count)
{
    // No source holds a range whose end does not fit the frame numbers.
    if (start < 0 || count < 1 || count > std::numeric_limits<qint64>::max() - start)
        return OxRepackInfoPtr();
    // The first list that holds the range wins. The lists may be null before the first fragment,
    // and m_output may be the result of an earlier reading.
    for (OxRepackInfoPtrListPtr list : {m_output, m_further, m_comparison, m_building}) {
        if (!list || list->GetStdList()->empty())
            continue;
        if (OxRepackInfoPtr fragment = list->FindAudioFileFragment(path, start, count))
            return fragment;
    }
    // The undo history is the last resort before the caller opens the file itself.
    return OxArchive::FindAudioFileFragment(m_stack, path, start, count);
}

void BodyReader::SearchRelative(QString& path)
{
    // The question belongs to the check pass; other passes search without asking. A No leaves the
    // path as it is, so the caller then reports the file missing and ends the reading.
    if ((m_pass & OxArchive::OxPasteCheck) && !m_yesToAll && !m_askedPaths.contains(path)) {
        // The wait cursor must not cover the question; Set() below restores it before the answer
        // is acted on, also for No.
        m_cursor.Lift();
        const OxArchiveHost::Answer answer =
            s_host ? s_host->AskRelativeSearch(m_parent, QDir::toNativeSeparators(path)) : OxArchiveHost::Yes;
        m_cursor.Set();
        if (answer == OxArchiveHost::No)
            return;
        m_yesToAll = answer == OxArchiveHost::YesToAll;
    }
    if (!m_askedPaths.contains(path))
        m_askedPaths << path;

    namespace fs = boost::filesystem;
    // Example: the project moved from /a/proj/x to /b/new/x and the fragment was in /a/proj/audio.
    // The folders part after /a/proj, so up is 1 and down is "audio"; one level above /b/new/x,
    // the candidate lies in /b/new/audio.
    const fs::path oldFolder = OxArchive::toBoostPath(m_storedProjectPath).parent_path();
    const fs::path newFolder = OxArchive::toBoostPath(m_currentProjectPath).parent_path();
    const fs::path fragmentPath = OxArchive::toBoostPath(path);
    const fs::path fragmentFolder = fragmentPath.parent_path();

    // Past the common beginning of the two folders, each further folder of
    // the project's climbs one level, each further folder of the fragment's
    // leads down again.
    int up = 0;
    fs::path down;
    bool differ = false;
    bool first = true;
    auto o = oldFolder.begin();
    auto f = fragmentFolder.begin();
    while (o != oldFolder.end() || f != fragmentFolder.end()) {
        if (!differ) {
            if (o != oldFolder.end() && f != fragmentFolder.end() && *o == *f) {
                ++o;
                ++f;
                first = false;
                continue;
            }
            // Without even a common first element, such as on two different drives, there is no
            // relative path to follow.
            if (first)
                return;
            // Stays set from the first difference on, so equal names further down are not matched:
            // from /a/b/c to /a/x/c is two up, then x/c.
            differ = true;
        }
        if (o != oldFolder.end()) {
            ++up;
            ++o;
        }
        if (f != fragmentFolder.end()) {
            down /= *f;
            ++f;
        }
    }

    // Counts the folders between the new project folder and the root, 3 for /b/new/x. Climbing
    // further than that would leave the tree, so the search gives up.
    int levels = 0;
    for (fs::path p = newFolder; !p.empty() && p != p.root_path(); p = p.parent_path())
        ++levels;
    if (levels < up)
        return;
    fs::path candidate = newFolder;
    for (int i = 0; i < up; ++i)
        candidate = candidate.parent_path();
    candidate /= down;
    candidate /= fragmentPath.filename();
    // With an error code given, exists() does not throw; a folder that cannot be examined counts
    // as not found.
    boost::system::error_code error;
    if (!fs::exists(candidate, error))
        return;
    // The path changes only when something exists at the new place. That may still be a folder,
    // which is why the caller tests for a regular file afterwards.
    path = OxArchive::absoluteFilenamePath(QFile::decodeName(candidate.string().c_str()));
    m_pathsChanged = true;
}

// Both pointers refer to the caller's own, so lists made here outlive the reader, and lists the
// caller already has are kept. The first fragment serves as the model for a new list.
void BodyReader::MakeLists(OxRepackInfoPtr fragment)
{
    if (!m_building)
        m_building = OxRepackInfoPtrListPtr_Factory(fragment);
    if (!m_comparison)
        m_comparison = OxRepackInfoPtrListPtr_Factory(fragment);
}

} // namespace

// Per run the flag, the gain twice and the number of further equal frames are stored. Five audible
// frames with gains 0, 0, 0, 2, 2 become "0 0 0 2" and "0 2 2 1". BodyReader relies on this
// layout, so both sides must change together.
void OxArchive::CopyFragments(OxRepackInfoPtrListPtr list, boost::archive::text_oarchive& ar)
{
    const int count = static_cast<int>(list->GetStdList()->size());
    ar << count;

    OxFrameListIteratorPtr it = OxFrameListIterator_Factory(list);
    int repeats = 0;
    bool runOpen = false;
    bool firstFragment = true;
    bool lastSilent = false;
    int lastGain = 0;
    while (it->MoveNext()) {
        if (it->NewFileInfo()) {
            // The repeat count of a run is known only when the run ends, so the previous
            // fragment's last run is closed here, ahead of the new header.
            if (!firstFragment)
                ar << repeats;
            firstFragment = false;
            OxRepackInfo* fragment = it->GetRepackInfo();
            const QString path = fragment->GetAudioFilename();
            const long long start = fragment->GetStartFrame();
            const long long frames = fragment->GetNumFrames();
            ar << path << start << frames;
            if (path.isEmpty()) {
                OxFrameSizeInfoPtr format = fragment->GetFramesSizeInfo();
                const int code = format->GetFormatType();
                ar << code;
                // The same split at 10 as in ReadSilentFragment, which decides from the code alone
                // how many numbers follow.
                if (code >= 0 && code <= 9) {
                    const int rateCode = format->GetSampleRateCode();
                    const int modeCode = format->GetChannelModeCode();
                    ar << rateCode << modeCode;
                } else {
                    // Without one (a failed assertion) the words are 0, which
                    // reading refuses as it refuses any damaged archive.
                    const OxMPEG4AudioConfig* config = GetAACType_Factory(format);
                    const OxMPEG4AudioConfig none{};
                    const OxMPEG4AudioConfig& written = OX_ASSERT(config != nullptr) ? *config : none;
                    // Reading goes through the same table, so a changed order would misread
                    // archives already stored.
                    for (int32_t OxMPEG4AudioConfig::*word : kConfigWords) {
                        const int value = written.*word;
                        ar << value;
                    }
                }
            }
            repeats = 0;
            // A run never crosses into the next fragment, even when its values are equal, because
            // the reader counts the frames per fragment.
            runOpen = false;
        }
        const int gain = it->GetCurrentGainChange();
        const bool silent = it->GetCurrentMakeSilentFlag();
        if (runOpen && silent == lastSilent && gain == lastGain) {
            ++repeats;
            continue;
        }
        if (runOpen) {
            ar << repeats;
            repeats = 0;
        }
        ar << silent << gain << gain;
        runOpen = true;
        lastSilent = silent;
        lastGain = gain;
    }
    // Closes the last run. A list that yields no frames has none open, and its body ends after the
    // count.
    if (!firstFragment)
        ar << repeats;
}

QString OxArchive::CopyFragments(OxRepackInfoPtrList* list, qint64 start, qint64 count)
{
    OxRepackInfoPtrListPtr selection = list->Select(start, count);
    std::ostringstream text;
    OxTextOArchive ar(text);
    ar << g_clipboardFormatName;
    CopyFragments(selection, ar);
    // Taken while the archive is open: closing it would add a newline.
    return QString::fromUtf8(text.str().c_str());
}

QString OxArchive::PasteFragments(OxPastePass pass, QUndoStack* stack, OxRepackInfoPtrListPtr& output,
                                  QString storedProjectPath, QString currentProjectPath,
                                  OxRepackInfoPtrListPtr& building, OxRepackInfoPtrListPtr& comparison,
                                  OxRepackInfoPtrListPtr further, boost::archive::text_iarchive& ar,
                                  bool& pathsChanged, QWidget* parent)
{
    // The reader lives for one call, so the "yes to all" answer, the paths asked about and the
    // silence total start afresh with each body.
    BodyReader reader(pass, stack, output, storedProjectPath, currentProjectPath, building, comparison, further, ar,
                      pathsChanged, parent);
    return reader.Read();
}

OxRepackInfoPtr OxArchive::FindAudioFileFragment(QUndoStack* stack, QString path, qint64 start, qint64 count)
{
    return s_host ? s_host->FindAudioFileFragment(stack, path, start, count) : OxRepackInfoPtr();
}

OxRepackInfoPtr OxArchive::OpenAudioFragmentWithSandboxing(QWidget*, QString path, qint64 start, qint64 count,
                                                           QString& errors, bool& heAac)
{
    if (!isRegularFile(path))
        return OxRepackInfoPtr();
    WaitCursor cursor(true);
    QString openError;
    OxAudioFilePtr file = OxOpenAudioFile_Factory(path, heAac, openError);
    if (!file || file->GetTotalFrames() < 1) {
        errors += ErrorLine(openError, path);
        return OxRepackInfoPtr();
    }
    const qint64 total = file->GetTotalFrames();
    // The order keeps the subtraction in range: start is known to lie below total first. Of 100
    // frames, start 90 allows a count of 10 but not 11.
    if (start >= 0 && count >= 1 && start < total && count <= total - start)
        return file->GetAudioFragment(start, count, OxFragmentNormal);
    errors += ErrorLine(tr("The file has changed since it was last referenced and is no longer usable"), path);
    return OxRepackInfoPtr();
}

QString OxArchive::ErrorLine(const QString& message, const QString& path)
{
    // "Cannot open." for /a/b.mp3 becomes "Cannot open: /a/b.mp3". Filling both places in one call
    // keeps a "%2" in the message as text.
    const QString text = message.endsWith(QLatin1Char('.')) ? message.chopped(1) : message;
    return QStringLiteral("%1: %2\n").arg(text, QDir::toNativeSeparators(path));
}

QString OxArchive::absoluteFilenamePath(const QString& path)
{
    return OxFilePath::absoluteFilenamePath(path);
}

QString OxArchive::fullSystemName(const QString& path)
{
    return absoluteFilenamePath(path);
}

QString OxArchive::strippedName(const QString& path)
{
    return OxFilePath::strippedName(path);
}

bool OxArchive::isTempFileOrFolder(QString)
{
    return false;
}

boost::filesystem::path OxArchive::toBoostPath(QString path)
{
    // Stored paths may carry backslashes from Windows; as plain slashes they split into folders on
    // other systems too.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The file system's own bytes for the name, as QFile would use them.
    return boost::filesystem::path(QFile::encodeName(QDir::toNativeSeparators(path)).toStdString());
}

void OxArchive::SetHost(OxArchiveHost* host)
{
    s_host = host;
}

OxArchiveHost* OxArchive::Host()
{
    return s_host;
}

namespace boost {
namespace serialization {

void save(boost::archive::text_oarchive& ar, const QString& text, unsigned int)
{
    const std::string bytes = text.toStdString();
    ar << bytes;
}

void load(boost::archive::text_iarchive& ar, QString& text, unsigned int version)
{
    // Thrown before any bytes are read, because the layout of a later version is unknown.
    if (version > 1)
        throw boost::archive::archive_exception(boost::archive::archive_exception::unsupported_class_version);
    std::string bytes;
    // The program's own archive class reads the string by its own method; a plain Boost archive
    // takes the library's way.
    if (auto* ours = dynamic_cast<OxTextIArchive*>(&ar))
        bytes = ours->LoadCountedBytes();
    else
        ar >> bytes;
    const char* begin = bytes.c_str();
    // The test for empty bytes keeps the pointer from moving past the terminator.
    if (version == 0 && !bytes.empty())
        ++begin;
    // Decoding from a plain pointer stops at the first zero byte, so text behind one is dropped.
    text = QString::fromUtf8(begin);
}

} // namespace serialization
} // namespace boost
