/*
 * Converts whole character sprites to and from sprite sheets, kept in a folder or a zip archive. A
 * sheet set is an AnimData.xml that names each animation group and gives its step timings and
 * offsets, plus one PNG per group with one row per animation and one cell per step. Export renders
 * each frame once, sizes a group's cells so the sprite origin sits at their centre, and puts the
 * XML first. Import reads members through a ReadMember callback and checks every size against the
 * MAX_ bounds before reading or decoding. It then crops each cell to its visible pixels, merges
 * equal cells into one frame, builds a single palette and cuts frames into pieces of at most 256
 * pixels a side.
 */
#include "lanternox_files/wan/wan_sheets.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "base/read_file.h"
#include "image/image.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/wan/wan_chara_handler.h"

namespace lanternox_files {

namespace fs = std::filesystem;

namespace {

// Every sheet set must hold this description. Import reads it first, and export puts it first
// among the files.
constexpr const char* ANIM_DATA = "AnimData.xml";
// A group's sheet is its name plus this suffix, so Walk gives Walk-Anim.png.
constexpr const char* SHEET_SUFFIX = "-Anim.png";

// Bounds on what a sheet folder or archive may make us read or allocate.
constexpr size_t MAX_ANIM_DATA_BYTES = 1u << 20;
// 16 MiB (16 << 20 bytes) per PNG member.
constexpr size_t MAX_SHEET_BYTES = 16u << 20;
// 256 MiB, checked against the archive's file size before the archive is read into memory.
constexpr uint64_t MAX_ARCHIVE_BYTES = 256u << 20;
constexpr int MAX_ANIMATION_INDEX = 255;
constexpr size_t MAX_ANIMS = 1024;
// AnimData.xml may give cell sides of up to 1536 pixels.
constexpr int MAX_FRAME_SIDE = 1536;
constexpr size_t MAX_STEPS = 256;
// 16M pixels per sheet and 64M for all sheets together, both counted from AnimData.xml before any
// PNG is decoded.
constexpr uint64_t MAX_SHEET_PIXELS = 16u << 20;
constexpr uint64_t MAX_TOTAL_PIXELS = 64u << 20;
// The longest animation name accepted as a sheet file name.
constexpr size_t MAX_NAME_BYTES = 100;

// Every import error is a FormatError that names the file it concerns.
[[noreturn]] void bad(const std::string& file, const std::string& what) {
    throw FormatError(file, what);
}

// Whether `name` can stand in a sheet's file name: one plain path component.
bool is_safe_name(const std::string& name) {
    // A leading dot rules out "." and "..", as well as hidden files; empty names and names over
    // 100 bytes also fail.
    if (name.empty() || name.size() > MAX_NAME_BYTES || name.front() == '.') return false;
    for (unsigned char c : name) {
        // Control characters, DEL, both path separators and the other characters Windows refuses
        // in file names all make a name unusable.
        if (c < 0x20 || c == 0x7f || std::strchr("/\\:*?\"<>|", c) != nullptr) return false;
    }
    return true;
}

// A whole number in decimal, with an optional sign and surrounding blanks, nothing else.
std::optional<long long> parse_integer(std::string_view text) {
    // Leading and trailing spaces, tabs and line breaks are trimmed first, so " -42\n" reads as
    // -42, while "4.0" or "0x10" give nullopt.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A limit of 12 digits keeps the value below 10^12, far inside long long, so the loop cannot
    // overflow. A lone sign leaves the text empty and fails.
    if (text.empty() || text.size() > 12) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// Reads element text; a missing node has empty text, so it fails as not a whole number.
long long integer_of(const pugi::xml_node& node, const std::string& what, long long min, long long max) {
    auto value = parse_integer(node.text().get());
    if (!value) bad(ANIM_DATA, what + " is not a whole number: \"" + std::string(node.text().get()) + "\"");
    if (*value < min || *value > max) {
        bad(ANIM_DATA, what + " " + std::to_string(*value) + " lies outside " + std::to_string(min) + ".." +
                           std::to_string(max));
    }
    return *value;
}

// Reads attributes. Unlike integer_of, a missing attribute has its own error, and a bad value and
// an out-of-range value share one message.
long long integer_attribute(const pugi::xml_node& node, const char* name, const std::string& where, long long min,
                            long long max) {
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) bad(ANIM_DATA, where + " has no " + name);
    auto value = parse_integer(attribute.value());
    if (!value || *value < min || *value > max) {
        bad(ANIM_DATA, where + ": " + name + " \"" + attribute.value() + "\" is not a number in " +
                           std::to_string(min) + ".." + std::to_string(max));
    }
    return *value;
}

pugi::xml_document parse_xml(std::span<const uint8_t> xml) {
    pugi::xml_document document;
    // No DOCTYPE processing and no entities beyond the predefined ones.
    const unsigned flags = pugi::parse_default & ~pugi::parse_doctype;
    // load_buffer is given the length, so the bytes need no terminating zero.
    pugi::xml_parse_result result = document.load_buffer(xml.data(), xml.size(), flags);
    if (!result) bad(ANIM_DATA, std::string("is not well-formed XML: ") + result.description());
    // A document made only of comments or a declaration parses, but it has no root, and both
    // readers need one.
    if (!document.document_element()) bad(ANIM_DATA, "has no root element");
    return document;
}

// One step of a direction as AnimData.xml gives it, already range-checked to fit the fields of a
// WAN step.
struct Step {
    uint8_t duration;
    int16_t x, y, shadow_x, shadow_y;
};

// One animation of AnimData.xml as the sheets need it.
struct AnimDescription {
    std::string name;
    std::optional<int> index;
    int frame_width = 0, frame_height = 0;
    std::vector<std::vector<Step>> directions;
    // The longest direction sets the sheet's column count; shorter directions leave their trailing
    // cells unused.
    size_t max_steps() const {
        size_t steps = 0;
        for (const auto& direction : directions) steps = std::max(steps, direction.size());
        return steps;
    }
};

// names serves the callers that want only the names; anims drives the import.
struct FullAnimData {
    AnimData names;
    std::map<int, AnimDescription> anims;  // by index, later ones replacing earlier ones
};

// The reading both readers share: shadow size, names and indices.
template <typename OnAnim>
AnimData read_names(const pugi::xml_node& root, OnAnim&& on_anim) {
    // Shared by read_anim_data, which passes a no-op, and by read_full_anim_data, which checks and
    // collects each animation through on_anim.
    AnimData data;
    pugi::xml_node shadow = root.child("ShadowSize");
    if (!shadow) bad(ANIM_DATA, "has no ShadowSize");
    data.shadow_size =
        static_cast<int>(integer_of(shadow, "ShadowSize", std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    size_t count = 0;
    // A missing Anims element gives an empty child range, so then no animation is listed.
    for (pugi::xml_node anim : root.child("Anims").children()) {
        // Text, comments and other non-element nodes between Anim elements are skipped and do not
        // count toward MAX_ANIMS.
        if (anim.type() != pugi::node_element) continue;
        if (++count > MAX_ANIMS) bad(ANIM_DATA, "lists more than " + std::to_string(MAX_ANIMS) + " animations");
        pugi::xml_node index_node = anim.child("Index");
        // An Anim without Index, such as a CopyOf entry that build_sheets writes, is passed on
        // with no index and enters no index map. Its Name may be missing, and then it reads as
        // empty.
        if (!index_node) {
            on_anim(anim, std::string(anim.child("Name").text().get()), std::nullopt);
            continue;
        }
        pugi::xml_node name_node = anim.child("Name");
        // where quotes the raw Index text, so the message stays readable even when the index fails
        // to parse.
        const std::string where = "the animation with Index \"" + std::string(index_node.text().get()) + "\"";
        if (!name_node) bad(ANIM_DATA, where + " has no Name");
        const int index = static_cast<int>(integer_of(index_node, "Index", 0, MAX_ANIMATION_INDEX));
        const std::string name = name_node.text().get();
        // A repeated index replaces the earlier entry, so only the last name is kept.
        data.indices.insert_or_assign(static_cast<uint16_t>(index), Pmd2Index{static_cast<uint16_t>(index), {name}});
        on_anim(anim, name, index);
    }
    return data;
}

// The full read behind import. Every animation with an Index needs a name that can name a file and
// at most 8 directions of at most 256 steps. It also needs a frame size once it has any step.
FullAnimData read_full_anim_data(std::span<const uint8_t> xml) {
    pugi::xml_document document = parse_xml(xml);
    FullAnimData full;
    full.names = read_names(document.document_element(), [&](const pugi::xml_node& anim, const std::string& name,
                                                               std::optional<int> index) {
        if (!index) return;
        const std::string where = "animation " + std::to_string(*index) + " (" + name + ")";
        if (!is_safe_name(name)) bad(ANIM_DATA, where + ": the name cannot name a sheet file");
        AnimDescription description;
        description.name = name;
        description.index = index;
        size_t steps = 0;
        for (pugi::xml_node direction : anim.child("Directions").children("Direction")) {
            // At most 8 directions, one for each animation a WAN group can hold.
            if (description.directions.size() == Wan::MAX_ANIMATIONS_PER_GROUP)
                bad(ANIM_DATA, where + " has more than 8 directions");
            auto& list = description.directions.emplace_back();
            for (pugi::xml_node step : direction.children("Step")) {
                if (list.size() == MAX_STEPS) bad(ANIM_DATA, where + " has a direction of more than 256 steps");
                list.push_back({static_cast<uint8_t>(integer_attribute(step, "Duration", where, 0, 255)),
                                static_cast<int16_t>(integer_attribute(step, "X", where, -32768, 32767)),
                                static_cast<int16_t>(integer_attribute(step, "Y", where, -32768, 32767)),
                                static_cast<int16_t>(integer_attribute(step, "ShadowX", where, -32768, 32767)),
                                static_cast<int16_t>(integer_attribute(step, "ShadowY", where, -32768, 32767))});
            }
            // steps ends as the length of the longest direction, which is the sheet's column
            // count.
            steps = std::max(steps, list.size());
        }
        // An animation without steps has no sheet, so it needs no FrameWidth or FrameHeight, and
        // both stay 0.
        if (steps > 0) {
            pugi::xml_node width = anim.child("FrameWidth"), height = anim.child("FrameHeight");
            if (!width || !height) bad(ANIM_DATA, where + " has steps but no FrameWidth or FrameHeight");
            description.frame_width = static_cast<int>(integer_of(width, where + ": FrameWidth", 1, MAX_FRAME_SIDE));
            description.frame_height = static_cast<int>(integer_of(height, where + ": FrameHeight", 1, MAX_FRAME_SIDE));
        }
        // A later Anim with the same index replaces the earlier description, as read_names does
        // with the names.
        full.anims.insert_or_assign(*index, std::move(description));
    });
    // If this map were empty, build_from_sheets would have no last index to size the group list
    // from.
    if (full.anims.empty()) bad(ANIM_DATA, "has no animation with an Index, so the sprite would have none");
    return full;
}

// --- Where the files live -------------------------------------------------------------------------

// Reads a member of a sheet folder or archive, refusing one larger than `limit` before reading it.
using ReadMember = std::function<std::vector<uint8_t>(const std::string& name, size_t limit)>;

// The lambda captures the folder by value, so the reader does not depend on the caller's path
// object.
ReadMember folder_reader(const fs::path& folder) {
    return [folder](const std::string& name, size_t limit) {
        const fs::path path = folder / name;
        std::error_code error;
        if (!fs::is_regular_file(path, error)) bad(name, "is missing from the folder " + folder.string());
        // The size is taken before reading, so an oversized file is refused without being loaded.
        const uintmax_t size = fs::file_size(path, error);
        if (error) bad(name, "cannot be read: " + error.message());
        if (size > limit) bad(name, "is larger than " + std::to_string(limit) + " bytes");
        std::vector<uint8_t> bytes = lxbase::read_file(path);
        // Checked again after reading, for a file that grew after its size was taken.
        if (bytes.size() > limit) bad(name, "is larger than " + std::to_string(limit) + " bytes");
        return bytes;
    };
}

// A zip archive read from memory. Members are found by their exact names at the archive's root.
class ZipReader {
public:
    // The archive bytes are moved into the object and kept there. The buffer source is made with
    // freep 0 and reads them in place for as long as archive is open.
    explicit ZipReader(std::vector<uint8_t> archive_bytes) : bytes(std::move(archive_bytes)) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (source == nullptr) fail_with(error);
        // ZIP_CHECKCONS has libzip check the archive's consistency while opening it.
        archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (archive == nullptr) {
            // After a failed open the source still belongs to the caller, so it is freed before
            // throwing.
            zip_source_free(source);
            fail_with(error);
        }
        zip_error_fini(&error);
    }
    // zip_discard closes the read-only archive without writing anything.
    ~ZipReader() {
        if (archive) zip_discard(archive);
    }
    // A copy would share archive and bytes, and both destructors would close the same archive.
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    std::vector<uint8_t> read(const std::string& name, size_t limit) {
        // ZIP_FL_ENC_RAW compares the name byte for byte with no encoding conversion, so only the
        // exact path matches.
        const zip_int64_t index = zip_name_locate(archive, name.c_str(), ZIP_FL_ENC_RAW);
        if (index < 0) bad(name, "is missing from the archive");
        zip_stat_t stat;
        zip_stat_init(&stat);
        // A member whose size the archive does not state cannot be checked against limit, so it is
        // refused.
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
            bad(name, "has no readable entry in the archive");
        }
        // The size the archive claims is checked before anything is allocated for it.
        if (stat.size > limit) bad(name, "claims " + std::to_string(stat.size) + " bytes, more than " + std::to_string(limit));
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(
            zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0), zip_fclose);
        if (!file) bad(name, std::string("cannot be opened in the archive: ") + zip_strerror(archive));
        // The buffer takes the claimed size, which was checked against limit above.
        std::vector<uint8_t> out(static_cast<size_t>(stat.size));
        size_t done = 0;
        while (done < out.size()) {
            const zip_int64_t got = zip_fread(file.get(), out.data() + done, out.size() - done);
            if (got < 0) bad(name, std::string("cannot be read from the archive: ") + zip_file_strerror(file.get()));
            // A read of 0 bytes before the buffer is full means the member is shorter than
            // claimed.
            if (got == 0) bad(name, "ends before the size the archive gives");
            done += static_cast<size_t>(got);
        }
        uint8_t extra = 0;
        // One more byte is tried after the claimed size. If any arrives, the member is longer than
        // its entry says, and the read fails instead of returning a cut-off member.
        const zip_int64_t more = zip_fread(file.get(), &extra, 1);
        if (more < 0) bad(name, std::string("cannot be read from the archive: ") + zip_file_strerror(file.get()));
        if (more > 0) bad(name, "is longer than the size the archive gives");
        return out;
    }

private:
    // The message is copied before zip_error_fini releases the error it comes from.
    [[noreturn]] static void fail_with(zip_error_t& error) {
        std::string message = zip_error_strerror(&error);
        zip_error_fini(&error);
        bad("Zip archive", "cannot be opened: " + message);
    }

