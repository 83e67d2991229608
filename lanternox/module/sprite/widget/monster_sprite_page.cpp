/*
 * Builds the "Sprites" page of one monster and runs its actions against the SpriteModule. On
 * construction it decodes the monster's dungeon sprite into a list of cached frames, then plays
 * them through a GTK timeout that queues redraws, while PreviewCounter picks which frame each draw
 * shows. Sheet import and export move a whole sprite as a folder or zip of spritesheets: the three
 * packs are merged or split, and the animation names and shadow size travel with them. The
 * per-part buttons move single raw WAN parts through the module's import and export routes.
 * Changes are reported back to the owning monster through the callbacks given at creation.
 */
#include "lanternox/module/sprite/widget/monster_sprite_page.h"

#include <cairo.h>
#include <glibmm/main.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/filechooser.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <exception>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/events/event_manager.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/ui/choose_path.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/project/sprite_repository_browser.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/gfxcrunch/module.h"
#include "lanternox_files/common_at/common_at.h"
#include "lanternox_files/common_at/common_at_handler.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/wan/wan_chara_handler.h"
#include "lanternox_files/wan/wan_handler.h"
#include "lanternox_files/wan/wan_sheets.h"

namespace lanternox::sprite {

using lanternox_files::_;
namespace fs = std::filesystem;

namespace {

// The preview shows a monster facing right.
constexpr size_t PREVIEW_GROUP = 0;
// Group 0 and animation 2 must both exist in the sprite; load_monster_sprite_preview throws when
// either is missing.
constexpr size_t PREVIEW_ANIMATION = 2;

// Passed to choose_path as a filter hook, so zip-mode choosers show only .zip files.
void add_zip_filter(Gtk::FileChooser& chooser) {
    auto filter = Gtk::FileFilter::create();
    filter->set_name("Zip archives");
    filter->add_pattern("*.zip");
    chooser.add_filter(filter);
}

// Shown only after an import or export has fully succeeded; failures go through display_failure
// instead.
void show_sheet_success(const std::string& text) {
    LanternoxMessageDialog dialog(main_window_or_null(), Gtk::DIALOG_MODAL, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, text,
                                  {.is_success = true, .title = _("Success!")});
    dialog.run();
}

// The hint names what the chooser expects: an archive in zip mode, else an unpacked folder.
std::string import_hint(bool zip) {
    return zip ? _("To import select the archive that contains the spritesheets.")
               : _("To import select the directory of the spritesheets. If it is still zipped, unzip it first.");
}

}  // namespace

// Returns one (duration, frame) pair per step of the preview animation, with every frame already
// rendered to a cairo surface, so drawing never decodes. Throws when the pack item is not a
// compressed WAN or lacks the preview animation.
std::vector<PreviewStep> load_monster_sprite_preview(PackContext& dungeon_pack, int64_t sprite_id) {
    std::vector<uint8_t> bytes;
    {
        // The bytes are decompressed while the pack is entered, and the WAN is decoded only after
        // the block has left the context.
        auto pack = dungeon_pack.enter();
        // Any negative id becomes SIZE_MAX, an index past the end of every pack, rather than being
        // converted as a signed value.
        bytes = lanternox_files::FileType::COMMON_AT.deserialize(pack->get(sprite_id < 0 ? SIZE_MAX : size_t(sprite_id)))
                    ->decompress();
    }
    const auto wan = lanternox_files::FileType::WAN.deserialize(bytes);
    if (wan->anim_groups.size() <= PREVIEW_GROUP) throw lanternox_files::Error("The sprite has no animation group 0.");
    const auto& animations = wan->anim_groups[PREVIEW_GROUP].animations;
    if (animations.size() <= PREVIEW_ANIMATION) {
        throw lanternox_files::Error("Animation group 0 of the sprite has no animation at position 2.");
    }
    std::vector<PreviewStep> steps;
    for (const auto& step : animations[PREVIEW_ANIMATION].frames) {
        const lanternox_files::WanRenderedFrame frame = wan->render_frame(step.frame_id);
        steps.emplace_back(step.duration, PreviewFrame{image_to_cairo_surface(frame.image), frame.origin_x,
                                                       frame.origin_y, frame.image.width(), frame.image.height()});
    }
    return steps;
}

// Returns the step index to draw and advances the counters. A step stays on screen for duration +
// 1 calls: with durations {2, 3}, step 0 is returned on three calls (frame_counter goes to 1, 2,
// then 3 > 2 resets it) and step 1 on four, before the index wraps to 0. The durations must not be
// empty, since the modulo would divide by zero; on_draw_sprite_draw checks this before calling.
size_t PreviewCounter::take(const std::vector<int>& durations) {
    const size_t taken = animation_counter;
    ++frame_counter;
    if (frame_counter > durations.at(taken)) {
        frame_counter = 0;
        animation_counter = (animation_counter + 1) % durations.size();
    }
    return taken;
}

// The template is loaded once per process and shared by every page. The returned widget is built
// from it with the module, sprite id and callbacks.
LxSpriteMonsterSpritePage* LxSpriteMonsterSpritePage::create(SpriteModule& module, int64_t item_data,
                                                             MonsterSpriteCallbacks callbacks) {
    static const LocalePatchedGtkTemplate page_template("widget/sprite/monster_sprite.ui");
    return page_template.instantiate<LxSpriteMonsterSpritePage>(module, item_data, std::move(callbacks));
}

LxSpriteMonsterSpritePage::LxSpriteMonsterSpritePage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                                     SpriteModule& module_, int64_t item_data_,
                                                     MonsterSpriteCallbacks callbacks_)
    : Gtk::Box(cobject), module(module_), item_data(item_data_), callbacks(std::move(callbacks_)) {
    draw_sprite = builder_get_assert<Gtk::DrawingArea>(builder, "draw_sprite");
    import_export_zip = builder_get_assert<Gtk::CheckButton>(builder, "import_export_zip");
    explanation_text = builder_get_assert<Gtk::Label>(builder, "explanation_text");
    explanation_text2 = builder_get_assert<Gtk::Label>(builder, "explanation_text2");
    // Each button id must exist in the template; builder_get_assert is relied on to fail
    // otherwise.
    auto connect = [&](const char* id, void (LxSpriteMonsterSpritePage::*handler)()) {
        builder_get_assert<Gtk::Button>(builder, id)->signal_clicked().connect(sigc::mem_fun(*this, handler));
    };
    connect("export", &LxSpriteMonsterSpritePage::on_export_clicked);
    connect("button_import", &LxSpriteMonsterSpritePage::on_button_import_clicked);
    connect("import_new", &LxSpriteMonsterSpritePage::on_import_new_clicked);
    connect("export_dungeon", &LxSpriteMonsterSpritePage::on_export_dungeon_clicked);
    connect("import_dungeon", &LxSpriteMonsterSpritePage::on_import_dungeon_clicked);
    connect("export_ground", &LxSpriteMonsterSpritePage::on_export_ground_clicked);
    connect("import_ground", &LxSpriteMonsterSpritePage::on_import_ground_clicked);
    connect("export_attack", &LxSpriteMonsterSpritePage::on_export_attack_clicked);
    connect("import_attack", &LxSpriteMonsterSpritePage::on_import_attack_clicked);
    connect("spritecollab_browser", &LxSpriteMonsterSpritePage::on_spritecollab_browser_clicked);
    draw_sprite->signal_draw().connect(sigc::mem_fun(*this, &LxSpriteMonsterSpritePage::on_draw_sprite_draw));
    // Connected before the default handler (false), so returning true from the slot stops GTK from
    // opening the link itself.
    explanation_text->signal_activate_link().connect(
        sigc::mem_fun(*this, &LxSpriteMonsterSpritePage::on_explanation_text_activate_link), false);
    explanation_text2->signal_activate_link().connect(
        sigc::mem_fun(*this, &LxSpriteMonsterSpritePage::on_explanation_text2_activate_link), false);

    // Kept so the preview reads from the dungeon pack context.
    dungeon_pack = module.get_monster_bin_ctx();
    if (module.get_gfxcrunch().is_available()) {
        explanation_text2->set_markup(
            _("Alternatively you can export the sprite files \nin the gfxcrunch format and edit them manually.\n"
              "Warning: Lanternox does not validate the files you import."));
    }
    // A sprite that cannot be previewed still gets a working page: both lists are emptied, so
    // drawing paints nothing and no timer is started.
    try {
        rendered_frames = load_monster_sprite_preview(*dungeon_pack, item_data);
        for (const auto& [duration, frame] : rendered_frames) durations.push_back(duration);
        start_sprite_drawing();
    } catch (const std::exception& error) {
        rendered_frames.clear();
        durations.clear();
        get_logger("lanternox.module.sprite")->error("Failed rendering sprite preview: {}", error.what());
    }
    // An id at or past the sprite count names no stored sprite, so every action on the current
    // sprite is disabled. "Import new" and the repository browser stay usable. Getting the count
    // may first pad unequal packs after telling the user.
    if (item_data >= module.get_monster_sprite_count()) {
        for (const char* id : {"button_import", "export", "import_ground", "export_ground", "import_attack",
                               "export_attack", "import_dungeon", "export_dungeon"}) {
            builder_get_assert<Gtk::Button>(builder, id)->set_sensitive(false);
        }
    }
}

