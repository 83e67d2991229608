/*
 * Implements Rom over an Impl holding the parsed RomData and a mutex. read_rom turns an image into
 * RomData whose file bytes stay as views of one shared buffer. lay_out and to_bytes or
 * write_file_atomically turn it back into an image. Getters return references into the Impl, and
 * setters validate (header text, compressed binaries, tree paths) before replacing blobs or
 * overlays. The mutex guards materialize, views, copies and layout; lookups and setters do not
 * take it.
 */
#include "nds/rom.h"

#include <mutex>
#include <optional>
#include <system_error>

#include "base/atomic_file.h"
#include "base/hex.h"
#include "base/read_file.h"
#include "nds/layout.h"
#include "nds/rom_data.h"
#include "nds/rom_reader.h"
#include "nds/rom_writer.h"

namespace nds {

struct Rom::Impl {
    detail::RomData data;
    // Serialises the copy-out of file views (get_file) against other readers.
    mutable std::mutex mutex;

    Impl() = default;
    explicit Impl(detail::RomData d) : data(std::move(d)) {}
    // The copy gets its data under the source's lock and a fresh mutex of its own. Blobs in the
    // copy share the source's buffers.
    Impl(const Impl& other) : data(other.copy_data()) {}

    detail::RomData copy_data() const {
        std::lock_guard lock(mutex);
        return data;
    }
};

namespace {

// Only ASCII A to Z change; other bytes stay as they are.
std::string lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Only the name's tail is lowercased; the wanted extension is lowercase already. "x/B.ZMAPPAT"
// matches ".zmappat".
bool has_extension(std::string_view name, std::string_view dotted_lower_extension) {
    return name.size() >= dotted_lower_extension.size() &&
           lowercase(name.substr(name.size() - dotted_lower_extension.size())) == dotted_lower_extension;
}

std::string dotted_extension(std::string_view extension) {
    // "ZMAPPAT" and ".zmappat" both give ".zmappat". An empty extension gives ".", which matches
    // names ending in a dot.
    if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
    return "." + lowercase(extension);
}

// Header texts must come back as they were set: ASCII without NULs, within the field.
void check_header_text(std::string_view text, size_t width, const char* field) {
    // The width counts bytes, and shorter texts are accepted.
    if (text.size() > width) {
        throw HeaderFieldError(std::string("the ") + field + " '" + std::string(text) + "' is longer than " +
                               std::to_string(width) + " bytes");
    }
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte == 0 || byte >= 0x80) {
            throw HeaderFieldError(std::string("the ") + field + " '" + std::string(text) +
                                   "' has characters other than ASCII");
        }
    }
}

std::string missing(std::string_view path) {
    return "'" + std::string(path) + "' does not exist in the ROM";
}

// The module parameters of an ARM9 binary are nine words; the last two are these magic words and
// the sixth is the end address of the compressed part, 0 when the binary is not compressed. The
// footer's second word gives their offset in the binary; without a footer they are looked for.
constexpr uint32_t MODULE_PARAMS_MAGIC = 0xDEC00621;
constexpr uint32_t MODULE_PARAMS_MAGIC_SWAPPED = 0x2106C0DE;
constexpr size_t MODULE_PARAMS_SIZE = 0x24;
constexpr size_t MODULE_PARAMS_MAGIC_AT = 0x1C;
constexpr size_t MODULE_PARAMS_COMPRESSED_END = 0x14;

uint32_t word_at(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

bool module_params_at(std::span<const uint8_t> arm9, size_t at) {
    // at <= size is tested first so that size - at cannot wrap. With a 0x30-byte binary and at =
    // 0x10, 0x20 < 0x24 gives false.
    return at <= arm9.size() && arm9.size() - at >= MODULE_PARAMS_SIZE &&
           word_at(arm9, at + MODULE_PARAMS_MAGIC_AT) == MODULE_PARAMS_MAGIC &&
           word_at(arm9, at + MODULE_PARAMS_MAGIC_AT + 4) == MODULE_PARAMS_MAGIC_SWAPPED;
}

// The compressed end named by the ARM9 binary's module parameters; 0 when there are none.
uint32_t arm9_compressed_end(std::span<const uint8_t> arm9, const std::vector<uint8_t>& footer) {
    std::optional<size_t> params;
    // The footer's offset is tried first and accepted only if both magic words sit there.
    // Otherwise every 4-byte-aligned offset is scanned, and the first match wins.
    if (footer.size() >= 8 && module_params_at(arm9, word_at(footer, 4))) params = word_at(footer, 4);
    for (size_t at = 0; !params && at + MODULE_PARAMS_SIZE <= arm9.size(); at += 4) {
        if (module_params_at(arm9, at)) params = at;
    }
    return params ? word_at(arm9, *params + MODULE_PARAMS_COMPRESSED_END) : 0;
}

}  // namespace

