/*
 * Gives the user-facing texts for problems in the dungeon list and runs the check that finds them.
 * validate walks the dungeons in id order and checks the floor list index, then the floor range,
 * then overlap with dungeons already accepted on the same list. A dungeon that fails one of these
 * steps gets one error and is skipped for the rest of that pass. The accepted dungeons of each
 * list feed a second pass, which checks each group's floor total and collects floors that no
 * dungeon covers. Errors hold pointers into the caller's vector, so that vector must not be
 * resized while they are in use.
 */
#include "lanternox_files/dungeon_data/dungeon_validator.h"

#include <algorithm>
#include <map>

#include "lanternox_files/core/i18n.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"

namespace lanternox_files {

namespace {

constexpr int DOJO_FLOOR_LIST = 53;

std::string join(const std::vector<int>& values) {
    std::string out;
    // The separator goes before every value but the first, so {3, 4} gives "3, 4"; an empty list
    // gives an empty string.
    for (int v : values) out += (out.empty() ? "" : ", ") + std::to_string(v);
    return out;
}

}  // namespace

std::string DungeonTotalFloorCountInvalidError::name() const {
    return _("Invalid total floor count");
}
std::string DungeonTotalFloorCountInvalidError::description() const {
    return f("The dungeon's group has {expected} floors, but the dungeon says {actual}.",
             fmt::arg("expected", expected_floor_count_in_group), fmt::arg("actual", dungeon->number_floors_in_group));
}

std::string InvalidFloorListReferencedError::name() const {
    return _("Invalid floor list");
}
std::string InvalidFloorListReferencedError::description() const {
    return f("The dungeon uses floor list {index}, which does not exist.", fmt::arg("index", dungeon->mappa_index));
}

std::string InvalidFloorReferencedError::name() const {
    return _("Invalid floors");
}
std::string InvalidFloorReferencedError::description() const {
    // start_after counts the floors before the dungeon's first one, so floors are shown from 1:
    // start_after 2 with 3 floors reads "floors 3 to 5".
    return f("The dungeon uses floors {first} to {last} of floor list {index}, which do not all exist.",
             fmt::arg("first", dungeon->start_after + 1),
             fmt::arg("last", dungeon->start_after + dungeon->number_floors), fmt::arg("index", dungeon->mappa_index));
}

std::string FloorReusedError::name() const {
    return _("Floors used twice");
}
std::string FloorReusedError::description() const {
    // Falls back to the numeric id when no name was filled in.
    const std::string other =
        reused_of_dungeon_name.empty() ? "dungeon " + std::to_string(reused_of_dungeon_with_id) : reused_of_dungeon_name;
    return f("The dungeon uses floors that {other} uses too.", fmt::arg("other", other));
}

std::string DungeonMissingFloorError::name() const {
    return _("Unused floors");
}
std::string DungeonMissingFloorError::description() const {
    return f("Floors {floors} of floor list {index} belong to no dungeon.",
             fmt::arg("floors", join(floors_in_mappa_not_referenced)), fmt::arg("index", dungeon->mappa_index));
}

bool DungeonValidator::validate(std::vector<DungeonDefinition>& dungeons) {
    errors.clear();
    invalid_dungeons.clear();
    // Errors are buffered per dungeon so that the final list comes out in id order, even though
    // the second pass reports by floor list.
    std::vector<std::vector<std::shared_ptr<DungeonValidatorError>>> by_dungeon(dungeons.size());
    auto report = [&](int id, std::shared_ptr<DungeonValidatorError> error) {
        by_dungeon[static_cast<size_t>(id)].push_back(std::move(error));
        invalid_dungeons.insert(id);
    };

    // The dungeons whose floors exist and are their own, per floor list.
    std::map<int, std::vector<int>> users;
    for (size_t i = 0; i < dungeons.size(); ++i) {
        const int id = static_cast<int>(i);
        auto& d = dungeons[i];
        if (d.mappa_index < 0 || static_cast<size_t>(d.mappa_index) >= floors->floor_lists.size()) {
            report(id, std::make_shared<InvalidFloorListReferencedError>(id, &d));
            continue;
        }
        const int length = static_cast<int>(floors->floor_lists[static_cast<size_t>(d.mappa_index)].size());
        // A dungeon needs at least one floor, and its range [start_after, start_after +
        // number_floors) must fit in the list; start_after 8 with 3 floors in a 10-floor list
        // fails because 11 > 10.
        if (d.number_floors <= 0 || d.start_after < 0 || d.start_after + d.number_floors > length) {
            report(id, std::make_shared<InvalidFloorReferencedError>(id, &d));
            continue;
        }
        auto& list_users = users[d.mappa_index];
        // Half-open ranges overlap when each starts before the other ends, so 0..4 and 4..6 only
        // touch. Only dungeons accepted earlier are compared, so the later id is reported,
        // pointing at the earlier one.
        const auto overlapping = std::find_if(list_users.begin(), list_users.end(), [&](int other) {
            const auto& o = dungeons[static_cast<size_t>(other)];
            return d.start_after < o.start_after + o.number_floors && o.start_after < d.start_after + d.number_floors;
        });
        if (overlapping != list_users.end()) {
            report(id, std::make_shared<FloorReusedError>(id, &d, *overlapping));
            continue;
        }
        // Only dungeons that pass every check are recorded, so an invalid dungeon neither adds to
        // a group total nor covers floors below.
        list_users.push_back(id);
    }

    for (const auto& [list, list_users] : users) {
        int total = 0;
        // Each accepted dungeon on a list must state the sum for that list: two dungeons of 3 and
        // 5 floors must both say 8.
        for (int id : list_users) total += dungeons[static_cast<size_t>(id)].number_floors;
        for (int id : list_users) {
            auto& d = dungeons[static_cast<size_t>(id)];
            if (d.number_floors_in_group != total) {
                report(id, std::make_shared<DungeonTotalFloorCountInvalidError>(id, &d, total));
            }
        }
        // The dojo list still gets the total check above; only the unused-floor search is skipped.
        if (list == DOJO_FLOOR_LIST) continue;
        // The index is in range because only dungeons that passed the floor-list check were put
        // into users.
        const size_t length = floors->floor_lists[static_cast<size_t>(list)].size();
        std::vector<bool> used(length, false);
        for (int id : list_users) {
            const auto& d = dungeons[static_cast<size_t>(id)];
            // Indices stay below length because the range was checked in the first pass.
            for (int f = d.start_after; f < d.start_after + d.number_floors; ++f) used[static_cast<size_t>(f)] = true;
        }
        std::vector<int> unused;
        for (size_t f = 0; f < length; ++f) {
            if (!used[f]) unused.push_back(static_cast<int>(f));
        }
        if (!unused.empty()) {
            // The accepted ranges do not overlap and each holds at least one floor, so their
            // start_after values differ and the dungeon with the highest one is unique.
            const int last = *std::max_element(list_users.begin(), list_users.end(), [&](int a, int b) {
                return dungeons[static_cast<size_t>(a)].start_after < dungeons[static_cast<size_t>(b)].start_after;
            });
            // This can give a dungeon a second error besides a wrong total.
            report(last, std::make_shared<DungeonMissingFloorError>(last, &dungeons[static_cast<size_t>(last)],
                                                                    std::move(unused)));
        }
    }
    for (auto& list : by_dungeon) {
        for (auto& error : list) errors.push_back(std::move(error));
    }
    // Each error was moved out of by_dungeon above, so those inner lists now hold empty pointers.
    return errors.empty();
}

}  // namespace lanternox_files
