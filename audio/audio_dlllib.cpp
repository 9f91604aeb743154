/*
 * Encodes PCM to MP3 through libmp3lame, opened with dlopen and called through a table of function
 * pointers. The constructor settles the library's path and loads it once as a probe; InitMP3 loads
 * it again and sets up one encoder context, which encodeMP3 feeds until an input length of 0
 * flushes it. Handle, table and context belong together and UnloadLAME drops all three, so
 * EncodedStreamHeader has to be called after the flush and before ExitMP3. What the probe learned
 * (validity, 24-bit input, the name) outlives the unloading.
 */
#include "audio_dlllib.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <lame/lame.h>

#include <dlfcn.h>

#include <type_traits>

// The library's functions, looked up by name after every load.
struct audio_dlllib::Functions
{
    // The pointer types are taken from lame.h with decltype, so the compiler checks each call
    // against the header while nothing refers to the library at link time.
    decltype(&::lame_init) lame_init = nullptr;
    decltype(&::get_lame_version) get_lame_version = nullptr;
    decltype(&::lame_init_params) lame_init_params = nullptr;
    decltype(&::lame_encode_buffer) lame_encode_buffer = nullptr;
    decltype(&::lame_encode_buffer_interleaved) lame_encode_buffer_interleaved = nullptr;
    decltype(&::lame_encode_buffer_long2) lame_encode_buffer_long2 = nullptr;
    decltype(&::lame_encode_flush) lame_encode_flush = nullptr;
    decltype(&::lame_close) lame_close = nullptr;
    decltype(&::lame_set_num_channels) lame_set_num_channels = nullptr;
    decltype(&::lame_set_in_samplerate) lame_set_in_samplerate = nullptr;
    decltype(&::lame_set_out_samplerate) lame_set_out_samplerate = nullptr;
    decltype(&::lame_set_brate) lame_set_brate = nullptr;
    decltype(&::lame_set_mode) lame_set_mode = nullptr;
    decltype(&::lame_set_VBR_q) lame_set_VBR_q = nullptr;
    decltype(&::lame_set_VBR) lame_set_VBR = nullptr;
    // Optional: the Xing or Info frame with the LAME tag, written over the
    // first frame the library reserves for it. A library without it is
    // told to reserve nothing (when it can be).
    decltype(&::lame_get_lametag_frame) lame_get_lametag_frame = nullptr;
    decltype(&::lame_set_bWriteVbrTag) lame_set_bWriteVbrTag = nullptr;

    // A name the library lacks leaves a null pointer here without an error. HasRequired() and the
    // tests in front of the optional functions deal with that afterwards.
    void LookUp(void* handle)
    {
        // The pointer comes in by reference, so decltype yields its exact type for the cast from
        // dlsym's void*.
        auto find = [handle](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
        };
        find(lame_init, "lame_init");
        find(get_lame_version, "get_lame_version");
        find(lame_init_params, "lame_init_params");
        find(lame_encode_buffer, "lame_encode_buffer");
        find(lame_encode_buffer_interleaved, "lame_encode_buffer_interleaved");
        find(lame_encode_buffer_long2, "lame_encode_buffer_long2");
        find(lame_encode_flush, "lame_encode_flush");
        find(lame_close, "lame_close");
        find(lame_set_num_channels, "lame_set_num_channels");
        find(lame_set_in_samplerate, "lame_set_in_samplerate");
        find(lame_set_out_samplerate, "lame_set_out_samplerate");
        find(lame_set_brate, "lame_set_brate");
        find(lame_set_mode, "lame_set_mode");
        find(lame_set_VBR_q, "lame_set_VBR_q");
        find(lame_set_VBR, "lame_set_VBR");
        find(lame_get_lametag_frame, "lame_get_lametag_frame");
        find(lame_set_bWriteVbrTag, "lame_set_bWriteVbrTag");
    }

    // lame_encode_buffer is looked up but not used; long2 is optional.
    bool HasRequired() const
    {
        // The two tag functions are left out as well; the code that uses them tests each pointer
        // first.
        return lame_init && get_lame_version && lame_init_params && lame_encode_buffer_interleaved
            && lame_encode_flush && lame_close && lame_set_num_channels && lame_set_in_samplerate
            && lame_set_out_samplerate && lame_set_brate && lame_set_mode && lame_set_VBR_q && lame_set_VBR;
    }
};

