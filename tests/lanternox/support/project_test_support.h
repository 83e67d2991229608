/*
 * Helpers for driving a ROM project's open and save from tests. The demo ROM is built once, with a
 * folder of three text files and one SIR0-wrapped file. `TextHandler` writes the encoding option
 * in front of the text, so saved bytes show which options a save used. `open_and_wait` and
 * `save_and_wait` reset a `TestHost`, start the operation, and run the main loop until one of the
 * host's completion callbacks has counted. Call `use_private_config_dir` before opening so
 * settings and logs go to a temporary folder kept for the whole process.
 */
#pragma once

#include <glib.h>
#include <glibmm/main.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/main_loop_marks.h"
#include "support/temp_dir.h"
#include "demo_rom.h"
#include "lanternox/core/project/backup_restore.h"
#include "lanternox/core/project/project_host.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox_files/core/handler.h"
#include "lanternox_files/core/project_file_manager.h"
#include "lanternox_files/sir0/sir0_handler.h"
#include "lanternox_files/sir0/sir0_serializable.h"
#include "nds/rom.h"

namespace lanternox_test {

namespace fs = std::filesystem;

// A text file: its model remembers the encoding option it was read with, and serialising writes
// "[<encoding>]" before the text, so the bytes a save writes tell which options it used.
class TextModel : public lanternox_files::Model {
public:
    // The file's bytes exactly as read, with no prefix added.
    std::string text;
    // The encoding option the model was read with, or "none" when the options held none.
    std::string read_with;
    std::string to_string() const override { return "TextModel<" + text + ">"; }
    std::unique_ptr<lanternox_files::Model> clone() const override { return std::make_unique<TextModel>(*this); }
};

class TextHandler : public lanternox_files::TypedHandler<TextModel> {
public:
    const char* name() const override { return "TEXT"; }
    std::shared_ptr<lanternox_files::Model> deserialize_model(
        std::span<const uint8_t> data, const lanternox_files::HandlerOptions& options) const override {
        auto model = std::make_shared<TextModel>();
        // Copies the bytes byte for byte; there is no decoding, whatever encoding option is set.
        model->text.assign(data.begin(), data.end());
        model->read_with = options.string_encoding.value_or("none");
        return model;
    }
    std::vector<uint8_t> serialize_model(const lanternox_files::Model& model,
                                         const lanternox_files::HandlerOptions& options) const override {
        // This is a reference cast, so any model that is not a `TextModel` throws `std::bad_cast`
        // here.
        const auto& text_model = dynamic_cast<const TextModel&>(model);
        // Example: the text "same" saved with no encoding option gives the 10 bytes "[none]same".
        std::string out = "[" + options.string_encoding.value_or("none") + "]" + text_model.text;
        return {out.begin(), out.end()};
    }
};

// A single instance shared by every test in the program.
inline const TextHandler TEXT_HANDLER;

// A model kept inside a SIR0 wrapper: a length word, then the text.
class WrappedText : public lanternox_files::Sir0Serializable {
public:
    std::string text;
    std::string to_string() const override { return "WrappedText<" + text + ">"; }
    std::unique_ptr<lanternox_files::Model> clone() const override { return std::make_unique<WrappedText>(*this); }
    lanternox_files::Sir0Parts sir0_serialize_parts() const override {
        lanternox_files::Sir0Parts parts;
        const auto size = static_cast<uint32_t>(text.size());
        // Writes the length low byte first; for "inside" the word is 06 00 00 00.
        for (int shift = 0; shift < 32; shift += 8) parts.content.push_back(static_cast<uint8_t>(size >> shift));
        parts.content.insert(parts.content.end(), text.begin(), text.end());
        return parts;
    }
    static std::shared_ptr<WrappedText> sir0_unwrap(std::span<const uint8_t> content, uint32_t data_pointer) {
        // The 64-bit `4ull` keeps `data_pointer + 4` from wrapping when `data_pointer` is near the
        // 32-bit limit.
        if (content.size() < data_pointer + 4ull) throw std::runtime_error("WrappedText: too short");
        uint32_t size = 0;
        for (int i = 0; i < 4; ++i) size |= static_cast<uint32_t>(content[data_pointer + i]) << (8 * i);
        // The check above guarantees the subtraction cannot go below zero. Comparing the remaining
        // bytes with `size`, instead of adding `size` to the offset, also avoids overflow.
        if (content.size() - data_pointer - 4 < size) throw std::runtime_error("WrappedText: text runs past the end");
        auto model = std::make_shared<WrappedText>();
        // Copies exactly `size` bytes that start just after the length word.
        model->text.assign(content.begin() + data_pointer + 4, content.begin() + data_pointer + 4 + size);
        return model;
    }
};

inline std::vector<uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

inline std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    // The buffer is sized from the file system before the read, so a short read leaves the stream
    // failed and the check below throws.
    std::vector<uint8_t> bytes(fs::file_size(path));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

inline void write_file(const fs::path& path, std::span<const uint8_t> bytes) {
    // `trunc` makes sure a shorter write leaves no tail of the old content.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

using lxtest::TempDir;

// Keeps the settings and the log of a run away from the user's configuration.
inline void use_private_config_dir() {
    // Static, so the folder is made on the first call and lives until exit; later calls point the
    // variable at the same folder.
    static TempDir config;
    ::setenv(lanternox_files::CONFIG_DIR_ENV_VAR, config.path().c_str(), 1);
}

// Records what the project reports, as the main window would receive it.
class TestHost : public lanternox::ProjectHost {
public:
    // There is no window, so anything that needs a parent gets null.
    Gtk::Window* window() override { return nullptr; }
    void load_view_main_list(const lanternox::ItemTreeEntryRef&) override { ++views_opened; }
    // Each completion callback adds to `completions`, which the wait helpers poll.
    void on_file_opened() override {
        opened = true;
        ++completions;
    }
    void on_file_opened_error(std::exception_ptr exception) override {
        error = exception;
        ++completions;
    }
    void on_file_saved() override {
        saved = true;
        ++completions;
    }
    void on_file_saved_error(std::exception_ptr exception) override {
        error = exception;
        ++completions;
    }
    // Records every question asked. It answers with the question's own default when
    // `answer_with_default` is set, and with `backup_response` otherwise.
    int ask_backup_restore(const lanternox::BackupQuestion& question) override {
        questions.push_back(question);
        if (answer_with_default) return lanternox::backup_default_response(question);
        return backup_response;
    }

    // Clears only the outcome of one operation; `views_opened`, `questions` and the answer
    // settings carry over between calls.
    void reset() {
        opened = saved = false;
        error = nullptr;
        completions = 0;
    }
    // Rethrows the stored exception to read its message; gives an empty string when nothing
    // failed.
    std::string error_message() const {
        if (!error) return {};
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "<unknown>";
        }
    }

    bool opened = false;
    bool saved = false;
    std::exception_ptr error;
    int completions = 0;
    int views_opened = 0;
    int backup_response = lanternox::BACKUP_RESPONSE_LOAD_AS_IS;
    // Answer as Enter would: with the question's default.
    bool answer_with_default = false;
    std::vector<lanternox::BackupQuestion> questions;
};

// Paths inside the ROM's TEST folder, created by `demo_rom_bytes`.
inline constexpr const char* FILE_A = "TEST/a.txt";
inline constexpr const char* FILE_B = "TEST/b.txt";
inline constexpr const char* FILE_C = "TEST/c.txt";
inline constexpr const char* FILE_WRAPPED = "TEST/wrapped.bin";

// The small demo ROM with a folder of text files; two of them hold the same text, so their models
// are equal in content and differ only in identity.
inline const std::vector<uint8_t>& demo_rom_bytes() {
    // Built on the first call only; every later call returns these same bytes.
    static const std::vector<uint8_t> bytes = [] {
        nds::Rom rom = lanternox_demo::build_demo_rom({.small = true});
        rom.create_folder("TEST");
        rom.create_file(FILE_A, bytes_of("same"));
        rom.create_file(FILE_B, bytes_of("same"));
        rom.create_file(FILE_C, bytes_of("other"));
        WrappedText wrapped;
        wrapped.text = "inside";
        const auto& sir0 = lanternox_files::FileType::SIR0;
        // Stores the SIR0 serialisation of the wrapped model, so opening this file goes through
        // `WrappedText::sir0_unwrap`.
        rom.create_file(FILE_WRAPPED, sir0.serialize(*sir0.wrap_obj(wrapped)));
        return rom.save();
    }();
    return bytes;
}

// Opens `rom_path` as the main window does and waits for the completion call. Answers false when
// the open was cancelled at the backup question.
inline bool open_and_wait(const fs::path& rom_path, TestHost& host) {
    host.reset();
    // When open answers false, no completion callback will follow, so there is nothing to wait
    // for.
    if (!lanternox::RomProject::open(rom_path, host)) return false;
    // Throws when no completion callback ran within the bound passed to `iterate_until`.
    if (!lxtest::iterate_until([&] { return host.completions > 0; }, 60)) throw std::runtime_error("open never completed");
    // Runs whatever the completion queued, so the test sees the state after it.
    lxtest::drain_main_loop();
    return true;
}

inline void save_and_wait(lanternox::RomProject& project, TestHost& host) {
    host.reset();
    // Reports through `host`, whose counters were just reset.
    project.save(&host);
    if (!lxtest::iterate_until([&] { return host.completions > 0; }, 60)) throw std::runtime_error("save never completed");
    lxtest::drain_main_loop();
}

}  // namespace lanternox_test
