/*
 * Builds the editor of one fixed room: a notebook with a drawing canvas, placement tools and a
 * settings tab. build() finds the widgets and loads the room's entity tables, properties and
 * override entry from the module. It then makes name tables for monsters and spawn kinds, fills
 * the choosers, picks the room's tileset and creates a FixedRoomDrawer for the floor. A
 * FixedRoomPointer turns mouse events into edits and calls back into the page through hooks. Tool
 * and chooser handlers set the drawer's mode and the rule it places. The map form and zoom are
 * stored in FixedRoomViewMemory so the next page opens the same way, and suppress_signals mutes
 * the chooser handlers while build() runs.
 */
#include "lanternox/module/dungeon/widget/fixed_page.h"

#include <glibmm/markup.h>
#include <gtkmm/builder.h>
#include <gtkmm/combobox.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/radiotoolbutton.h>
#include <gtkmm/stack.h>
#include <gtkmm/switch.h>
#include <gtkmm/toggletoolbutton.h>

#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/types/open_request.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/dungeon/fixed_room_zoom.h"
#include "lanternox/module/dungeon/room_renderers.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/fixed_room/monster_spawn_type.h"
#include "lanternox_files/fixed_room/tile_rule_type.h"
#include "lanternox_files/md/gender.h"
#include "lanternox_files/md/md.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::dungeon {

using lanternox_files::_;
using lanternox_files::f;
namespace lf = lanternox_files;

namespace {

// Columns of every chooser's store.
constexpr int fixed_COL_ID = 0;
// Column 0 of each chooser store is the int id read by fixed_active_id and fixed_select_id; column
// 1 is the text shown.
constexpr int fixed_COL_TEXT = 1;

// The entries of 256 spawn kinds and override rooms.
constexpr int fixed_BYTE_VALUES = 256;

// Every chooser from the template must have a list store model; any other model raises
// logic_error.
Glib::RefPtr<Gtk::ListStore> fixed_store_of(Gtk::ComboBox& chooser) {
    auto store = Glib::RefPtr<Gtk::ListStore>::cast_dynamic(chooser.get_model());
    if (!store) throw std::logic_error("A chooser of the fixed room page has no list store.");
    return store;
}

// Appends one row with an int id and a shown text.
void fixed_append(Gtk::ComboBox& chooser, int id, const std::string& text) {
    auto row = fixed_store_of(chooser)->append();
    row->set_value(fixed_COL_ID, id);
    row->set_value(fixed_COL_TEXT, Glib::ustring(text));
}

// Gives the active row's id, or none when no row is active.
std::optional<int> fixed_active_id(Gtk::ComboBox& chooser) {
    const auto row = chooser.get_active();
    if (!row) return std::nullopt;
    int id = 0;
    row->get_value(fixed_COL_ID, id);
    return id;
}

// Makes the first row whose id is `id` active; false (and no change) when there is none.
bool fixed_select_id(Gtk::ComboBox& chooser, int id) {
    // A linear scan in row order, so the first row with a matching id wins.
    for (const auto& row : fixed_store_of(chooser)->children()) {
        int row_id = 0;
        row->get_value(fixed_COL_ID, row_id);
        if (row_id == id) {
            chooser.set_active(row);
            return true;
        }
    }
    return false;
}

// An enumerator's name with only its first letter upper case: "FLOOR_OR_WALL" -> "Floor_or_wall".
std::string fixed_capitalized(std::string name) {
    // Every character after the first is lowered, so "MONSTER_HOUSE" becomes "Monster_house".
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        name[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
    }
    return name;
}

const char* fixed_floor_type_name(lf::FloorType type) {
    switch (type) {
        case lf::FloorType::FLOOR:
            return "FLOOR";
        case lf::FloorType::WALL:
            return "WALL";
        case lf::FloorType::SECONDARY:
            return "SECONDARY";
        case lf::FloorType::FLOOR_OR_WALL:
            return "FLOOR_OR_WALL";
    }
    return "???";
}

const char* fixed_room_type_name(lf::RoomType type) {
    switch (type) {
        case lf::RoomType::ROOM:
            return "ROOM";
        case lf::RoomType::HALLWAY:
            return "HALLWAY";
        case lf::RoomType::KECLEON_SHOP:
            return "KECLEON_SHOP";
        case lf::RoomType::MONSTER_HOUSE:
            return "MONSTER_HOUSE";
    }
    return "???";
}

// Pads to four digits with zeros: 7 becomes "0007", while 12345 stays "12345" because the buffer
// holds it whole.
std::string fixed_padded_index(int index) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d", index);
    return buffer;
}

