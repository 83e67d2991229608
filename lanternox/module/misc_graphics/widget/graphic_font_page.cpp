/*
 * Shows one graphic font entry at a time, zoomed four times, chosen by an index spin button. An
 * entry can be empty, in which case a stack swaps the picture for a label. Export writes each
 * non-empty entry to a zero-padded PNG named by its index. Import first asks for a folder, then
 * for how many entries to read, and replaces all entries at once. reset re-ranges the index field
 * to the font's current size and redraws; it runs after construction and after every import
 * attempt.
 */
#include "lanternox/module/misc_graphics/widget/graphic_font_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/dialog.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/stack.h>
#include <gtkmm/toolbutton.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstdio>
#include <exception>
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
#include "lanternox/module/misc_graphics/widget/held_spin_button.h"
#include "lanternox/module/misc_graphics/widget/page_helpers.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/font/graphic_font.h"

namespace lanternox::misc_graphics {

using lanternox_files::_;
using lanternox_files::f;
namespace fs = std::filesystem;

namespace {

// Each source pixel becomes a 4-by-4 block.
constexpr int GRAPHIC_FONT_ZOOM = 4;
// The import count ranges from 1 to one below this.
constexpr int GRAPHIC_FONT_MAX_IMPORT = 10000;

}  // namespace

std::string graphic_font_file_name(size_t index) {
    char name[32];
    // Index 7 gives 0007.png. Indices over 9999 grow past four digits, for example 12345.png.
    std::snprintf(name, sizeof(name), "%04zu.png", index);
    return name;
}

LxMiscGraphicsGraphicFontPage* LxMiscGraphicsGraphicFontPage::create(MiscGraphicsModule& module,
                                                                     const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/misc_graphics/graphic_font.ui");
    return built_or_thrown(page_template.instantiate<LxMiscGraphicsGraphicFontPage>(module, item_data));
}

LxMiscGraphicsGraphicFontPage::LxMiscGraphicsGraphicFontPage(BaseObjectType* cobject,
                                                             const Glib::RefPtr<Gtk::Builder>& builder,
                                                             MiscGraphicsModule& module_, const ItemData& item_data)
    : Gtk::Box(cobject), module(module_), description(item_data.record<FontOpenDescription>()) {
    build_whole([&] {
        entry_id = builder_get_assert<Gtk::SpinButton>(builder, "entry_id");
        entry_stack = builder_get_assert<Gtk::Stack>(builder, "entry_stack");
        entry_viewer = builder_get_assert<Gtk::Widget>(builder, "entry_viewer");
        no_entry_label = builder_get_assert<Gtk::Widget>(builder, "no_entry_label");
        draw = builder_get_assert<Gtk::DrawingArea>(builder, "draw");
        dialog_import = builder_get_assert<Gtk::Dialog>(builder, "dialog_import");
        nb_entries_import = builder_get_assert<Gtk::SpinButton>(builder, "nb_entries_import");
        auto* import_button = builder_get_assert<Gtk::ToolButton>(builder, "import");
        auto* export_button = builder_get_assert<Gtk::ToolButton>(builder, "export");

        if (!description) throw std::invalid_argument("The graphic font page needs the row's font.");
        font = module.get_graphic_font(*description);
        // Both checks throw inside build_whole, before any signal is connected.
        if (!font) throw std::invalid_argument(description->get_row_name() + " is no graphic font.");

        hold_spin_button_to_range(*entry_id);
        hold_spin_button_to_range(*nb_entries_import);
        // The first display happens before value_changed is connected, so reset's set_value does
        // not trigger it.
        reset();
        draw->signal_draw().connect(sigc::mem_fun(*this, &LxMiscGraphicsGraphicFontPage::on_draw_area_draw));
        entry_id->signal_value_changed().connect(sigc::mem_fun(*this, &LxMiscGraphicsGraphicFontPage::show_entry));
        import_button->signal_clicked().connect(sigc::mem_fun(*this, &LxMiscGraphicsGraphicFontPage::on_import_clicked));
        export_button->signal_clicked().connect(sigc::mem_fun(*this, &LxMiscGraphicsGraphicFontPage::on_export_clicked));
    });
}

LxMiscGraphicsGraphicFontPage::~LxMiscGraphicsGraphicFontPage() {
    // The import dialog comes from the builder and is only hidden after each run, so the page
    // destroys it here.
    safe_destroy(dialog_import);
    dialog_import = nullptr;
}

Gtk::Window* LxMiscGraphicsGraphicFontPage::parent_window() {
    return page_window(*this);
}

void LxMiscGraphicsGraphicFontPage::reset() {
    // An empty font still gets the range 0..0. Index 0 is then past the end, and show_entry shows
    // the no-entry label.
    const double last = font->get_nb_entries() > 0 ? static_cast<double>(font->get_nb_entries() - 1) : 0;
    entry_id->set_increments(1, 10);
    entry_id->set_range(0, last);
    entry_id->set_value(0);
    show_entry();
}

void LxMiscGraphicsGraphicFontPage::show_entry() {
    // A negative spin value is clamped to 0 before the cast to size_t.
    const auto index = static_cast<size_t>(std::max(0, entry_id->get_value_as_int()));
    std::optional<lximage::Image> image;
    // An index inside the font can still give no image when that entry is empty.
    if (index < font->get_nb_entries()) image = font->get_entry(index);
    if (image) {
        surface = image_to_cairo_surface(zoomed_rgba(*image, GRAPHIC_FONT_ZOOM));
        entry_stack->set_visible_child(*entry_viewer);
    } else {
        // A 1-by-1 surface keeps surface non-null, because the draw handler paints without
        // checking.
        surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1, 1);
        entry_stack->set_visible_child(*no_entry_label);
    }
    draw->set_size_request(surface->get_width(), surface->get_height());
    draw->queue_draw();
}

