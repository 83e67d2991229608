// The floor page's XML exchange: the export dialog, which writes chosen parts of this floor to a
// file and applies them to any floors of the ROM, and the import of a file into this floor.
#include "lanternox/module/dungeon/widget/floor_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/dialog.h>
#include <gtkmm/switch.h>
#include <gtkmm/treestore.h>

#include <pugixml.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "base/read_file.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/project/file_filters.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/choose_path.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/list_utils.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/dungeon/module.h"
#include "lanternox/module/dungeon/widget/floor_page_detail.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/core/paths.h"
#include "lanternox_files/dungeon_data/floor_xml.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::dungeon {

using lanternox_files::_;
namespace lf = lanternox_files;
namespace fd = floor_detail;

namespace {

// The columns of export_dialog_store.
constexpr int EXPORT_DUNGEON_ID = 0;
// Header rows for groups, dungeons and the dojo hold -1 in both id columns and false in
// EXPORT_IS_FLOOR; only floor rows carry real ids.
constexpr int EXPORT_FLOOR_ID = 1;
constexpr int EXPORT_IS_FLOOR = 2;
constexpr int EXPORT_ICON = 3;
constexpr int EXPORT_LABEL = 4;
constexpr int EXPORT_SELECTED = 5;
constexpr int EXPORT_INCONSISTENT = 6;

// Reads one column into a value-initialised T; T has to match the column's type.
template <typename T>
T floor_xml_get(const Gtk::TreeModel::Row& row, int column) {
    T value{};
    row.get_value(column, value);
    return value;
}

// Every row starts unselected and not inconsistent, so each fill of the store begins with an empty
// choice.
void floor_xml_set_row(const Gtk::TreeModel::Row& row, int dungeon_id, int floor_id, bool is_floor, const char* icon,
                       const std::string& label) {
    row.set_value(EXPORT_DUNGEON_ID, dungeon_id);
    row.set_value(EXPORT_FLOOR_ID, floor_id);
    row.set_value(EXPORT_IS_FLOOR, is_floor);
    row.set_value(EXPORT_ICON, Glib::ustring(icon));
    row.set_value(EXPORT_LABEL, Glib::ustring(label));
    row.set_value(EXPORT_SELECTED, false);
    row.set_value(EXPORT_INCONSISTENT, false);
}

}  // namespace

// Binds the export dialog and its store and connects the toggle column and the two buttons; the
// export switches are looked up later, each time an export runs.
void LxDungeonFloorPage::init_exchange() {
    export_dialog = &builder_require<Gtk::Dialog>(builder, "export_dialog");
    export_store = builder_require<Gtk::TreeStore>(builder, "export_dialog_store");
    connections.push_back(builder_require<Gtk::CellRendererToggle>(builder, "cr_export_selected")
                              ->signal_toggled()
                              .connect(sigc::mem_fun(*this, &LxDungeonFloorPage::on_cr_export_selected_toggled)));
    connections.push_back(builder_require<Gtk::Button>(builder, "btn_export")
                              .signal_clicked()
                              .connect(sigc::mem_fun(*this, &LxDungeonFloorPage::on_btn_export_clicked)));
    connections.push_back(builder_require<Gtk::Button>(builder, "btn_import")
                              .signal_clicked()
                              .connect(sigc::mem_fun(*this, &LxDungeonFloorPage::on_btn_import_clicked)));
}

// Rebuilds the whole tree each time the dialog opens: each element of load_dungeons becomes either
// a group row with one dungeon row per member, or a top-level dungeon row, and every dungeon row
// gets one child per floor. Dojo dungeons follow under their own header.
void LxDungeonFloorPage::fill_export_store() {
    export_store->clear();
    // A null parent puts the dungeon row at the top level.
    const auto add_dungeon = [this](const Gtk::TreeModel::Row* parent, int dungeon_id, int first_floor_id) {
        const auto row = parent ? *export_store->append(parent->children()) : *export_store->append();
        floor_xml_set_row(row, -1, -1, false, ICON_DUNGEON, module.generate_dungeon_label(dungeon_id));
        const int floors = module.get_number_floors(dungeon_id);
        for (int i = 0; i < floors; ++i) {
            // Floor ids start at first_floor_id: a group member with start id 5 and 3 floors gives
            // floor rows 5, 6 and 7, while a lone dungeon starts at 0.
            floor_xml_set_row(*export_store->append(row.children()), dungeon_id, first_floor_id + i, true, ICON_DUNGEON,
                              module.generate_floor_label(first_floor_id + i));
        }
        return row;
    };
    for (const auto& element : module.load_dungeons()) {
        if (const auto* group = std::get_if<DungeonGroup>(&element)) {
            const auto group_row = *export_store->append();
            floor_xml_set_row(group_row, -1, -1, false, ICON_GROUP, module.generate_group_label(group->base_dungeon_id));
            // Stops at the shorter of the two lists, so a dungeon id without a start id gets no
            // row.
            for (size_t i = 0; i < group->dungeon_ids.size() && i < group->start_ids.size(); ++i) {
                add_dungeon(&group_row, group->dungeon_ids[i], group->start_ids[i]);
            }
        } else {
            add_dungeon(nullptr, std::get<int>(element), 0);
        }
    }
    const auto dojo_row = *export_store->append();
    floor_xml_set_row(dojo_row, -1, -1, false, ICON_DUNGEONS, _("Dojo Dungeons"));
    // Inclusive range: both DOJO_DUNGEONS_FIRST and DOJO_DUNGEONS_LAST get a row, each with floors
    // from 0.
    for (int id = DOJO_DUNGEONS_FIRST; id <= DOJO_DUNGEONS_LAST; ++id) add_dungeon(&dojo_row, id, 0);
}

