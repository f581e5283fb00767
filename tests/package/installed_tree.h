// The programs and data as a user's system holds them: a root folder with
// usr/ beneath it, made by `cmake --install` or unpacked from the Debian
// package, and the few tools the checks run on it.
#pragma once
#include <string>
#include <vector>

#include "support/text_files.h"

namespace tests::installed {

enum class Origin { install, package };

struct Tree {
    Origin origin = Origin::install;
    std::string root;     // holds usr/
    std::string bin_dir;  // where the programs are, under root
    std::string deb;      // the package file, for Origin::package
};

// Set up by main from its arguments before any test runs.
const Tree& tree();
void set_tree(const Tree& tree);

struct Ran {
    int status = -1;  // exit code; 128 + n when signal n ended it
    std::string out, err;
};

// Runs a shell command under `timeout`, capturing both outputs.
Ran run(const std::string& command, int seconds = 60);

// A path as a shell word.
std::string shell_word(const std::string& text);

using tests::harness::lines_of;
using tests::harness::read_file;
bool exists(const std::string& path);

// The fonts' attribution: the first paragraph of LICENSE.fonts.
std::string font_notice();

}  // namespace tests::installed
