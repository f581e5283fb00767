// dl07: the intro on Linux, run on the virtual PC in real time.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/time.h>

#include "app/program_run.h"
#include "host/cp437.h"
#include "host/frontend.h"
#include "host/live_clock.h"
#include "vpc/machine.h"

namespace {

// No display: the run keeps its real timing, and redirected output reaches
// the file as it is written.
class HeadlessFrontend : public host::Frontend {
public:
    bool open(std::string&) override { return true; }
    void close() override {}
    void pace(vpc::Machine&, uint64_t clock) override {
        while (!clock_.wait_until(clock)) {
        }
    }
    void retrace(vpc::Machine& m) override {
        if (m.is_text_mode() && m.columns() == 80) last_text_ = m.text_memory();
    }
    void stdout_written(vpc::Machine&, const uint8_t* bytes, size_t length) override {
        size_t done = 0;
        while (done < length) {
            ssize_t n = ::write(STDOUT_FILENO, bytes + done, length - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    }
    const std::array<uint16_t, 80 * 25>& last_text_screen() const { return last_text_; }

private:
    host::LiveClock clock_;
    std::array<uint16_t, 80 * 25> last_text_{};
};

pc::dos::TimeOfDay local_time_of_day() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm local{};
    localtime_r(&tv.tv_sec, &local);
    return {static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
            static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec), static_cast<uint8_t>(tv.tv_usec / 10000)};
}

void put_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The title screen as it stood, in plain text with its colours.
void print_text_screen(const std::array<uint16_t, 80 * 25>& cells) {
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    std::string out;
    for (int row = 0; row < 25; ++row) {
        int last_attribute = -1;
        for (int column = 0; column < 80; ++column) {
            uint16_t cell = cells[row * 80 + column];
            int attribute = cell >> 8;
            if (attribute != last_attribute) {
                int fg = attribute & 15;
                out += "\x1b[" + std::to_string((fg & 8) ? 90 + ansi[fg & 7] : 30 + ansi[fg & 7]) + "m";
                last_attribute = attribute;
            }
            put_utf8(out, cp437::to_unicode[cell & 0xFF]);
        }
        out += "\x1b[0m\n";
    }
    std::fputs(out.c_str(), stdout);
}

}  // namespace

int main() {
    vpc::Setup setup;
    setup.time_of_day = local_time_of_day();
    setup.stdin_is_console = isatty(STDIN_FILENO) != 0;
    setup.stdout_is_console = isatty(STDOUT_FILENO) != 0;

    HeadlessFrontend frontend;
    vpc::Machine machine(setup);
    machine.set_host(&frontend);
    vpc::RunResult result = machine.run([] { intro_main(); });
    frontend.close();
    if (result.outcome != vpc::Outcome::exited) {
        std::fprintf(stderr, "dl07: the run stopped: %s\n", result.fault.c_str());
        return 70;
    }
    if (setup.stdout_is_console) print_text_screen(frontend.last_text_screen());
    return result.exit_code;
}
