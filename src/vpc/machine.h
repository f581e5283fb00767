// A deterministic virtual PC: the hardware and DOS the program sees, driven
// by virtual time counted in programmable-timer input clocks.
#pragma once
#include <stdint.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/timer.h"

namespace vpc {

constexpr uint64_t clock_hz = 1193182;
constexpr uint32_t normal_timer_period = 65536;

// Time of retrace number n (n = 1 is the first after power-on): the VGA's
// 25.175 MHz dot clock and 800 x 449 dots a frame give 70.086 Hz.
uint64_t retrace_clock(uint64_t n);

struct SpeakerChange {
    uint64_t clock;
    uint16_t divisor;  // 0 stands for 65536
    bool gate;
};

struct DacWrite {
    uint64_t clock;
    uint8_t index, red, green, blue;
};

struct Rgb {
    uint8_t red, green, blue;  // 0..63
};

struct BufferedKey {
    uint8_t scancode;
    uint8_t ascii;
};

// What a test or a front end sets before a run.
struct Setup {
    pc::dos::Version dos_version{6, 22};
    pc::dos::TimeOfDay time_of_day{12, 0, 0, 0};
    bool has_vga = true;
    uint8_t start_mode = 0x03;
    bool stdin_is_console = true;
    bool stdout_is_console = true;
    bool break_checking = false;
    // The next this many memory requests to DOS fail.
    int failing_allocations = 0;
    // A run that is still going at this virtual time is stopped.
    uint64_t time_limit = 600 * clock_hz;
};

// What watches a run from outside the machine: a live front end, a capture,
// a test. Every hook runs on the run's own stack, inside a halt of the
// program.
class Observer {
public:
    virtual ~Observer() = default;
    // Called before virtual time moves on to `clock`: a live front end
    // sleeps here until the wall clock catches up, and feeds in input.
    virtual void pace(class Machine&, uint64_t clock) { (void)clock; }
    // The vertical retrace: a monitor samples the picture now.
    virtual void retrace(class Machine&) {}
    virtual void speaker_changed(class Machine&, const SpeakerChange&) {}
    virtual void stdout_written(class Machine&, const uint8_t*, size_t) {}
};

enum class Outcome {
    exited,     // the program called DOS exit
    returned,   // the entry function returned (tests run single operations)
    timed_out,  // the time limit was reached
};

struct RunResult {
    Outcome outcome = Outcome::returned;
    int exit_code = -1;
    std::string fault;
};

class Machine {
public:
    explicit Machine(const Setup& setup = {});
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Runs `entry` on the machine until it exits, returns, faults or runs out
    // of time. Only one machine runs at a time per thread.
    RunResult run(const std::function<void()>& entry);

    void set_observer(Observer* observer) { observer_ = observer; }

    // --- input -----------------------------------------------------------
    // A key-down (scancode < 0x80) or key-up event at a virtual time not
    // before now: the past cannot be typed into. `press` gives a down and,
    // 100 ms later, an up.
    void schedule_scancode(uint64_t clock, uint8_t scancode, uint8_t ascii = 0);
    void press(uint64_t clock, uint8_t scancode, uint8_t ascii);
    // Stop pacing and silence: the rest of the run goes at full speed.
    void set_free_running(bool on) { free_running_ = on; }
    // The DOS clock reads `t` now and runs on from here.
    void set_time_of_day(const pc::dos::TimeOfDay& t) {
        setup_.time_of_day = t;
        time_base_ = now_;
    }
    bool free_running() const { return free_running_; }

    // --- what the program left ------------------------------------------
    uint64_t now() const { return now_; }
    uint8_t mode() const { return mode_; }
    uint8_t columns() const { return columns_; }
    uint8_t rows() const { return 25; }
    bool is_text_mode() const { return mode_ != 0x13; }
    uint16_t text_cell(int row, int column) const { return text_[row * columns_ + column]; }
    const std::array<uint16_t, 80 * 25>& text_memory() const { return text_; }
    uint16_t cursor_shape() const { return cursor_shape_; }
    int cursor_row() const { return cursor_row_; }
    int cursor_column() const { return cursor_column_; }
    const std::vector<uint8_t>& framebuffer() const { return framebuffer_; }
    Rgb dac(int index) const { return dac_[index]; }
    const std::vector<DacWrite>& dac_writes() const { return dac_writes_; }
    const std::vector<SpeakerChange>& speaker_timeline() const { return speaker_; }
    const std::vector<uint8_t>& stdout_bytes() const { return stdout_; }
    const std::vector<BufferedKey>& keyboard_buffer() const { return key_buffer_; }
    // Every mode set during the run, and when.
    std::vector<uint8_t> mode_history() const { return mode_history_; }
    const std::vector<uint64_t>& mode_change_clocks() const { return mode_change_clocks_; }
    uint32_t system_ticks() const { return system_ticks_; }
    uint32_t channel0_period() const { return channel0_period_; }
    bool timer_handler_installed() const { return timer_handler_ != nullptr; }
    bool keyboard_hook_installed() const { return keyboard_hook_ != nullptr; }
    bool break_checking() const { return break_checking_; }
    bool speaker_on() const { return speaker_gate_; }
    uint64_t retraces() const { return retraces_; }
    uint64_t next_retrace_clock() const { return retrace_clock(retraces_ + 1); }
    // Counts the changes to what a monitor shows (the mode, text memory, the
    // cursor, the frame buffer, the DAC): a front end that saw the same count
    // at the last retrace has nothing new to show but blinking.
    uint64_t display_changes() const { return display_changes_; }
    // Whether a key going down now can make a difference to the program: a
    // keyboard hook is in or the program waits for a key.
    bool listening_for_keys() const { return keyboard_hook_ != nullptr || waiting_for_key_; }
    const Setup& setup() const { return setup_; }

