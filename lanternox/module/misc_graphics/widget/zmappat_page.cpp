/*
 * Shows the minimap pattern sheets of one dungeon.bin member as two enlarged surfaces, tiles and
 * masks, for the variation picked in the combo box and the full or minimized form chosen by the
 * switch. The constructor fetches the sheet from the module, fills the variation list and connects
 * every control to render(), which rebuilds both surfaces and sizes their drawing areas. The
 * import and export menus go through a folder chooser to import_from and export_to. Those move
 * both sheets of every variation through PNG files named by zmappat_file_name, and a successful
 * import marks the member as modified in the module.
 */
#include "lanternox/module/misc_graphics/widget/zmappat_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/combobox.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/liststore.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/menutoolbutton.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include <exception>
#include <functional>
#include <stdexcept>
#include <vector>

#include "image/image.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/core/ui/choose_path.h"
#include "lanternox/module/dungeon_graphics/widget/whole_page.h"
#include "lanternox/module/misc_graphics/module.h"
#include "lanternox/module/misc_graphics/widget/page_helpers.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/wte/zmappat.h"

namespace lanternox::misc_graphics {

using lanternox_files::_;
namespace fs = std::filesystem;

namespace {

// Each sheet pixel is drawn as a 4 by 4 block on screen, so a sheet 64 pixels wide fills a drawing
// area 256 pixels wide.
constexpr int ZMAPPAT_ZOOM = 4;

}  // namespace

// Example: a variation whose filename is "abc" gives "zmappat-abc-tiles.png" for its full tiles
// and "zmappat-abc-masks.min.png" for its minimized masks. Import and export both name files this
// way, so a folder written by one can be read back by the other.
std::string zmappat_file_name(const lanternox_files::ZMappaTVariation& variation, bool masks, bool minimized) {
    return std::string("zmappat-") + variation.filename + (masks ? "-masks" : "-tiles") + (minimized ? ".min" : "") +
           ".png";
}

LxMiscGraphicsZMappaTPage* LxMiscGraphicsZMappaTPage::create(MiscGraphicsModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/misc_graphics/zmappat.ui");
    return built_or_thrown(page_template.instantiate<LxMiscGraphicsZMappaTPage>(module, item_data));
}

LxMiscGraphicsZMappaTPage::LxMiscGraphicsZMappaTPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                                     MiscGraphicsModule& module_, const ItemData& item_data)
    : Gtk::Box(cobject), module(module_), member(item_data.as_text()) {
    build_whole([&] {
        zmappat_variation = builder_get_assert<Gtk::ComboBox>(builder, "zmappat_variation");
        switch_minimized = builder_get_assert<Gtk::Switch>(builder, "switch_minimized");
        draw_tiles = builder_get_assert<Gtk::DrawingArea>(builder, "draw_tiles");
        draw_masks = builder_get_assert<Gtk::DrawingArea>(builder, "draw_masks");
        import_menu = builder_get_assert<Gtk::Menu>(builder, "import_menu");
        export_menu = builder_get_assert<Gtk::Menu>(builder, "export_menu");
        variation_store = builder_get_assert<Gtk::ListStore>(builder, "variation_store");
        auto* import_button = builder_get_assert<Gtk::MenuToolButton>(builder, "import");
        auto* export_button = builder_get_assert<Gtk::MenuToolButton>(builder, "export");
        auto* info_button = builder_get_assert<Gtk::Button>(builder, "info");

        // The member must hold a minimap pattern sheet; any other file type casts to null, and the
        // constructor throws with the member's name.
        zmappat = std::dynamic_pointer_cast<lanternox_files::ZMappaT>(module.get_dungeon_bin_file(member));
        if (!zmappat) throw lanternox_files::Error(member + " is no minimap pattern sheet.");

        // Column 0 holds the variation's value, which selected_variation reads back; column 1
        // holds its translated description, shown in the list.
        for (const auto& variation : lanternox_files::ZMappaTVariation::members()) {
            const auto row = variation_store->append();
            row->set_value(0, variation.value);
            row->set_value(1, Glib::ustring(_(variation.description)));
        }
        // The first variation is selected and rendered before the changed signals are connected.
        // The page therefore starts with surfaces to draw, and this first selection does not
        // trigger a second render.
        zmappat_variation->set_active(0);
        render();

        // The inner handler captures the member surface by reference, not its current value. After
        // render() assigns a new surface to tiles or masks, the next draw paints the new one.
        auto paint = [](const Cairo::RefPtr<Cairo::ImageSurface>& surface) {
            return [&surface](const Cairo::RefPtr<Cairo::Context>& context) {
                paint_surface_nearest(context, surface);
                return true;
            };
        };
        draw_tiles->signal_draw().connect(paint(tiles));
        draw_masks->signal_draw().connect(paint(masks));
        zmappat_variation->signal_changed().connect(sigc::mem_fun(*this, &LxMiscGraphicsZMappaTPage::render));
        switch_minimized->property_active().signal_changed().connect(sigc::mem_fun(*this, &LxMiscGraphicsZMappaTPage::render));
        info_button->signal_clicked().connect(sigc::mem_fun(*this, &LxMiscGraphicsZMappaTPage::on_info_clicked));
        // A click on the button itself opens its menu, as the arrow does.
        import_button->signal_clicked().connect([this] { import_menu->popup_at_pointer(nullptr); });
        export_button->signal_clicked().connect([this] { export_menu->popup_at_pointer(nullptr); });
        // Each menu item of the template is found by its id and bound to the matching handler; the
        // flag picks the minimized or the full sheets.
        const std::pair<const char*, std::function<void()>> items[] = {
            {"import_minimized", [this] { on_import_activate(true); }},
            {"import_full", [this] { on_import_activate(false); }},
            {"export_minimized", [this] { on_export_activate(true); }},
            {"export_full", [this] { on_export_activate(false); }},
        };
        for (const auto& [id, handler] : items) {
            auto* item = builder_get_assert<Gtk::MenuItem>(builder, id);
            item->signal_activate().connect(handler);
        }
    });
}

