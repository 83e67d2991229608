#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <gtkmm/treemodelcolumn.h>

namespace Gtk {
class ListStore;
}

namespace lanternox {
class RomProject;
}

namespace lanternox::symbols {

// The five enum types whose values come from the open ROM's data, in this order.
inline const std::vector<std::string> DYNAMIC_ENUM_TYPES = {"enum monster_id", "enum item_id", "enum move_id",
                                                            "enum music_id", "enum dungeon_id"};

// The columns of a value list: the value's id and its text.
struct ValueListColumns : public Gtk::TreeModelColumnRecord {
    ValueListColumns() {
        add(id);
        add(text);
    }
    Gtk::TreeModelColumn<int> id;
    Gtk::TreeModelColumn<Glib::ustring> text;
};

// Turns C enum types into lists of their values, for the drop-down and completion editors of the
// symbol rows. One instance serves one project at a time; its lists are built on first request and
// shared by every row of their type. Main thread only.
class ModelGetter {
public:
    static const ValueListColumns& columns();

    // The current instance when it serves `project`, else a new one for it, which becomes current.
    // An instance tells its project by a weak reference, so a project opened later at the same
    // address is not taken for the old one.
    static std::shared_ptr<ModelGetter> get_or_create(RomProject& project);
    // std::invalid_argument before any get_or_create.
    static std::shared_ptr<ModelGetter> get();

    bool is_type_supported(const std::string& c_type) const;
    std::vector<std::string> get_all_supported_types() const;
    // The value list of a supported type, the same object on every call;
    // lanternox_files::UnsupportedTypeError for any other type.
    Glib::RefPtr<Gtk::ListStore> get_model(const std::string& c_type);

    explicit ModelGetter(RomProject& project);

private:
    bool serves(const RomProject& other) const;
    Glib::RefPtr<Gtk::ListStore> build_model(const std::string& c_type);

    RomProject& project;
    std::weak_ptr<RomProject> project_ref;
    std::map<std::string, Glib::RefPtr<Gtk::ListStore>> models;
};

}  // namespace lanternox::symbols
