// Links planted in OUTDIR at every name a capture uses (its files, the
// temporary names an earlier version used, the lock, the journal) are never
// followed: what they point at stays as it was, nothing is made where a
// dangling one points, and the capture's files are files of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "capture_support.h"

namespace tests::capture {
namespace {

const char* const planted_names[] = {"dl07.wav",
                                     "title.png",
                                     "credits.png",
                                     "dl07.mkv",
                                     "dl07.mp4",
                                     ".dl07-capture.lock",
                                     ".dl07-capture.journal",
                                     ".dl07.wav.partial",
                                     ".title.png.partial",
                                     ".credits.png.partial",
                                     ".dl07.mkv.partial",
                                     ".dl07.mp4.partial",
                                     ".dl07.mp4-picture.partial",
                                     ".dl07.mp4-sound.partial",
                                     ".dl07-capture-probe.partial"};

struct LinkCase {
    const char* name;
    std::vector<std::string> options;
};

std::ostream& operator<<(std::ostream& out, const LinkCase& c) { return out << c.name; }

class PlantedLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(PlantedLinks, AreNeverFollowed) {
    if (!exists(debian_ffmpeg)) GTEST_SKIP() << "Debian's ffmpeg is not installed";
    TempDir clean, sandbox;
    std::vector<std::string> arguments = GetParam().options;
    arguments.push_back(clean.path());
    Outcome reference = run_capture(arguments, real_ffmpeg);
    ASSERT_EQ(reference.exit_code, 0) << reference.err;

    // Every other link points at a file of the user's, the rest at nothing.
    const std::string dir = sandbox / "out", victims = sandbox / "victims";
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(victims.c_str(), 0755), 0);
    size_t i = 0;
    for (const char* name : planted_names) {
        std::string target = victims + "/" + std::to_string(i) + (i % 2 == 0 ? ".precious" : ".missing");
        if (i % 2 == 0) write_file(target, std::string("precious ") + name);
        ASSERT_EQ(::symlink(target.c_str(), (dir + "/" + name).c_str()), 0) << name;
        ++i;
    }
    const FolderContents victims_before = state_of(victims);

    arguments.back() = dir;
    Outcome run = run_capture(arguments, real_ffmpeg);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(state_of(victims) == victims_before) << "a file was written, made or removed through a link";
    EXPECT_TRUE(contents_of(dir) == contents_of(clean.path())) << "the folder is not the capture alone";
}

INSTANTIATE_TEST_SUITE_P(Captures, PlantedLinks,
                         ::testing::Values(LinkCase{"sound_and_stills", {"--no-video"}}, LinkCase{"with_videos", {}}),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tests::capture
