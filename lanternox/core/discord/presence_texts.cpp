/*
 * Turns a main-window view into the two presence lines, details and state. describe_view finds the
 * module's entry in a static table by class name, then tries that entry's lines in order against
 * the view's class name and optional extra test. The first line that matches gives the details
 * text, and its state function may read breadcrumbs, item data, game strings, or PresenceFields
 * found by dynamic_cast on the module, page or item record. Any state that is missing or throws
 * falls back to the ROM text.
 */
#include "lanternox/core/discord/presence_texts.h"

#include <exception>

#include <spdlog/spdlog.h>

#include "lanternox/core/modules/abstract_controller.h"
#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/discord/presence_fields.h"
#include "lanternox/core/types/item_data.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/modules/widget/status_page.h"
#include "lanternox/core/modules/widget/status_page_data.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/md/md_handler.h"

namespace lanternox {

namespace {

std::shared_ptr<spdlog::logger> presence_texts_logger() {
    static auto log = get_logger("lanternox.core.discord.presence_texts");
    return log;
}

// Dungeon backgrounds are numbered after the tilesets.
constexpr int64_t NUMBER_OF_TILESETS = 170;

using State = std::function<std::optional<std::string>(const PresenceView&)>;

// A widget is cast directly; any other alternative is taken as the controller, and std::get throws
// if the variant holds neither. dynamic_cast of a null pointer gives null.
const PresenceFields* fields_of_view(const OpenView& view) {
    if (auto* const* widget = std::get_if<Gtk::Widget*>(&view)) return dynamic_cast<const PresenceFields*>(*widget);
    return dynamic_cast<const PresenceFields*>(std::get<AbstractController*>(view));
}

// Null when the view has no item data or its record does not derive from PresenceFields.
const PresenceFields* fields_of_item(const PresenceView& shown) {
    const auto* item = shown.item_data();
    if (item == nullptr) return nullptr;
    auto record = item->record<ItemRecord>();
    return dynamic_cast<const PresenceFields*>(record.get());
}

// Only integer item data counts as a number; any other kind of item gives nothing.
std::optional<int64_t> item_number(const PresenceView& shown) {
    const auto* item = shown.item_data();
    if (item == nullptr || !item->is_int()) return std::nullopt;
    return item->as_int();
}

// A game text of the open project in the default language; nothing for a negative index.
std::string game_text(const PresenceView& shown, StringType type, int64_t index) {
    // A missing provider or a negative index throws rather than returning nothing; describe_view
    // catches the exception and shows the ROM text instead.
    auto provider = shown.module.get_project().get_string_provider();
    if (!provider) throw std::runtime_error("The project has no string provider.");
    if (index < 0) throw std::out_of_range("Negative string index.");
    return provider->get_value(type, static_cast<size_t>(index));
}

// --- What the state lines read --------------------------------------------------------------

std::optional<std::string> selected_label(const PresenceView& shown) {
    // The selected entry is the first breadcrumb, so this is the label the user clicked.
    if (shown.breadcrumbs.empty()) return std::nullopt;
    return shown.breadcrumbs.front();
}

// "<map> / <scene>": an enter scene ("sse") hangs right below its map's entry, the other scenes
// one level further down, below their kind's folder.
std::optional<std::string> scene_label(const PresenceView& shown) {
    // The scene page knows its kind; so may the entry's item data.
    std::optional<std::string> type;
    // The page is asked first; the item record is consulted only when the page gives no type.
    for (const auto* fields : {fields_of_view(shown.view), fields_of_item(shown)}) {
        if (fields != nullptr && !type) type = fields->presence_text("type");
    }
    if (!type) return std::nullopt;
    // For "sse" with breadcrumbs ["Enter", "Map A"], map_level is 1, giving "Map A / Enter". Any
    // other type with ["s01", "Scenes", "Map A"] gives map_level 2 and "Map A / s01". Too few
    // breadcrumbs gives nothing.
    const size_t map_level = *type == "sse" ? 1 : 2;
    if (shown.breadcrumbs.size() <= map_level) return std::nullopt;
    return shown.breadcrumbs[map_level] + " / " + shown.breadcrumbs.front();
}

// The list belongs to the module, not the page, and the item's integer is the index into it; a
// module without PresenceFields or an item without a number gives nothing.
State module_list_entry(std::string field) {
    return [field = std::move(field)](const PresenceView& shown) -> std::optional<std::string> {
        const auto* fields = dynamic_cast<const PresenceFields*>(&shown.module);
        auto index = item_number(shown);
        if (fields == nullptr || !index) return std::nullopt;
        return fields->presence_list_entry(field, *index);
    };
}

State view_text(std::string field) {
    return [field = std::move(field)](const PresenceView& shown) -> std::optional<std::string> {
        const auto* fields = fields_of_view(shown.view);
        return fields ? fields->presence_text(field) : std::nullopt;
    };
}

State item_text(std::string field) {
    return [field = std::move(field)](const PresenceView& shown) -> std::optional<std::string> {
        const auto* fields = fields_of_item(shown);
        return fields ? fields->presence_text(field) : std::nullopt;
    };
}

// For item 5, item_data_after("Tileset ") yields "Tileset 5"; a non-integer item yields nothing.
State item_data_after(std::string prefix, int64_t offset = 0) {
    return [prefix = std::move(prefix), offset](const PresenceView& shown) -> std::optional<std::string> {
        auto number = item_number(shown);
        if (!number) return std::nullopt;
        return prefix + std::to_string(*number + offset);
    };
}

// Both gender forms of a monster carry the name of the first.
std::optional<std::string> monster_name(const PresenceView& shown) {
    // The index is reduced modulo num_entities, so index num_entities + k shows the name of entry
    // k. A negative index or an empty entity count gives nothing.
    auto index = item_number(shown);
    const auto num_entities = static_cast<int64_t>(lanternox_files::FileType::MD.properties().num_entities);
    if (!index || *index < 0 || num_entities <= 0) return std::nullopt;
    return game_text(shown, StringType::POKEMON_NAMES, *index % num_entities);
}

std::optional<std::string> floor_label(const PresenceView& shown) {
    const auto* fields = fields_of_item(shown);
    if (fields == nullptr) return std::nullopt;
    auto dungeon_id = fields->presence_number("dungeon.dungeon_id");
    auto floor_id = fields->presence_number("floor_id");
    if (!dungeon_id || !floor_id) return std::nullopt;
    // floor_id counts from zero, so floor 0 is shown as "Floor 1".
    return game_text(shown, StringType::DUNGEON_NAMES_MAIN, *dungeon_id) + " - Floor " + std::to_string(*floor_id + 1);
}

bool is_items_folder(const PresenceView& shown) {
    auto* const* widget = std::get_if<Gtk::Widget*>(&shown.view);
    const auto* page = widget ? dynamic_cast<const LxStatusPage*>(*widget) : nullptr;
    // The title is compared with the translated word, so the test still holds in any UI language.
    return page != nullptr && page->item_data && page->item_data->title == lanternox_files::_("Items");
}

// Within a module, order decides the outcome: the line without a view class matches everything and
// must come last. The LxStatusPage line with is_items_folder must come before the plain
// LxStatusPage line, which catches every other status page.
std::vector<PresenceModuleTexts> make_table() {
    return {
        {"RomModule", {{.details = "Editing the ROM"}}},
        {"MapBgModule",
         {{.view_class = "LxMapBgBgPage", .details = "Editing map backgrounds", .state = selected_label},
          {.details = "Editing map backgrounds"}}},
        {"BgpModule",
         {{.view_class = "LxBgpBgpPage",
           .details = "Editing background images",
           .state = module_list_entry("list_of_bgps")},
          {.details = "Editing background images"}}},
        {"ScriptModule",
         {{.view_class = "LxScriptSsaPage", .details = "Editing scenes", .state = scene_label},
          {.details = "Editing scenes"}}},
        {"MonsterModule",
         {{.view_class = "LxMonsterMonsterPage", .details = "Editing Pokémon", .state = monster_name},
          {.details = "Editing Pokémon"}}},
        {"SpriteModule",
         {{.view_class = "LxSpriteObjectPage", .details = "Editing sprites", .state = selected_label},
          {.details = "Editing sprites"}}},
        {"DungeonModule",
         {{.view_class = "LxDungeonDungeonPage", .details = "Editing Dungeons", .state = view_text("dungeon_name")},
          {.view_class = "LxDungeonFloorPage", .details = "Editing Dungeons", .state = floor_label},
          {.view_class = "LxDungeonFixedRoomsPage", .details = "Editing Fixed Rooms"},
          {.view_class = "LxDungeonFixedPage", .details = "Editing Fixed Rooms", .state = item_data_after("Fixed Room ")},
          {.details = "Editing Dungeons"}}},
        {"DungeonGraphicsModule",
         {{.view_class = "LxDungeonGraphicsTilesetPage",
           .details = "Editing dungeon tilesets",
           .state = item_data_after("Tileset ")},
          {.view_class = "LxDungeonGraphicsDungeonBgPage",
           .details = "Editing dungeon tilesets",
           .state = item_data_after("Background ", NUMBER_OF_TILESETS)},
          {.details = "Editing dungeon tilesets"}}},
        {"MiscGraphicsModule",
         {{.view_class = "LxMiscGraphicsW16Page", .details = "Editing graphics", .state = module_list_entry("list_of_w16s")},
          {.view_class = "LxMiscGraphicsWteWtuPage", .details = "Editing graphics", .state = item_text("wte_filename")},
          {.details = "Editing graphics"}}},
        {"ListsModule",
         {{.view_class = "ActorListController", .details = "Editing the actor list"},
          {.view_class = "StartersListController", .details = "Editing the starters list"},
          {.view_class = "RecruitmentListController", .details = "Editing the recruitment list"},
          {.view_class = "LxListsWorldMapPage", .details = "Editing the world map"},
          {.details = "Editing lists"}}},
        {"StringsModule",
         {{.view_class = "LxStringsStringsPage", .details = "Editing Text Strings", .state = view_text("langname")},
          {.details = "Editing Text Strings"}}},
        {"PatchModule",
         {{.view_class = "LxPatchItemEffectsPage", .details = "Editing item effects"},
          {.view_class = "LxPatchMoveEffectsPage", .details = "Editing move effects"},
          {.view_class = "LxPatchSPEffectsPage", .details = "Editing special processes"},
          {.details = "Editing patches"}}},
        {"MovesItemsModule",
         {{.view_class = "LxStatusPage", .also = is_items_folder, .details = "Editing Items"},
          {.view_class = "LxStatusPage", .details = "Editing Moves"},
          {.view_class = "LxMovesItemsItemPage", .details = "Editing Items", .state = selected_label},
          {.view_class = "LxMovesItemsMovePage", .details = "Editing Moves", .state = selected_label},
          {.view_class = "LxMovesItemsItemListsPage", .details = "Editing Item Lists"},
          {.details = "Editing Moves and Items"}}},
    };
}

}  // namespace

std::string PresenceView::view_class_name() const {
    // The registered view class takes priority; an LxStatusPage built without one is still
    // reported under its own class name.
    if (const auto* view_class = view_origin(view).view_class) return view_class->name();
    // Status pages are the core's own; one made without its view class is still one.
    auto* const* widget = std::get_if<Gtk::Widget*>(&view);
    if (widget != nullptr && dynamic_cast<const LxStatusPage*>(*widget) != nullptr) return LxStatusPage::class_name();
    return {};
}

const ItemData* PresenceView::item_data() const {
    return view_origin(view).item_data;
}

const std::vector<PresenceModuleTexts>& presence_text_table() {
    // Built once, on first use; C++ guarantees that initialising a function-local static is
    // thread-safe.
    static const std::vector<PresenceModuleTexts> table = make_table();
    return table;
}

std::string generic_details(const std::string& module_class) {
    return "Editing in module \"" + module_class + "\"";
}

// Only the first table entry with the module's class is consulted; the break means a later
// duplicate entry is never reached. When none of that entry's lines match, the generic details are
// returned.
PresenceTexts describe_view(const PresenceView& shown) {
    const auto& module_class = shown.module.module_class_name();
    const std::string view_class = shown.view_class_name();
    for (const auto& module_texts : presence_text_table()) {
        if (module_texts.module_class != module_class) continue;
        for (const auto& line : module_texts.views) {
            // An empty view_class matches any view, including one whose class name is "".
            if (!line.view_class.empty() && line.view_class != view_class) continue;
            if (line.also && !line.also(shown)) continue;
            std::optional<std::string> state;
            if (line.state) {
                // A field that cannot be read (an editor's page without it, a string outside the
                // file) costs only the detail: the ROM text stands in.
                try {
                    state = line.state(shown);
                } catch (const std::exception& error) {
                    presence_texts_logger()->debug("No presence state for {} / {}: {}", module_class, view_class, error.what());
                }
            }
            // A state function that returns nothing, or one that threw above, yields the ROM text,
            // as does a line with no state function at all.
            return {line.details, state.value_or(shown.rom_text)};
        }
        break;
    }
    return {generic_details(module_class), shown.rom_text};
}

}  // namespace lanternox
