// The map background menus' commands that run the page's own dialogs: settings, size, image
// export and import, chunk and tile transfers, animated tiles and palette animation.
#include <gtkmm/box.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/switch.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <spdlog/spdlog.h>
#include <string>
#include <vector>

#include "image/gif_writer.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/project/file_filters.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/choose_path.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/map_bg/controller/bg_menu.h"
#include "lanternox/module/map_bg/controller/bg_menu_logic.h"
#include "lanternox/module/map_bg/module.h"
#include "lanternox/module/map_bg/widget/bg_page.h"
#include "lanternox_files/bg_list/bg_list.h"
#include "lanternox_files/bma/bma.h"
#include "lanternox_files/bpa/bpa_handler.h"
#include "lanternox_files/bpc/bpc.h"
#include "lanternox_files/bpl/bpl.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/core/paths.h"

namespace lanternox::map_bg {

using lanternox_files::_;

namespace {

// One logger, created on the first call and shared by every later call.
const std::shared_ptr<spdlog::logger>& logger() {
    static const auto instance = get_logger("lanternox.module.map_bg.menu");
    return instance;
}

// Modal OK box over the main window. Pass centred = false to keep GTK's default placement; run()
// blocks until it is closed.
void message(Gtk::MessageType type, const std::string& text, const MessageDialogOptions& options = {},
             bool centred = true) {
    LanternoxMessageDialog box(main_window_or_null(), Gtk::DIALOG_MODAL | Gtk::DIALOG_DESTROY_WITH_PARENT, type,
                               Gtk::BUTTONS_OK, text, options);
    if (centred) box.set_position(Gtk::WIN_POS_CENTER);
    box.run();
}

void warn_invalid_values() {
    message(Gtk::MESSAGE_WARNING, _("Some values were invalid (not a number). They were replaced with 0."),
            {.title = _("Warning!")});
}

// Runs a template dialog over the main window and hides it again; its response.
int run_hidden(Gtk::Dialog& dialog) {
    // The template dialog is only made transient when a main window exists. It is hidden again
    // after run(), so it can be shown again next time.
    if (Gtk::Window* main = main_window_or_null()) dialog.set_transient_for(*main);
    const int response = dialog.run();
    dialog.hide();
    return response;
}

// The transfer combo's row layout. Adding text first makes it column 0, which the combo's text
// renderer reads, and slot becomes column 1.
struct SlotColumns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<Glib::ustring> text;
    Gtk::TreeModelColumn<int> slot;
    SlotColumns() {
        add(text);
        add(slot);
    }
};
// The same record must build the store and read it back; a static instance serves both.
const SlotColumns& slot_columns() {
    static const SlotColumns columns;
    return columns;
}

// Reads a PNG for an import; user errors name the file's problem.
lximage::Image read_image(const std::string& path) {
    // Any read failure reaches the user as a UserValueError that carries the reader's message.
    try {
        return lximage::Image::read_png_file(path);
    } catch (const std::exception& e) {
        throw lanternox_files::UserValueError(std::string(_("The image could not be read: ")) + e.what());
    }
}

}  // namespace

// Maps the request to a chooser mode. For example, SAVE_GIF saves with the GIF filter and a
// "_Save" button, while FOLDER_OPEN selects a folder with no filter and an "_Open" button.
std::string BgMenuController::choose(const std::string& title, FileChoice choice) {
    ChooseAction action = ChooseAction::SAVE;
    switch (choice) {
        case FileChoice::OPEN_PNG:
            action = ChooseAction::OPEN;
            break;
        case FileChoice::FOLDER_SAVE:
        case FileChoice::FOLDER_OPEN:
            action = ChooseAction::SELECT_FOLDER;
            break;
        default:
            break;
    }
    // FOLDER_SAVE counts as saving too, so it is labelled "_Save".
    const bool saves = choice != FileChoice::OPEN_PNG && choice != FileChoice::FOLDER_OPEN;
    std::vector<AddFileFilters> filters;
    if (choice == FileChoice::SAVE_PNG || choice == FileChoice::OPEN_PNG) filters = {add_dialog_png_filter};
    if (choice == FileChoice::SAVE_GIF) filters = {add_dialog_gif_filter};
    const auto chosen = choose_path({.title = title,
                                     .action = action,
                                     .filters = filters,
                                     .parent = main_window_or_null(),
                                     .accept_label = saves ? _("_Save") : _("_Open"),
                                     .cancel_label = _("_Cancel")});
    // An empty string stands for a cancelled chooser; every caller tests for it.
    return chosen ? chosen->string() : std::string();
}

bool BgMenuController::has_second_layer() {
    // A one-layer map gets the error box and false, so the layer-2 commands stop.
    if (parent.get_bma()->number_of_layers >= 2) return true;
    message(Gtk::MESSAGE_ERROR, _("This map has no second layer."));
    return false;
}

// Settings

