/*
 * Builds the temporary names a capture's files are made under and recognises them again.
 * temporary_name joins a dot, the name, a dot, six random characters and the suffix;
 * is_temporary_of checks that layout against one given name, and is_leftover against whichever
 * known name it holds. All three rest on the same constants, so a change of layout must reach them
 * together.
 */
#include "host/capture/capture_names.h"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace host::capture {

namespace {

constexpr std::string_view suffix = ".partial";
constexpr size_t random_letters = 6;
constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr const char* other_temporaries[] = {mp4_picture_half, mp4_sound_half, folder_probe, journal_on_its_way};

bool is_letter(char c) { return letters.find(c) != std::string_view::npos; }

bool has_temporary_name(std::string_view name) {
    if (is_capture_file_name(name)) return true;
    return std::any_of(std::begin(other_temporaries), std::end(other_temporaries),
                       [&](const char* known) { return name == known; });
}

}  // namespace

bool is_capture_file_name(std::string_view name) {
    return std::any_of(std::begin(capture_file_names), std::end(capture_file_names),
                       [&](const char* known) { return name == known; });
}

std::string temporary_name(std::string_view name) {
    uint8_t noise[random_letters] = {};
    // GRND_NONBLOCK makes the call fail rather than wait when the kernel's random source is not
    // ready; a failed or short read has all six bytes made below instead.
    if (::getrandom(noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) {
        // Unlikely enough; the name need only differ from its neighbours,
        // and the file is created exclusively whatever it is.
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        uint64_t mix = static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^ static_cast<uint64_t>(::getpid());
        for (uint8_t& n : noise) {
            // The top byte is taken because the low bits of such a generator repeat after few
            // steps.
            n = static_cast<uint8_t>(mix >> 56);
            mix = mix * 6364136223846793005u + 1442695040888963407u;
        }
    }
    std::string temporary = ".";
    temporary += name;
    temporary += '.';
    for (uint8_t n : noise) temporary += letters[n % letters.size()];
    temporary += suffix;
    return temporary;
}

bool is_temporary_of(std::string_view entry, std::string_view name) {
    // For dl07.wav this is 1 + 8 + 1 + 6 + 8 = 24. Comparing the size first keeps the indexing
    // below within the entry, even an empty one.
    const size_t length = 1 + name.size() + 1 + random_letters + suffix.size();
    if (entry.size() != length || entry[0] != '.' || entry.substr(1, name.size()) != name ||
        entry[1 + name.size()] != '.' || entry.substr(length - suffix.size()) != suffix)
        return false;
    std::string_view random = entry.substr(2 + name.size(), random_letters);
    return std::all_of(random.begin(), random.end(), is_letter);
}

bool is_leftover(std::string_view entry) {
    if (entry.size() <= 1 + suffix.size() || entry[0] != '.' || entry.substr(entry.size() - suffix.size()) != suffix)
        return false;
    std::string_view inner = entry.substr(1, entry.size() - 1 - suffix.size());
    // An earlier version's fixed name.
    if (has_temporary_name(inner)) return true;
    // The dot is found by counting from the end, since names hold dots too: dl07.wav.aB3xY9 is 15
    // long, so it must stand at 15 - 6 - 1 = 8.
    if (inner.size() <= random_letters + 1 || inner[inner.size() - random_letters - 1] != '.') return false;
    std::string_view random = inner.substr(inner.size() - random_letters);
    return has_temporary_name(inner.substr(0, inner.size() - random_letters - 1)) &&
           std::all_of(random.begin(), random.end(), is_letter);
}

}  // namespace host::capture
