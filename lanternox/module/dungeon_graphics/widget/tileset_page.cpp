/*
 * Builds the page for one dungeon tileset: its DMA placement rules shown as animated chunk icons,
 * a chunk picker, the ARM9 secondary terrain choice and Grix package exchange. The constructor
 * fetches the five models by item id, builds chunk images, fills the icon views and then connects
 * handlers, with suppress_signals set so that filling writes nothing. Picking a chunk and then
 * selecting a cell in a variation or extra view writes that chunk into the DMA and refills the
 * view. Renderers animate only on the rules tab, and dialogs go through a replaceable
 * TilesetExchangeInteraction.
 */
#include "lanternox/module/dungeon_graphics/widget/tileset_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/filechooser.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/image.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/combobox.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserbutton.h>
#include <gtkmm/iconview.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/notebook.h>
#include <gtkmm/switch.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <fstream>
#include <string>

#include "grix/grix.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/binary_name.h"
#include "lanternox/core/project/file_filters.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/ui/browser.h"
#include "lanternox/core/ui/choose_path.h"
#include "lanternox/core/ui/help_base_url.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/dungeon_graphics/chunk_drawer.h"
#include "lanternox/module/dungeon_graphics/module.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/module/dungeon_graphics/widget/whole_page.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/dungeon_bin/dma.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"
#include "lanternox_files/dungeon_bin/dpla.h"
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"
#include "lanternox_files/dungeon_data/tileset_properties.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::dungeon_graphics {

using lanternox_files::_;
using namespace lanternox_files;

namespace {

// The pattern matches any .xml file, not only .grix.xml.
void add_grix_filter(Gtk::FileChooser& chooser) {
    auto grix_filter = Gtk::FileFilter::create();
    grix_filter->set_name(_("Grix XML document (*.grix.xml)"));
    grix_filter->add_pattern("*.xml");
    chooser.add_filter(grix_filter);
}

// The stores of the icon views: a position and the chunk drawn there.
struct ChunkColumns : Gtk::TreeModel::ColumnRecord {
    Gtk::TreeModelColumn<int> position;
    Gtk::TreeModelColumn<int> chunk;
    ChunkColumns() {
        add(position);
        add(chunk);
    }
};

// Built once and shared by every store of every page, so the column objects outlive the stores
// made from them.
const ChunkColumns& chunk_columns() {
    static const ChunkColumns columns;
    return columns;
}

// Used on the model of secondary_terrain, which must be a ListStore with a value column and then a
// name column.
struct TerrainColumns : Gtk::TreeModel::ColumnRecord {
    Gtk::TreeModelColumn<int> value;
    Gtk::TreeModelColumn<Glib::ustring> name;
    TerrainColumns() {
        add(value);
        add(name);
    }
};

const TerrainColumns& terrain_columns() {
    static const TerrainColumns columns;
    return columns;
}

// The first character goes to upper case and all others to lower case, each read as unsigned char
// so toupper and tolower get valid input: "ABC_DEF" becomes "Abc_def".
std::string capitalised(std::string name) {
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        name[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
    }
    return name;
}

// Reverses the numbering in fill_extra_rules_view, where position is t * DMA_EXTRA_COUNT + k. The
// first block of DMA_EXTRA_COUNT positions is FLOOR1, the next is WALL_OR_VOID, and every later
// one is FLOOR2, so position DMA_EXTRA_COUNT + 2 is WALL_OR_VOID entry 2.
DmaExtraType extra_type_of(size_t position) {
    if (position < DMA_EXTRA_COUNT) return DmaExtraType::FLOOR1;
    if (position < 2 * DMA_EXTRA_COUNT) return DmaExtraType::WALL_OR_VOID;
    return DmaExtraType::FLOOR2;
}

}  // namespace

// Shared by all tileset pages, so a newly built page opens on the tab last shown in any of them.
int LxDungeonGraphicsTilesetPage::last_tab = 0;

// Gives nullopt when the dialog is cancelled; the caller also treats an empty path as a cancel.
std::optional<std::string> TilesetExchangeInteraction::choose_export_folder(const std::string& title) {
    const auto chosen = choose_path({.title = title,
                                     .action = ChooseAction::SELECT_FOLDER,
                                     .parent = main_window_or_null(),
                                     .accept_label = _("_Select"),
                                     .cancel_label = _("_Cancel")});
    if (!chosen) return std::nullopt;
    return chosen->string();
}