// A new Rom has a zeroed 0x200-byte header and a tree holding only the root.
Rom::Rom() : impl(std::make_unique<Impl>()) {
    impl->data.header.raw.assign(layout::HEADER_MIN, 0);
}
Rom::~Rom() = default;
Rom::Rom(Rom&&) noexcept = default;
Rom& Rom::operator=(Rom&&) noexcept = default;
Rom::Rom(const Rom& other) : impl(std::make_unique<Impl>(*other.impl)) {}
Rom& Rom::operator=(const Rom& other) {
    // The new Impl is built before the old one is dropped, so a throwing copy leaves this Rom
    // unchanged.
    if (this != &other) impl = std::make_unique<Impl>(*other.impl);
    return *this;
}

Rom Rom::from_bytes(std::vector<uint8_t> bytes) {
    Rom rom;
    // Blobs made by read_rom view into this shared buffer instead of copying it.
    rom.impl = std::make_unique<Impl>(detail::read_rom(std::make_shared<const std::vector<uint8_t>>(std::move(bytes))));
    return rom;
}

Rom Rom::from_file(const std::filesystem::path& path) {
    return from_bytes(lxbase::read_file(path));
}

std::vector<uint8_t> Rom::save() const {
    std::lock_guard lock(impl->mutex);
    // The lock keeps materialize calls from swapping blob buffers while lay_out reads them.
    return detail::to_bytes(detail::lay_out(impl->data));
}

void Rom::save_to_file(const std::filesystem::path& path, const std::function<void()>& before_replacing) const {
    std::lock_guard lock(impl->mutex);
    const detail::ImageLayout layout = detail::lay_out(impl->data);
    // Runs after the layout is computed and before the file is written; throwing from it skips the
    // write.
    if (before_replacing) before_replacing();
    lxbase::write_file_atomically(path, layout.pieces);
}

const Header& Rom::header() const {
    return impl->data.header;
}
std::string Rom::name() const {
    return impl->data.header.title;
}
std::string Rom::id_code() const {
    return impl->data.header.game_code;
}

void Rom::set_name(std::string_view title) {
    // Checking before assigning leaves the old title in place when the new one is refused.
    check_header_text(title, layout::TITLE_SIZE, "title");
    impl->data.header.title = std::string(title);
}

void Rom::set_id_code(std::string_view code) {
    check_header_text(code, layout::GAME_CODE_SIZE, "game code");
    impl->data.header.game_code = std::string(code);
}

// All three fields are checked before any is assigned, so one refusal changes none of them.
void Rom::set_header_fields(std::string_view title, std::string_view game_code, std::string_view maker_code) {
    check_header_text(title, layout::TITLE_SIZE, "title");
    check_header_text(game_code, layout::GAME_CODE_SIZE, "game code");
    check_header_text(maker_code, layout::MAKER_CODE_SIZE, "maker code");
    Header& header = impl->data.header;
    header.title = std::string(title);
    header.game_code = std::string(game_code);
    header.maker_code = std::string(maker_code);
}

bool Rom::file_exists(std::string_view path) const {
    return impl->data.tree.find_file(path).has_value();
}
bool Rom::folder_exists(std::string_view path) const {
    return impl->data.tree.find_folder(path).has_value();
}

const std::vector<uint8_t>& Rom::get_file(std::string_view path) const {
    auto index = impl->data.tree.find_file(path);
    if (!index) throw FileNotFoundError(missing(path));
    std::lock_guard lock(impl->mutex);
    // The first call copies the file out of the shared image buffer. Later calls return that same
    // vector.
    return impl->data.tree.file_at(*index).materialize();
}

std::span<const uint8_t> Rom::file_view(std::string_view path) const {
    auto index = impl->data.tree.find_file(path);
    if (!index) throw FileNotFoundError(missing(path));
    std::lock_guard lock(impl->mutex);
    // Copies nothing; the span points into the blob's buffer.
    return impl->data.tree.file_at(*index).view();
}

void Rom::set_file(std::string_view path, std::vector<uint8_t> bytes) {
    auto index = impl->data.tree.find_file(path);
    if (!index) throw FileNotFoundError(missing(path));
    // The new bytes get a buffer of their own. The file keeps its id and place in the tree.
    impl->data.tree.set_file_at(*index, detail::Blob(std::move(bytes)));
}

void Rom::create_file(std::string_view path, std::vector<uint8_t> bytes) {
    impl->data.tree.create_file(path, detail::Blob(std::move(bytes)));
}

void Rom::create_folder(std::string_view path) {
    impl->data.tree.create_folder(path);
}

FolderListing Rom::folder(std::string_view path) const {
    const auto& tree = impl->data.tree;
    auto index = tree.find_folder(path);
    if (!index) throw FileNotFoundError("folder " + missing(path));
    FolderListing listing;
    // Only names are listed, split into folders and files and kept in table order.
    for (const auto& entry : tree.folder_at(*index).entries) {
        (entry.is_folder ? listing.folders : listing.files).push_back(entry.name);
    }
    return listing;
}

