#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace nds {

// Failures of the container. StructureError is the "cannot decode this image" error: the header
// or one of its tables is malformed. The others are lookup and update errors on a valid image.
class RomError : public lxbase::Error {
public:
    using lxbase::Error::Error;
};
class StructureError : public lxbase::FormatError {
public:
    explicit StructureError(const std::string& message) : lxbase::FormatError("NDS", message) {}
};
// A DSi-enhanced or DSi-only image (header unit code other than 0): its DSi part would be lost
// on writing, so it is refused when opened. A StructureError, so openers treat it like any
// image they cannot take; the message says what it is.
class UnsupportedImageError : public StructureError {
public:
    using StructureError::StructureError;
};
// An edit of a binary that is stored compressed (an overlay whose table flags have the
// compressed bit, or an ARM9 binary whose module parameters give a compressed end). Refused
// until the editor decompresses binaries: writing changed bytes with the old flags would leave
// the game loading garbage.
class CompressedBinaryError : public RomError {
public:
    using RomError::RomError;
};
class FileNotFoundError : public RomError {
public:
    using RomError::RomError;
};
class FileExistsError : public RomError {
public:
    using RomError::RomError;
};
// A header text that is not ASCII or longer than its field.
class HeaderFieldError : public RomError {
public:
    using RomError::RomError;
};

// One entry of the ARM9 or ARM7 overlay table, with the overlay file's bytes.
struct Overlay {
    uint32_t id = 0;
    uint32_t ram_address = 0;
    uint32_t ram_size = 0;
    uint32_t bss_size = 0;
    uint32_t static_init_start = 0;
    uint32_t static_init_end = 0;
    // The table's last word, kept as read: bits 0..23 the compressed size, bit 24 set when the
    // overlay file is compressed, the other bits further flags.
    uint32_t flags = 0;
    std::vector<uint8_t> data;

    static constexpr uint32_t COMPRESSED = 0x01000000;
    bool compressed() const { return (flags & COMPRESSED) != 0; }
};

// The banner: a 32x32 4-bit icon in 8x8 tiles, its 16-colour BGR555 palette, and the game title
// in six languages. Versions above 1 carry further titles and animated icons; those bytes are
// kept as read (`extra`) and their checksums recomputed on write.
struct Banner {
    static constexpr size_t ICON_BITMAP_SIZE = 512;
    static constexpr size_t TITLE_CHARS = 128;
    enum Title { JAPANESE = 0, ENGLISH, FRENCH, GERMAN, ITALIAN, SPANISH, TITLE_COUNT };

    uint16_t version = 1;
    std::array<uint8_t, ICON_BITMAP_SIZE> icon_bitmap{};
    std::array<uint16_t, 16> icon_palette{};
    std::array<std::u16string, TITLE_COUNT> titles;  // each at most TITLE_CHARS UTF-16 units
    std::vector<uint8_t> extra;                      // everything after the version-1 part

    // Title texts in UTF-8, as the editor shows them.
    std::string title_utf8(Title which) const;
    void set_title_utf8(Title which, std::string_view text);  // longer texts are cut to the field
};

// The header fields the editor and the writer care about; the rest of the header area (logo,
// secure-area settings, reserved bytes) is carried through unchanged in `raw`.
struct Header {
    std::string title;       // 12 bytes, ASCII
    std::string game_code;   // 4 bytes, ASCII
    std::string maker_code;  // 2 bytes, ASCII
    uint8_t unit_code = 0;
    uint8_t device_capacity = 0;  // ROM size is 128 KiB << device_capacity; as read (the writer recomputes it)
    uint8_t rom_version = 0;
    uint32_t arm9_entry = 0, arm9_ram_address = 0;
    uint32_t arm7_entry = 0, arm7_ram_address = 0;
    // The whole header area as read: the bytes before the ARM9 binary, 0x200 to 0x4000 of them
    // (0x200 zero bytes for a new Rom). The fields above and the layout fields replace their
    // bytes on write; everything else (logo, secure-area settings, reserved bytes) is kept.
    std::vector<uint8_t> raw;
};

// A folder of the ROM's file system, as listed by Rom::folder.
struct FolderListing {
    std::vector<std::string> folders;  // names, in table order
    std::vector<std::string> files;    // names, in table order
};

// An NDS cartridge image in memory: header, ARM9 and ARM7 binaries with their overlays, the file
// system by path (folders separated by "/", no leading slash), and the banner. Writing lays every
// part out anew, updates the device capacity to the new size and recomputes the CRCs. Every file
// id of the image as read is kept: overlays, named files and FAT entries nothing names (see
// rom_writer.h for the one case in which named files move).
// Files are kept as views into the image as read until they are set; copies of a Rom share them.
// Const members may be called from several threads at once; changes need exclusive access.
// A moved-from Rom may only be assigned to or destroyed.
class Rom {
public:
    Rom();
    ~Rom();
    Rom(Rom&&) noexcept;
    Rom& operator=(Rom&&) noexcept;
    Rom(const Rom&);
    Rom& operator=(const Rom&);