std::optional<std::string> TilesetExchangeInteraction::choose_import_file(const std::string& title) {
    const auto chosen = choose_path({.title = title,
                                     .action = ChooseAction::OPEN,
                                     .filters = {add_grix_filter, add_dialog_xml_filter},
                                     .parent = main_window_or_null(),
                                     .accept_label = _("_Open"),
                                     .cancel_label = _("_Cancel")});
    if (!chosen) return std::nullopt;
    return chosen->string();
}

// run blocks in a modal loop until the box is closed, so the import waits until the user has
// dismissed the hint.
void TilesetExchangeInteraction::show_info(const std::string& text, const std::string& title) {
    LanternoxMessageDialog box(main_window_or_null(), Gtk::DIALOG_MODAL | Gtk::DIALOG_DESTROY_WITH_PARENT,
                               Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, text, {.title = title});
    box.run();
}

void TilesetExchangeInteraction::show_success(const std::string& text, const std::string& title) {
    LanternoxMessageDialog box(main_window_or_null(), Gtk::DIALOG_MODAL | Gtk::DIALOG_DESTROY_WITH_PARENT,
                               Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, text, {.is_success = true, .title = title});
    box.run();
}

void TilesetExchangeInteraction::show_error(std::exception_ptr error, const std::string& text,
                                            const std::string& title) {
    display_failure(error, title, text);
}

void TilesetExchangeInteraction::open_help(const std::string& url) {
    open_in_browser(url, main_window_or_null());
}

void TilesetExchangeInteraction::reload_view() {
    reload_shown_view();
}

LxDungeonGraphicsTilesetPage* LxDungeonGraphicsTilesetPage::create(DungeonGraphicsModule& module,
                                                                   const ItemData& item_data) {
    // Loaded on the first call and reused for every later page.
    static const LocalePatchedGtkTemplate page_template("widget/dungeon_graphics/tileset.ui");
    return built_or_thrown(page_template.instantiate<LxDungeonGraphicsTilesetPage>(module, item_data));
}

