/*
 * Shows one object sprite and exchanges it with the user. The page shows the file name and draws
 * the sprite at twice its size. It offers export of the raw WAN bytes, import of a WAN file that
 * must pass the object sprite check, and import from an image. Drawing asks the sprite provider
 * for the sprite by its name without ".wan". While the sprite is not ready, the provider's
 * callback later posts a redraw to the main loop. A shared pointer to the page lets that redraw be
 * skipped once the page is gone. Both imports end in store, which saves the bytes into the project
 * and reloads the shown view.
 */
#include "lanternox/module/sprite/widget/object_page.h"

#include <cairo.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/core/tasks/main_loop.h"
#include "lanternox/module/gfxcrunch/module.h"
#include "lanternox/module/sprite/module.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox::sprite {

using lanternox_files::_;

namespace {
// Every preview pixel becomes a 2 by 2 block; the nearest filter keeps the blocks sharp.
constexpr int OBJECT_SCALE = 2;
}

LxSpriteObjectPage* LxSpriteObjectPage::create(SpriteModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/sprite/object.ui");
    return page_template.instantiate<LxSpriteObjectPage>(module, item_data);
}

LxSpriteObjectPage::LxSpriteObjectPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                       SpriteModule& module_, const ItemData& item_data_)
    : Gtk::Box(cobject),
      module(module_),
      item_data(item_data_.as_text()),
      self(std::make_shared<LxSpriteObjectPage*>(this)) {
    file_name = builder_get_assert<Gtk::Label>(builder, "file_name");
    draw_sprite = builder_get_assert<Gtk::DrawingArea>(builder, "draw_sprite");
    explanation_text = builder_get_assert<Gtk::Label>(builder, "explanation_text");
    auto* button_import = builder_get_assert<Gtk::Button>(builder, "button_import");
    auto* export_button = builder_get_assert<Gtk::Button>(builder, "export");
    auto* importimage = builder_get_assert<Gtk::Button>(builder, "importimage");

    // The object is rendered anew, so an import shows at once.
    module.get_sprite_provider()->reset();
    file_name->set_text(item_data);
    // The converter explanation replaces the template's text only when gfxcrunch is available.
    if (module.get_gfxcrunch().is_available()) {
        explanation_text->set_markup(
            _("Lanternox can not edit sprites. \nHowever you can export the sprite in the gfxcrunch format and import "
              "it back again.\nWarning: Lanternox does not validate the files you import."));
    }

    draw_sprite->signal_draw().connect(sigc::mem_fun(*this, &LxSpriteObjectPage::on_draw_sprite_draw));
    explanation_text->signal_activate_link().connect(
        sigc::mem_fun(*this, &LxSpriteObjectPage::on_explanation_text_activate_link), false);
    button_import->signal_clicked().connect(sigc::mem_fun(*this, &LxSpriteObjectPage::on_button_import_clicked));
    export_button->signal_clicked().connect(sigc::mem_fun(*this, &LxSpriteObjectPage::on_export_clicked));
    importimage->signal_clicked().connect(sigc::mem_fun(*this, &LxSpriteObjectPage::on_importimage_clicked));
}

LxSpriteObjectPage::~LxSpriteObjectPage() = default;

bool LxSpriteObjectPage::on_draw_sprite_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    // The name without its ".wan".
    const std::string name = item_data.size() >= 4 ? item_data.substr(0, item_data.size() - 4) : item_data;
    // The callback may run after the page is gone, so the redraw happens only if the weak pointer
    // still locks.
    const auto sprite = module.get_sprite_provider()->get_for_object(name, [weak = std::weak_ptr(self)] {
        post_to_main_loop([weak] {
            if (auto alive = weak.lock()) (*alive)->draw_sprite->queue_draw();
        });
    });
    // Nothing is drawn until the sprite is loaded; the callback above triggers the next attempt.
    if (!sprite.surface) return true;
    context->save();
    context->scale(OBJECT_SCALE, OBJECT_SCALE);
    context->set_source(sprite.surface, 0, 0);
    // Must follow set_source, since it sets the filter on the pattern that set_source just made
    // the source.
    cairo_pattern_set_filter(cairo_get_source(context->cobj()), CAIRO_FILTER_NEAREST);
    context->paint();
    context->restore();
    int requested_width = 0;
    int requested_height = 0;
    draw_sprite->get_size_request(requested_width, requested_height);
    // Example: a 32 by 24 sprite and no size request yet: the area asks for 64 by 48, and later
    // draws leave the request alone because 64 and 48 are not below 32 and 24.
    if (requested_width < sprite.width || requested_height < sprite.height) {
        draw_sprite->set_size_request(sprite.width * OBJECT_SCALE, sprite.height * OBJECT_SCALE);
    }
    return true;
}

void LxSpriteObjectPage::on_export_clicked() {
    std::vector<uint8_t> bytes;
    try {
        bytes = module.get_object_sprite_raw(item_data);
    } catch (...) {
        // A failed read is shown and nothing is handed to the export.
        display_failure(std::current_exception(), _("Error exporting the sprite."));
        return;
    }
    module.export_a_sprite(bytes);
}

void LxSpriteObjectPage::on_button_import_clicked() {
    const auto bytes = module.import_a_sprite();
    // An empty result from the import means nothing is to be stored, and the page stays unchanged.
    if (!bytes) return;
    try {
        // Only a sprite is stored: other bytes would be saved into the ROM as this object.
        SpriteModule::check_object_sprite(*bytes);
    } catch (...) {
        display_failure(std::current_exception(), _("Error importing the sprite."));
        return;
    }
    store(*bytes);
}

void LxSpriteObjectPage::on_importimage_clicked() {
    // Bytes from the image route are stored as they come; an empty result stores nothing.
    if (auto bytes = module.import_an_image()) store(*bytes);
}

void LxSpriteObjectPage::store(const std::vector<uint8_t>& bytes) {
    module.save_object_sprite(item_data, bytes);
    // Reloads so the view shows the stored sprite at once.
    reload_shown_view();
}

bool LxSpriteObjectPage::on_explanation_text_activate_link(const Glib::ustring&) {
    // Returning true marks the link as handled.
    module.open_gfxcrunch_page();
    return true;
}

}  // namespace lanternox::sprite