// Escapes text for Pango markup so names containing & or < do not break set_markup.
std::string fixed_escape(const std::string& text) {
    return Glib::Markup::escape_text(text).raw();
}

// The switches of the settings tab, by name.
const char* const fixed_SWITCHES[] = {"complete", "boss", "free", "moves", "orbs",
                                      "defeat_enemies", "unk4", "unk5", "unk8", "unk9"};

}  // namespace

// Help texts by setting name, built once on first use; these strings are returned as written,
// without _().
const std::map<std::string, std::string>& LxDungeonFixedPage::help_texts() {
    static const std::map<std::string, std::string> texts = {
        {"music", "If not set, the track ID specified on the floor this fixed floor is assigned to will be used instead."},
        {"moves",
         "Whether or not moves can be used. Does not affect the regular attack. If 0, other Pokémon will not attack "
         "(they won't even use the regular attack, not even if Exclusive Move-User is disabled)"},
        {"orbs",
         "If ChangeFixedFloorProperties is not applied and the fixed floor ID is 0 or >= 165 this setting is ignored. "
         "Orbs are always allowed."},
        {"defeat_enemies", "If enabled, the floor is exited after all the enemies have been defeated"},
        {"unk5",
         "If disabled, certain traps (Summon, Pitfall and Pokémon) will be disabled.\nIf ChangeFixedFloorProperties is "
         "not applied and the fixed floor ID is 0 or >= 165 this setting is ignored. It is always enabled."},
        {"unk8",
         "If disabled, warping, being blown away and leaping effects will be disabled.\nIf ChangeFixedFloorProperties "
         "is not applied and the fixed floor ID is 0 or >= 165 this setting is ignored. It is always enabled."},
        {"unk9",
         "If disabled, prevents any kind of item pulling (such as with the Trawl Orb).\nIf ChangeFixedFloorProperties "
         "is not applied and the fixed floor ID is 0 or >= 165 this setting is ignored. It is always enabled."},
        {"complete",
         "If enabled, the game will treat this fixed room as an entire floor, not a single room in a floor layout.\nIf "
         "ChangeFixedFloorProperties is not applied, this will only be enabled when the fixed floor ID is between 1 and "
         "164. "},
        {"boss",
         "Enables boss fight conditions.\nIf ChangeFixedFloorProperties is not applied, this will only be enabled when "
         "the fixed floor ID is between 1 and 80. "},
        {"free",
         "Allows free layouts. For example, fixed rooms with this setting can omit stairs.\nIf "
         "ChangeFixedFloorProperties is not applied, this will only be enabled when the fixed floor ID is between 1 and "
         "110. "},
        {"override",
         "If the dungeon mode is REQUEST (= the dungeon is marked as cleared once), this fixed floor will be used "
         "instead.\nThis is used in dungeons where the content of a fixed floor varies depending on the story "
         "progress, such as in most of the dungeons with a legendary Pokémon at the end (first visit vs rematch)."},
    };
    return texts;
}

// The template is parsed once and instantiated for each page; a failure stored by build() is
// thrown here.
LxDungeonFixedPage* LxDungeonFixedPage::create(DungeonModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/dungeon/fixed.ui");
    auto* page = page_template.instantiate<LxDungeonFixedPage>(module, item_data);
    return built_or_thrown(page, page->construction_error);
}

// item_data starts at 0 and gets the room id in build(); exceptions are kept for create().
LxDungeonFixedPage::LxDungeonFixedPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder_,
                                       DungeonModule& module_, const ItemData& data)
    : Gtk::Notebook(cobject), module(module_), item_data(0), builder(builder_) {
    try {
        build(data);
    } catch (...) {
        construction_error = std::current_exception();
    }
}

