/*
 * Edits a character-table font: a combo box picks a table, the table's image is drawn zoomed, and
 * a tree view lists that table's entries with one text column per property of the font kind. The
 * entries vector and the entry_store rows share one index order, which set_cell, marker_rectangles
 * and remove_selected all rely on. refresh_tables re-renders every table from the font, and
 * show_table reloads the list and picture for the chosen table. The loading flag stops combo-box
 * and selection signals from re-entering these while they rebuild the widgets. Edits, additions,
 * removals and successful imports mark the font modified in the module; export and import go
 * through a folder of one XML file plus one PNG per table.
 */
#include "lanternox/module/misc_graphics/widget/font_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/liststore.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/toolbutton.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <exception>
#include <fstream>
#include <stdexcept>

#include <pugixml.hpp>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/ui/checked_int.h"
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
#include "lanternox_files/font/font.h"

namespace lanternox::misc_graphics {

using lanternox_files::_;
namespace fs = std::filesystem;

namespace {

// The same factor scales both the table image and the marker rectangles, so the markers line up
// with the enlarged glyphs.
constexpr int FONT_IMAGE_ZOOM = 2;
constexpr const char* FONT_TABLES_XML = "char_tables.xml";

// Maps a property key to its column title. An unknown key is shown as the key itself.
std::string font_column_title(const std::string& key) {
    if (key == "char") return _("Char ID");
    if (key == "width") return _("Width");
    if (key == "bprow") return _("Bytes per row");
    if (key == "cat") return _("Category");
    if (key == "padding") return _("Padding");
    return key;
}

// Table 3 becomes folder/table-3.png with no zero padding. Both read_font_folder and export_to
// build names here, so the two always agree.
fs::path font_table_file(const fs::path& folder, int id) {
    return folder / ("table-" + std::to_string(id) + ".png");
}

}  // namespace

lanternox_files::FontXml read_font_folder(const fs::path& folder) {
    lanternox_files::FontXml read;
    const fs::path xml_file = folder / FONT_TABLES_XML;
    // A parse failure throws UserValueError carrying pugixml's description. No table image is read
    // in that case.
    const pugi::xml_parse_result parsed = read.document->load_file(xml_file.c_str());
    if (!parsed) {
        throw lanternox_files::UserValueError(xml_file.string() + " could not be read: " + parsed.description());
    }
    // Every possible table id is probed. A missing PNG just leaves that id out of the map, while
    // an existing PNG that fails to open throws.
    for (int id = 0; id < lanternox_files::FONT_CHARS_PER_TABLE; ++id) {
        const fs::path file = font_table_file(folder, id);
        if (fs::exists(file)) read.tables.emplace(static_cast<uint8_t>(id), lximage::Image::read_png_file(file));
    }
    return read;
}

LxMiscGraphicsFontPage* LxMiscGraphicsFontPage::create(MiscGraphicsModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/misc_graphics/font.ui");
    return built_or_thrown(page_template.instantiate<LxMiscGraphicsFontPage>(module, item_data));
}

LxMiscGraphicsFontPage::LxMiscGraphicsFontPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                               MiscGraphicsModule& module_, const ItemData& item_data)
    : Gtk::Box(cobject), module(module_), description(item_data.record<FontOpenDescription>()) {
    build_whole([&] {
        cb_table_select = builder_get_assert<Gtk::ComboBox>(builder, "cb_table_select");
        entry_tree = builder_get_assert<Gtk::TreeView>(builder, "entry_tree");
        draw = builder_get_assert<Gtk::DrawingArea>(builder, "draw");
        dialog_choose_char = builder_get_assert<Gtk::Dialog>(builder, "dialog_choose_char");
        entry_char_id = builder_get_assert<Gtk::SpinButton>(builder, "entry_char_id");
        table_store = builder_get_assert<Gtk::ListStore>(builder, "table_store");
        auto* import_button = builder_get_assert<Gtk::ToolButton>(builder, "import");
        auto* export_button = builder_get_assert<Gtk::ToolButton>(builder, "export");
        auto* add_button = builder_get_assert<Gtk::Button>(builder, "btn_add");
        auto* remove_button = builder_get_assert<Gtk::Button>(builder, "btn_remove");

        // Both checks throw inside build_whole, before any signal is connected.
        if (!description) throw std::invalid_argument("The font page needs the row's font.");
        font = module.get_font(*description);
        if (!font) throw std::invalid_argument(description->get_row_name() + " is no character-table font.");

        // One text column per property of the font kind; every one but the code can be edited.
        entry_properties = font->get_entry_properties();
        // The vector is sized once before its columns are added to the record, so no later
        // reallocation moves column objects the record already refers to. The record must be
        // complete before ListStore::create fixes the store's layout.
        property_columns.resize(entry_properties.size());
        for (auto& column : property_columns) entry_columns.add(column);
        entry_store = Gtk::ListStore::create(entry_columns);
        entry_tree->set_model(entry_store);
        for (size_t i = 0; i < entry_properties.size(); ++i) {
            auto* renderer = Gtk::make_managed<Gtk::CellRendererText>();
            // The code column is read-only because the code identifies the entry. add_character's
            // duplicate check also relies on it.
            renderer->property_editable() = entry_properties[i] != "char";
            // A number outside the property's range shows the range box and leaves the cell as it was.
            const auto [low, high] = font->get_property_range(entry_properties[i]);
            // Handlers are stored by column index, so cell_handlers[i] handles
            // entry_properties[i]. The range is read once here, when the column is built.
            cell_handlers.push_back(catch_overflow(low, high, [this, i](const std::string& path, const std::string& text) {
                set_cell(path, i, text);
            }));
            renderer->signal_edited().connect([this, i](const Glib::ustring& path, const Glib::ustring& text) {
                edit_cell(path.raw(), i, text.raw());
            });
            auto* column = Gtk::make_managed<Gtk::TreeViewColumn>(font_column_title(entry_properties[i]), *renderer);
            column->add_attribute(renderer->property_text(), property_columns[i]);
            entry_tree->append_column(*column);
        }

        hold_spin_button_to_range(*entry_char_id);
        // The first fill happens before the combo-box and selection signals are connected, so it
        // runs no handlers.
        refresh_tables();

        draw->signal_draw().connect(sigc::mem_fun(*this, &LxMiscGraphicsFontPage::on_draw_area_draw));
        // While loading is set, these handlers ignore the changes that refresh_tables and
        // show_table make themselves.
        cb_table_select->signal_changed().connect([this] {
            if (!loading) show_table();
        });
        entry_tree->get_selection()->signal_changed().connect([this] {
            if (!loading) draw->queue_draw();
        });
        add_button->signal_clicked().connect(sigc::mem_fun(*this, &LxMiscGraphicsFontPage::on_add_clicked));
        remove_button->signal_clicked().connect(sigc::mem_fun(*this, &LxMiscGraphicsFontPage::remove_selected));
        import_button->signal_clicked().connect(sigc::mem_fun(*this, &LxMiscGraphicsFontPage::on_import_clicked));
        export_button->signal_clicked().connect(sigc::mem_fun(*this, &LxMiscGraphicsFontPage::on_export_clicked));
    });
}

