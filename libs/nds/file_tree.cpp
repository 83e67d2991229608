/*
 * Keeps the ROM's folder tree as flat vectors of folders and files, linked by Entry indices, with
 * folder 0 the root made by the constructor. Lookups cut a slash-separated path into names and
 * scan each folder's entries for an exact match. add_folder and add_file append without checks,
 * for building a tree from parsed tables. create_file and create_folder check names, path length,
 * duplicates and the folder limit, and throw before changing anything.
 */
#include "nds/file_tree.h"

#include "nds/layout.h"
#include "nds/rom.h"

namespace nds::detail {

namespace {

// Names of created entries must survive the trip through the file name table and must not
// turn into something else when a ROM path is used as a file path on disk.
void check_name(std::string_view name, std::string_view path) {
    // A name never holds '/', because both callers cut it out of the path at slashes. Bytes of
    // 0x80 and above pass.
    auto refuse = [&](const char* why) { throw RomError("invalid ROM path '" + std::string(path) + "': " + why); };
    if (name.empty()) refuse("empty name");
    if (name.size() > layout::MAX_NAME) refuse("name longer than 127 bytes");
    if (name == "." || name == "..") refuse("'.' and '..' are not names");
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) refuse("control character in name");
    }
}

// For "a/b/c" this gives "a/b". For "c" it gives "", which find_folder takes as the root.
std::string_view parent_of(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view name_of(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

FileTree::FileTree() {
    folders.emplace_back();
}

// Neither the parent index nor duplicate names are checked. The result is the new folder's
// position in folders.
uint32_t FileTree::add_folder(uint32_t parent, std::string name, uint32_t order_key) {
    auto index = static_cast<uint32_t>(folders.size());
    folders.push_back(Folder{order_key, NO_ID, {}});
    folders[parent].entries.push_back(Entry{std::move(name), true, index});
    return index;
}

uint32_t FileTree::add_file(uint32_t parent, std::string name, Blob blob, uint32_t read_id) {
    auto index = static_cast<uint32_t>(files.size());
    files.push_back(File{std::move(blob), read_id});
    folders[parent].entries.push_back(Entry{std::move(name), false, index});
    return index;
}

// The first entry with that exact name wins. The pointer aims into the folder's entries vector, so
// it goes stale once that vector grows.
const FileTree::Entry* FileTree::find_entry(uint32_t folder, std::string_view name) const {
    for (const Entry& entry : folders[folder].entries) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

// "a/b" walks from the root to a, then to b. Every step must be a folder, so a file named a ends
// the walk with nullopt.
std::optional<uint32_t> FileTree::find_folder(std::string_view path) const {
    uint32_t current = ROOT;
    if (path.empty()) return current;
    size_t begin = 0;
    while (true) {
        size_t slash = path.find('/', begin);
        std::string_view name = path.substr(begin, slash == std::string_view::npos ? path.npos : slash - begin);
        const Entry* entry = find_entry(current, name);
        if (!entry || !entry->is_folder) return std::nullopt;
        current = entry->index;
        if (slash == std::string_view::npos) return current;
        begin = slash + 1;
    }
}

std::optional<uint32_t> FileTree::find_file(std::string_view path) const {
    auto folder = find_folder(parent_of(path));
    if (!folder) return std::nullopt;
    const Entry* entry = find_entry(*folder, name_of(path));
    if (!entry || entry->is_folder) return std::nullopt;
    return entry->index;
}

void FileTree::create_file(std::string_view path, Blob blob) {
    std::string_view name = name_of(path);
    check_name(name, path);
    if (path.size() > layout::MAX_PATH) throw RomError("ROM path longer than 1024 bytes: '" + std::string(path) + "'");
    auto parent = find_folder(parent_of(path));
    if (!parent) throw FileNotFoundError("folder '" + std::string(parent_of(path)) + "' does not exist in the ROM");
    // A file or a folder of that name in the parent counts as taken.
    if (find_entry(*parent, name)) throw FileExistsError("'" + std::string(path) + "' already exists in the ROM");
    add_file(*parent, std::string(name), std::move(blob));
}

void FileTree::create_folder(std::string_view path) {
    if (path.empty()) return;
    if (path.size() > layout::MAX_PATH) throw RomError("ROM path longer than 1024 bytes: '" + std::string(path) + "'");
    // Check every name first, so a refused path adds nothing.
    std::vector<std::string_view> names;
    for (size_t begin = 0;;) {
        size_t slash = path.find('/', begin);
        names.push_back(path.substr(begin, slash == std::string_view::npos ? path.npos : slash - begin));
        check_name(names.back(), path);
        if (slash == std::string_view::npos) break;
        begin = slash + 1;
    }
    uint32_t current = ROOT;
    size_t i = 0;
    // Folders that already exist are reused. For "a/b/c" with only a present, i stops at 1 and b
    // and c are created.
    for (; i < names.size(); ++i) {
        const Entry* entry = find_entry(current, names[i]);
        if (!entry) break;
        if (!entry->is_folder) throw FileExistsError("'" + std::string(path) + "' runs into a file of the same name");
        current = entry->index;
    }
    // Only new folders count. With 4095 folders and two to add, 4097 exceeds 4096 and nothing is
    // added.
    if (folders.size() + (names.size() - i) > layout::MAX_FOLDERS) {
        throw RomError("cannot add '" + std::string(path) + "': the file name table holds at most 4096 folders");
    }
    // Each new folder takes the next order key, so it sorts after the keys already handed out.
    for (; i < names.size(); ++i) current = add_folder(current, std::string(names[i]), next_order_key++);
}

}  // namespace nds::detail