void BgMenuController::on_men_map_settings_activate() {
    // The settings dialog is filled from the BMA. The data toggle is on when unk6 is above 0.
    auto& bma = *parent.get_bma();
    auto& dialog = builder_require<Gtk::Dialog>(parent.template_builder(), "dialog_settings");
    auto& layers_spin = builder_require<Gtk::SpinButton>(parent.template_builder(), "dialog_settings_number_layers");
    auto& collision_spin = builder_require<Gtk::SpinButton>(parent.template_builder(), "dialog_settings_number_collision");
    auto& data_toggle = builder_require<Gtk::ToggleButton>(parent.template_builder(), "settings_has_data_layer");
    layers_spin.set_value(bma.number_of_layers);
    collision_spin.set_value(bma.number_of_collision_layers);
    data_toggle.set_active(bma.unk6 > 0);
    if (run_hidden(dialog) != Gtk::RESPONSE_OK) return;
    // update() takes text typed but not yet committed into the spin buttons' values before they
    // are read.
    layers_spin.update();
    collision_spin.update();
    const menu_logic::MapSettings wanted{.layers = layers_spin.get_value_as_int(),
                                         .collision_layers = collision_spin.get_value_as_int(),
                                         .data_layer = data_toggle.get_active()};
    // apply_map_settings changes the BMA and BPC in place and reports what changed. When a layer
    // was removed, the module also drops the upper layer's BPAs.
    const auto change = menu_logic::apply_map_settings(bma, *parent.get_bpc(), wanted);
    if (change.layer_removed) parent.get_module().remove_bpa_upper_layer(parent.get_item_id());
    // The import dialog's layer-2 chooser follows the layer count even when nothing changed.
    if (auto* layer2 = builder_get_assert<Gtk::Widget>(parent.template_builder(), "map_import_layer2_file")) {
        layer2->set_sensitive(bma.number_of_layers > 1);
    }
    // Reload and modified mark only when the settings actually changed something.
    if (change.changed) reload_and_mark();
}

// Size

void BgMenuController::on_map_width_chunks_changed(Gtk::Switch& map_wh_link, Gtk::Entry& map_width_tiles,
                                                   Gtk::Entry& map_width_chunks) {
    if (!map_wh_link.get_active()) return;
    // Text that is not a whole number gives nothing, and the tile entry keeps its text.
    if (auto tiles = menu_logic::linked_tiles_text(map_width_chunks.get_text().raw())) map_width_tiles.set_text(*tiles);
}

void BgMenuController::on_map_height_chunks_changed(Gtk::Switch& map_wh_link, Gtk::Entry& map_height_tiles,
                                                    Gtk::Entry& map_height_chunks) {
    // Height works exactly like width with the other pair of entries, so the width handler is
    // reused.
    on_map_width_chunks_changed(map_wh_link, map_height_tiles, map_height_chunks);
}

void BgMenuController::on_map_wh_link_state_set(Gtk::Widget& map_wh_link_target, Gtk::Entry& map_width_tiles,
                                                Gtk::Entry& map_height_tiles, Gtk::Entry& map_width_chunks,
                                                Gtk::Entry& map_height_chunks, Gtk::Switch& map_wh_link, bool state) {
    // While linked, the tile entries are locked, because the chunk entries drive them.
    map_wh_link_target.set_sensitive(!state);
    if (!state) return;
    // Also when called before the switch shows the new state.
    map_wh_link.set_active(true);
    on_map_width_chunks_changed(map_wh_link, map_width_tiles, map_width_chunks);
    on_map_height_chunks_changed(map_wh_link, map_height_tiles, map_height_chunks);
}

