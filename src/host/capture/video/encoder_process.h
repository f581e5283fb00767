// One ffmpeg as a child that can never outlive the capture: in a process
// group of its own (a Ctrl-C on the terminal reaches the capture, which then
// stops it), with the kernel's parent-death signal set to SIGKILL (a capture
// killed outright takes it along), and killed and reaped by the destructor
// on every other way out. It reads frames from a pipe the capture writes
// without blocking; its messages are kept in memory, not in a file, so its
// own reason survives even a full disk. It reads and writes no file by its
// name: the capture creates each one and hands it over as a descriptor,
// which ffmpeg opens again as /proc/self/fd/N (seekable, as its muxers need).
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "host/capture/out_of_memory.h"

namespace host::capture {

// The ffmpeg that PATH names, or empty when there is none.
std::string find_ffmpeg();

// The name under which a program started by EncoderProcess::start finds a
// descriptor it was handed.
std::string handed_file(int fd);

class EncoderProcess : private UndoOnOutOfMemory {
public:
    EncoderProcess() = default;
    EncoderProcess(const EncoderProcess&) = delete;
    EncoderProcess& operator=(const EncoderProcess&) = delete;
    ~EncoderProcess();

    // `arguments` excludes the program name; `handed` are the descriptors
    // (3 and up) it inherits, named in the arguments by handed_file().
    bool start(const std::string& program, const std::vector<std::string>& arguments, const std::vector<int>& handed,
               std::string& error);

    // Descriptors to poll: the input pipe (for writing), the messages (for
    // reading), and the process itself (readable once it has ended).
    int input_fd() const { return input_; }
    int messages_fd() const { return messages_; }
    int process_fd() const { return process_; }

    // Writes what the pipe takes now; the count, 0 when it is full, -1 when
    // it cannot be written any more.
    ssize_t write_some(const uint8_t* bytes, size_t count);
    // The end of the input: ffmpeg finishes the file.
    void close_input();
    bool input_closed() const { return input_ < 0; }
    // Reads whatever messages are waiting; the last few kilobytes are kept.
    void read_messages();
    // Reaps the process once process_fd() is readable; true when it has ended.
    bool reap();
    bool ended() const { return pid_ < 0; }
    // After the end: whether it exited 0, and how it ended in words.
    bool succeeded() const;
    std::string ending() const;
    // Bytes written into the pipe that it never read.
    size_t unread_bytes() const { return unread_; }
    // The last line it wrote that is not blank, or empty.
    std::string last_message() const;
    // Ends it at once; the file it was making is left half-made.
    void kill_now();

private:
    void undo_now() noexcept override;

    pid_t pid_ = -1;
    int input_ = -1;
    // The pipe's read end stays open here too: a write never fails for a
    // reader gone, and whatever it left unread can still be counted.
    int input_reader_ = -1;
    int messages_ = -1;
    int process_ = -1;
    int status_ = 0;
    size_t unread_ = 0;
    std::string said_;
};

}  // namespace host::capture
