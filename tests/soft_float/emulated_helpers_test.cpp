// The routines g++ calls for the DOS build's floating point, as linked into
// the program and run by an emulated 386 in real mode (libunicorn): the
// very code DL07.COM carries, with its calling convention (singles on the
// stack, integers in EAX, the callee taking its arguments off), against
// this machine's own floating point. The native tests check the same
// source compiled for this machine; this one checks what -m16 made of it,
// the 386's divide instruction included.
//
//   dl07_soft_float_emulated_tests <program ELF>
#include <elf.h>
#include <gtest/gtest.h>
#include <unicorn/unicorn.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

std::string elf_path;

constexpr uint16_t segment = 0x1000;
// Real mode addresses memory at segment * 16 + offset, so offset 0 lies at 0x10000.
constexpr uint32_t base = uint32_t{segment} * 16;
constexpr uint16_t return_offset = 0xFF00;  // where a routine returns to: nothing runs there
// ESP must be back at this value once a routine has taken off its return address and arguments.
constexpr uint16_t stack_top = 0xFE00;

// Results are compared as bits because == would take -0 (0x80000000) for +0 (0).
uint32_t bits_of(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

float float_of(uint32_t b) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

// The program's loadable segments and the addresses of its symbols.
struct Program {
    // Each piece is a virtual address, used as an offset in the segment, and the file bytes that
    // go there.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> pieces;
    std::map<std::string, uint32_t> symbols;
    // Empty when the file was read; the fixture checks it before starting an emulator.
    std::string failure;
};

// Copies each header out with memcpy, since a file offset need not be aligned for the struct.
// Errors come back in failure, set by the comma expressions that also return the program.
Program read_program(const std::string& path) {
    Program program;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    Elf32_Ehdr header;
    if (file.size() < sizeof header) return program.failure = "not an ELF file: " + path, program;
    std::memcpy(&header, file.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS32)
        return program.failure = "not a 32-bit ELF file: " + path, program;
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf32_Phdr ph;
        std::memcpy(&ph, file.data() + header.e_phoff + i * sizeof ph, sizeof ph);
        // Segments with no bytes in the file have nothing to copy.
        if (ph.p_type != PT_LOAD || ph.p_filesz == 0) continue;
        program.pieces.emplace_back(ph.p_vaddr, std::vector<uint8_t>(file.begin() + ph.p_offset,
                                                                     file.begin() + ph.p_offset + ph.p_filesz));
    }
    std::vector<Elf32_Shdr> sections(header.e_shnum);
    std::memcpy(sections.data(), file.data() + header.e_shoff, sections.size() * sizeof(Elf32_Shdr));
    for (const Elf32_Shdr& section : sections) {
        if (section.sh_type != SHT_SYMTAB) continue;
        // A symbol table's sh_link is the index of the section holding its names, and st_name is
        // an offset into that section. Offset 0 means no name; a name that occurs twice keeps its
        // last address.
        const char* names = reinterpret_cast<const char*>(file.data() + sections[section.sh_link].sh_offset);
        for (uint32_t at = 0; at + sizeof(Elf32_Sym) <= section.sh_size; at += sizeof(Elf32_Sym)) {
            Elf32_Sym symbol;
            std::memcpy(&symbol, file.data() + section.sh_offset + at, sizeof symbol);
            if (symbol.st_name != 0) program.symbols[names + symbol.st_name] = symbol.st_value;
        }
    }
    if (program.pieces.empty()) program.failure = "no loadable segment in " + path;
    return program;
}

// A 386 in real mode with the program loaded at its segment, calling one
// routine at a time.
class Emulated386 {
public:
    // A failed open leaves uc_ null, which ready() reports and the destructor checks. The symbols
    // are copied, so call() doesn't need the Program to live on.
    explicit Emulated386(const Program& program) : symbols_(program.symbols) {
        if (uc_open(UC_ARCH_X86, UC_MODE_16, &uc_) != UC_ERR_OK) {
            uc_ = nullptr;
            return;
        }
        // Covers all that real mode can address: FFFF:FFFF is 0x10FFEF, just under 0x110000.
        uc_mem_map(uc_, 0, 0x110000, UC_PROT_ALL);
        for (const auto& [address, bytes] : program.pieces)
            uc_mem_write(uc_, base + address, bytes.data(), bytes.size());
    }
    ~Emulated386() {
        if (uc_ != nullptr) uc_close(uc_);
    }
    // The object owns the engine handle, and a copy would close it a second time.
    Emulated386(const Emulated386&) = delete;
    Emulated386& operator=(const Emulated386&) = delete;

