#include "base/atomic_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using lxtest::TempDir;

std::vector<uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

TEST(AtomicFileTest, AtomicWriteReplacesAndCleansUp) {
    TempDir temp;
    const fs::path target = temp.path() / "file.bin";
    lxbase::write_file_atomically(target, bytes_of("first"));
    EXPECT_EQ(read_file(target), bytes_of("first"));

    // A stale temporary file from a cut-off write is replaced, not appended to.
    write_file(lxbase::temporary_path_for(target), bytes_of("stale and longer than the new content"));
    lxbase::write_file_atomically(target, bytes_of("second"));
    EXPECT_EQ(read_file(target), bytes_of("second"));
    EXPECT_FALSE(fs::exists(lxbase::temporary_path_for(target)));

    // Something else under the temporary name is left alone and the target keeps its content.
    fs::create_directory(lxbase::temporary_path_for(target));
    EXPECT_THROW(lxbase::write_file_atomically(target, bytes_of("third")), fs::filesystem_error);
    EXPECT_EQ(read_file(target), bytes_of("second"));
    EXPECT_TRUE(fs::is_directory(lxbase::temporary_path_for(target)));
    fs::remove(lxbase::temporary_path_for(target));

    // A planted link under the temporary name is never written through.
    const fs::path victim = temp.path() / "victim";
    write_file(victim, bytes_of("victim"));
    fs::create_symlink(victim, lxbase::temporary_path_for(target));
    lxbase::write_file_atomically(target, bytes_of("fourth"));
    EXPECT_EQ(read_file(target), bytes_of("fourth"));
    EXPECT_EQ(read_file(victim), bytes_of("victim"));
}

TEST(AtomicFileTest, PiecesAreWrittenInOrder) {
    TempDir temp;
    const fs::path target = temp.path() / "pieces.bin";
    // More pieces than one gathered write takes, empty ones among them (at the start, in runs and
    // at the end), and one large piece that a single write may cut short.
    std::vector<std::vector<uint8_t>> parts(1);
    for (size_t i = 0; i < 3000; ++i) {
        parts.push_back(i % 7 == 0 ? std::vector<uint8_t>{} : std::vector<uint8_t>(i % 13, static_cast<uint8_t>(i)));
    }
    parts.emplace_back(std::vector<uint8_t>(8 << 20, 0x5a));
    parts.emplace_back();
    std::vector<std::span<const uint8_t>> pieces;
    std::vector<uint8_t> joined;
    for (const auto& part : parts) {
        pieces.emplace_back(part);
        joined.insert(joined.end(), part.begin(), part.end());
    }
    lxbase::write_file_atomically(target, pieces);
    EXPECT_EQ(read_file(target), joined);
    lxbase::write_file_atomically(target, std::span<const std::span<const uint8_t>>{});
    EXPECT_EQ(fs::file_size(target), 0u);
    EXPECT_FALSE(fs::exists(lxbase::temporary_path_for(target)));
}

TEST(AtomicFileTest, PreservedFileKeepsTheOldContentWhenTheSourceIsReplaced) {
    TempDir temp;
    const fs::path source = temp.path() / "game.nds";
    const fs::path kept = temp.path() / "kept.bin";
    write_file(source, bytes_of("old content"));
    write_file(kept, bytes_of("an older backup"));
    lxbase::preserve_file_as(source, kept);
    EXPECT_EQ(read_file(kept), bytes_of("old content"));
    EXPECT_FALSE(fs::exists(lxbase::temporary_path_for(kept)));

    lxbase::write_file_atomically(source, bytes_of("new content"));
    EXPECT_EQ(read_file(kept), bytes_of("old content"));
    EXPECT_EQ(read_file(source), bytes_of("new content"));

    // Kept but never replaced (a save that failed after this step): both names are one file, and
    // moving one over the other must still leave one name only.
    lxbase::preserve_file_as(source, kept);
    lxbase::move_file_over(kept, source);
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_EQ(read_file(source), bytes_of("new content"));
}

TEST(AtomicFileTest, PreservingAcrossFileSystemsCopies) {
    TempDir temp;
    const fs::path other_device = "/dev/shm";
    struct stat here {
    }, there{};
    if (::stat(temp.path().c_str(), &here) != 0 || ::stat(other_device.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev) {
        GTEST_SKIP() << "no second file system to copy across";
    }
    const fs::path source = other_device / ("lanternox-preserve-" + std::to_string(::getpid()));
    write_file(source, bytes_of("across"));
    const fs::path kept = temp.path() / "kept.bin";
    lxbase::preserve_file_as(source, kept);
    fs::remove(source);
    EXPECT_EQ(read_file(kept), bytes_of("across"));
}

TEST(AtomicFileTest, CopyAndMove) {
    TempDir temp;
    const fs::path source = temp.path() / "source.bin";
    std::vector<uint8_t> big(3 << 20);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
    write_file(source, big);

    const fs::path copy = temp.path() / "copy.bin";
    write_file(copy, bytes_of("old"));
    lxbase::copy_file_atomically(source, copy);
    EXPECT_EQ(read_file(copy), big);
    EXPECT_EQ(read_file(source), big);

    const fs::path moved = temp.path() / "moved.bin";
    lxbase::move_file_over(copy, moved);
    EXPECT_EQ(read_file(moved), big);
    EXPECT_FALSE(fs::exists(copy));

    EXPECT_THROW(lxbase::copy_file_atomically(temp.path() / "missing", copy), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(copy));
    lxbase::remove_file_durably(temp.path() / "missing");  // nothing to remove is no failure
}

TEST(AtomicFileTest, TextWritesAndPermissionsOfNewAndExistingFiles) {
    TempDir temp;
    const fs::path fresh = temp.path() / "settings.ini";
    const auto owner_only = fs::perms::owner_read | fs::perms::owner_write;
    lxbase::write_file_atomically(fresh, std::string_view("[general]\n"), owner_only);
    EXPECT_EQ(read_file(fresh), bytes_of("[general]\n"));
    EXPECT_EQ(fs::status(fresh).permissions(), owner_only);

    // An existing file keeps its own bits whatever a new one would get.
    const fs::path existing = temp.path() / "shared.json";
    write_file(existing, bytes_of("{}"));
    const auto shared = owner_only | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(existing, shared);
    lxbase::write_file_atomically(existing, std::string_view("{\"1\": 4}"), owner_only);
    EXPECT_EQ(read_file(existing), bytes_of("{\"1\": 4}"));
    EXPECT_EQ(fs::status(existing).permissions(), shared);

    // Writing through a link replaces the file it points to and leaves the link.
    const fs::path link = temp.path() / "link.ini";
    fs::create_symlink(fresh, link);
    lxbase::write_file_atomically(link, std::string_view("through the link"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(fresh), bytes_of("through the link"));

    // A missing folder is an operating-system error, and nothing is left behind.
    EXPECT_THROW(lxbase::write_file_atomically(temp.path() / "missing" / "file", std::string_view("x")),
                 fs::filesystem_error);
    EXPECT_FALSE(fs::exists(temp.path() / "missing"));
}

}  // namespace
