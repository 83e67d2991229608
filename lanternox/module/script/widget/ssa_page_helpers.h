#pragma once

// Small helpers shared by the files that make up the scene page. Include only from the page's own
// sources.

#include <algorithm>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "lanternox/module/script/drawer.h"
#include "lanternox_files/ssa/ssa.h"

namespace lanternox::script::ssa_page_detail {

inline constexpr int TILE = 8;  // the map tile edge in pixels

// The file name of a path, without its folders.
inline std::string file_shortname(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes `entity` from `list`; false when it was not there.
template <typename T>
bool remove_from(std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& entity) {
    auto found = std::find(list.begin(), list.end(), entity);
    if (found == list.end()) return false;
    list.erase(found);
    return true;
}

// The position of an actor, object, performer or trigger area; null for anything else.
inline lanternox_files::SsaPosition* position_of(const SceneEntity& entity) {
    if (auto* a = std::get_if<ActorPtr>(&entity)) return &(*a)->pos;
    if (auto* o = std::get_if<ObjectPtr>(&entity)) return &(*o)->pos;
    if (auto* p = std::get_if<PerformerPtr>(&entity)) return &(*p)->pos;
    if (auto* t = std::get_if<TriggerPtr>(&entity)) return &(*t)->pos;
    return nullptr;
}

inline bool is_nothing(const SceneEntity& entity) {
    return std::holds_alternative<std::monostate>(entity);
}

}  // namespace lanternox::script::ssa_page_detail
