#include "host/dl07/audio_out.h"

#include <SDL.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <new>

#include "host/dl07/out_of_memory.h"
#include "host/dl07/stop_signals.h"
#include "host/sdl_error.h"

namespace host::dl07 {

namespace {

constexpr int output_rate = 48000;
// About 43 ms a buffer. Each one wakes the sound thread, and those wakes
// were half of what sound cost a live run at 21 ms; the sound, about 64 ms
// behind the picture with the margin below, stays under the 125 ms at which
// a viewer first notices sound lagging.
constexpr int wanted_buffer_samples = 2048;
// Margin for the run's thread to reach a change after its wall-clock time:
// with nothing new to show it may fall a frame (14.3 ms) behind.
constexpr int64_t render_margin_ms = 21;
// How long the device may wait for the run before sound goes on with what is known.
constexpr auto longest_wait = std::chrono::milliseconds(50);
// The device falling this far behind (a stall) makes it jump ahead.
constexpr int64_t resync_after_ms = 250;
// How long a run waits for a sound device to wake before it starts all the
// same, the sound joining when it comes.
constexpr auto longest_wake = std::chrono::seconds(2);
// The name the sound server shows for the stream, and by which this process
// finds its own among those the server reports on.
constexpr const char* stream_name = "PC speaker";

int64_t clocks_to_samples(int64_t clocks) { return clocks * output_rate / static_cast<int64_t>(vpc::clock_hz); }

// Sound libraries report a missing device at length on standard error; the
// one line the user needs comes from SDL's own error text instead.
class QuietStandardError {
public:
    QuietStandardError() {
        saved_ = ::dup(STDERR_FILENO);
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStandardError() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_ = -1;
};

}  // namespace

AudioOut::~AudioOut() { close(); }

bool AudioOut::open(const sound::SynthOptions& options, std::string& error) {
    QuietStandardError quiet;
    // A desktop's sound settings list the stream by these names.
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Dusk Lantern 07");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, stream_name);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = sdl_error();
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = output_rate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = wanted_buffer_samples;
    want.callback = &AudioOut::fill;
    want.userdata = this;
    errno = 0;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device_ == 0) {
        // SDL tells of a sound thread it could not start only as a failure;
        // when errno says so, the memory for its stack was what was missing.
        bool out_of_memory = errno == ENOMEM;
        error = sdl_error();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (out_of_memory) throw std::bad_alloc();
        return false;
    }
    sound::SynthOptions synth_options = options;
    synth_options.sample_rate = output_rate;
    std::lock_guard<std::mutex> lock(mutex_);
    synth_ = sound::SpeakerSynth(synth_options);
    scratch_.resize(static_cast<size_t>(std::max(have.samples, static_cast<Uint16>(wanted_buffer_samples))));
    int64_t buffer_clocks = static_cast<int64_t>(have.samples) * static_cast<int64_t>(vpc::clock_hz) / output_rate;
    delay_clocks_ =
        static_cast<uint64_t>(buffer_clocks + render_margin_ms * static_cast<int64_t>(vpc::clock_hz) / 1000);
    device_clocks_ = static_cast<uint64_t>(buffer_clocks);
    lead_clocks_.store(delay_clocks_, std::memory_order_relaxed);
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver != nullptr && std::strcmp(driver, "pulseaudio") == 0) server_.start(stream_name);
    return true;
}

uint64_t AudioOut::heard_delay() const {
    if (device_ == 0) return 0;
    int64_t server = server_.microseconds();
    uint64_t device = server >= 0 ? static_cast<uint64_t>(server) * vpc::clock_hz / 1000000 : device_clocks_;
    return lead_clocks_.load(std::memory_order_relaxed) + device;
}

void AudioOut::wake_device() {
    if (device_ == 0) return;
    SDL_PauseAudioDevice(device_, 0);
    std::unique_lock<std::mutex> lock(mutex_);
    auto deadline = std::chrono::steady_clock::now() + longest_wake;
    while (!asked_ && stop_signal_received() == 0 && std::chrono::steady_clock::now() < deadline)
        changed_.wait_for(lock, std::chrono::milliseconds(10));
}