    // Throws StructureError for anything that does not decode, UnsupportedImageError (a
    // StructureError) for DSi images; never reads out of bounds.
    static Rom from_bytes(std::vector<uint8_t> bytes);
    static Rom from_file(const std::filesystem::path& path);  // std::filesystem::filesystem_error on I/O errors

    // RomError when the content exceeds the format (4096 folders, 61440 files, 4 GiB).
    std::vector<uint8_t> save() const;
    // Replaces the file at `path` with the image in one step (lxbase::write_file_atomically), its
    // parts written straight from memory. `before_replacing` runs once the image is laid out, so
    // after any RomError and before the file is touched: the caller's moment to keep the old file.
    // It must not use this Rom. Also throws std::filesystem::filesystem_error.
    void save_to_file(const std::filesystem::path& path, const std::function<void()>& before_replacing = {}) const;

    // Header.
    const Header& header() const;
    std::string name() const;                 // header title
    std::string id_code() const;              // game code
    void set_name(std::string_view title);    // HeaderFieldError when not ASCII or over 12 bytes
    void set_id_code(std::string_view code);  // HeaderFieldError when not ASCII or over 4 bytes

    // File system.
    bool file_exists(std::string_view path) const;
    bool folder_exists(std::string_view path) const;
    // The returned bytes stay valid until that file is set again or the Rom is destroyed.
    const std::vector<uint8_t>& get_file(std::string_view path) const;  // FileNotFoundError
    // The same bytes without copying them out of the image as read (get_file copies once).
    std::span<const uint8_t> file_view(std::string_view path) const;   // FileNotFoundError
    void set_file(std::string_view path, std::vector<uint8_t> bytes);  // FileNotFoundError
    // Adds a file at the end of its folder; the folder must exist. It takes a new file id after
    // the last. FileExistsError when the path is taken; RomError when a name is empty, "." or
    // "..", has control characters or is over 127 bytes.
    void create_file(std::string_view path, std::vector<uint8_t> bytes);
    // Adds a folder (and missing parents). Does nothing when it exists; FileExistsError when a
    // file is in the way. Refused names as for create_file, and RomError past 4096 folders; a
    // refusal adds nothing.
    void create_folder(std::string_view path);
    FolderListing folder(std::string_view path) const;  // FileNotFoundError; "" is the root
    // Full paths of every file whose name ends in "." + extension (compared without case; a
    // leading dot of `extension` is ignored), depth first in table order.
    std::vector<std::string> files_with_extension(std::string_view extension) const;
    // File names with that extension directly inside `folder` (FileNotFoundError if missing).
    std::vector<std::string> files_in_folder_with_extension(std::string_view folder, std::string_view extension) const;
    // Every file path, depth first in table order.
    std::vector<std::string> all_files() const;

    // Binaries.
    const std::vector<uint8_t>& arm9() const;
    // Whether the ARM9 binary is stored compressed: its module parameters (found through the
    // footer, or by their magic words) give a compressed end other than 0.
    bool arm9_compressed() const;
    // CompressedBinaryError (nothing changed) while the ARM9 binary held is compressed.
    void set_arm9(std::vector<uint8_t> bytes);
    const std::vector<uint8_t>& arm7() const;
    void set_arm7(std::vector<uint8_t> bytes);
    const std::map<uint32_t, Overlay>& arm9_overlays() const;
    const std::map<uint32_t, Overlay>& arm7_overlays() const;
    const Overlay& overlay(uint32_t id) const;  // ARM9 overlay; FileNotFoundError
    // Replaces the overlay's bytes; its table entry stays. FileNotFoundError; CompressedBinaryError
    // (nothing changed) when the overlay is compressed.
    void set_overlay(uint32_t id, std::vector<uint8_t> bytes);
    // The ARM9 binary is followed in the image by a 12-byte footer on many cartridges; kept as read.
    const std::vector<uint8_t>& arm9_footer() const;

    // Banner.
    const Banner& banner() const;
    void set_banner(Banner banner);

    // For building images from scratch (the demo generator): header fields and binaries.
    // HeaderFieldError (nothing changed) when a text is not ASCII or over 12, 4 or 2 bytes.
    void set_header_fields(std::string_view title, std::string_view game_code, std::string_view maker_code);
    // Adds the overlay or replaces the one with its id (keeping that one's file id); the caller
    // gives the whole table entry, flags included.
    void set_arm9_overlay(Overlay overlay);
    void set_arm7_overlay(Overlay overlay);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace nds
