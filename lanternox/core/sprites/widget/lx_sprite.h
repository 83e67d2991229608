#pragma once

#include <memory>
#include <optional>

#include <gtkmm/drawingarea.h>

#include "lanternox/core/sprites/sprite_and_offset_and_dims.h"
#include "lanternox/core/sprites/widget/lx_sprite_data.h"

namespace Gtk {
class Builder;
}

namespace lanternox {

class LocalePatchedGtkTemplate;

// A small drawing area showing one sprite of the sprite provider at a whole-number scale, sized
// to it. It shows the loading sprite first and the real one once it has loaded. Pages that want
// a different sprite replace the widget with a new one.
class LxSprite : public Gtk::DrawingArea {
public:
    static const char* class_name() { return "LxSprite"; }
    // widget/sprite.ui
    static const LocalePatchedGtkTemplate& gtk_template();
    // A new widget built from the template; the caller owns it (delete it, or Gtk::manage it).
    static LxSprite* create(LxSpriteData sprite_data);

    // Used by create() through the template.
    LxSprite(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, LxSpriteData sprite_data);
    ~LxSprite() override;

    // Requests the sprite again and redraws. The widget passes this as the request's callback.
    void reload_sprite();

    const LxSpriteData& sprite_data() const { return data; }
    // The last answer of the request, if any.
    const std::optional<SpriteAndOffsetAndDims>& sprite() const { return result; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& ctx) override;

private:
    void update_size_request();

    LxSpriteData data;
    std::optional<SpriteAndOffsetAndDims> result;
    // Callbacks hold a weak reference: a sprite that loads after the widget is gone finds it expired.
    std::shared_ptr<LxSprite*> self;
};

}  // namespace lanternox