// Stops the timeout so it cannot call tick on a destroyed page.
LxSpriteMonsterSpritePage::~LxSpriteMonsterSpritePage() {
    timer.disconnect();
}

// --- Preview ------------------------------------------------------------------------------------

void LxSpriteMonsterSpritePage::start_sprite_drawing() {
    drawing_active = true;
    draw_sprite->queue_draw();
    // Any earlier timeout is dropped first, so restarting never leaves two timers ticking the
    // preview at double speed.
    timer.disconnect();
    timer = Glib::signal_timeout().connect(sigc::mem_fun(*this, &LxSpriteMonsterSpritePage::tick), 1000 / FPS);
}

// The timer is not disconnected here; it removes itself when tick next returns false.
void LxSpriteMonsterSpritePage::stop_sprite_drawing() {
    drawing_active = false;
}

// Returning false removes the timeout. That happens once the drawing area is gone or detached, or
// drawing has been stopped. Redraws are skipped while the main window lacks focus, but the counter
// still ticks.
bool LxSpriteMonsterSpritePage::tick() {
    if (draw_sprite == nullptr || draw_sprite->get_parent() == nullptr) return false;
    if (EventManager::instance().get_if_main_window_has_focus()) draw_sprite->queue_draw();
    preview_counter.tick();
    return drawing_active;
}

