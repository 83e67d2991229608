/*
 * Edits one dungeon floor's layout in place on the module's mappa entry, with its rank and mission
 * flag kept through the module. A single static table, layout_fields(), drives three steps:
 * build() connects a handler to each field's widget, init_layout_values() shows each stored value,
 * and the handlers write the widget's value back through the field's setter. Filling runs with
 * `loading` set, so every handler returns early and nothing is marked modified. The tab last shown
 * and the item list chosen are shared across pages and restored at the end of build(). The stored
 * connections are cut when the page is destroyed.
 */
#include "lanternox/module/dungeon/widget/floor_page.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scale.h>
#include <gtkmm/switch.h>
#include <gtkmm/toggletoolbutton.h>
#include <gtkmm/treeview.h>

#include <cmath>
#include <exception>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/types/open_request.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/core/sprites/widget/list_icon_renderer.h"
#include "lanternox/module/dungeon/module.h"
#include "lanternox/module/dungeon/widget/floor_page_detail.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::dungeon {

using lanternox_files::_;
namespace lf = lanternox_files;

// Shared by every floor page: on_floor_notebook_switch_page() sets it, and build() selects it once
// the page is filled.
int LxDungeonFloorPage::last_open_tab_id = 0;

// Untranslated labels, passed through _() when the rank box is filled. The box is read and written
// by row position (set_active(rank), get_active_row_number()), so the order of this list is what
// ties a stored rank to a row.
const std::vector<std::pair<FloorRanks, const char*>>& floor_ranks_members() {
    // Built once on first call and kept for the program's life.
    static const std::vector<std::pair<FloorRanks, const char*>> members = {
        {FloorRanks::INVALID, "Invalid"},  {FloorRanks::E_RANK, "E Rank"},   {FloorRanks::D_RANK, "D Rank"},
        {FloorRanks::C_RANK, "C Rank"},    {FloorRanks::B_RANK, "B Rank"},   {FloorRanks::A_RANK, "A Rank"},
        {FloorRanks::S_RANK, "S Rank"},    {FloorRanks::S1_RANK, "★1 Rank"}, {FloorRanks::S2_RANK, "★2 Rank"},
        {FloorRanks::S3_RANK, "★3 Rank"},  {FloorRanks::S4_RANK, "★4 Rank"}, {FloorRanks::S5_RANK, "★5 Rank"},
        {FloorRanks::S6_RANK, "★6 Rank"},  {FloorRanks::S7_RANK, "★7 Rank"}, {FloorRanks::S8_RANK, "★8 Rank"},
        {FloorRanks::S9_RANK, "★9 Rank"},
    };
    return members;
}

using floor_detail::FieldKind;
using floor_detail::FieldWidth;
namespace fd = floor_detail;

namespace {

using Layout = lf::MappaFloorLayout;

// Widens any layout field (enum, bool or integer) to the single type the generic getters return.
template <typename T>
long long as_number(T value) {
    return static_cast<long long>(value);
}

// The generic setter behind every layout field; it does no range check of its own.
template <typename T>
void store_number(T& field, long long value) {
    // A bool field is true for any positive value, so both 0 and negative numbers store false.
    if constexpr (std::is_same_v<T, bool>) {
        field = value > 0;
    } else {
        // Any other field takes the value by plain conversion; keeping it in range is left to the
        // width checks of the entry handlers and to the rows the boxes offer.
        field = static_cast<T>(value);
    }
}

}  // namespace

// One widget of the layout tab and the field of the floor's layout it edits. The widths are
// checked before `set` is called.
struct LxDungeonFloorPage::LayoutField {
    // The builder id of the widget in floor.ui; the handlers and the fill look the widget up by it
    // each time.
    const char* widget_id;
    // Which widget type it is, and so which signal is connected and how its value is read and
    // shown.
    FieldKind kind;
    // The integer range used to check and parse an entry's text; NONE for combos and scales, which
    // have no width check.
    FieldWidth width;
    // Function pointers made by LX_FLOOR_FIELD, reading and writing one member of the layout as a
    // long long.
    long long (*get)(const Layout&);
    void (*set)(Layout&, long long);
    // The field is also kept in the floor summary file.
    bool in_summary = false;
};

// Expands to a getter lambda and a setter lambda for `layout.path`, filling the last two positions
// of a LayoutField. Both lambdas capture nothing, so they convert to the function pointers. A
// dotted path such as terrain_settings.weather works because it is pasted after "layout.".
#define LX_FLOOR_FIELD(path)                                                       \
    [](const Layout& layout) { return as_number(layout.path); }, [](Layout& layout, long long value) { \
        store_number(layout.path, value);                                              \
    }

