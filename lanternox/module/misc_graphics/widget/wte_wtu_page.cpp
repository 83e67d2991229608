/*
 * Edits one Wte texture and, when the row names one, its Wtu rectangle table. The constructor
 * resolves both from the module, either from the dungeon bin or as separate files, and fills a
 * four-column list store from the table. The texture is rendered for the chosen palette variant
 * into a Cairo surface, and the rows selected in the list are outlined on it. Cell edits, added
 * rows and removed rows all rebuild the table from the list and mark texture and table modified
 * together. The loading flag stops re-rendering while the page itself changes the variant field or
 * the list. Import replaces the texture from a PNG through a settings dialog, and export writes
 * the current variant, or the palette, as a PNG.
 */
#include "lanternox/module/misc_graphics/widget/wte_wtu_page.h"

#include <gtk/gtk.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/filechooserbutton.h>
#include <gtkmm/infobar.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/stack.h>
#include <gtkmm/toolbutton.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/file_filters.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/core/ui/choose_path.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/module/dungeon_graphics/widget/whole_page.h"
#include "lanternox/module/misc_graphics/module.h"
#include "lanternox/module/misc_graphics/widget/held_spin_button.h"
#include "lanternox/module/misc_graphics/widget/page_helpers.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/core/paths.h"
#include "lanternox_files/wte/wte.h"
#include "lanternox_files/wte/wtu.h"