bool LxSpriteMonsterSpritePage::on_draw_sprite_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    // Returns true in every case, so the draw signal counts as handled.
    if (!drawing_active || durations.empty()) return true;
    const PreviewFrame& frame = rendered_frames[preview_counter.take(durations)].second;
    context->save();
    context->scale(SCALE, SCALE);
    context->set_source(frame.surface, 0, 0);
    // Nearest filtering keeps the scaled pixel art sharp instead of blurring it.
    cairo_pattern_set_filter(cairo_get_source(context->cobj()), CAIRO_FILTER_NEAREST);
    context->paint();
    context->restore();
    int requested_width = 0;
    int requested_height = 0;
    draw_sprite->get_size_request(requested_width, requested_height);
    // When the current request is smaller than the frame, the area is grown to the frame's scaled
    // size.
    if (requested_width < frame.width || requested_height < frame.height) {
        draw_sprite->set_size_request(frame.width * SCALE, frame.height * SCALE);
    }
    return true;
}

// --- Sheets -------------------------------------------------------------------------------------

bool LxSpriteMonsterSpritePage::zip_mode() const {
    return import_export_zip->get_active();
}

// Folder mode picks a directory. Zip mode instead asks for a file to save, suggesting
// spritesheet.zip and showing only zip archives.
ChoosePathOptions LxSpriteMonsterSpritePage::export_chooser_options() const {
    ChoosePathOptions options{.title = _("Export spritesheet..."),
                              .action = ChooseAction::SELECT_FOLDER,
                              .parent = main_window_or_null(),
                              .accept_label = _("_Save")};
    if (zip_mode()) {
        options.action = ChooseAction::SAVE;
        options.filters = {add_zip_filter};
        options.name = "spritesheet.zip";
    }
    return options;
}

ChoosePathOptions LxSpriteMonsterSpritePage::import_chooser_options() const {
    ChoosePathOptions options{
        .title = _("Import spritesheet..."), .action = ChooseAction::SELECT_FOLDER, .parent = main_window_or_null()};
    if (zip_mode()) {
        options.action = ChooseAction::OPEN;
        // An open chooser takes no suggested name (GTK refuses one); it shows the archives.
        options.filters = {add_zip_filter};
    }
    return options;
}

