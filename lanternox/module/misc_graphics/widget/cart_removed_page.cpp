/*
 * Shows the cartridge-removed picture and imports or exports it as PNG. Construction takes the
 * widgets from the builder, renders once and connects the handlers. render decodes the picture
 * through the module, turns it into a Cairo surface and sizes the drawing area to it; the draw
 * handler only paints that cached surface. Export decodes again from ARM9 each time; import writes
 * through the module and then renders again whether or not the write succeeded, so the view
 * matches what ARM9 holds.
 */
#include "lanternox/module/misc_graphics/widget/cart_removed_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/toolbutton.h>
#include <gtkmm/window.h>

#include <exception>

#include "image/image.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/file_filters.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/ui/choose_path.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/dungeon_graphics/widget/whole_page.h"
#include "lanternox/module/misc_graphics/module.h"
#include "lanternox/module/misc_graphics/widget/page_helpers.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/core/paths.h"

namespace lanternox::misc_graphics {

using lanternox_files::_;

LxMiscGraphicsCartRemovedPage* LxMiscGraphicsCartRemovedPage::create(MiscGraphicsModule& module,
                                                                     const ItemData& item_data) {
    // The template is loaded once and reused for every page built after.
    static const LocalePatchedGtkTemplate page_template("widget/misc_graphics/cart_removed.ui");
    return built_or_thrown(page_template.instantiate<LxMiscGraphicsCartRemovedPage>(module, item_data));
}

LxMiscGraphicsCartRemovedPage::LxMiscGraphicsCartRemovedPage(BaseObjectType* cobject,
                                                             const Glib::RefPtr<Gtk::Builder>& builder,
                                                             MiscGraphicsModule& module_, const ItemData&)
    : Gtk::Box(cobject), module(module_) {
    build_whole([&] {
        draw = builder_get_assert<Gtk::DrawingArea>(builder, "draw");
        auto* import_button = builder_get_assert<Gtk::ToolButton>(builder, "import");
        auto* export_button = builder_get_assert<Gtk::ToolButton>(builder, "export");
        auto* info_button = builder_get_assert<Gtk::ToolButton>(builder, "info");
        // render() uses draw, which is why it follows the builder lookup of "draw" above.
        render();
        draw->signal_draw().connect(sigc::mem_fun(*this, &LxMiscGraphicsCartRemovedPage::on_draw_area_draw));
        import_button->signal_clicked().connect(sigc::mem_fun(*this, &LxMiscGraphicsCartRemovedPage::on_import_clicked));
        export_button->signal_clicked().connect(sigc::mem_fun(*this, &LxMiscGraphicsCartRemovedPage::on_export_clicked));
        info_button->signal_clicked().connect(sigc::mem_fun(*this, &LxMiscGraphicsCartRemovedPage::on_info_clicked));
    });
}

Gtk::Window* LxMiscGraphicsCartRemovedPage::parent_window() {
    return page_window(*this);
}

void LxMiscGraphicsCartRemovedPage::render() {
    surface = image_to_cairo_surface(module.get_cart_removed_data().to_rgba());
    // Sizing the area to the surface shows the picture one screen pixel per image pixel, and
    // queue_draw makes the new surface appear.
    draw->set_size_request(surface->get_width(), surface->get_height());
    draw->queue_draw();
}

bool LxMiscGraphicsCartRemovedPage::on_draw_area_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    paint_surface_nearest(context, surface);
    // Returning true tells GTK the draw was handled, so no later handler paints over it.
    return true;
}

void LxMiscGraphicsCartRemovedPage::on_info_clicked() {
    LanternoxMessageDialog info(parent_window(), Gtk::DIALOG_DESTROY_WITH_PARENT, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK,
                                _("This is what the game shows when the cartridge is removed while playing.\n"
                                  "IMPORTANT! The game stores this compressed in the ARM9, so this is limited in "
                                  "space.\nIt is recommended to only edit this to change the text color/content."));
    info.set_title(_("Cartridge Removed Image Info"));
    info.run();
}

void LxMiscGraphicsCartRemovedPage::on_export_clicked() {
    const auto chosen = choose_path({.title = _("Export image as PNG..."),
                                     .action = ChooseAction::SAVE,
                                     .filters = {add_dialog_png_filter},
                                     .parent = parent_window(),
                                     .accept_label = _("_Save"),
                                     .cancel_label = _("_Cancel")});
    // A cancelled dialog gives an empty optional and nothing is exported.
    if (chosen) export_to(chosen->string());
}

void LxMiscGraphicsCartRemovedPage::export_to(const std::string& file_name) {
    // A failure while decoding or writing is shown in an error box instead of leaving the signal
    // handler.
    try {
        module.get_cart_removed_data().save_png(lanternox_files::add_extension_if_missing(file_name, "png"));
    } catch (const std::exception&) {
        display_failure(std::current_exception(), _("Error exporting the image."));
    }
}

void LxMiscGraphicsCartRemovedPage::on_import_clicked() {
    const auto chosen = choose_path({.title = _("Import image as PNG..."),
                                     .action = ChooseAction::OPEN,
                                     .filters = {add_dialog_png_filter},
                                     .parent = parent_window(),
                                     .accept_label = _("_Open"),
                                     .cancel_label = _("_Cancel")});
    if (chosen) import_from(*chosen);
}

void LxMiscGraphicsCartRemovedPage::import_from(const std::filesystem::path& file_name) {
    try {
        // Reading and storing share one try, so an unreadable PNG and a picture the module refuses
        // both end in the error box with ARM9 unchanged.
        module.set_cart_removed_data(lximage::Image::read_png_file(file_name));
    } catch (const std::exception&) {
        display_failure(std::current_exception(), _("Error importing cart removed image."));
    }
    // Outside the try, so the page reloads from ARM9 after every import attempt, failed or not.
    render();
}

}  // namespace lanternox::misc_graphics
