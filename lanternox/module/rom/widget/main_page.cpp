/*
 * Shows and edits the open ROM's header and icon banner: the ROM name, the game code, the six
 * titles and the game icon, which can be exported to or imported from PNG. Each accepted edit goes
 * straight into the project or its icon banner and then marks the ROM module modified. Three flags
 * steer the change handlers, which can re-enter themselves. loading silences them during
 * construction. reverting lets a rejected value be put back without clearing its error icon.
 * restoring_id_code silences the game code handler while a declined code is undone.
 */
#include "lanternox/module/rom/widget/main_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/textview.h>

#include <algorithm>
#include <exception>

#include "image/image.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/project/file_filters.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/ui/choose_path.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/rom/module.h"
#include "lanternox_files/banner/icon_banner.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/core/paths.h"
#include "lanternox_files/static_data/orvik_config.h"

namespace lanternox::rom {

using lanternox_files::_;
using lanternox_files::f;

namespace {

// The header's game code field holds exactly this many ASCII characters.
constexpr size_t GAME_CODE_LENGTH = 4;

// Bytes are compared as unsigned, so every byte of a multi-byte UTF-8 character (0x80 and up)
// fails the test. As plain char they could be negative and pass. An empty string counts as ASCII.
bool is_ascii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// The template is parsed once, on the first call. Each call creates a new page from it and passes
// the module and item data on to the constructor.
LxRomMainPage* LxRomMainPage::create(RomModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/rom/main.ui");
    return page_template.instantiate<LxRomMainPage>(module, item_data);
}

LxRomMainPage::LxRomMainPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, RomModule& module_,
                             const ItemData& item_data_)
    : Gtk::Box(cobject),
      module(module_),
      item_data(item_data_),
      project(module_.get_project()),
      icon_banner(project.get_icon_banner()) {
    file_name = builder_get_assert<Gtk::Label>(builder, "file_name");
    draw_icon = builder_get_assert<Gtk::DrawingArea>(builder, "draw_icon");
    export_icon = builder_get_assert<Gtk::Button>(builder, "export_icon");
    import_icon = builder_get_assert<Gtk::Button>(builder, "import_icon");
    name = builder_get_assert<Gtk::Entry>(builder, "name");
    id_code = builder_get_assert<Gtk::Entry>(builder, "id_code");
    title_japanese = builder_get_assert<Gtk::TextView>(builder, "title_japanese");
    title_english = builder_get_assert<Gtk::TextView>(builder, "title_english");
    title_french = builder_get_assert<Gtk::TextView>(builder, "title_french");
    title_german = builder_get_assert<Gtk::TextView>(builder, "title_german");
    title_italian = builder_get_assert<Gtk::TextView>(builder, "title_italian");
    title_spanish = builder_get_assert<Gtk::TextView>(builder, "title_spanish");

    // The entries get their values before their handlers are connected below. loading stays true
    // until the constructor's last line as a further guard for the name and game code handlers.
    file_name->set_text(project.filename().filename().string());
    name->set_text(project.get_rom_name());
    id_code->set_text(project.get_id_code());
    // Builds the surface that on_draw_icon_draw paints, so it exists before the first draw.
    rebuild_icon_surface();

    // Each buffer is filled before its handler is connected, so that filling is no edit.
    const std::pair<Gtk::TextView*, const std::string*> fills[] = {
        {title_japanese, &icon_banner.title_japanese}, {title_english, &icon_banner.title_english},
        {title_french, &icon_banner.title_french},     {title_german, &icon_banner.title_german},
        {title_italian, &icon_banner.title_italian},   {title_spanish, &icon_banner.title_spanish},
    };
    for (const auto& [view, title] : fills) view->get_buffer()->set_text(*title);
    title_japanese->get_buffer()->signal_changed().connect(
        sigc::mem_fun(*this, &LxRomMainPage::on_title_japanese_changed));
    title_english->get_buffer()->signal_changed().connect(
        sigc::mem_fun(*this, &LxRomMainPage::on_title_english_changed));
    title_french->get_buffer()->signal_changed().connect(sigc::mem_fun(*this, &LxRomMainPage::on_title_french_changed));
    title_german->get_buffer()->signal_changed().connect(sigc::mem_fun(*this, &LxRomMainPage::on_title_german_changed));
    title_italian->get_buffer()->signal_changed().connect(
        sigc::mem_fun(*this, &LxRomMainPage::on_title_italian_changed));
    title_spanish->get_buffer()->signal_changed().connect(
        sigc::mem_fun(*this, &LxRomMainPage::on_title_spanish_changed));

    draw_icon->signal_draw().connect(sigc::mem_fun(*this, &LxRomMainPage::on_draw_icon_draw));
    export_icon->signal_clicked().connect(sigc::mem_fun(*this, &LxRomMainPage::on_export_icon_clicked));
    import_icon->signal_clicked().connect(sigc::mem_fun(*this, &LxRomMainPage::on_import_icon_clicked));
    name->signal_changed().connect(sigc::mem_fun(*this, &LxRomMainPage::on_name_changed));
    id_code->signal_changed().connect(sigc::mem_fun(*this, &LxRomMainPage::on_id_code_changed));
    loading = false;
}

void LxRomMainPage::rebuild_icon_surface() {
    // Converts the icon to an RGBA image and then to a cairo surface. The cached surface is
    // redrawn as it is until the next rebuild, so every change of icon_banner.icon must be
    // followed by this call.
    icon_surface = image_to_cairo_surface(icon_banner.icon.to_image().to_rgba());
}

bool LxRomMainPage::on_draw_icon_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    context->save();
    // Scaling before set_source doubles the icon on screen: an icon w pixels wide covers 2w device
    // pixels.
    context->scale(2, 2);
    context->set_source(icon_surface, 0, 0);
    // Pixel art: each icon pixel becomes a sharp 2x2 block.
    cairo_pattern_set_filter(cairo_get_source(context->cobj()), CAIRO_FILTER_NEAREST);
    context->paint();
    context->restore();
    return true;
}

