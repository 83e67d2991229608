/*
 * Edits the portraits of one index: a grid of slot cells, each drawing its portrait at twice its
 * size through the module's provider and offering a delete button, plus import and export of
 * single PNG files or of a whole sheet. Every edit except sheet import goes through changed(),
 * which drops the provider's cache, redraws all cells, marks the portrait file and calls the
 * page's callback; sheet import leaves the marking to the module. An alive flag lets redraws
 * queued by load callbacks skip a page that is already destroyed.
 */
#include "lanternox/module/portrait/widget/portrait_page.h"

#include <atkmm/object.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/grid.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/menutoolbutton.h>
#include <gtkmm/toolbutton.h>
#include <gtkmm/window.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <exception>
#include <map>
#include <regex>

#include "image/image.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/project/file_filters.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/choose_path.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/project/sprite_repository_browser.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/portrait/module.h"
#include "lanternox/module/portrait/portrait_provider.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/core/paths.h"
#include "lanternox_files/kao/kao.h"
#include "lanternox_files/kao/spritebot_sheet.h"

namespace lanternox::portrait {

using lanternox_files::_;
using lanternox_files::f;

namespace {

constexpr int SLOTS = lanternox_files::Kao::SUBENTRIES;
// Slots are drawn at twice their size, eight to a row.
constexpr int SLOT_SIDE = 2 * lanternox_files::KAO_IMG_DIM;
constexpr int GRID_COLUMNS = 8;

const std::shared_ptr<spdlog::logger>& portrait_page_logger() {
    static const auto instance = get_logger("lanternox.module.portrait.page");
    return instance;
}

}  // namespace

LxPortraitPortraitPage* LxPortraitPortraitPage::create(PortraitModule& module, int64_t item_data,
                                                       std::function<void()> mark_as_modified_cb) {
    // The template is loaded once and reused for every page.
    static const LocalePatchedGtkTemplate page_template("widget/portrait/portrait.ui");
    return page_template.instantiate<LxPortraitPortraitPage>(module, item_data, std::move(mark_as_modified_cb));
}

LxPortraitPortraitPage::LxPortraitPortraitPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                               PortraitModule& module_, int64_t item_data_,
                                               std::function<void()> mark_as_modified_cb_)
    : Gtk::Box(cobject),
      module(module_),
      item_data(item_data_),
      mark_as_modified_cb(std::move(mark_as_modified_cb_)),
      provider(module_.get_portrait_provider()),
      kao(module_.kao) {
    import_menu = builder_get_assert<Gtk::Menu>(builder, "import_menu");
    export_menu = builder_get_assert<Gtk::Menu>(builder, "export_menu");
    auto* grid = builder_get_assert<Gtk::Grid>(builder, "portrait_grid");
    // The slot cells are built here rather than by the builder: forty cells of the template took
    // most of the page's construction time.
    for (int slot = 0; slot < SLOTS; ++slot) build_slot_cell(*grid, slot);
    // The cells built in code start hidden, so they are shown here.
    grid->show_all();

    auto* button_import = builder_get_assert<Gtk::MenuToolButton>(builder, "button_import");
    auto* button_export = builder_get_assert<Gtk::MenuToolButton>(builder, "export");
    auto* spritecollab_browser = builder_get_assert<Gtk::ToolButton>(builder, "spritecollab_browser");
    // Clicking the main part of either button pops up the matching menu at the pointer.
    button_import->signal_clicked().connect(sigc::mem_fun(*this, &LxPortraitPortraitPage::on_button_import_clicked));
    button_export->signal_clicked().connect(sigc::mem_fun(*this, &LxPortraitPortraitPage::on_export_clicked));
    spritecollab_browser->signal_clicked().connect(
        sigc::mem_fun(*this, &LxPortraitPortraitPage::on_spritecollab_browser_clicked));

    // Looks up a menu item of the template by its id and connects its activation to a member
    // handler of the page.
    auto connect_item = [&builder](const char* id, void (LxPortraitPortraitPage::*handler)(), LxPortraitPortraitPage* page) {
        auto* item = builder_get_assert<Gtk::MenuItem>(builder, id);
        item->signal_activate().connect(sigc::mem_fun(*page, handler));
    };
    connect_item("separate_import", &LxPortraitPortraitPage::on_separate_import_activate, this);
    connect_item("spritebot_import", &LxPortraitPortraitPage::on_spritebot_import_activate, this);
    connect_item("separate_export", &LxPortraitPortraitPage::on_separate_export_activate, this);
    connect_item("spritebot_export", &LxPortraitPortraitPage::on_spritebot_export_activate, this);
}