void BgMenuController::on_men_map_width_height_activate() {
    auto& bma = *parent.get_bma();
    auto& dialog = builder_require<Gtk::Dialog>(parent.template_builder(), "dialog_width_height");
    auto& width_chunks = builder_require<Gtk::Entry>(parent.template_builder(), "map_width_chunks");
    auto& height_chunks = builder_require<Gtk::Entry>(parent.template_builder(), "map_height_chunks");
    auto& width_tiles = builder_require<Gtk::Entry>(parent.template_builder(), "map_width_tiles");
    auto& height_tiles = builder_require<Gtk::Entry>(parent.template_builder(), "map_height_tiles");
    auto& link = builder_require<Gtk::Switch>(parent.template_builder(), "map_wh_link");
    auto& target = builder_require<Gtk::Widget>(parent.template_builder(), "map_wh_link_target");
    width_chunks.set_text(std::to_string(bma.map_width_chunks));
    height_chunks.set_text(std::to_string(bma.map_height_chunks));
    width_tiles.set_text(std::to_string(bma.map_width_camera));
    height_tiles.set_text(std::to_string(bma.map_height_camera));
    // The link starts on only when both camera sizes equal chunks × tiling. For example, 20 chunks
    // with tiling 3 need a width of 60.
    const bool linked = bma.map_width_camera == bma.map_width_chunks * bma.tiling_width &&
                        bma.map_height_camera == bma.map_height_chunks * bma.tiling_height;
    link.set_active(linked);
    target.set_sensitive(!linked);
    // Bound while the dialog is open only.
    std::vector<sigc::connection> bound;
    // The handlers capture this call's widget references. They are disconnected right after the
    // dialog closes, so each opening adds them once and none runs after this returns.
    bound.push_back(width_chunks.signal_changed().connect(
        [&] { on_map_width_chunks_changed(link, width_tiles, width_chunks); }));
    bound.push_back(height_chunks.signal_changed().connect(
        [&] { on_map_height_chunks_changed(link, height_tiles, height_chunks); }));
    // Connected before the default handler, and returning false lets GTK apply the new state
    // afterwards. That is why on_map_wh_link_state_set sets the switch active itself.
    bound.push_back(link.signal_state_set().connect(
        [&](bool state) {
            on_map_wh_link_state_set(target, width_tiles, height_tiles, width_chunks, height_chunks, link, state);
            return false;
        },
        false));
    const int response = run_hidden(dialog);
    for (auto& connection : bound) connection.disconnect();
    if (response != Gtk::RESPONSE_OK) return;
    // The order is width chunks, height chunks, width tiles, height tiles, and resize() takes the
    // same order. Nothing is returned when any value is invalid, and then the BMA is left as it
    // was.
    const auto size = menu_logic::parse_map_size({width_chunks.get_text().raw(), height_chunks.get_text().raw(),
                                                  width_tiles.get_text().raw(), height_tiles.get_text().raw()});
    if (!size) {
        message(Gtk::MESSAGE_ERROR,
                _("Incorrect values.\nOnly enter numbers from 1 to 255 for chunks and tiles dimensions."));
        return;
    }
    bma.resize((*size)[0], (*size)[1], (*size)[2], (*size)[3]);
    reload_and_mark();
}

// Map images

void BgMenuController::on_men_map_export_gif_activate() {
    const auto& bpas = parent.get_bpas();
    // The frame duration comes from the page's BPAs, worked out before the file is chosen.
    const int duration = menu_logic::gif_frame_duration_ms(bpas);
    const std::string chosen = choose(_("Save GIF of map..."), FileChoice::SAVE_GIF);
    if (chosen.empty()) return;
    try {
        // Every frame of the map is rendered and written as one animated GIF. A missing ".gif" is
        // appended to the chosen name.
        const auto frames = parent.get_bma()->to_image(*parent.get_bpc(), *parent.get_bpl(), bpas, false, false);
        lximage::save_animated_gif(lanternox_files::add_extension_if_missing(chosen, "gif"), frames, duration);
    } catch (...) {
        // Any failure, rendering or writing, is shown as a failure box; the models are not
        // changed.
        display_failure(std::current_exception(), _("Error exporting the map."));
    }
}

void BgMenuController::on_men_map_export_activate() {
    // The export dialog must be confirmed before the folder is asked for.
    if (run_hidden(builder_require<Gtk::Dialog>(parent.template_builder(), "dialog_map_export")) != Gtk::RESPONSE_OK) return;
    const std::string folder = choose(_("Export PNGs of map..."), FileChoice::FOLDER_SAVE);
    if (folder.empty()) return;
    try {
        const auto& bma = *parent.get_bma();
        const std::string& name = parent.get_module().get_level_entry(parent.get_item_id()).bma_name;
        const auto& palettes = parent.get_bpl()->palettes;
        // Files are named after the level's BMA name, for example name_layer1.png. The layer-2
        // file is written only on a two-layer map.
        bma.to_image_single_layer(*parent.get_bpc(), palettes, parent.get_bpas(), 0)
            .save_png(std::filesystem::path(folder) / (name + "_layer1.png"));
        if (bma.number_of_layers > 1) {
            bma.to_image_single_layer(*parent.get_bpc(), palettes, parent.get_bpas(), 2)
                .save_png(std::filesystem::path(folder) / (name + "_layer2.png"));
        }
    } catch (...) {
        display_failure(std::current_exception(), _("Error exporting the map."));
    }
}