void LxRomMainPage::on_export_icon_clicked() {
    const auto chosen = choose_path({.title = _("Export game icon as PNG..."),
                                     .action = ChooseAction::SAVE,
                                     .filters = {add_dialog_png_filter},
                                     .parent = dynamic_cast<Gtk::Window*>(get_toplevel()),
                                     .accept_label = "_Save",
                                     .cancel_label = "_Cancel"});
    // A cancelled dialog gives no path, and nothing is written.
    if (chosen) export_icon_to(chosen->string());
}

void LxRomMainPage::export_icon_to(const std::string& chosen) {
    try {
        // A name given without an extension, such as icon, is saved as icon.png. Any error from
        // converting or writing is shown in a dialog instead of being passed on.
        icon_banner.icon.to_image().save_png(lanternox_files::add_extension_if_missing(chosen, "png"));
    } catch (...) {
        display_failure(std::current_exception(), _("Could not export."), _("Failed exporting game icon:"));
    }
}

void LxRomMainPage::on_import_icon_clicked() {
    const auto chosen = choose_path({.title = _("Import game icon from PNG..."),
                                     .action = ChooseAction::OPEN,
                                     .filters = {add_dialog_png_filter},
                                     .parent = dynamic_cast<Gtk::Window*>(get_toplevel()),
                                     .accept_label = "_Open",
                                     .cancel_label = "_Cancel"});
    if (chosen) import_icon_from(*chosen);
}

void LxRomMainPage::import_icon_from(const std::filesystem::path& chosen) {
    try {
        icon_banner.icon.from_image(lximage::Image::read_png_file(chosen));
    } catch (...) {
        // The icon model refuses an image before it changes anything.
        display_failure(std::current_exception(), _("Could not import."), _("Failed importing game icon:"));
        return;
    }
    // Reached only when the import succeeded: the surface is rebuilt from the new icon, the area
    // redrawn and the module marked.
    rebuild_icon_surface();
    draw_icon->queue_draw();
    module.mark_as_modified();
}

// Shows the reason beside the entry and puts the stored value back. set_text re-enters the entry's
// change handler, which stores that value again. reverting stops that nested call from removing
// the error icon and, for the game code, from asking for confirmation.
void LxRomMainPage::show_header_error(Gtk::Entry* entry, const std::string& stored, const std::string& message) {
    entry->set_icon_from_icon_name("dialog-error-symbolic", Gtk::ENTRY_ICON_SECONDARY);
    entry->set_icon_tooltip_text(message, Gtk::ENTRY_ICON_SECONDARY);
    // The entry's own handler stores the value again; it must leave the reason shown.
    reverting = true;
    entry->set_text(stored);
    reverting = false;
}