// The two menus are top-levels of the template, not children of the page, so the page destroys
// them here and then clears the pointers.
LxMiscGraphicsZMappaTPage::~LxMiscGraphicsZMappaTPage() {
    safe_destroy(import_menu);
    import_menu = nullptr;
    safe_destroy(export_menu);
    export_menu = nullptr;
}

Gtk::Window* LxMiscGraphicsZMappaTPage::parent_window() {
    return page_window(*this);
}

// Reads column 0 of the active row; when no row is active, the value 0 is used.
int LxMiscGraphicsZMappaTPage::selected_variation() const {
    const auto active = zmappat_variation->get_active();
    int value = 0;
    if (active) active->get_value(0, value);
    return value;
}

// Both surfaces are rebuilt from the sheet on every call. The size requests make each drawing area
// exactly as large as its enlarged image.
void LxMiscGraphicsZMappaTPage::render() {
    const int variation = selected_variation();
    const bool minimized = switch_minimized->get_active();
    tiles = image_to_cairo_surface(zoomed_rgba(
        minimized ? zmappat->to_image_tiles_minimized(variation) : zmappat->to_image_tiles(variation), ZMAPPAT_ZOOM));
    masks = image_to_cairo_surface(zoomed_rgba(
        minimized ? zmappat->to_image_masks_minimized(variation) : zmappat->to_image_masks(variation), ZMAPPAT_ZOOM));
    draw_tiles->set_size_request(tiles->get_width(), tiles->get_height());
    draw_masks->set_size_request(masks->get_width(), masks->get_height());
    draw_tiles->queue_draw();
    draw_masks->queue_draw();
}

// A cancelled folder chooser returns no path, and nothing is exported.
void LxMiscGraphicsZMappaTPage::on_export_activate(bool minimized) {
    const auto folder = choose_path(
        {.title = minimized ? _("Export zmappat minimized in folder...") : _("Export full zmappat in folder..."),
         .action = ChooseAction::SELECT_FOLDER,
         .parent = parent_window(),
         .accept_label = _("_Save"),
         .cancel_label = _("_Cancel")});
    if (folder) export_to(*folder, minimized);
}

