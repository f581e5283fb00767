#include "host/terminal/frontend.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/picture/held_frames.h"
#include "host/picture/screen_watch.h"
#include "host/terminal/charset.h"
#include "host/terminal/colour.h"
#include "host/terminal/keys.h"
#include "host/terminal/painter.h"
#include "host/terminal/picture.h"
#include "host/terminal/tty.h"

namespace host::terminal {

namespace {

constexpr int least_columns = picture_columns;
// Row 25 is the function-key line, which the program keeps blank.
constexpr int least_rows = 24;

std::string too_small_message(TerminalSize size, const PaintCodes& codes) {
    const std::string sentences[] = {
        "This terminal is " + std::to_string(size.columns) + "x" + std::to_string(size.rows) + " characters.",
        "dl07 needs at least " + std::to_string(least_columns) + "x" + std::to_string(least_rows) + ".",
        "Enlarge it to see the intro.",
    };
    // Each sentence on its own line, word-wrapped where even that is too
    // wide; the whole centred both ways.
    size_t width = size.columns > 2 ? static_cast<size_t>(size.columns - 2) : 1;
    std::vector<std::string> lines;
    for (const std::string& sentence : sentences) {
        lines.emplace_back();
        size_t at = 0;
        while (at < sentence.size()) {
            size_t end = sentence.find(' ', at);
            if (end == std::string::npos) end = sentence.size();
            std::string word = sentence.substr(at, std::min(end - at, width));
            at = end + 1;
            if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width) lines.emplace_back();
            if (!lines.back().empty()) lines.back() += ' ';
            lines.back() += word;
        }
    }
    std::string out = codes.plain + codes.clear;
    int count = static_cast<int>(lines.size());
    int top = size.rows > count ? (size.rows - count) / 2 : 0;
    for (int i = 0; i < count && top + i < size.rows; ++i) {
        int left = (size.columns - static_cast<int>(lines[i].size())) / 2;
        append_cursor_move(out, codes, top + i, left > 0 ? left : 0);
        out += lines[i];
    }
    return out;
}

class TerminalFrontend final : public Frontend {
public:
    TerminalFrontend() : charset_(locale_charset()), colours_(ColourDepth::none), composer_(colours_) {}
    ~TerminalFrontend() override { close(); }

    bool open(std::string& error) override {
        if (!tty_.open(error)) return false;
        const Capabilities& terminal = tty_.capabilities();
        colours_ = ColourMapper(terminal.colour_depth());
        painter_ = Painter(charset_, terminal.paint_codes());
        watch_.forget();
        keys_.attach(tty_.fd());
        begin_drawing();
        return true;
    }

    void close() override {
        held_.clear();
        tty_.close();
    }

    // Each picture is held back until its sound is heard.
    void retrace(vpc::Machine& machine) override {
        if (!tty_.is_open() || !watch_.may_change(machine, machine.retraces())) return;
        composer_.compose(machine, picture_);
        watch_.looked(machine);
        held_.hold(machine.now(), picture_);
        show_due(wall());
    }

protected:
    // The keys wait unread in the terminal's input queue for the shell, so
    // once one is typed the terminal stays readable and cannot be waited on:
    // the run then looks at the queue at every retrace. While the queue is
    // empty, the terminal becoming readable wakes the run for a key.
    Meet meet_retrace(const vpc::Machine& machine) const override {
        if (!tty_.is_open()) return Meet::any_time;
        if (watch_.may_change(machine, machine.retraces() + 1)) return Meet::on_time;
        if (!machine.listening_for_keys()) return Meet::any_time;
        return waits_for_keys() ? Meet::frame_late : Meet::on_time;
    }
    int input_fd() const override { return tty_.is_open() ? keys_.wake_fd() : -1; }

    // What the held frames answer when none is held is the interface's own.
    static_assert(picture::HeldFrames<Picture>::none == no_frame_held);
    uint64_t next_showing() const override { return tty_.is_open() ? held_.next_due(picture_delay()) : no_frame_held; }
    void show_due(uint64_t wall) override {
        held_.show_due(wall, picture_delay(), [this](const Picture& picture) {
            shown_ = picture;
            shown_any_ = true;
            if (drawing_) paint();
        });
    }

    // Signals and keys that came in since the last look.
    Served serve(vpc::Machine& machine, uint64_t wall, bool input_ready) override {
        Served served;
        if (!tty_.is_open()) return served;
        bool redraw = false;
        if (tty_.take_resumed()) {
            tty_.retake();
            keys_.rebase();
            served.clock_stopped = true;
            redraw = true;
        }
        if (tty_.take_resized()) redraw = true;
        if (redraw) {
            begin_drawing();
            if (drawing_ && shown_any_) paint();
        }
        served.key = keys_.serve(machine, wall, input_ready);
        return served;
    }

    bool waits_for_keys() const { return tty_.is_open() && keys_.wake_fd() >= 0; }

private:
    // Clears the terminal for a fresh picture, or explains why none fits.
    void begin_drawing() {
        TerminalSize size = tty_.size();
        if (size.columns == 0 && size.rows == 0) size = {least_columns, least_rows};  // size unknown: assume enough
        std::string out;
        drawing_ = size.columns >= least_columns && size.rows >= least_rows;
        if (drawing_) painter_.restart(out, colours_.text_colour(0), size);
        else out = too_small_message(size, tty_.capabilities().paint_codes());
        tty_.write_all(out);
    }

    void paint() {
        frame_.clear();
        painter_.paint(shown_, frame_);
        if (!frame_.empty() && !tty_.write_all(frame_)) drawing_ = false;  // the terminal has gone
    }

    Tty tty_;
    KeySensor keys_;
    Charset charset_;
    ColourMapper colours_;
    PictureComposer composer_;
    Painter painter_;
    // The terminal blinks the cells with the blink attribute itself, and
    // shows no cursor: only the machine's changes make a new picture.
    picture::ScreenWatch watch_{picture::Blinking::not_drawn};
    Picture picture_{};  // what the machine showed at the last look
    std::string frame_;
    picture::HeldFrames<Picture> held_;
    Picture shown_{};  // what the terminal shows, or will when it is drawn again
    bool shown_any_ = false;
    bool drawing_ = false;
};

}  // namespace

std::unique_ptr<Frontend> make_terminal_frontend() { return std::make_unique<TerminalFrontend>(); }

}  // namespace host::terminal
