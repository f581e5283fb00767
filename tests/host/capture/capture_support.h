// Running dl07-capture as a user would, and reading back what it wrote.
#pragma once
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

namespace capture_test {

struct Outcome {
    int exit_code = -1;
    std::string out, err;
};

// Runs dl07-capture with `arguments`; `environment` entries (NAME=value)
// are added to the test's own. PATH may be replaced that way.
Outcome run_capture(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});

// A fresh folder, removed with everything in it when this goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Names in a folder, dot files included.
std::vector<std::string> names_in(const std::string& dir);
std::vector<uint8_t> read_bytes(const std::string& path);
bool exists(const std::string& path);
void write_script(const std::string& path, const std::string& text);

// 0x00RRGGBB pixels of a PNG of 8-bit palette or RGB colour; empty on error.
struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};
Image decode_png(const std::vector<uint8_t>& bytes, std::string& error);

struct Sound {
    int sample_rate = 0, channels = 0, bits = 0;
    std::vector<double> samples;  // -1..1
};
Sound decode_wav(const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace capture_test