void LxPortraitPortraitPage::build_slot_cell(Gtk::Grid& grid, int slot) {
    const auto i = static_cast<size_t>(slot);
    // Cell names count from 1 while labels show the 0-based slot: slot 0 is named portrait_box1
    // and labelled "0: …".
    const std::string number = std::to_string(slot + 1);
    auto* cell = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 3);
    auto* area = Gtk::make_managed<Gtk::DrawingArea>();
    area->set_size_request(SLOT_SIDE, SLOT_SIDE);
    area->set_halign(Gtk::ALIGN_CENTER);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 3);
    line->set_halign(Gtk::ALIGN_CENTER);
    auto* label = Gtk::make_managed<Gtk::Label>(module.get_portrait_name(slot));
    auto* delete_button = Gtk::make_managed<Gtk::Button>();
    delete_button->set_image_from_icon_name("user-trash-symbolic", Gtk::ICON_SIZE_BUTTON);
    delete_button->set_relief(Gtk::RELIEF_NONE);
    const std::string delete_text = _("Delete this portrait");
    delete_button->set_tooltip_text(delete_text);
    delete_button->get_accessible()->set_name(delete_text);
    // The names the cells had in the template, for lookups by name.
    gtk_buildable_set_name(GTK_BUILDABLE(cell->gobj()), ("portrait_box" + number).c_str());
    gtk_buildable_set_name(GTK_BUILDABLE(area->gobj()), ("portrait_draw" + number).c_str());
    gtk_buildable_set_name(GTK_BUILDABLE(label->gobj()), ("portrait_label" + number).c_str());
    gtk_buildable_set_name(GTK_BUILDABLE(delete_button->gobj()), ("portrait_delete" + number).c_str());
    line->pack_start(*label, false, true);
    line->pack_start(*delete_button, false, true);
    cell->pack_start(*area, false, true);
    cell->pack_start(*line, false, true);
    // Eight columns: slot 13 sits in column 5 of row 1.
    grid.attach(*cell, slot % GRID_COLUMNS, slot / GRID_COLUMNS);
    // Kept by slot so that draw_slot and re_render can reach each area.
    portrait_draws[i] = area;
    portrait_labels[i] = label;

    area->signal_draw().connect(
        [this, slot](const Cairo::RefPtr<Cairo::Context>& context) { return draw_slot(slot, context); });
    // The label is passed so the handler can read the slot back from its text.
    delete_button->signal_clicked().connect([this, label] { on_delete_clicked(*label); });
}

LxPortraitPortraitPage::~LxPortraitPortraitPage() {
    *alive = false;
    on_self_destroy();
}

// Destroys the two popup menus taken from the builder and clears the pointers so that nothing
// refers to them afterwards.
void LxPortraitPortraitPage::on_self_destroy() {
    safe_destroy(import_menu);
    import_menu = nullptr;
    safe_destroy(export_menu);
    export_menu = nullptr;
}

Gtk::Window* LxPortraitPortraitPage::parent_window() {
    // The main window is preferred as the dialog parent; the page's own top-level window serves
    // otherwise.
    if (Gtk::Window* main = main_window_or_null()) return main;
    return dynamic_cast<Gtk::Window*>(get_toplevel());
}