LxDungeonGraphicsTilesetPage::LxDungeonGraphicsTilesetPage(BaseObjectType* cobject,
                                                           const Glib::RefPtr<Gtk::Builder>& builder,
                                                           DungeonGraphicsModule& module_, const ItemData& item_data)
    : Gtk::Box(cobject), module(module_), item_id(static_cast<size_t>(item_data.as_int())) {
    build_whole([&] {
        // Stays set for the whole construction, so widgets that change while they are filled or
        // selected write nothing to the models.
        suppress_signals = true;
        dma = module.get_dma(item_id);
        dpl = module.get_dpl(item_id);
        dpla = module.get_dpla(item_id);
        dpc = module.get_dpc(item_id);
        dpci = module.get_dpci(item_id);

        // These dialogs are not children of the page; the destructor destroys them by hand.
        builder_get_assert(builder, "dialog_chunks_export", widgets.dialog_chunks_export);
        builder_get_assert(builder, "dialog_chunks_import", widgets.dialog_chunks_import);
        builder_get_assert(builder, "dialog_tiles_export", widgets.dialog_tiles_export);
        builder_get_assert(builder, "dialog_tiles_import", widgets.dialog_tiles_import);
        builder_get_assert(builder, "dialog_palettes_animated_settings", widgets.dialog_palettes_animated_settings);
        Gtk::FileChooserButton* chunks_file = nullptr;
        Gtk::FileChooserButton* tiles_file = nullptr;
        builder_get_assert(builder, "chunks_import_file", chunks_file);
        builder_get_assert(builder, "tiles_import_file", tiles_file);
        add_dialog_png_filter(*chunks_file);
        add_dialog_png_filter(*tiles_file);
        widgets.chunks_import_file = chunks_file;
        widgets.tiles_import_file = tiles_file;
        builder_get_assert(builder, "chunks_import_palettes", widgets.chunks_import_palettes);
        builder_get_assert(builder, "palette_animation11_enabled", widgets.palette_animation11_enabled);
        builder_get_assert(builder, "palette_animation12_enabled", widgets.palette_animation12_enabled);
        // Widget names take a 0-based suffix, palette_animation11_frame_time0 onward, one per
        // frame time of each animated palette.
        for (size_t c = 0; c < FRAME_TIMES_PER_PALETTE; ++c) {
            builder_get_assert(builder, "palette_animation11_frame_time" + std::to_string(c),
                                widgets.palette_animation11_frame_time[c]);
            builder_get_assert(builder, "palette_animation12_frame_time" + std::to_string(c),
                                widgets.palette_animation12_frame_time[c]);
        }
        // Rule cells are named from rules_cell0, while variation views are named from
        // rules_variation1 but stored from index 0.
        for (size_t i = 0; i < rule_cells.size(); ++i)
            rule_cells[i] = builder_get_assert<Gtk::CheckButton>(builder, "rules_cell" + std::to_string(i));
        for (size_t v = 0; v < variation_views.size(); ++v) {
            variation_views[v] = builder_get_assert<Gtk::IconView>(builder, "rules_variation" + std::to_string(v + 1));
        }
        extra_view = builder_get_assert<Gtk::IconView>(builder, "rules_extra");
        picker_view = builder_get_assert<Gtk::IconView>(builder, "chunk_picker");
        solid_type_choice = builder_get_assert<Gtk::ComboBoxText>(builder, "solid_type");
        secondary_terrain = builder_get_assert<Gtk::ComboBox>(builder, "secondary_terrain");
        tileset_notebook = builder_get_assert<Gtk::Notebook>(builder, "tileset_notebook");
        rules_heading = builder_get_assert<Gtk::Label>(builder, "rules_heading");
        exchange_heading = builder_get_assert<Gtk::Label>(builder, "exchange_heading");
        exchange_preview = builder_get_assert<Gtk::Box>(builder, "exchange_preview");
        exchange_interaction = std::make_unique<TilesetExchangeInteraction>();

        // Must come before any add_renderer, which hands pal_ani_durations and the surfaces to
        // every renderer.
        build_chunk_images();
        menu_controller = std::make_unique<BgMenuController>(*this);

        // The rules grid starts from the check buttons' state in the .ui file; cell i is row i /
        // 3, column i % 3, so cell 5 is rules[1][2].
        for (size_t i = 0; i < rule_cells.size(); ++i) rules[i / 3][i % 3] = rule_cells[i]->get_active();

        for (size_t v = 0; v < variation_views.size(); ++v) {
            variation_stores[v] = Gtk::ListStore::create(chunk_columns());
            variation_views[v]->set_model(variation_stores[v]);
            variation_views[v]->set_selection_mode(Gtk::SELECTION_SINGLE);
            add_renderer(*variation_views[v], false);
        }
        extra_store = Gtk::ListStore::create(chunk_columns());
        extra_view->set_model(extra_store);
        extra_view->set_selection_mode(Gtk::SELECTION_SINGLE);
        add_renderer(*extra_view, false);
        fill_variation_views();
        fill_extra_rules_view();
        picker_store = Gtk::ListStore::create(chunk_columns());
        picker_view->set_model(picker_store);
        picker_view->set_selection_mode(Gtk::SELECTION_SINGLE);
        add_renderer(*picker_view, true);
        // Selects chunk 0, so a later click in a rule view has a chunk to write.
        fill_chunk_picker();

        fill_secondary_terrain();
        // Connected only after every store is filled, so the fills above reach no handler.
        connect_signals(builder);

        // last_tab is clamped to the notebook's pages: with two pages a stored 3 becomes 1, and a
        // notebook without pages gives 0.
        const int tab = std::clamp(last_tab, 0, std::max(0, tileset_notebook->get_n_pages() - 1));
        tileset_notebook->set_current_page(tab);
        // Called directly so that the chosen tab's setup, starting the renderers or building the
        // preview, runs whether or not the notebook emitted a switch.
        on_switch_page(tileset_notebook->get_nth_page(tab), static_cast<guint>(tab));

        rules_heading->set_text(Glib::ustring::compose(_("Dungeon Tileset %1 Rules"), item_id));
        exchange_heading->set_text(_("Dungeon Tileset") + " " + std::to_string(item_id));
        suppress_signals = false;
    });
}

