/*
 * Tests assemble_arm, which turns an AsmJob (source, load address, symbols, in-memory include
 * files, size limit) into an AsmResult of code bytes and warnings, or throws AsmError,
 * AsmSizeError, UserValueError or Error. The cases cover instruction encoding, how assembler
 * messages are parsed back to lines, refusal of unsafe names, of reads of files outside the job,
 * and of sections other than text, and size limits. FakeTools fills a temporary folder with shell
 * scripts named after the three toolchain programs and returns an ArmToolchain pointing at it, so
 * tests can simulate a hanging or misbehaving assembler. run_program is also tested directly when
 * its child cannot be waited for.
 */
#include "lanternox_files/asm/arm_assembler.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "lanternox_files/asm/external_program.h"

namespace lanternox_files {
namespace {

using Bytes = std::vector<uint8_t>;

// Expected bytes are the instruction word in little-endian order, so the top byte of each word
// comes last.
TEST(ArmAssembler, AssemblesAtTheAddressWithSymbolsAndIncludes) {
    struct Case {
        const char* name;
        AsmJob job;
        Bytes expected;
    };
    const std::vector<Case> cases = {
        {"immediate", {.source = "mov r0, #0x800"}, {0x02, 0x0b, 0xa0, 0xe3}},
        // A branch encodes its distance from the place it is linked at, less 8, in words:
        // (0x878 - 8) / 4 and (0x02001000 - 0x02000100 - 8) / 4.
        {"branch at 0", {.source = "b 0x878"}, {0x1c, 0x02, 0x00, 0xea}},
        {"call from the load address",
         {.source = "bl 0x02001000", .address = 0x02000100},
         {0xbe, 0x03, 0x00, 0xeb}},
        {"symbol", {.source = "mov r1, #VALUE", .symbols = {{"VALUE", 5}}}, {0x05, 0x10, 0xa0, 0xe3}},
        {"include",
         {.source = ".include \"text.inc\"\n", .includes = {{"text.inc", ".ascii \"ab\"\n.byte 0, 0\n"}}},
         {'a', 'b', 0, 0}},
        {"nothing", {.source = "@ only a comment"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AsmResult result = assemble_arm(c.job);
        EXPECT_EQ(result.code, c.expected);
        EXPECT_TRUE(result.warnings.empty());
    }
}

TEST(ArmAssembler, ErrorsNameTheirLineAndWarningsComeBack) {
    try {
        // The source is reported as code.s, so errors carry that name, the line number and the
        // text of the offending line.
        assemble_arm({.source = "mov r0, #1\nfoo r1\n"});
        FAIL() << "a bad opcode assembled";
    } catch (const AsmError& e) {
        EXPECT_EQ(std::string(e.what()), "code.s:2: Error: bad instruction `foo r1'");
        ASSERT_EQ(e.errors.size(), 1u);
        EXPECT_EQ(e.errors[0].line, 2);
        EXPECT_EQ(e.errors[0].source_line, "foo r1");
    }
    // A .warning directive does not stop assembly: the code comes back together with the parsed
    // warning.
    AsmResult result = assemble_arm({.source = "mov r0, #1\n.warning \"careful\"\n"});
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_EQ(result.warnings[0].file, "code.s");
    EXPECT_EQ(result.warnings[0].line, 2);
    EXPECT_EQ(result.warnings[0].message, "careful");
    EXPECT_EQ(result.warnings[0].source_line, ".warning \"careful\"");
    EXPECT_EQ(result.code, (Bytes{0x01, 0x00, 0xa0, 0xe3}));
}

TEST(ArmAssembler, RefusesUnsafeNamesBeforeRunningAnything) {
    // A symbol name containing '=' and spaces is refused with Error.
    EXPECT_THROW(assemble_arm({.source = "nop", .symbols = {{"A=1 --x", 1}}}), Error);
    // An include name that climbs to a parent folder is refused.
    EXPECT_THROW(assemble_arm({.source = "nop", .includes = {{"../x.inc", ""}}}), Error);
    // An input may not stand in for what the tools write, such as the list of the files read.
    EXPECT_THROW(assemble_arm({.source = "nop", .includes = {{"code.d", "code.o: code.s\n"}}}), Error);
}

// The secret file lives in its own temporary folder, outside anything the job supplies.
TEST(ArmAssembler, ASourceReadsNoFileOfTheComputerButItsOwn) {
    TemporaryFolder host("lanternox-host");
    const auto secret = host.path() / "secret.inc";
    std::ofstream(secret) << ".word 0x5ec12e7\n";
    const std::string path = secret.string();
    // From the assembler's own folder, a sibling in the same temporary folder.
    const std::string relative = "../" + host.path().filename().string() + "/secret.inc";
    struct Case {
        const char* what;
        std::string source;
        std::string named;
    };
    const std::vector<Case> cases = {
        {"incbin", "nop\n.incbin \"" + path + "\"\n", path},
        {"include", ".include \"" + path + "\"\n", path},
        {"from the parent folder", ".incbin \"" + relative + "\"\n", relative},
        // A line marker reads like a comment but ends at the separator.
        {"after a line marker", "# 3 \"x\" ; .incbin \"" + path + "\"\n", path},
        {"after a character constant", "mov r0, #'@ ; .incbin \"" + path + "\"\n", path},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            assemble_arm({.source = c.source});
            ADD_FAILURE() << "assembled";
        } catch (const AsmError& e) {
            // The refusal must name the path exactly as the source wrote it.
            EXPECT_NE(std::string(e.what()).find("reads the file '" + c.named + "'"), std::string::npos) << e.what();
        }
    }
    // The files given with the source are its own.
    const AsmResult own = assemble_arm({.source = ".incbin \"data.bin\"\n.include \"more.inc\"\n",
                                        .includes = {{"data.bin", "\x05\x06\x07\x08"}, {"more.inc", ".word 9\n"}}});
    // .incbin copies data.bin's four bytes, then .word 9 adds 9, 0, 0, 0 in little-endian order.
    EXPECT_EQ(own.code, (Bytes{5, 6, 7, 8, 9, 0, 0, 0}));
}

TEST(ArmAssembler, OnlyTheTextSectionIsCodeAndAnyOtherIsRefusedByName) {
    struct Case {
        const char* what;
        std::string source;
        const char* refused;  // the section the refusal names; null: accepted
        Bytes code;
    };
    const std::vector<Case> cases = {
        {".text and a part of it", "mov r0, #1\n.section .text.more, \"ax\"\n.word 2\n", nullptr,
         {0x01, 0x00, 0xa0, 0xe3, 0x02, 0x00, 0x00, 0x00}},
        // The literal would point at text that is not written.
        {".data", "ldr r0, =msg\nbx lr\n.data\nmsg: .asciz \"hello\"\n", ".data", {}},
        {".rodata", "mov r0, #1\n.section .rodata\n.word 5\n", ".rodata", {}},
        {".bss", "mov r0, #1\n.bss\n.space 4\n", ".bss", {}},
        {"a section of its own", "mov r0, #1\n.section .mine, \"a\"\n.byte 1\n", ".mine", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            const AsmResult result = assemble_arm({.source = c.source});
            // Reaching this point means the case was accepted, so it must be one with no refused
            // section.
            EXPECT_EQ(c.refused, nullptr) << "accepted";
            EXPECT_EQ(result.code, c.code);
        } catch (const AsmError& e) {
            // ASSERT ends the whole test here if a case meant to be accepted is refused.
            ASSERT_NE(c.refused, nullptr) << e.what();
            EXPECT_NE(std::string(e.what()).find(std::string("the section ") + c.refused), std::string::npos)
                << e.what();
        }
    }
}

TEST(ArmAssembler, CodeLargerThanItsRoomIsRefused) {
    struct Case {
        const char* what;
        std::string source;
        size_t room;
        bool fits;
    };
    const std::vector<Case> cases = {
        {"exactly its room", "mov r0, #1\nmov r0, #2\n", 8, true},
        {"a word more", "mov r0, #1\nmov r0, #2\n", 4, false},
        {"more than the console's memory", ".space 0x800000\n", ASM_MAX_CODE_SIZE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // Fitting cases are chosen so that the code size equals the room exactly.
            EXPECT_EQ(assemble_arm({.source = c.source, .max_size = c.room}).code.size(), c.room);
            EXPECT_TRUE(c.fits);
        } catch (const AsmSizeError& e) {
            EXPECT_FALSE(c.fits);
            // The size error reports the limit it was given and a size above it.
            EXPECT_EQ(e.limit, c.room);
            EXPECT_GT(e.size, c.room);
        }
    }
}

// A folder holding stand-ins for the three tools.
class FakeTools {
public:
    explicit FakeTools(const std::string& as_script) : folder("lanternox-fake-asm") {
        write("arm-none-eabi-as", as_script);
        write("arm-none-eabi-ld", "#!/bin/sh\nexit 0\n");
        write("arm-none-eabi-objcopy", "#!/bin/sh\nexit 0\n");
    }
    ArmToolchain tools(std::chrono::milliseconds limit) const { return {.tool_dir = folder.path(), .time_limit = limit}; }

private:
    void write(const std::string& name, const std::string& text) {
        auto path = folder.path() / name;
        // The temporary stream is flushed and closed at the end of this statement, before chmod
        // makes the script executable.
        std::ofstream(path) << text;
        ::chmod(path.c_str(), 0755);
    }
    TemporaryFolder folder;
};

TEST(ArmAssembler, AHangingAssemblerIsStoppedAtTheLimit) {
    // The script's own child keeps the pipes open: the whole process group must go.
    FakeTools fake("#!/bin/sh\nsleep 30\n");
    try {
        assemble_arm({.source = "nop"}, fake.tools(std::chrono::milliseconds(300)));
        FAIL() << "the hanging assembler gave a result";
    } catch (const AsmError&) {
        FAIL() << "a hang is no fault of the source";
    } catch (const Error& e) {
        // The message names the tool and the limit in milliseconds.
        EXPECT_EQ(std::string(e.what()), "arm-none-eabi-as did not finish within 300 ms and was stopped.");
    }
}

TEST(ArmAssembler, AnAssemblerThatListsNoFilesReadGivesNoCode) {
    // This assembler exits successfully but writes nothing, so there is no list of the files it
    // read.
    FakeTools fake("#!/bin/sh\nexit 0\n");
    try {
        assemble_arm({.source = "nop"}, fake.tools(std::chrono::milliseconds(5000)));
        FAIL() << "code without knowing what was read";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot tell which files the assembler read.");
    }
}

TEST(ExternalProgram, AChildThatCannotBeWaitedForEndsTheRunWithAFailure) {
    // With SIGCHLD ignored the system reaps the child itself, and every wait for it fails.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &previous), 0);
    // The destructor restores the previous SIGCHLD disposition even when FAIL returns early, so
    // later tests are not affected.
    struct Restore {
        struct sigaction& action;
        ~Restore() { ::sigaction(SIGCHLD, &action, nullptr); }
    } restore{previous};
    TemporaryFolder folder("lanternox-run");
    try {
        // Runs `true` in the folder with a 2-second limit. Its exit status cannot be collected
        // because the system has already reaped it.
        run_program({"true"}, folder.path(), std::chrono::milliseconds(2000));
        FAIL() << "a result without the program's status";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot wait for true"), std::string::npos) << e.what();
    }
}

TEST(ArmAssembler, MissingToolsAreAUserError) {
    TemporaryFolder empty("lanternox-no-asm");
    try {
        // An empty tool folder means no assembler can be found, which is reported as a
        // UserValueError naming it.
        assemble_arm({.source = "nop"}, {.tool_dir = empty.path()});
        FAIL();
    } catch (const UserValueError& e) {
        EXPECT_NE(std::string(e.what()).find("arm-none-eabi-as"), std::string::npos) << e.what();
    }
}

TEST(ArmAssembler, ParsesOnlyWellFormedMessageLines) {
    // Only "file:line: Kind: text" lines count, and the text keeps any later colons. The header
    // line, a line with no number and a non-numeric line are all dropped.
    AsmMessages m = parse_asm_messages(
        "code.s: Assembler messages:\n"
        "code.s:12: Error: bad thing: really\n"
        "inc/a.inc:3: Warning: odd\n"
        "weird: Error: no line\n"
        "x:y: Warning: no number\n");
    ASSERT_EQ(m.errors.size(), 1u);
    EXPECT_EQ(m.errors[0].file, "code.s");
    EXPECT_EQ(m.errors[0].line, 12);
    EXPECT_EQ(m.errors[0].message, "bad thing: really");
    ASSERT_EQ(m.warnings.size(), 1u);
    EXPECT_EQ(m.warnings[0].file, "inc/a.inc");
}

}  // namespace
}  // namespace lanternox_files
