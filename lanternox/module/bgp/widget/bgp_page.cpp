/*
 * Builds the editor page for one BGP picture from a GTK template and wires its menus and dialog
 * buttons. The constructor finds the widgets, then loads the model through the module and renders
 * it into a cairo surface that the drawing area paints. A failure during that load is stored
 * instead of thrown, so that create() can raise it. Export and import each run their confirmation
 * dialog first and then go through export_to or import_from, which show errors in a message box.
 * Import marks the module's file as modified and rebuilds the surface, and the two template
 * dialogs are destroyed together with the page.
 */
#include "lanternox/module/bgp/widget/bgp_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/filechooserbutton.h>
#include <gtkmm/menuitem.h>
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
#include "lanternox/module/bgp/module.h"
#include "lanternox_files/bgp/bgp.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/core/paths.h"

namespace lanternox::bgp {

using lanternox_files::_;

// A function-local static, so the template file is parsed once per process and reused for every
// page.
LxBgpBgpPage* LxBgpBgpPage::create(BgpModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/bgp/bgp.ui");
    auto* page = page_template.instantiate<LxBgpBgpPage>(module, item_data);
    // construction_error is handed along so that a failed build() surfaces from create() instead
    // of from inside the template's constructor call.
    return built_or_thrown(page, page->construction_error);
}

// The item data is the file's index in the module's list_of_bgps(), so as_int() gives the id that
// get_bgp() and mark_as_modified() take.
LxBgpBgpPage::LxBgpBgpPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, BgpModule& module_,
                           const ItemData& item_data)
    : Gtk::Box(cobject), module(module_), item_id(item_data.as_int()) {
    draw_area = builder_get_assert<Gtk::DrawingArea>(builder, "draw_area");
    men_bg_import = builder_get_assert<Gtk::MenuItem>(builder, "men_bg_import");
    men_bg_export = builder_get_assert<Gtk::MenuItem>(builder, "men_bg_export");
    men_tools_tessellar = builder_get_assert<Gtk::MenuItem>(builder, "men_tools_tessellar");
    bg_import_file = builder_get_assert<Gtk::FileChooserButton>(builder, "bg_import_file");
    dialog_bg_export = builder_get_assert<Gtk::Dialog>(builder, "dialog_bg_export");
    dialog_bg_import = builder_get_assert<Gtk::Dialog>(builder, "dialog_bg_import");
    Gtk::Button* format_details_export = nullptr;
    Gtk::Button* format_details_import = nullptr;
    Gtk::Button* converter_tool = nullptr;
    format_details_export = builder_get_assert<Gtk::Button>(builder, "format_details_export");
    format_details_import = builder_get_assert<Gtk::Button>(builder, "format_details_import");
    converter_tool = builder_get_assert<Gtk::Button>(builder, "converter_tool");
    // Limits the import chooser to PNG files; the export path chooser receives the same filter
    // function.
    add_dialog_png_filter(*bg_import_file);
    // Signals are connected only after build() succeeds, so a page whose picture failed to load
    // never runs a handler against an empty bgp or surface.
    try {
        build();
    } catch (...) {
        // A picture that cannot be read: create() reports it once the widget is whole.
        construction_error = std::current_exception();
        return;
    }
    draw_area->signal_draw().connect(sigc::mem_fun(*this, &LxBgpBgpPage::on_draw_area_draw));
    men_bg_export->signal_activate().connect(sigc::mem_fun(*this, &LxBgpBgpPage::on_men_bg_export_activate));
    men_bg_import->signal_activate().connect(sigc::mem_fun(*this, &LxBgpBgpPage::on_men_bg_import_activate));
    men_tools_tessellar->signal_activate().connect(
        sigc::mem_fun(*this, &LxBgpBgpPage::on_men_tools_tessellar_activate));
    format_details_export->signal_clicked().connect(
        sigc::mem_fun(*this, &LxBgpBgpPage::on_format_details_entire_clicked));
    format_details_import->signal_clicked().connect(
        sigc::mem_fun(*this, &LxBgpBgpPage::on_format_details_entire_clicked));
    converter_tool->signal_clicked().connect(sigc::mem_fun(*this, &LxBgpBgpPage::on_converter_tool_clicked));
}

void LxBgpBgpPage::build() {
    // The module's cache hands out one shared model per file, so an import made here changes the
    // object every other get_bgp() caller holds.
    bgp = module.get_bgp(item_id);
    reload_surface();
}

LxBgpBgpPage::~LxBgpBgpPage() {
    on_self_destroy();
}

// The dialogs are top-level windows of the template, not children of the box, so the page must
// destroy them itself; the pointers are nulled afterwards.
void LxBgpBgpPage::on_self_destroy() {
    safe_destroy(dialog_bg_export);
    dialog_bg_export = nullptr;
    safe_destroy(dialog_bg_import);
    dialog_bg_import = nullptr;
}

