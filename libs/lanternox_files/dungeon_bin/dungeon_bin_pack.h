#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/handler.h"
#include "lanternox_files/core/model.h"

namespace lanternox_files {

inline constexpr const char* DUNGEON_BIN_PATH = "DUNGEON/dungeon.bin";

// DUNGEON/dungeon.bin: named members (trap and item icons, tilesets, backgrounds ...). Members
// stay raw bytes until asked for; `get` reads a member into the model its name's extension
// stands for and keeps that model, so edits made to it in place are written back on serialize.
// Members of kinds this library does not read are kept and written back as they are.
class DungeonBinPack : public Model {
public:
    DungeonBinPack() = default;
    explicit DungeonBinPack(HandlerOptions member_options) : options(std::move(member_options)) {}

    size_t size() const { return members.size(); }
    std::vector<std::string> names() const;
    bool contains(std::string_view name) const;
    // Names of the members whose name ends in "." + `ext` (`ext` without the dot).
    std::vector<std::string> get_files_with_ext(std::string_view ext) const;

    // The member's model, read on first use. Error when the member does not exist or its kind
    // has no model; FormatError when its bytes do not decode.
    std::shared_ptr<Model> get(std::string_view name);
    template <typename M>
    std::shared_ptr<M> get_as(std::string_view name) {
        auto typed = std::dynamic_pointer_cast<M>(get(name));
        if (!typed) throw Error("dungeon.bin member " + std::string(name) + " is not of the requested kind");
        return typed;
    }
    // Replaces the member by `model` (or appends a new member); the model must be of the kind
    // the name's extension stands for.
    void set(std::string_view name, std::shared_ptr<Model> model);

    // The member's bytes as they would be written now.
    std::vector<uint8_t> get_raw(std::string_view name) const;
    // Replaces (or appends) the member's bytes, dropping a model read before.
    void set_raw(std::string_view name, std::vector<uint8_t> bytes);

    // Whether a name may be used for a member: 1..64 printable ASCII characters, no slashes.
    static bool is_valid_member_name(std::string_view name);

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override;

private:
    struct Member {
        std::string name;
        std::vector<uint8_t> bytes;    // the content as read, while `model` is empty
        std::shared_ptr<Model> model;  // once read or set, the content
    };
    Member* find(std::string_view name);
    const Member* find(std::string_view name) const;
    Member& find_or_add(std::string_view name);
    std::vector<uint8_t> member_bytes(const Member& member) const;

    std::vector<Member> members;
    HandlerOptions options;  // given to member handlers

    friend class DungeonBinHandler;
};

}  // namespace lanternox_files