LxMiscGraphicsFontPage::~LxMiscGraphicsFontPage() {
    // The dialog comes from the builder and is only hidden after each run, so the page destroys it
    // here.
    safe_destroy(dialog_choose_char);
    dialog_choose_char = nullptr;
}

Gtk::Window* LxMiscGraphicsFontPage::parent_window() {
    return page_window(*this);
}

int LxMiscGraphicsFontPage::selected_table() const {
    const auto active = cb_table_select->get_active();
    // The result is -1 when no row is active, for example when the font has no table or after
    // unset_active. Otherwise the id is read from column 0 of the active row.
    if (!active) return -1;
    int id = -1;
    active->get_value(0, id);
    return id;
}

// Renders every table again and fills the table list; keeps the shown table when it still
// exists, else shows the first.
void LxMiscGraphicsFontPage::refresh_tables() {
    // The shown id is read before the store is cleared, because clearing also drops the active
    // row.
    const int kept = selected_table();
    // Setting loading keeps clear and set_active from firing show_table through the combo handler,
    // so show_table runs exactly once, below.
    loading = true;
    tables = font->to_image();
    table_store->clear();
    int active = 0, position = 0;
    for (const auto& [id, image] : tables) {
        auto row = *table_store->append();
        row.set_value(0, static_cast<int>(id));
        row.set_value(1, Glib::ustring("Table " + std::to_string(id)));
        // When the kept id is gone, active stays 0 and the first table is shown.
        if (id == kept) active = position;
        ++position;
    }
    // With no table, nothing is made active, and show_table then sees -1 and empties the page.
    if (!tables.empty()) cb_table_select->set_active(active);
    show_table();
    loading = false;
}