namespace {

const char kLibraryName[] = "libmp3lame.so.0";

// The order of the list is the order of preference. An empty string means that no candidate can be
// read.
QString FirstReadable(const QStringList& candidates)
{
    for (const QString& path : candidates) {
        const QFileInfo info(path);
        if (info.exists() && info.isReadable())
            return path;
    }
    return QString();
}

// For a setting that names the lame program: the library beside it, else
// in the lib folders next to its bin folder; the first guess when none is
// there (and so the codec stays invalid).
QString LibraryBesideProgram(const QString& program)
{
    // Works on the path's text. For /opt/x/bin/lame the candidates are /opt/x/bin, /opt/x/lib and
    // /opt/x/lib/<multiarch>, each with the library's name; cleanPath folds the "../" away.
    const QFileInfo info(program);
    const QDir folder = info.dir();
    QStringList candidates{folder.filePath(kLibraryName)};
    if (folder.dirName() == QLatin1String("bin")) {
        candidates << QDir::cleanPath(folder.filePath(QStringLiteral("../lib/") + kLibraryName))
                   << QDir::cleanPath(
                          folder.filePath(QStringLiteral("../lib/" FRAMELACE_MULTIARCH "/") + kLibraryName));
    }
    const QString found = FirstReadable(candidates);
    return found.isEmpty() ? candidates.first() : found;
}

} // namespace

audio_dlllib::audio_dlllib(boost::shared_ptr<OxAudioFrameReader> reader)
    : audio_lamelib(std::move(reader))
    , m_pFunctions(new Functions)
{
    // A setting wins over the default search. Unless its file name is exactly "lame", it is taken
    // as the path of the library itself.
    m_location = ConfiguredLocation();
    if (m_location.isEmpty())
        m_location = DefaultLameCheckLocation();
    else if (QFileInfo(m_location).fileName() == QLatin1String("lame"))
        m_location = LibraryBesideProgram(m_location);
    if (!m_location.isEmpty() && QFileInfo::exists(m_location)) {
        // UnloadLAME leaves m_bLoaded, m_b24Bit and m_displayName as they are, so IsValid() and
        // the format list can answer while the library is closed.
        LoadLAME(m_location);
        UnloadLAME();
    }
}

audio_dlllib::~audio_dlllib()
{
    // Ends a stream that is still open; after ExitMP3 there is no handle and this does nothing.
    // The destructor must be defined in this file, where Functions is a complete type that
    // unique_ptr can delete.
    UnloadLAME();
}

QString audio_dlllib::DefaultLameCheckLocation()
{
    QStringList candidates;
    // applicationDirPath() needs an application object, so without one this candidate is left out.
    if (QCoreApplication::instance())
        candidates << QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../lib/framelace/" + kLibraryName);
    candidates << QStringLiteral("/usr/local/lib/") + kLibraryName
               << QStringLiteral("/usr/lib/" FRAMELACE_MULTIARCH "/") + kLibraryName;
    return FirstReadable(candidates);
}

bool audio_dlllib::LoadLAME(const QString& path)
{
    UnloadLAME();
    // RTLD_LOCAL keeps the library's symbols from serving other libraries loaded later; the
    // functions are reached through the handle alone.
    m_pHandle = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!m_pHandle) {
        // dlerror() hands out its message once and then forgets it, so it is read a single time
        // and kept.
        const char* reason = dlerror();
        SetErrorText(reason ? QString::fromLocal8Bit(reason) : tr("Unable to load %1").arg(path));
        return false;
    }
    *m_pFunctions = Functions();
    m_pFunctions->LookUp(m_pHandle);
    // A library that opens but lacks a required function still gives true and changes none of
    // these members. m_bLoaded may then date from an earlier load, which is why InitMP3 asks
    // HasRequired() again.
    if (m_pFunctions->HasRequired()) {
        m_bLoaded = true;
        m_b24Bit = m_pFunctions->lame_encode_buffer_long2 != nullptr;
        m_displayName = QStringLiteral("LAME MP3 Library: %1 (%2)")
                            .arg(QFileInfo(path).fileName(), QString::fromLatin1(m_pFunctions->get_lame_version()));
    }
    return true;
}

