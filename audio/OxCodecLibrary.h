// OxCodecLibrary: the FFmpeg functions the audio converter calls, loaded on
// first use.
//
// The program does not link FFmpeg: loading its libraries (and the hundred
// or so they pull in) at start would slow every start for work many
// sessions never do. The first converter loads libavutil, libswresample and
// libavcodec by soname (their major versions are those of the headers built
// against) and resolves every function once. When a library or a function
// is missing the whole set counts as absent and Missing() says what failed;
// this is logged once. One instance exists in the process; it is never
// unloaded.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <QString>

// Every function, with the library that exports it.
#define OX_CODEC_FUNCTIONS(F)                                                                                          \
    F(Util, av_audio_fifo_alloc)                                                                                       \
    F(Util, av_audio_fifo_free)                                                                                        \
    F(Util, av_audio_fifo_read)                                                                                        \
    F(Util, av_audio_fifo_size)                                                                                        \
    F(Util, av_audio_fifo_write)                                                                                       \
    F(Util, av_channel_layout_copy)                                                                                    \
    F(Util, av_channel_layout_default)                                                                                 \
    F(Util, av_frame_alloc)                                                                                            \
    F(Util, av_frame_free)                                                                                             \
    F(Util, av_frame_get_buffer)                                                                                       \
    F(Util, av_frame_make_writable)                                                                                    \
    F(Util, av_frame_unref)                                                                                            \
    F(Util, av_freep)                                                                                                  \
    F(Util, av_mallocz)                                                                                                \
    F(Util, av_samples_alloc_array_and_samples)                                                                        \
    F(Resample, swr_alloc_set_opts2)                                                                                   \
    F(Resample, swr_convert)                                                                                           \
    F(Resample, swr_free)                                                                                              \
    F(Resample, swr_get_out_samples)                                                                                   \
    F(Resample, swr_init)                                                                                              \
    F(Codec, av_new_packet)                                                                                            \
    F(Codec, av_packet_alloc)                                                                                          \
    F(Codec, av_packet_free)                                                                                           \
    F(Codec, av_packet_unref)                                                                                          \
    F(Codec, avcodec_alloc_context3)                                                                                   \
    F(Codec, avcodec_find_decoder_by_name)                                                                             \
    F(Codec, avcodec_find_encoder_by_name)                                                                             \
    F(Codec, avcodec_free_context)                                                                                     \
    F(Codec, avcodec_open2)                                                                                            \
    F(Codec, avcodec_receive_frame)                                                                                    \
    F(Codec, avcodec_receive_packet)                                                                                   \
    F(Codec, avcodec_send_frame)                                                                                       \
    F(Codec, avcodec_send_packet)

class OxCodecLibrary
{
public:
    // The process's instance, loading the libraries the first time it is
    // asked for (logging their absence then); thread-safe.
    static const OxCodecLibrary& Loaded();

    // Every library loaded and every function resolved.
    bool IsAvailable() const { return m_missing.isEmpty(); }
    // What could not be loaded or resolved; empty when available.
    QString Missing() const { return m_missing; }

    // The functions, named as FFmpeg names them; to be called only when
    // IsAvailable().
#define OX_CODEC_DECLARE(library, name) decltype(&::name) name = nullptr;
    OX_CODEC_FUNCTIONS(OX_CODEC_DECLARE)
#undef OX_CODEC_DECLARE

private:
    OxCodecLibrary();

    QString m_missing;
};
