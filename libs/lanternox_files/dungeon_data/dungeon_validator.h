#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"

namespace lanternox_files {

class MappaBin;

// Something wrong with one dungeon of the dungeon list. `dungeon` is the very record of the list
// that was validated, so a fix changes the list.
class DungeonValidatorError {
public:
    DungeonValidatorError(int id, DungeonDefinition* definition) : dungeon_id(id), dungeon(definition) {}
    virtual ~DungeonValidatorError() = default;
    virtual std::string name() const = 0;
    virtual std::string description() const = 0;

    int dungeon_id;
    DungeonDefinition* dungeon;
};

// `number_floors_in_group` differs from the total of the dungeons sharing its floor list.
class DungeonTotalFloorCountInvalidError : public DungeonValidatorError {
public:
    DungeonTotalFloorCountInvalidError(int id, DungeonDefinition* definition, int expected)
        : DungeonValidatorError(id, definition), expected_floor_count_in_group(expected) {}
    std::string name() const override;
    std::string description() const override;
    int expected_floor_count_in_group;
};

class InvalidFloorListReferencedError : public DungeonValidatorError {
public:
    using DungeonValidatorError::DungeonValidatorError;
    std::string name() const override;
    std::string description() const override;
};

// The dungeon's floors run past the end of its floor list (or it has none).
class InvalidFloorReferencedError : public DungeonValidatorError {
public:
    using DungeonValidatorError::DungeonValidatorError;
    std::string name() const override;
    std::string description() const override;
};

class FloorReusedError : public DungeonValidatorError {
public:
    FloorReusedError(int id, DungeonDefinition* definition, int reused_of)
        : DungeonValidatorError(id, definition), reused_of_dungeon_with_id(reused_of) {}
    std::string name() const override;
    std::string description() const override;
    int reused_of_dungeon_with_id;
    std::string reused_of_dungeon_name;  // set by whoever shows the error
};

// Floors of the dungeon's floor list that no dungeon uses. Reported for the dungeon whose floors
// come last in the list.
class DungeonMissingFloorError : public DungeonValidatorError {
public:
    DungeonMissingFloorError(int id, DungeonDefinition* definition, std::vector<int> floors)
        : DungeonValidatorError(id, definition), floors_in_mappa_not_referenced(std::move(floors)) {}
    std::string name() const override;
    std::string description() const override;
    std::vector<int> floors_in_mappa_not_referenced;
};

// Checks the dungeon list against the floor lists. Every dungeon with an error is invalid; the
// floor list of the dojo dungeons (53) is not checked for unused floors.
class DungeonValidator {
public:
    explicit DungeonValidator(std::shared_ptr<const MappaBin> mappa) : floors(std::move(mappa)) {}

    // True when nothing is wrong. Refills `errors` (by dungeon, in id order) and
    // `invalid_dungeons`; changes no model. The errors point into `dungeons`.
    bool validate(std::vector<DungeonDefinition>& dungeons);

    std::vector<std::shared_ptr<DungeonValidatorError>> errors;
    std::set<int> invalid_dungeons;

private:
    std::shared_ptr<const MappaBin> floors;
};

}  // namespace lanternox_files
