#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glibmm/ustring.h>

#include "lanternox/module/lists/controller/list_base_controller.h"

namespace lanternox {
class StringProvider;
}

namespace lanternox::lists {

// The "Starters" page: the species the personality test gives for each nature and gender and
// offers as partners (overlay 13), the default species and starting levels (ARM9), and the
// default names of player, partner and team (the string files of every language).
class StartersListController : public ListBaseController {
public:
    static const char* class_name() { return "StartersListController"; }
    // The labels of the player rows: each nature with "Male", then with "Female".
    static const std::array<std::pair<const char*, const char*>, 32>& natures_and_genders();
    enum PlayerColumn { COL_ROW, COL_ICON, COL_MONSTER, COL_LABEL, COL_NATURE, COL_GENDER };

    StartersListController(ListsModule& module, const ItemData& item_data);

    Gtk::Widget* get_view() override;
    void refresh_list() override;
    int store_icon_column() const override { return COL_ICON; }

    void on_default_player_species_changed();
    void on_default_partner_species_changed();
    // Entry 0 (player), 1 (partner) or 2 (team) of the default names typed: written into every
    // language; a refused text is shown with the reason and the entry goes back to the stored name.
    void on_default_name_changed(size_t entry, const Glib::ustring& text);
    // Writes default name `entry` into the string file of every language and marks them, or, when
    // the text cannot be stored or a language's file cannot be opened or lacks the name, throws
    // and changes nothing.
    void write_default_name(size_t entry, const std::string& text);
    void on_player_start_level_changed();
    void on_partner_start_level_changed();
    // A species cell of the player or the partner list.
    void on_species_edited(bool player_list, const Glib::ustring& path, const Glib::ustring& text);

protected:
    HandlerTable handlers() override;

private:
    // The monster of a default species entry when its text names one with a display name.
    std::optional<uint16_t> entry_monster(const char* entry_id) const;
    void apply_lists();

    std::vector<uint16_t> players;
    std::vector<uint16_t> partners;
    uint16_t default_player = 0;
    uint16_t default_partner = 0;
    std::shared_ptr<StringProvider> strings;
    Glib::RefPtr<Gtk::ListStore> partner_store;
    // Set while a refused name entry is given back its stored text.
    bool restoring_name = false;
};

}  // namespace lanternox::lists
