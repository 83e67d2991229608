#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lanternox_files/core/errors.h"

namespace lanternox_files {

// Records of the static data keyed by their `name`, kept in the order of the data file: editors
// list them in that order (string blocks with the same start, binary sections, patch
// parameters), while code looks them up by name.
template <typename T>
class NamedList {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;
    using iterator = typename std::vector<T>::iterator;

    // Appends `item`; a second record of the same name is a fault of the data.
    void add(T item) {
        if (by_name.contains(item.name)) throw Error("duplicate entry '" + item.name + "'");
        by_name.emplace(item.name, items.size());
        items.push_back(std::move(item));
    }

    const T* find(std::string_view name) const {
        auto it = by_name.find(name);
        return it == by_name.end() ? nullptr : &items[it->second];
    }
    T* find(std::string_view name) {
        auto it = by_name.find(name);
        return it == by_name.end() ? nullptr : &items[it->second];
    }
    bool contains(std::string_view name) const { return by_name.find(name) != by_name.end(); }

    // Throws lanternox_files::Error naming the missing entry.
    const T& get(std::string_view name) const {
        if (const T* item = find(name)) return *item;
        throw Error("no entry named '" + std::string(name) + "'");
    }
    T& get(std::string_view name) {
        if (T* item = find(name)) return *item;
        throw Error("no entry named '" + std::string(name) + "'");
    }

    size_t size() const { return items.size(); }
    bool empty() const { return items.empty(); }
    const_iterator begin() const { return items.begin(); }
    const_iterator end() const { return items.end(); }
    // Mutable iteration changes records in place; names must not change.
    iterator begin() { return items.begin(); }
    iterator end() { return items.end(); }

private:
    std::vector<T> items;
    std::map<std::string, size_t, std::less<>> by_name;
};

}  // namespace lanternox_files