bool LxPortraitPortraitPage::draw_slot(int slot, const Cairo::RefPtr<Cairo::Context>& context) {
    Gtk::DrawingArea* area = portrait_draws[static_cast<size_t>(slot)];
    std::weak_ptr<bool> page_alive = alive;
    // Fallback is refused, so an empty slot shows the error surface rather than the first form's
    // portrait.
    auto surface = provider.get(
        item_data, slot,
        [page_alive, area] {
            Glib::signal_idle().connect_once([page_alive, area] {
                if (auto still = page_alive.lock(); still && *still) area->queue_draw();
            });
        },
        false);
    int width = 0;
    int height = 0;
    area->get_size_request(width, height);
    // The whole area is filled white first, so any transparent pixels show white.
    context->set_source_rgb(1, 1, 1);
    context->rectangle(0, 0, width, height);
    context->fill();
    // Drawn at twice the size with nearest filtering, so pixels stay sharp squares instead of
    // blurring.
    context->scale(2, 2);
    context->set_source(surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(context->cobj()), CAIRO_FILTER_NEAREST);
    context->paint();
    // Returning true stops the area's other draw handlers.
    return true;
}

void LxPortraitPortraitPage::re_render() {
    // Drops the whole cache, not only this index, so every area reloads its portrait on its next
    // draw.
    provider.reset();
    for (auto* area : portrait_draws) area->queue_draw();
}

void LxPortraitPortraitPage::changed() {
    re_render();
    // Marks the module's file before telling the owner through the callback.
    module.mark_as_modified();
    if (mark_as_modified_cb) mark_as_modified_cb();
}

void LxPortraitPortraitPage::on_delete_clicked(Gtk::Label& label) {
    const std::string text = label.get_text().raw();
    // The label text is "<slot>: <name>", so "7: … (flip)" gives slot 7.
    const int slot = std::stoi(text.substr(0, text.find(':')));
    kao->delete_(item_data, slot);
    changed();
}

void LxPortraitPortraitPage::on_button_import_clicked() {
    import_menu->popup_at_pointer(nullptr);
}

void LxPortraitPortraitPage::on_export_clicked() {
    export_menu->popup_at_pointer(nullptr);
}

void LxPortraitPortraitPage::on_separate_export_activate() {
    const auto folder = choose_path({.title = _("Export all portraits as PNGs..."),
                                     .action = ChooseAction::SELECT_FOLDER,
                                     .parent = parent_window(),
                                     .accept_label = _("_Save")});
    if (folder) export_separate_to(*folder);
}

bool LxPortraitPortraitPage::export_separate_to(const std::filesystem::path& folder) {
    try {
        for (int slot = 0; slot < SLOTS; ++slot) {
            if (const auto* image = kao->get(item_data, slot)) {
                // Index 0, slot 3 is written as "1_3.png"; empty slots are skipped.
                image->get().save_png(folder / (std::to_string(item_data + 1) + "_" + std::to_string(slot) + ".png"));
            }
        }
    } catch (...) {
        display_failure(std::current_exception(), _("Error exporting the portraits."));
        return false;
    }
    return true;
}

void LxPortraitPortraitPage::on_separate_import_activate() {
    // A modal hint about the expected file names comes before the folder dialog; index 0 expects
    // names such as "1_05.png".
    LanternoxMessageDialog info(parent_window(), Gtk::DIALOG_MODAL, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK,
                                _("To import, select a directory to import from. Files with the pattern '") +
                                    std::to_string(item_data + 1) +
                                    _("_XX.png'\nwill be imported, where XX is a number between 0 and 39."),
                                {.title = _("Import Portraits")});
    info.run();
    info.hide();
    const auto folder = choose_path({.title = _("Import portraits from PNGs..."),
                                     .action = ChooseAction::SELECT_FOLDER,
                                     .parent = parent_window()});
    if (folder) import_separate_from(*folder);
}

