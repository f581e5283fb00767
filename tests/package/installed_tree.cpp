/*
 * Holds the one tree under test and gives the checks their tools for quoting, running and reading.
 * set_tree fills the shared copy that tree hands out by reference. run quotes its command through
 * shell_word, then collects output from a pipe and errors from a temporary file.
 */
#include "installed_tree.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace tests::installed {

namespace {

Tree the_tree;

}  // namespace

const Tree& tree() { return the_tree; }
void set_tree(const Tree& tree) { the_tree = tree; }

std::string shell_word(const std::string& text) {
    std::string out = "'";
    // A quote can't be escaped inside single quotes, so it closes them, adds \' and reopens them:
    // it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

Ran run(const std::string& command, int seconds) {
    char err_path[] = "/tmp/dl07_package_err.XXXXXX";
    int err_fd = ::mkstemp(err_path);
    Ran ran;
    // status stays -1 when no temporary file or pipe can be had.
    if (err_fd < 0) return ran;
    ::close(err_fd);
    std::string line = "timeout " + std::to_string(seconds) + " sh -c " + shell_word(command) + " 2>" +
                       shell_word(err_path);
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe != nullptr) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) ran.out.append(buffer, n);
        int status = ::pclose(pipe);
        ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ran.err = read_file(err_path);
    std::remove(err_path);
    return ran;
}

std::string font_notice() {
    std::ifstream in(DL07_FONT_NOTICE);
    std::string paragraph;
    for (std::string line; std::getline(in, line) && !line.empty();) paragraph += line + "\n";
    return paragraph;
}

}  // namespace tests::installed
