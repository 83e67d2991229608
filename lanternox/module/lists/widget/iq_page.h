#pragma once

#include <exception>
#include <cstdint>
#include <functional>
#include <vector>

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <gtkmm/box.h>

#include "lanternox/core/project/binary_name.h"
#include "lanternox/core/types/item_data.h"

namespace Gtk {
class Builder;
class Entry;
class ListStore;
class TreeView;
}  // namespace Gtk

namespace lanternox_files {
class Pmd2Data;
}

namespace lanternox::lists {

class ListsModule;

// The IQ tables of the game binaries: IQ and belly each gummi gives to each type, the IQ of the
// other IQ items, the IQ skills and the groups they belong to, and three single IQ values. Every
// accepted edit is written at once into its binary.
class LxListsIqPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxListsIqPage"; }
    static constexpr int FIRST_GUMMI_ITEM_ID = 119;
    static constexpr int FAIRY_GUMMI_ITEM_ID = 138;
    static constexpr int WONDER_GUMMI_ITEM_ID = 136;
    static constexpr int NECTAR_ITEM_ID = 103;
    static constexpr const char* PATCH_IQ_SKILL_GROUPS = "CompressIQData";
    static constexpr const char* PATCH_ADD_TYPES = "AddTypes";

    enum class IqGainOtherItem { WONDER_GUMMI, NECTAR, JUICE_BAR_NECTAR };

    // Loads widget/lists/iq.ui; the caller owns the page.
    static LxListsIqPage* create(ListsModule& module, const ItemData& item_data);
    LxListsIqPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, ListsModule& module,
                  const ItemData& item_data);

    // A failure of the constructor, thrown by create() once the page is whole.
    std::exception_ptr construction_error;

private:
    using Change = std::function<void(std::vector<uint8_t>&, const lanternox_files::Pmd2Data&)>;
    using Setter = void (*)(long long, std::vector<uint8_t>&, const lanternox_files::Pmd2Data&);

    void fill_gummis();
    void fill_other_gains();
    void fill_skills();
    void fill_single_values();
    void write(BinaryName binary, const Change& change);

    void on_gummi_edited(bool belly, int type, const Glib::ustring& path, const Glib::ustring& text);
    void on_cr_other_iq_gain_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_cr_iq_pnts_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_cr_iq_restrictions_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_cr_skill_to_group(int group, const Glib::ustring& path);
    void on_single_changed(const Gtk::Entry& entry, BinaryName binary, Setter setter);

    ListsModule& module;
    bool loading = false;
    Glib::RefPtr<Gtk::ListStore> store_iq_gain;
    Glib::RefPtr<Gtk::ListStore> store_belly_gain;
    Glib::RefPtr<Gtk::ListStore> store_other_items;
    Glib::RefPtr<Gtk::ListStore> store_iq_skills;

    Gtk::TreeView* tree_iq_gain = nullptr;
    Gtk::TreeView* tree_belly_gain = nullptr;
    Gtk::TreeView* tree_iq_skills = nullptr;
    Gtk::Entry* entry_min_iq_exclusive_move_user = nullptr;
    Gtk::Entry* entry_min_iq_item_master = nullptr;
    Gtk::Entry* intimidator_activation_chance = nullptr;
};

}  // namespace lanternox::lists