LxDungeonGraphicsTilesetPage::~LxDungeonGraphicsTilesetPage() {
    // Taking the notebook and the views down switches pages and clears selections: nothing of
    // this page may answer any more.
    for (auto& connection : connections) connection.disconnect();
    // Animation stops before the pointers are dropped; the renderers themselves belong to their
    // views.
    stop_renderers();
    chunk_renderers.clear();
    // The builder's dialogs go only when destroyed here, since the page does not contain them.
    safe_destroy(widgets.dialog_chunks_export);
    safe_destroy(widgets.dialog_palettes_animated_settings);
    safe_destroy(widgets.dialog_tiles_export);
    safe_destroy(widgets.dialog_chunks_import);
    safe_destroy(widgets.dialog_tiles_import);
    widgets = {};
}

void LxDungeonGraphicsTilesetPage::connect_signals(const Glib::RefPtr<Gtk::Builder>& builder) {
    for (size_t i = 0; i < rule_cells.size(); ++i) {
        connections.push_back(rule_cells[i]->signal_toggled().connect([this, i] { on_rule_cell_toggled(i); }));
    }
    connections.push_back(solid_type_choice->signal_changed().connect(
        sigc::mem_fun(*this, &LxDungeonGraphicsTilesetPage::on_solid_type_changed)));
    for (size_t v = 0; v < variation_views.size(); ++v) {
        connections.push_back(variation_views[v]->signal_selection_changed().connect(
            [this, v] { on_variation_selection_changed(v + 1); }));
    }
    connections.push_back(extra_view->signal_selection_changed().connect(
        sigc::mem_fun(*this, &LxDungeonGraphicsTilesetPage::on_extra_selection_changed)));
    connections.push_back(secondary_terrain->signal_changed().connect(
        sigc::mem_fun(*this, &LxDungeonGraphicsTilesetPage::on_secondary_terrain_changed)));
    connections.push_back(tileset_notebook->signal_switch_page().connect(
        sigc::mem_fun(*this, &LxDungeonGraphicsTilesetPage::on_switch_page)));

    menu_controller->connect_menu_items(builder);

    // Captures builder by reference, which holds because the lambda is only called within
    // connect_signals.
    auto on_button = [&builder, this](const char* id, void (LxDungeonGraphicsTilesetPage::*handler)()) {
        auto* button = builder_get_assert<Gtk::Button>(builder, id);
        connections.push_back(button->signal_clicked().connect(sigc::mem_fun(*this, handler)));
    };
    on_button("exchange_export", &LxDungeonGraphicsTilesetPage::on_exchange_export_clicked);
    on_button("exchange_import", &LxDungeonGraphicsTilesetPage::on_exchange_import_clicked);
    on_button("exchange_help", &LxDungeonGraphicsTilesetPage::on_exchange_help_clicked);
}

// Replaces the images; the renderers keep drawing the old ones until they are reset, as reload_all
// does.
void LxDungeonGraphicsTilesetPage::build_chunk_images() {
    images = dungeon_graphics::build_chunk_images(*dpc, *dpci, *dpl, *dpla);
}

// The view owns the managed renderer; the raw pointer is kept only to start, stop and reset it.
// The chunk column feeds its chunkidx property.
DungeonChunkCellDrawer* LxDungeonGraphicsTilesetPage::add_renderer(Gtk::IconView& view, bool selection_draw_solid) {
    auto* renderer = Gtk::manage(
        new DungeonChunkCellDrawer(&view, images.pal_ani_durations, images.surfaces, selection_draw_solid));
    view.pack_start(*renderer, true);
    view.add_attribute(renderer->property_chunkidx(), chunk_columns().chunk);
    chunk_renderers.push_back(renderer);
    return renderer;
}

void LxDungeonGraphicsTilesetPage::start_renderers() {
    for (auto* renderer : chunk_renderers) renderer->start();
}

void LxDungeonGraphicsTilesetPage::stop_renderers() {
    for (auto* renderer : chunk_renderers) renderer->stop();
}

void LxDungeonGraphicsTilesetPage::mark_as_modified() {
    module.mark_as_modified(item_id, false);
}

void LxDungeonGraphicsTilesetPage::reload_all() {
    // Animation stops before the images it draws from are replaced.
    stop_renderers();
    build_chunk_images();
    for (auto* renderer : chunk_renderers) renderer->reset(images.pal_ani_durations, images.surfaces);
    // Restores the earlier flag rather than clearing it, so a call made while signals are
    // suppressed leaves them suppressed.
    const bool suppressed = suppress_signals;
    suppress_signals = true;
    fill_variation_views();
    fill_extra_rules_view();
    fill_chunk_picker();
    suppress_signals = suppressed;
    // The rules tab keeps animating with the new images.
    if (tileset_notebook->get_current_page() == RULES_TAB) start_renderers();
}

