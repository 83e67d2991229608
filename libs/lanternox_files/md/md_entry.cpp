#include "lanternox_files/md/md_entry.h"

#include "lanternox_files/md/md_handler.h"

namespace lanternox_files {

size_t MdEntry::md_index_base() const {
    return slot().md_index_base;
}

// Read at every call: the project sets the counts only after the file was loaded.
MdSlot MdEntry::slot() const {
    return md_slot(md_index, FileType::MD.properties());
}

}  // namespace lanternox_files
