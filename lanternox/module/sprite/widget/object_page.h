#pragma once

#include <memory>
#include <string>

#include <cairomm/context.h>
#include <cairomm/refptr.h>
#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"

namespace Gtk {
class Builder;
class DrawingArea;
class Label;
}  // namespace Gtk

namespace lanternox::sprite {

class SpriteModule;

// One object sprite: its preview, and its exchange as a WAN file, through the converter, or from
// an image.
class LxSpriteObjectPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxSpriteObjectPage"; }
    // Loads widget/sprite/object.ui; the caller owns the page.
    static LxSpriteObjectPage* create(SpriteModule& module, const ItemData& item_data);
    LxSpriteObjectPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, SpriteModule& module,
                       const ItemData& item_data);
    ~LxSpriteObjectPage() override;

    const std::string& get_item_data() const { return item_data; }

    void on_export_clicked();
    void on_button_import_clicked();
    void on_importimage_clicked();

private:
    bool on_draw_sprite_draw(const Cairo::RefPtr<Cairo::Context>& context);
    bool on_explanation_text_activate_link(const Glib::ustring& uri);
    // Stores imported bytes as this object sprite and shows the view anew.
    void store(const std::vector<uint8_t>& bytes);

    SpriteModule& module;
    std::string item_data;
    Gtk::Label* file_name = nullptr;
    Gtk::DrawingArea* draw_sprite = nullptr;
    Gtk::Label* explanation_text = nullptr;
    // Lets callbacks of sprite loads that end after the page tell that it is gone.
    std::shared_ptr<LxSpriteObjectPage*> self;
};

}  // namespace lanternox::sprite