    bool ready() const { return uc_ != nullptr; }

    struct Result {
        uint32_t eax = 0, edx = 0;
        bool returned = false;  // to its caller, with the stack as the convention leaves it
        std::string failure;
    };

    // `eax`: the register argument; `stack`: the stack arguments, first first.
    Result call(const std::string& name, uint32_t eax, std::vector<uint32_t> stack) {
        Result result;
        auto found = symbols_.find(name);
        if (found == symbols_.end()) return result.failure = name + " is not in the program", result;
        // calll pushes a 32-bit return offset; the callee takes its stack arguments off (-mrtd).
        uint32_t esp = stack_top - 4 * static_cast<uint32_t>(stack.size() + 1);
        std::vector<uint32_t> frame{return_offset};
        frame.insert(frame.end(), stack.begin(), stack.end());
        uc_mem_write(uc_, base + esp, frame.data(), frame.size() * 4);
        // Code, data and stack share one segment, so the same offsets reach the loaded bytes and
        // the frame.
        uint16_t seg = segment;
        for (int reg : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS}) uc_reg_write(uc_, reg, &seg);
        uint32_t zero = 0;
        uc_reg_write(uc_, UC_X86_REG_ESP, &esp);
        uc_reg_write(uc_, UC_X86_REG_EAX, &eax);
        // Cleared so that no register carries a value over from the previous call. Memory is not
        // reset between calls.
        for (int reg : {UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP})
            uc_reg_write(uc_, reg, &zero);
        // Start and end are linear addresses, while EIP is checked below as an offset in the
        // segment. The 0 sets no time limit; the instruction count is what ends a routine that
        // loops.
        uc_err error = uc_emu_start(uc_, base + found->second, base + return_offset, 0, 100'000);
        uint32_t eip = 0, esp_after = 0;
        uc_reg_read(uc_, UC_X86_REG_EIP, &eip);
        uc_reg_read(uc_, UC_X86_REG_ESP, &esp_after);
        uc_reg_read(uc_, UC_X86_REG_EAX, &result.eax);
        uc_reg_read(uc_, UC_X86_REG_EDX, &result.edx);
        // The order matters: EIP tells nothing about a return if the emulator stopped on an error,
        // and ESP can be judged only after a return. A callee that left two arguments behind ends
        // at 0xFDF8, reported as 4 * 2.
        if (error != UC_ERR_OK) {
            result.failure = name + ": the emulator stopped: " + uc_strerror(error);
        } else if (eip != return_offset) {
            result.failure = name + " did not return within 100,000 instructions";
        } else if (esp_after != stack_top) {
            result.failure = name + " left the stack 4 * " +
                             std::to_string((int32_t(stack_top) - int32_t(esp_after)) / 4) + " bytes off";
        } else {
            result.returned = true;
        }
        return result;
    }

private:
    uc_engine* uc_ = nullptr;
    std::map<std::string, uint32_t> symbols_;
};

class EmulatedHelpers : public testing::Test {
protected:
    // The ELF file is read once for the suite, while SetUp gives each test a fresh machine.
    static void SetUpTestSuite() { program_ = new Program(read_program(elf_path)); }
    static void TearDownTestSuite() {
        delete program_;
        program_ = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so machine_ is usable there.
        ASSERT_TRUE(program_->failure.empty()) << program_->failure;
        machine_ = std::make_unique<Emulated386>(*program_);
        ASSERT_TRUE(machine_->ready()) << "the emulator did not start";
    }