std::vector<std::string> Rom::files_with_extension(std::string_view extension) const {
    std::string wanted = dotted_extension(extension);
    std::vector<std::string> out;
    std::string prefix;
    // Walks the whole tree and collects full paths.
    impl->data.tree.for_each_file(detail::FileTree::ROOT, prefix, [&](std::string_view path, uint32_t) {
        if (has_extension(path, wanted)) out.emplace_back(path);
    });
    return out;
}

std::vector<std::string> Rom::files_in_folder_with_extension(std::string_view folder,
                                                             std::string_view extension) const {
    const auto& tree = impl->data.tree;
    auto index = tree.find_folder(folder);
    if (!index) throw FileNotFoundError("folder " + missing(folder));
    std::string wanted = dotted_extension(extension);
    std::vector<std::string> out;
    // Only the folder's own entries are searched, and plain names are returned, not paths.
    for (const auto& entry : tree.folder_at(*index).entries) {
        if (!entry.is_folder && has_extension(entry.name, wanted)) out.push_back(entry.name);
    }
    return out;
}

std::vector<std::string> Rom::all_files() const {
    std::vector<std::string> out;
    out.reserve(impl->data.tree.file_count());
    std::string prefix;
    impl->data.tree.for_each_file(detail::FileTree::ROOT, prefix,
                                  [&](std::string_view path, uint32_t) { out.emplace_back(path); });
    return out;
}

const std::vector<uint8_t>& Rom::arm9() const {
    std::lock_guard lock(impl->mutex);
    return impl->data.arm9.materialize();
}

bool Rom::arm9_compressed() const {
    std::lock_guard lock(impl->mutex);
    // Compressed exactly when the module parameters give a nonzero compressed end.
    return arm9_compressed_end(impl->data.arm9.view(), impl->data.arm9_footer) != 0;
}

void Rom::set_arm9(std::vector<uint8_t> bytes) {
    // The stored binary is tested, not the new bytes, so replacement is refused whatever is passed
    // in.
    if (uint32_t end = arm9_compressed_end(impl->data.arm9.view(), impl->data.arm9_footer)) {
        throw CompressedBinaryError(
            "the ARM9 binary is stored compressed (its module parameters give the compressed "
            "end " +
            lxbase::hex(end) +
            "); it cannot be edited until the editor can "
            "decompress it");
    }
    impl->data.arm9 = detail::Blob(std::move(bytes));
}

const std::vector<uint8_t>& Rom::arm7() const {
    std::lock_guard lock(impl->mutex);
    return impl->data.arm7.materialize();
}

void Rom::set_arm7(std::vector<uint8_t> bytes) {
    // Unlike set_arm9, no compression check is made here.
    impl->data.arm7 = detail::Blob(std::move(bytes));
}

const std::map<uint32_t, Overlay>& Rom::arm9_overlays() const {
    return impl->data.arm9_overlays;
}
const std::map<uint32_t, Overlay>& Rom::arm7_overlays() const {
    return impl->data.arm7_overlays;
}

// Only ARM9 overlays are searched.
const Overlay& Rom::overlay(uint32_t id) const {
    auto it = impl->data.arm9_overlays.find(id);
    if (it == impl->data.arm9_overlays.end())
        throw FileNotFoundError("the ROM has no ARM9 overlay " + std::to_string(id));
    return it->second;
}

void Rom::set_overlay(uint32_t id, std::vector<uint8_t> bytes) {
    auto it = impl->data.arm9_overlays.find(id);
    if (it == impl->data.arm9_overlays.end())
        throw FileNotFoundError("the ROM has no ARM9 overlay " + std::to_string(id));
    // Compression is read from the overlay table flags.
    if (it->second.compressed()) {
        throw CompressedBinaryError("ARM9 overlay " + std::to_string(id) + " is stored compressed (table flags " +
                                    lxbase::hex(it->second.flags) + "); it cannot be edited until the editor " +
                                    "can decompress overlays");
    }
    it->second.data = std::move(bytes);
}

void Rom::set_arm9_overlay(Overlay overlay) {
    uint32_t id = overlay.id;
    // Keyed by overlay.id: an overlay with that id is replaced, otherwise one is added. No
    // compression check is made.
    impl->data.arm9_overlays.insert_or_assign(id, std::move(overlay));
}

void Rom::set_arm7_overlay(Overlay overlay) {
    uint32_t id = overlay.id;
    impl->data.arm7_overlays.insert_or_assign(id, std::move(overlay));
}

const std::vector<uint8_t>& Rom::arm9_footer() const {
    return impl->data.arm9_footer;
}

const Banner& Rom::banner() const {
    return impl->data.banner;
}

void Rom::set_banner(Banner banner) {
    impl->data.banner = std::move(banner);
    // Marks the banner as present, whatever the image held when it was read.
    impl->data.has_banner = true;
}

}  // namespace nds