void LxDungeonFloorPage::on_cr_export_selected_toggled(const Glib::ustring& path) {
    toggle_tree_check(export_store, path, EXPORT_SELECTED, EXPORT_INCONSISTENT);
}

void LxDungeonFloorPage::on_btn_export_clicked() {
    // The dialog is sized, parented and refilled on each click and only hidden afterwards, so it
    // can be run again.
    export_dialog->resize(460, 560);
    if (Gtk::Window* main = main_window_or_null()) export_dialog->set_transient_for(*main);
    fill_export_store();
    const int response = export_dialog->run();
    export_dialog->hide();
    // Any response other than Apply, closing included, leaves everything untouched.
    if (response != Gtk::RESPONSE_APPLY) return;

    try {
        // Failures inside the export are shown to the user here instead of leaving the handler.
        export_floor();
    } catch (...) {
        display_failure(std::current_exception(), _("Error exporting the floor."));
    }
}

void LxDungeonFloorPage::export_floor() {
    // Reads one switch of the dialog by builder id; each export part follows its own switch.
    const auto on = [this](const char* id) { return builder_require<Gtk::Switch>(builder, id).get_active(); };
    const lf::FloorXmlParts parts{
        .export_layout = on("export_type_layout"),
        .export_monsters = on("export_type_monsters"),
        .export_traps = on("export_type_traps"),
        .export_floor_items = on("export_type_floor_items"),
        .export_shop_items = on("export_type_shop_items"),
        .export_monster_house_items = on("export_type_monster_house_items"),
        .export_buried_items = on("export_type_buried_items"),
        .export_unk1_items = on("export_type_unk_items1"),
        .export_unk2_items = on("export_type_unk_items2"),
    };
    // The XML is built once from this floor and the ROM's item categories, and serves both the
    // file and the floors chosen in the tree.
    const pugi::xml_document document =
        lf::mappa_floor_to_xml(*entry, module.get_project().load_rom_data()->dungeon_data.item_categories, parts);
    const pugi::xml_node root = document.document_element();

    if (on("export_file_switch")) {
        const auto chosen = choose_path({.title = _("Export floor as..."),
                                         .action = ChooseAction::SAVE,
                                         .filters = {add_dialog_xml_filter},
                                         .parent = main_window_or_null(),
                                         .accept_label = _("_Save"),
                                         .cancel_label = _("_Cancel")});
        // Cancelling the save dialog warns and returns before the tree is read, so no floor gets
        // the export either.
        if (!chosen) {
            LanternoxMessageDialog cancelled(main_window_or_null(), Gtk::DIALOG_MODAL, Gtk::MESSAGE_WARNING,
                                             Gtk::BUTTONS_OK, _("Export was canceled."));
            cancelled.set_position(Gtk::WIN_POS_CENTER);
            cancelled.run();
            return;
        }
        const std::string path = lf::add_extension_if_missing(chosen->string(), "xml");
        try {
            lxbase::write_file_atomically(path, std::string_view(lf::prettify(root)));
        } catch (...) {
            display_failure(std::current_exception(), _("Error exporting the floor."),
                            lf::f(_("The floor could not be written to {path}. Nothing was applied to other floors."),
                                  fmt::arg("path", path)));
            // A failed write likewise returns before applying, as its message says.
            return;
        }
    }

    std::vector<std::pair<int, int>> selected;
    // A std::function so the lambda can call itself for children; it collects the ids of every
    // checked floor row at any depth, while checked header rows add nothing themselves.
    std::function<void(const Gtk::TreeNodeChildren&)> walk = [&](const Gtk::TreeNodeChildren& rows) {
        for (const auto& row : rows) {
            if (floor_xml_get<bool>(row, EXPORT_IS_FLOOR) && floor_xml_get<bool>(row, EXPORT_SELECTED)) {
                selected.emplace_back(floor_xml_get<int>(row, EXPORT_DUNGEON_ID), floor_xml_get<int>(row, EXPORT_FLOOR_ID));
            }
            walk(row.children());
        }
    };
    walk(export_store->children());
    // With no floor checked, only the file, if one was chosen, is written.
    if (!selected.empty()) module.import_from_xml(selected, root);
}

void LxDungeonFloorPage::on_btn_import_clicked() {
    const auto chosen = choose_path({.title = _("Import floor from..."),
                                     .action = ChooseAction::OPEN,
                                     .filters = {add_dialog_xml_filter},
                                     .parent = main_window_or_null(),
                                     .accept_label = _("_Open"),
                                     .cancel_label = _("_Cancel")});
    // Cancelling the file choice does nothing.
    if (!chosen) return;
    try {
        import_floor_file(chosen->string());
    } catch (...) {
        display_failure(std::current_exception(), _("Error importing the floor."));
    }
}

// Reads and parses the whole file, then applies its root element to this floor alone through the
// same import_from_xml the export uses for the chosen floors, and reloads the shown view so the
// page shows what was imported.
void LxDungeonFloorPage::import_floor_file(const std::string& path) {
    const std::string text = lxbase::read_text_file(path);
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    // A parse failure throws with pugixml's description and the byte offset, e.g. "… (at byte
    // 120)", which on_btn_import_clicked shows.
    if (!parsed) {
        throw lf::FormatError("floor XML", path + " is no XML document: " + parsed.description() + " (at byte " +
                                               std::to_string(parsed.offset) + ")");
    }
    module.import_from_xml({{item_data->dungeon->dungeon_id, item_data->floor_id}}, document.document_element());
    reload_shown_view();
}

}  // namespace lanternox::dungeon
