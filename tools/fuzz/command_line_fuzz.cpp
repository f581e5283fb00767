// libFuzzer target for dl07's command line, whatever arguments it is given:
// it runs the intro only when given none, and any refusal is one line of
// text that shows as it is, of bounded length. Called again and again in one process,
// as getopt_long's state must allow.
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/dl07/command_line.h"
#include "support/shown_text.h"

namespace {

constexpr size_t most_arguments = 8;
// The longest refusal: a misplaced setting shown twice, its name and its
// value each cut to 40 bytes that may each be shown as \xNN, and the hint.
constexpr size_t longest_message = 2 * (2 * (40 * 4 + 26) + 1) + 100;

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "command_line_fuzz: %s: %s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

// The input: the arguments after the program's name, separated by zero bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments{"dl07"};
    if (size > 0) arguments.emplace_back();
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && arguments.size() <= most_arguments) arguments.emplace_back();
        else arguments.back() += static_cast<char>(data[i]);
    }
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(arguments.size());

    host::dl07::CommandLine command = host::dl07::read_command_line(argc, argv.data());
    bool only_end_of_options = argc == 2 && arguments[1] == "--";
    switch (command.request) {
    case host::dl07::CommandRequest::run:
        if (argc > 1 && !only_end_of_options) fail("runs the intro with arguments", arguments[1]);
        break;
    case host::dl07::CommandRequest::help:
    case host::dl07::CommandRequest::version:
        if (!command.error.empty()) fail("answers with a message", command.error);
        break;
    case host::dl07::CommandRequest::refuse:
        if (command.error.empty() || command.error.size() > longest_message)
            fail("a refusal of the wrong length", command.error);
        if (!tests::harness::shows_as_text(command.error))
            fail("a refusal holds a control character or invalid UTF-8", command.error);
        break;
    }
    // The arguments are read, never changed, whatever getopt_long may do to their order.
    for (int i = 0; i < argc; ++i)
        if (argv[static_cast<size_t>(i)] != arguments[static_cast<size_t>(i)].data()) fail("an argument moved", "");
    return 0;
}
