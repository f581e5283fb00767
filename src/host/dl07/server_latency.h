// How long a sound server takes to play what it is given: asked of the
// PulseAudio server (or PipeWire's stand-in for it) that SDL plays through.
//
// SDL tells the size of its own buffer but not what the server holds behind
// it, which on a desktop is as much again or more (a Bluetooth headset adds
// a tenth of a second and more). The server reports, for each stream it
// plays, how long its queue and its device take: the figure here is that of
// this process's own stream, found by its name, asked again now and then
// on a connection and a thread of its own.
#pragma once
#include <stdint.h>

#include <atomic>
#include <string>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_mainloop_api;
struct pa_time_event;
struct pa_sink_input_info;
struct timeval;

namespace host::dl07 {

class ServerLatency {
public:
    ServerLatency() = default;
    ~ServerLatency();
    ServerLatency(const ServerLatency&) = delete;
    ServerLatency& operator=(const ServerLatency&) = delete;

    // Watches the stream named `stream_name` of this process on the server
    // the environment names; false when there is none to ask. Never blocks
    // on the server: the answers come later.
    bool start(const std::string& stream_name);
    void stop();

    // What the stream's newest sample waits to be heard, in microseconds:
    // the highest of the last few answers; -1 until the first comes.
    int64_t microseconds() const { return latest_.load(std::memory_order_relaxed); }

private:
    static void context_changed(pa_context* context, void* self);
    static void ask(pa_context* context, void* self);
    static void answered(pa_context* context, const pa_sink_input_info* info, int last, void* self);
    static void next_time(pa_mainloop_api* api, pa_time_event* event, const timeval* now, void* self);
    void schedule_locked();

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_time_event* timer_ = nullptr;
    std::string stream_name_;
    std::string process_id_;
    int asked_ = 0;
    int64_t found_ = -1;  // this answer's figure, while it comes in
    static constexpr int kept = 8;
    int64_t answers_[kept] = {};
    int answer_count_ = 0;
    std::atomic<int64_t> latest_{-1};
};

}  // namespace host::dl07