// Any active id other than "wall", including none, means water.
DmaType LxDungeonGraphicsTilesetPage::solid_type() const {
    return solid_type_choice->get_active_id() == "wall" ? DmaType::WALL : DmaType::WATER;
}

void LxDungeonGraphicsTilesetPage::fill_variation_views() {
    const bool suppressed = suppress_signals;
    suppress_signals = true;
    // Each cell of the 3 x 3 rules grid looks up its DMA entry: the solid type for checked cells
    // and FLOOR otherwise, keyed by the neighbours from get_tile_neighbors. Store v then gets
    // variation v of every cell at position y * 3 + x, so cell x 2, y 1 sits at position 5.
    const DmaType solid = solid_type();
    std::array<std::array<uint16_t, DMA_VARIATIONS>, 9> entries{};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const bool is_solid = rules[static_cast<size_t>(y)][static_cast<size_t>(x)];
            entries[static_cast<size_t>(y * 3 + x)] =
                dma->get(is_solid ? solid : DmaType::FLOOR, get_tile_neighbors(rules, x, y, is_solid));
        }
    }
    for (size_t v = 0; v < variation_stores.size(); ++v) {
        variation_stores[v]->clear();
        for (size_t j = 0; j < entries.size(); ++j) {
            auto row = *variation_stores[v]->append();
            row[chunk_columns().position] = static_cast<int>(j);
            row[chunk_columns().chunk] = entries[j][v];
        }
    }
    suppress_signals = suppressed;
}

void LxDungeonGraphicsTilesetPage::fill_extra_rules_view() {
    const bool suppressed = suppress_signals;
    suppress_signals = true;
    extra_store->clear();
    // One block of DMA_EXTRA_COUNT rows per extra type, in the order extra_type_of reads them
    // back.
    for (size_t t = 0; t < DMA_EXTRA_TYPES; ++t) {
        const auto extras = dma->get_extra(static_cast<DmaExtraType>(t));
        for (size_t k = 0; k < DMA_EXTRA_COUNT; ++k) {
            auto row = *extra_store->append();
            row[chunk_columns().position] = static_cast<int>(t * DMA_EXTRA_COUNT + k);
            row[chunk_columns().chunk] = extras[k];
        }
    }
    suppress_signals = suppressed;
}

void LxDungeonGraphicsTilesetPage::fill_chunk_picker() {
    const bool suppressed = suppress_signals;
    suppress_signals = true;
    picker_store->clear();
    for (size_t c = 0; c < dpc->chunks.size(); ++c) {
        auto row = *picker_store->append();
        row[chunk_columns().position] = static_cast<int>(c);
        row[chunk_columns().chunk] = static_cast<int>(c);
    }
    // Selecting under suppression keeps this from writing anything; with no chunks nothing is
    // selected, and picked_chunk then gives nullopt.
    if (!dpc->chunks.empty()) picker_view->select_path(Gtk::TreePath("0"));
    suppress_signals = suppressed;
}

void LxDungeonGraphicsTilesetPage::fill_secondary_terrain() {
    // Does nothing unless the combo's model is a ListStore.
    auto store = Glib::RefPtr<Gtk::ListStore>::cast_dynamic(secondary_terrain->get_model());
    if (!store) return;
    store->clear();
    // Rows follow member order. Here and in on_secondary_terrain_changed the row number stands for
    // the member's value, so the two agree only while the values run 0, 1, 2 in member order.
    for (const auto& member : tileset_enum_members<SecondaryTerrainTableEntry>()) {
        auto row = *store->append();
        row[terrain_columns().value] = static_cast<int>(member.value);
        row[terrain_columns().name] = capitalised(member.name);
    }
    RomProject& project = module.get_project();
    const auto table = HardcodedDungeons::get_secondary_terrains(project.get_binary(BinaryName::ARM9),
                                                                 *project.load_rom_data());
    // An item id beyond the table leaves no row active.
    if (item_id < table.size()) secondary_terrain->set_active(static_cast<int>(table[item_id]));
}