void LxMiscGraphicsFontPage::show_table() {
    // The caller's flag is restored afterwards, so a call from refresh_tables leaves loading set
    // until refresh_tables clears it.
    const bool was_loading = loading;
    loading = true;
    const int id = selected_table();
    // The entries are fetched fresh from the font in table order. Row n of entry_store is always
    // entries[n].
    entries = id >= 0 ? font->get_entries_from_table(static_cast<uint8_t>(id))
                      : std::vector<std::shared_ptr<lanternox_files::FontEntry>>{};
    entry_store->clear();
    for (const auto& entry : entries) {
        const auto properties = entry->get_properties();
        auto row = *entry_store->append();
        for (size_t i = 0; i < entry_properties.size(); ++i) {
            const auto found = properties.find(entry_properties[i]);
            // A property this entry lacks shows as an empty cell.
            row.set_value(property_columns[i], Glib::ustring(found != properties.end() ? std::to_string(found->second) : ""));
        }
    }
    // The clamp keeps -1 from being cast to 255. For id -1 the lookup finds table 0, but the id >=
    // 0 test below discards it.
    const auto image = tables.find(static_cast<uint8_t>(std::max(id, 0)));
    if (id >= 0 && image != tables.end()) {
        surface = image_to_cairo_surface(zoomed_rgba(image->second, FONT_IMAGE_ZOOM));
        draw->set_size_request(surface->get_width(), surface->get_height());
    } else {
        surface.clear();
        // A 1-by-1 request collapses the drawing area. The cleared surface makes the draw handler
        // return early.
        draw->set_size_request(1, 1);
    }
    draw->queue_draw();
    loading = was_loading;
}

std::vector<std::array<double, 4>> LxMiscGraphicsFontPage::marker_rectangles() const {
    std::vector<std::array<double, 4>> out;
    const double cell = font->get_entry_image_size();
    for (const auto& path : entry_tree->get_selection()->get_selected_rows()) {
        // The top-level index of the row path is the index into entries.
        const auto index = static_cast<size_t>(path[0]);
        if (index >= entries.size()) continue;
        const auto properties = entries[index]->get_properties();
        const int64_t code = properties.at("char");
        // The glyph's cell follows from its code: the column is code % FONT_CELLS_PER_ROW and the
        // row is code / FONT_CELLS_PER_ROW, each scaled by cell size and zoom. With 16 cells per
        // row and cell 12, code 35 gives column 3 and row 2, so x = 72 and y = 48. The rectangle's
        // width is the entry's own width property, and its height is a full cell.
        out.push_back({static_cast<double>(code % lanternox_files::FONT_CELLS_PER_ROW) * cell * FONT_IMAGE_ZOOM,
                       static_cast<double>(code / lanternox_files::FONT_CELLS_PER_ROW) * cell * FONT_IMAGE_ZOOM,
                       static_cast<double>(properties.at("width")) * FONT_IMAGE_ZOOM, cell * FONT_IMAGE_ZOOM});
    }
    return out;
}

bool LxMiscGraphicsFontPage::on_draw_area_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    if (!surface) return true;
    paint_surface_nearest(context, surface);
    // Fonts with cells over 12 pixels get a white outline over a wider black one, so it shows on
    // any glyph colour. Smaller fonts get a thin red outline.
    const bool large = font->get_entry_image_size() > 12;
    for (const auto& [x, y, w, h] : marker_rectangles()) {
        context->rectangle(x, y, w, h);
        if (large) {
            context->set_source_rgb(0, 0, 0);
            context->set_line_width(4);
            context->stroke_preserve();
            context->set_source_rgb(1, 1, 1);
        } else {
            context->set_source_rgb(1, 0, 0);
        }
        context->set_line_width(2);
        context->stroke();
    }
    return true;
}

