// The codec factory: the one place that knows every concrete codec.
#include "audio_lib.h"

#include "audio_cmdlib.h"
#include "audio_dlllib.h"
#include "audio_macfilelib.h"
#include "audio_maclib.h"
#include "audio_macrlib.h"
#include "audio_wavlib.h"

#include "OxLibavLoad.h"

QList<audio_lib::Ptr> audio_lib::AudioLibFactory(boost::shared_ptr<OxAudioFrameReader> reader, bool encoder,
                                                 const QString& type)
{
    QList<Ptr> list;
    if (encoder) {
        // The AAC encoder writes through the helper library: listing the
        // encoders loads it, so that its absence is told now.
        OxLoadedLibav();
        // One MP3 encoder at most: LAME as a library, else as a program.
        if (!AppendValidLib(list, Ptr(new audio_dlllib(reader))))
            AppendValidLib(list, Ptr(new audio_cmdlib(reader)));
        AppendValidLib(list, Ptr(new audio_macrlib(reader)));
        if (type == QLatin1String("wav"))
            AppendValidLib(list, Ptr(new audio_wavlib(reader)));
    } else if (type == QLatin1String("mp3")) {
        AppendValidLib(list, Ptr(new audio_maclib(reader)));
    } else {
        AppendValidLib(list, Ptr(new audio_macfilelib(reader)));
    }
    return list;
}