Gtk::Window* LxBgpBgpPage::parent_window() {
    // Null while the page sits in no window, because the top-level widget is then not a
    // Gtk::Window; callers skip parenting in that case.
    return dynamic_cast<Gtk::Window*>(get_toplevel());
}

// Converts the whole model to RGBA on every call, so any change to bgp shows only after this call.
void LxBgpBgpPage::reload_surface() {
    surface = image_to_cairo_surface(bgp->to_image().to_rgba());
    draw_area->queue_draw();
}

bool LxBgpBgpPage::on_draw_area_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    if (surface) {
        context->set_source(surface, 0, 0);
        // Nearest filtering keeps the pixels sharp if the context is scaled.
        cairo_pattern_set_filter(cairo_get_source(context->cobj()), CAIRO_FILTER_NEAREST);
        context->rectangle(0, 0, surface->get_width(), surface->get_height());
        context->fill();
    }
    return true;
}

void LxBgpBgpPage::on_men_bg_export_activate() {
    Gtk::Window* parent = parent_window();
    if (parent) {
        // Keeps the dialog above the page's window; without a window it opens unparented.
        dialog_bg_export->set_attached_to(*parent);
        dialog_bg_export->set_transient_for(*parent);
    }
    // run() blocks in a nested loop and leaves the dialog shown, so it is hidden by hand before
    // the response is checked.
    const int response = dialog_bg_export->run();
    dialog_bg_export->hide();
    if (response != Gtk::RESPONSE_OK) return;

    const auto chosen = choose_path({.title = "Export as PNG...",
                                     .action = ChooseAction::SAVE,
                                     .filters = {add_dialog_png_filter},
                                     .parent = parent,
                                     .accept_label = _("_Save"),
                                     .cancel_label = _("_Cancel")});
    // A cancelled chooser yields no path, and then nothing is written.
    if (chosen) export_to(chosen->string());
}

void LxBgpBgpPage::export_to(const std::string& file_name) {
    try {
        // For example "bg" is saved as "bg.png", while "bg.png" stays as it is.
        bgp->to_image().save_png(lanternox_files::add_extension_if_missing(file_name, "png"));
    } catch (...) {
        display_failure(std::current_exception(), _("Error exporting the image."));
    }
}

void LxBgpBgpPage::on_men_bg_import_activate() {
    const int response = dialog_bg_import->run();
    dialog_bg_import->hide();
    if (response != Gtk::RESPONSE_OK) return;
    // The path comes from the file button inside the dialog; if no file was picked it is empty,
    // and import_from then only marks and redraws.
    import_from(bg_import_file->get_filename());
}

void LxBgpBgpPage::import_from(const std::filesystem::path& file_name) {
    if (!file_name.empty()) {
        try {
            // Refused pictures leave the model as it was.
            bgp->from_image(lximage::Image::read_png_file(file_name), true);
        } catch (...) {
            // A refused picture changed nothing, so nothing is marked.
            display_failure(std::current_exception(), _("Error importing the image."));
            return;
        }
    }
    // Confirmed imports count as edits even when they changed nothing.
    module.mark_as_modified(item_id);
    reload_surface();
}

void LxBgpBgpPage::on_format_details_entire_clicked() {
    // The buttons lie in the export and import dialogs: the box stands over the one showing.
    Gtk::Window* parent = parent_window();
    // When both dialogs are visible, export wins because it is checked last.
    if (dialog_bg_import->get_visible()) parent = dialog_bg_import;
    if (dialog_bg_export->get_visible()) parent = dialog_bg_export;
    // The space at the end of the sixth line belongs to the text its translations were made from.
    LanternoxMessageDialog info(parent, Gtk::DIALOG_DESTROY_WITH_PARENT, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK,
                                _("- The image is a 256-color indexed PNG.\n"
                                  "- The 256 colors are divided into 16 16 color palettes.\n"
                                  "- Each 8x8 tile in the image MUST only use colors from\n"
                                  "  one of these 16 palettes.\n"
                                  "- The first color in each palette is transparency.\n"
                                  "- Each import must result in a maximum of 1024 unique 8x8 tiles \n"
                                  "  (=not existing with another palette or flipped or rotated)."));
    // The box is centred and run() blocks until OK; it is destroyed when info leaves scope.
    info.set_position(Gtk::WIN_POS_CENTER);
    info.run();
}

void LxBgpBgpPage::on_converter_tool_clicked() {
    // The dialog's button and the Tools menu item open the same converter dialog with the same
    // arguments.
    show_tessellar_dialog(16, 16);
}

void LxBgpBgpPage::on_men_tools_tessellar_activate() {
    show_tessellar_dialog(16, 16);
}

}  // namespace lanternox::bgp