void audio_dlllib::UnloadLAME()
{
    if (!m_pHandle)
        return;
    // The context has to be closed while the library is still mapped. One exists only when
    // HasRequired() held for this load, so lame_close is not null here. After dlclose the old
    // pointers lead nowhere, hence the fresh table below.
    if (m_bLoaded && m_pContext)
        m_pFunctions->lame_close(static_cast<lame_t>(m_pContext));
    m_pContext = nullptr;
    dlclose(m_pHandle);
    m_pHandle = nullptr;
    *m_pFunctions = Functions();
}

bool audio_dlllib::InitMP3(int channels, int bitsPerSample, int sampleRate, int, bitrate_mode mode, int kbps,
                           int quality, double rateFactor, int outChannels, int resampleRate, bool encoding)
{
    // Comes before ExitMP3, so a refused request leaves a running stream untouched.
    if (!CanEncode(channels, outChannels, encoding))
        return false;
    ExitMP3();
    if (!LoadLAME(m_location))
        return false;
    m_bitsPerSample = bitsPerSample;
    m_channels = channels;
    m_bFlushed = false;
    // The base class's PCM pipeline is not used: encodeMP3 is overridden and hands its input
    // straight to LAME.
    SetBlockSizes(0, 0);
    // A library that lost a required function since the probe.
    if (!m_bLoaded || !m_pFunctions->HasRequired())
        return false;
    return InitLibMp3LameDll(channels, sampleRate, mode, kbps, quality, rateFactor, resampleRate);
}

bool audio_dlllib::InitLibMp3LameDll(int channels, int sampleRate, bitrate_mode mode, int kbps, int quality,
                                     double rateFactor, int resampleRate)
{
    const Functions& f = *m_pFunctions;
    lame_t context = f.lame_init();
    if (!context)
        return false;
    // Stored before any setting is made, so that UnloadLAME closes the context also when a later
    // step fails.
    m_pContext = context;
    if (f.lame_set_in_samplerate(context, InputRate(sampleRate, rateFactor)) < 0
        || f.lame_set_out_samplerate(context, resampleRate) < 0 || f.lame_set_num_channels(context, channels) < 0)
        return false;
    // ABR or CBR with a bit rate of 0 or less matches no branch and keeps LAME's own defaults.
    if (mode == bitrate_mode_vbr) {
        if (f.lame_set_VBR(context, vbr_mtrh) < 0 || f.lame_set_VBR_q(context, quality) < 0)
            return false;
    } else if (mode == bitrate_mode_abr && kbps > 0) {
        if (f.lame_set_VBR(context, vbr_abr) < 0 || f.lame_set_brate(context, kbps) < 0)
            return false;
    } else if (mode == bitrate_mode_cbr && kbps > 0) {
        if (f.lame_set_VBR(context, vbr_off) < 0 || f.lame_set_brate(context, kbps) < 0)
            return false;
    }
    if (f.lame_set_mode(context, channels == 2 ? JOINT_STEREO : MONO) < 0)
        return false;
    if (!f.lame_get_lametag_frame && f.lame_set_bWriteVbrTag && f.lame_set_bWriteVbrTag(context, 0) < 0)
        return false;
    // Must follow all the settings, because LAME works out its encoder state from them here. A
    // negative result means that it rejected the combination.
    return f.lame_init_params(context) >= 0;
}

QByteArray audio_dlllib::EncodedStreamHeader()
{
    if (!m_bFlushed || !m_pContext || !m_pFunctions->lame_get_lametag_frame)
        return QByteArray();
    auto* context = static_cast<lame_t>(m_pContext);
    // Asked with no room, the library gives the size of the frame.
    const size_t size = m_pFunctions->lame_get_lametag_frame(context, nullptr, 0);
    QByteArray frame(int(size), Qt::Uninitialized);
    // A size of 0 skips the second call and gives an empty array. A frame that comes back with
    // another length than announced is dropped as a whole.
    const size_t written =
        size > 0 ? m_pFunctions->lame_get_lametag_frame(context, reinterpret_cast<uchar*>(frame.data()), size) : 0;
    return written == size ? frame : QByteArray();
}