// Writes two files per variation, tiles and then masks, at the sheet's own size without the
// on-screen enlargement. The first failure stops the loop and is shown in a dialog; files written
// before it stay in the folder.
void LxMiscGraphicsZMappaTPage::export_to(const fs::path& folder, bool minimized) {
    try {
        for (const auto& variation : lanternox_files::ZMappaTVariation::members()) {
            const int v = variation.value;
            (minimized ? zmappat->to_image_tiles_minimized(v) : zmappat->to_image_tiles(v))
                .save_png(folder / zmappat_file_name(variation, false, minimized));
            (minimized ? zmappat->to_image_masks_minimized(v) : zmappat->to_image_masks(v))
                .save_png(folder / zmappat_file_name(variation, true, minimized));
        }
    } catch (const std::exception&) {
        display_failure(std::current_exception(), _("Error exporting the images."));
    }
}

void LxMiscGraphicsZMappaTPage::on_import_activate(bool minimized) {
    {
        LanternoxMessageDialog info(
            parent_window(), Gtk::DIALOG_DESTROY_WITH_PARENT, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK,
            minimized ? _("To import, select a folder containing all the image files that were created when exporting "
                          "the minimized version.\nIMPORTANT: All image files must be indexed PNGs and use the same "
                          "palette!")
                      : _("To import, select a folder containing all the image files that were created when exporting "
                          "the full tileset."));
        info.set_title(minimized ? _("Import Minimized Version") : _("Import Full Tileset"));
        info.run();
    }
    const auto folder = choose_path(
        {.title = minimized ? _("Import zmappat minimized from folder...") : _("Import full zmappat from folder..."),
         .action = ChooseAction::SELECT_FOLDER,
         .parent = parent_window(),
         .accept_label = _("_Open"),
         .cancel_label = _("_Cancel")});
    if (folder) import_from(*folder, minimized);
}

// Every file is read before the sheet is touched, so a missing or unreadable file ends the import
// with nothing replaced.
void LxMiscGraphicsZMappaTPage::import_from(const fs::path& folder, bool minimized) {
    try {
        // There is one slot per variation, indexed by the variation's value. A value past the
        // count makes at() throw, and the handler below catches that like a read failure.
        std::vector<lximage::Image> tile_images(lanternox_files::ZMAPPAT_NB_VARIATIONS);
        std::vector<lximage::Image> mask_images(lanternox_files::ZMAPPAT_NB_VARIATIONS);
        for (const auto& variation : lanternox_files::ZMappaTVariation::members()) {
            const auto at = static_cast<size_t>(variation.value);
            tile_images.at(at) = lximage::Image::read_png_file(folder / zmappat_file_name(variation, false, minimized));
            mask_images.at(at) = lximage::Image::read_png_file(folder / zmappat_file_name(variation, true, minimized));
        }
        // The library checks every sheet before it replaces anything.
        if (minimized) {
            zmappat->from_image_minimized(tile_images, mask_images);
        } else {
            zmappat->from_image(tile_images, mask_images);
        }
        // Reached only when every read and the conversion succeeded; the module is then told that
        // the member has changed.
        module.mark_zmappat_as_modified(zmappat, member);
    } catch (const std::exception&) {
        display_import_failure(minimized ? _("Error importing minimized zmappat.") : _("Error importing full zmappat."));
    }
    // Runs after a failure too, so the page always shows the sheet's current content.
    render();
}

// Explains how the full sheets differ from the minimized ones.
void LxMiscGraphicsZMappaTPage::on_info_clicked() {
    LanternoxMessageDialog info(
        parent_window(), Gtk::DIALOG_DESTROY_WITH_PARENT, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK,
        _("The game uses 4x4 'mini-tiles' tiles to render the map.\nHowever, as the system only uses 8x8 tiles, the "
          "game render each 8x8 tile by applying 4 mini-tiles with their respective masks.\nTo do this, all "
          "mini-tiles have been duplicated to cover the 4 possibilites for placing the mini-tile in 8x8 tiles (top "
          "left, top right, bottom left, bottom right).\nThe mask is then used to apply the mini-tile only on the "
          "correct part of the resulting 8x8 tile.\nThe minimized version reduces the tileset to only 4x4 mini-tiles "
          "and handles the duplication when importing.\nBut remember that the full tileset allows more exploits as "
          "you can render tiles differently depending on where they are placed."));
    info.set_title(_("Minimized Version Info"));
    info.run();
}

}  // namespace lanternox::misc_graphics
