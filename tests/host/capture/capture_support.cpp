/*
 * Runs programs with their output sent to files and turns what they leave behind (folders, text,
 * PNG and WAV files) into values a test can compare. run_capture ends in run_program, which starts
 * the child, waits up to a limit, kills the child's process group if that passes, and then reads
 * the output files. RunningCapture starts and waits through the same two helpers but keeps the
 * process id between calls; once the child has been reaped, that id becomes -1 and must not be
 * signalled again. The folder functions build on names_in, and the two decoders work on bytes
 * already in memory and report through `error`.
 */
#include "capture_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <setjmp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "support/text_files.h"

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace tests::capture {

namespace {

// Works depth first, because rmdir removes a folder only once it is empty. lstat does not follow
// links, so a link to a folder is itself unlinked and the folder it points to keeps its contents.
// Failures are passed over.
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

// Starts at the last byte, the highest one, and shifts it up as lower ones come in: 44 AC 00 00
// gives 0, 0, 0xAC, then 0xAC44, which is 44100. `bytes` may be at most 4, the width of the
// result.
uint32_t little_endian(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

}  // namespace

namespace {

// The child's environment: the test's own, with `changes` replacing or adding.
std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        // Names are compared whole, up to the '=', so a change to PATH leaves an entry such as
        // PATHEXT alone. The inherited entry is dropped rather than left beside the new one, since
        // with two of a name it is up to the program which one it sees.
        for (const std::string& wanted : changes)
            if (wanted.substr(0, wanted.find('=')) == name) replaced = true;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), changes.begin(), changes.end());
    return env;
}

