/*
 * Shows one trap or item icon of an icon container at a chosen entry and palette, magnified, and
 * exports it to or imports it from a PNG file. The constructor fetches the container from the
 * module, finds the widgets and calls init_sprites. It then wires the two spin buttons, the
 * drawing area and the buttons. init_sprites sets the spin ranges and calls switch_entry, which
 * reads both numbers through clamped, renders the surface and switches the stack between its
 * "icon" and "empty" children. The updating flag stops text the page writes itself from running
 * switch_entry again. Dialogs and file choices all go through the replaceable
 * TrpItmImgInteraction, and an import replaces img only when it succeeds.
 */
#include "lanternox/module/dungeon_graphics/widget/trp_itm_img_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/stack.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include <charconv>
#include <stdexcept>

#include "image/image.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/file_filters.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/core/ui/choose_path.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/dungeon_graphics/module.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/module/dungeon_graphics/widget/whole_page.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/core/paths.h"
#include "lanternox_files/dungeon_bin/img_icons.h"
#include "lanternox_files/tiled_image/tiled_image.h"

namespace lanternox::dungeon_graphics {

using lanternox_files::_;
using lanternox_files::ImgIcons;
using lanternox_files::ImgType;

namespace {

// The palettes of the icons with every colour made unique, as the library does it for tiles.
std::vector<std::vector<lximage::Rgba>> icons_unique_palettes(const std::vector<std::vector<lximage::Rgba>>& palettes) {
    // Each colour becomes three flat r, g, b values; alpha is left out here and restored from the
    // input below.
    std::vector<lanternox_files::Palette> flat;
    for (const auto& palette : palettes) {
        lanternox_files::Palette values;
        for (const auto& colour : palette) {
            values.push_back(colour.r);
            values.push_back(colour.g);
            values.push_back(colour.b);
        }
        flat.push_back(std::move(values));
    }
    flat = lanternox_files::make_palette_colors_unique(flat);
    std::vector<std::vector<lximage::Rgba>> result(palettes.size());
    // The loop stops at the shorter of the two lists; colour c of palette p is read back from
    // values 3c to 3c+2, so colour 2 comes from values 6, 7 and 8, with its old alpha.
    for (size_t p = 0; p < palettes.size() && p < flat.size(); ++p) {
        for (size_t c = 0; c < palettes[p].size(); ++c) {
            result[p].push_back({flat[p][c * 3], flat[p][c * 3 + 1], flat[p][c * 3 + 2], palettes[p][c].a});
        }
    }
    return result;
}

std::shared_ptr<ImgIcons> icons_copy(const ImgIcons& icons) {
    // If the clone is not an ImgIcons, dynamic_cast gives null and the returned pointer is empty.
    return std::shared_ptr<ImgIcons>(dynamic_cast<ImgIcons*>(icons.clone().release()));
}

}  // namespace

void TrpItmImgInteraction::show_export_info(const std::string& text, const std::string& title) {
    // Modal, over the main window when there is one; run blocks until the user answers.
    LanternoxMessageDialog box(main_window_or_null(), Gtk::DIALOG_MODAL | Gtk::DIALOG_DESTROY_WITH_PARENT,
                               Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, text, {.title = title});
    box.run();
}

std::optional<std::string> TrpItmImgInteraction::choose_export_file(const std::string& title) {
    const auto chosen = choose_path({.title = title,
                                     .action = ChooseAction::SAVE,
                                     .parent = main_window_or_null(),
                                     .accept_label = _("_Save"),
                                     .cancel_label = _("_Cancel")});
    // A cancelled chooser gives nothing, which the callers treat as stopping.
    if (!chosen) return std::nullopt;
    return chosen->string();
}

std::optional<std::string> TrpItmImgInteraction::choose_import_file(const std::string& title) {
    // Offers the PNG filter, matching what on_import_clicked reads.
    const auto chosen = choose_path({.title = title,
                                     .action = ChooseAction::OPEN,
                                     .filters = {add_dialog_png_filter},
                                     .parent = main_window_or_null(),
                                     .accept_label = _("_Open"),
                                     .cancel_label = _("_Cancel")});
    if (!chosen) return std::nullopt;
    return chosen->string();
}

int TrpItmImgInteraction::run(Gtk::Dialog& dialog) {
    // Without a main window the dialog runs unattached.
    if (Gtk::Window* main_window = main_window_or_null()) {
        dialog.set_attached_to(*main_window);
        dialog.set_transient_for(*main_window);
    }
    const int response = dialog.run();
    // Hidden rather than destroyed, so the same builder dialog can run again on the next import;
    // the page's destructor destroys it.
    dialog.hide();
    return response;
}

void TrpItmImgInteraction::show_error(std::exception_ptr error, const std::string& text, const std::string& title) {
    // display_failure takes the title before the text, so the two swap places here.
    display_failure(error, title, text);
}

LxDungeonGraphicsTrpItmImgPage* LxDungeonGraphicsTrpItmImgPage::create(DungeonGraphicsModule& module,
                                                                       const ItemData& item_data) {
    // Static, so the template is loaded once and reused for every page.
    static const LocalePatchedGtkTemplate page_template("widget/dungeon_graphics/trp_itm_img.ui");
    return built_or_thrown(page_template.instantiate<LxDungeonGraphicsTrpItmImgPage>(module, item_data));
}

LxDungeonGraphicsTrpItmImgPage::LxDungeonGraphicsTrpItmImgPage(BaseObjectType* cobject,
                                                               const Glib::RefPtr<Gtk::Builder>& builder,
                                                               DungeonGraphicsModule& module_,
                                                               const ItemData& item_data)
    : Gtk::Box(cobject),
      module(module_),
      img_type(static_cast<ImgType>(item_data.as_int())),
      interaction(std::make_unique<TrpItmImgInteraction>()) {
    build_whole([&] {
        // Anything the module gives for this type that is not an ImgIcons makes construction fail.
        img = std::dynamic_pointer_cast<ImgIcons>(module.get_icons(img_type));
        if (!img) throw std::logic_error("The icon member is no icon container.");
        icons_name = builder_get_assert<Gtk::Label>(builder, "icons_name");
        entry_id = builder_get_assert<Gtk::SpinButton>(builder, "entry_id");
        palette_id = builder_get_assert<Gtk::SpinButton>(builder, "palette_id");
        icon_stack = builder_get_assert<Gtk::Stack>(builder, "icon_stack");
        icon_draw = builder_get_assert<Gtk::DrawingArea>(builder, "icon_draw");
        dialog_import = builder_get_assert<Gtk::Dialog>(builder, "dialog_import");
        import_palette = builder_get_assert<Gtk::Switch>(builder, "import_palette");
        import_new = builder_get_assert<Gtk::Switch>(builder, "import_new");
        export_button = builder_get_assert<Gtk::Button>(builder, "btn_export");
        // ITM is titled Items; every other type is titled Traps.
        icons_name->set_text(img_type == ImgType::ITM ? _("Items") : _("Traps"));

        // Runs before the handlers below are connected, so the text it sets here reaches no
        // handler.
        init_sprites(0, 0);
        icon_draw->signal_draw().connect(sigc::mem_fun(*this, &LxDungeonGraphicsTrpItmImgPage::draw_icon));
        entry_id->signal_changed().connect([this] { on_number_changed(*entry_id); });
        palette_id->signal_changed().connect([this] { on_number_changed(*palette_id); });
        export_button->signal_clicked().connect(sigc::mem_fun(*this, &LxDungeonGraphicsTrpItmImgPage::on_export_clicked));
        auto* button = builder_get_assert<Gtk::Button>(builder, "btn_import");
        button->signal_clicked().connect(sigc::mem_fun(*this, &LxDungeonGraphicsTrpItmImgPage::on_import_clicked));
    });
}

LxDungeonGraphicsTrpItmImgPage::~LxDungeonGraphicsTrpItmImgPage() {
    // The import dialog is a separate window from the builder, not inside the page, so the page
    // destroys it itself.
    safe_destroy(dialog_import);
    dialog_import = nullptr;
}

bool LxDungeonGraphicsTrpItmImgPage::shows_empty_label() const {
    // True when switch_entry last found no image to show.
    return icon_stack->get_visible_child_name() == "empty";
}

void LxDungeonGraphicsTrpItmImgPage::init_sprites(size_t entry, size_t palette) {
    // set_text fires changed; with updating set, on_number_changed ignores both writes, and
    // switch_entry runs just once after both fields are set.
    updating = true;
    auto setup = [](Gtk::SpinButton& spin, size_t value, size_t count) {
        spin.set_increments(1, 1);
        // With 5 entries the range is 0 to 4, and a wanted value of 7 is written as 4; with none,
        // both the range and the text are 0.
        spin.set_range(0, count == 0 ? 0 : static_cast<double>(count - 1));
        spin.set_text(std::to_string(count == 0 ? 0 : std::min(value, count - 1)));
    };
    setup(*entry_id, entry, img->sprites.size());
    setup(*palette_id, palette, img->palettes.size());
    updating = false;
    switch_entry();
}

std::optional<size_t> LxDungeonGraphicsTrpItmImgPage::clamped(Gtk::SpinButton& spin, size_t count) {
    // An empty list has no valid number, so the caller shows the empty child.
    if (count == 0) return std::nullopt;
    const std::string text = spin.get_text().raw();
    long long value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first != last && *first == ' ') ++first;
    while (last != first && last[-1] == ' ') --last;
    // Spaces around the number are ignored, but any other extra character counts as a parse
    // failure.
    const auto [end, error] = std::from_chars(first, last, value);
    // With 5 entries, "abc" or "-99999999999999999999" reads as 0, while "99999999999999999999"
    // reads as 5 and is clamped to 4 just below.
    if (error != std::errc() || end != last) value = error == std::errc::result_out_of_range && *first != '-'
                                                         ? static_cast<long long>(count)
                                                         : 0;
    if (value < 0) value = 0;
    // Compared as unsigned to match count; negatives were already raised to 0 above.
    if (static_cast<unsigned long long>(value) >= count) value = static_cast<long long>(count - 1);
    const std::string written = std::to_string(value);
    // An emptied field (as while its text is replaced) reads as 0 but is left empty, so that
    // what is typed next is not put behind a 0.
    if (written != text && first != last) {
        updating = true;
        spin.set_text(written);
        updating = false;
    }
    return static_cast<size_t>(value);
}

