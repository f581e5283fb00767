#include "capture_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace capture_test {

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void remove_tree(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) {
        if (DIR* dir = ::opendir(path.c_str())) {
            while (dirent* entry = ::readdir(dir)) {
                std::string name = entry->d_name;
                if (name != "." && name != "..") remove_tree(path + "/" + name);
            }
            ::closedir(dir);
        }
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
}

uint32_t big_endian(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint32_t little_endian(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

int paeth(int a, int b, int c) {
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace

Outcome run_capture(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    TempDir scratch;
    std::string out_path = scratch / "stdout", err_path = scratch / "stderr";
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& wanted : environment)
            if (wanted.substr(0, wanted.find('=')) == name) replaced = true;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), environment.begin(), environment.end());

    std::vector<char*> argv{const_cast<char*>(DL07_CAPTURE_PROGRAM)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    Outcome outcome;
    if (posix_spawn(&pid, DL07_CAPTURE_PROGRAM, &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    outcome.out = slurp(out_path);
    outcome.err = slurp(err_path);
    return outcome;
}

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/dl07-capture-test.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) != nullptr) path_ = name.data();
}

TempDir::~TempDir() {
    if (!path_.empty()) remove_tree(path_);
}

std::vector<std::string> names_in(const std::string& path) {
    std::vector<std::string> found;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") found.push_back(name);
        }
        ::closedir(dir);
    }
    return found;
}

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::string s = slurp(path);
    return {s.begin(), s.end()};
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

void write_script(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
    ::chmod(path.c_str(), 0755);
}

Image decode_png(const std::vector<uint8_t>& bytes, std::string& error) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Image image;
    if (bytes.size() < 8 || std::memcmp(bytes.data(), signature, 8) != 0) {
        error = "not a PNG";
        return {};
    }
    int colour_type = -1;
    std::vector<uint32_t> palette;
    std::vector<uint8_t> packed;
    for (size_t at = 8; at + 12 <= bytes.size();) {
        uint32_t length = big_endian(&bytes[at]);
        std::string type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        if (at + 12 + length > bytes.size()) break;
        const uint8_t* data = &bytes[at + 8];
        if (crc32(0, &bytes[at + 4], length + 4) != big_endian(data + length)) {
            error = "bad CRC in " + type;
            return {};
        }
        if (type == "IHDR") {
            image.width = static_cast<int>(big_endian(data));
            image.height = static_cast<int>(big_endian(data + 4));
            colour_type = data[9];
            if (data[8] != 8 || (colour_type != 2 && colour_type != 3) || data[12] != 0) {
                error = "unexpected PNG format";
                return {};
            }
        } else if (type == "PLTE") {
            for (uint32_t i = 0; i + 2 < length; i += 3)
                palette.push_back(static_cast<uint32_t>(data[i]) << 16 | static_cast<uint32_t>(data[i + 1]) << 8 | data[i + 2]);
        } else if (type == "IDAT") {
            packed.insert(packed.end(), data, data + length);
        }
        at += 12 + length;
    }
    const size_t bpp = colour_type == 2 ? 3 : 1;
    const size_t stride = static_cast<size_t>(image.width) * bpp;
    std::vector<uint8_t> raw((stride + 1) * static_cast<size_t>(image.height));
    uLongf raw_size = static_cast<uLongf>(raw.size());
    if (colour_type < 0 || uncompress(raw.data(), &raw_size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        raw_size != raw.size()) {
        error = "image data does not inflate to its size";
        return {};
    }
    std::vector<uint8_t> previous(stride, 0), line(stride);
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* in = &raw[static_cast<size_t>(y) * (stride + 1)];
        uint8_t filter = in[0];
        for (size_t i = 0; i < stride; ++i) {
            int a = i >= bpp ? line[i - bpp] : 0, b = previous[i], c = i >= bpp ? previous[i - bpp] : 0;
            int predictor = filter == 0 ? 0 : filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : paeth(a, b, c);
            line[i] = static_cast<uint8_t>(in[1 + i] + predictor);
        }
        for (int x = 0; x < image.width; ++x) {
            uint32_t colour;
            if (bpp == 3) {
                const uint8_t* p = &line[static_cast<size_t>(x) * 3];
                colour = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
            } else {
                uint8_t index = line[static_cast<size_t>(x)];
                if (index >= palette.size()) {
                    error = "palette index out of range";
                    return {};
                }
                colour = palette[index];
            }
            image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)] = colour;
        }
        previous = line;
    }
    return image;
}

Sound decode_wav(const std::vector<uint8_t>& bytes, std::string& error) {
    Sound sound;
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(&bytes[8], "WAVE", 4) != 0 ||
        little_endian(&bytes[4], 4) + 8 != bytes.size()) {
        error = "not a whole RIFF WAVE file";
        return {};
    }
    bool have_format = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        std::string tag(reinterpret_cast<const char*>(&bytes[at]), 4);
        uint32_t length = little_endian(&bytes[at + 4], 4);
        const uint8_t* data = &bytes[at + 8];
        if (at + 8 + length > bytes.size()) break;
        if (tag == "fmt ") {
            if (little_endian(data, 2) != 1) {
                error = "not PCM";
                return {};
            }
            sound.channels = static_cast<int>(little_endian(data + 2, 2));
            sound.sample_rate = static_cast<int>(little_endian(data + 4, 4));
            sound.bits = static_cast<int>(little_endian(data + 14, 2));
            have_format = true;
        } else if (tag == "data" && have_format && sound.bits == 16) {
            for (uint32_t i = 0; i + 1 < length; i += 2)
                sound.samples.push_back(static_cast<int16_t>(little_endian(data + i, 2)) / 32767.0);
        }
        at += 8 + length + (length & 1);
    }
    if (!have_format) error = "no format chunk";
    return sound;
}

}  // namespace capture_test
