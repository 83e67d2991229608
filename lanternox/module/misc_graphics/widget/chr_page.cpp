/*
 * Shows one CHR image in a drawing area, rendered with the palette variant picked in a spin
 * button, and exchanges it with a single PNG file. The constructor looks up the widgets, fetches
 * the CHR from the module by the row's path, renders once, and only then connects the signals.
 * Each change of the variant and each successful import re-renders into the cached Cairo surface
 * that the draw handler paints. Export always writes the default rendering. Import replaces the
 * CHR's pixels and then marks the path modified in the module.
 */
#include "lanternox/module/misc_graphics/widget/chr_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/toolbutton.h>
#include <gtkmm/window.h>

#include <exception>

#include "image/image.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/file_filters.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/ui/choose_path.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/dungeon_graphics/widget/whole_page.h"
#include "lanternox/module/misc_graphics/module.h"
#include "lanternox/module/misc_graphics/widget/page_helpers.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/core/paths.h"
#include "lanternox_files/misc_graphics/chr.h"

namespace lanternox::misc_graphics {

using lanternox_files::_;

// The template is a function-local static, so the .ui file is loaded once and reused by every
// later call. Each call instantiates a new page bound to the given module and row.
LxMiscGraphicsChrPage* LxMiscGraphicsChrPage::create(MiscGraphicsModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/misc_graphics/chr.ui");
    return built_or_thrown(page_template.instantiate<LxMiscGraphicsChrPage>(module, item_data));
}

LxMiscGraphicsChrPage::LxMiscGraphicsChrPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                             MiscGraphicsModule& module_, const ItemData& item_data)
    : Gtk::Box(cobject), module(module_), path(item_data.as_text()) {
    build_whole([&] {
        draw = builder_get_assert<Gtk::DrawingArea>(builder, "draw");
        chr_palette_variant = builder_get_assert<Gtk::SpinButton>(builder, "chr_palette_variant");
        auto* import_button = builder_get_assert<Gtk::ToolButton>(builder, "import");
        auto* export_button = builder_get_assert<Gtk::ToolButton>(builder, "export");

        // The page keeps the shared pointer from get_chr, and every render, export and import goes
        // through it.
        chr = module.get_chr(path);
        chr_palette_variant->set_increments(1, 1);
        // The range is set before the value so that 0 is already inside it. With 3 palettes the
        // field runs from 0 to 2.
        chr_palette_variant->set_range(0, static_cast<double>(chr->get_nb_palettes() - 1));
        chr_palette_variant->set_value(0);
        // Rendering before value_changed is connected gives the draw handler a surface from the
        // start. The set_value(0) above also happens before the connection, so it does not trigger
        // a second render.
        render();
        chr_palette_variant->signal_value_changed().connect(sigc::mem_fun(*this, &LxMiscGraphicsChrPage::render));
        draw->signal_draw().connect(sigc::mem_fun(*this, &LxMiscGraphicsChrPage::on_draw_area_draw));
        import_button->signal_clicked().connect(sigc::mem_fun(*this, &LxMiscGraphicsChrPage::on_import_clicked));
        export_button->signal_clicked().connect(sigc::mem_fun(*this, &LxMiscGraphicsChrPage::on_export_clicked));
    });
}

Gtk::Window* LxMiscGraphicsChrPage::parent_window() {
    return page_window(*this);
}

void LxMiscGraphicsChrPage::render() {
    // The spin value is used directly as the palette variant index. The previous surface is
    // replaced, so the draw handler always paints the latest rendering.
    surface = image_to_cairo_surface(chr->to_image(static_cast<size_t>(chr_palette_variant->get_value_as_int())).to_rgba());
    // The drawing area requests exactly the rendered image's size, so its container sizes to the
    // picture.
    draw->set_size_request(surface->get_width(), surface->get_height());
    draw->queue_draw();
}

bool LxMiscGraphicsChrPage::on_draw_area_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    // Returning true tells GTK the draw was handled, so no further handler runs.
    paint_surface_nearest(context, surface);
    return true;
}

void LxMiscGraphicsChrPage::on_export_clicked() {
    const auto chosen = choose_path({.title = _("Export image as PNG..."),
                                     .action = ChooseAction::SAVE,
                                     .filters = {add_dialog_png_filter},
                                     .parent = parent_window(),
                                     .accept_label = _("_Save"),
                                     .cancel_label = _("_Cancel")});
    // A cancelled chooser gives an empty optional, and nothing is written.
    if (chosen) export_to(chosen->string());
}

void LxMiscGraphicsChrPage::export_to(const std::string& file_name) {
    try {
        chr->to_image().save_png(lanternox_files::add_extension_if_missing(file_name, "png"));
    } catch (const std::exception&) {
        display_failure(std::current_exception(), _("Error exporting the image."));
    }
}

void LxMiscGraphicsChrPage::on_import_clicked() {
    const auto chosen = choose_path({.title = _("Import image as indexed PNG..."),
                                     .action = ChooseAction::OPEN,
                                     .filters = {add_dialog_png_filter},
                                     .parent = parent_window(),
                                     .accept_label = _("_Open"),
                                     .cancel_label = _("_Cancel")});
    if (chosen) import_from(*chosen);
}

void LxMiscGraphicsChrPage::import_from(const std::filesystem::path& file_name) {
    try {
        // The PNG is read completely before from_image is called, so an unreadable file throws
        // before the CHR is touched.
        chr->from_image(lximage::Image::read_png_file(file_name));
    } catch (const std::exception&) {
        // The image refuses before it changes: the file and its palette stay unmarked.
        display_import_failure(_("Error importing chr image."));
        return;
    }
    // Marking and redrawing happen only after from_image has returned normally. The redraw shows
    // the new pixels in the currently chosen variant.
    module.mark_chr_as_modified(path);
    render();
}

}  // namespace lanternox::misc_graphics