void BgMenuController::on_men_map_import_activate() {
    auto& dialog = builder_require<Gtk::Dialog>(parent.template_builder(), "dialog_map_import");
    auto& layer1 = builder_require<Gtk::FileChooserButton>(parent.template_builder(), "map_import_layer1_file");
    auto& layer2 = builder_require<Gtk::FileChooserButton>(parent.template_builder(), "map_import_layer2_file");
    // Choices from the last opening are cleared. The PNG filter is added only to a chooser that
    // has no filters yet, so it is added once.
    for (auto* chooser : {&layer1, &layer2}) {
        chooser->unselect_all();
        if (chooser->list_filters().empty()) add_dialog_png_filter(*chooser);
    }
    auto& bma = *parent.get_bma();
    // The second chooser is only usable on a two-layer map; otherwise its file is ignored below.
    layer2.set_sensitive(bma.number_of_layers >= 2);
    if (run_hidden(dialog) != Gtk::RESPONSE_OK) return;
    try {
        const std::string first = layer1.get_filename();
        const std::string second = bma.number_of_layers >= 2 ? layer2.get_filename() : std::string();
        std::optional<lximage::Image> image1, image2;
        if (!first.empty()) {
            image1 = read_image(first);
            // An indexed image with a palette of fewer than 256 colours is refused; images that
            // are not indexed go on to from_image.
            if (image1->is_indexed() && image1->palette().size() < 256) {
                throw lanternox_files::UserValueError(
                    _("The image for the first layer has less than 256 colors. Please make sure the image contains "
                      "256 colors, even if less are used."));
            }
        }
        if (!second.empty()) {
            image2 = read_image(second);
            if (image2->is_indexed() && image2->palette().size() < 256) {
                throw lanternox_files::UserValueError(
                    _("The image for the second layer has less than 256 colors. Please make sure the image contains "
                      "256 colors, even if less are used."));
            }
        }
        // With no file chosen for either layer, nothing happens and the page is not reloaded.
        if (!image1 && !image2) return;
        // A layer without an image is passed as nullptr.
        bma.from_image(*parent.get_bpc(), *parent.get_bpl(), image1 ? &*image1 : nullptr,
                       image2 ? &*image2 : nullptr, true, 16);
    } catch (...) {
        // A refused image changed nothing.
        display_failure(std::current_exception(), _("Error importing the map."));
        // The early return skips the reload, so a refused import does not mark the page modified.
        return;
    }
    reload_and_mark();
}

// Chunks and tiles as PNG

int BgMenuController::run_dialog(Gtk::Dialog& dialog) {
    // These overrides let the shared sheet exchange use this page's dialogs, choosers and message
    // boxes.
    return run_hidden(dialog);
}

std::string BgMenuController::choose_png_to_save(const std::string& title) {
    return choose(title, FileChoice::SAVE_PNG);
}

void BgMenuController::show_error_box(const std::string& text) {
    message(Gtk::MESSAGE_ERROR, text);
}

// Only the title is shown; the `what` text is not used.
void BgMenuController::show_failure(std::exception_ptr error, const std::string&, const std::string& title) {
    display_failure(error, title);
}

lximage::Image BgMenuController::read_png(const std::string& path) {
    // Same wrapping as the map import: read errors become UserValueError.
    return read_image(path);
}

void BgMenuController::export_chunks(size_t bpc_layer) {
    // The sheet is only rendered when the exchange calls the lambda, which happens after the
    // dialog and file choice.
    sheets.export_sheet(builder_require<Gtk::Dialog>(parent.template_builder(), "dialog_chunks_export"), _("Export PNG of chunks..."),
                        _("Error exporting the chunks."),
                        [&] { return parent.get_bpc()->chunks_to_image(bpc_layer, parent.get_bpl()->palettes, 20); });
}

void BgMenuController::import_chunks(size_t bpc_layer) {
    auto& dialog = builder_require<Gtk::Dialog>(parent.template_builder(), "dialog_chunks_import");
    auto& file = builder_require<Gtk::FileChooserButton>(parent.template_builder(), "chunks_import_file");
    sheets.import_sheet(dialog, file, _("Error importing the chunks."), [&](const lximage::Image& image) {
        auto& bpc = *parent.get_bpc();
        auto& bpl = *parent.get_bpl();
        // Both models change together or not at all.
        lanternox_files::Bpc new_bpc = bpc;
        // The import runs on copies of both models. If image_to_chunks throws, the page's BPC and
        // BPL stay as they were.
        const auto palettes = new_bpc.image_to_chunks(bpc_layer, image);
        lanternox_files::Bpl new_bpl = bpl;
        // The palettes read from the image replace the BPL's only when the dialog's palette toggle
        // is on.
        if (builder_require<Gtk::ToggleButton>(parent.template_builder(), "chunks_import_palettes").get_active()) new_bpl.set_palettes(palettes);
        bpc = std::move(new_bpc);
        bpl = std::move(new_bpl);
    });
}

void BgMenuController::export_tiles(size_t bpc_layer) {
    // Each tile in the palette a chunk first shows it with.
    sheets.export_sheet(
        builder_require<Gtk::Dialog>(parent.template_builder(), "dialog_tiles_export"), _("Export PNG of tiles..."), _("Error exporting the tiles."),
        [&] { return parent.get_bpc()->tiles_to_image_as_used(bpc_layer, parent.get_bpl()->palettes, 20); });
}

