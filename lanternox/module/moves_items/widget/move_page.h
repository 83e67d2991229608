#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"

namespace Gtk {
class Builder;
}

namespace lanternox_files {
class WazaP;
struct WazaMove;
}  // namespace lanternox_files

namespace lanternox {
class StringProvider;
}

namespace lanternox::moves_items {

class FormRules;
class MovesItemsModule;

// The page of one move: its numbers, category and type, the range the game uses and the one its
// AI assumes, its flags, and its name and description in every language of the ROM. Follows the
// item page's form rules; every edit marks the move through the module.
class LxMovesItemsMovePage : public Gtk::Box {
public:
    static const char* class_name() { return "LxMovesItemsMovePage"; }
    // Loads widget/moves_items/move.ui; the caller owns the page.
    static LxMovesItemsMovePage* create(MovesItemsModule& module, const ItemData& item_data);
    LxMovesItemsMovePage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, MovesItemsModule& module,
                         const ItemData& item_data);
    ~LxMovesItemsMovePage() override;

    int64_t get_move_id() const { return move_id; }

    // The help texts, as the help buttons show them: (title, text).
    static std::pair<std::string, std::string> help_text(std::string_view button_id);

    // What stopped the construction, or nothing.
    std::exception_ptr construction_failure() const { return failure; }

private:
    void build();
    void fill();

    MovesItemsModule& module;
    std::exception_ptr failure;
    int64_t move_id;
    std::shared_ptr<lanternox_files::WazaP> waza_p;
    lanternox_files::WazaMove* move = nullptr;
    std::shared_ptr<StringProvider> strings;
    Glib::RefPtr<Gtk::Builder> builder;
    std::unique_ptr<FormRules> form;
};

}  // namespace lanternox::moves_items