namespace lanternox::misc_graphics {

using lanternox_files::_;

namespace {

// Column order of the list store and of the renderer names is x, y, width, height; cell_handlers
// and regenerate_table use the same indices.
constexpr int WTU_COLUMNS = 4;
constexpr const char* WTU_CELL_RENDERERS[WTU_COLUMNS] = {"wtu_x", "wtu_y", "wtu_width", "wtu_height"};

}  // namespace

LxMiscGraphicsWteWtuPage* LxMiscGraphicsWteWtuPage::create(MiscGraphicsModule& module, const ItemData& item_data) {
    // The template is loaded on the first call and reused by every later page.
    static const LocalePatchedGtkTemplate page_template("widget/misc_graphics/wte_wtu.ui");
    return built_or_thrown(page_template.instantiate<LxMiscGraphicsWteWtuPage>(module, item_data));
}

LxMiscGraphicsWteWtuPage::LxMiscGraphicsWteWtuPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                                   MiscGraphicsModule& module_, const ItemData& item_data)
    : Gtk::Box(cobject), module(module_), description(item_data.record<WteOpenDescription>()) {
    build_whole([&] {
        wte_palette_variant = builder_get_assert<Gtk::SpinButton>(builder, "wte_palette_variant");
        lbl_canvas_size = builder_get_assert<Gtk::Label>(builder, "lbl_canvas_size");
        lbl_image_type = builder_get_assert<Gtk::Label>(builder, "lbl_image_type");
        info_palette_only = builder_get_assert<Gtk::InfoBar>(builder, "info_palette_only");
        info_image_only = builder_get_assert<Gtk::InfoBar>(builder, "info_image_only");
        wtu_stack = builder_get_assert<Gtk::Stack>(builder, "wtu_stack");
        wtu_tree = builder_get_assert<Gtk::TreeView>(builder, "wtu_tree");
        draw = builder_get_assert<Gtk::DrawingArea>(builder, "draw");
        dialog_import_settings = builder_get_assert<Gtk::Dialog>(builder, "dialog_import_settings");
        image_path_setting = builder_get_assert<Gtk::FileChooserButton>(builder, "image_path_setting");
        image_type_setting = builder_get_assert<Gtk::ComboBox>(builder, "image_type_setting");
        chk_discard_palette = builder_get_assert<Gtk::CheckButton>(builder, "chk_discard_palette");
        wtu_store = builder_get_assert<Gtk::ListStore>(builder, "wtu_store");
        image_type_store = builder_get_assert<Gtk::ListStore>(builder, "image_type_store");
        auto* import_button = builder_get_assert<Gtk::ToolButton>(builder, "import");
        auto* export_button = builder_get_assert<Gtk::ToolButton>(builder, "export");
        auto* add_button = builder_get_assert<Gtk::Button>(builder, "btn_add");
        auto* remove_button = builder_get_assert<Gtk::Button>(builder, "btn_remove");
        auto* clear_button = builder_get_assert<Gtk::Button>(builder, "image_path_clear");

        // Without a description there is no file to resolve, so construction fails.
        if (!description) throw std::invalid_argument("The texture page needs the row's texture.");
        if (description->in_dungeon_bin) {
            // Dungeon-bin files come back as a general file type and are cast; a file of another
            // type gives null, which the checks below turn into an error.
            wte =
                std::dynamic_pointer_cast<lanternox_files::Wte>(module.get_dungeon_bin_file(description->wte_filename));
            if (description->wtu_filename) {
                wtu = std::dynamic_pointer_cast<lanternox_files::Wtu>(
                    module.get_dungeon_bin_file(*description->wtu_filename));
            }
        } else {
            wte = module.get_wte(description->wte_filename);
            if (description->wtu_filename) wtu = module.get_wtu(*description->wtu_filename);
        }
        if (!wte) throw lanternox_files::Error(description->wte_filename + " is no texture.");
        if (description->wtu_filename && !wtu)
            throw lanternox_files::Error(*description->wtu_filename + " is no rectangle table.");

        // The editor is shown only when a table exists; without one, add_entry, remove_selected
        // and regenerate_table return at once.
        if (wtu) {
            wtu_stack->set_visible_child("wtu_editor");
            for (const auto& entry : wtu->entries) {
                auto row = *wtu_store->append();
                const uint16_t values[WTU_COLUMNS] = {entry.x, entry.y, entry.width, entry.height};
                // Values are stored as text, with column c holding values[c].
                for (int c = 0; c < WTU_COLUMNS; ++c) row.set_value(c, Glib::ustring(std::to_string(values[c])));
            }
        } else {
            wtu_stack->set_visible_child("no_wtu_label");
        }
        for (int c = 0; c < WTU_COLUMNS; ++c) {
            // Handlers are kept in cell_handlers so that edit_cell can run the same path as an
            // edit in the tree view.
            cell_handlers[static_cast<size_t>(c)] =
                catch_overflow<u16>([this, c](const Glib::ustring& path, const Glib::ustring& text) {
                    // Text that u16 does not read as a value leaves the cell as it was. A valid
                    // value is written back as std::to_string of the parsed number, and the whole
                    // table is rebuilt.
                    const std::optional<uint16_t> value = u16::from_text(text.raw());
                    if (!value) return;
                    const auto iter = wtu_store->get_iter(path);
                    if (!iter) return;
                    iter->set_value(c, Glib::ustring(std::to_string(*value)));
                    regenerate_table();
                });
            auto renderer = builder_get_assert<Gtk::CellRendererText>(builder, WTU_CELL_RENDERERS[c]);
            renderer->signal_edited().connect(cell_handlers[static_cast<size_t>(c)]);
        }

        // Typed variant numbers are clamped to the range that show_texture_info sets next.
        hold_spin_button_to_range(*wte_palette_variant);
        // show_texture_info sets the variant range and value before render reads them. The signals
        // are connected only afterwards, so this first setup does not fire on_variant_changed.
        show_texture_info();
        render();

        draw->signal_draw().connect(sigc::mem_fun(*this, &LxMiscGraphicsWteWtuPage::on_draw_area_draw));
        wte_palette_variant->signal_value_changed().connect(sigc::mem_fun(*this, &LxMiscGraphicsWteWtuPage::on_variant_changed));
        wtu_tree->get_selection()->signal_changed().connect([this] {
            // Selection changes redraw so that the outlines follow the selection; this is skipped
            // while remove_selected erases rows.
            if (!loading) render();
        });
        add_button->signal_clicked().connect(sigc::mem_fun(*this, &LxMiscGraphicsWteWtuPage::add_entry));
        remove_button->signal_clicked().connect(sigc::mem_fun(*this, &LxMiscGraphicsWteWtuPage::remove_selected));
        clear_button->signal_clicked().connect([this] { image_path_setting->unselect_all(); });
        import_button->signal_clicked().connect(sigc::mem_fun(*this, &LxMiscGraphicsWteWtuPage::on_import_clicked));
        export_button->signal_clicked().connect(sigc::mem_fun(*this, &LxMiscGraphicsWteWtuPage::on_export_clicked));
    });
}

LxMiscGraphicsWteWtuPage::~LxMiscGraphicsWteWtuPage() {
    safe_destroy(dialog_import_settings);
    dialog_import_settings = nullptr;
}

Gtk::Window* LxMiscGraphicsWteWtuPage::parent_window() {
    return page_window(*this);
}