    // Calls `name` and gives EAX (and EDX); a failed call fails the test.
    uint32_t call(const std::string& name, uint32_t eax, std::vector<uint32_t> stack, uint32_t* edx = nullptr) {
        // After a failed call the returned EAX is no answer, so callers look at stop() to end
        // their loops.
        Emulated386::Result r = machine_->call(name, eax, std::move(stack));
        EXPECT_TRUE(r.returned) << r.failure;
        if (!r.returned) ++failed_calls_;
        if (edx != nullptr) *edx = r.edx;
        return r.eax;
    }
    // One failed call or ten wrong results end a test's loops, which keeps a broken routine from
    // printing thousands of failures.
    bool stop() const { return failed_calls_ > 0 || mismatches_ >= 10; }
    void mismatch() { ++mismatches_; }

    // A normal single with its biased exponent in [low, high] and either sign.
    float random_single(int low, int high) {
        std::uniform_int_distribution<int> exponent(low, high);
        // Sign in bit 31, exponent in bits 23 to 30, fraction in the low 23.
        return float_of((engine_() & 1) << 31 | static_cast<uint32_t>(exponent(engine_)) << 23 |
                        (engine_() & 0x7FFFFF));
    }
    uint32_t raw() { return engine_(); }

    static Program* program_;
    std::unique_ptr<Emulated386> machine_;
    // The fixed seed and a new fixture for each test make a failing draw come up again on the next
    // run.
    std::mt19937 engine_{20261224};
    int failed_calls_ = 0;
    int mismatches_ = 0;
};

Program* EmulatedHelpers::program_ = nullptr;

constexpr int draws = 20'000;

// A routine, the same operation done by this machine, and the biased exponents its random operands
// are drawn from.
struct BinaryCase {
    const char* routine;
    float (*hard)(float, float);
    int low_exponent, high_exponent;
};

// The ranges keep random results clear of overflow and subnormals. For products the exponent runs
// from 70 + 70 - 127 = 13 to 180 + 180 - 127 + 1 = 234, within the normal 1 to 254.
const BinaryCase binary_cases[] = {
    {"__addsf3", [](float a, float b) { return a + b; }, 100, 160},
    {"__subsf3", [](float a, float b) { return a - b; }, 100, 160},
    {"__mulsf3", [](float a, float b) { return a * b; }, 70, 180},
    {"__divsf3", [](float a, float b) { return a / b; }, 70, 180},
};

TEST_F(EmulatedHelpers, ArithmeticGivesTheHardwareBits) {
    // Some of these meet in rounding ties: 16777216 + 1 lies halfway between two singles and goes
    // to the even one, 16777216, as 1 + 0x1p-24 goes to 1.
    const float edges[] = {0.0f, -0.0f, 1.0f, -1.0f, 63.0f, 100.0f, 12582912.0f, 0x1p-24f, 16777216.0f};
    for (const BinaryCase& c : binary_cases) {
        std::vector<std::pair<float, float>> operands;
        for (float a : edges)
            for (float b : edges)
                if (b != 0.0f || std::string(c.routine) != "__divsf3") operands.emplace_back(a, b);
        for (int i = 0; i < draws; ++i) {
            float a = random_single(c.low_exponent, c.high_exponent),
                  b = random_single(c.low_exponent, c.high_exponent);
            if (raw() % 8 == 0) b = a;  // equal magnitudes: exact cancellation, or a doubling
            if (raw() % 8 == 0) b = -b;
            operands.emplace_back(a, b);
        }
        for (auto [a, b] : operands) {
            // Both operands go on the stack, so EAX is just 0.
            uint32_t got = call(c.routine, 0, {bits_of(a), bits_of(b)});
            if (stop()) return;
            if (got != bits_of(c.hard(a, b))) {
                mismatch();
                ADD_FAILURE() << c.routine << "(" << std::hexfloat << a << ", " << b << "): " << float_of(got)
                              << ", hardware " << c.hard(a, b);
            }
        }
    }
}

TEST_F(EmulatedHelpers, TheClockDivisionGivesTheHardwareBits) {
    // Every 13th reading of a day: hundredths over 100, as the intro divides them.
    for (int32_t n = 0; n < 24 * 60 * 60 * 100 && !stop(); n += 13) {
        float hard = static_cast<float>(n) / 100.0f;
        uint32_t got = call("__divsf3", 0, {bits_of(static_cast<float>(n)), bits_of(100.0f)});
        if (got != bits_of(hard)) {
            mismatch();
            ADD_FAILURE() << n << " / 100: " << std::hexfloat << float_of(got) << ", hardware " << hard;
        }
    }
}

