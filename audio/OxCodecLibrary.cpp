/*
 * Opens the three FFmpeg libraries at run time and fills one function pointer per entry of
 * OX_CODEC_FUNCTIONS. The constructor does all the work on the first call of Loaded(), and
 * m_missing carries both its outcome and its control flow: once it holds a text, the lookups and
 * the loop stop, and the pointers not yet reached stay null.
 */
#include "OxCodecLibrary.h"

#include <QDebug>

#include <dlfcn.h>

#include <type_traits>

namespace {

enum Library { Util, Resample, Codec, LibraryCount };

// Stringifies the value of the version macro, so a major of 9 for avutil gives "libavutil.so.9".
#define OX_SONAME(name, major) "lib" name ".so." AV_STRINGIFY(major)
// In dependency order.
const char* const kSonames[LibraryCount] = {OX_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),
                                            OX_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
                                            OX_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR)};
#undef OX_SONAME

} // namespace

const OxCodecLibrary& OxCodecLibrary::Loaded()
{
    static const OxCodecLibrary library;
    return library;
}

OxCodecLibrary::OxCodecLibrary()
{
    // Each library's functions are resolved before the next is loaded, so
    // that the first missing piece is the one named.
    for (int library = 0; library < LibraryCount && m_missing.isEmpty(); ++library) {
        void* handle = dlopen(kSonames[library], RTLD_LAZY | RTLD_LOCAL);
        if (!handle) {
            m_missing =
                QStringLiteral("%1 (%2)").arg(QLatin1String(kSonames[library]), QString::fromLocal8Bit(dlerror()));
            break;
        }
        const auto find = [&](auto& address, const char* name) {
            if (!m_missing.isEmpty())
                return;
            address = reinterpret_cast<std::remove_reference_t<decltype(address)>>(dlsym(handle, name));
            if (!address)
                m_missing = QStringLiteral("%1 in %2").arg(QLatin1String(name), QLatin1String(kSonames[library]));
        };
// The list covers all three libraries but handle belongs to one, so the owner test limits each
// round to its own: with library at Resample only the swr_ names are looked up.
#define OX_CODEC_RESOLVE(owner, name)                                                                                  \
    if (owner == library)                                                                                              \
        find(name, #name);
        OX_CODEC_FUNCTIONS(OX_CODEC_RESOLVE)
#undef OX_CODEC_RESOLVE
    }
    if (!m_missing.isEmpty())
        qWarning().noquote() << "error loading FFmpeg:" << m_missing;
}
