// The unpacker stub as a 386 runs it (dos_machine.h): DL07.COM unpacks to
// the linked image byte for byte within its own 64 KiB segment, refuses a
// smaller block in one line, and images that test the stream's corners
// come back from the packer and the stub as they went in.
//
//   dl07_unpacker_tests <DL07.COM> <image> <dl07_com_packer> <unpacker.bin> <scratch dir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "dos_machine.h"

namespace {

using tests::dos_machine::Bytes;
using tests::dos_machine::Outcome;

// main fills these from the command line before RUN_ALL_TESTS. googletest builds the parameter
// lists of the suites earlier, so a list must not read a path; the test bodies do.
std::string com_path, image_path, packer_path, stub_path, scratch_dir;

// 0x1000 paragraphs of 16 bytes are 65536 bytes, the smallest block the tests expect the stub to
// accept.
constexpr uint32_t whole_segment = 0x1000;  // paragraphs

// Checks a run that should have unpacked `image`. The ASSERT leaves only this helper, not the
// calling test, so a run that did not hand over is reported without looking at memory or registers
// that mean nothing then.
void expect_handed_over(const Outcome& run, const Bytes& image) {
    ASSERT_EQ(run.end, Outcome::End::handed_over) << run.failure << run.output;
    // A .COM image starts at offset 0100h, after the 256 bytes of the PSP, so the comparison skips
    // those.
    Bytes unpacked(run.segment.begin() + 0x100, run.segment.begin() + 0x100 + static_cast<long>(image.size()));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two images of many kilobytes.
    EXPECT_TRUE(unpacked == image) << "the unpacked image differs from the linked one";
    EXPECT_FALSE(run.wrote_outside_segment);
    for (uint16_t segment : {run.cs, run.ds, run.es, run.ss}) EXPECT_EQ(segment, tests::dos_machine::program_segment);
    // DOS starts a .COM program that has its full segment with SP at FFFEh, so the stub must have
    // popped whatever it pushed.
    EXPECT_EQ(run.sp, 0xFFFE) << "the stack is not as DOS left it";
}

TEST(Unpacker, UnpacksTheProgramToItsLinkedImage) {
    expect_handed_over(tests::dos_machine::run_com(tests::dos_machine::read_file(com_path)),
                       tests::dos_machine::read_file(image_path));
}

struct MemoryCase {
    // Counted from the PSP on, as run_com takes it.
    uint32_t paragraphs;
    bool refused;
};

// googletest finds this by argument-dependent lookup and prints a failing case with it; otherwise
// it would show the raw bytes of the struct.
void PrintTo(const MemoryCase& c, std::ostream* os) {
    *os << c.paragraphs << " paragraphs, " << (c.refused ? "refused" : "enough");
}

class UnpackerMemory : public testing::TestWithParam<MemoryCase> {};

TEST_P(UnpackerMemory, RefusesLessThanItsSegmentInOneLine) {
    Bytes com = tests::dos_machine::read_file(com_path);
    Outcome run = tests::dos_machine::run_com(com, GetParam().paragraphs);
    // With exactly 64 KiB the program must still unpack completely, so the boundary is tested from
    // both sides.
    if (!GetParam().refused) {
        expect_handed_over(run, tests::dos_machine::read_file(image_path));
        return;
    }
    ASSERT_EQ(run.end, Outcome::End::exited) << run.failure;
    // The refusal ends with exit code 0 too, so the text below is what tells it from a normal end.
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, "DL07 needs 64 KB of free memory.\r\n");
    // The packed file must still lie at 0100h as it was loaded: the stub has to look at its memory
    // before it moves or unpacks anything.
    EXPECT_TRUE(Bytes(run.segment.begin() + 0x100, run.segment.begin() + 0x100 + static_cast<long>(com.size())) == com)
        << "the file was changed before the refusal";
}

// 0x1000 paragraphs just suffice, 0xFFF are 16 bytes short, and 0x400 are only 16 KiB.
INSTANTIATE_TEST_SUITE_P(Blocks, UnpackerMemory,
                         testing::Values(MemoryCase{whole_segment, false}, MemoryCase{whole_segment - 1, true},
                                         MemoryCase{0x400, true}),
                         [](const testing::TestParamInfo<MemoryCase>& info) {
                             // Gives names such as 4095_paragraphs; googletest takes only letters,
                             // digits and underscores here, and each name must be unique.
                             return std::to_string(info.param.paragraphs) + "_paragraphs";
                         });

// The stream is a temporary, so the file is flushed and closed when the statement ends, before the
// packer is started on it.
void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Packs `image` with the stub it is built with, and with `code` as its code
// when given; false when the packer refuses.
bool pack(const std::string& name, const Bytes& image, Bytes& com, std::string& said, const Bytes* code = nullptr) {
    // The files carry the name of the case, so cases with different names do not overwrite each
    // other's.
    std::string image_file = scratch_dir + "/" + name + ".image", com_file = scratch_dir + "/" + name + ".com";
    std::string code_file = scratch_dir + "/" + name + ".code";
    write_file(image_file, image);
    if (code) write_file(code_file, *code);
    // The single quotes let paths contain spaces. A packer that hangs is ended by timeout after
    // 120 seconds with a nonzero status, which counts as a refusal.
    std::string command = "timeout 120 '" + packer_path + "' '" + stub_path + "' '" + image_file + "' '" + com_file +
                          "'" + (code ? " '" + code_file + "'" : std::string()) + " > '" + com_file + ".said' 2>&1";
    int status = std::system(command.c_str());
    std::ifstream said_file(com_file + ".said");
    said.assign(std::istreambuf_iterator<char>(said_file), {});
    // Read after a refusal as well, because RefusedImages checks that nothing was written.
    com = tests::dos_machine::read_file(com_file);
    return status == 0;
}