// Forks `program` with its output into files; -1 when it cannot.
pid_t start_program(const std::string& program, const std::vector<std::string>& arguments, const RunSettings& settings,
                    const std::string& out_path, const std::string& err_path) {
    // The prefix goes first, so command[0] is what really gets started: with the prefix taskset -c
    // 0, that is taskset, and `program` is merely its fourth word.
    std::vector<std::string> command = settings.prefix;
    command.push_back(program);
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv, like envp below, holds pointers into these strings, so neither vector of strings may
    // change or go away before the spawn.
    for (std::string& a : command) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment_with(settings.environment);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A program that reads its input gets end of file at once instead of waiting on the terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added. With the folder changed last, relative output
    // paths still resolve against the test's own folder.
    if (!settings.working_dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, settings.working_dir.c_str());
    // Its own process group, so that a timeout can end whatever it started.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group numbered like the child itself; this is what makes kill(-pid)
    // reach the child and its descendants in that group.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    // posix_spawnp returns an error number and leaves pid unspecified when it fails, hence the
    // explicit -1.
    if (posix_spawnp(&pid, command[0].c_str(), &actions, &attributes, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 137. The status must be of a process
// that ended, not one that stopped, so wait_paused_or_ended tests for a stop first.
int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Waits for `pid` up to `limit`; false when it is still running.
bool wait_for(pid_t pid, std::chrono::milliseconds limit, int& exit_code) {
    // A pidfd becomes readable when its process ends, so poll can sleep until then instead of
    // checking at intervals.
    int process = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (process >= 0) {
        pollfd ready{process, POLLIN, 0};
        // The end is fixed once, so a poll interrupted by a signal (EINTR) goes on with the time
        // left and does not start the limit afresh.
        auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            // A negative timeout would make poll wait without end, so time already overrun counts
            // as 0.
            int n = ::poll(&ready, 1, static_cast<int>(std::max<long long>(0, left.count())));
            if (n > 0 || left.count() <= 0 || (n < 0 && errno != EINTR)) break;
        }
        ::close(process);
    }
    int status = 0;
    // This call gives the verdict and also reaps the child: after true, the pid may be reused by
    // the system and must not be waited for or signalled. After false, exit_code is untouched.
    if (::waitpid(pid, &status, WNOHANG) != pid) return false;
    exit_code = exit_code_of(status);
    return true;
}

}  // namespace

Outcome run_capture(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    RunSettings settings;
    settings.environment = environment;
    return run_capture(arguments, settings);
}

Outcome run_capture(const std::vector<std::string>& arguments, const RunSettings& settings) {
    return run_program(DL07_CAPTURE_PROGRAM, arguments, settings);
}

Outcome run_program(const std::string& program, const std::vector<std::string>& arguments,
                    const RunSettings& settings) {
    TempDir scratch;
    std::string out_path = scratch / "stdout", err_path = scratch / "stderr";
    Outcome outcome;
    pid_t pid = start_program(program, arguments, settings, out_path, err_path);
    // When the start failed, pid is -1 and the wait is skipped, so exit_code keeps its initial -1.
    // After a timeout it stays -1 too, because wait_for writes it only when the child has ended.
    if (pid > 0 && !wait_for(pid, settings.timeout, outcome.exit_code)) {
        outcome.timed_out = true;
        ::kill(-pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    // Read after the wait, when the program has finished writing, and before `scratch` goes and
    // takes both files with it.
    outcome.out = read_text(out_path);
    outcome.err = read_text(err_path);
    return outcome;
}

std::string tool_output(const std::string& program, const std::vector<std::string>& arguments) {
    RunSettings settings;
    settings.timeout = std::chrono::seconds(120);
    Outcome outcome = run_program(program, arguments, settings);
    // A timeout leaves exit_code at -1 and so also gives an empty string. A tool that succeeds
    // without printing looks the same to the caller.
    return outcome.exit_code == 0 ? outcome.out : std::string();
}

bool decodes_cleanly(const std::string& video, std::string& said) {
    RunSettings settings;
    settings.timeout = std::chrono::seconds(120);
    Outcome outcome = run_program("/usr/bin/ffmpeg", {"-nostdin", "-v", "error", "-i", video, "-f", "null", "-"},
                                  settings);
    said = outcome.timed_out ? "ffmpeg did not finish" : outcome.err;
    // Both tests are needed: ffmpeg can report damaged frames on standard error and still exit
    // with 0.
    return outcome.exit_code == 0 && outcome.err.empty();
}

namespace {

// The processes whose parent is `parent`, from /proc.
std::vector<pid_t> children_of(pid_t parent) {
    std::vector<pid_t> children;
    for (const std::string& entry : names_in("/proc")) {
        // In /proc the folders with all-digit names are the processes.
        if (entry.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat("/proc/" + entry + "/stat");
        std::string line;
        // A process can end between the listing and this read; it is then skipped.
        if (!std::getline(stat, line)) continue;
        // pid (command) state ppid ...: the command may hold blanks and parentheses.
        size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        // For "42 (a) b) S 7 ..." the last parenthesis is the one before S, so the state reads as
        // S and the parent as 7.
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        long ppid = 0;
        if (rest >> state >> ppid && ppid == parent) children.push_back(static_cast<pid_t>(std::stol(entry)));
    }
    return children;
}

}  // namespace

RunningCapture::RunningCapture(const std::vector<std::string>& arguments, const RunSettings& settings,
                               const std::string& err_path) {
    // If the start fails, pid_ is -1: wait() then returns false and wait_paused_or_ended() returns
    // ended, both at once.
    pid_ = start_program(DL07_CAPTURE_PROGRAM, arguments, settings, "/dev/null", err_path);
}

RunningCapture::~RunningCapture() {
    int ignored = 0;
    // A limit of 0 just reaps a child that has already ended. Otherwise the whole group is killed,
    // which works on stopped processes too, and the blocking waitpid leaves no zombie.
    if (pid_ > 0 && !wait_for(pid_, std::chrono::milliseconds(0), ignored)) {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

RunningCapture::State RunningCapture::wait_paused_or_ended(std::chrono::milliseconds limit, int& exit_code) {
    if (pid_ <= 0) return State::ended;
    State state = State::running;
    wait_until(
        [&] {
            int status = 0;
            // WUNTRACED makes waitpid report a stop as well as an end. A stop is reported once, so
            // a second call before resume() does not see the same pause again.
            if (::waitpid(pid_, &status, WNOHANG | WUNTRACED) != pid_) return false;
            if (WIFSTOPPED(status)) {
                state = State::paused;
                // By now the capture itself stands still and can start no further children, so one
                // pass over /proc finds them. Those that took the signal are noted for resume().
                for (pid_t child : children_of(pid_))
                    if (::kill(child, SIGSTOP) == 0) stopped_children_.push_back(child);
            } else {
                state = State::ended;
                exit_code = exit_code_of(status);
                // The child has been reaped; -1 keeps the destructor and resume() from signalling
                // an id that may by then belong to another process.
                pid_ = -1;
            }
            return true;
        },
        limit);
    return state;
}

void RunningCapture::resume() {
    for (pid_t child : stopped_children_) ::kill(child, SIGCONT);
    stopped_children_.clear();
    // The test matters: kill with -1 would signal every process the user is allowed to signal.
    if (pid_ > 0) ::kill(pid_, SIGCONT);
}

bool RunningCapture::wait(std::chrono::milliseconds limit, int& exit_code) {
    if (pid_ <= 0 || !wait_for(pid_, limit, exit_code)) return false;
    // Marks the child as reaped, so a later wait() returns false even though the process did end.
    pid_ = -1;
    return true;
}

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/dl07-capture-test.XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
    // If it fails, path_ stays empty and the destructor removes nothing.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) != nullptr) path_ = name.data();
}

TempDir::~TempDir() {
    if (!path_.empty()) remove_tree(path_);
}

namespace {

FolderContents read_folder(const std::string& dir, bool with_identity) {
    FolderContents contents;
    for (const std::string& name : names_in(dir)) {
        std::string path = dir + "/" + name;
        struct stat info {};
        // An entry that vanished since the listing is left out.
        if (::lstat(path.c_str(), &info) != 0) continue;
        std::string& entry = contents[name];
        if (S_ISLNK(info.st_mode)) {
            char target[4096];
            ssize_t n = ::readlink(path.c_str(), target, sizeof target);
            // readlink does not terminate its result, so the length comes from n; a failure, -1,
            // becomes an empty target.
            entry = "link " + std::string(target, static_cast<size_t>(std::max<ssize_t>(n, 0)));
        } else if (S_ISREG(info.st_mode)) {
            entry = "file " + tests::harness::read_file(path);
        } else {
            entry = S_ISDIR(info.st_mode) ? "folder" : "other";
        }
        // The inode shows a file replaced by another of equal content, and the ctime a change
        // after which the mtime was set back. Nanoseconds are not padded (5 s and 7 ns reads 5.7),
        // so these texts serve for comparing, not as decimal numbers.
        if (with_identity)
            entry += " inode " + std::to_string(info.st_ino) + " changed " + std::to_string(info.st_mtim.tv_sec) + "." +
                     std::to_string(info.st_mtim.tv_nsec) + "/" + std::to_string(info.st_ctim.tv_sec) + "." +
                     std::to_string(info.st_ctim.tv_nsec);
    }
    // The folder's own mtime moves when an entry is made, renamed or removed, which reveals even a
    // file that came and went between two readings. The key "." is free because names_in leaves
    // that name out.
    if (with_identity) {
        struct stat info {};
        if (::stat(dir.c_str(), &info) == 0)
            contents["."] = "changed " + std::to_string(info.st_mtim.tv_sec) + "." +
                            std::to_string(info.st_mtim.tv_nsec);
    }
    return contents;
}

}  // namespace

FolderContents contents_of(const std::string& dir) { return read_folder(dir, false); }

FolderContents state_of(const std::string& dir) { return read_folder(dir, true); }

void lay_out(const std::string& dir, const FolderContents& contents) {
    ::mkdir(dir.c_str(), 0755);
    // Links and folders are passed over. Use contents_of's result here: in state_of's, the inode
    // and times are part of the entry and would be written into the file.
    for (const auto& [name, entry] : contents)
        if (entry.rfind("file ", 0) == 0) write_file(dir + "/" + name, entry.substr(5));
}

// Names come in whatever order the system gives them. A folder that cannot be opened looks like an
// empty one.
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

bool holds_temporary_of(const std::string& dir, const std::string& name) {
    const std::string start = "." + name + ".", end = ".partial";
    // For dl07.mkv the length must be 10 + 6 + 8 = 24. That test comes first so that the
    // subtraction below cannot wrap on a short name; the six middle characters may be anything.
    for (const std::string& entry : names_in(dir))
        if (entry.size() == start.size() + 6 + end.size() && entry.rfind(start, 0) == 0 &&
            entry.compare(entry.size() - end.size(), end.size(), end) == 0)
            return true;
    return false;
}

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::string s = tests::harness::read_file(path);
    return {s.begin(), s.end()};
}

std::string read_text(const std::string& path) { return tests::harness::read_file(path); }

bool exists(const std::string& path) {
    struct stat info {};
    // stat follows links, so a link whose target is gone counts as absent.
    return ::stat(path.c_str(), &info) == 0;
}

void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void write_script(const std::string& path, const std::string& text) {
    write_file(path, text);
    ::chmod(path.c_str(), 0755);
}

bool process_alive(pid_t pid) {
    std::string stat = tests::harness::read_file("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return false;
    // The state stands one blank after the parenthesis: in "42 (sh) S 1" that is at 6 and S at 8.
    // Z and X are processes that have ended, Z one its parent has not yet reaped.
    char state = stat[close + 2];
    return state != 'Z' && state != 'X';
}

std::vector<pid_t> pids_in(const std::string& path) {
    std::istringstream text(read_text(path));
    std::vector<pid_t> pids;
    // Stops at the first word that is not a number, or at the end.
    for (pid_t pid; text >> pid;) pids.push_back(pid);
    return pids;
}

namespace {

// Where libpng's reading stands: `at` is the offset of the next unread byte. The bytes are
// borrowed and must outlive the decoding.
struct PngSource {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // png_error does not return: it jumps back to the setjmp in decode_png, so the copy below is
    // not reached with too few bytes.
    if (source->at + count > source->bytes->size()) png_error(png, "the file ends early");
    std::memcpy(out, source->bytes->data() + source->at, count);
    source->at += count;
}

}  // namespace

Image decode_png(const std::vector<uint8_t>& bytes, std::string& error) {
    Image image;
    // The length is tested first because png_sig_cmp reads 8 bytes. On success `error` is left as
    // it was, so callers pass it in empty.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        error = "not a PNG";
        return {};
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // info is null when either of the two could not be made, so one test covers both.
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "libpng cannot start";
        return {};
    }
    PngSource source{&bytes, 0};
    // Made before setjmp: a longjmp out of libpng must find them whole.
    std::vector<uint8_t> rgb;
    std::vector<png_bytep> rows;
    // Returns 0 when first called; an error inside libpng comes back here with another value, and
    // this branch frees its structures.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = "libpng refused it";
        return {};
    }
    png_set_read_fn(png, &source, read_from_memory);
    png_read_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &x, &y, &unit) != 0) {
        image.per_unit_x = x;
        image.per_unit_y = y;
        image.unit = unit;
    }
    // Whatever the stored form, rows of 8-bit R, G, B.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    // Must come after the transformations and before png_get_rowbytes, which then gives the size
    // of the converted row: 2160 bytes for 720 pixels.
    png_read_update_info(png, info);
    const size_t stride = png_get_rowbytes(png, info);
    rgb.resize(stride * static_cast<size_t>(image.height));
    rows.resize(static_cast<size_t>(image.height));
    // These pointers lead into rgb, which must therefore have its final size already.
    for (size_t r = 0; r < rows.size(); ++r) rows[r] = rgb.data() + r * stride;
    png_read_image(png, rows.data());
    // Reads on to the closing chunk, so a file cut off after its pixels is refused too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        // The bytes 55 FF FF become 0x0055FFFF.
        const uint8_t* p = &rgb[i * 3];
        image.pixels[i] = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
    return image;
}

Sound decode_wav(const std::vector<uint8_t>& bytes, std::string& error) {
    Sound sound;
    // The RIFF size leaves out its own first 8 bytes: a file of 48 bytes must say 40. Anything
    // missing or appended is thus refused.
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
            // The bytes FF 7F give 32767 and so 1.0; 01 80 gives -32767 and -1.0. Channels stay
            // interleaved as stored, and an odd last byte is ignored. At other depths samples
            // stays empty.
            for (uint32_t i = 0; i + 1 < length; i += 2)
                sound.samples.push_back(static_cast<int16_t>(little_endian(data + i, 2)) / 32767.0);
        }
        // Chunks are padded to an even length that their size does not count: one of 5 bytes at 12
        // puts the next at 12 + 8 + 5 + 1 = 26.
        at += 8 + length + (length & 1);
    }
    if (!have_format) error = "no format chunk";
    return sound;
}

}  // namespace tests::capture