std::optional<int> LxDungeonGraphicsTilesetPage::selected_position(Gtk::IconView& view) {
    // Only the first selected item is read; the views use single selection.
    const auto selected = view.get_selected_items();
    if (selected.empty()) return std::nullopt;
    auto model = view.get_model();
    auto iter = model->get_iter(selected.front());
    if (!iter) return std::nullopt;
    return static_cast<int>((*iter)[chunk_columns().position]);
}

std::optional<int> LxDungeonGraphicsTilesetPage::picked_chunk() const {
    const auto selected = picker_view->get_selected_items();
    if (selected.empty()) return std::nullopt;
    auto iter = picker_store->get_iter(selected.front());
    if (!iter) return std::nullopt;
    return static_cast<int>((*iter)[chunk_columns().chunk]);
}

void LxDungeonGraphicsTilesetPage::on_rule_cell_toggled(size_t cell) {
    // Changes only the shown grid, not the DMA, so nothing is marked modified.
    rules[cell / 3][cell % 3] = rule_cells[cell]->get_active();
    fill_variation_views();
}

void LxDungeonGraphicsTilesetPage::on_solid_type_changed() {
    if (suppress_signals) return;
    fill_variation_views();
}

void LxDungeonGraphicsTilesetPage::on_variation_selection_changed(size_t v) {
    if (suppress_signals) return;
    // v counts from 1, so view v - 1 is read and variation v - 1 is written.
    const auto position = selected_position(*variation_views.at(v - 1));
    const auto chunk = picked_chunk();
    if (!position || !chunk) return;
    // Turns the position back into a grid cell: position 4 is x 1, y 1, the centre.
    const int x = *position % 3;
    const int y = *position / 3;
    const bool is_solid = rules[static_cast<size_t>(y)][static_cast<size_t>(x)];
    dma->set(is_solid ? solid_type() : DmaType::FLOOR, get_tile_neighbors(rules, x, y, is_solid), v - 1,
             static_cast<uint16_t>(*chunk));
    // Refilling clears the store and with it the selection, so the same cell can be chosen again.
    fill_variation_views();
    mark_as_modified();
}

void LxDungeonGraphicsTilesetPage::on_extra_selection_changed() {
    if (suppress_signals) return;
    const auto position = selected_position(*extra_view);
    const auto chunk = picked_chunk();
    if (!position || !chunk) return;
    const auto i = static_cast<size_t>(*position);
    // i % DMA_EXTRA_COUNT is the entry within the type's block.
    dma->set_extra(extra_type_of(i), i % DMA_EXTRA_COUNT, static_cast<uint16_t>(*chunk));
    fill_extra_rules_view();
    mark_as_modified();
}

void LxDungeonGraphicsTilesetPage::on_secondary_terrain_changed() {
    if (suppress_signals) return;
    // The row number is taken as the member's value; a number with no member is ignored.
    const int active = secondary_terrain->get_active_row_number();
    const auto member = tileset_enum_from_value<SecondaryTerrainTableEntry>(active);
    if (!member) return;
    RomProject& project = module.get_project();
    auto static_data = project.load_rom_data();
    // The table is read from the ARM9 bytes handed to the callback and written back into them; an
    // item id past the table writes nothing.
    project.modify_binary(BinaryName::ARM9, [&](std::vector<uint8_t>& arm9) {
        auto table = HardcodedDungeons::get_secondary_terrains(arm9, *static_data);
        if (item_id >= table.size()) return;
        table[item_id] = *member;
        HardcodedDungeons::set_secondary_terrains(table, arm9, *static_data);
    });
    mark_as_modified();
}

void LxDungeonGraphicsTilesetPage::on_switch_page(Gtk::Widget*, guint page_number) {
    // Recorded for every page built later.
    last_tab = static_cast<int>(page_number);
    if (static_cast<int>(page_number) == RULES_TAB) {
        start_renderers();
    } else {
        // Rebuilt on each switch to a tab other than the rules tab, so the preview follows edits
        // made on the rules tab.
        show_exchange_preview();
        stop_renderers();
    }
}

void LxDungeonGraphicsTilesetPage::show_exchange_preview() {
    exporter = std::make_unique<lxgrix::ExplorersGrix>(*dma, *dpc, *dpci, *dpl, *dpla);
    // The old image is managed: taken out of its box, it goes.
    for (Gtk::Widget* old : exchange_preview->get_children()) exchange_preview->remove(*old);
    const auto sheets = exporter->get_tiles();
    // Only the first sheet from get_tiles is shown.
    preview_image = Gtk::manage(new Gtk::Image(image_to_cairo_surface(sheets.front().to_rgba())));
    preview_image->set_hexpand(true);
    preview_image->set_vexpand(true);
    exchange_preview->pack_start(*preview_image, true, true);
    preview_image->show();
}

