/*
 * Turns a session directory into decoded frames, one for each usable row of the index, and answers
 * simple questions about the pictures. read_session_frames does the file access; the other
 * functions work on frames or images already in memory. The frames keep the order of the index,
 * and shown_ms depends on that when it subtracts neighbouring times.
 */
#include "session_frames.h"

#include <fstream>
#include <sstream>

namespace tests::dos_check {

std::vector<Frame> read_session_frames(const std::string& session_dir, std::string& error) {
    std::ifstream index(session_dir + "/frames.tsv");
    if (!index) {
        error = session_dir + "/frames.tsv is missing";
        return {};
    }
    std::vector<Frame> frames;
    std::string line;
    std::getline(index, line);  // the column names
    while (std::getline(index, line)) {
        std::istringstream fields(line);
        std::string file, wall, sound;
        if (!std::getline(fields, file, '\t') || !std::getline(fields, wall, '\t') ||
            !std::getline(fields, sound, '\t'))
            continue;
        Frame frame;
        frame.file = session_dir + "/frames/" + file;
        // A dash in the sound column selects the wall time, so wall 120 with sound "-" gives 120
        // for both times.
        frame.time_ms = std::stod(sound == "-" ? wall : sound);
        frame.wall_ms = std::stod(wall);
        frame.image = tests::capture::decode_png(tests::capture::read_bytes(frame.file), error);
        // Text in `error` at this point counts as a failed decode, so pass it in empty. One bad
        // picture discards the frames already read.
        if (!error.empty()) {
            error = frame.file + ": " + error;
            return {};
        }
        frames.push_back(std::move(frame));
    }
    if (frames.empty()) error = session_dir + " holds no frames";
    return frames;
}

bool holds_colour(const tests::capture::Image& image, uint32_t rgb) {
    for (uint32_t p : image.pixels)
        if (p == rgb) return true;
    return false;
}

double shown_ms(const std::vector<Frame>& frames, size_t index) {
    return index + 1 < frames.size() ? frames[index + 1].time_ms - frames[index].time_ms : 0;
}

tests::capture::Image shrink_to(const tests::capture::Image& image, int width, int height) {
    if (image.width % width != 0 || image.height % height != 0) return {};
    int fx = image.width / width, fy = image.height / height;
    tests::capture::Image out;
    out.width = width;
    out.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The block's top left pixel sets the colour the rest must match. Going from 640x400
            // to 320x200, output pixel (3, 1) checks the 2x2 block at (6, 2).
            uint32_t c = image.at(x * fx, y * fy);
            for (int dy = 0; dy < fy; ++dy)
                for (int dx = 0; dx < fx; ++dx)
                    if (image.at(x * fx + dx, y * fy + dy) != c) return {};
            out.pixels.push_back(c);
        }
    }
    return out;
}

}  // namespace tests::dos_check
