#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include "lanternox/core/types/item_data.h"

namespace Gtk {
class Builder;
class Dialog;
class Image;
class ListStore;
class SelectionData;
class TreeStore;
class TreeView;
}  // namespace Gtk

namespace Gdk {
class DragContext;
}

namespace lanternox_files {
class DungeonValidatorError;
}

namespace lanternox::dungeon {

class DungeonModule;
class DungeonGroupsStore;

// The label of the dungeon tree's root, before translation.
inline constexpr const char* DUNGEONS_NAME = "Dungeons";

// The view of "Dungeons": the error fixer over the dungeon list and the floor lists, and the
// group editor, whose result regroups the dungeons through the module.
class LxDungeonMainPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxDungeonMainPage"; }
    // Loads widget/dungeon/main.ui; the caller owns the page.
    static LxDungeonMainPage* create(DungeonModule& module, const ItemData& item_data);
    LxDungeonMainPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, DungeonModule& module,
                      const ItemData& item_data);
    ~LxDungeonMainPage() override;

    // --- Template handlers -----------------------------------------------------------------
    void on_fix_dungeons_clicked();
    void on_cr_errors_fix_toggled(const Glib::ustring& path);
    void on_edit_groups_clicked();
    void on_tree_grouped_drag_data_get(const Glib::RefPtr<Gdk::DragContext>& context, Gtk::SelectionData& data,
                                       guint info, guint time);
    void on_tree_grouped_drag_data_received(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                                            const Gtk::SelectionData& data, guint info, guint time);
    void on_self_destroy();

    // For the tests: the editor's rows, the fixer's store and the errors it lists.
    DungeonGroupsStore& groups_store() { return *groups; }
    const Glib::RefPtr<Gtk::ListStore>& errors_store() const { return store_dungeon_errors; }

private:
    // The constructor's work; a failure is kept for create() to throw.
    void build();
    std::exception_ptr construction_error;
    std::string main_name(int dungeon_id);

    DungeonModule& module;
    Glib::RefPtr<Gtk::Builder> builder;
    Gtk::Dialog* dialog_fix_dungeon_errors = nullptr;
    Gtk::Dialog* dialog_groups = nullptr;
    Gtk::Image* fix_dungeons_img = nullptr;
    Gtk::Image* edit_groups_img = nullptr;
    Gtk::TreeView* tree_grouped = nullptr;
    Glib::RefPtr<Gtk::ListStore> store_dungeon_errors;
    Glib::RefPtr<Gtk::TreeStore> store_grouped_dungeons;
    std::unique_ptr<DungeonGroupsStore> groups;
    // The errors the fix dialog lists; column 6 of its store is the position here.
    std::vector<std::shared_ptr<lanternox_files::DungeonValidatorError>> listed_errors;
    std::vector<sigc::connection> connections;
};

// The view of a dungeon the validator rejected: its name and a way to "Dungeons".
class LxDungeonInvalidDungeonPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxDungeonInvalidDungeonPage"; }
    static LxDungeonInvalidDungeonPage* create(DungeonModule& module, const ItemData& item_data);
    LxDungeonInvalidDungeonPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                DungeonModule& module, const ItemData& item_data);

    const std::string& get_dungeon_name() const { return dungeon_name; }
    void on_btn_goto_clicked();

private:
    void build(const Glib::RefPtr<Gtk::Builder>& builder, const ItemData& item_data);
    std::exception_ptr construction_error;
    DungeonModule& module;
    std::string dungeon_name;
};

}  // namespace lanternox::dungeon