    // --- the PC as the program reaches it (through pc::) -----------------
    // The machine whose run is going on: pc:: is called from inside
    // Machine::run only.
    static Machine& active();
    void halt();
    void disable_interrupts() { interrupts_enabled_ = false; }
    void enable_interrupts() { interrupts_enabled_ = true; }
    void set_mode(uint8_t mode);
    void set_cursor_shape(uint16_t shape);
    void set_cursor_position(uint8_t row, uint8_t column);
    uint16_t read_cell(uint16_t index) const;
    void write_cell(uint16_t index, uint16_t cell);
    void write_pixel(uint16_t offset, uint8_t colour);
    uint8_t read_pixel(uint16_t offset) const;
    void set_dac(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
    void set_channel0_divisor(uint16_t divisor);
    void install_timer_handler(pc::timer::Handler handler) { timer_handler_ = handler; }
    void restore_timer_handler() { timer_handler_ = nullptr; }
    void install_keyboard_hook(pc::keyboard::Hook hook) { keyboard_hook_ = hook; }
    void restore_keyboard_hook() { keyboard_hook_ = nullptr; }
    void set_speaker_divisor(uint16_t divisor);
    void set_speaker_gate(bool on);
    pc::dos::TimeOfDay time_of_day() const;
    void* allocate(uint16_t bytes);
    uint16_t device_info(uint16_t handle) const;
    void set_break_checking(bool on) { break_checking_ = on; }
    void direct_console_output(uint8_t character);
    void write_stdout(const uint8_t* bytes, uint16_t length);
    void flush_keyboard_and_wait_key();
    [[noreturn]] void exit(uint8_t code);

    // What a back end of run/ keeps for a run: the run's own stack, and the
    // way back to Machine::run. One back end is linked into a program.
    struct RunStack {
        virtual ~RunStack() = default;
    };

private:
    // The back end's part of a run: enter_program runs run_entry on the
    // run's stack and returns once the run has stopped; leave_program
    // goes back from the run's stack to there at once.
    void enter_program();
    [[noreturn]] void leave_program();
    [[noreturn]] void run_entry();
    [[noreturn]] void stop(Outcome outcome, const std::string& fault = {});
    void advance_to_next_event();
    void dispatch_timer();
    void dispatch_key(uint8_t scancode, uint8_t ascii);
    void teletype(uint8_t character);
    void clear_for_mode();

    Setup setup_;
    Observer* observer_ = nullptr;
    std::unique_ptr<RunStack> run_stack_;
    std::function<void()> entry_;
    RunResult result_;
    bool free_running_ = false;
    uint64_t now_ = 0;
    uint64_t time_base_ = 0;
    bool interrupts_enabled_ = true;

    uint8_t mode_ = 0x03;
    uint8_t columns_ = 80;
    std::array<uint16_t, 80 * 25> text_{};
    std::vector<uint8_t> framebuffer_;
    std::array<Rgb, 256> dac_{};
    std::vector<DacWrite> dac_writes_;
    std::vector<uint8_t> mode_history_;
    std::vector<uint64_t> mode_change_clocks_;
    uint16_t cursor_shape_ = 0x0607;
    int cursor_row_ = 0, cursor_column_ = 0;
    uint64_t retraces_ = 0;
    uint64_t display_changes_ = 0;

    uint32_t channel0_period_ = normal_timer_period;
    uint64_t next_timer_irq_ = normal_timer_period;
    pc::timer::Handler timer_handler_ = nullptr;
    uint32_t system_ticks_ = 0;

    uint16_t speaker_divisor_ = 0;
    bool speaker_gate_ = false;
    std::vector<SpeakerChange> speaker_;

    struct ScheduledKey {
        uint64_t clock;
        uint8_t scancode, ascii;
    };
    std::vector<ScheduledKey> key_script_;  // sorted by clock
    size_t next_key_ = 0;
    pc::keyboard::Hook keyboard_hook_ = nullptr;
    std::vector<BufferedKey> key_buffer_;
    bool waiting_for_key_ = false;

    bool break_checking_ = false;
    int failing_allocations_ = 0;
    std::vector<std::vector<uint8_t>> memory_blocks_;
    std::vector<uint8_t> stdout_;
};

// The standard VGA default 256-colour palette (6-bit intensities).
const std::array<Rgb, 256>& vga_default_palette();
// The 16 colours of the text modes (6-bit intensities).
const std::array<Rgb, 16>& text_palette();

}  // namespace vpc
