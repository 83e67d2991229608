/*
 * Runs the weather colour map page. Construction fills a weather list with one row per colour map
 * and a tileset list, loads tileset 0, then renders once. reinit_image builds two Cairo surfaces:
 * the chosen map enlarged ZOOM times, and the chosen tileset's first sheet with its palette passed
 * through that map. Selection handlers reload the tileset members or re-render, and the draw
 * handlers paint whichever surfaces are current. Export and import go through the replaceable
 * ColvecInteraction object, and a successful import marks the colour map as modified in the
 * module.
 */
#include "lanternox/module/dungeon_graphics/widget/colvec_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/combobox.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/liststore.h>

#include <algorithm>
#include <string>

#include "grix/grix.h"
#include "image/image.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/project/file_filters.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/ui/choose_path.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/dungeon_graphics/module.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/module/dungeon_graphics/widget/whole_page.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/core/paths.h"
#include "lanternox_files/dungeon_bin/colvec.h"
#include "lanternox_files/dungeon_bin/dma.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"
#include "lanternox_files/dungeon_bin/dpla.h"

namespace lanternox::dungeon_graphics {

using lanternox_files::_;

namespace {

// Row layout shared by both combo stores: an int value and the displayed name.
struct ChoiceColumns : Gtk::TreeModel::ColumnRecord {
    Gtk::TreeModelColumn<int> value;
    Gtk::TreeModelColumn<Glib::ustring> name;
    ChoiceColumns() {
        add(value);
        add(name);
    }
};

// One instance is built on first use, and store creation and every row access go through it.
const ChoiceColumns& choice_columns() {
    static const ChoiceColumns columns;
    return columns;
}

// The image enlarged `zoom` times with nearest-neighbour sampling.
lximage::Image enlarged(const lximage::Image& image, int zoom) {
    // Converted to RGBA first so pixels are copied as colours, not palette indices. Each output
    // pixel reads the source pixel at (x / zoom, y / zoom): with zoom 16, output pixel (37, 5)
    // reads source (2, 0).
    const lximage::Image rgba = image.to_rgba();
    auto out = lximage::Image::new_rgba(rgba.width() * zoom, rgba.height() * zoom);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) out.set_rgba(x, y, rgba.get_rgba(x / zoom, y / zoom));
    }
    return out;
}

}  // namespace

// Gives nullopt when the dialog is cancelled; only PNG files are offered.
std::optional<std::string> ColvecInteraction::choose_export_file(const std::string& title) {
    const auto chosen = choose_path({.title = title,
                                     .action = ChooseAction::SAVE,
                                     .filters = {add_dialog_png_filter},
                                     .parent = main_window_or_null(),
                                     .accept_label = _("_Save"),
                                     .cancel_label = _("_Cancel")});
    if (!chosen) return std::nullopt;
    return chosen->string();
}

// Sets no file filter, so any file can be picked; on_import_clicked reads it as PNG and reports a
// failure.
std::optional<std::string> ColvecInteraction::choose_import_file(const std::string& title) {
    const auto chosen = choose_path({.title = title,
                                     .action = ChooseAction::OPEN,
                                     .parent = main_window_or_null(),
                                     .accept_label = _("_Open"),
                                     .cancel_label = _("_Cancel")});
    if (!chosen) return std::nullopt;
    return chosen->string();
}

void ColvecInteraction::show_error(std::exception_ptr error, const std::string& text, const std::string& title) {
    // display_failure takes the title before the text, the reverse of this method's parameters.
    display_failure(error, title, text);
}

void ColvecInteraction::show_info(const std::string& text) {
    // Modal box; run() blocks until the user closes it.
    LanternoxMessageDialog box(main_window_or_null(), Gtk::DIALOG_MODAL | Gtk::DIALOG_DESTROY_WITH_PARENT,
                               Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, text);
    box.run();
}

LxDungeonGraphicsColvecPage* LxDungeonGraphicsColvecPage::create(DungeonGraphicsModule& module,
                                                                 const ItemData& item_data) {
    // The template is parsed on the first call and reused by later pages.
    static const LocalePatchedGtkTemplate page_template("widget/dungeon_graphics/colvec.ui");
    return built_or_thrown(page_template.instantiate<LxDungeonGraphicsColvecPage>(module, item_data));
}

