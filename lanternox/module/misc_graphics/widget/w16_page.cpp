/*
 * Shows and edits one W16 image collection held by the module. Each image is stretched to a
 * 64-pixel square, turned into a Cairo surface and drawn in a four-column grid with its index
 * below. Export writes every image as "{index}.png" into a chosen folder. Import scans a folder
 * for numbered PNGs and requires the numbers to run from 0 without a gap. It reads all of them
 * into a copy, then replaces the collection, rebuilds the grid and marks the item modified in the
 * module. The collection pointer is fetched once at construction and shared with the module.
 */
#include "lanternox/module/misc_graphics/widget/w16_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/toolbutton.h>
#include <gtkmm/window.h>

#include <exception>
#include <map>
#include <string>

#include "image/image.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/core/ui/choose_path.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/dungeon_graphics/widget/whole_page.h"
#include "lanternox/module/misc_graphics/module.h"
#include "lanternox/module/misc_graphics/widget/page_helpers.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/misc_graphics/w16.h"

namespace lanternox::misc_graphics {

using lanternox_files::_;
namespace fs = std::filesystem;

namespace {

// Side of each cell in pixels; both the stretched image and the drawing area's size request use
// it.
constexpr int W16_CELL_SIDE = 64;
// Images per grid row: index i goes to column i % 4 and row i / 4, so image 5 sits in column 1 of
// row 1.
constexpr int W16_COLUMNS = 4;

// The image stretched to exactly 64 x 64 pixels, nearest neighbour, in RGBA.
lximage::Image w16_cell_image(const lximage::Image& image) {
    const lximage::Image rgba = image.to_rgba();
    auto scaled = lximage::Image::new_rgba(W16_CELL_SIDE, W16_CELL_SIDE);
    // An empty source has no pixel to sample, so the new image is returned as created.
    if (rgba.empty()) return scaled;
    for (int y = 0; y < W16_CELL_SIDE; ++y) {
        for (int x = 0; x < W16_CELL_SIDE; ++x) {
            // Coordinates are scaled by integer division: a 16-pixel-wide source gives x * 16 /
            // 64, so each source column fills four output columns; a 128-pixel source uses every
            // second column.
            scaled.set_rgba(x, y, rgba.get_rgba(x * rgba.width() / W16_CELL_SIDE, y * rgba.height() / W16_CELL_SIDE));
        }
    }
    return scaled;
}

// The image number of an import file name: leading digits followed by ".png" in any case, the
// rest of the name not looked at. Kept as digits without leading zeros, so that no name is too
// long for a number.
std::optional<std::string> w16_import_number(const std::string& name) {
    size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    // Names with no leading digit, or without four more characters after the digits, are refused.
    if (digits == 0 || name.size() < digits + 4) return std::nullopt;
    std::string ext = name.substr(digits, 4);
    // Lower-cased so that ".PNG" and ".Png" match as well.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".png") return std::nullopt;
    size_t first = 0;
    while (first + 1 < digits && name[first] == '0') ++first;
    return name.substr(first, digits - first);
}

}  // namespace

LxMiscGraphicsW16Page* LxMiscGraphicsW16Page::create(MiscGraphicsModule& module, const ItemData& item_data) {
    // The template is loaded on the first call and reused by every later page.
    static const LocalePatchedGtkTemplate page_template("widget/misc_graphics/w16.ui");
    return built_or_thrown(page_template.instantiate<LxMiscGraphicsW16Page>(module, item_data));
}

LxMiscGraphicsW16Page::LxMiscGraphicsW16Page(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                             MiscGraphicsModule& module_, const ItemData& item_data)
    : Gtk::Box(cobject), module(module_), item_id(item_data.as_int()) {
    build_whole([&] {
        grid = builder_get_assert<Gtk::Grid>(builder, "grid");
        auto* import_button = builder_get_assert<Gtk::ToolButton>(builder, "import");
        auto* export_button = builder_get_assert<Gtk::ToolButton>(builder, "export");
        // The collection is fetched once; import writes through this pointer into the object the
        // module holds, and then marks the item.
        w16 = module.get_w16(item_id);
        // rebuild needs both grid and w16, so it runs only after both are set.
        rebuild();
        import_button->signal_clicked().connect(sigc::mem_fun(*this, &LxMiscGraphicsW16Page::on_import_clicked));
        export_button->signal_clicked().connect(sigc::mem_fun(*this, &LxMiscGraphicsW16Page::on_export_clicked));
    });
}

Gtk::Window* LxMiscGraphicsW16Page::parent_window() {
    return page_window(*this);
}

void LxMiscGraphicsW16Page::rebuild() {
    // Old cells and surfaces are both cleared before refilling, so cell i and surfaces[i] always
    // belong to the same image.
    for (Gtk::Widget* child : grid->get_children()) grid->remove(*child);
    surfaces.clear();
    for (size_t i = 0; i < w16->size(); ++i) {
        surfaces.push_back(image_to_cairo_surface(w16_cell_image((*w16)[i].get())));
        auto* cell = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 5);
        cell->set_margin_bottom(10);
        auto* area = Gtk::make_managed<Gtk::DrawingArea>();
        area->set_size_request(W16_CELL_SIDE, W16_CELL_SIDE);
        area->set_halign(Gtk::ALIGN_CENTER);
        // The draw handler captures the index, not the surface, and checks it against surfaces
        // each time, so a draw never reads past the vector.
        area->signal_draw().connect([this, i](const Cairo::RefPtr<Cairo::Context>& context) {
            // Black is filled first, so transparent pixels of the image show as black.
            context->set_source_rgb(0, 0, 0);
            context->rectangle(0, 0, W16_CELL_SIDE, W16_CELL_SIDE);
            context->fill();
            if (i < surfaces.size()) {
                context->set_source(surfaces[i], 0, 0);
                cairo_pattern_set_filter(cairo_get_source(context->cobj()), CAIRO_FILTER_NEAREST);
                context->paint();
            }
            return true;
        });
        cell->pack_start(*area, false, false);
        cell->pack_start(*Gtk::make_managed<Gtk::Label>(std::to_string(i)), false, false);
        grid->attach(*cell, static_cast<int>(i % W16_COLUMNS), static_cast<int>(i / W16_COLUMNS));
    }
    // Newly made managed widgets are hidden until shown; show_all makes the whole new grid
    // visible.
    grid->show_all();
}

