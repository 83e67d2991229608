/*
 * Keeps dungeon.bin members in file order as a name, raw bytes and an optional decoded model. get
 * decodes the bytes once through the handler chosen by dungeon_bin_member_handler and then drops
 * them, leaving the model as the only copy. set and set_raw each store one form and clear the
 * other. member_bytes turns either form back into bytes for get_raw and the file writer. Lookups
 * scan the list by exact name, and new members are appended.
 */
#include "lanternox_files/dungeon_bin/dungeon_bin_pack.h"

#include <typeinfo>

#include "lanternox_files/dungeon_bin/dungeon_bin_members.h"

namespace lanternox_files {

namespace {

[[noreturn]] void missing(std::string_view name) {
    throw Error("dungeon.bin has no member " + std::string(name));
}

}  // namespace

bool DungeonBinPack::is_valid_member_name(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        // Bytes from 0x80 up are rejected whether char is signed (they are negative and fail c <=
        // 0x20) or unsigned (they fail c >= 0x7f).
        if (c <= 0x20 || c >= 0x7f || c == '/' || c == '\\') return false;
    }
    return true;
}

std::vector<std::string> DungeonBinPack::names() const {
    std::vector<std::string> out;
    out.reserve(members.size());
    for (const auto& m : members) out.push_back(m.name);
    return out;
}

bool DungeonBinPack::contains(std::string_view name) const {
    return find(name) != nullptr;
}

std::vector<std::string> DungeonBinPack::get_files_with_ext(std::string_view ext) const {
    std::string suffix = "." + std::string(ext);
    std::vector<std::string> out;
    for (const auto& m : members) {
        // The dot is part of the suffix, so ext "dpl" matches "a.dpl" but not "a.dpla".
        if (m.name.size() >= suffix.size() && m.name.ends_with(suffix)) out.push_back(m.name);
    }
    return out;
}

std::shared_ptr<Model> DungeonBinPack::get(std::string_view name) {
    Member* member = find(name);
    if (!member) missing(name);
    if (!member->model) {
        const Handler* handler = dungeon_bin_member_handler(member->name);
        if (!handler) throw Error("dungeon.bin member " + member->name + " is of a kind without a model");
        // If decoding throws, `model` stays empty and the bytes stay, so a later get can try
        // again.
        member->model = handler->deserialize_model(member->bytes, options);
        member->bytes.clear();
        // Once the model exists, member_bytes writes from it, so in-place edits to the returned
        // model reach the saved file.
        member->bytes.shrink_to_fit();
    }
    return member->model;
}

void DungeonBinPack::set(std::string_view name, std::shared_ptr<Model> model) {
    if (!model) throw Error("dungeon.bin member " + std::string(name) + " cannot be set to nothing");
    const Handler* handler = dungeon_bin_member_handler(name);
    if (!handler) throw Error("dungeon.bin member " + std::string(name) + " is of a kind without a model");
    try {
        // Writing it once proves the model is of the member's kind and can be saved later.
        handler->serialize_model(*model, options);
    } catch (const std::bad_cast&) {
        // A std::bad_cast comes from DungeonMemberHandler's dynamic_cast when the model is of
        // another type. Other errors from the trial write pass through unchanged. In both cases
        // the pack is left untouched.
        throw Error("dungeon.bin member " + std::string(name) + " cannot hold a " + model->to_string());
    }
    // Reached only after the check passes, so a failed set never adds a member.
    Member& member = find_or_add(name);
    member.model = std::move(model);
    member.bytes.clear();
}

std::vector<uint8_t> DungeonBinPack::get_raw(std::string_view name) const {
    const Member* member = find(name);
    if (!member) missing(name);
    return member_bytes(*member);
}

void DungeonBinPack::set_raw(std::string_view name, std::vector<uint8_t> bytes) {
    Member& member = find_or_add(name);
    // Neither the handler nor the bytes are checked here; for a new member, find_or_add still
    // checks the name.
    member.model.reset();
    member.bytes = std::move(bytes);
}

std::vector<uint8_t> DungeonBinPack::member_bytes(const Member& member) const {
    // A model is stored only by get and set, and both first found a handler for this name, so
    // `handler` below is not null.
    if (!member.model) return member.bytes;
    const Handler* handler = dungeon_bin_member_handler(member.name);
    return handler->serialize_model(*member.model, options);
}

DungeonBinPack::Member* DungeonBinPack::find(std::string_view name) {
    for (auto& m : members) {
        if (m.name == name) return &m;
    }
    return nullptr;
}

const DungeonBinPack::Member* DungeonBinPack::find(std::string_view name) const {
    // The const overload reuses the non-const scan, which does not modify anything.
    return const_cast<DungeonBinPack*>(this)->find(name);
}

DungeonBinPack::Member& DungeonBinPack::find_or_add(std::string_view name) {
    if (Member* existing = find(name)) return *existing;
    // Only new names are checked; existing members' names already passed the directory reader or
    // this check.
    if (!is_valid_member_name(name))
        throw Error("\"" + std::string(name) + "\" is not a valid dungeon.bin member name");
    members.push_back({std::string(name), {}, nullptr});
    // The returned reference points into `members`. A later push_back can reallocate the vector
    // and invalidate it, along with any pointer from find.
    return members.back();
}

std::string DungeonBinPack::to_string() const {
    return "DungeonBinPack(" + std::to_string(members.size()) + " members)";
}

std::unique_ptr<Model> DungeonBinPack::clone() const {
    auto copy = std::make_unique<DungeonBinPack>(options);
    for (const auto& m : members) {
        // Models are deep-copied through their own clone, so edits to the copy do not reach this
        // pack.
        copy->members.push_back({m.name, m.bytes, m.model ? std::shared_ptr<Model>(m.model->clone()) : nullptr});
    }
    return copy;
}

}  // namespace lanternox_files