LxDungeonGraphicsColvecPage::LxDungeonGraphicsColvecPage(BaseObjectType* cobject,
                                                         const Glib::RefPtr<Gtk::Builder>& builder,
                                                         DungeonGraphicsModule& module_, const ItemData&)
    : Gtk::Paned(cobject), module(module_), interaction(std::make_unique<ColvecInteraction>()) {
    build_whole([&] {
        // Keeps the change handlers inert until every widget and member below is in place.
        suppress_signals = true;
        weather = builder_get_assert<Gtk::ComboBox>(builder, "colvec_weather");
        tileset = builder_get_assert<Gtk::ComboBox>(builder, "colvec_tileset");
        colormap_area = builder_get_assert<Gtk::DrawingArea>(builder, "colvec_colormap");
        preview_area = builder_get_assert<Gtk::DrawingArea>(builder, "colvec_preview");

        auto strings = module.get_project().get_string_provider();
        // Fetched before the weather list is built, because the row count comes from the number of
        // colour maps.
        colvec = module.get_colvec();

        auto weathers = Gtk::ListStore::create(choice_columns());
        const auto names = strings->get_all(StringType::WEATHER_NAMES);
        for (size_t i = 0; i < colvec->nb_colormaps(); ++i) {
            auto row = *weathers->append();
            row[choice_columns().value] = static_cast<int>(i);
            // Missing weather names fall back to a numbered label: with 3 names and 5 maps, rows 3
            // and 4 read "Weather 3" and "Weather 4".
            row[choice_columns().name] = i < names.size() ? names[i] : _("Weather") + " " + std::to_string(i);
        }
        weather->set_model(weathers);
        // With no colour maps no row is active; active_weather then reports 0, and reinit_image
        // clears both pictures.
        if (colvec->nb_colormaps() > 0) weather->set_active(0);

        auto tilesets = Gtk::ListStore::create(choice_columns());
        for (size_t i = 0; i < module.nb_tilesets(); ++i) {
            auto row = *tilesets->append();
            row[choice_columns().value] = static_cast<int>(i);
            // One row per tileset; the row number is the tileset number passed to the module
            // accessors.
            row[choice_columns().name] = "Tileset " + std::to_string(i);
        }
        tileset->set_model(tilesets);
        // Loaded explicitly because the tileset change handler is only connected further down, so
        // set_active cannot trigger the load.
        load_tileset(0);
        tileset->set_active(0);

        // First render; render_count becomes 1 here.
        reinit_image();

        connections.push_back(colormap_area->signal_draw().connect(
            [this](const Cairo::RefPtr<Cairo::Context>& cr) { return draw_surface(cr, colormap); }));
        connections.push_back(preview_area->signal_draw().connect(
            [this](const Cairo::RefPtr<Cairo::Context>& cr) { return draw_surface(cr, surface); }));
        connections.push_back(weather->signal_changed().connect([this] { on_weather_changed(); }));
        connections.push_back(tileset->signal_changed().connect([this] { on_tileset_changed(); }));
        // Captures builder by reference, which is only valid during this build_whole call, where
        // the lambda is used.
        auto on_button = [&builder, this](const char* id, void (LxDungeonGraphicsColvecPage::*handler)()) {
            auto* button = builder_get_assert<Gtk::Button>(builder, id);
            connections.push_back(button->signal_clicked().connect(sigc::mem_fun(*this, handler)));
        };
        on_button("colvec_export", &LxDungeonGraphicsColvecPage::on_export_clicked);
        on_button("colvec_import", &LxDungeonGraphicsColvecPage::on_import_clicked);
        on_button("colvec_info", &LxDungeonGraphicsColvecPage::on_info_clicked);
        suppress_signals = false;
    });
}

LxDungeonGraphicsColvecPage::~LxDungeonGraphicsColvecPage() {
    // Disconnected so no handler that captured this can run after the page is gone.
    for (auto& connection : connections) connection.disconnect();
}

void LxDungeonGraphicsColvecPage::set_interaction(std::unique_ptr<ColvecInteraction> interaction_) {
    // Replaces how the page asks and tells the user, for example with a test double.
    interaction = std::move(interaction_);
}

size_t LxDungeonGraphicsColvecPage::active_weather() const {
    const int active = weather->get_active_row_number();
    // A row number of -1 (no active row) is reported as weather 0.
    return active < 0 ? 0 : static_cast<size_t>(active);
}

void LxDungeonGraphicsColvecPage::load_tileset(size_t i) {
    // Replaces all five members with those of tileset i; any accessor can throw for a missing or
    // undecodable member.
    dma = module.get_dma(i);
    dpl = module.get_dpl(i);
    dpla = module.get_dpla(i);
    dpc = module.get_dpc(i);
    dpci = module.get_dpci(i);
}