void LxDungeonGraphicsTrpItmImgPage::on_number_changed(Gtk::SpinButton&) {
    // Skips the changes made while the page writes the fields itself.
    if (updating) return;
    switch_entry();
}

void LxDungeonGraphicsTrpItmImgPage::switch_entry() {
    // Each index is empty when its list has no members.
    image_idx = clamped(*entry_id, img->sprites.size());
    palette_idx = clamped(*palette_id, img->palettes.size());
    std::optional<lximage::Image> image;
    // to_image may also give nothing, for instance for an empty entry; the empty child is shown
    // then.
    if (image_idx && palette_idx) image = img->to_image(*image_idx, *palette_idx);
    if (image) {
        // A w by h icon becomes a surface of w times IMAGE_ZOOM by h times IMAGE_ZOOM, painted
        // with nearest filtering so each pixel stays a sharp square.
        const auto small = image_to_cairo_surface(image->to_rgba());
        surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, small->get_width() * IMAGE_ZOOM,
                                              small->get_height() * IMAGE_ZOOM);
        auto ctx = Cairo::Context::create(surface);
        ctx->scale(IMAGE_ZOOM, IMAGE_ZOOM);
        ctx->set_source(small, 0, 0);
        ctx->get_source_for_surface()->set_filter(Cairo::FILTER_NEAREST);
        ctx->paint();
        icon_stack->set_visible_child("icon");
    } else {
        // A 1 by 1 surface keeps surface set, and so shrinks the area's size request below.
        surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1, 1);
        icon_stack->set_visible_child("empty");
    }
    // An empty entry has no image to export.
    export_button->set_sensitive(image.has_value());
    // The area asks for the surface's size; a resize also redraws it.
    icon_draw->set_size_request(surface->get_width(), surface->get_height());
    icon_draw->queue_draw();
}

