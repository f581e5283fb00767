// Prints what a whole run of dl07 writes to a redirected standard output,
// for the scripts that check a run elsewhere: on a clean root, from an
// install in a home folder.
#include <cstdio>

#include "support/program_harness.h"

int main() {
    std::string bytes = tests::harness::whole_run_file_bytes();
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