void LxDungeonFixedPage::build(const ItemData& data) {
    // The item data must be an int, the fixed room's id.
    if (!data.is_int()) throw std::invalid_argument("A fixed room page needs the room's id.");
    fixed_draw = &builder_require<Gtk::DrawingArea>(builder, "fixed_draw");
    fixed_draw_event = &builder_require<Gtk::EventBox>(builder, "fixed_draw_event");
    tool_scene_move = &builder_require<Gtk::RadioToolButton>(builder, "tool_scene_move");
    tool_scene_add_tile = &builder_require<Gtk::RadioToolButton>(builder, "tool_scene_add_tile");
    tool_scene_add_entity = &builder_require<Gtk::RadioToolButton>(builder, "tool_scene_add_entity");
    tool_scene_copy = &builder_require<Gtk::RadioToolButton>(builder, "tool_scene_copy");
    tool_scene_grid = &builder_require<Gtk::ToggleToolButton>(builder, "tool_scene_grid");
    tool_fullmap = &builder_require<Gtk::ToggleToolButton>(builder, "tool_fullmap");
    tool_choose_tileset_cb = &builder_require<Gtk::ComboBox>(builder, "tool_choose_tileset_cb");
    utility_entity_type = &builder_require<Gtk::ComboBox>(builder, "utility_entity_type");
    utility_entity_direction = &builder_require<Gtk::ComboBox>(builder, "utility_entity_direction");
    utility_tile_type = &builder_require<Gtk::ComboBox>(builder, "utility_tile_type");
    utility_tile_direction = &builder_require<Gtk::ComboBox>(builder, "utility_tile_direction");
    utility_tile_frame_desc_label = &builder_require<Gtk::Label>(builder, "utility_tile_frame_desc_label");
    utility_entity_frame_desc_label = &builder_require<Gtk::Label>(builder, "utility_entity_frame_desc_label");
    utility_stack = &builder_require<Gtk::Stack>(builder, "utility_stack");
    legend_stack = &builder_require<Gtk::Stack>(builder, "legend_stack");
    settings_music = &builder_require<Gtk::Entry>(builder, "settings_music");
    settings_width = &builder_require<Gtk::Entry>(builder, "settings_width");
    settings_height = &builder_require<Gtk::Entry>(builder, "settings_height");
    settings_override = &builder_require<Gtk::ComboBox>(builder, "settings_override");
    for (const char* name : fixed_SWITCHES) {
        settings_switches[name] = &builder_require<Gtk::Switch>(builder, std::string("settings_") + name);
    }
    ovl_add_entity = &builder_require<Gtk::Widget>(builder, "ovl_add_entity");
    ovl_add_tile = &builder_require<Gtk::Widget>(builder, "ovl_add_tile");

    // The room, the page's own state, the zoom the last page left.
    item_data = static_cast<int>(data.as_int());
    // Mutes the chooser handlers until the end of build().
    suppress_signals = true;
    tileset_id = 0;
    // Restores the zoom the last page left, or 1.0 when no page has set one.
    zoom = FixedRoomViewMemory::last_zoom.value_or(CanvasScale(1.0));

    // The entity tables and the room's settings entries.
    entity_lists = module.get_fixed_floor_entity_lists();
    // The container joins the five entity tables so one entity id gives its tile, item, monster
    // and stats records.
    entity_rule_container =
        std::make_shared<EntityRuleContainer>(entity_lists.entities, entity_lists.items, entity_lists.monsters,
                                              entity_lists.tiles, entity_lists.stats);
    // at() throws when the room id is past the end of the module's lists, and the constructor
    // keeps that error.
    properties = module.get_fixed_floor_properties().at(static_cast<size_t>(item_data));
    override_id = module.get_fixed_floor_overrides().at(static_cast<size_t>(item_data));

    // The name tables and the script data.
    const auto strings = module.get_project().get_string_provider();
    const auto md = module.get_monster_md();
    // Names are read modulo num_entities, so MD entry num_entities + 5 gets the name of entry 5.
    const size_t num_entities = lf::FileType::MD.properties().num_entities;
    for (size_t i = 0; i < md->size(); ++i) {
        const int index = static_cast<int>(i);
        const std::string name = strings->get_value(StringType::POKEMON_NAMES, i % num_entities);
        const auto gender = lf::gender_from_value(md->at(i).gender);
        monster_names_short[index] = name;
        monster_names_long[index] = name + " (" + (gender ? fixed_capitalized(lf::gender_name(*gender)) : "???") +
                                    ") ($" + fixed_padded_index(index) + ")";
    }
    // SPECIAL_MONSTERS further indexes after the last MD entry get placeholder names.
    for (int i = 0; i < SPECIAL_MONSTERS; ++i) {
        const int index = static_cast<int>(md->size()) + i;
        monster_names_short[index] = _("(Special?)");
        monster_names_long[index] = _("(Special?)") + " ($" + fixed_padded_index(index) + ")";
    }
    for (int i = 0; i < fixed_BYTE_VALUES; ++i) spawn_kind_names.push_back(std::to_string(i) + ": ???");
    for (const auto& kind : lf::monster_spawn_types()) {
        spawn_kind_names[kind.value()] = std::to_string(kind.value()) + ": " + _(kind.description);
    }
    // The script directions, keyed by ssa_id, which is also the id column of the direction
    // choosers.
    directions = module.get_project().load_rom_data()->script_data.directions_by_ssa_id();

    // The choosers.
    fill_choosers();

    // The tileset of the first floor that uses the room.
    tileset_id = module.get_default_tileset_for_fixed_floor(item_data);
    // When the default id has no row, the chooser is left unchanged.
    fixed_select_id(*tool_choose_tileset_cb, tileset_id);

    // The room and its settings.
    floor = &module.get_fixed_floor(item_data);
    fill_settings();

    // The drawer.
    drawer = std::make_unique<FixedRoomDrawer>(fixed_draw, floor, module.get_project().get_sprite_provider(),
                                               entity_rule_container, strings, &module);
    // The hooks capture this: mark_modified marks this room modified in the module,
    // copy_into_tools loads a picked rule into the tools, and redraw redraws the canvas.
    pointer = std::make_unique<FixedRoomPointer>(
        *drawer, FixedRoomPointer::Hooks{
                     .mark_modified = [this] { module.mark_fixed_floor_as_modified(item_data); },
                     .copy_into_tools = [this](const lf::FixedFloorActionRule& action) { copy_into_tools(action); },
                     .redraw = [this] { drawer->redraw(); },
                 });
    // The drawer is started, then given the grid state the toggle button has from the template.
    drawer->start();
    drawer->set_draw_tile_grid(tool_scene_grid->get_active());

    // The map form the last page left, with the zoom kept.
    tool_fullmap->set_active(FixedRoomViewMemory::last_full_map);
    apply_map_form(false);

    // The handlers; the tools start as the template sets them.
    auto connect_toggled = [this](Gtk::ToggleToolButton* button, void (LxDungeonFixedPage::*handler)()) {
        connections.push_back(button->signal_toggled().connect(sigc::mem_fun(*this, handler)));
    };
    auto connect_changed = [this](Gtk::ComboBox* chooser, void (LxDungeonFixedPage::*handler)()) {
        connections.push_back(chooser->signal_changed().connect(sigc::mem_fun(*this, handler)));
    };
    // A widget id may name either a tool button or a plain button; any other widget raises
    // logic_error.
    auto connect_clicked = [this](const char* id, void (LxDungeonFixedPage::*handler)()) {
        auto* object = &builder_require<Gtk::Widget>(builder, id);
        if (auto* tool = dynamic_cast<Gtk::ToolButton*>(object)) {
            connections.push_back(tool->signal_clicked().connect(sigc::mem_fun(*this, handler)));
        } else if (auto* button = dynamic_cast<Gtk::Button*>(object)) {
            connections.push_back(button->signal_clicked().connect(sigc::mem_fun(*this, handler)));
        } else {
            throw std::logic_error(std::string("The fixed room page template has no button ") + id + ".");
        }
    };
    connections.push_back(fixed_draw_event->signal_button_press_event().connect(
        sigc::mem_fun(*this, &LxDungeonFixedPage::on_fixed_draw_event_button_press_event)));
    connections.push_back(fixed_draw_event->signal_button_release_event().connect(
        sigc::mem_fun(*this, &LxDungeonFixedPage::on_fixed_draw_event_button_release_event)));
    connections.push_back(fixed_draw_event->signal_motion_notify_event().connect(
        sigc::mem_fun(*this, &LxDungeonFixedPage::on_fixed_draw_event_motion_notify_event)));
    connect_changed(utility_entity_type, &LxDungeonFixedPage::on_utility_entity_type_changed);
    connect_changed(utility_entity_direction, &LxDungeonFixedPage::on_utility_entity_direction_changed);
    connect_changed(utility_tile_type, &LxDungeonFixedPage::on_utility_tile_type_changed);
    connect_changed(utility_tile_direction, &LxDungeonFixedPage::on_utility_tile_direction_changed);
    connect_changed(tool_choose_tileset_cb, &LxDungeonFixedPage::on_tool_choose_tileset_cb_changed);
    connect_clicked("btn_goto_entity_editor", &LxDungeonFixedPage::on_btn_goto_entity_editor_clicked);
    connect_clicked("tool_scene_goto_tileset", &LxDungeonFixedPage::on_tool_scene_goto_tileset_clicked);
    connect_toggled(tool_scene_move, &LxDungeonFixedPage::on_tool_scene_move_toggled);
    connect_toggled(tool_scene_add_tile, &LxDungeonFixedPage::on_tool_scene_add_tile_toggled);
    connect_toggled(tool_scene_add_entity, &LxDungeonFixedPage::on_tool_scene_add_entity_toggled);
    connect_toggled(tool_scene_copy, &LxDungeonFixedPage::on_tool_scene_copy_toggled);
    connect_toggled(tool_scene_grid, &LxDungeonFixedPage::on_tool_scene_grid_toggled);
    connect_toggled(tool_fullmap, &LxDungeonFixedPage::on_tool_fullmap_toggled);
    connect_toggled(&builder_require<Gtk::RadioToolButton>(builder, "tb_info_layer_none"),
                    &LxDungeonFixedPage::on_tb_info_layer_none_toggled);
    connect_toggled(&builder_require<Gtk::RadioToolButton>(builder, "tb_info_layer_tiles"),
                    &LxDungeonFixedPage::on_tb_info_layer_tiles_toggled);
    connect_toggled(&builder_require<Gtk::RadioToolButton>(builder, "tb_info_layer_items"),
                    &LxDungeonFixedPage::on_tb_info_layer_items_toggled);
    connect_toggled(&builder_require<Gtk::RadioToolButton>(builder, "tb_info_layer_monsters"),
                    &LxDungeonFixedPage::on_tb_info_layer_monsters_toggled);
    connect_toggled(&builder_require<Gtk::RadioToolButton>(builder, "tb_info_layer_traps"),
                    &LxDungeonFixedPage::on_tb_info_layer_traps_toggled);
    connect_clicked("tool_scene_zoom_in", &LxDungeonFixedPage::on_tool_scene_zoom_in_clicked);
    connect_clicked("tool_scene_zoom_out", &LxDungeonFixedPage::on_tool_scene_zoom_out_clicked);
    connect_settings_handlers();

    // From here on, chooser changes made by the user or by copy_into_tools apply their rules.
    suppress_signals = false;
}