    std::vector<uint8_t> bytes;
    zip_t* archive = nullptr;
};

// The whole archive is read into memory, but only after its size has passed the 256 MiB check.
ReadMember zip_reader(const fs::path& file) {
    std::error_code error;
    const uintmax_t size = fs::file_size(file, error);
    if (error) bad("Zip archive", file.string() + " cannot be read: " + error.message());
    if (size > MAX_ARCHIVE_BYTES) bad("Zip archive", file.string() + " is larger than 256 MiB");
    // Held by a shared_ptr because ReadMember is a copyable std::function while ZipReader cannot
    // be copied. The archive stays open as long as any copy of the returned reader exists.
    auto reader = std::make_shared<ZipReader>(lxbase::read_file(file));
    return [reader](const std::string& name, size_t limit) { return reader->read(name, limit); };
}

// --- Export -----------------------------------------------------------------------------------

using Files = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// The name a group's sheet goes by: its recorded name when it can name a file and is not taken.
std::string sheet_name(size_t index, const std::vector<std::string>& recorded, const std::set<std::string>& taken) {
    // Only the first recorded name can name the sheet. The fallback is used when that name is
    // unusable or an earlier group already took it.
    if (!recorded.empty() && is_safe_name(recorded.front()) && !taken.contains(recorded.front())) {
        return recorded.front();
    }
    std::string name = "Anim" + std::to_string(index);
    while (taken.contains(name)) name += "_";
    return name;
}

// Builds every file in memory first, so both exports write the same set, with AnimData.xml first.
Files build_sheets(const WanFile& sprite, const Pmd2Sprite& names) {
    Files files;
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("AnimData");
    root.append_child("ShadowSize").text().set(sprite.sdwSize);
    pugi::xml_node anims = root.append_child("Anims");
    std::map<size_t, WanRenderedFrame> rendered;
    // Renders each frame id once, however many steps use it. The references it returns stay valid
    // because std::map never moves its nodes on insert.
    auto render = [&](size_t frame_id) -> const WanRenderedFrame& {
        auto found = rendered.find(frame_id);
        if (found == rendered.end()) found = rendered.emplace(frame_id, sprite.render_frame(frame_id)).first;
        return found->second;
    };
    std::set<std::string> taken;
    for (size_t index = 0; index < sprite.anim_groups.size(); ++index) {
        const auto& group = sprite.anim_groups[index];
        // Groups without animations are gaps and get no Anim entry, so the importer leaves those
        // indices empty too.
        if (group.animations.empty()) continue;
        // Checked only for groups with animations, since empty groups past 255 write nothing.
        if (index > MAX_ANIMATION_INDEX) throw Error("Sprite sheets hold animation indices up to 255 only.");
        std::vector<std::string> recorded;
        if (auto found = names.indices.find(static_cast<uint16_t>(index)); found != names.indices.end()) {
            recorded = found->second.names;
        }
        const std::string name = sheet_name(index, recorded, taken);
        taken.insert(name);

        // The half sizes start at 1, so a group with only empty frames still gets 2x2 cells.
        int half_w = 1, half_h = 1;
        size_t steps = 0;
        for (const auto& animation : group.animations) {
            steps = std::max(steps, animation.frames.size());
            for (const auto& step : animation.frames) {
                const WanRenderedFrame& frame = render(step.frame_id);
                // The cell must reach from the origin to the farthest edge on either side: an
                // image 30 wide with origin_x 10 gives half_w = max(1, 10, 20) = 20 and frame_w
                // 40.
                half_w = std::max({half_w, frame.origin_x, frame.image.width() - frame.origin_x});
                half_h = std::max({half_h, frame.origin_y, frame.image.height() - frame.origin_y});
            }
        }
        // Doubling keeps the origin at frame_w / 2, which is where read_cell puts it back on
        // import.
        const int frame_w = half_w * 2, frame_h = half_h * 2;

        pugi::xml_node anim = anims.append_child("Anim");
        anim.append_child("Name").text().set(name.c_str());
        anim.append_child("Index").text().set(static_cast<unsigned>(index));
        // A group whose animations all lack steps gets no frame size and no sheet, so the importer
        // reads no sheet for it either.
        if (steps > 0) {
            anim.append_child("FrameWidth").text().set(frame_w);
            anim.append_child("FrameHeight").text().set(frame_h);
        }
        pugi::xml_node directions = anim.append_child("Directions");
        lximage::Image sheet;
        if (steps > 0) {
            // One row per animation (direction) and one column per step of the longest animation.
            sheet = lximage::Image::new_rgba(frame_w * static_cast<int>(steps),
                                             frame_h * static_cast<int>(group.animations.size()));
        }
        for (size_t row = 0; row < group.animations.size(); ++row) {
            pugi::xml_node direction = directions.append_child("Direction");
            const auto& animation = group.animations[row];
            for (size_t column = 0; column < animation.frames.size(); ++column) {
                const WanAnimationFrame& step = animation.frames[column];
                pugi::xml_node node = direction.append_child("Step");
                node.append_attribute("Duration").set_value(static_cast<unsigned>(step.duration));
                node.append_attribute("X").set_value(step.offset_x);
                node.append_attribute("Y").set_value(step.offset_y);
                node.append_attribute("ShadowX").set_value(step.shadow_offset_x);
                node.append_attribute("ShadowY").set_value(step.shadow_offset_y);
                const WanRenderedFrame& frame = render(step.frame_id);
                // Pasted so the frame's origin lands at the cell centre: with frame_w 40, half_w
                // 20 and origin_x 10, the image starts 10 pixels into its column.
                sheet.paste(frame.image, static_cast<int>(column) * frame_w + half_w - frame.origin_x,
                            static_cast<int>(row) * frame_h + half_h - frame.origin_y);
            }
        }
        // Further names of the same index, as copies that readers of the sheets skip.
        for (size_t i = 1; i < recorded.size(); ++i) {
            // These entries carry no Index, so read_names passes them on with no index and neither
            // reader records them.
            pugi::xml_node copy = anims.append_child("Anim");
            copy.append_child("Name").text().set(recorded[i].c_str());
            copy.append_child("CopyOf").text().set(name.c_str());
        }
        if (steps > 0) files.emplace_back(name + SHEET_SUFFIX, sheet.to_png());
    }
    std::ostringstream xml;
    document.save(xml, "  ");
    const std::string text = xml.str();
    // The XML can only be saved once every group is in it, so it is inserted at the front last,
    // ahead of the sheets, which follow in group order.
    files.emplace(files.begin(), ANIM_DATA, std::vector<uint8_t>(text.begin(), text.end()));
    return files;
}

// --- Import -----------------------------------------------------------------------------------

// The width and height a PNG's header gives, read before any pixel is decoded.
std::pair<uint32_t, uint32_t> png_size(const std::vector<uint8_t>& png, const std::string& file) {
    // The eight-byte PNG signature. The IHDR chunk's length follows at 8 and its type at 12, with
    // width and height as big-endian u32s at 16 and 20, so a PNG needs at least 24 bytes here.
    static constexpr uint8_t SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (png.size() < 24 || !std::equal(std::begin(SIGNATURE), std::end(SIGNATURE), png.begin()) ||
        std::memcmp(png.data() + 12, "IHDR", 4) != 0) {
        bad(file, "is not a PNG image");
    }
    auto be32 = [&](size_t at) {
        return uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 | png[at + 3];
    };
    // Only the header is read, so a sheet of the wrong size is refused before it is decoded.
    return {be32(16), be32(20)};
}

// The visible part of one cell, relative to the sprite's origin.
struct Cell {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<lximage::Rgba> pixels;  // alpha is 0 or 255
    // Position, size and every pixel go into the key, so two cells share a key only when they draw
    // the same thing at the same place. Every empty cell gets the key "0,0,0,0:".
    std::string key() const {
        std::string k = std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," +
                        std::to_string(height) + ":";
        for (const auto& c : pixels) k += {char(c.r), char(c.g), char(c.b), char(c.a)};
        return k;
    }
};

// Scans the frame_w by frame_h cell at (left, top) for the box around the pixels whose alpha is
// 128 or more. Coordinates are then taken from the cell centre, matching how build_sheets pastes.
Cell read_cell(const lximage::Image& sheet, int left, int top, int frame_w, int frame_h) {
    auto data = sheet.data();
    const auto at = [&](int x, int y) { return (static_cast<size_t>(y) * sheet.width() + x) * 4; };
    // x0 and y0 start past the last column and row, and x1 and y1 start below 0, so x1 < 0 after
    // the scan means no pixel is visible.
    int x0 = frame_w, y0 = frame_h, x1 = -1, y1 = -1;
    for (int y = 0; y < frame_h; ++y) {
        for (int x = 0; x < frame_w; ++x) {
            if (data[at(left + x, top + y) + 3] < 128) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    Cell cell;
    // An empty cell keeps position and size 0 and holds no pixels.
    if (x1 < 0) return cell;
    // Measured from the centre: in a 40-wide cell whose visible columns are 10..39, x = 10 - 20 =
    // -10 and width = 30.
    cell.x = x0 - frame_w / 2;
    cell.y = y0 - frame_h / 2;
    cell.width = x1 - x0 + 1;
    cell.height = y1 - y0 + 1;
    cell.pixels.reserve(static_cast<size_t>(cell.width) * cell.height);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const size_t p = at(left + x, top + y);
            // The same 128 threshold as the scan makes alpha 0 or 255, dropping translucent
            // shades.
            cell.pixels.push_back(data[p + 3] < 128 ? lximage::Rgba{0, 0, 0, 0}
                                                    : lximage::Rgba{data[p], data[p + 1], data[p + 2], 255});
        }
    }
    return cell;
}

// The start and length of the pieces covering [begin, begin + length) in steps of at most 256,
// laid from the far end so that the last piece ends where the visible part does.
std::vector<std::pair<int, int>> spans(int begin, int length) {
    // For begin -10 and length 300, end starts at 290 and gives the piece (34, 256), then (-10,
    // 44). Inserting at the front keeps them in ascending order, and length 0 gives no piece.
    std::vector<std::pair<int, int>> out;
    int end = begin + length;
    while (end > begin) {
        const int start = std::max(begin, end - Wan::MAX_IMAGE_SIDE);
        out.emplace(out.begin(), start, end - start);
        end = start;
    }
    return out;
}

// Reads AnimData.xml, then each sheet. The sizes AnimData.xml gives are checked against the
// bounds, then against the PNG header, before anything is decoded. Steps refer to cells by index,
// and frame i is built from cell i afterwards.
std::shared_ptr<WanFile> build_from_sheets(const ReadMember& read) {
    const FullAnimData data = read_full_anim_data(read(ANIM_DATA, MAX_ANIM_DATA_BYTES));

    std::vector<Cell> cells;
    std::map<std::string, uint16_t> cell_index;
    auto out = std::make_shared<WanFile>();
    out->sprite_type = WanSpriteType::CHARACTER;
    out->sdwSize = data.names.shadow_size;
    // anims is never empty here, so its last key is the highest index and the group list reaches
    // it. Indices that are not listed stay empty groups.
    out->anim_groups.resize(static_cast<size_t>(data.anims.rbegin()->first) + 1);
    uint64_t total_pixels = 0;
    for (const auto& [index, description] : data.anims) {
        WanAnimationGroup& group = out->anim_groups[static_cast<size_t>(index)];
        const size_t steps = description.max_steps();
        lximage::Image sheet;
        const std::string file = description.name + SHEET_SUFFIX;
        if (steps > 0) {
            // uint64_t keeps the products from overflowing: the width is at most 1536*256 and the
            // height at most 1536*8.
            const uint64_t width = uint64_t(description.frame_width) * steps;
            const uint64_t height = uint64_t(description.frame_height) * description.directions.size();
            if (width > uint64_t(lximage::Image::MAX_PNG_SIDE) || height > uint64_t(lximage::Image::MAX_PNG_SIDE) ||
                width * height > MAX_SHEET_PIXELS) {
                bad(ANIM_DATA,
                    "animation " + std::to_string(index) + " (" + description.name + ") makes a sheet too large");
            }
            // The running total covers every sheet, so many moderate sheets cannot together pass
            // 64M pixels.
            total_pixels += width * height;
            if (total_pixels > MAX_TOTAL_PIXELS) bad(ANIM_DATA, "the sheets are too large together");
            const std::vector<uint8_t> png = read(file, MAX_SHEET_BYTES);
            const auto [png_w, png_h] = png_size(png, file);
            if (png_w != width || png_h != height) {
                bad(file, "is " + std::to_string(png_w) + "x" + std::to_string(png_h) + " pixels; AnimData.xml gives " +
                              std::to_string(width) + "x" + std::to_string(height));
            }
            try {
                sheet = lximage::Image::read_png(png).to_rgba();
            } catch (const FormatError& error) {
                bad(file, error.what());
            }
        }
        // A direction without steps still adds an empty animation, so the animation count matches
        // the row count.
        for (size_t row = 0; row < description.directions.size(); ++row) {
            WanAnimation& animation = group.animations.emplace_back();
            for (size_t column = 0; column < description.directions[row].size(); ++column) {
                const Step& step = description.directions[row][column];
                Cell cell = read_cell(sheet, static_cast<int>(column) * description.frame_width,
                                      static_cast<int>(row) * description.frame_height, description.frame_width,
                                      description.frame_height);
                // Pieces are laid from the far end (spans), so their offsets stay in range when the
                // visible part starts and ends within reach.
                if (cell.width > 0 && (cell.x < Wan::MIN_OFFSET || cell.y < Wan::MIN_OFFSET ||
                                       cell.x > Wan::MAX_OFFSET || cell.y > Wan::MAX_OFFSET ||
                                       cell.x + cell.width > Wan::MAX_OFFSET + Wan::MAX_IMAGE_SIDE ||
                                       cell.y + cell.height > Wan::MAX_OFFSET + Wan::MAX_IMAGE_SIDE)) {
                    // With x = -10 and width 300 the end, 290, stays within 511 + 256, and the
                    // pieces spans lays start at -10 and 34, both inside -512..511.
                    bad(file, "row " + std::to_string(row + 1) + ", step " + std::to_string(column + 1) +
                                  " reaches too far from the origin");
                }
                // The index offered is the next free one. try_emplace keeps the earlier index when
                // an equal cell was seen before, so equal cells share one frame.
                auto [found, added] = cell_index.try_emplace(cell.key(), static_cast<uint16_t>(cells.size()));
                if (added) {
                    // Frame ids and counts are u16, so at most 65535 distinct cells are allowed.
                    if (cells.size() == 0xffff) bad(file, "holds too many different frames");
                    cells.push_back(std::move(cell));
                }
                animation.frames.push_back(
                    {step.duration, found->second, step.x, step.y, step.shadow_x, step.shadow_y});
            }
        }
    }

    // One palette for every colour the frames use: 4 bits per pixel for up to 15, else 8.
    std::map<uint32_t, uint8_t> colour_index;
    // Index 0 is kept for transparency, so visible colours take 1 onward. The list therefore holds
    // at most 256 entries, which is 255 colours.
    std::vector<lximage::Rgba> colours{{0, 0, 0, 255}};
    for (const Cell& cell : cells) {
        for (const auto& c : cell.pixels) {
            if (c.a == 0) continue;
            // Alpha stays out of the key, since every visible pixel has alpha 255.
            const uint32_t key = uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
            if (colour_index.contains(key)) continue;
            if (colours.size() == 256) bad("Sprite sheets", "use more than 255 colours; a sprite holds at most 255");
            colour_index.emplace(key, static_cast<uint8_t>(colours.size()));
            colours.push_back(c);
        }
    }
    // Counting index 0, 16 entries hold 15 colours, the most that 4 bpp can index.
    out->bpp = colours.size() <= 16 ? 4 : 8;
    // Padded with opaque black to the full 16 or 256 colours that the writer requires.
    colours.resize(out->colors_per_palette(), lximage::Rgba{0, 0, 0, 255});
    out->palettes.push_back(std::move(colours));

    // Frames are built in cell order, matching the frame ids the steps received.
    for (const Cell& cell : cells) {
        WanFrame& frame = out->frames.emplace_back();
        // Each cell is cut into a grid of pieces using spans on both axes; each piece keeps its
        // offset from the origin as left and top.
        for (const auto& [top, height] : spans(cell.y, cell.height)) {
            for (const auto& [left, width] : spans(cell.x, cell.width)) {
                WanImage image{static_cast<uint16_t>(width), static_cast<uint16_t>(height), {}};
                image.pixels.reserve(static_cast<size_t>(width) * height);
                bool visible = false;
                for (int y = top; y < top + height; ++y) {
                    for (int x = left; x < left + width; ++x) {
                        const auto& c = cell.pixels[static_cast<size_t>(y - cell.y) * cell.width + (x - cell.x)];
                        const uint8_t value =
                            c.a == 0 ? uint8_t{0} : colour_index.at(uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b);
                        visible |= value != 0;
                        image.pixels.push_back(value);
                    }
                }
                // A piece of only transparent pixels is left out, so an empty cell becomes a frame
                // with no pieces.
                if (!visible) continue;
                // Each piece gets its own image and its own meta-frame, so this cap on images also
                // bounds the meta-frames.
                if (out->images.size() == 0xffff) bad("Sprite sheets", "need too many pieces");
                out->images.push_back(std::move(image));
                // Every piece uses palette 0, the only palette, with no flips.
                out->meta_frames.push_back({static_cast<uint16_t>(out->images.size() - 1), 0, static_cast<int16_t>(left),
                                            static_cast<int16_t>(top), false, false});
                frame.meta_frames.push_back(static_cast<uint16_t>(out->meta_frames.size() - 1));
            }
        }
    }
    return out;
}

AnimData read_anim_data_with(const ReadMember& read) {
    return read_anim_data(read(ANIM_DATA, MAX_ANIM_DATA_BYTES));
}

}  // namespace

