/*
 * Plays the part of the PC for a program that reaches it through pc::, in virtual time. The clock
 * moves only in advance_to_next_event, which halt, set_dac and the key wait call; between such
 * calls the program runs in no time at all. Each step goes to the nearest retrace, key or timer
 * tick, and the program's handlers and the observer's hooks run inside it. The run ends through
 * stop, which fills in the result and leaves the run's stack for good.
 */
#include "vpc/machine.h"

#include <algorithm>

#include "contract.h"

namespace vpc {

namespace {

constexpr size_t key_buffer_capacity = 15;
constexpr uint16_t blank_cell = 0x0720;
constexpr uint16_t default_cursor_shape = 0x0607;
constexpr uint64_t hundredths_per_day = 8640000;

uint8_t columns_of(uint8_t mode) { return (mode <= 0x01 || mode == 0x13) ? 40 : 80; }

Machine* active_machine = nullptr;

}  // namespace

// Worked out from n each time, so rounding never adds up: retrace 1 falls at 17024 and retrace 3
// at 51073, where three rounded periods would give 51072.
uint64_t retrace_clock(uint64_t n) {
    // 800 x 449 dots at 25.175 MHz, expressed in 1193182 Hz timer clocks.
    return n * clock_hz * 800 * 449 / 25175000;
}

Machine::Machine(const Setup& setup)
    : setup_(setup),
      mode_(setup.start_mode),
      columns_(columns_of(setup.start_mode)),
      framebuffer_(320 * 200, 0),
      dac_(vga_default_palette()),
      break_checking_(setup.break_checking),
      failing_allocations_(setup.failing_allocations) {
    text_.fill(blank_cell);
}

Machine::~Machine() {
    if (active_machine == this) active_machine = nullptr;
}

// ---------------------------------------------------------------------------
// the run

RunResult Machine::run(const std::function<void()>& entry) {
    entry_ = entry;
    // Only the result starts afresh; clock, screen, pending keys and logs carry over from an
    // earlier run of the same machine.
    result_ = {};
    // Put back afterwards, so a run started inside another machine's run returns pc:: to the outer
    // one.
    Machine* previous = active_machine;
    active_machine = this;
    enter_program();
    active_machine = previous;
    return result_;
}

Machine& Machine::active() {
    PRECONDITION(active_machine != nullptr, "pc:: is called from inside Machine::run");
    return *active_machine;
}

void Machine::run_entry() {
    entry_();
    stop(Outcome::returned);
}

void Machine::stop(Outcome outcome, const std::string& fault) {
    result_.outcome = outcome;
    result_.fault = fault;
    leave_program();
}

void Machine::exit(uint8_t code) {
    // Set before stop, which does not return. The other outcomes leave the code at -1.
    result_.exit_code = code;
    stop(Outcome::exited);
}

// ---------------------------------------------------------------------------
// time

void Machine::schedule_scancode(uint64_t clock, uint8_t scancode, uint8_t ascii) {
    PRECONDITION(clock >= now_, "a key is scheduled no earlier than the machine's now");
    ScheduledKey key{clock, scancode, ascii};
    // The search starts at next_key_, leaving delivered keys in place, and upper_bound puts a key
    // behind those of the same clock, so simultaneous keys arrive in the order they were
    // scheduled.
    auto at = std::upper_bound(key_script_.begin() + static_cast<long>(next_key_), key_script_.end(), key.clock,
                               [](uint64_t c, const ScheduledKey& k) { return c < k.clock; });
    key_script_.insert(at, key);
}

void Machine::press(uint64_t clock, uint8_t scancode, uint8_t ascii) {
    schedule_scancode(clock, scancode, ascii);
    // Bit 7 marks the release: 0x1E goes down, 0x9E comes up 119318 clocks later.
    schedule_scancode(clock + clock_hz / 10, static_cast<uint8_t>(scancode | 0x80), 0);
}

// Returns after one step, which may have been a mere retrace, so a caller waiting for something
// must test it again in a loop.
void Machine::halt() {
    interrupts_enabled_ = true;  // sti; hlt
    advance_to_next_event();
}

void Machine::advance_to_next_event() {
    auto next_event = [this] {
        uint64_t next = std::min(next_timer_irq_, retrace_clock(retraces_ + 1));
        if (next_key_ < key_script_.size()) next = std::min(next, key_script_[next_key_].clock);
        return next;
    };
    uint64_t next = next_event();
    // Tested before the clock moves; an event exactly at the limit still happens.
    if (next > setup_.time_limit) stop(Outcome::timed_out, "virtual time limit reached");
    if (observer_ != nullptr && !free_running_) {
        observer_->pace(*this, next);
        next = next_event();  // the host may have fed in a key
    }
    now_ = std::max(now_, next);

    // One retrace a step is enough, since no step reaches past the next one. The count goes up
    // first, so the observer sees this retrace included.
    if (retrace_clock(retraces_ + 1) <= now_) {
        ++retraces_;
        if (observer_ != nullptr) observer_->retrace(*this);
    }
    while (next_key_ < key_script_.size() && key_script_[next_key_].clock <= now_) {
        ScheduledKey key = key_script_[next_key_++];
        dispatch_key(key.scancode, key.ascii);
    }
    // Last, so a timer handler already sees the effect of a key that arrived on the same clock.
    if (next_timer_irq_ <= now_) dispatch_timer();
}

void Machine::dispatch_timer() {
    // Counted from the tick's due time, and before the handler runs: a handler may set a new
    // divisor, which restarts the period from now, and adding afterwards would delay its first
    // tick by a second period.
    next_timer_irq_ += channel0_period_;
    // A handler decides whether its tick reaches the system clock; with 2048-clock ticks, passing
    // on one in 32 keeps the normal rate.
    bool to_system = timer_handler_ == nullptr || timer_handler_();
    if (to_system) ++system_ticks_;
}

void Machine::dispatch_key(uint8_t scancode, uint8_t ascii) {
    if (keyboard_hook_ != nullptr) keyboard_hook_(scancode);
    // The hook hears releases too, but only keys going down are buffered, and a full buffer drops
    // them.
    if (scancode < 0x80 && key_buffer_.size() < key_buffer_capacity) key_buffer_.push_back({scancode, ascii});
}

void Machine::set_channel0_divisor(uint16_t divisor) {
    channel0_period_ = divisor == 0 ? normal_timer_period : divisor;
    next_timer_irq_ = now_ + channel0_period_;
}

// ---------------------------------------------------------------------------
// video

void Machine::clear_for_mode() {
    text_.fill(blank_cell);
    std::fill(framebuffer_.begin(), framebuffer_.end(), 0);
    dac_ = vga_default_palette();
    cursor_shape_ = default_cursor_shape;
    cursor_row_ = cursor_column_ = 0;
}

void Machine::set_mode(uint8_t mode) {
    if (mode == 0x13 && !setup_.has_vga) return;  // the BIOS ignores a mode it lacks
    mode_ = mode;
    columns_ = columns_of(mode);
    clear_for_mode();
    mode_history_.push_back(mode);
    mode_change_clocks_.push_back(now_);
    ++display_changes_;
}

void Machine::set_cursor_shape(uint16_t shape) {
    if (shape == cursor_shape_) return;
    cursor_shape_ = shape;
    ++display_changes_;
}

void Machine::set_cursor_position(uint8_t row, uint8_t column) {
    // Clamped to the grid (column 60 becomes 39 in a 40-column mode), which keeps teletype's cell
    // index inside text_.
    int new_row = std::min<int>(row, 24), new_column = std::min<int>(column, columns_ - 1);
    if (new_row == cursor_row_ && new_column == cursor_column_) return;
    cursor_row_ = new_row;
    cursor_column_ = new_column;
    ++display_changes_;
}

uint16_t Machine::read_cell(uint16_t index) const { return index < columns_ * 25 ? text_[index] : blank_cell; }

void Machine::write_cell(uint16_t index, uint16_t cell) {
    if (!is_text_mode() || index >= columns_ * 25 || text_[index] == cell) return;
    text_[index] = cell;
    ++display_changes_;
}

void Machine::write_pixel(uint16_t offset, uint8_t colour) {
    if (mode_ != 0x13 || offset >= framebuffer_.size() || framebuffer_[offset] == colour) return;
    framebuffer_[offset] = colour;
    ++display_changes_;
}

uint8_t Machine::read_pixel(uint16_t offset) const { return offset < framebuffer_.size() ? framebuffer_[offset] : 0; }

// Takes up to a frame of virtual time, in which handlers run and the time limit can end the run.
// Setting all 256 entries takes about 3.7 seconds.
void Machine::set_dac(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    // The write lands just after a retrace, so every value the program sets
    // is on screen for at least one whole frame, on every host.
    uint64_t frame = retraces_ + 1;
    while (retraces_ < frame) advance_to_next_event();
    Rgb value{static_cast<uint8_t>(red & 63), static_cast<uint8_t>(green & 63), static_cast<uint8_t>(blue & 63)};
    Rgb& entry = dac_[index];
    if (entry.red != value.red || entry.green != value.green || entry.blue != value.blue) ++display_changes_;
    entry = value;
    // Logged even when the colour is unchanged, with the values cut to six bits.
    dac_writes_.push_back({now_, index, dac_[index].red, dac_[index].green, dac_[index].blue});
}

void Machine::teletype(uint8_t character) {
    if (!is_text_mode()) return;
    auto scroll = [this] {
        // The new bottom row takes its attribute from the cursor's cell, read before the copy
        // overwrites it.
        uint16_t fill = static_cast<uint16_t>(0x20 | (text_[cursor_row_ * columns_ + cursor_column_] & 0xFF00));
        std::copy(text_.begin() + columns_, text_.begin() + columns_ * 25, text_.begin());
        std::fill(text_.begin() + columns_ * 24, text_.begin() + columns_ * 25, fill);
        ++display_changes_;
    };
    auto moved = [this] { ++display_changes_; };
    switch (character) {
    case '\r':
        cursor_column_ = 0;
        moved();
        return;
    case '\n':
        if (cursor_row_ == 24) scroll();
        else ++cursor_row_;
        moved();
        return;
    case '\b':
        if (cursor_column_ > 0) --cursor_column_;
        moved();
        return;
    case '\a': return;
    default: break;
    }
    uint16_t& cell = text_[cursor_row_ * columns_ + cursor_column_];
    // Only the character changes: 0x1F20 becomes 0x1F41 for 'A'.
    cell = static_cast<uint16_t>((cell & 0xFF00) | character);
    moved();
    if (++cursor_column_ == columns_) {
        // Back to 0 before scroll, which reads the cell at the cursor: row 24, column 80 would be
        // index 2000, one past the end.
        cursor_column_ = 0;
        if (cursor_row_ == 24) scroll();
        else ++cursor_row_;
    }
}

// ---------------------------------------------------------------------------
// speaker

void Machine::set_speaker_divisor(uint16_t divisor) {
    if (divisor == speaker_divisor_) return;
    speaker_divisor_ = divisor;
    // Each record holds the whole speaker state, so a note that changes divisor and gate leaves
    // two records on one clock, the later one being what sounds.
    speaker_.push_back({now_, speaker_divisor_, speaker_gate_});
    if (observer_ != nullptr) observer_->speaker_changed(*this, speaker_.back());
}

void Machine::set_speaker_gate(bool on) {
    if (on == speaker_gate_) return;
    speaker_gate_ = on;
    speaker_.push_back({now_, speaker_divisor_, speaker_gate_});
    if (observer_ != nullptr) observer_->speaker_changed(*this, speaker_.back());
}

// ---------------------------------------------------------------------------
// DOS

pc::dos::TimeOfDay Machine::time_of_day() const {
    const pc::dos::TimeOfDay& t = setup_.time_of_day;
    uint64_t start = ((t.hours * 60ull + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
    // Multiplied before dividing to keep the fraction, and wrapped at midnight. From 12:00:00.00,
    // 1789773 clocks add 150 hundredths, giving 12:00:01.50.
    uint64_t hundredths = (start + (now_ - time_base_) * 100 / clock_hz) % hundredths_per_day;
    return {static_cast<uint8_t>(hundredths / 360000), static_cast<uint8_t>(hundredths / 6000 % 60),
            static_cast<uint8_t>(hundredths / 100 % 60), static_cast<uint8_t>(hundredths % 100)};
}

void* Machine::allocate(uint16_t bytes) {
    // With a count of 1, a caller that retries once gets its block; with 2 it fails.
    if (failing_allocations_ > 0) {
        --failing_allocations_;
        return nullptr;
    }
    // Blocks start zeroed and last as long as the machine. Growing the outer vector moves the
    // inner ones without moving their bytes, so pointers handed out stay valid.
    memory_blocks_.emplace_back(bytes, 0);
    return memory_blocks_.back().data();
}

uint16_t Machine::device_info(uint16_t handle) const {
    // CON reports itself as a character device that is console input and
    // output; a redirected handle is a file on drive C.
    constexpr uint16_t console = 0x80D3, file_on_c = 0x0002;
    switch (handle) {
    case 0: return setup_.stdin_is_console ? console : file_on_c;
    case 1: return setup_.stdout_is_console ? console : file_on_c;
    default: return 0;
    }
}

void Machine::direct_console_output(uint8_t character) { write_stdout(&character, 1); }

void Machine::write_stdout(const uint8_t* bytes, uint16_t length) {
    // Console output goes to the screen alone; stdout_ and the observer get only redirected bytes.
    if (setup_.stdout_is_console) {
        for (uint16_t i = 0; i < length; ++i) teletype(bytes[i]);
        return;
    }
    stdout_.insert(stdout_.end(), bytes, bytes + length);
    if (observer_ != nullptr) observer_->stdout_written(*this, bytes, length);
}

void Machine::flush_keyboard_and_wait_key() {
    // Keys typed earlier do not count. The wait ends when dispatch_key buffers a key going down,
    // and that key is then thrown away; if none comes, the time limit ends the run from inside the
    // loop.
    key_buffer_.clear();
    interrupts_enabled_ = true;
    waiting_for_key_ = true;
    while (key_buffer_.empty()) advance_to_next_event();
    waiting_for_key_ = false;
    key_buffer_.erase(key_buffer_.begin());
}

}  // namespace vpc