LxDungeonFixedPage::~LxDungeonFixedPage() {
    on_self_destroy();
}

// Disconnects first so no handler runs during teardown, then destroys the two overlay widgets and
// clears their pointers so the destructor's second call skips them.
void LxDungeonFixedPage::on_self_destroy() {
    for (auto& connection : connections) connection.disconnect();
    connections.clear();
    safe_destroy(ovl_add_entity);
    ovl_add_entity = nullptr;
    safe_destroy(ovl_add_tile);
    ovl_add_tile = nullptr;
}

// --- Choosers ------------------------------------------------------------------------------------

void LxDungeonFixedPage::fill_choosers() {
    // Ids below TILESET_FIRST_BG are labelled as tilesets and the others as backgrounds, each
    // using its own id in the label.
    for (int i = 0; i < COUNT_VALID_TILESETS; ++i) {
        fixed_append(*tool_choose_tileset_cb, i,
                     i < TILESET_FIRST_BG ? f(_("Tileset {i}"), fmt::arg("i", i)) : f(_("Background {i}"), fmt::arg("i", i)));
    }
    // Id 0 is "No override" and ids 1 to 255 follow, so each row's position equals its id.
    fixed_append(*settings_override, 0, _("No override"));
    for (int i = 1; i < fixed_BYTE_VALUES; ++i) fixed_append(*settings_override, i, f(_("No. {i}"), fmt::arg("i", i)));
    // Only placeable entity ids get rows, so a row's position can differ from its id.
    for (size_t i = 0; i < entity_lists.entities.size(); ++i) {
        const int id = static_cast<int>(i);
        if (!lf::entity_id_is_placeable(id)) continue;
        fixed_append(*utility_entity_type, id, entity_description(id));
    }
    for (const auto& type : lf::tile_rule_types()) {
        fixed_append(*utility_tile_type, type.value(), std::to_string(type.value()) + ": " + _(type.explanation));
    }
    // Both direction choosers start with "None" at id 0, followed by one row per direction with
    // its ssa_id as the id.
    for (auto* chooser : {utility_tile_direction, utility_entity_direction}) {
        fixed_append(*chooser, 0, _("None"));
        for (const auto& [ssa_id, direction] : directions) fixed_append(*chooser, ssa_id, direction.name);
    }
    // Each chooser starts on its first row; suppress_signals is still set, so no handler runs.
    for (auto* chooser : {utility_entity_type, utility_tile_type, utility_tile_direction, utility_entity_direction}) {
        chooser->set_active(0);
    }
}

