#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"

namespace Gtk {
class Builder;
class Notebook;
}  // namespace Gtk

namespace lanternox_files {
class ItemP;
class ItemSP;
struct ItemPEntry;
struct ItemSPEntry;
}  // namespace lanternox_files

namespace lanternox {
class SpriteProvider;
class StringProvider;
}  // namespace lanternox

namespace lanternox::moves_items {

class FormRules;
class MovesItemsModule;

// The page of one item: its item data, for exclusive items its exclusive data, its name and
// descriptions in every language of the ROM, and a preview of its icon. Every edit goes into the
// cached models at once and marks the item through the module.
class LxMovesItemsItemPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxMovesItemsItemPage"; }
    // Loads widget/moves_items/item.ui; the caller owns the page.
    static LxMovesItemsItemPage* create(MovesItemsModule& module, const ItemData& item_data);
    LxMovesItemsItemPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, MovesItemsModule& module,
                         const ItemData& item_data);
    ~LxMovesItemsItemPage() override;

    int64_t get_item_id() const { return item_id; }

    // The help texts, as the help buttons show them: (title, text).
    std::pair<std::string, std::string> help_text(std::string_view button_id);

    // What stopped the construction, or nothing.
    std::exception_ptr construction_failure() const { return failure; }

private:
    void build();
    // Labels, lists and values, under the loading flag; the handlers are connected before the
    // values go in, so the fill runs them as an edit would, without marking.
    void fill();
    void on_written(std::string_view widget_id);
    void rebuild_sprite_preview();

    MovesItemsModule& module;
    std::exception_ptr failure;
    int64_t item_id;
    std::shared_ptr<lanternox_files::ItemP> item_p;
    std::shared_ptr<lanternox_files::ItemSP> item_s_p;
    lanternox_files::ItemPEntry* item = nullptr;
    lanternox_files::ItemSPEntry* exclusive = nullptr;
    std::shared_ptr<StringProvider> strings;
    std::shared_ptr<SpriteProvider> sprites;
    Glib::RefPtr<Gtk::Builder> builder;
    std::unique_ptr<FormRules> form;
    Gtk::Box* sprite_container = nullptr;
};

}  // namespace lanternox::moves_items