// Reads names only. The no-op callback skips the sheet-name, direction and frame-size checks, and
// a file with no indexed animation is accepted.
AnimData read_anim_data(std::span<const uint8_t> xml) {
    pugi::xml_document document = parse_xml(xml);
    return read_names(document.document_element(), [](const pugi::xml_node&, const std::string&, std::optional<int>) {});
}

// Reads through the same size-limited ReadMember as import.
AnimData read_anim_data_of_folder(const fs::path& folder) {
    return read_anim_data_with(folder_reader(folder));
}

AnimData read_anim_data_of_zip(const fs::path& file) {
    return read_anim_data_with(zip_reader(file));
}

void WanCharaHandler::export_sheets(const fs::path& folder, const WanFile& sprite, const Pmd2Sprite& names) const {
    const Files files = build_sheets(sprite, names);
    // create_directories also makes any missing parent folders; existing files with the same names
    // are truncated below.
    fs::create_directories(folder);
    // Plain writes: the sheets are an export the user works on, not a file the program keeps, and
    // flushing every sheet to the disk would make the export wait for it.
    for (const auto& [name, bytes] : files) {
        const fs::path path = folder / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (out) out.close();
        if (!out) {
            // errno can be 0 when the stream fails without a system error, and then EIO is
            // reported.
            throw fs::filesystem_error("Cannot write the sheet", path,
                                       std::error_code(errno ? errno : EIO, std::generic_category()));
        }
    }
}