// In the order the page fills them.
const std::vector<LxDungeonFloorPage::LayoutField>& LxDungeonFloorPage::layout_fields() {
    using K = FieldKind;
    using W = FieldWidth;
    // Static and never changed, so connect_layout_handlers() can keep pointers to its elements
    // inside the handlers. Only the tileset and fixed floor rows set in_summary, which
    // on_combo_or_scale_changed() passes on to mark_as_modified().
    static const std::vector<LayoutField> fields = {
        {"cb_tileset_id", K::COMBO, W::NONE, LX_FLOOR_FIELD(tileset_id), true},
        {"cb_music_id", K::COMBO, W::NONE, LX_FLOOR_FIELD(music_id)},
        {"cb_fixed_floor_id", K::COMBO, W::NONE, LX_FLOOR_FIELD(fixed_floor_id), true},
        {"entry_room_density", K::ENTRY, W::I8, LX_FLOOR_FIELD(room_density)},
        {"cb_structure", K::COMBO, W::NONE, LX_FLOOR_FIELD(structure)},
        {"entry_floor_connectivity", K::ENTRY, W::U8, LX_FLOOR_FIELD(floor_connectivity)},
        {"cb_dead_ends", K::COMBO, W::NONE, LX_FLOOR_FIELD(dead_ends)},
        {"entry_extra_hallway_density", K::ENTRY, W::U8, LX_FLOOR_FIELD(extra_hallway_density)},
        {"cb_terrain_settings__has_secondary_terrain", K::COMBO, W::NONE,
         LX_FLOOR_FIELD(terrain_settings.has_secondary_terrain)},
        {"entry_secondary_terrain", K::ENTRY, W::U8, LX_FLOOR_FIELD(secondary_terrain)},
        {"cb_terrain_settings__generate_imperfect_rooms", K::COMBO, W::NONE,
         LX_FLOOR_FIELD(terrain_settings.generate_imperfect_rooms)},
        {"entry_water_density", K::ENTRY, W::U8, LX_FLOOR_FIELD(water_density)},
        {"cb_darkness_level", K::COMBO, W::NONE, LX_FLOOR_FIELD(darkness_level)},
        {"cb_weather", K::COMBO, W::NONE, LX_FLOOR_FIELD(weather)},
        {"entry_item_density", K::ENTRY, W::U8, LX_FLOOR_FIELD(item_density)},
        {"entry_trap_density", K::ENTRY, W::U8, LX_FLOOR_FIELD(trap_density)},
        {"entry_initial_enemy_density", K::ENTRY, W::I8, LX_FLOOR_FIELD(initial_enemy_density)},
        {"entry_buried_item_density", K::ENTRY, W::U8, LX_FLOOR_FIELD(buried_item_density)},
        {"entry_max_coin_amount", K::ENTRY, W::COIN, LX_FLOOR_FIELD(max_coin_amount)},
        {"scale_kecleon_shop_chance", K::SCALE, W::NONE, LX_FLOOR_FIELD(kecleon_shop_chance)},
        {"scale_monster_house_chance", K::SCALE, W::NONE, LX_FLOOR_FIELD(monster_house_chance)},
        {"scale_unused_chance", K::SCALE, W::NONE, LX_FLOOR_FIELD(unused_chance)},
        {"scale_hidden_stairs_spawn_chance", K::SCALE, W::NONE, LX_FLOOR_FIELD(hidden_stairs_spawn_chance)},
        {"entry_kecleon_shop_item_positions", K::ENTRY, W::U8, LX_FLOOR_FIELD(kecleon_shop_item_positions)},
        {"scale_empty_monster_house_chance", K::SCALE, W::NONE, LX_FLOOR_FIELD(empty_monster_house_chance)},
        {"scale_sticky_item_chance", K::SCALE, W::NONE, LX_FLOOR_FIELD(sticky_item_chance)},
        {"entry_unk_hidden_stairs", K::ENTRY, W::U8, LX_FLOOR_FIELD(unk_hidden_stairs)},
        {"entry_iq_booster_boost", K::ENTRY, W::I16, LX_FLOOR_FIELD(iq_booster_boost)},
        {"entry_enemy_iq", K::ENTRY, W::U16, LX_FLOOR_FIELD(enemy_iq)},
        {"cb_unk_e", K::COMBO, W::NONE, LX_FLOOR_FIELD(unk_e)},
    };
    // The same vector is handed to every caller, so pointers into it stay valid.
    return fields;
}

#undef LX_FLOOR_FIELD