void LxRomMainPage::on_name_changed() {
    if (loading) return;
    try {
        // Each keystroke is stored at once. The project refuses unacceptable names with
        // UserValueError, and the entry then shows the name the project still holds.
        project.set_rom_name(name->get_text().raw());
        if (!reverting) name->unset_icon(Gtk::ENTRY_ICON_SECONDARY);
    } catch (const lanternox_files::UserValueError& error) {
        show_header_error(name, project.get_rom_name(), error.what());
    }
    module.mark_as_modified();
}

bool LxRomMainPage::is_known_game_code(const std::string& code) {
    // The list of supported codes is fetched on the first check and kept for the life of the page.
    if (!known_game_codes) known_game_codes = lanternox_files::supported_game_codes();
    return std::find(known_game_codes->begin(), known_game_codes->end(), code) != known_game_codes->end();
}

bool LxRomMainPage::confirm_unknown_game_code(const std::string& code) {
    LanternoxMessageDialog question(
        dynamic_cast<Gtk::Window*>(get_toplevel()), Gtk::DIALOG_MODAL, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_YES_NO,
        f("No known edition of the game has the code \"{code}\". Store it anyway?", fmt::arg("code", code)),
        {.secondary_text = _("Lanternox chooses the game data by this code: a ROM saved with an unknown code "
                             "cannot be opened again until its code is changed back.")});
    // Only the Yes button accepts; No or closing the dialog keeps the stored code.
    return question.run() == Gtk::RESPONSE_YES;
}

void LxRomMainPage::on_id_code_changed() {
    if (loading || restoring_id_code) return;
    const std::string code = id_code->get_text().raw();
    // Shorter codes come up while a new code is typed: they stay in the entry, marked, but only a
    // complete code reaches the header. (Other characters than ASCII are refused below.)
    if (is_ascii(code) && code.size() != GAME_CODE_LENGTH) {
        id_code->set_icon_from_icon_name("dialog-error-symbolic", Gtk::ENTRY_ICON_SECONDARY);
        id_code->set_icon_tooltip_text(
            f("The game code must have exactly {length} characters; the ROM keeps \"{stored}\" until it has.",
              fmt::arg("length", GAME_CODE_LENGTH), fmt::arg("stored", project.get_id_code())),
            Gtk::ENTRY_ICON_SECONDARY);
        return;
    }
    // Confirmation is asked only for a complete ASCII code that differs from the stored one and is
    // not in the supported list. It is never asked while show_header_error puts a value back.
    if (!reverting && is_ascii(code) && code != project.get_id_code() && !is_known_game_code(code) &&
        !confirm_unknown_game_code(code)) {
        // restoring_id_code makes the nested change from set_text return at once. The stored code
        // is then neither asked about nor stored again, and the module is not marked.
        restoring_id_code = true;
        id_code->set_text(project.get_id_code());
        restoring_id_code = false;
        id_code->unset_icon(Gtk::ENTRY_ICON_SECONDARY);
        return;
    }
    try {
        project.set_id_code(id_code->get_text().raw());
        if (!reverting) id_code->unset_icon(Gtk::ENTRY_ICON_SECONDARY);
    } catch (const lanternox_files::UserValueError& error) {
        show_header_error(id_code, project.get_id_code(), error.what());
    }
    module.mark_as_modified();
}

void LxRomMainPage::store_title(Gtk::TextView* view, std::string& title) {
    auto buffer = view->get_buffer();
    // include_hidden_chars is true, so the whole buffer text replaces the banner title unchanged.
    // Each change in any title view marks the module modified.
    title = buffer->get_text(buffer->begin(), buffer->end(), true).raw();
    module.mark_as_modified();
}

void LxRomMainPage::on_title_japanese_changed() {
    store_title(title_japanese, icon_banner.title_japanese);
}
void LxRomMainPage::on_title_english_changed() {
    store_title(title_english, icon_banner.title_english);
}
void LxRomMainPage::on_title_french_changed() {
    store_title(title_french, icon_banner.title_french);
}
void LxRomMainPage::on_title_german_changed() {
    store_title(title_german, icon_banner.title_german);
}
void LxRomMainPage::on_title_italian_changed() {
    store_title(title_italian, icon_banner.title_italian);
}
void LxRomMainPage::on_title_spanish_changed() {
    store_title(title_spanish, icon_banner.title_spanish);
}

}  // namespace lanternox::rom