std::string LxDungeonFixedPage::entity_description(int entity_id) {
    std::string text = std::to_string(entity_id) + ": ";
    const auto records = entity_rule_container->get(entity_id);
    if (!records) return text + "???";
    text += DungeonModule::desc_fixed_floor_tile(records->tile);
    if (records->item.item_id > 0) text += ", " + module.desc_fixed_floor_item(records->item.item_id);
    if (records->monster.md_idx > 0) {
        text += ", " + DungeonModule::desc_fixed_floor_monster(records->monster.md_idx, static_cast<int>(records->monster.enemy_settings),
                                                               monster_names_short, spawn_kind_names, true);
    }
    return text;
}

// A position of -1 (no row) or 0 ("None") gives no direction, and so does an id with no entry in
// directions.
std::optional<lf::Pmd2ScriptDirection> LxDungeonFixedPage::chosen_direction(Gtk::ComboBox& chooser) const {
    // Found by the row's id, the direction's ssa_id: row 0 ("None") has none.
    if (chooser.get_active_row_number() <= 0) return std::nullopt;
    const auto id = fixed_active_id(chooser);
    if (!id) return std::nullopt;
    const auto found = directions.find(static_cast<uint16_t>(*id));
    if (found == directions.end()) return std::nullopt;
    return found->second;
}