namespace {

// The two columns of every choice box: the stored value (column 0) and the shown text (column 1).
class ChoiceColumns : public Gtk::TreeModelColumnRecord {
public:
    // The order of these add() calls fixes the column indexes, and set_choices() binds its text
    // cell to index 1.
    ChoiceColumns() {
        add(value);
        add(label);
    }
    Gtk::TreeModelColumn<int> value;
    Gtk::TreeModelColumn<Glib::ustring> label;
};

// A single record is shared by all boxes, so set_cb(), update_from_widget() and the goto handlers
// read the value column the same way.
const ChoiceColumns& choice_columns() {
    static const ChoiceColumns columns;
    return columns;
}

using Choices = std::vector<std::pair<int, std::string>>;

// A new two-column model (value, label) for the box, shown through one text cell.
void set_choices(Gtk::ComboBox& box, const Choices& choices) {
    // Builds one row per choice, keeping the choice's number as the row value so a stored field
    // finds its row by value, not by position.
    const auto& columns = choice_columns();
    auto store = Gtk::ListStore::create(columns);
    for (const auto& [value, label] : choices) {
        auto row = store->append();
        row->set_value(columns.value, value);
        row->set_value(columns.label, Glib::ustring(label));
    }
    box.set_model(store);
    // Drops the box's earlier cell renderers, so filling a box again does not stack a second text
    // cell.
    box.clear();
    // Managed, so the box owns and frees the renderer.
    auto* cell = Gtk::manage(new Gtk::CellRendererText());
    box.pack_start(*cell, true);
    box.add_attribute(*cell, "text", 1);
}

// "MEDIUM_LARGE" as "Medium large".
std::string name_as_label(const char* name) {
    // Each '_' becomes a space, the first character is raised and every other letter lowered, so
    // the letter after an underscore comes out lower case. An empty name gives an empty label.
    std::string label(name);
    for (size_t i = 0; i < label.size(); ++i) {
        const char c = label[i];
        if (c == '_') {
            label[i] = ' ';
        } else if (i == 0) {
            // The cast to unsigned char keeps bytes above 127 valid for toupper/tolower.
            label[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        } else {
            label[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return label;
}

// Keeps each enum member's own number as the row value, so gaps in the numbering still map to the
// right rows.
Choices enum_choices(const std::vector<std::pair<uint8_t, const char*>>& members) {
    Choices choices;
    for (const auto& [value, name] : members) choices.emplace_back(value, name_as_label(name));
    return choices;
}

// 0 for No and 1 for Yes. The labels are translated on each call, so every box gets fresh texts.
Choices no_or_yes() {
    return {{0, _("No")}, {1, _("Yes")}};
}

}  // namespace

// Example: a random reference 3 at list position 5 gives "Random 3" and then the position suffix.
// The position suffix is added in every case, so rows with the same name stay apart.
std::string LxDungeonFloorPage::music_label(bool is_random_ref, int track_or_ref, size_t index,
                                            const std::map<uint16_t, std::string>& track_names) {
    std::string label;
    if (is_random_ref) {
        label = "Random " + std::to_string(track_or_ref);
    } else if (track_or_ref == 999) {
        label = "Invalid?";
    } else if (track_or_ref < 0 || static_cast<size_t>(track_or_ref) >= track_names.size()) {
        label = "INVALID!!!";
    } else {
        // An id within range but without an entry gives an empty name rather than failing.
        const auto found = track_names.find(static_cast<uint16_t>(track_or_ref));
        const Glib::ustring name = found == track_names.end() ? Glib::ustring() : Glib::ustring(found->second);
        // Measured and cut in characters, since ustring counts code points. Example: "Treasure
        // Town Theme" becomes "Treasure T...".
        label = name.size() > 10 ? name.substr(0, 10).raw() + "..." : name.raw();
    }
    return label + " (#" + fd::three_digits(static_cast<long long>(index)) + ")";
}

// The template is loaded once for all pages. A failure kept by the constructor is handed to
// built_or_thrown() together with the new page.
LxDungeonFloorPage* LxDungeonFloorPage::create(DungeonModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/dungeon/floor.ui");
    auto* page = page_template.instantiate<LxDungeonFloorPage>(module, item_data);
    return built_or_thrown(page, page->construction_error);
}

// The constructor catches everything so the GTK object still finishes construction. The error is
// kept for create(), and `loading` is reset so the handlers are not left silenced.
LxDungeonFloorPage::LxDungeonFloorPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder_,
                                       DungeonModule& module_, const ItemData& item_data_)
    : Gtk::Box(cobject), module(module_), item_data(item_data_.record<FloorViewInfo>()), builder(builder_) {
    try {
        build();
    } catch (...) {
        construction_error = std::current_exception();
        loading = false;
    }
}

void LxDungeonFloorPage::build() {
    // Everything below reads item_data->dungeon, so both the floor record and its dungeon must be
    // present.
    if (!item_data || !item_data->dungeon) throw std::invalid_argument("A floor page needs the floor's item data.");
    // The floor entry and the string and sprite providers.
    entry = module.get_mappa_floor(*item_data);
    strings = module.get_project().get_string_provider();
    sprites = module.get_project().get_sprite_provider();

    // These pointers are cached before any handler is connected, because connect_layout_handlers()
    // and init_layout_stores() use them directly.
    floor_notebook = &builder_require<Gtk::Notebook>(builder, "floor_notebook");
    cb_floor_ranks = &builder_require<Gtk::ComboBox>(builder, "cb_floor_ranks");
    cb_mission_forbidden = &builder_require<Gtk::ComboBox>(builder, "cb_mission_forbidden");
    cb_tileset_id = &builder_require<Gtk::ComboBox>(builder, "cb_tileset_id");
    cb_fixed_floor_id = &builder_require<Gtk::ComboBox>(builder, "cb_fixed_floor_id");
    connect_layout_handlers();
    connect_help_buttons();
    connect_spawn_handlers();
    // Restores the item list chosen on the last page; it is selected in the item list notebook at
    // the end of build().
    active_item_list = last_open_tab_item_lists;
    connect_item_handlers();
    init_exchange();
    // When a scale factor was kept, the preview starts at that zoom.
    if (last_scale_factor) scale_factor = *last_scale_factor;

    // Under the loading flag the handlers that the fill runs store back what was just
    // read and mark nothing.
    loading = true;
    const int dungeon_id = item_data->dungeon->dungeon_id;
    builder_require<Gtk::Label>(builder, "label_dungeon_name")
        .set_text("Dungeon " + std::to_string(dungeon_id) + "\n" +
                  strings->get_value(StringType::DUNGEON_NAMES_MAIN, static_cast<size_t>(dungeon_id)));
    // Shown one-based: floor_id 0 reads "Floor 1".
    builder_require<Gtk::Label>(builder, "label_floor_number")
        .set_text("Floor " + std::to_string(item_data->floor_id + 1));
    // Stores come first: set_cb() in init_layout_values() looks rows up in the models set here.
    // Each recalculate call follows its own init call, since the chances are worked out from the
    // rows just filled.
    init_layout_stores();
    init_monster_spawns();
    recalculate_monster_chances();
    init_trap_spawns();
    recalculate_trap_chances();
    init_item_spawns();
    recalculate_item_chances();
    // Without the ExpandPokeList patch the Kecleon gender switch and its label are destroyed, and
    // the pointers are cleared so later code finds them gone.
    if (!module.get_project().is_patch_applied("ExpandPokeList")) {
        safe_destroy(switch_kecleon_gender);
        switch_kecleon_gender = nullptr;
        safe_destroy(label_kecleon_gender);
        label_kecleon_gender = nullptr;
    }
    init_layout_values();
    init_preview();
    // Filled: the handlers mark edits again; the tabs shown last come back.
    loading = false;
    // Runs after `loading` is cleared. If this changes the page, the switch handler runs for real,
    // so coming back to the layout tab (0) generates the floor.
    floor_notebook->set_current_page(last_open_tab_id);
    item_list_notebook->set_current_page(static_cast<int>(active_item_list));
}

// All teardown lives in on_self_destroy().
LxDungeonFloorPage::~LxDungeonFloorPage() {
    on_self_destroy();
}

void LxDungeonFloorPage::on_self_destroy() {
    *alive = false;
    icon_refresh_timer.disconnect();
    // The notebook reports page switches while it is torn down, and entries their emptied text.
    for (auto& connection : connections) connection.disconnect();
    connections.clear();
    // The preview drawer and the icon renderers are released before the dialogs go.
    drawer.reset();
    if (trap_icon_renderer) trap_icon_renderer->unload();
    for (auto& table : item_tables) {
        if (table->icons) table->icons->unload();
    }
    // The dialogs are destroyed and their pointers cleared.
    safe_destroy(dialog_category_add);
    dialog_category_add = nullptr;
    safe_destroy(export_dialog);
    export_dialog = nullptr;
}

// --- Construction --------------------------------------------------------------------------------

void LxDungeonFloorPage::init_layout_stores() {
    // Every choice box must have its model before init_layout_values() selects a row.
    set_choices(builder_require<Gtk::ComboBox>(builder, "cb_structure"),
                enum_choices(lf::mappa_floor_structure_type_members()));
    // The four yes/no fields share one pattern: 0 No, 1 Yes.
    for (const char* id : {"cb_dead_ends", "cb_terrain_settings__generate_imperfect_rooms",
                           "cb_terrain_settings__has_secondary_terrain", "cb_unk_e"}) {
        set_choices(builder_require<Gtk::ComboBox>(builder, id), no_or_yes());
    }
    set_choices(builder_require<Gtk::ComboBox>(builder, "cb_darkness_level"),
                enum_choices(lf::mappa_floor_darkness_level_members()));
    set_choices(builder_require<Gtk::ComboBox>(builder, "cb_weather"), enum_choices(lf::mappa_floor_weather_members()));

    // Ids below TILESET_FIRST_BG are labelled "Tileset n" and the rest "Background n". The row
    // value is the id itself.
    Choices tilesets;
    for (int i = 0; i < COUNT_VALID_TILESETS; ++i) {
        tilesets.emplace_back(i, std::string(i < TILESET_FIRST_BG ? "Tileset" : "Background") + " " + std::to_string(i));
    }
    set_choices(*cb_tileset_id, tilesets);

    // Track names come from the ROM's script data, keyed by track id, for music_label().
    std::map<uint16_t, std::string> track_names;
    for (const auto& [id, bgm] : module.get_project().load_rom_data()->script_data.bgms_by_id()) {
        track_names[id] = bgm.name;
    }
    Choices music;
    // The row value is the position in the dungeon music list, which is what the music_id field
    // stores.
    const auto music_list = module.get_dungeon_music_lists().first;
    for (size_t i = 0; i < music_list.size(); ++i) {
        music.emplace_back(static_cast<int>(i), music_label(music_list[i].is_random_ref, music_list[i].track_or_ref,
                                                            i, track_names));
    }
    set_choices(builder_require<Gtk::ComboBox>(builder, "cb_music_id"), music);

    // Value 0 means no fixed room. Rooms 1 to COUNT_VALID_FIXED_FLOORS - 1 follow, so row number
    // and room id match for these rows.
    Choices fixed_rooms = {{0, _("No fixed room")}};
    for (int i = 1; i < COUNT_VALID_FIXED_FLOORS; ++i) {
        fixed_rooms.emplace_back(i, lf::f(_("No. {i}"), fmt::arg("i", i)));
    }
    set_choices(*cb_fixed_floor_id, fixed_rooms);

    // Without rank support the box is only disabled and never gets a model; the same holds for the
    // mission box below.
    if (module.has_floor_ranks()) {
        Choices ranks;
        for (const auto& [rank, name] : floor_ranks_members()) ranks.emplace_back(static_cast<int>(rank), _(name));
        set_choices(*cb_floor_ranks, ranks);
    } else {
        cb_floor_ranks->set_sensitive(false);
    }
    if (module.has_mission_forbidden()) {
        set_choices(*cb_mission_forbidden, no_or_yes());
    } else {
        cb_mission_forbidden->set_sensitive(false);
    }
}

void LxDungeonFloorPage::init_layout_values() {
    const int dungeon_id = item_data->dungeon->dungeon_id;
    const bool editable = item_data->dungeon->length_can_be_edited;
    // The rank is only shown when the dungeon's length can be edited. A missing rank or rank 0
    // leaves no row selected, and set_active() takes the rank as a row position.
    if (editable && module.has_floor_ranks()) {
        const auto rank = module.get_floor_rank(dungeon_id, item_data->floor_id);
        if (rank && *rank != 0) cb_floor_ranks->set_active(*rank);
    } else {
        cb_floor_ranks->set_sensitive(false);
    }
    if (editable && module.has_mission_forbidden()) {
        const auto forbidden = module.get_floor_mf(dungeon_id, item_data->floor_id);
        if (forbidden && *forbidden != 0) cb_mission_forbidden->set_active(*forbidden);
    } else {
        cb_mission_forbidden->set_sensitive(false);
    }
    // Each field is read through its getter and shown in its widget, in the table's order.
    for (const auto& field : layout_fields()) {
        const long long value = field.get(entry->layout);
        switch (field.kind) {
            case FieldKind::COMBO:
                set_cb(builder_require<Gtk::ComboBox>(builder, field.widget_id), value);
                break;
            case FieldKind::ENTRY:
                builder_require<Gtk::Entry>(builder, field.widget_id).set_text(std::to_string(value));
                break;
            case FieldKind::SCALE:
                set_scale(builder_require<Gtk::Scale>(builder, field.widget_id), value);
                break;
        }
    }
}

// Selects the row whose value column equals the stored value. Example: a stored weather of 9 that
// the enum does not list gets a new row "Unknown 9", which is then selected.
void LxDungeonFloorPage::set_cb(Gtk::ComboBox& box, long long value) {
    const auto& columns = choice_columns();
    for (const auto& row : box.get_model()->children()) {
        if (row.get_value(columns.value) == value) {
            box.set_active(row);
            return;
        }
    }
    // A stored value the box does not offer is shown as it is, so that the floor still opens; the
    // row stays for the user to come back to.
    auto store = Glib::RefPtr<Gtk::ListStore>::cast_dynamic(box.get_model());
    // The box's model must be a ListStore for a row to be appended; set_choices() always installs
    // one.
    if (!store) throw std::logic_error("A combo box of the floor page has no list store.");
    auto row = *store->append();
    row.set_value(columns.value, static_cast<int>(value));
    row.set_value(columns.label, Glib::ustring(lf::f(_("Unknown {value}"), fmt::arg("value", value))));
    box.set_active(row);
}

// Example: with an upper bound of 100, a stored 150 raises the bound to 150 before the value is
// set.
void LxDungeonFloorPage::set_scale(Gtk::Scale& scale, long long value) {
    // A stored chance beyond the slider's range widens the range instead of being cut to fit: the
    // slider's own handler stores back what the slider holds.
    auto adjustment = scale.get_adjustment();
    if (static_cast<double>(value) > adjustment->get_upper()) adjustment->set_upper(static_cast<double>(value));
    if (static_cast<double>(value) < adjustment->get_lower()) adjustment->set_lower(static_cast<double>(value));
    scale.set_value(static_cast<double>(value));
}

// --- Layout handlers -----------------------------------------------------------------------------

void LxDungeonFloorPage::connect_layout_handlers() {
    for (const auto& field : layout_fields()) {
        // Points into the static table, so the pointer outlives every handler that captures it.
        const LayoutField* f = &field;
        switch (field.kind) {
            case FieldKind::COMBO:
                connections.push_back(
                    builder_require<Gtk::ComboBox>(builder, field.widget_id).signal_changed().connect([this, f] {
                        on_combo_or_scale_changed(*f);
                    }));
                break;
            case FieldKind::SCALE:
                connections.push_back(builder_require<Gtk::Scale>(builder, field.widget_id)
                                          .signal_value_changed()
                                          .connect([this, f] { on_combo_or_scale_changed(*f); }));
                break;
            case FieldKind::ENTRY: {
                auto& entry_widget = builder_require<Gtk::Entry>(builder, field.widget_id);
                auto handler = [this, f] { on_entry_changed(*f); };
                sigc::connection connection;
                // The width picks the range catch_overflow checks the entry's text against before
                // the handler runs. The coin field uses its own minimum and maximum instead of a
                // plain integer type.
                switch (field.width) {
                    case FieldWidth::I8:
                        connection = entry_widget.signal_changed().connect(catch_overflow<i8>(handler));
                        break;
                    case FieldWidth::U8:
                        connection = entry_widget.signal_changed().connect(catch_overflow<u8>(handler));
                        break;
                    case FieldWidth::I16:
                        connection = entry_widget.signal_changed().connect(catch_overflow<i16>(handler));
                        break;
                    case FieldWidth::U16:
                        connection = entry_widget.signal_changed().connect(catch_overflow<u16>(handler));
                        break;
                    case FieldWidth::COIN:
                        connection = entry_widget.signal_changed().connect(
                            catch_overflow(lf::MAX_COIN_AMOUNT_MIN, lf::MAX_COIN_AMOUNT_MAX, handler));
                        break;
                    case FieldWidth::NONE:
                        // An entry row without a width is a table error. It aborts build(), and
                        // create() then receives the exception.
                        throw std::logic_error("An entry of the floor page has no width.");
                }
                connections.push_back(connection);
                break;
            }
        }
    }
    // The rank and mission boxes are not in the table, since they are stored through the module
    // rather than in the layout.
    connections.push_back(
        cb_floor_ranks->signal_changed().connect(sigc::mem_fun(*this, &LxDungeonFloorPage::on_cb_floor_ranks_changed)));
    connections.push_back(cb_mission_forbidden->signal_changed().connect(
        sigc::mem_fun(*this, &LxDungeonFloorPage::on_cb_mission_forbidden_changed)));
    connections.push_back(floor_notebook->signal_switch_page().connect(
        sigc::mem_fun(*this, &LxDungeonFloorPage::on_floor_notebook_switch_page)));
    connections.push_back(builder_require<Gtk::Button>(builder, "btn_goto_tileset")
                              .signal_clicked()
                              .connect(sigc::mem_fun(*this, &LxDungeonFloorPage::on_btn_goto_tileset_clicked)));
    connections.push_back(builder_require<Gtk::Button>(builder, "btn_goto_fixed_floor")
                              .signal_clicked()
                              .connect(sigc::mem_fun(*this, &LxDungeonFloorPage::on_btn_goto_fixed_floor_clicked)));
    connections.push_back(builder_require<Gtk::Button>(builder, "btn_goto_music")
                              .signal_clicked()
                              .connect(sigc::mem_fun(*this, &LxDungeonFloorPage::on_btn_goto_music_clicked)));
}

void LxDungeonFloorPage::on_entry_changed(const LayoutField& field) {
    // Filling the page writes nothing: the money amount, for one, would be rounded.
    if (loading) return;
    // The text is parsed with the same width that guarded it, so the value stored is the value
    // checked.
    const std::string text = builder_require<Gtk::Entry>(builder, field.widget_id).get_text().raw();
    std::optional<long long> value;
    switch (field.width) {
        case FieldWidth::I8:
            value = i8::from_text(text);
            break;
        case FieldWidth::U8:
            value = u8::from_text(text);
            break;
        case FieldWidth::I16:
            value = i16::from_text(text);
            break;
        case FieldWidth::U16:
            value = u16::from_text(text);
            break;
        case FieldWidth::COIN:
            // Typed as a 32-bit number and then rounded by round_max_coin_amount(). Per the page's
            // help text, the game stores the amount divided by 5, so input is rounded to a
            // multiple of 5.
            if (auto typed = i32::from_text(text)) value = lf::round_max_coin_amount(*typed);
            break;
        case FieldWidth::NONE:
            break;
    }
    // Text that yields no value leaves the layout and the modified state untouched.
    if (!value) return;
    field.set(entry->layout, *value);
    mark_as_modified();
    // With auto refresh on, the preview is regenerated after each accepted edit.
    if (!loading && tool_auto_refresh && tool_auto_refresh->get_active()) generate_floor();
}

// Writes a combo's or scale's current value into the layout through the field's setter. Entries
// are written only by on_entry_changed().
void LxDungeonFloorPage::update_from_widget(const LayoutField& field) {
    switch (field.kind) {
        case FieldKind::COMBO: {
            const auto active = builder_require<Gtk::ComboBox>(builder, field.widget_id).get_active();
            // A combo with no selected row stores nothing and triggers no refresh.
            if (!active) return;
            field.set(entry->layout, active->get_value(choice_columns().value));
            break;
        }
        case FieldKind::SCALE:
            // The slider's value is truncated toward zero: 42.9 stores 42.
            field.set(
                entry->layout,
                static_cast<long long>(std::trunc(builder_require<Gtk::Scale>(builder, field.widget_id).get_value())));
            break;
        case FieldKind::ENTRY:
            throw std::logic_error(
                "Internal error: Do not call _update_from_widget() on an entry. Set manually instead.");
    }
    if (!loading && tool_auto_refresh && tool_auto_refresh->get_active()) generate_floor();
}

// The in_summary flag tells the module whether the floor summary file changes too; only the
// tileset and fixed floor rows set it.
void LxDungeonFloorPage::on_combo_or_scale_changed(const LayoutField& field) {
    if (loading) return;
    update_from_widget(field);
    mark_as_modified(field.in_summary);
    // A new tileset needs its terrain renderer on the full map.
    if (!loading && std::string_view(field.widget_id) == "cb_tileset_id" && drawer && tool_auto_refresh->get_active() &&
        tool_fullmap->get_active()) {
        try {
            init_tileset();
        } catch (...) {
            show_preview_failure(std::current_exception());
        }
        update_scales();
    }
}

void LxDungeonFloorPage::on_cb_floor_ranks_changed() {
    if (loading || !module.has_floor_ranks()) return;
    // The active row number is stored as the rank, matching the row-position fill in
    // init_layout_values().
    module.set_floor_rank(item_data->dungeon->dungeon_id, item_data->floor_id, cb_floor_ranks->get_active_row_number());
    mark_as_modified();
}

void LxDungeonFloorPage::on_cb_mission_forbidden_changed() {
    if (loading || !module.has_mission_forbidden()) return;
    // Stored by row position: row 0 is No and row 1 is Yes.
    module.set_floor_mf(item_data->dungeon->dungeon_id, item_data->floor_id,
                        cb_mission_forbidden->get_active_row_number());
    mark_as_modified();
}

void LxDungeonFloorPage::on_floor_notebook_switch_page(Gtk::Widget*, guint page_num) {
    // Remembered for the next page built. Reaching the layout tab (0) regenerates the floor unless
    // the page is still being filled.
    last_open_tab_id = static_cast<int>(page_num);
    if (page_num == 0 && !loading) generate_floor();
}

void LxDungeonFloorPage::on_btn_goto_tileset_clicked() {
    // The row's value is the tileset id (also for a stored id the box lists as unknown).
    const auto active = cb_tileset_id->get_active();
    // -1 is sent when no row is selected.
    const int tileset_id = active ? active->get_value(choice_columns().value) : -1;
    module.get_project().request_open(OpenRequest(REQUEST_TYPE_DUNGEON_TILESET, ItemData(tileset_id)));
}

void LxDungeonFloorPage::on_btn_goto_fixed_floor_clicked() {
    // The row number is taken as the room id. Row 0 ("No fixed room") and no selection (-1) open
    // nothing.
    const int room = cb_fixed_floor_id->get_active_row_number();
    if (room > 0) module.get_project().request_open(OpenRequest(REQUEST_TYPE_DUNGEON_FIXED_FLOOR, ItemData(room)));
}

void LxDungeonFloorPage::on_btn_goto_music_clicked() {
    // Opens the music page with no item attached.
    module.get_project().request_open(OpenRequest(REQUEST_TYPE_DUNGEON_MUSIC));
}

void LxDungeonFloorPage::mark_as_modified(bool modified_mappag) {
    // Nothing is reported while filling, whichever handler calls in.
    if (loading) return;
    module.mark_floor_as_modified(*item_data, modified_mappag);
}

// --- Help ------------------------------------------------------------------------------------------

void LxDungeonFloorPage::help(const std::string& text) {
    // A modal info box; run() blocks until it is closed.
    LanternoxMessageDialog box(main_window_or_null(), Gtk::DIALOG_MODAL | Gtk::DIALOG_DESTROY_WITH_PARENT,
                               Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, text);
    box.run();
}

// Each help button shows its text in a dialog when clicked.
void LxDungeonFloorPage::connect_help_buttons() {
    // The texts are translated when shown.
    static const std::vector<std::pair<const char*, const char*>> topics = {
        {"btn_help_floor_ranks",
         "This attribute is the base rank of this floor. \nThe floor rank determines the item list used for mission "
         "rewards and treasure boxes content. \nNeeds the 'ExtractDungeonData' patch to be applied to edit this "
         "attribute."},
        {"btn_help_mission_forbidden",
         "If this attribute is set to 'Yes', no missions will be generated for this floor, and Wonder Mail S codes "
         "targetting this floor will be considered as invalid. \nNeeds the 'ExtractDungeonData' patch to be applied "
         "to edit this attribute."},
        {"btn_help_room_density",
         "The game randomly adds a number between 0 and 2 to obtain the final value. If the room density is "
         "negative, its absolute value is used without adding a random variation."},
        {"btn_help_dead_ends",
         "Controls whether dead end hallways can be generated in the floor. Dead ends can still appear in the map "
         "even if they are disabled due to a bug in the map generator and because extra hallways can also produce "
         "them."},
        {"btn_help_water_density", "This is the amount of lakes that will be generated during the water generation "
                                   "phase."},
        {"btn_help_floor_connectivity",
         "Floor connectivity (Min 1, if it's 0 a valid map can't be generated and you will get the default single "
         "room that it's also a monster house).\n\nThis is the amount of connections between cells that will be "
         "generated when the map is first created. More will be added later to ensure that all the rooms can be "
         "accessed.\nA cell is a point in the initial grid used to generate the map. It will end up being a room or a "
         "crossroad once the full map is generated."},
        {"btn_help_extra_hallway_density",
         "Used to generate additional hallways in the map (those \"donuts\" that lead to nowhere, multiple entrances "
         "to the same room, room exits connected to the same room, those dead ends that come out of a room, make a "
         "couple of twists and also lead to nowhere)"},
        {"btn_help_trap_density", "The final value is randomized between density and density/2."},
        {"btn_help_item_density", "The final value is randomized between density - 2 and density + 1."},
        {"btn_help_initial_enemy_density",
         "The final value is randomized between density / 2 and density - 1. If the value is negative and the "
         "NegativeEnemyDensity patch is applied, the absolute value of the density is used instead (no random "
         "variation is applied in this case). If the value is 0, no enemies will spawn on the floor, even as turns "
         "pass."},
        {"btn_help_max_coin_amount",
         "The value stored in the ROM is actually what you write here divided by 5. Because of this, your input will "
         "be rounded to the next multiple of 5."},
        {"btn_help_chances", "These sliders control how likely it is (in %) for certain things to generate on this "
                             "floor."},
        {"btn_help_kecleon_shop_item_positions",
         "Every Kecleon shop has a minimum amount of guaranteed items.\nThis value controls where in the shop they "
         "will be placed."},
        {"btn_help_unk_hidden_stairs",
         "0 --> 100% secret bazaar\n1 --> 100% secret room\n255 --> 50% secret bazaar, 50% secret room\nOther "
         "values: 0% secret bazaar, 0% secret room (you just go to the next floor like normal stairs)."},
        {"btn_help_unused_chance",
         "Does not work in the game. To make it work, apply the \"UnusedDungeonChance\" from \"Patches\" > "
         "\"ASM\".\nIf patched, the game will turn a random room into a maze room made of wall tiles instead of the "
         "usual water (although water can later replace some of the walls once the water generation takes place)."},
        {"btn_help_empty_monster_house",
         "It was added in explorers of sky, so right now it's only used in the sky exclusive dungeons.\nIf a monster "
         "house spawns in the floor, this is the chance of it being empty (no items will be generated inside)."},
        {"btn_help_iq_booster_boost", "If more than 0, the IQ booster increases IQ on this floor by this amount."},
    };
    // The lambda keeps a pointer to the string literal, which lives for the whole program, and
    // translates it on each click.
    for (const auto& [id, text] : topics) {
        const char* help_text = text;
        connections.push_back(builder_require<Gtk::Button>(builder, id).signal_clicked().connect([this, help_text] {
            help(_(help_text));
        }));
    }
}

}  // namespace lanternox::dungeon
