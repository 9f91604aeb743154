// OxPulseConnection: a short, blocking conversation with the PulseAudio
// server.
//
// It connects on construction (never starting a server) and disconnects on
// destruction; each request runs its operation to the end before returning,
// with the answers delivered to the given callback on the calling thread.
// Used for the device list and the input volume on the UI thread, and by
// the output device of playback, in the play thread, for the latency of its
// stream. One object serves one thread.
#pragma once

#include <pulse/pulseaudio.h>

#include <QString>

#include <functional>

class OxPulseConnection
{
public:
    OxPulseConnection();
    ~OxPulseConnection();
    OxPulseConnection(const OxPulseConnection&) = delete;
    OxPulseConnection& operator=(const OxPulseConnection&) = delete;

    // The server answered; every request fails otherwise.
    bool IsConnected() const { return m_bConnected; }
    // Why the server did not answer (the library's text); empty once it did.
    QString ErrorText() const { return m_errorText; }

    // Each source (input true) or sink, in the server's order; false when
    // the list could not be read.
    bool ForEachSource(const std::function<void(const pa_source_info&)>& visit);
    bool ForEachSink(const std::function<void(const pa_sink_info&)>& visit);
    // Each playback stream of every client, in the server's order; false
    // when the list could not be read.
    bool ForEachSinkInput(const std::function<void(const pa_sink_input_info&)>& visit);
    // The source or playback stream with that index; false when there is none.
    bool Source(uint32_t index, const std::function<void(const pa_source_info&)>& visit);
    bool SinkInput(uint32_t index, const std::function<void(const pa_sink_input_info&)>& visit);
    // Sets every channel of the source's volume, or its mute switch; false
    // when the server refused.
    bool SetSourceVolume(uint32_t index, const pa_cvolume& volume);
    bool SetSourceMute(uint32_t index, bool mute);

private:
    // Runs the operation to its end; false for a failed request.
    bool Finish(pa_operation* operation);

    pa_mainloop* m_pLoop = nullptr;
    pa_context* m_pContext = nullptr;
    bool m_bConnected = false;
    QString m_errorText;
};