void LxPortraitPortraitPage::import_separate_from(const std::filesystem::path& folder) {
    // Case is ignored, so "1_3.PNG" matches too.
    const std::regex pattern("^" + std::to_string(item_data + 1) + "_([0-9]+)\\.png", std::regex::icase);
    std::map<int, std::filesystem::path> taken;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        std::smatch match;
        if (!std::regex_search(name, match, pattern)) continue;
        const std::string digits = match[1].str();
        // Leading zeros are allowed; long numbers are no slot and must not overflow.
        const auto first = digits.find_first_not_of('0');
        // "007" becomes "7" and "000" becomes "0"; "123" has three significant digits and is
        // skipped before stoi could see it.
        const std::string significant = first == std::string::npos ? "0" : digits.substr(first);
        if (significant.size() > 2) continue;
        const int slot = std::stoi(significant);
        // When two names give one slot, such as "1_7.png" and "1_07.png", the one the directory
        // listed later is kept.
        if (slot < SLOTS) taken[slot] = entry.path();  // a name listed later wins
    }
    // With the error_code form, a folder that cannot be opened yields no entries and the error is
    // only logged.
    if (error) portrait_page_logger()->warn("Could not list {}: {}", folder.string(), error.message());
    if (taken.empty()) {
        // An empty folder, or one exported for another monster: nothing to import, nothing to mark.
        try {
            // Thrown and caught at once to give display_failure an exception to show.
            throw lanternox_files::UserValueError(
                f("The folder holds no file named '{number}_XX.png'.", fmt::arg("number", item_data + 1)));
        } catch (...) {
            display_failure(std::current_exception(), _("Import Portraits"));
        }
        return;
    }
    bool imported = false;
    for (const auto& [slot, file] : taken) {
        try {
            kao->set_from_img(item_data, slot, lximage::Image::read_png_file(file));
            imported = true;
        } catch (const std::exception& err) {
            const std::string name = module.get_portrait_name(slot);
            portrait_page_logger()->error("Failed importing image '{}'. {}", name, err.what());
            display_error(std::current_exception(), _("Failed importing image ") + "\"" + name + "\":\n" + err.what(),
                          {.error_title = f("Error for '{name}'.", fmt::arg("name", name)), .log = false,
                           .should_report = false});
        }
    }
    // Marked only when at least one slot changed.
    if (imported) changed();
}

void LxPortraitPortraitPage::on_spritebot_export_activate() {
    const auto file_name = choose_path({.title = _("Export portrait as PNG sheet..."),
                                        .action = ChooseAction::SAVE,
                                        .filters = {add_dialog_png_filter},
                                        .parent = parent_window()});
    if (file_name) export_sheet_to(file_name->string());
}

bool LxPortraitPortraitPage::export_sheet_to(const std::string& file_name) {
    try {
        // A ".png" suffix is added when the name lacks one.
        lanternox_files::SpriteBotSheet::create(*kao, item_data)
            .save_png(lanternox_files::add_extension_if_missing(file_name, "png"));
    } catch (...) {
        display_failure(std::current_exception(), _("Error exporting the portraits."));
        return false;
    }
    return true;
}

void LxPortraitPortraitPage::on_spritebot_import_activate() {
    const auto file_name = choose_path({.title = _("Import portraits from PNG sheet..."),
                                        .action = ChooseAction::OPEN,
                                        .filters = {add_dialog_png_filter},
                                        .parent = parent_window(),
                                        .accept_label = _("_Open"),
                                        .cancel_label = _("_Cancel")});
    if (file_name) import_sheet_from(*file_name);
}

void LxPortraitPortraitPage::import_sheet_from(const std::filesystem::path& file_name) {
    bool sheet_read = false;
    // The return value is ignored: even with failed images the sheet was applied, and sheet_read
    // is what tells that.
    module.import_sheet(item_data, file_name, true, &sheet_read);
    if (!sheet_read) return;  // refused: nothing changed, nothing to mark
    // The module has already marked the file, so this skips changed() and only redraws and calls
    // the callback.
    re_render();
    if (mark_as_modified_cb) mark_as_modified_cb();
}

void LxPortraitPortraitPage::on_spritecollab_browser_clicked() {
    open_sprite_repository_browser();
}

}  // namespace lanternox::portrait