// The warnings, the size and type labels, and the variant field back at 0 over the texture's
// variants.
void LxMiscGraphicsWteWtuPage::show_texture_info() {
    // Each bar is revealed when the texture lacks that part: a texture without an image shows the
    // palette-only bar, and one without a palette shows the image-only bar.
    gtk_info_bar_set_revealed(info_palette_only->gobj(), !wte->has_image());
    gtk_info_bar_set_revealed(info_image_only->gobj(), !wte->has_palette());
    // loading is saved and restored rather than cleared, so a caller that already set it keeps it.
    // While it is set, set_range and set_value do not re-render.
    const bool was_loading = loading;
    loading = true;
    const size_t variants = wte->nb_palette_variants();
    wte_palette_variant->set_increments(1, 1);
    // Three variants give the range 0 to 2; with none, the range collapses to 0 to 0.
    wte_palette_variant->set_range(0, variants > 0 ? static_cast<double>(variants - 1) : 0);
    wte_palette_variant->set_value(0);
    loading = was_loading;
    std::string size = std::to_string(wte->width) + "x" + std::to_string(wte->height);
    if (wte->has_image()) {
        const auto [actual_width, actual_height] = wte->actual_dimensions();
        size += " [" + std::to_string(actual_width) + "x" + std::to_string(actual_height) + "]";
    } else {
        size += _(" [No image data]");
    }
    lbl_canvas_size->set_text(size);
    lbl_image_type->set_text(_(wte->image_type().explanation));
}

void LxMiscGraphicsWteWtuPage::on_variant_changed() {
    if (!loading) render();
}

void LxMiscGraphicsWteWtuPage::render() {
    const size_t variants = wte->nb_palette_variants();
    // The value is clamped again here: a negative value becomes 0, and one past the last variant
    // becomes the last, so 5 with 3 variants renders variant 2.
    const auto chosen = static_cast<size_t>(std::max(0, wte_palette_variant->get_value_as_int()));
    const size_t variant = variants > 0 ? std::min(chosen, variants - 1) : 0;
    surface = image_to_cairo_surface(wte->to_image_canvas(variant).to_rgba());
    // The drawing area is sized to the rendered canvas, so all of it can be shown.
    draw->set_size_request(surface->get_width(), surface->get_height());
    draw->queue_draw();
}

std::vector<std::array<int, 4>> LxMiscGraphicsWteWtuPage::outline_rectangles() const {
    std::vector<std::array<int, 4>> out;
    if (!wtu) return out;
    for (const auto& path : wtu_tree->get_selection()->get_selected_rows()) {
        // The first index of a path is the row number; rows without a matching table entry are
        // skipped. regenerate_table keeps the entries in list order, so row n reads entry n.
        if (path.empty() || path[0] < 0 || static_cast<size_t>(path[0]) >= wtu->entries.size()) continue;
        const auto& entry = wtu->entries[static_cast<size_t>(path[0])];
        out.push_back({entry.x, entry.y, entry.width, entry.height});
    }
    return out;
}

bool LxMiscGraphicsWteWtuPage::on_draw_area_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    paint_surface_nearest(context, surface);
    for (const auto& [x, y, width, height] : outline_rectangles()) {
        // The same path is stroked twice, first with a 4-pixel white line and then with a 2-pixel
        // black line on top, so the outline stays visible on both dark and light pixels.
        context->rectangle(x, y, width, height);
        context->set_source_rgb(1, 1, 1);
        context->set_line_width(4);
        context->stroke_preserve();
        context->set_source_rgb(0, 0, 0);
        context->set_line_width(2);
        context->stroke();
    }
    return true;
}

void LxMiscGraphicsWteWtuPage::edit_cell(const std::string& path, int column, const std::string& text) {
    // Columns outside 0 to 3 are ignored; any other edit goes through the same handler as an edit
    // in the tree view.
    if (column < 0 || column >= WTU_COLUMNS) return;
    cell_handlers[static_cast<size_t>(column)](path, text);
}

// The table's entries become the list's rows, in list order.
void LxMiscGraphicsWteWtuPage::regenerate_table() {
    if (!wtu) return;
    std::vector<lanternox_files::WtuEntry> entries;
    for (const auto& row : wtu_store->children()) {
        uint16_t values[WTU_COLUMNS] = {};
        for (int c = 0; c < WTU_COLUMNS; ++c) {
            Glib::ustring text;
            row.get_value(c, text);
            // The list holds only numbers that were checked on entry.
            values[c] = u16::from_text(text.raw()).value_or(0);
        }
        entries.push_back({values[0], values[1], values[2], values[3]});
    }
    // The whole entry list is replaced, so the table always matches the list's current rows and
    // order.
    wtu->entries = std::move(entries);
    // Texture and table are marked together, since the module takes both.
    module.mark_wte_as_modified(*description, wte, wtu);
}

void LxMiscGraphicsWteWtuPage::add_entry() {
    if (!wtu) return;
    auto row = *wtu_store->append();
    // New rows start as "0" in every column, which parses back as 0.
    for (int c = 0; c < WTU_COLUMNS; ++c) row.set_value(c, Glib::ustring("0"));
    regenerate_table();
}