void LxSpriteMonsterSpritePage::on_export_clicked() {
    if (auto chosen = choose_path(export_chooser_options())) export_sheets_to(*chosen);
}

// Returns whether the export succeeded, after showing either the failure or the success dialog.
bool LxSpriteMonsterSpritePage::export_sheets_to(const fs::path& chosen) {
    try {
        const auto& chara = lanternox_files::FileType::WAN_CHARA;
        // The dungeon, ground and attack parts are merged back into the single sprite the sheets
        // describe.
        auto sprite = chara.merge_wan(*module.get_monster_monster_sprite_chara(item_data),
                                      *module.get_monster_ground_sprite_chara(item_data),
                                      *module.get_monster_attack_sprite_chara(item_data));
        // Without a shadow callback the exported shadow size is 0.
        sprite->sdwSize = callbacks.get_shadow_size_cb ? callbacks.get_shadow_size_cb() : 0;
        const auto static_data = module.get_project().load_rom_data();
        lanternox_files::Pmd2Sprite names;
        // The id's own animation names are used only when it fits in 16 bits, so a truncated id
        // cannot match another sprite's entry (65537 would cast to 1 and fall through). Otherwise
        // the names of sprite 0 are used; if neither exists, empty names are exported.
        if (auto found = static_data->animation_names.find(static_cast<uint16_t>(item_data));
            item_data <= 0xffff && found != static_data->animation_names.end()) {
            names = found->second;
        } else if (auto fallback = static_data->animation_names.find(0); fallback != static_data->animation_names.end()) {
            names = fallback->second;
        }
        if (zip_mode()) {
            chara.export_sheets_as_zip(chosen, *sprite, names);
        } else {
            chara.export_sheets(chosen, *sprite, names);
        }
    } catch (...) {
        display_failure(std::current_exception(), _("Error exporting the spritesheet."));
        return false;
    }
    show_sheet_success(_("The spritesheet was successfully exported."));
    return true;
}

void LxSpriteMonsterSpritePage::on_button_import_clicked() {
    {
        LanternoxMessageDialog info(main_window_or_null(), Gtk::DIALOG_MODAL, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK,
                                    import_hint(zip_mode()), {.title = std::string("Lanternox")});
        info.run();
    }
    // Replaces the current sprite in place; the no-op callback leaves the monster's sprite id
    // unchanged.
    do_import(item_data, [] {});
}

void LxSpriteMonsterSpritePage::on_import_new_clicked() {
    int response = Gtk::RESPONSE_CANCEL;
    {
        LanternoxMessageDialog question(
            main_window_or_null(), Gtk::DIALOG_MODAL, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK_CANCEL,
            _("This will insert a completely new sprite into the game's sprite file and assign the new ID to the "
              "Pokémon.\nIf you want to instead replace the currently assigned sprite, choose 'Import'.\n") +
                import_hint(zip_mode()),
            {.title = std::string("Lanternox")});
        response = question.run();
    }
    // Anything but OK, including closing the dialog, cancels the import.
    if (response != Gtk::RESPONSE_OK) return;
    // The current sprite count is the id that save_monster_sprite appends at. Only after a
    // successful store is this id handed to the monster.
    const int64_t new_id = module.get_monster_sprite_count();
    do_import(new_id, [this, new_id] {
        if (callbacks.assign_new_sprite_id_cb) callbacks.assign_new_sprite_id_cb(new_id);
    });
}

void LxSpriteMonsterSpritePage::do_import(int64_t sprite_id, std::function<void()> cb) {
    if (auto chosen = choose_path(import_chooser_options())) import_sheets_from(*chosen, sprite_id, cb);
}

