// The layout tab's preview: a floor generated from the layout settings and a seed, filled from the
// spawn lists and drawn by the fixed room drawer as a full map or a minimap.
#include "lanternox/module/dungeon/widget/floor_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>
#include <gtkmm/textbuffer.h>
#include <gtkmm/toggletoolbutton.h>
#include <gtkmm/toolbutton.h>

#include <spdlog/spdlog.h>

#include <exception>
#include <string>
#include <variant>
#include <vector>

#include "lanternox/core/reports/error_report.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/dungeon/fixed_room_drawer.h"
#include "lanternox/module/dungeon/module.h"
#include "lanternox/module/dungeon/room_renderers.h"
#include "lanternox/module/dungeon/widget/floor_page_detail.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/dungeon_data/floor_generator.h"
#include "lanternox_files/dungeon_data/floor_spawn_sampler.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::dungeon {

using lanternox_files::_;
namespace lf = lanternox_files;
namespace fd = floor_detail;

// Static and shared by all floor pages. It is set on every zoom or map-mode change and stays empty
// until the first one.
std::optional<double> LxDungeonFloorPage::last_scale_factor;
// Starts false, so a first page shows the minimap.
bool LxDungeonFloorPage::last_show_full_map = false;

namespace {

// Names of the preview stack's children: the drawing, the page for a layout the generator cannot
// build, and the failure report.
constexpr const char* PREVIEW_DRAW = "fixed_draw";
constexpr const char* PREVIEW_NO_LAYOUT = "preview_error_infinite";
constexpr const char* PREVIEW_FAILED = "preview_error";

// One translated line per sampling warning. A value outside the three cases gives an empty string.
std::string warning_text(lf::SpawnWarning warning) {
    switch (warning) {
        case lf::SpawnWarning::INVALID_MONSTER:
            return _("Warning: Some Pokémon spawns may be invalid. Kecleons will been spawned instead.");
        case lf::SpawnWarning::INVALID_ITEM:
            return _("Warning: Some Item spawns may be invalid. Poké will been spawned instead.");
        case lf::SpawnWarning::INVALID_TRAP:
            return _("Warning: Some traps spawns may be invalid. Unused traps will been spawned instead.");
    }
    return {};
}

// Trims CR and LF only at the two ends and keeps inner breaks: "\nA\nB\n" becomes "A\nB".
std::string strip_line_breaks(std::string text) {
    while (!text.empty() && (text.front() == '\n' || text.front() == '\r')) text.erase(text.begin());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

void LxDungeonFloorPage::init_preview() {
    preview_stack = &builder_require<Gtk::Stack>(builder, "preview_stack");
    fixed_draw = &builder_require<Gtk::DrawingArea>(builder, "fixed_draw");
    tool_fullmap = &builder_require<Gtk::ToggleToolButton>(builder, "tool_fullmap");
    tool_auto_refresh = &builder_require<Gtk::ToggleToolButton>(builder, "tool_auto_refresh");
    tool_scene_grid = &builder_require<Gtk::ToggleToolButton>(builder, "tool_scene_grid");
    tool_entry_seed = &builder_require<Gtk::Entry>(builder, "tool_entry_seed");
    tool_label_info = &builder_require<Gtk::Label>(builder, "tool_label_info");
    preview_error_buffer = builder_require<Gtk::TextBuffer>(builder, "preview_error_buffer");

    init_drawer();
    // Set before the toggled handler is connected, so the handler is called directly with
    // ignore_scaling true. The restored mode then does not divide or multiply the scale again.
    tool_fullmap->set_active(last_show_full_map);
    on_tool_fullmap_toggled(true);

    connections.push_back(builder_require<Gtk::ToolButton>(builder, "tool_scene_zoom_in")
                              .signal_clicked()
                              .connect(sigc::mem_fun(*this, &LxDungeonFloorPage::on_tool_scene_zoom_in_clicked)));
    connections.push_back(builder_require<Gtk::ToolButton>(builder, "tool_scene_zoom_out")
                              .signal_clicked()
                              .connect(sigc::mem_fun(*this, &LxDungeonFloorPage::on_tool_scene_zoom_out_clicked)));
    connections.push_back(tool_scene_grid->signal_toggled().connect([this] {
        // The drawer check guards calls made before init_drawer or after the drawer is gone.
        if (drawer) drawer->set_draw_tile_grid(tool_scene_grid->get_active());
    }));
    connections.push_back(tool_fullmap->signal_toggled().connect([this] { on_tool_fullmap_toggled(false); }));
    // A seed change regenerates only while auto refresh is on. Otherwise only the refresh button
    // does.
    connections.push_back(tool_entry_seed->signal_changed().connect([this] {
        if (tool_auto_refresh->get_active()) generate_floor();
    }));
    connections.push_back(builder_require<Gtk::ToolButton>(builder, "tool_refresh").signal_clicked().connect([this] {
        generate_floor();
    }));
    connections.push_back(builder_require<Gtk::Button>(builder, "btn_help_tool_seed")
                              .signal_clicked()
                              .connect(sigc::mem_fun(*this, &LxDungeonFloorPage::on_btn_help_tool_seed_clicked)));
    // The first preview is built after every widget and handler is ready.
    generate_floor();
}

void LxDungeonFloorPage::init_drawer() {
    drawer = std::make_unique<FixedRoomDrawer>(fixed_draw, nullptr, sprites, nullptr, strings, &module);
    drawer->start();
    // The grid follows the toggle's current state from the start.
    drawer->set_draw_tile_grid(tool_scene_grid->get_active());
}

void LxDungeonFloorPage::init_tileset() {
    const int tileset_id = entry->layout.tileset_id;
    // Ids below TILESET_FIRST_BG are tilesets. From there on they are backgrounds counted from 0,
    // so TILESET_FIRST_BG + 2 loads background 2, drawn together with the dummy tileset.
    if (tileset_id < TILESET_FIRST_BG) {
        drawer->set_tileset_renderer(std::make_shared<FixedFloorDrawerTileset>(module.get_dungeon_tileset(tileset_id)));
    } else {
        drawer->set_tileset_renderer(std::make_shared<FixedFloorDrawerBackground>(
            module.get_dungeon_background(tileset_id - TILESET_FIRST_BG), DungeonModule::get_dummy_tileset()));
    }
}

void LxDungeonFloorPage::generate_floor() {
    // Without a drawer there is nothing to draw into.
    if (!drawer) return;
    try {
        // A layout from the seed in the tool bar.
        lf::FloorRandom random(lf::floor_seed_from_text(tool_entry_seed->get_text().raw()));
        // Whether the "UnusedDungeonChance" patch is applied is passed to the generator along with
        // properties drawn from the same random source.
        const bool maze_patch = module.get_project().is_patch_applied("UnusedDungeonChance");
        const lf::DungeonFloorGenerator generator(maze_patch, lf::RandomGenProperties::defaults(random));
        const auto tiles = generator.generate(entry->layout, 3);
        // A layout the generator cannot build shows the no-layout page.
        if (!tiles) {
            preview_stack->set_visible_child(PREVIEW_NO_LAYOUT);
            return;
        }
        preview_stack->set_visible_child(PREVIEW_DRAW);
        // The spawns, sampled on the layout, with the stand-in entity as the player.
        lf::FloorSpawnSampleOptions options;
        const auto& standins = sprites->get_standin_entities();
        // The player is the entity stored under key 0 of get_standin_entities, or
        // FALLBACK_STANDIN_ENTITY when there is none.
        const auto player = standins.find(0);
        options.player_md_index = player != standins.end() ? player->second : FALLBACK_STANDIN_ENTITY;
        options.invalid_monster_md_index = KECLEON_MD_INDEX[0];
        // The spawns are sampled with the same random object the generator used, so one seed text
        // fixes both the layout and the spawns.
        const auto sample = lf::sample_floor_spawns(*tiles, *entry,
                                                    module.get_project().load_rom_data()->dungeon_data.item_categories,
                                                    random, options);
        std::vector<lf::FixedFloorActionRule> actions;
        actions.reserve(tiles->size());
        for (size_t i = 0; i < tiles->size(); ++i) {
            // One direct rule per tile. The sampled id is taken at the tile's own index.
            actions.emplace_back(lf::DirectRule{(*tiles)[i], sample.ids[i], std::nullopt});
        }
        // The preview draws the layout and the sampled spawns as a fixed room.
        auto room = std::make_unique<lf::FixedFloor>(lf::FixedFloor::new_floor(lf::SIZE_Y, lf::SIZE_X, std::move(actions)));
        // The drawer gets the new floor's address before the old floor is released by the move
        // assignment below. Moving the unique_ptr keeps the pointee in place, so the address stays
        // valid.
        drawer->fixed_floor = room.get();
        preview_floor = std::move(room);
        // The info line: a note for a floor with a fixed room, then the sampling warnings.
        std::vector<std::string> lines;
        for (const auto warning : sample.warnings) lines.push_back(warning_text(warning));
        std::string info;
        if (entry->layout.fixed_floor_id > 0) {
            info = _("Note: Floor uses a fixed room, the preview doesn't take this into account.") + std::string("\n");
        }
        // Warning lines are joined with "\n". The fixed-room note already ends in "\n", and
        // strip_line_breaks removes that break when no warning follows.
        for (size_t i = 0; i < lines.size(); ++i) info += (i > 0 ? "\n" : "") + lines[i];
        tool_label_info->set_text(strip_line_breaks(info));
        update_scales();
    } catch (...) {
        // Any failure while building the preview, including one from the generator or the sampler,
        // shows the failure page.
        show_preview_failure(std::current_exception());
    }
}

// Rethrows to get a message: what() for a std::exception, "unknown failure" otherwise. The message
// is logged, and the error buffer gets the type name, the message and the traceback.
void LxDungeonFloorPage::show_preview_failure(const std::exception_ptr& failure) {
    std::string message;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        message = error.what();
    } catch (...) {
        message = "unknown failure";
    }
    get_logger("lanternox.module.dungeon")->error("Preview loading error: {}", message);
    preview_error_buffer->set_text(exception_type_name(failure) + ": " + message + "\n\n" + format_traceback(failure));
    preview_stack->set_visible_child(PREVIEW_FAILED);
}

// The requested size is the floor size plus 10 cells on each axis, times the cell size, times the
// zoom. For example, width 56, cell 24 and zoom 0.5 give (56 + 10) × 24 × 0.5 = 792.
void LxDungeonFloorPage::update_scales() {
    if (!drawer || !drawer->fixed_floor) return;
    const int cell = drawer->chunk_dim();
    const double zoom = scale_factor;
    fixed_draw->set_size_request(static_cast<int>((drawer->fixed_floor->width + 10) * cell * zoom),
                                 static_cast<int>((drawer->fixed_floor->height + 10) * cell * zoom));
    drawer->set_scale(zoom);
    fixed_draw->queue_draw();
}

void LxDungeonFloorPage::on_tool_scene_zoom_in_clicked() {
    // Each step doubles or halves the zoom and stores it for pages opened later.
    scale_factor *= 2;
    last_scale_factor = scale_factor;
    update_scales();
}

void LxDungeonFloorPage::on_tool_scene_zoom_out_clicked() {
    scale_factor /= 2;
    last_scale_factor = scale_factor;
    update_scales();
}

// Full map divides the scale by 10 and the minimap multiplies it by 10, so toggling twice returns
// to the same zoom. ignore_scaling skips this for the call made when the page opens.
void LxDungeonFloorPage::on_tool_fullmap_toggled(bool ignore_scaling) {
    last_show_full_map = tool_fullmap->get_active();
    if (last_show_full_map) {
        if (!ignore_scaling) {
            scale_factor /= 10;
            last_scale_factor = scale_factor;
        }
        drawer->set_entity_renderer(std::make_shared<FullMapEntityRenderer>(*drawer));
        try {
            // A tileset that fails to load shows the failure page instead of leaving the handler
            // with the exception.
            init_tileset();
        } catch (...) {
            show_preview_failure(std::current_exception());
        }
    } else {
        if (!ignore_scaling) {
            scale_factor *= 10;
            last_scale_factor = scale_factor;
        }
        // The minimap draws entities and tiles from one shared provider built on the zmappa data.
        auto provider = std::make_shared<MinimapProvider>(*module.get_zmappa());
        drawer->set_entity_renderer(std::make_shared<MinimapEntityRenderer>(*drawer, provider));
        drawer->set_tileset_renderer(std::make_shared<FixedFloorDrawerMinimap>(provider));
    }
    update_scales();
    // update_scales returns early while no floor exists, so the repaint is queued here as well.
    fixed_draw->queue_draw();
}

// Shows the help text about the seed field.
void LxDungeonFloorPage::on_btn_help_tool_seed_clicked() {
    help(_("This seed is used as the base to randomly generate the actual seeds used by the dungeon generation "
           "engine. Note that generated previews might not be 100% accurate."));
}

}  // namespace lanternox::dungeon