bool LxMiscGraphicsGraphicFontPage::on_draw_area_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    paint_surface_nearest(context, surface);
    return true;
}

void LxMiscGraphicsGraphicFontPage::on_export_clicked() {
    const auto chosen = choose_path({.title = _("Export font in folder..."),
                                     .action = ChooseAction::SELECT_FOLDER,
                                     .parent = parent_window(),
                                     .accept_label = _("_Save"),
                                     .cancel_label = _("_Cancel")});
    if (chosen) export_to(*chosen);
}

void LxMiscGraphicsGraphicFontPage::export_to(const fs::path& folder) {
    try {
        for (size_t i = 0; i < font->get_nb_entries(); ++i) {
            // Empty entries write no file. On import such a gap reads back as an empty entry.
            if (const auto image = font->get_entry(i)) image->save_png(folder / graphic_font_file_name(i));
        }
    } catch (const std::exception&) {
        display_failure(std::current_exception(), _("Error exporting font."));
    }
}

void LxMiscGraphicsGraphicFontPage::on_import_clicked() {
    {
        LanternoxMessageDialog info(parent_window(), Gtk::DIALOG_DESTROY_WITH_PARENT, Gtk::MESSAGE_INFO,
                                    Gtk::BUTTONS_OK,
                                    _("To import, select a folder containing all the files that were created when "
                                      "exporting the font.\nIMPORTANT: All image files must be indexed PNGs and use "
                                      "the same palette!"));
        info.set_title(_("Import Font"));
        info.run();
    }
    const auto chosen = choose_path({.title = _("Import font from folder..."),
                                     .action = ChooseAction::SELECT_FOLDER,
                                     .parent = parent_window(),
                                     .accept_label = _("_Open"),
                                     .cancel_label = _("_Cancel")});
    if (!chosen) return;

    nb_entries_import->set_increments(1, 10);
    // The range is set before the value, so the font's entry count is clamped into 1..9999. A font
    // with no entries proposes 1.
    nb_entries_import->set_range(1, GRAPHIC_FONT_MAX_IMPORT - 1);
    nb_entries_import->set_value(static_cast<double>(font->get_nb_entries()));
    if (Gtk::Window* parent = parent_window()) {
        dialog_import->set_attached_to(*parent);
        dialog_import->set_transient_for(*parent);
    }
    const int response = dialog_import->run();
    dialog_import->hide();
    if (response != Gtk::RESPONSE_OK) return;
    // update commits any text still being typed in the field before the value is read.
    nb_entries_import->update();
    import_from(*chosen, static_cast<size_t>(nb_entries_import->get_value_as_int()));
}

void LxMiscGraphicsGraphicFontPage::import_from(const fs::path& folder, size_t count) {
    try {
        // Each slot starts empty, and a file missing for an index leaves its slot empty.
        std::vector<std::optional<lximage::Image>> images(count);
        bool any_found = false;
        for (size_t i = 0; i < count; ++i) {
            const fs::path file = folder / graphic_font_file_name(i);
            if (!fs::exists(file)) continue;
            images[i] = lximage::Image::read_png_file(file);
            any_found = true;
        }
        // A missing file is an empty entry; a folder without any of them (an empty folder, one
        // exported from something else) would empty the whole font.
        if (!any_found) {
            // From the dialog, count is at least 1, so count - 1 names the last file probed. A
            // count of 3 reports 0000.png to 0002.png.
            throw lanternox_files::UserValueError(
                f("The folder holds none of the font's images ({first} to {last}).",
                  fmt::arg("first", graphic_font_file_name(0)), fmt::arg("last", graphic_font_file_name(count - 1))));
        }
        // The library checks every image before it replaces anything.
        font->set_entries(images);
        // The font is marked only when set_entries returned normally.
        module.mark_font_as_modified(*description);
    } catch (const std::exception&) {
        display_import_failure(_("Error importing font."));
    }
    // The page is reset after success or failure, so the index range always matches the font.
    reset();
}

}  // namespace lanternox::misc_graphics