void LxMiscGraphicsFontPage::edit_cell(const std::string& path, size_t column, const std::string& text) {
    // A column without a handler is ignored. Otherwise the handler range-checks through set_cell.
    if (column < cell_handlers.size()) cell_handlers[column](path, text);
}

void LxMiscGraphicsFontPage::set_cell(const std::string& path, size_t column, const std::string& text) {
    // Text that is not a whole number returns silently and leaves the cell as it was.
    const std::optional<int32_t> value = i32::from_text(text);
    if (!value || column >= entry_properties.size()) return;
    const auto [low, high] = font->get_property_range(entry_properties[column]);
    // For a range [0,255], typing 300 throws here, before the entry or the store is touched.
    if (*value < low || *value > high) {
        throw lanternox_files::OverflowError(text + " lies outside " + entry_properties[column] + " [" +
                                                 std::to_string(low) + "," + std::to_string(high) + "]",
                                             low, high);
    }
    const Gtk::TreePath tree_path(path);
    // An empty, negative or out-of-range path is ignored.
    if (tree_path.empty() || tree_path[0] < 0 || static_cast<size_t>(tree_path[0]) >= entries.size()) return;
    entries[static_cast<size_t>(tree_path[0])]->set_properties({{entry_properties[column], *value}});
    (*entry_store->get_iter(tree_path)).set_value(property_columns[column], Glib::ustring(std::to_string(*value)));
    module.mark_font_as_modified(*description);
    draw->queue_draw();
}

void LxMiscGraphicsFontPage::on_add_clicked() {
    // The range is set before the value. The page increment of 16 moves the field a whole row of
    // codes at a time.
    entry_char_id->set_range(0, lanternox_files::FONT_CHARS_PER_TABLE - 1);
    entry_char_id->set_increments(1, 16);
    entry_char_id->set_value(0);
    if (Gtk::Window* parent = parent_window()) {
        dialog_choose_char->set_attached_to(*parent);
        dialog_choose_char->set_transient_for(*parent);
    }
    const int response = dialog_choose_char->run();
    dialog_choose_char->hide();
    if (response != Gtk::RESPONSE_OK) return;
    // update commits any text still being typed in the field before the value is read.
    entry_char_id->update();
    add_character(entry_char_id->get_value_as_int());
}

// Duplicates are searched only among the shown table's entries.
void LxMiscGraphicsFontPage::add_character(int64_t code) {
    const std::string error_title = _("Error adding character.");
    for (const auto& entry : entries) {
        if (entry->get_properties().at("char") == code) {
            display_error(nullptr,
                          lanternox_files::f("Character {char} already exists in the table!", fmt::arg("char", code)),
                          {.error_title = error_title, .should_report = false});
            return;
        }
    }
    const int shown = selected_table();
    // When no table is shown, the entry goes to table 0.
    const auto table = static_cast<uint8_t>(std::max(shown, 0));
    std::shared_ptr<lanternox_files::FontEntry> created;
    try {
        created = font->create_entry_for_table(table);
        created->set_properties({{"char", code}});
    } catch (const std::exception&) {
        // If setting the code fails after creation, the half-made entry is deleted again, so the
        // font keeps no entry without its code.
        if (created) font->delete_entry(created);
        display_failure(std::current_exception(), error_title);
        return;
    }
    module.mark_font_as_modified(*description);
    // A first table has to appear in the combo box, so the whole page is rebuilt.
    if (shown < 0) {
        // The font had no table yet: the new one is the first.
        refresh_tables();
        return;
    }
    // Otherwise the entry is appended to both entries and the store in the same position, which
    // keeps their indices aligned without reloading the table.
    entries.push_back(created);
    const auto properties = created->get_properties();
    auto row = *entry_store->append();
    for (size_t i = 0; i < entry_properties.size(); ++i) {
        const auto found = properties.find(entry_properties[i]);
        row.set_value(property_columns[i], Glib::ustring(found != properties.end() ? std::to_string(found->second) : ""));
    }
}