struct ImageCase {
    const char* name;
    Bytes image;
    size_t code_bytes = 0;  // where its data begins, if anywhere
};

// The standard fixes the output of mt19937, so a seed gives the same bytes with every library.
// Such bytes hardly compress.
Bytes random_bytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

// Pieces of text repeated at growing distances, with a byte changed here and
// there: copies with repeated offsets, long and far ones.
Bytes repeated_pieces() {
    Bytes bytes;
    std::mt19937 random(7);
    // None of the pieces contains a zero byte, so building the strings from literals keeps them
    // whole.
    const std::string words[] = {"mov eax, ", "call near ", "\x66\x67\x8b\x44\x24", "push 0x", "\x0f\x84"};
    while (bytes.size() < 20000) {
        const std::string& w = words[random() % 5];
        bytes.insert(bytes.end(), w.begin(), w.end());
        bytes.push_back(static_cast<uint8_t>(random()));
        // Copies start only past 3000 bytes, which keeps size - 600 from wrapping below zero, and
        // then come in about one round of eight.
        if (bytes.size() > 3000 && random() % 8 == 0) {
            size_t from = random() % (bytes.size() - 600);
            bytes.insert(bytes.end(), bytes.begin() + static_cast<long>(from),
                         bytes.begin() + static_cast<long>(from) + 500);
        }
    }
    return bytes;
}

// Calls of the call filter where the scan just finds them and just misses.
Bytes calls_at_the_end(bool whole) {
    // Three calls of 66 E8 and a four-byte displacement, at offsets 0, 7 and 13: the first goes 16
    // forward, the second (FFFFFFF0h) 16 back, and the third lacks its last byte.
    Bytes bytes = {0x66, 0xE8, 0x10, 0x00, 0x00, 0x00, 0x90, 0x66, 0xE8,
                   0xF0, 0xFF, 0xFF, 0xFF, 0x66, 0xE8, 0x01, 0x02, 0x03};
    // With this byte the third call fills offsets 13 to 18 and ends on the last byte of the image;
    // without it only three of its four displacement bytes are there.
    if (whole) bytes.push_back(0x04);
    return bytes;
}

class PackedImages : public testing::TestWithParam<ImageCase> {};

TEST_P(PackedImages, ComeBackFromTheStubAsTheyWentIn) {
    Bytes com;
    std::string said;
    const Bytes& image = GetParam().image;
    // The code is a prefix of the image. With code_bytes at 0 it is empty, and the packer is
    // called without a code file.
    Bytes code(image.begin(), image.begin() + static_cast<long>(GetParam().code_bytes));
    ASSERT_TRUE(pack(GetParam().name, image, com, said, GetParam().code_bytes ? &code : nullptr)) << said;
    expect_handed_over(tests::dos_machine::run_com(com), image);
}

// The run stops when control comes back to 0100h, so an image is never executed and can be any
// bytes.
INSTANTIATE_TEST_SUITE_P(Corners, PackedImages,
                         testing::Values(ImageCase{"one_byte", {0xC3}}, ImageCase{"zeros", Bytes(9000, 0)},
                                         ImageCase{"random", random_bytes(4000, 1)},
                                         ImageCase{"repeated_pieces", repeated_pieces()},
                                         ImageCase{"code_then_data", repeated_pieces(), 7001},
                                         ImageCase{"data_from_the_last_byte", repeated_pieces(), 19999},
                                         ImageCase{"call_at_the_end", calls_at_the_end(true)},
                                         ImageCase{"call_cut_short", calls_at_the_end(false)}),
                         [](const testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    Bytes image;
    const char* message;
    // Empty means that no code file is given.
    Bytes code = {};
};

class RefusedImages : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedImages, AreRefusedWithAReason) {
    Bytes com;
    std::string said;
    // EXPECT rather than ASSERT, so that the message and the output file are still checked when
    // the packer wrongly accepts.
    EXPECT_FALSE(pack(GetParam().name, GetParam().image, com, said,
                      GetParam().code.empty() ? nullptr : &GetParam().code));
    EXPECT_NE(said.find(GetParam().message), std::string::npos) << said;
    EXPECT_TRUE(com.empty()) << "a file was written";
}

// The last two cases differ in kind: ten bytes of 2 do not match the image, while 101 bytes of 1
// match all 100 of it and run one byte past its end.
INSTANTIATE_TEST_SUITE_P(
    Layout, RefusedImages,
    testing::Values(
        RefusedCase{"past_the_moved_stub", Bytes(0x7001, 0), "would overwrite the moved stub"},
        RefusedCase{"stream_into_the_slots", random_bytes(12000, 2), "would overlap the stub's slots"},
        RefusedCase{"empty", {}, "the image is empty"},
        RefusedCase{"code_not_the_image", Bytes(100, 1), "the code is not the start of the image", Bytes(10, 2)},
        RefusedCase{"code_past_the_image", Bytes(100, 1), "the code is not the start of the image", Bytes(101, 1)}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the count, because it takes googletest's own options out of argv.
    testing::InitGoogleTest(&argc, argv);
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s <DL07.COM> <image> <packer> <unpacker.bin> <scratch dir>\n", argv[0]);
        return 2;
    }
    com_path = argv[1];
    image_path = argv[2];
    packer_path = argv[3];
    stub_path = argv[4];
    scratch_dir = argv[5];
    // Made before the tests run, because write_file creates no folders; a folder that is already
    // there is fine.
    std::filesystem::create_directories(scratch_dir);
    return RUN_ALL_TESTS();
}