TEST_F(EmulatedHelpers, ConversionsGiveTheHardwareValues) {
    std::vector<int32_t> integers = {0, 1, -1, 14, 16777215, 16777217, -16777217, INT32_MAX, INT32_MIN, INT32_MIN + 1};
    // The shift by 0 to 31 spreads the draws over all magnitudes; unshifted, nearly all would be
    // large.
    for (int i = 0; i < draws; ++i) integers.push_back(static_cast<int32_t>(raw()) >> (raw() % 32));
    for (int32_t i : integers) {
        uint32_t got = call("__floatsisf", static_cast<uint32_t>(i), {});
        if (stop()) return;
        if (got != bits_of(static_cast<float>(i))) mismatch(), ADD_FAILURE() << "__floatsisf(" << i << ")";
        // The same 32 bits read as unsigned: -1 becomes 4294967295, which rounds to 4294967296.
        auto u = static_cast<uint32_t>(i);
        got = call("__floatunsisf", u, {});
        if (got != bits_of(static_cast<float>(u))) mismatch(), ADD_FAILURE() << "__floatunsisf(" << u << ")";
    }
    // Values around the truncation toward zero: 0.99999994 must give 0 and 13.99999 must give 13.
    // 2147483520 is the largest single below 2^31.
    std::vector<float> singles = {0.0f, -0.0f, 0.5f, -0.5f, 0.99999994f, 1.0f, -1.0f, 13.99999f, 2147483520.0f};
    // Exponent 157 stops just short of 2^31, so the cast below is always defined; exponent 0 adds
    // zeros and subnormals.
    for (int i = 0; i < draws; ++i) singles.push_back(random_single(0, 157));
    for (float f : singles) {
        auto got = static_cast<int32_t>(call("__fixsfsi", 0, {bits_of(f)}));
        if (stop()) return;
        if (got != static_cast<int32_t>(f))
            mismatch(), ADD_FAILURE() << "__fixsfsi(" << std::hexfloat << f << "): " << got;
    }
}

TEST_F(EmulatedHelpers, ComparisonsGiveTheHardwareOrder) {
    // The zeros differ in bits yet must compare equal.
    std::vector<std::pair<float, float>> pairs = {{0.0f, -0.0f},  {-0.0f, 0.0f},  {-1.0f, 0.0f}, {500.0f, 501.0f},
                                                  {63.0f, 63.0f}, {64.0f, 63.0f}, {-1.0f, -0.0f}};
    for (int i = 0; i < draws; ++i) {
        // Of every eight pairs two are equal, one is a and -a, and five are drawn apart. Exponents
        // 1 to 254 leave out infinities and NaNs, so each pair has an order.
        float a = random_single(1, 254), b = i % 4 == 0 ? a : random_single(1, 254);
        if (i % 8 == 1) b = -a;
        pairs.emplace_back(a, b);
    }
    // Each routine answers with the sign of a - b for what g++ asks of it.
    const char* routines[] = {"__cmpsf2", "__eqsf2", "__nesf2", "__ltsf2", "__lesf2", "__gtsf2", "__gesf2"};
    for (auto [a, b] : pairs) {
        int expected = (a > b) - (a < b);
        for (const char* routine : routines) {
            auto got = static_cast<int32_t>(call(routine, 0, {bits_of(a), bits_of(b)}));
            if (stop()) return;
            // Only the sign counts: any positive number passes for a > b.
            if ((got > 0) - (got < 0) != expected)
                mismatch(), ADD_FAILURE() << routine << "(" << a << ", " << b << "): " << got;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Takes GoogleTest's own flags out of argv, so the count below sees just the program path.
    testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program ELF>\n", argv[0]);
        return 2;
    }
    // Set before the tests run, because SetUpTestSuite reads it.
    elf_path = argv[1];
    return RUN_ALL_TESTS();
}