void LxMiscGraphicsFontPage::remove_selected() {
    std::vector<size_t> indices;
    for (const auto& path : entry_tree->get_selection()->get_selected_rows()) {
        if (path[0] >= 0 && static_cast<size_t>(path[0]) < entries.size()) indices.push_back(static_cast<size_t>(path[0]));
    }
    // Erasing from the highest index down keeps the lower indices valid. With rows 1 and 3
    // selected, row 3 goes first; erasing row 1 first would shift the old row 4 into index 3.
    std::sort(indices.rbegin(), indices.rend());
    loading = true;
    for (const size_t index : indices) {
        font->delete_entry(entries[index]);
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
        // The store row is erased at the same index as the entries vector, keeping them aligned.
        entry_store->erase(entry_store->get_iter(Gtk::TreePath(std::to_string(index))));
    }
    loading = false;
    module.mark_font_as_modified(*description);
    // Re-rendering drops the removed glyphs from the image and rebuilds the list from the font.
    refresh_tables();
}

void LxMiscGraphicsFontPage::on_export_clicked() {
    const auto chosen = choose_path({.title = _("Export font in folder..."),
                                     .action = ChooseAction::SELECT_FOLDER,
                                     .parent = parent_window(),
                                     .accept_label = _("_Save"),
                                     .cancel_label = _("_Cancel")});
    if (chosen) export_to(*chosen);
}

void LxMiscGraphicsFontPage::export_to(const fs::path& folder) {
    try {
        const lanternox_files::FontXml exported = font->export_to_xml();
        std::ofstream out(folder / FONT_TABLES_XML, std::ios::binary | std::ios::trunc);
        // The XML is written first, truncating any existing file.
        out << lanternox_files::font_xml_prettify(exported.root());
        out.close();
        // The stream is closed before its state is checked, so a failure while flushing is also
        // reported.
        if (!out) throw std::runtime_error((folder / FONT_TABLES_XML).string() + " could not be written.");
        // The images are written after the XML. A failure partway leaves the files written up to
        // that point.
        for (const auto& [id, image] : exported.tables) image.save_png(font_table_file(folder, id));
    } catch (const std::exception&) {
        display_failure(std::current_exception(), _("Error exporting font."));
    }
}

void LxMiscGraphicsFontPage::on_import_clicked() {
    {
        // The block scope closes the notice before the folder chooser opens.
        LanternoxMessageDialog info(parent_window(), Gtk::DIALOG_DESTROY_WITH_PARENT, Gtk::MESSAGE_INFO,
                                    Gtk::BUTTONS_OK,
                                    _("To import, select a folder containing all the files that were created when "
                                      "exporting the font.\nIMPORTANT: All image files must be indexed PNGs!\nFor "
                                      "banner fonts, all images must have the same palette."));
        info.set_title(_("Import Font"));
        info.run();
    }
    const auto chosen = choose_path({.title = _("Import font from folder..."),
                                     .action = ChooseAction::SELECT_FOLDER,
                                     .parent = parent_window(),
                                     .accept_label = _("_Open"),
                                     .cancel_label = _("_Cancel")});
    if (chosen) import_from(*chosen);
}

void LxMiscGraphicsFontPage::import_from(const fs::path& folder) {
    try {
        // The whole folder is read before the font is touched, so a missing XML file or a bad
        // image leaves the font unchanged.
        const lanternox_files::FontXml read = read_font_folder(folder);
        // The library checks everything before it replaces anything.
        font->import_from_xml(read.root(), read.tables);
        // The font is marked only when import_from_xml returned normally.
        module.mark_font_as_modified(*description);
    } catch (const std::exception&) {
        display_import_failure(_("Error importing font."));
    }
    // Clearing the selection makes refresh_tables show the first table. This runs after a failed
    // import too, so the page always reflects the font.
    cb_table_select->unset_active();
    refresh_tables();
}

}  // namespace lanternox::misc_graphics