void LxDungeonFixedPage::select_direction(Gtk::ComboBox& chooser,
                                          const std::optional<lf::Pmd2ScriptDirection>& direction) {
    // No direction selects id 0, the "None" row.
    fixed_select_id(chooser, direction ? direction->ssa_id : 0);
}

// --- Placement rules -----------------------------------------------------------------------------

void LxDungeonFixedPage::apply_tile_rule() {
    // Needs an active type, a known tile rule type and a drawer. It sets the rule the drawer
    // places, then writes a description of the type into the tile frame.
    const auto value = fixed_active_id(*utility_tile_type);
    if (!value || !drawer) return;
    const auto type = lf::tile_rule_type_from_value(*value);
    if (!type) return;
    drawer->set_selected(lf::TileRule{*type, chosen_direction(*utility_tile_direction)});
    const auto& info = lf::tile_rule_type_info(*type);
    const std::string yes = _("Yes");
    const std::string no = _("No");
    std::string markup = "<b>" + fixed_escape(_(info.explanation)) + "</b>\n";
    markup += fixed_escape(_("Type")) + ": " + fixed_capitalized(fixed_floor_type_name(info.floor_type)) + "\n";
    markup += fixed_capitalized(fixed_room_type_name(info.room_type)) + "\n";
    markup += fixed_escape(_("Impassable")) + ": " + fixed_escape(info.impassable ? yes : no) + "\n";
    markup += "Affected by Absolute Mover: " + fixed_escape(info.absolute_mover ? yes : no) + "\n\n";
    // Empty notes are shown as nothing, so _() is not called on an empty string.
    markup += fixed_escape(info.notes[0] != '\0' ? _(info.notes) : std::string());
    utility_tile_frame_desc_label->set_markup(markup);
}

// Sets the chosen entity and direction as the rule the drawer places and shows the entity's
// description.
void LxDungeonFixedPage::apply_entity_rule() {
    const auto id = fixed_active_id(*utility_entity_type);
    if (!id || !drawer) return;
    drawer->set_selected(lf::EntityRule{*id, chosen_direction(*utility_entity_direction)});
    utility_entity_frame_desc_label->set_markup(entity_markup(*id));
}

std::string LxDungeonFixedPage::entity_markup(int entity_id) {
    const auto records = entity_rule_container->get(entity_id);
    if (!records) return fixed_escape(f(_("The entity {i} points past the entity tables."), fmt::arg("i", entity_id)));
    const auto& entry = entity_rule_container->entities.at(static_cast<size_t>(entity_id));
    auto block = [](const std::string& heading, int index, const std::string& description) {
        return "<b>" + fixed_escape(heading) + " (" + std::to_string(index) + ")</b>:\n" + fixed_escape(description);
    };
    const std::string stats =
        records->stats ? module.desc_fixed_floor_stats(records->monster.stats_entry, *records->stats) : "???";
    return block("Pokémon", entry.monster_id,
                 DungeonModule::desc_fixed_floor_monster(records->monster.md_idx, static_cast<int>(records->monster.enemy_settings),
                                                         monster_names_long, spawn_kind_names)) +
           "\n\n" + block(_("Stats"), records->monster.stats_entry, stats) + "\n\n" +
           block(_("Item"), entry.item_id, module.desc_fixed_floor_item(records->item.item_id)) + "\n\n" +
           block(_("Tile Properties"), entry.tile_id, DungeonModule::desc_fixed_floor_tile(records->tile));
}

// The tool is switched first; its toggled handler shows the matching frame and applies the current
// choice. The chooser changes that follow fire their own handlers, so the copied type and
// direction end up as the rule the drawer places.
void LxDungeonFixedPage::copy_into_tools(const lf::FixedFloorActionRule& action) {
    if (const auto* tile = std::get_if<lf::TileRule>(&action)) {
        select_tool(tool_scene_add_tile);
        fixed_select_id(*utility_tile_type, static_cast<int>(static_cast<uint8_t>(tile->tr_type)));
        select_direction(*utility_tile_direction, tile->direction);
    } else if (const auto* entity = std::get_if<lf::EntityRule>(&action)) {
        select_tool(tool_scene_add_entity);
        fixed_select_id(*utility_entity_type, entity->entity_rule_id);
        select_direction(*utility_entity_direction, entity->direction);
    }
}