bool LxSpriteMonsterSpritePage::import_sheets_from(const fs::path& chosen, int64_t sprite_id,
                                                   const std::function<void()>& cb) {
    // Everything is read and checked before anything is stored, so a failed import changes
    // nothing, and an import as a new sprite appends nothing.
    try {
        const auto& chara = lanternox_files::FileType::WAN_CHARA;
        const bool zip = zip_mode();
        // Both the sheets and their animation data are read from the same chosen path, in the mode
        // chosen on the page.
        auto sprite = zip ? chara.import_sheets_from_zip(chosen) : chara.import_sheets(chosen);
        const lanternox_files::AnimData anim_data =
            zip ? lanternox_files::read_anim_data_of_zip(chosen) : lanternox_files::read_anim_data_of_folder(chosen);
        // Refuses ids no monster can name (a sprite index is 16 bits, signed) before storing.
        module.save_monster_sprite(sprite_id, *sprite);
        // Runs only after the store succeeded, so a refused id leaves the shadow size and sprite
        // configuration untouched.
        if (callbacks.set_shadow_size_cb) callbacks.set_shadow_size_cb(anim_data.shadow_size);
        // The cast is lossless here, because save_monster_sprite already refused ids above
        // MAX_SPRITE_ID and negative ones.
        module.update_sprconf(lanternox_files::Pmd2Sprite{static_cast<uint16_t>(sprite_id), anim_data.indices});
        if (cb) cb();
        if (callbacks.mark_as_modified_cb) callbacks.mark_as_modified_cb();
    } catch (...) {
        display_failure(std::current_exception(), _("Error importing the spritesheet."));
        return false;
    }
    // Reached only on success; the view is reloaded so it reflects the stored sprite.
    reload_shown_view();
    show_sheet_success(_("The spritesheet was successfully imported."));
    return true;
}

// --- The parts one by one -------------------------------------------------------------------------

void LxSpriteMonsterSpritePage::part_stored() {
    // Tells the monster first, then rebuilds the shown view from the stored data.
    if (callbacks.mark_as_modified_cb) callbacks.mark_as_modified_cb();
    reload_shown_view();
}

// `read` selects the pack; RAW asks for the WAN bytes of this sprite's part rather than the
// decoded model.
void LxSpriteMonsterSpritePage::export_part(std::vector<uint8_t> (SpriteModule::*read)(int64_t, RawSprite)) {
    std::vector<uint8_t> bytes;
    try {
        bytes = (module.*read)(item_data, RAW);
    } catch (...) {
        display_failure(std::current_exception(), _("Error exporting the sprite."));
        return;
    }
    // Outside the try block: export_a_sprite reports its own failures.
    module.export_a_sprite(bytes);
}

void LxSpriteMonsterSpritePage::import_part(void (SpriteModule::*save)(int64_t, const std::vector<uint8_t>&)) {
    // An empty result means the user cancelled, or the module already showed the failure, so
    // nothing more is done.
    const auto bytes = module.import_a_sprite();
    if (!bytes) return;
    try {
        // Only a character sprite is stored: anything else would break the monster's sprite.
        SpriteModule::check_character_sprite(*bytes);
        (module.*save)(item_data, *bytes);
    } catch (...) {
        display_failure(std::current_exception(), _("Error importing the sprite."));
        return;
    }
    // Reached only when the part was checked and stored.
    part_stored();
}

// The "dungeon" part is the one read from the monster pack.
void LxSpriteMonsterSpritePage::on_export_dungeon_clicked() {
    export_part(&SpriteModule::get_monster_monster_sprite_chara);
}

void LxSpriteMonsterSpritePage::on_import_dungeon_clicked() {
    import_part(&SpriteModule::save_monster_monster_sprite);
}

void LxSpriteMonsterSpritePage::on_export_ground_clicked() {
    export_part(&SpriteModule::get_monster_ground_sprite_chara);
}

void LxSpriteMonsterSpritePage::on_import_ground_clicked() {
    import_part(&SpriteModule::save_monster_ground_sprite);
}

void LxSpriteMonsterSpritePage::on_export_attack_clicked() {
    export_part(&SpriteModule::get_monster_attack_sprite_chara);
}

void LxSpriteMonsterSpritePage::on_import_attack_clicked() {
    import_part(&SpriteModule::save_monster_attack_sprite);
}

// --- Links and the repository -------------------------------------------------------------------

bool LxSpriteMonsterSpritePage::on_explanation_text_activate_link(const Glib::ustring&) {
    // Returning true marks the link as handled, so GTK does not open its URI.
    module.open_spritebot_explanation();
    return true;
}

bool LxSpriteMonsterSpritePage::on_explanation_text2_activate_link(const Glib::ustring&) {
    // Opens the converter's page in place of the link's own target.
    module.open_gfxcrunch_page();
    return true;
}

// Opens the sprite repository browser; this page stores nothing from it.
void LxSpriteMonsterSpritePage::on_spritecollab_browser_clicked() {
    open_sprite_repository_browser();
}

}  // namespace lanternox::sprite