bool LxDungeonGraphicsTrpItmImgPage::draw_icon(const Cairo::RefPtr<Cairo::Context>& ctx) {
    // Nothing is painted before the first switch_entry; returning true ends the draw handling
    // either way.
    if (!surface) return true;
    ctx->set_source(surface, 0, 0);
    ctx->get_source_for_surface()->set_filter(Cairo::FILTER_NEAREST);
    ctx->paint();
    return true;
}

void LxDungeonGraphicsTrpItmImgPage::on_export_clicked() {
    // Needs both numbers and a non-empty sprite; image_idx is already clamped, so at finds it.
    if (!image_idx || !palette_idx || img->sprites.at(*image_idx).empty()) return;
    // The file gets palettes of unique colours (an image editor finds each colour by its value);
    // the container keeps its own.
    auto copy = icons_copy(*img);
    // Only the copy's palettes change, so img keeps its own colours.
    copy->palettes = icons_unique_palettes(img->palettes);
    interaction->show_export_info(_("This will export the currently selected image with the currently selected "
                                    "palette. The image file itself contains all palettes, you can choose to "
                                    "import the edited palettes on import."),
                                  _("Export Images"));
    const auto chosen = interaction->choose_export_file(_("Export current image to folder..."));
    // A cancelled or empty path exports nothing.
    if (!chosen || chosen->empty()) return;
    try {
        // A missing ".png" is appended; a failing write lands in the catch below and is shown as
        // an error.
        copy->to_image(*image_idx, *palette_idx)->save_png(lanternox_files::add_extension_if_missing(*chosen, "png"));
    } catch (const std::exception& error) {
        interaction->show_error(std::current_exception(), error.what(), _("Error exporting the image."));
    }
}