void WanCharaHandler::export_sheets_as_zip(const fs::path& file, const WanFile& sprite, const Pmd2Sprite& names) const {
    const Files files = build_sheets(sprite, names);
    int code = 0;
    // ZIP_TRUNCATE empties an existing archive of this name, so the result holds only these files.
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr) {
        zip_error_t error;
        // zip_open reports failure only as a code, which is turned into a zip_error to get its
        // message.
        zip_error_init_with_code(&error, code);
        std::string message = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw Error("The archive " + file.string() + " cannot be written: " + message);
    }
    // The message is taken before zip_discard frees the archive, and discarding drops every change
    // made so far.
    auto fail = [&](const std::string& what) {
        std::string message = what + ": " + zip_strerror(archive);
        zip_discard(archive);
        throw Error("The archive " + file.string() + " cannot be written: " + message);
    };
    for (const auto& [name, bytes] : files) {
        // The bytes stay alive in `files` until the archive is closed.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (source == nullptr) fail(name);
        // ZIP_FL_OVERWRITE replaces any entry of the same name. If adding fails the source still
        // belongs to the caller, so it is freed before throwing.
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            fail(name);
        }
        // The sheets are compressed already.
        const bool is_png = name != ANIM_DATA;
        // Any member other than AnimData.xml is a PNG sheet and is stored as it is; the XML is
        // deflated.
        if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), is_png ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                     0) != 0) {
            fail(name);
        }
    }
    // The archive is written at zip_close; if that fails, fail still discards it.
    if (zip_close(archive) != 0) fail("closing");
}

// Folder import; import_sheets_from_zip runs the same build through the in-memory archive.
std::shared_ptr<WanFile> WanCharaHandler::import_sheets(const fs::path& folder) const {
    return build_from_sheets(folder_reader(folder));
}

std::shared_ptr<WanFile> WanCharaHandler::import_sheets_from_zip(const fs::path& file) const {
    return build_from_sheets(zip_reader(file));
}

}  // namespace lanternox_files