void BgMenuController::import_tiles(size_t bpc_layer) {
    auto& dialog = builder_require<Gtk::Dialog>(parent.template_builder(), "dialog_tiles_import");
    auto& file = builder_require<Gtk::FileChooserButton>(parent.template_builder(), "tiles_import_file");
    // The image is written straight into the page's BPC layer, with no copy.
    sheets.import_sheet(dialog, file, _("Error importing the tiles."),
                        [&](const lximage::Image& image) { parent.get_bpc()->image_to_tiles(bpc_layer, image); });
}

void BgMenuController::on_men_chunks_layer1_export_activate() {
    // The same page-to-BPC layer mapping as the chunk editor: page layer 1 is BPC layer 1 when
    // there are two layers.
    export_chunks(parent.get_bma()->number_of_layers > 1 ? 1 : 0);
}
void BgMenuController::on_men_chunks_layer1_import_activate() {
    import_chunks(parent.get_bma()->number_of_layers > 1 ? 1 : 0);
}
void BgMenuController::on_men_chunks_layer2_export_activate() {
    if (has_second_layer()) export_chunks(0);
}
void BgMenuController::on_men_chunks_layer2_import_activate() {
    if (has_second_layer()) import_chunks(0);
}
void BgMenuController::on_men_tiles_layer1_export_activate() {
    export_tiles(parent.get_bma()->number_of_layers > 1 ? 1 : 0);
}
void BgMenuController::on_men_tiles_layer1_import_activate() {
    import_tiles(parent.get_bma()->number_of_layers > 1 ? 1 : 0);
}
void BgMenuController::on_men_tiles_layer2_export_activate() {
    if (has_second_layer()) export_tiles(0);
}
void BgMenuController::on_men_tiles_layer2_import_activate() {
    if (has_second_layer()) import_tiles(0);
}

// Animated tiles

void BgMenuController::on_men_tiles_ani_settings_activate() {
    auto& dialog = builder_require<Gtk::Dialog>(parent.template_builder(), "dialog_tiles_animated_settings");
    // A copy of the page's slot list, so later changes to the module's list do not alter what the
    // first pass reads.
    const auto bpas = parent.get_bpas();
    const bool one_layer = parent.get_bma()->number_of_layers <= 1;
    std::array<Gtk::Switch*, 8> switches{};
    // Eight slots, four per BPC layer. The entries are kept per slot so the durations can be read
    // after OK.
    bpa_duration_entries.assign(8, {});
    for (size_t i = 0; i < 8; ++i) {
        const std::string number = std::to_string(i + 1);
        switches[i] = &builder_require<Gtk::Switch>(parent.template_builder(), "bpa_enable" + number);
        const auto& bpa = i < bpas.size() ? bpas[i] : nullptr;
        // On a one-layer map, slots 5 to 8 cannot be switched.
        switches[i]->set_sensitive(!(one_layer && i >= 4));
        switches[i]->set_active(bpa != nullptr);
        auto& box = builder_require<Gtk::Box>(parent.template_builder(), "bpa_box" + number);
        // The box is emptied of the entries from the last opening before it is filled again.
        for (Gtk::Widget* old : box.get_children()) gtk_widget_destroy(GTK_WIDGET(old->gobj()));
        // A slot without a BPA, or with no frames, shows a note instead of duration entries.
        if (!bpa || bpa->frame_info.empty()) {
            auto* note = Gtk::make_managed<Gtk::Label>(
                _("This BPA has no frames.\nEnable the BPA and import images for a BPA to add frames."));
            note->set_xalign(0);
            box.pack_start(*note, false, false, 5);
        } else {
            for (const auto& frame : bpa->frame_info) {
                // make_managed hands the entry to the box. bpa_duration_entries only keeps
                // pointers, valid until the box is emptied next time.
                auto* entry = Gtk::make_managed<Gtk::Entry>();
                entry->set_text(std::to_string(frame.duration_per_frame));
                entry->set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
                entry->set_width_chars(4);
                entry->set_max_length(4);
                entry->set_halign(Gtk::ALIGN_START);
                box.pack_start(*entry, false, false, 5);
                bpa_duration_entries[i].push_back(entry);
            }
        }
        box.show_all();
    }
    dialog.set_default_size(470, 450);
    if (run_hidden(dialog) != Gtk::RESPONSE_OK) return;

    auto& module = parent.get_module();
    const int64_t item = parent.get_item_id();
    std::array<bool, 8> wanted{};
    // The switches are read once, after OK, and both passes below use these values.
    for (size_t i = 0; i < 8; ++i) wanted[i] = switches[i]->get_active();
    // The slots change the BPC's tile numbers one after the other; a slot that would pass the
    // layer's 1024 tile numbers (a reused file with many tiles) refuses the whole change before
    // any file, list entry or tile number is touched.
    lanternox_files::Bpc new_bpc = *parent.get_bpc();
    try {
        const auto& entry = module.get_level_entry(item);
        // First pass: only the copy of the BPC changes. A newly enabled slot reserves the tile
        // count of its existing file, or 0 when the file will be created empty; a disabled slot
        // goes to 0.
        for (size_t i = 0; i < 8; ++i) {
            const bool present = i < bpas.size() && bpas[i];
            if (!present && wanted[i]) {
                const auto name = menu_logic::new_bpa_name(module.get_project(), module.bgs(), entry.bpl_name, i + 1);
                uint16_t tiles = 0;
                if (name.exists) {
                    // Opening the file can throw. The catch below then leaves the files, list
                    // entries and BPC as they were.
                    tiles = module.get_project()
                                .open_file_in_rom(name.path, lanternox_files::FileType::BPA)
                                ->number_of_tiles;
                }
                new_bpc.process_bpa_change(i, tiles);
            } else if (present && !wanted[i]) {
                new_bpc.process_bpa_change(i, 0);
            }
        }
    } catch (...) {
        // The pointers are dropped so they are not read after the boxes are refilled.
        bpa_duration_entries.clear();
        display_failure(std::current_exception(), _("Error changing the animated tiles."));
        return;
    }
    // Second pass: creates files and changes the level's list entries and frame durations.
    bool invalid = false;
    for (size_t i = 0; i < 8; ++i) {
        // Fetched anew for each slot, so it reflects the entries set by earlier iterations.
        const auto current = module.get_bpas(item);
        const auto& bpa = i < current.size() ? current[i] : nullptr;
        if (!bpa && wanted[i]) {
            const auto& entry = module.get_level_entry(item);
            const auto name = menu_logic::new_bpa_name(module.get_project(), module.bgs(), entry.bpl_name, i + 1);
            // A missing file is created as an empty BPA before the level's list entry names it.
            if (!name.exists) {
                module.get_project().create_new_file(name.path, lanternox_files::Bpa(), lanternox_files::FileType::BPA);
            }
            module.set_level_entry_bpa(item, i, name.name);
        } else if (bpa && !wanted[i]) {
            module.set_level_entry_bpa(item, i, std::nullopt);
        } else if (bpa) {
            std::vector<lanternox_files::BpaFrameInfo> frames;
            for (Gtk::Entry* entry : bpa_duration_entries[i]) {
                // Text that is not a number gives duration 0 and sets the warning shown after the
                // change.
                const auto duration = menu_logic::parse_bpa_duration(entry->get_text().raw());
                if (!duration) invalid = true;
                frames.push_back({duration.value_or(0), 0});
            }
            // The number of frames stays: only the shown durations change.
            if (frames.size() == bpa->frame_info.size()) bpa->frame_info = std::move(frames);
        }
    }
    *parent.get_bpc() = std::move(new_bpc);
    // The entries belong to this opening's boxes and are not used after it.
    bpa_duration_entries.clear();
    if (invalid) warn_invalid_values();
    reload_and_mark();
}