void LxMiscGraphicsWteWtuPage::remove_selected() {
    if (!wtu) return;
    std::vector<int> indices;
    // Only the first index of each path, the row number, is kept.
    for (const auto& path : wtu_tree->get_selection()->get_selected_rows()) {
        if (!path.empty()) indices.push_back(path[0]);
    }
    // Rows are erased from the highest index down; erasing row 1 before row 3 would shift row 3 to
    // position 2 and remove the wrong row.
    std::sort(indices.rbegin(), indices.rend());
    // loading keeps the selection handler from rendering once per erased row; render runs once at
    // the end instead.
    loading = true;
    for (const int index : indices) {
        if (const auto iter = wtu_store->get_iter(Gtk::TreePath(std::to_string(index)))) wtu_store->erase(iter);
    }
    loading = false;
    regenerate_table();
    render();
}

void LxMiscGraphicsWteWtuPage::on_export_clicked() {
    const auto chosen = choose_path({.title = _("Export image as PNG..."),
                                     .action = ChooseAction::SAVE,
                                     .filters = {add_dialog_png_filter},
                                     .parent = parent_window(),
                                     .accept_label = _("_Save"),
                                     .cancel_label = _("_Cancel")});
    // The path is passed on as text; export_to adds ".png" when it is missing.
    if (chosen) export_to(chosen->string());
}

void LxMiscGraphicsWteWtuPage::export_to(const std::string& file_name) {
    try {
        // With image data, the chosen variant is drawn as a canvas; without it, the palette image
        // is exported.
        const lximage::Image image =
            wte->has_image()
                ? wte->to_image_canvas(static_cast<size_t>(std::max(0, wte_palette_variant->get_value_as_int())))
                : wte->to_image_palette();
        image.save_png(lanternox_files::add_extension_if_missing(file_name, "png"));
    } catch (const std::exception&) {
        display_failure(std::current_exception(), _("Error exporting the image."));
    }
}

void LxMiscGraphicsWteWtuPage::on_import_clicked() {
    // The dialog is reset on each opening: no file chosen, the type list refilled with the
    // texture's current type preselected, and discard palette checked when the texture has no
    // palette.
    image_path_setting->unselect_all();
    image_type_store->clear();
    for (const auto& type : lanternox_files::WteImageType::members()) {
        const auto iter = image_type_store->append();
        iter->set_value(0, type.value);
        iter->set_value(1, Glib::ustring(_(type.explanation)));
        if (type == wte->image_type()) image_type_setting->set_active(iter);
    }
    chk_discard_palette->set_active(!wte->has_palette());
    // The dialog is attached only when the page has a window.
    if (Gtk::Window* parent = parent_window()) {
        dialog_import_settings->set_attached_to(*parent);
        dialog_import_settings->set_transient_for(*parent);
    }
    const int response = dialog_import_settings->run();
    // run returns on any response; hiding the dialog lets it be run again on the next import.
    dialog_import_settings->hide();
    if (response != Gtk::RESPONSE_OK) return;
    const std::string file_name = image_path_setting->get_filename();
    const auto active = image_type_setting->get_active();
    // With no file or no type chosen, the import ends without a message.
    if (file_name.empty() || !active) return;
    int value = 0;
    // Column 0 holds the type's value, which of_value turns back into a type.
    active->get_value(0, value);
    import_from(file_name, lanternox_files::WteImageType::of_value(value), chk_discard_palette->get_active());
}

void LxMiscGraphicsWteWtuPage::import_from(const std::filesystem::path& file_name,
                                           const lanternox_files::WteImageType& type, bool discard_palette) {
    std::optional<lximage::Image> image;
    try {
        image = lximage::Image::read_png_file(file_name);
    } catch (const std::exception&) {
        display_failure(std::current_exception(), _("Filename not specified."));
        return;
    }
    // The library refuses before it changes anything: a refused image leaves the texture and its
    // table as they were, and unmarked.
    try {
        wte->from_image(*image, type, discard_palette);
    } catch (const lanternox_files::WteColourIndexError&) {
        display_failure(std::current_exception(), _("Too many colours for the image type."));
        return;
    } catch (const lanternox_files::UserValueError&) {
        display_failure(std::current_exception(), _("Imported image size too big."));
        return;
    } catch (const lanternox_files::NotIndexedImageError&) {
        display_import_failure(_("Not an indexed image."));
        return;
    }
    after_import();
}

void LxMiscGraphicsWteWtuPage::after_import() {
    // The table carries the texture's mode; it is the model stored and marked just below.
    if (wtu) wtu->image_mode = wte->get_mode();
    module.mark_wte_as_modified(*description, wte, wtu);
    // show_texture_info resets the variant to 0 while loading is set, so the new texture is
    // rendered once, by the render call that follows.
    show_texture_info();
    render();
}

}  // namespace lanternox::misc_graphics
