#include "app/return_prompt.h"

#include "services/console.h"
#include "services/console_output.h"

namespace {
constexpr char prompt[] = "Hit any key to return to system";
constexpr int busy_wait_rounds = 200;
constexpr int busy_wait_passes = 1000;
}  // namespace

void run_return_prompt() {
    if (stdin_redirected() || stdout_redirected()) return;
    write_console_line_end();
    write_console(prompt);
    // A moment for the report to be read before any key can answer.
    for (int round = 0; round < busy_wait_rounds; ++round) {
        volatile int pass = 0;
        while (pass < busy_wait_passes) pass = pass + 1;
    }
    wait_for_fresh_key();
    write_console_line_end();
}