std::optional<size_t> BgMenuController::selected_transfer_slot() {
    auto& select = builder_require<Gtk::ComboBox>(parent.template_builder(), "dialog_tiles_animated_export_select_bpa");
    auto row = select.get_active();
    // No active row means there is no slot to transfer.
    if (!row) return std::nullopt;
    return static_cast<size_t>((*row)[slot_columns().slot]);
}

bool BgMenuController::transfer_single_file() {
    // When the single-file radio is active, a slot's frames go to one PNG; otherwise there is one
    // PNG per frame in a folder.
    return builder_require<Gtk::RadioButton>(parent.template_builder(), "dialog_tiles_animated_export_radio_single").get_active();
}

void BgMenuController::on_men_tiles_ani_export_activate() {
    const auto& bpas = parent.get_bpas();
    auto store = Gtk::ListStore::create(slot_columns());
    // Only slots with a BPA are listed. The text is numbered from 1 and the slot column from 0, so
    // slot index 5 shows as "BPA6".
    for (size_t i = 0; i < bpas.size(); ++i) {
        if (!bpas[i]) continue;
        auto row = *store->append();
        row[slot_columns().text] = "BPA" + std::to_string(i + 1);
        row[slot_columns().slot] = static_cast<int>(i);
    }
    // With no slot to list, an error box is shown that is not offered for reporting, and the
    // dialog is not opened.
    if (store->children().empty()) {
        display_error(nullptr, _("This map has no BPA for animated tiles activated."),
                      {.error_title = _("No animated tiles"), .should_report = false});
        return;
    }
    auto& dialog = builder_require<Gtk::Dialog>(parent.template_builder(), "dialog_tiles_animated_export");
    auto& select = builder_require<Gtk::ComboBox>(parent.template_builder(), "dialog_tiles_animated_export_select_bpa");
    select.set_model(store);
    // The text renderer is added once, on the first opening; later openings only swap the model.
    if (select.get_cells().empty()) {
        auto* text = Gtk::make_managed<Gtk::CellRendererText>();
        select.pack_start(*text, true);
        select.add_attribute(*text, "text", 0);
    }
    select.set_active(0);
    auto& label = builder_require<Gtk::Label>(parent.template_builder(), "dialog_tiles_animated_export_label_sep");
    std::string text = label.get_text().raw();
    const std::string placeholder = "@@@name_pattern@@@";
    // The placeholder is replaced only while the label still holds it, so only the first opening
    // writes the BMA name in.
    if (auto at = text.find(placeholder); at != std::string::npos) {
        const std::string& bma_name = parent.get_module().get_level_entry(parent.get_item_id()).bma_name;
        // "X" and "Y" stand for the slot and frame numbers.
        text.replace(at, placeholder.size(), bma_name + "_bpaX_Y.png");
        label.set_text(text);
    }
    // The dialog's export and import buttons do the work while it runs; its response is not used.
    run_hidden(dialog);
}