void LxDungeonGraphicsColvecPage::reinit_image() {
    // Counted on every call, including the no-map case.
    ++renders;
    if (colvec->nb_colormaps() == 0) {
        // Null surfaces make draw_surface return false, so both areas paint nothing; their size
        // requests are left as they were.
        colormap.clear();
        surface.clear();
    } else {
        // Clamped to the last map: with 4 maps and active row 6, map 3 is used.
        const size_t i = std::min(active_weather(), colvec->nb_colormaps() - 1);
        colormap = image_to_cairo_surface(enlarged(colvec->to_image(i), ZOOM));

        // The first sheet the grix builds from the tileset members is an indexed image; only its
        // palette is recoloured.
        lximage::Image sheet = lxgrix::ExplorersGrix(*dma, *dpc, *dpci, *dpl, *dpla).get_tiles().front();
        std::vector<uint8_t> components;
        components.reserve(sheet.palette().size() * 3);
        // The palette is flattened into r, g, b bytes, the form apply_colormap takes.
        for (const auto& c : sheet.palette()) components.insert(components.end(), {c.r, c.g, c.b});
        const auto mapped = colvec->apply_colormap(i, components);
        std::vector<lximage::Rgba> palette;
        palette.reserve(sheet.palette().size());
        // The mapped bytes are regrouped into opaque colours three at a time. The k + 2 bound
        // drops an incomplete trailing group, so 7 bytes give 2 colours.
        for (size_t k = 0; k + 2 < mapped.size(); k += 3) palette.push_back({mapped[k], mapped[k + 1], mapped[k + 2], 255});
        sheet.set_palette(std::move(palette));
        // Converted after the palette swap so the pixels take the recoloured values.
        surface = image_to_cairo_surface(sheet.to_rgba());
        // The widgets request the surfaces' own sizes: the colour map at ZOOM scale, the preview
        // at 1:1.
        colormap_area->set_size_request(colormap->get_width(), colormap->get_height());
        preview_area->set_size_request(surface->get_width(), surface->get_height());
    }
    colormap_area->queue_draw();
    preview_area->queue_draw();
}

bool LxDungeonGraphicsColvecPage::draw_surface(const Cairo::RefPtr<Cairo::Context>& cr,
                                               const Cairo::RefPtr<Cairo::ImageSurface>& image) {
    // Returning false lets the default drawing run when there is nothing to paint.
    if (!image) return false;
    cr->set_source(image, 0, 0);
    auto pattern = Cairo::RefPtr<Cairo::SurfacePattern>::cast_dynamic(cr->get_source());
    // Nearest filtering keeps pixel edges sharp if the context scales the surface. The cast yields
    // null when the source is not a surface pattern.
    if (pattern) pattern->set_filter(Cairo::FILTER_NEAREST);
    cr->paint();
    return true;
}

void LxDungeonGraphicsColvecPage::on_weather_changed() {
    // suppress_signals stays true only while the constructor runs.
    if (suppress_signals) return;
    reinit_image();
}

void LxDungeonGraphicsColvecPage::on_tileset_changed() {
    if (suppress_signals) return;
    const int active = tileset->get_active_row_number();
    // -1 means no row is selected; the current members and pictures are kept.
    if (active < 0) return;
    load_tileset(static_cast<size_t>(active));
    reinit_image();
}

void LxDungeonGraphicsColvecPage::on_export_clicked() {
    // Without colour maps there is nothing to export, so the button does nothing.
    if (colvec->nb_colormaps() == 0) return;
    const auto chosen = interaction->choose_export_file(_("Export current colormap as PNG..."));
    // An empty path is treated like a cancelled dialog.
    if (!chosen || chosen->empty()) return;
    try {
        // ".png" is appended when the chosen name lacks it. Errors from rendering or saving are
        // shown through the interaction, not rethrown.
        colvec->to_image(active_weather()).save_png(lanternox_files::add_extension_if_missing(*chosen, "png"));
    } catch (const std::exception& error) {
        interaction->show_error(std::current_exception(), error.what(), _("Error exporting colormap."));
    }
}

void LxDungeonGraphicsColvecPage::on_import_clicked() {
    // Without colour maps there is no map to replace, so the button does nothing.
    if (colvec->nb_colormaps() == 0) return;
    const auto chosen = interaction->choose_import_file(_("Import current colormap from PNG..."));
    if (!chosen || chosen->empty()) return;
    try {
        colvec->from_image(active_weather(), lximage::Image::read_png_file(*chosen));
        // Reached only if reading and converting the PNG did not throw, so a failed import marks
        // nothing as modified.
        module.mark_colvec_as_modified();
    } catch (const std::exception& error) {
        interaction->show_error(std::current_exception(), error.what(), _("Error importing colormap."));
    }
    // Re-rendered whether or not the import succeeded, so the pictures always show the map as it
    // now stands.
    reinit_image();
}

void LxDungeonGraphicsColvecPage::on_info_clicked() {
    // Shown through the interaction, so tests can capture the text instead of opening a dialog.
    interaction->show_info(
        _("This colormap defines color palette transformations used by the game during dungeons (for weather "
          "effects).\nEach color color component (RGB) is changed to the corresponding color component of the n-th "
          "color map entry (where n is the old color component value).\nThis transformation also applies to "
          "monsters and items sprites."));
}

}  // namespace lanternox::dungeon_graphics