void LxDungeonGraphicsTilesetPage::set_exchange_interaction(std::unique_ptr<TilesetExchangeInteraction> interaction) {
    exchange_interaction = std::move(interaction);
}

std::string LxDungeonGraphicsTilesetPage::exchange_help_url() {
    std::string url = HELP_BASE_URL;
    url += "/index.php?title=Lanternox:Grix_Tileset_Packages";
    return url;
}

void LxDungeonGraphicsTilesetPage::on_exchange_help_clicked() {
    exchange_interaction->open_help(exchange_help_url());
}

// Writes tileset.grix.xml, then one PNG per sheet under the names from get_filenames, paired up to
// the shorter of the two lists, then the template as template.png, overwriting existing files. Any
// failure throws to the caller.
void LxDungeonGraphicsTilesetPage::export_package(const std::string& folder_name) {
    namespace fs = std::filesystem;
    const fs::path folder(folder_name);
    lxgrix::ExplorersGrix grix(*dma, *dpc, *dpci, *dpl, *dpla);
    {
        std::ofstream xml(folder / "tileset.grix.xml", std::ios::binary | std::ios::trunc);
        xml << lxgrix::prettify(grix.get_xml());
        // Closing before the check makes a failed final flush show in the stream state.
        xml.close();
        if (!xml) throw lanternox_files::Error("Cannot write " + (folder / "tileset.grix.xml").string() + ".");
    }
    const auto sheets = grix.get_tiles();
    const auto names = grix.get_filenames();
    for (size_t i = 0; i < sheets.size() && i < names.size(); ++i) sheets[i].save_png(folder / names[i]);
    fs::copy_file(lxgrix::get_template_file(), folder / "template.png", fs::copy_options::overwrite_existing);
}

void LxDungeonGraphicsTilesetPage::on_exchange_export_clicked() {
    const auto folder = exchange_interaction->choose_export_folder(_("Export dungeon tileset..."));
    // A cancel or an empty path does nothing.
    if (!folder || folder->empty()) return;
    try {
        export_package(*folder);
    } catch (const std::exception& error) {
        // Every std::exception ends here, and success is shown only when nothing threw.
        exchange_interaction->show_error(std::current_exception(), error.what(), _("Error exporting the tileset."));
        return;
    }
    exchange_interaction->show_success(_("The tileset was successfully exported."), _("Success!"));
}

void LxDungeonGraphicsTilesetPage::on_exchange_import_clicked() {
    namespace fs = std::filesystem;
    exchange_interaction->show_info(
        _("To import select the XML file in the Grix tileset package. If it is still zipped, unzip it first."),
        "Lanternox");
    const auto chosen = exchange_interaction->choose_import_file(_("Import dungeon tileset..."));
    if (!chosen || chosen->empty()) return;
    const fs::path xml(*chosen);
    // The package's variation images are expected beside the chosen XML, under the VAR0_FN,
    // VAR1_FN and VAR2_FN names.
    const fs::path folder = xml.parent_path();
    try {
        lxgrix::ExplorersGrixImporter(*dma, *dpc, *dpci, *dpl, *dpla)
            .do_import(folder, xml, folder / lxgrix::VAR0_FN, folder / lxgrix::VAR1_FN, folder / lxgrix::VAR2_FN);
    } catch (const std::exception& error) {
        std::exception_ptr failure = std::current_exception();
        // A package the importer refuses is the user's to mend, never a crash to report.
        if (dynamic_cast<const lanternox_files::UserValueError*>(&error) ||
            dynamic_cast<const std::invalid_argument*>(&error)) {
            failure = lanternox_files::mark_as_user_err(failure);
        }
        exchange_interaction->show_error(failure, error.what(), _("Error importing the tileset."));
        return;
    }
    exchange_interaction->show_success(_("The tileset was successfully imported."), _("Success!"));
    // Marked before the reload, while this page still exists.
    mark_as_modified();
    // Builds a new page from the changed models: this one is gone afterwards.
    exchange_interaction->reload_view();
}

}  // namespace lanternox::dungeon_graphics
