// Stands in for ffmpeg in the capture tests. Given frames on its standard
// input (IVF), it writes under the output name, instead of a video, a
// summary a test can check quickly: the layout, the frame size, the count and
// each frame's time and CRC-32. DL07_KEEP_AT=180 and DL07_KEEP_DIR=folder
// keep the frame shown at time 180 (the last at or before it) as
// folder/I420-180.raw, and so on. Run for a step without frames, it copies
// its first input file to the output, so a summary passes through the
// joining step whole.
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

bool read_exactly(unsigned char* out, size_t count, size_t& got) {
    got = 0;
    while (got < count) {
        ssize_t n = ::read(STDIN_FILENO, out + got, count - got);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

uint64_t little_endian(const unsigned char* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

std::set<long> times_to_keep() {
    std::set<long> keep;
    const char* list = std::getenv("DL07_KEEP_AT");
    for (const char* p = list; p != nullptr && *p != '\0';) {
        char* end = nullptr;
        keep.insert(std::strtol(p, &end, 10));
        if (end == p) break;
        p = *end == ',' ? end + 1 : end;
    }
    return keep;
}

std::string without_protocol(const std::string& name) { return name.rfind("file:", 0) == 0 ? name.substr(5) : name; }

int copy_file(const std::string& from, const std::string& to) {
    FILE* in = std::fopen(from.c_str(), "rb");
    FILE* out = std::fopen(to.c_str(), "wb");
    if (in == nullptr || out == nullptr) return 1;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, n, out);
    std::fclose(in);
    return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? without_protocol(argv[argc - 1]) : "";
    std::vector<std::string> inputs;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-i") == 0) inputs.push_back(argv[i + 1]);
    if (out.empty() || inputs.empty()) {
        std::fprintf(stderr, "frame keeper: no input or output\n");
        return 1;
    }
    if (inputs[0] != "pipe:0") {
        if (inputs.size() > 1) return copy_file(without_protocol(inputs[0]), out);
        FILE* f = std::fopen(out.c_str(), "w");
        return f != nullptr && std::fclose(f) == 0 ? 0 : 1;
    }

    unsigned char header[32];
    size_t got = 0;
    if (!read_exactly(header, sizeof header, got) || std::memcmp(header, "DKIF", 4) != 0) {
        std::fprintf(stderr, "frame keeper: not an IVF stream\n");
        return 1;
    }
    std::string fourcc(reinterpret_cast<const char*>(header + 8), 4);
    int width = static_cast<int>(little_endian(header + 12, 2)),
        height = static_cast<int>(little_endian(header + 14, 2));
    size_t announced = little_endian(header + 24, 4);
    std::set<long> keep = times_to_keep();
    const char* keep_dir = std::getenv("DL07_KEEP_DIR");
    std::vector<unsigned char> frame;
    std::vector<std::pair<uint64_t, unsigned long>> frames;
    for (;;) {
        unsigned char frame_header[12];
        if (!read_exactly(frame_header, sizeof frame_header, got)) {
            if (got == 0) break;
            std::fprintf(stderr, "frame keeper: a frame header is cut short\n");
            return 1;
        }
        size_t bytes = little_endian(frame_header, 4);
        uint64_t time = little_endian(frame_header + 4, 8);
        frame.resize(bytes);
        if (!read_exactly(frame.data(), bytes, got)) {
            std::fprintf(stderr, "frame keeper: a frame of %zu bytes is cut short at %zu\n", bytes, got);
            return 1;
        }
        frames.emplace_back(time, crc32(0, frame.data(), static_cast<uInt>(bytes)));
        // The latest frame at or before each wanted time wins.
        for (long wanted : keep) {
            if (keep_dir == nullptr || time > static_cast<uint64_t>(wanted)) continue;
            std::string path = std::string(keep_dir) + "/" + fourcc + "-" + std::to_string(wanted) + ".raw";
            FILE* f = std::fopen(path.c_str(), "wb");
            if (f == nullptr || std::fwrite(frame.data(), 1, bytes, f) != bytes || std::fclose(f) != 0) return 1;
        }
    }
    FILE* summary = std::fopen(out.c_str(), "w");
    if (summary == nullptr) return 1;
    std::fprintf(summary, "%s %dx%d %zu %zu\n", fourcc.c_str(), width, height, frames.size(), announced);
    for (const auto& [time, crc] : frames)
        std::fprintf(summary, "%llu %08lx\n", static_cast<unsigned long long>(time), crc);
    return std::fclose(summary) == 0 ? 0 : 1;
}