// Activating one radio button releases the others, and toggled fires for both.
void LxDungeonFixedPage::select_tool(Gtk::RadioToolButton* tool) {
    tool->set_active(true);
}

// --- Pointer -------------------------------------------------------------------------------------

bool LxDungeonFixedPage::on_fixed_draw_event_button_press_event(GdkEventButton* event) {
    // True marks the event as handled; without a pointer or event it falls through to other
    // handlers.
    if (!pointer || !event) return false;
    pointer->press(event->x, event->y, event->button);
    return true;
}

bool LxDungeonFixedPage::on_fixed_draw_event_motion_notify_event(GdkEventMotion* event) {
    if (!pointer || !event) return false;
    pointer->motion(event->x, event->y);
    return true;
}

bool LxDungeonFixedPage::on_fixed_draw_event_button_release_event(GdkEventButton* event) {
    if (!pointer || !event) return false;
    pointer->release(event->x, event->y, event->button);
    return true;
}

// --- Tools ---------------------------------------------------------------------------------------

void LxDungeonFixedPage::on_tool_scene_move_toggled() {
    // Radio buttons also fire toggled when they are released, so only the button that became
    // active acts.
    if (!tool_scene_move->get_active() || !drawer) return;
    utility_stack->set_visible_child("utility_default");
    drawer->interaction_mode = InteractionMode::SELECT;
}

void LxDungeonFixedPage::on_tool_scene_add_tile_toggled() {
    if (!tool_scene_add_tile->get_active() || !drawer) return;
    utility_stack->set_visible_child("utility_tile_frame");
    drawer->interaction_mode = InteractionMode::PLACE_TILE;
    apply_tile_rule();
}

void LxDungeonFixedPage::on_tool_scene_add_entity_toggled() {
    if (!tool_scene_add_entity->get_active() || !drawer) return;
    utility_stack->set_visible_child("utility_entity_frame");
    drawer->interaction_mode = InteractionMode::PLACE_ENTITY;
    apply_entity_rule();
}

void LxDungeonFixedPage::on_tool_scene_copy_toggled() {
    if (!tool_scene_copy->get_active() || !drawer) return;
    utility_stack->set_visible_child("utility_default");
    drawer->interaction_mode = InteractionMode::COPY;
}

void LxDungeonFixedPage::on_utility_tile_type_changed() {
    if (suppress_signals) return;
    apply_tile_rule();
}

void LxDungeonFixedPage::on_utility_tile_direction_changed() {
    if (suppress_signals) return;
    apply_tile_rule();
}

void LxDungeonFixedPage::on_utility_entity_type_changed() {
    if (suppress_signals) return;
    apply_entity_rule();
}

void LxDungeonFixedPage::on_utility_entity_direction_changed() {
    if (suppress_signals) return;
    apply_entity_rule();
}

// The grid toggle is sent straight to the drawer.
void LxDungeonFixedPage::on_tool_scene_grid_toggled() {
    if (drawer) drawer->set_draw_tile_grid(tool_scene_grid->get_active());
}

// No layer hides the info layer; legend is the name of the legend stack's page to show.
void LxDungeonFixedPage::set_info_layer(std::optional<InfoLayer> layer, const char* legend) {
    if (drawer) drawer->set_info_layer(layer);
    legend_stack->set_visible_child(legend);
}

// Acts only for the button that became active, like the other info layer handlers.
void LxDungeonFixedPage::on_tb_info_layer_none_toggled() {
    if (builder_require<Gtk::RadioToolButton>(builder, "tb_info_layer_none").get_active())
        set_info_layer(std::nullopt, "info_none");
}

void LxDungeonFixedPage::on_tb_info_layer_tiles_toggled() {
    if (builder_require<Gtk::RadioToolButton>(builder, "tb_info_layer_tiles").get_active())
        set_info_layer(InfoLayer::TILE, "info_tiles");
}

void LxDungeonFixedPage::on_tb_info_layer_items_toggled() {
    if (builder_require<Gtk::RadioToolButton>(builder, "tb_info_layer_items").get_active())
        set_info_layer(InfoLayer::ITEM, "info_items");
}

