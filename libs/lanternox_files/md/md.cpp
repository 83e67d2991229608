/*
 * Gives bounds-checked access to the monster data entries, numbers appended entries by their
 * position, and finds a first form's second gender form. The partner index comes from num_entities
 * in FileType::MD.properties(), read at each call rather than stored in the model.
 */
#include "lanternox_files/md/md.h"

#include <utility>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/md/md_handler.h"

namespace lanternox_files {

// Both overloads share this one bounds check; the message names the index asked for and the file's
// entry count.
const MdEntry& Md::at(size_t md_index) const {
    if (md_index >= entries.size()) {
        throw Error("monster data entry " + std::to_string(md_index) + " does not exist (the file has " +
                    std::to_string(entries.size()) + " entries)");
    }
    return entries[md_index];
}

// Delegates to the const overload through std::as_const, then removes const from the result, so
// the check lives in one place.
MdEntry& Md::at(size_t md_index) {
    return const_cast<MdEntry&>(std::as_const(*this).at(md_index));
}

// The index is set before the push, so it equals the new position: with 600 entries the appended
// one gets md_index 600. The entry arrives by value and is moved in.
MdEntry& Md::append(MdEntry entry) {
    entry.md_index = entries.size();
    entries.push_back(std::move(entry));
    return entries.back();
}

// With num_entities 600: md_index 5 gives 605 when the file has more than 605 entries, and none
// when it has 605 or fewer. md_index 600 gives none, since it is not a first form.
std::optional<size_t> Md::second_form_index(size_t md_index) const {
    const size_t n = FileType::MD.properties().num_entities;
    if (md_index >= n) return std::nullopt;
    size_t second = md_index + n;
    if (second >= entries.size()) return std::nullopt;
    return second;
}

std::string Md::to_string() const {
    return "Md(" + std::to_string(entries.size()) + " entries)";
}

std::unique_ptr<Model> Md::clone() const {
    return std::make_unique<Md>(*this);
}

}  // namespace lanternox_files
