/*
 * Builds the sprite widget from its UI template and keeps it showing the latest answer of its
 * sprite request. reload_sprite asks the loader, stores the result, sets the size request to the
 * sprite times the scale and queues a redraw. When the loader supports callbacks, completion posts
 * another reload_sprite through a weak pointer to the widget's self pointer. That pointer is owned
 * only by the widget, so a destroyed widget is not reached.
 */
#include "lanternox/core/sprites/widget/lx_sprite.h"

#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/sprites/sprite_tint.h"
#include "lanternox/core/tasks/main_loop.h"

namespace lanternox {

const LocalePatchedGtkTemplate& LxSprite::gtk_template() {
    // A function-local static, so the template is loaded once, on first use, and shared by every
    // widget.
    static const LocalePatchedGtkTemplate file("widget/sprite.ui");
    return file;
}

LxSprite* LxSprite::create(LxSpriteData sprite_data) {
    return gtk_template().instantiate<LxSprite>(std::move(sprite_data));
}

LxSprite::LxSprite(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>&, LxSpriteData sprite_data)
    : Gtk::DrawingArea(cobject), data(std::move(sprite_data)), self(std::make_shared<LxSprite*>(this)) {
    reload_sprite();
}

LxSprite::~LxSprite() = default;

void LxSprite::reload_sprite() {
    // A widget without a loader keeps no result and draws nothing.
    if (!data.load_fn) return;
    AfterLoadCb callback;
    if (data.passed_fn_supports_callback) {
        callback = [weak = std::weak_ptr<LxSprite*>(self)] {
            post_to_main_loop([weak] {
                if (auto alive = weak.lock()) (*alive)->reload_sprite();
            });
        };
    }
    result = data.load_fn(callback);
    update_size_request();
    queue_draw();
}

void LxSprite::update_size_request() {
    if (!result) return;
    // A 16x24 sprite at scale 3 requests 48x72 pixels.
    const int width = result->width * data.scale;
    const int height = result->height * data.scale;
    int current_width = 0;
    int current_height = 0;
    get_size_request(current_width, current_height);
    // The request is only changed when it differs, so reloading the same sprite does not queue
    // another resize.
    if (current_width != width || current_height != height) set_size_request(width, height);
}

bool LxSprite::on_draw(const Cairo::RefPtr<Cairo::Context>& ctx) {
    if (!result || !result->surface) return true;
    // The tint goes on a fresh copy for each draw, leaving the result's surface as it is.
    auto surface = data.tint_placeholder ? tinted_copy(result->surface) : result->surface;
    ctx->save();
    ctx->scale(data.scale, data.scale);
    auto pattern = Cairo::SurfacePattern::create(surface);
    // Pixel art: every sprite pixel becomes a block of scale x scale screen pixels.
    pattern->set_filter(Cairo::FILTER_NEAREST);
    ctx->set_source(pattern);
    ctx->paint();
    ctx->restore();
    return true;
}

}  // namespace lanternox
