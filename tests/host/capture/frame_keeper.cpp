// Stands in for ffmpeg in the capture tests: reads the raw frames it is fed
// and, instead of a video, writes under the output name a summary a test can
// check quickly: the frame size, the count and each frame's CRC-32. The bytes
// of a few chosen frames go into another folder: DL07_KEEP_FRAMES=0,180 and
// DL07_KEEP_DIR=folder keep those as folder/rgb24-0.raw and so on.
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

size_t frame_bytes(const std::string& pixel_format, int width, int height) {
    size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (pixel_format == "rgb24") return pixels * 3;
    if (pixel_format == "yuv420p") return pixels * 3 / 2;
    return 0;
}

std::set<long> frames_to_keep() {
    std::set<long> keep;
    const char* list = std::getenv("DL07_KEEP_FRAMES");
    for (const char* p = list; p != nullptr && *p != '\0';) {
        char* end = nullptr;
        keep.insert(std::strtol(p, &end, 10));
        p = *end == ',' ? end + 1 : end;
        if (end == p && *p != '\0') break;
    }
    return keep;
}

}  // namespace

int main(int argc, char** argv) {
    std::string pixel_format, size, out = argc > 1 ? argv[argc - 1] : "";
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-pix_fmt") == 0 && pixel_format.empty()) pixel_format = argv[i + 1];
        if (std::strcmp(argv[i], "-video_size") == 0) size = argv[i + 1];
    }
    int width = 0, height = 0;
    std::sscanf(size.c_str(), "%dx%d", &width, &height);
    size_t bytes = frame_bytes(pixel_format, width, height);
    if (bytes == 0 || out.empty()) {
        std::fprintf(stderr, "frame keeper: no input format it knows\n");
        return 1;
    }
    std::set<long> keep = frames_to_keep();
    std::vector<unsigned char> frame(bytes);
    std::vector<unsigned long> crcs;
    for (;;) {
        size_t got = 0;
        while (got < bytes) {
            ssize_t n = ::read(STDIN_FILENO, frame.data() + got, bytes - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        if (got == 0) break;
        if (got != bytes) {
            std::fprintf(stderr, "frame keeper: a frame of %zu bytes is cut short at %zu\n", bytes, got);
            return 1;
        }
        long index = static_cast<long>(crcs.size());
        crcs.push_back(crc32(0, frame.data(), static_cast<uInt>(bytes)));
        const char* keep_dir = std::getenv("DL07_KEEP_DIR");
        if (keep.count(index) != 0 && keep_dir != nullptr) {
            std::string path = std::string(keep_dir) + "/" + pixel_format + "-" + std::to_string(index) + ".raw";
            FILE* f = std::fopen(path.c_str(), "wb");
            if (f == nullptr || std::fwrite(frame.data(), 1, bytes, f) != bytes) return 1;
            std::fclose(f);
        }
    }
    FILE* summary = std::fopen(out.c_str(), "w");
    if (summary == nullptr) return 1;
    std::fprintf(summary, "%s %dx%d %zu\n", pixel_format.c_str(), width, height, crcs.size());
    for (unsigned long crc : crcs) std::fprintf(summary, "%08lx\n", crc);
    return std::fclose(summary) == 0 ? 0 : 1;
}
