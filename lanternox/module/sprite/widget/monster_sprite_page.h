#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <cairomm/context.h>
#include <cairomm/refptr.h>
#include <cairomm/surface.h>
#include <glibmm/refptr.h>
#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include "lanternox/module/sprite/module.h"

namespace Gtk {
class Builder;
class Button;
class CheckButton;
class DrawingArea;
class Label;
}  // namespace Gtk

namespace lanternox {
struct ChoosePathOptions;
}  // namespace lanternox

namespace lanternox::sprite {

// One picture of the preview: the surface, the offsets of its origin, its size.
struct PreviewFrame {
    Cairo::RefPtr<Cairo::ImageSurface> surface;
    int cx = 0, cy = 0, width = 0, height = 0;
};
// A step of the preview: its duration in ticks and its picture.
using PreviewStep = std::pair<int, PreviewFrame>;

// The preview of a monster sprite: group 0, the animation at position 2 (a monster facing right),
// of the dungeon part stored as item `sprite_id` of the dungeon pack. Throws when the item is not
// a readable sprite or lacks that animation.
std::vector<PreviewStep> load_monster_sprite_preview(PackContext& dungeon_pack, int64_t sprite_id);

// Which step of the preview is shown. The frame counter grows by one per tick and by one per
// draw; a step stays until the counter has passed its duration.
class PreviewCounter {
public:
    // The step to draw now, among steps of the given durations (not empty); advances the counters.
    size_t take(const std::vector<int>& durations);
    void tick() { ++frame_counter; }
    int frames() const { return frame_counter; }
    size_t position() const { return animation_counter; }

private:
    int frame_counter = 0;
    size_t animation_counter = 0;
};

struct MonsterSpriteCallbacks {
    SpriteModifiedCallback mark_as_modified_cb;
    AssignSpriteIdCallback assign_new_sprite_id_cb;
    GetShadowSizeCallback get_shadow_size_cb;
    SetShadowSizeCallback set_shadow_size_cb;
};

// The "Sprites" tab of a monster: an animated preview of its dungeon sprite, the sprite sheets of
// the whole sprite (a folder or a zip archive) to export, import, or import as a new sprite id,
// and the three stored parts one by one.
class LxSpriteMonsterSpritePage : public Gtk::Box {
public:
    static const char* class_name() { return "LxSpriteMonsterSpritePage"; }
    static constexpr int FPS = 30;
    static constexpr int SCALE = 4;

    // Loads widget/sprite/monster_sprite.ui; the caller owns the page.
    static LxSpriteMonsterSpritePage* create(SpriteModule& module, int64_t item_data, MonsterSpriteCallbacks callbacks);
    LxSpriteMonsterSpritePage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, SpriteModule& module,
                              int64_t item_data, MonsterSpriteCallbacks callbacks);
    ~LxSpriteMonsterSpritePage() override;

    int64_t get_item_data() const { return item_data; }

    void start_sprite_drawing();
    void stop_sprite_drawing();
    // Asks for sheets and stores them as `sprite_id`; `cb` runs after a successful store.
    void do_import(int64_t sprite_id, std::function<void()> cb);

    void on_export_clicked();
    void on_button_import_clicked();
    void on_import_new_clicked();
    void on_export_dungeon_clicked();
    void on_import_dungeon_clicked();
    void on_export_ground_clicked();
    void on_import_ground_clicked();
    void on_export_attack_clicked();
    void on_import_attack_clicked();
    void on_spritecollab_browser_clicked();

    // The steps behind the choosers. export_sheets_to writes the sheets of this sprite id to the
    // chosen folder or archive and tells the user how it went. import_sheets_from reads the chosen
    // sheets completely, then stores them as `sprite_id`, records the shadow size and names, and
    // calls `cb`, the modified callback and the view's reload; a failure is shown and changes
    // nothing. Both return whether they succeeded.
    bool export_sheets_to(const std::filesystem::path& chosen);
    bool import_sheets_from(const std::filesystem::path& chosen, int64_t sprite_id, const std::function<void()>& cb);
    // The choosers of the sheet export and import, set up for the current mode.
    ChoosePathOptions export_chooser_options() const;
    ChoosePathOptions import_chooser_options() const;

    // The preview timer's work: false once the timer is to end.
    bool tick();
    bool on_draw_sprite_draw(const Cairo::RefPtr<Cairo::Context>& context);
    bool is_drawing() const { return drawing_active; }
    const PreviewCounter& counter() const { return preview_counter; }
    const std::vector<PreviewStep>& preview_frames() const { return rendered_frames; }

private:
    bool zip_mode() const;
    bool on_explanation_text_activate_link(const Glib::ustring& uri);
    bool on_explanation_text2_activate_link(const Glib::ustring& uri);
    // After a part was imported: the page's modified callback and the view anew.
    void part_stored();
    // One stored part on its own: read for the export route, or taken from the import route and
    // stored once it reads as a character sprite; failures are shown and store nothing.
    void export_part(std::vector<uint8_t> (SpriteModule::*read)(int64_t, RawSprite));
    void import_part(void (SpriteModule::*save)(int64_t, const std::vector<uint8_t>&));

    SpriteModule& module;
    int64_t item_data;
    MonsterSpriteCallbacks callbacks;
    std::shared_ptr<PackContext> dungeon_pack;
    std::vector<PreviewStep> rendered_frames;
    std::vector<int> durations;
    PreviewCounter preview_counter;
    bool drawing_active = false;
    sigc::connection timer;

    Gtk::DrawingArea* draw_sprite = nullptr;
    Gtk::CheckButton* import_export_zip = nullptr;
    Gtk::Label* explanation_text = nullptr;
    Gtk::Label* explanation_text2 = nullptr;
};

}  // namespace lanternox::sprite