void LxDungeonFixedPage::on_tb_info_layer_monsters_toggled() {
    if (builder_require<Gtk::RadioToolButton>(builder, "tb_info_layer_monsters").get_active()) {
        set_info_layer(InfoLayer::MONSTER, "info_monsters");
    }
}

void LxDungeonFixedPage::on_tb_info_layer_traps_toggled() {
    if (builder_require<Gtk::RadioToolButton>(builder, "tb_info_layer_traps").get_active())
        set_info_layer(InfoLayer::TRAP, "info_traps");
}

// Doubles the zoom (1.0 to 2.0 to 4.0), remembers it for the next page and resizes the canvas.
void LxDungeonFixedPage::on_tool_scene_zoom_in_clicked() {
    zoom *= 2;
    FixedRoomViewMemory::last_zoom = zoom;
    apply_canvas_size();
}

// Halves the zoom, remembers it and resizes the canvas.
void LxDungeonFixedPage::on_tool_scene_zoom_out_clicked() {
    zoom /= 2;
    FixedRoomViewMemory::last_zoom = zoom;
    apply_canvas_size();
}

// A new tileset rebuilds the renderers through apply_map_form without changing the zoom.
void LxDungeonFixedPage::on_tool_choose_tileset_cb_changed() {
    if (suppress_signals) return;
    const auto id = fixed_active_id(*tool_choose_tileset_cb);
    if (!id) return;
    tileset_id = *id;
    apply_map_form(false);
}

// Asks the project to open the editor of the tileset now shown.
void LxDungeonFixedPage::on_tool_scene_goto_tileset_clicked() {
    module.get_project().request_open(OpenRequest(REQUEST_TYPE_DUNGEON_TILESET, tileset_id));
}

// Sends the active row's position in the entity chooser, not its id column, and does nothing when
// no row is active.
void LxDungeonFixedPage::on_btn_goto_entity_editor_clicked() {
    const int position = utility_entity_type->get_active_row_number();
    if (position < 0) return;
    module.get_project().request_open(OpenRequest(REQUEST_TYPE_DUNGEON_FIXED_FLOOR_ENTITY, position));
}

void LxDungeonFixedPage::on_tool_fullmap_toggled() {
    apply_map_form(true);
}

// change_zoom is true only when the user toggles the map form. The full map gets a tileset
// renderer, or for ids from TILESET_FIRST_BG up the background id minus TILESET_FIRST_BG drawn
// with the dummy tileset. The minimap shares one provider between its two renderers.
void LxDungeonFixedPage::apply_map_form(bool change_zoom) {
    const bool full_map = tool_fullmap->get_active();
    FixedRoomViewMemory::last_full_map = full_map;
    if (change_zoom) {
        // zoom_after_map_switch gives the new zoom, which is also stored for the next page.
        zoom = zoom_after_map_switch(zoom, full_map);
        FixedRoomViewMemory::last_zoom = zoom;
    }
    if (full_map) {
        drawer->set_entity_renderer(std::make_shared<FullMapEntityRenderer>(*drawer));
        if (tileset_id < TILESET_FIRST_BG) {
            drawer->set_tileset_renderer(std::make_shared<FixedFloorDrawerTileset>(module.get_dungeon_tileset(tileset_id)));
        } else {
            drawer->set_tileset_renderer(std::make_shared<FixedFloorDrawerBackground>(
                module.get_dungeon_background(tileset_id - TILESET_FIRST_BG), DungeonModule::get_dummy_tileset()));
        }
    } else {
        auto minimap = std::make_shared<MinimapProvider>(*module.get_zmappa());
        drawer->set_entity_renderer(std::make_shared<MinimapEntityRenderer>(*drawer, minimap));
        drawer->set_tileset_renderer(std::make_shared<FixedFloorDrawerMinimap>(minimap));
    }
    apply_canvas_size();
}

// The canvas holds the room plus OFFSET_BASE chunks on each side, times the chunk size and zoom.
// For example, a room 10 wide at zoom 2 requests (10 + 2·OFFSET_BASE)·c·2 pixels, truncated to
// int. The drawer and the pointer get the same zoom so clicks map to the drawn chunks.
void LxDungeonFixedPage::apply_canvas_size() {
    if (!drawer) return;
    const double c = drawer->chunk_dim();
    const double width = (floor->width + 2 * FixedRoomDrawer::OFFSET_BASE) * c * zoom;
    const double height = (floor->height + 2 * FixedRoomDrawer::OFFSET_BASE) * c * zoom;
    fixed_draw->set_size_request(static_cast<int>(width), static_cast<int>(height));
    drawer->set_scale(zoom);
    pointer->set_zoom(zoom);
    drawer->redraw();
}

}  // namespace lanternox::dungeon
