#include "host/dl07/server_latency.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/rtclock.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace host::dl07 {

namespace {

// The first answers come quickly, so that the picture is timed by them from
// the start; then a few a second follow a sink whose latency moves.
constexpr int quick_asks = 8;
constexpr pa_usec_t quick_interval = 40 * PA_USEC_PER_MSEC;
constexpr pa_usec_t steady_interval = 500 * PA_USEC_PER_MSEC;

}  // namespace

ServerLatency::~ServerLatency() { stop(); }

bool ServerLatency::start(const std::string& stream_name) {
    stop();
    stream_name_ = stream_name;
    process_id_ = std::to_string(getpid());
    loop_ = pa_threaded_mainloop_new();
    if (loop_ == nullptr) return false;
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Dusk Lantern 07");
    if (context_ == nullptr) {
        stop();
        return false;
    }
    pa_context_set_state_callback(context_, &ServerLatency::context_changed, this);
    // No server is started for this: the sound already plays through one.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(loop_) < 0) {
        stop();
        return false;
    }
    return true;
}

void ServerLatency::stop() {
    if (loop_ == nullptr) return;
    pa_threaded_mainloop_lock(loop_);
    if (timer_ != nullptr) pa_threaded_mainloop_get_api(loop_)->time_free(timer_);
    timer_ = nullptr;
    // Cleared first: an answer cancelled by the disconnection asks for
    // nothing more.
    pa_context* context = context_;
    context_ = nullptr;
    if (context != nullptr) {
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
}

void ServerLatency::context_changed(pa_context* context, void* self) {
    if (pa_context_get_state(context) == PA_CONTEXT_READY) ask(context, self);
}

void ServerLatency::ask(pa_context* context, void* self) {
    auto* watch = static_cast<ServerLatency*>(self);
    watch->found_ = -1;
    ++watch->asked_;
    pa_operation* asking = pa_context_get_sink_input_info_list(context, &ServerLatency::answered, self);
    if (asking != nullptr) pa_operation_unref(asking);
    else watch->schedule_locked();
}

void ServerLatency::answered(pa_context*, const pa_sink_input_info* info, int last, void* self) {
    auto* watch = static_cast<ServerLatency*>(self);
    if (watch->context_ == nullptr) return;
    if (last == 0 && info != nullptr) {
        const char* process = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
        const char* name = pa_proplist_gets(info->proplist, PA_PROP_MEDIA_NAME);
        if (process != nullptr && name != nullptr && watch->process_id_ == process && watch->stream_name_ == name)
            watch->found_ = static_cast<int64_t>(info->buffer_usec + info->sink_usec);
        return;
    }
    // The list is complete. The sink's part moves with where its device
    // stands in its period, and the device asks for more sound just when
    // its period begins, the latency at its highest: the highest of the
    // last few answers is the one a request meets.
    if (watch->found_ >= 0) {
        watch->answers_[watch->answer_count_ % kept] = watch->found_;
        ++watch->answer_count_;
        int count = watch->answer_count_ < kept ? watch->answer_count_ : kept;
        int64_t most = 0;
        for (int i = 0; i < count; ++i) most = std::max(most, watch->answers_[i]);
        watch->latest_.store(most, std::memory_order_relaxed);
    }
    watch->schedule_locked();
}

void ServerLatency::next_time(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
    auto* watch = static_cast<ServerLatency*>(self);
    if (watch->context_ != nullptr) ask(watch->context_, self);
}

void ServerLatency::schedule_locked() {
    if (context_ == nullptr) return;
    pa_usec_t when = pa_rtclock_now() + (asked_ < quick_asks ? quick_interval : steady_interval);
    if (timer_ == nullptr) timer_ = pa_context_rttime_new(context_, when, &ServerLatency::next_time, this);
    else pa_context_rttime_restart(context_, timer_, when);
}

}  // namespace host::dl07