void AudioOut::start(const LiveClock& clock) {
    if (device_ == 0) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        clock_ = clock;
        started_ = true;
    }
    SDL_PauseAudioDevice(device_, 0);
}

void AudioOut::close() {
    if (device_ == 0) return;
    run_ended();
    server_.stop();
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOut::speaker_changed(const vpc::SpeakerChange& change) {
    if (device_ == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    synth_.add(change);
    changed_.notify_one();
}

void AudioOut::run_halted(uint64_t now, uint64_t until) {
    if (device_ == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    halted_at_ = now;
    halted_until_ = until;
    changed_.notify_one();
}

void AudioOut::clock_moved(const LiveClock& clock) {
    if (device_ == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    clock_ = clock;
    changed_.notify_one();
}

void AudioOut::run_ended() {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    changed_.notify_one();
}

uint64_t AudioOut::known_before_locked() const {
    if (ended_) return std::numeric_limits<uint64_t>::max();
    // While the run sleeps towards `halted_until_`, the wall clock tells how
    // far it has come; a key can wake it no earlier than that.
    return std::max(halted_at_ + 1, std::min(halted_until_, clock_.now()));
}

void AudioOut::note_lead(uint64_t asked_at, int64_t first_sample) {
    int64_t lead = static_cast<int64_t>(asked_at) - first_sample * static_cast<int64_t>(vpc::clock_hz) / output_rate;
    leads_[leads_noted_++ % leads_.size()] = std::max<int64_t>(lead, 0);
    // The device plays on its own clock, and a request can only come late
    // (the sound thread woken late, the server's period): the earliest of
    // the last few tells where the playing stands.
    size_t count = std::min(leads_noted_, leads_.size());
    int64_t earliest = *std::min_element(leads_.begin(), leads_.begin() + static_cast<long>(count));
    lead_clocks_.store(static_cast<uint64_t>(earliest), std::memory_order_relaxed);
}

void AudioOut::fill(void* self, Uint8* stream, int bytes) {
    auto* out = reinterpret_cast<float*>(stream);
    size_t count = static_cast<size_t>(bytes) / sizeof(float);
    try {
        static_cast<AudioOut*>(self)->fill(out, count);
    } catch (const std::bad_alloc&) {
        // SDL's thread has nowhere to take it: the run hears of it instead.
        std::fill(out, out + count, 0.0f);
        note_out_of_memory();
    }
}

void AudioOut::fill(float* out, size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!started_) {
        std::fill(out, out + count, 0.0f);
        asked_ = true;
        changed_.notify_all();
        return;
    }
    auto skip_to = [this](int64_t sample) {
        while (static_cast<int64_t>(synth_.samples_rendered()) < sample) {
            size_t n = std::min<size_t>(scratch_.size(),
                                        static_cast<size_t>(sample - static_cast<int64_t>(synth_.samples_rendered())));
            synth_.render(scratch_.data(), n);
        }
    };
    uint64_t asked_at = clock_.now();
    int64_t wanted = clocks_to_samples(static_cast<int64_t>(asked_at) - static_cast<int64_t>(delay_clocks_));
    if (!anchored_) {
        // The first buffer plays what the timeline held one delay ago.
        anchored_ = true;
        if (wanted < 0) silence_owed_ = -wanted;
        else skip_to(wanted);
    } else if (silence_owed_ == 0 &&
               wanted - static_cast<int64_t>(synth_.samples_rendered()) > resync_after_ms * output_rate / 1000) {
        skip_to(wanted);
    }
    size_t silent = std::min<size_t>(count, static_cast<size_t>(silence_owed_));
    note_lead(asked_at, static_cast<int64_t>(synth_.samples_rendered()) - silence_owed_);
    std::fill(out, out + silent, 0.0f);
    silence_owed_ -= static_cast<int64_t>(silent);
    if (silent == count) return;

    size_t rest = count - silent;
    auto deadline = std::chrono::steady_clock::now() + longest_wait;
    while (synth_.clock_needed_for(rest) > known_before_locked() && std::chrono::steady_clock::now() < deadline)
        changed_.wait_for(lock, std::chrono::milliseconds(1));
    synth_.render(out + silent, rest);
}

}  // namespace host::dl07