void LxDungeonGraphicsTrpItmImgPage::on_import_clicked() {
    const auto chosen = interaction->choose_import_file(_("Import image..."));
    if (!chosen) return;
    // The file is chosen first, then the options dialog; any answer but OK cancels.
    if (interaction->run(*dialog_import) != Gtk::RESPONSE_OK || chosen->empty()) return;
    const bool with_palette = import_palette->get_active();
    const bool as_new = import_new->get_active();
    // With no current entry, a replacing import goes to entry 0.
    const size_t current = image_idx.value_or(0);
    // A new entry goes after the last one: with 10 entries it becomes entry 10.
    size_t target = as_new ? img->sprites.size() : current;
    const size_t palette = palette_idx.value_or(0);
    try {
        // A file that is no PNG is refused here like any other wrong image.
        const lximage::Image image = lximage::Image::read_png_file(*chosen);
        // A copy takes the import: a failure leaves the container, and its number of entries, as
        // they were.
        auto copy = icons_copy(*img);
        // The new empty entry is appended, so target is its index.
        if (as_new) copy->sprites.emplace_back();
        copy->from_image(target, image, with_palette);
        // Only after from_image succeeds does the copy become img and get reported to the module;
        // the project's sprite provider, if any, is then reset.
        img = copy;
        module.mark_icons_as_modified(img_type, img);
        if (auto provider = module.get_project().get_sprite_provider()) provider->reset();
    } catch (const std::exception& error) {
        interaction->show_error(std::current_exception(), error.what(), "Error importing sprite.");
        // On failure the view returns to the entry that was shown before.
        target = current;
    }
    // Sets the spin ranges again, since an import may have added an entry, then shows target with
    // the old palette.
    init_sprites(target, palette);
}

}  // namespace lanternox::dungeon_graphics
