#include "base/read_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using lxtest::TempDir;

void write_file(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Sizes around the buffer's first allocation and its growth, with bytes that text reads mangle.
TEST(ReadFile, ReadsEveryByteOfFilesOfAnySize) {
    TempDir temp;
    for (size_t size : {size_t{0}, size_t{1}, size_t{4095}, size_t{4096}, size_t{4097}, size_t{200'003}}) {
        SCOPED_TRACE(size);
        std::string content(size, '\0');
        for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
        if (size > 2) content[1] = '\r', content[2] = '\n';
        const fs::path path = temp.path() / ("file" + std::to_string(size));
        write_file(path, content);
        EXPECT_EQ(lxbase::read_text_file(path), content);
        EXPECT_EQ(lxbase::read_file(path), std::vector<uint8_t>(content.begin(), content.end()));
    }
}

// Files under /proc report a size of zero but are not empty; the mappings list of a test program
// is larger than the first buffer, so the buffer has to grow.
TEST(ReadFile, ReadsFilesThatReportNoSize) {
    EXPECT_NE(lxbase::read_text_file("/proc/self/status").find("Pid:"), std::string::npos);
    const std::string mappings = lxbase::read_text_file("/proc/self/smaps");
    EXPECT_GT(mappings.size(), 4096u);
    EXPECT_EQ(mappings.back(), '\n');
}

TEST(ReadFile, FailuresNameThePathAndTheReason) {
    TempDir temp;
    struct Case {
        fs::path path;
        int error;
    };
    for (const Case& c : {Case{temp.path() / "missing.bin", ENOENT}, Case{temp.path(), EISDIR}}) {
        SCOPED_TRACE(c.path.string());
        for (bool as_text : {false, true}) {
            try {
                if (as_text) {
                    lxbase::read_text_file(c.path);
                } else {
                    lxbase::read_file(c.path);
                }
                ADD_FAILURE() << "read without an error";
            } catch (const fs::filesystem_error& error) {
                EXPECT_EQ(error.path1(), c.path);
                EXPECT_EQ(error.code().value(), c.error);
            }
        }
    }
}

}  // namespace
