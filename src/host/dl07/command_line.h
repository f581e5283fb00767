// dl07's command line: the intro itself is steered by the DL07_* settings in
// the environment, so the only arguments are --help and --version.
#pragma once
#include <string>

#include "host/dl07/exit_codes.h"

namespace host::dl07 {

enum class CommandRequest { run, help, version, refuse };

struct CommandLine {
    CommandRequest request = CommandRequest::run;
    std::string error;  // for refuse: one line, without the program's name
};

// Reads argv (argv[0] is the program's name) with getopt_long; prints
// nothing, so that a test or a fuzz target may call it again and again.
// Every option is read before one is acted on: an argument it refuses wins
// over --help, and --help over --version.
CommandLine read_command_line(int argc, char* const argv[]);

// What --help and --version print.
std::string usage_text();
std::string version_text();

// Prints the help, the version or the refusal (to standard error, after
// "dl07: ") and returns the exit code (exit_codes.h); for a request other
// than run.
int answer_command_line(const CommandLine& command);

}  // namespace host::dl07