int audio_dlllib::encodeMP3(const uchar* in, int inLen, uchar* out, int outCap, int* outLen)
{
    // The probe leaves m_bLoaded set without a context, so both are tested: no encoding before
    // InitMP3 or after ExitMP3.
    if (!m_bLoaded || !m_pContext) {
        *outLen = 0;
        return -1;
    }
    return encodeLibMp3Lame(in, inLen, out, outCap, outLen);
}

int audio_dlllib::encodeLibMp3Lame(const uchar* in, int inLen, uchar* out, int outCap, int* outLen)
{
    *outLen = 0;
    const Functions& f = *m_pFunctions;
    auto* context = static_cast<lame_t>(m_pContext);
    int result = 0;
    if (inLen == 0) {
        // LAME is flushed once per stream, and the mark is set even when the flush fails. A
        // further call with length 0 gives 0 bytes and no error, which tells the caller that the
        // stream is complete.
        if (!m_bFlushed) {
            result = f.lame_encode_flush(context, out, outCap);
            m_bFlushed = true;
        }
    } else {
        const int bytesPerSample = m_bitsPerSample / 8;
        // Counts samples per channel, as LAME expects: 4608 bytes of 16-bit stereo give 4608 / 2 /
        // 2 = 1152. Bytes beyond the last whole frame are ignored.
        const int n = inLen / m_channels / bytesPerSample;
        if (m_bitsPerSample == 24) {
            if (!f.lame_encode_buffer_long2)
                return -1;
            // Grows to twice the need, so that slightly larger blocks later do not allocate again.
            // Only the first n entries belong to this call.
            if (m_left.size() < size_t(n)) {
                m_left.resize(size_t(2) * n);
                m_right.resize(size_t(2) * n);
            }
            for (int i = 0; i < n; ++i) {
                const uchar* frame = in + size_t(i) * m_channels * 3;
                for (int c = 0; c < m_channels; ++c) {
                    // The bytes come lowest first. 01 00 00 becomes 2^40, and 00 00 80 sets bit 63
                    // and becomes the lowest long. LAME reads these samples over the full range of
                    // long, so the shift relies on a long of 64 bits.
                    const uchar* s = frame + 3 * c;
                    // The 24 bits in the top of a signed 64-bit value.
                    const long value = long(quint64(s[0] | (s[1] << 8) | (s[2] << 16)) << 40);
                    (c == 0 ? m_left : m_right)[size_t(i)] = value;
                }
            }
            // With one channel the loop above fills only m_left, so it is passed for both sides.
            result = f.lame_encode_buffer_long2(context, m_left.data(), m_channels == 2 ? m_right.data() : m_left.data(),
                                                n, out, outCap);
        } else if (m_channels == 2) {
            // LAME's parameter is not const, hence the cast. The samples are read as shorts in the
            // machine's byte order.
            result = f.lame_encode_buffer_interleaved(context, reinterpret_cast<short*>(const_cast<uchar*>(in)), n,
                                                      out, outCap);
        } else {
            // LAME reads every other sample of interleaved input when set
            // to mono: each sample goes in twice.
            if (m_stereo.size() < size_t(2) * n)
                m_stereo.resize(size_t(4) * n);
            // Samples 100, 200 become 100, 100, 200, 200; n stays 2, as it counts per channel.
            const auto* mono = reinterpret_cast<const short*>(in);
            for (int i = 0; i < n; ++i)
                m_stereo[size_t(2) * i] = m_stereo[size_t(2) * i + 1] = mono[i];
            result = f.lame_encode_buffer_interleaved(context, m_stereo.data(), n, out, outCap);
        }
    }
    // LAME reports errors as negative numbers, for instance when out is too small. outLen is still
    // 0 then.
    if (result < 0)
        return -1;
    *outLen = result;
    return 0;
}