void LxMiscGraphicsW16Page::on_export_clicked() {
    const auto chosen = choose_path({.title = _("Export all images as PNGs..."),
                                     .action = ChooseAction::SELECT_FOLDER,
                                     .parent = parent_window(),
                                     .accept_label = _("_Save"),
                                     .cancel_label = _("_Cancel")});
    // A cancelled chooser gives no path, and nothing is written.
    if (chosen) export_to(*chosen);
}

void LxMiscGraphicsW16Page::export_to(const fs::path& folder) {
    try {
        // Files are named by the unpadded index ("0.png", "12.png"), which is what import reads
        // back. A failure stops the loop, so the files written before it stay in the folder.
        for (size_t i = 0; i < w16->size(); ++i) (*w16)[i].get().save_png(folder / (std::to_string(i) + ".png"));
    } catch (const std::exception&) {
        display_failure(std::current_exception(), _("Error exporting the images."));
    }
}

void LxMiscGraphicsW16Page::on_import_clicked() {
    {
        LanternoxMessageDialog info(parent_window(), Gtk::DIALOG_DESTROY_WITH_PARENT, Gtk::MESSAGE_INFO,
                                    Gtk::BUTTONS_OK,
                                    _("To import, select a directory to import from. Files with the pattern "
                                      "'XX.png'\nwill be imported, where XX is a number between 0 and 99. The image "
                                      "dimensions must be a multiple of 8."));
        info.set_title(_("Import Images"));
        info.run();
    }
    const auto chosen = choose_path({.title = _("Import images from PNGs..."),
                                     .action = ChooseAction::SELECT_FOLDER,
                                     .parent = parent_window(),
                                     .accept_label = _("_Open"),
                                     .cancel_label = _("_Cancel")});
    if (chosen) import_from(*chosen);
}

void LxMiscGraphicsW16Page::import_from(const fs::path& folder) {
    // Image number (digits without leading zeros) to file; a later listed file of one number wins.
    std::map<std::string, fs::path> files;
    try {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (const auto number = w16_import_number(entry.path().filename().string())) files[*number] = entry.path();
        }
    } catch (const std::exception&) {
        display_failure(std::current_exception(), _("Error importing the images."));
        return;
    }
    const size_t count = files.size();
    // The numbers must be exactly 0 to count - 1. For example, with files 0, 1 and 3, count is 3
    // and number 2 is reported missing.
    for (size_t i = 0; i < count; ++i) {
        if (!files.contains(std::to_string(i))) {
            const std::string missing = lanternox_files::f("Image for number {i} missing.", fmt::arg("i", i));
            display_error(nullptr, "Failed importing image \"" + std::to_string(i) + "\":\n" + missing,
                          {.error_title = missing, .should_report = false});
            return;
        }
    }
    // The gap check passes for an empty map, so this separate test catches a folder with no
    // matching file.
    if (count == 0) {
        display_error(nullptr, _("No images found."), {.error_title = _("No images found."), .should_report = false});
        return;
    }
    // Every file is read and checked on a copy first: one refused image leaves the collection as
    // it was, so no later image can land at another image's index.
    lanternox_files::W16 imported = *w16;
    for (size_t i = 0; i < count; ++i) {
        try {
            const auto image = lximage::Image::read_png_file(files.at(std::to_string(i)));
            // Indices inside the collection replace the image in place, and higher ones are
            // appended. Six files over a four-image collection replace 0 to 3 and add 4 and 5.
            // With fewer files than images, the later images keep their content.
            if (i < imported.size()) {
                imported[i].set(image);
            } else {
                imported.append(lanternox_files::W16AtImage::new_image({0, 0, 0, 0}, image));
            }
        } catch (const std::exception&) {
            // Logged with the failure by the error box.
            display_failure(std::current_exception(), lanternox_files::f("Error for '{index}'.", fmt::arg("index", i)),
                            "Failed importing image \"" + std::to_string(i) + "\":");
            return;
        }
    }
    *w16 = std::move(imported);
    // The grid is rebuilt from the new collection before the module is told that the item changed.
    rebuild();
    module.mark_w16_as_modified(item_id);
}

}  // namespace lanternox::misc_graphics