void BgMenuController::on_dialog_tiles_animated_export_export_btn_clicked() {
    const auto slot = selected_transfer_slot();
    if (!slot) return;
    // at() throws for a slot the page's list does not reach; a null slot does nothing.
    const auto bpa = parent.get_bpas().at(*slot);
    if (!bpa) return;
    const bool single = transfer_single_file();
    const std::string chosen =
        choose(_("Export animated tiles (BPA)"), single ? FileChoice::SAVE_PNG : FileChoice::FOLDER_SAVE);
    if (chosen.empty()) return;
    try {
        // The frames are drawn with palette 0 of the BPL; at() throws when it has none.
        const auto& palette = parent.get_bpl()->palettes.at(0);
        if (single) {
            std::string path = chosen;
            // ".png" is appended unless the path already ends in it with that exact case.
            if (path.size() < 4 || path.compare(path.size() - 4, 4, ".png") != 0) path += ".png";
            bpa->tiles_to_image(palette).save_png(path);
        } else {
            const std::string& bma_name = parent.get_module().get_level_entry(parent.get_item_id()).bma_name;
            // One image per frame, each named from the BMA name, the 1-based slot and the frame
            // index.
            const auto images = bpa->tiles_to_image_separate(palette, 20);
            for (size_t frame = 0; frame < images.size(); ++frame) {
                images[frame].save_png(std::filesystem::path(chosen) /
                                       menu_logic::bpa_export_name(bma_name, *slot + 1, frame));
            }
        }
        // The success box keeps GTK's default placement.
        message(Gtk::MESSAGE_INFO, _("The animated tiles were successfully exported."),
                {.is_success = true, .title = _("Lanternox - Success!")}, false);
    } catch (const std::exception& e) {
        logger()->error("Error during BPA export: {}", e.what());
        display_failure(std::current_exception(), _("Error exporting the animated tiles."));
    }
}

void BgMenuController::on_dialog_tiles_animated_export_import_btn_clicked() {
    const auto slot = selected_transfer_slot();
    if (!slot) return;
    const auto bpa = parent.get_bpas().at(*slot);
    if (!bpa) return;
    const bool single = transfer_single_file();
    const std::string chosen =
        choose(_("Import animated tiles (BPA)"), single ? FileChoice::OPEN_PNG : FileChoice::FOLDER_OPEN);
    if (chosen.empty()) return;
    try {
        std::vector<std::string> names;
        // All reading and conversion happen on a copy, so a failure leaves the slot's BPA
        // unchanged.
        lanternox_files::Bpa new_bpa = *bpa;
        if (single) {
            new_bpa.image_to_tiles(read_image(chosen));
            names.push_back(std::filesystem::path(chosen).filename().string());
        } else {
            std::vector<std::string> all;
            // Only the names of regular files are collected. bpa_folder_frames picks the ones of
            // this slot, in frame order.
            for (const auto& file : std::filesystem::directory_iterator(chosen)) {
                if (file.is_regular_file()) all.push_back(file.path().filename().string());
            }
            const std::string& bma_name = parent.get_module().get_level_entry(parent.get_item_id()).bma_name;
            names = menu_logic::bpa_folder_frames(all, bma_name, *slot + 1);
            // No frame would empty the slot and send its chunk cells to tile 0.
            if (names.empty()) {
                const std::string pattern = bma_name + "_bpa" + std::to_string(*slot + 1) + "_N.png";
                throw lanternox_files::UserValueError(
                    std::string(_("The folder holds no frame of this slot. Frames are named ")) + pattern +
                    _(", where N is the frame number counting from 0; letter case does not matter."));
            }
            std::vector<lximage::Image> images;
            for (const auto& name : names) images.push_back(read_image((std::filesystem::path(chosen) / name).string()));
            new_bpa.image_to_tiles_separate(images);
        }
        // The slot and its tile count change together or not at all.
        lanternox_files::Bpc new_bpc = *parent.get_bpc();
        // Slot 6, for example, is entry 2 of BPC layer 1, matching the chunk editor's four slots
        // per layer.
        new_bpc.process_bpa_change(*slot, new_bpa.number_of_tiles);
        new_bpc.layers.at(*slot / 4).bpas.at(*slot % 4) = new_bpa.number_of_tiles;
        *bpa = std::move(new_bpa);
        *parent.get_bpc() = std::move(new_bpc);
        std::string files;
        // The names used are joined with ", " for the success box.
        for (const auto& name : names) files += (files.empty() ? "" : ", ") + name;
        message(Gtk::MESSAGE_INFO,
                std::string(_("The animated tiles were successfully imported, using the files: ")) + files + ".",
                {.is_success = true, .title = _("Lanternox - Success!")}, false);
    } catch (const std::exception& e) {
        logger()->error("Error during BPA import: {}", e.what());
        // The slot and the BPC were kept as they were.
        display_failure(std::current_exception(), _("Error importing the animated tiles."));
        return;
    }
    // Reached only after a successful import.
    reload_and_mark();
}

