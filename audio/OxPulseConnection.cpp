/*
 * Turns PulseAudio's asynchronous calls into blocking ones by driving a private main loop. The
 * constructor iterates the loop until the context is ready or has failed; afterwards each request
 * starts an operation, and Finish iterates the same loop until that operation ends. Answers arrive
 * in OnInfo or OnSuccess during those iterations, writing to objects on the requesting method's
 * stack. Without a connection each request returns false at once.
 */
#include "OxPulseConnection.h"

namespace {

// Passed to OnInfo as userdata: the visitor to call, and whether at least one entry came.
template <typename Info>
struct ListRequest
{
    const std::function<void(const Info&)>* visit;
    bool found = false;
};

template <typename Info>
void OnInfo(pa_context*, const Info* info, int eol, void* userdata)
{
    auto* request = static_cast<ListRequest<Info>*>(userdata);
    // PulseAudio calls once per entry with eol 0, then once more with a nonzero eol and no entry
    // to mark the end or an error.
    if (eol == 0 && info) {
        request->found = true;
        (*request->visit)(*info);
    }
}

void OnSuccess(pa_context*, int success, void* userdata)
{
    *static_cast<bool*>(userdata) = success != 0;
}

} // namespace

OxPulseConnection::OxPulseConnection()
{
    m_pLoop = pa_mainloop_new();
    if (!m_pLoop)
        return;
    m_pContext = pa_context_new(pa_mainloop_get_api(m_pLoop), "Framelace");
    if (!m_pContext)
        return;
    if (pa_context_connect(m_pContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        // Each pass blocks for an event, as the context moves through several connecting states
        // before it is ready. A failed or terminated context, or a loop error, leaves the loop and
        // records the error text.
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(m_pContext);
            if (state == PA_CONTEXT_READY) {
                m_bConnected = true;
                return;
            }
            if (!PA_CONTEXT_IS_GOOD(state) || pa_mainloop_iterate(m_pLoop, 1, nullptr) < 0)
                break;
        }
    }
    m_errorText = QString::fromUtf8(pa_strerror(pa_context_errno(m_pContext)));
}

OxPulseConnection::~OxPulseConnection()
{
    // The context uses the main loop's API, so it has to go before the loop. Either may be null if
    // the constructor returned early.
    if (m_pContext) {
        pa_context_disconnect(m_pContext);
        pa_context_unref(m_pContext);
    }
    if (m_pLoop)
        pa_mainloop_free(m_pLoop);
}

// Takes over the reference to the operation and releases it. A null operation means that the
// request could not even be sent; a cancelled one also counts as failed.
bool OxPulseConnection::Finish(pa_operation* operation)
{
    if (!operation)
        return false;
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        if (pa_mainloop_iterate(m_pLoop, 1, nullptr) < 0)
            break;
    const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    return done;
}

bool OxPulseConnection::ForEachSource(const std::function<void(const pa_source_info&)>& visit)
{
    if (!m_bConnected)
        return false;
    ListRequest<pa_source_info> request{&visit};
    return Finish(pa_context_get_source_info_list(m_pContext, OnInfo<pa_source_info>, &request));
}

bool OxPulseConnection::ForEachSink(const std::function<void(const pa_sink_info&)>& visit)
{
    if (!m_bConnected)
        return false;
    ListRequest<pa_sink_info> request{&visit};
    return Finish(pa_context_get_sink_info_list(m_pContext, OnInfo<pa_sink_info>, &request));
}

bool OxPulseConnection::ForEachSinkInput(const std::function<void(const pa_sink_input_info&)>& visit)
{
    if (!m_bConnected)
        return false;
    ListRequest<pa_sink_input_info> request{&visit};
    return Finish(pa_context_get_sink_input_info_list(m_pContext, OnInfo<pa_sink_input_info>, &request));
}

bool OxPulseConnection::Source(uint32_t index, const std::function<void(const pa_source_info&)>& visit)
{
    if (!m_bConnected)
        return false;
    ListRequest<pa_source_info> request{&visit};
    // An operation for an unknown index also ends as done, so only found tells whether the source
    // exists.
    return Finish(pa_context_get_source_info_by_index(m_pContext, index, OnInfo<pa_source_info>, &request))
        && request.found;
}

bool OxPulseConnection::SinkInput(uint32_t index, const std::function<void(const pa_sink_input_info&)>& visit)
{
    if (!m_bConnected)
        return false;
    ListRequest<pa_sink_input_info> request{&visit};
    return Finish(pa_context_get_sink_input_info(m_pContext, index, OnInfo<pa_sink_input_info>, &request))
        && request.found;
}

bool OxPulseConnection::SetSourceVolume(uint32_t index, const pa_cvolume& volume)
{
    bool success = false;
    // Both parts are needed: Finish tells that the server replied, success that it agreed.
    return m_bConnected
        && Finish(pa_context_set_source_volume_by_index(m_pContext, index, &volume, OnSuccess, &success)) && success;
}

bool OxPulseConnection::SetSourceMute(uint32_t index, bool mute)
{
    bool success = false;
    return m_bConnected
        && Finish(pa_context_set_source_mute_by_index(m_pContext, index, mute ? 1 : 0, OnSuccess, &success))
        && success;
}