// Palette animation

void BgMenuController::on_palette_animation_enabled_state_set(bool state) {
    // The frame-time and frame-count entries of all 16 rows follow the switch.
    for (int row = 1; row <= 16; ++row) {
        for (const char* kind : {"unk3", "unk4"}) {
            builder_require<Gtk::Entry>(parent.template_builder(), std::string("pallete_anim_setting_") + kind + "_p" + std::to_string(row))
                .set_sensitive(state);
        }
    }
}

void BgMenuController::on_men_palettes_ani_settings_activate() {
    auto& bpl = *parent.get_bpl();
    auto& dialog = builder_require<Gtk::Dialog>(parent.template_builder(), "dialog_palettes_animated_settings");
    auto& enabled = builder_require<Gtk::Switch>(parent.template_builder(), "palette_animation_enabled");
    // For example, kind "unk3" and row 5 find the entry "pallete_anim_setting_unk3_p5".
    const auto entry = [&](const char* kind, int row) -> Gtk::Entry& {
        return builder_require<Gtk::Entry>(parent.template_builder(), std::string("pallete_anim_setting_") + kind + "_p" + std::to_string(row));
    };
    enabled.set_active(bpl.has_palette_animation);
    on_palette_animation_enabled_state_set(bpl.has_palette_animation);
    for (int row = 1; row <= 16; ++row) {
        // A row is filled only when animation is on and the BPL has a description for it;
        // otherwise it is blank.
        const bool shown = bpl.has_palette_animation && static_cast<size_t>(row) <= bpl.animation_descriptions.size();
        const auto& description = shown ? bpl.animation_descriptions[static_cast<size_t>(row - 1)]
                                        : lanternox_files::BplAnimationDescription{};
        entry("unk3", row).set_text(shown ? std::to_string(description.duration_per_frame) : std::string());
        entry("unk4", row).set_text(shown ? std::to_string(description.number_of_frames) : std::string());
    }
    // Runs before the default handler, like the size link, and is disconnected once the dialog
    // closes.
    auto connection = enabled.signal_state_set().connect(
        [this](bool state) {
            on_palette_animation_enabled_state_set(state);
            return false;
        },
        false);
    const int response = run_hidden(dialog);
    connection.disconnect();
    if (response != Gtk::RESPONSE_OK) return;

    const bool on = enabled.get_active();
    menu_logic::PaletteAnimationInput input;
    if (on) {
        std::array<std::string, 16> times, counts;
        for (int row = 1; row <= 16; ++row) {
            times[static_cast<size_t>(row - 1)] = entry("unk3", row).get_text().raw();
            counts[static_cast<size_t>(row - 1)] = entry("unk4", row).get_text().raw();
        }
        // All 16 rows are parsed together. The result reports the descriptions, any invalid text,
        // and whether every frame count or every frame time was 0.
        input = menu_logic::parse_palette_animation(times, counts);
        // The error box is shown and the page reloaded, but the BPL is left unchanged, because the
        // caller returns before the assignments below.
        const auto refuse = [&](const std::string& what) {
            message(Gtk::MESSAGE_ERROR, std::string(_("All ")) + "\"" + what + "\"" +
                                            _(" values were invalid or 0. No values were saved."));
            reload_and_mark();
        };
        if (input.all_frame_counts_zero) return refuse(_("number of frames"));
        if (input.all_frame_times_zero) return refuse(_("frame time"));
        if (input.invalid_values) warn_invalid_values();
    }
    // Switching animation off also clears the descriptions.
    bpl.has_palette_animation = on;
    bpl.animation_descriptions = on ? input.descriptions : std::vector<lanternox_files::BplAnimationDescription>{};
    // Turning animation on always leaves at least one animation palette, of 15 * 3 zero values.
    if (on && bpl.animation_palette.empty()) {
        bpl.animation_palette.push_back(lanternox_files::Palette(15 * 3, 0));
    }
    reload_and_mark();
}

}  // namespace lanternox::map_bg
