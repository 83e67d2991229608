/*
 * Shows and edits IQ values stored in the ARM9, overlay 10 and overlay 29 binaries. These are the
 * gummi IQ gain and belly heal tables, the gains of other items, the IQ skills with their group
 * membership, and three single values. The gummi and skill stores are built at run time, with one
 * column per type or group. Each handler first updates the store cell. It then goes through
 * write(), which passes a change to project.modify_binary and marks IQ as modified. Most changes
 * re-read a whole table from the bytes, change one cell and write the table back.
 */
#include "lanternox/module/lists/widget/iq_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/entry.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treeview.h>
#include <gtkmm/treeviewcolumn.h>

#include <exception>
#include <algorithm>
#include <stdexcept>
#include <string>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/lists/module.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/module/lists/widget/store_rows.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/hardcoded/hardcoded_iq.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::lists {

using lanternox_files::_;
using lanternox_files::GummiTable;
using lanternox_files::HardcodedIq;
using lanternox_files::IqGroupsSkills;
using lanternox_files::Pmd2Data;

namespace {

// Columns of the gummi stores: the gummi's type, its name, then one per eater type.
constexpr int COL_GUMMI_TYPE = 0;
// Eater type t is at store column FIRST_EATER_COLUMN + t.
constexpr int FIRST_EATER_COLUMN = 2;
// Columns of the other gains (template store).
constexpr int COL_OTHER_KIND = 0;
constexpr int COL_OTHER_VALUE = 2;
// Columns of the skill store: id, name, IQ required, restriction group, then one per group.
constexpr int COL_SKILL_ID = 0;
// The IQ and restriction columns hold text; the handlers parse it with the checked integer types.
constexpr int COL_SKILL_IQ = 2;
constexpr int COL_SKILL_RESTRICTION = 3;
constexpr int FIRST_GROUP_COLUMN = 4;

// gtk_list_store_newv takes a non-const array, so the column types are copied first.
Glib::RefPtr<Gtk::ListStore> new_store(const std::vector<GType>& types) {
    std::vector<GType> copy = types;
    return Glib::wrap(gtk_list_store_newv(static_cast<int>(copy.size()), copy.data()));
}

}  // namespace

LxListsIqPage* LxListsIqPage::create(ListsModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/lists/iq.ui");
    return built_or_thrown(page_template.instantiate<LxListsIqPage>(module, item_data));
}

LxListsIqPage::LxListsIqPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                             ListsModule& module_, const ItemData&)
    : Gtk::Box(cobject), module(module_) {
    // A failure is kept in construction_error instead of leaving the constructor.
    try {
        tree_iq_gain = builder_get_assert<Gtk::TreeView>(builder, "tree_iq_gain");
        tree_belly_gain = builder_get_assert<Gtk::TreeView>(builder, "tree_belly_gain");
        tree_iq_skills = builder_get_assert<Gtk::TreeView>(builder, "tree_iq_skills");
        entry_min_iq_exclusive_move_user = builder_get_assert<Gtk::Entry>(builder, "entry_min_iq_exclusive_move_user");
        entry_min_iq_item_master = builder_get_assert<Gtk::Entry>(builder, "entry_min_iq_item_master");
        intimidator_activation_chance = builder_get_assert<Gtk::Entry>(builder, "intimidator_activation_chance");
        store_other_items = builder_get_assert<Gtk::ListStore>(builder, "iq_gain_other_items");

        // Done clears loading when the try block ends or throws, after all handlers below are
        // connected.
        loading = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{loading};
        fill_gummis();
        fill_other_gains();
        fill_skills();
        fill_single_values();

        // Each renderer's handler is wrapped by catch_overflow with the integer type that its
        // value is parsed as.
        builder_require<Gtk::CellRendererText>(builder, "cr_other_iq_gain")
            ->signal_edited()
            .connect(catch_overflow<u8>(
                [this](const Glib::ustring& path, const Glib::ustring& text) { on_cr_other_iq_gain_edited(path, text); }));
        builder_require<Gtk::CellRendererText>(builder, "cr_iq_pnts")
            ->signal_edited()
            .connect(catch_overflow<i32>(
                [this](const Glib::ustring& path, const Glib::ustring& text) { on_cr_iq_pnts_edited(path, text); }));
        builder_require<Gtk::CellRendererText>(builder, "cr_iq_restrictions")
            ->signal_edited()
            .connect(catch_overflow<i16>([this](const Glib::ustring& path, const Glib::ustring& text) {
                on_cr_iq_restrictions_edited(path, text);
            }));

        // Each entry writes its value with its own setter into the binary that holds it: ARM9 for
        // the first two, overlay 10 for the intimidator chance.
        entry_min_iq_exclusive_move_user->signal_changed().connect(catch_overflow<u16>([this] {
            on_single_changed(*entry_min_iq_exclusive_move_user, BinaryName::ARM9,
                              &HardcodedIq::set_min_iq_for_exclusive_move_user);
        }));
        entry_min_iq_item_master->signal_changed().connect(catch_overflow<u16>([this] {
            on_single_changed(*entry_min_iq_item_master, BinaryName::ARM9, &HardcodedIq::set_min_iq_for_item_master);
        }));
        intimidator_activation_chance->signal_changed().connect(catch_overflow<u16>([this] {
            on_single_changed(*intimidator_activation_chance, BinaryName::OVERLAY_10, &HardcodedIq::set_intimidator_chance);
        }));
    } catch (...) {
        construction_error = std::current_exception();
    }
}

void LxListsIqPage::fill_gummis() {
    RomProject& project = module.get_project();
    const auto data = project.load_rom_data();
    const std::vector<uint8_t> arm9 = project.get_binary(BinaryName::ARM9);
    const bool add_types = project.is_patch_applied(PATCH_ADD_TYPES);
    auto strings = project.get_string_provider();
    const std::vector<std::string> type_names = strings->get_all(StringType::TYPE_NAMES);
    const GummiTable iq_gain = HardcodedIq::get_gummi_iq_gains(arm9, *data, add_types);
    const GummiTable belly_heal = HardcodedIq::get_gummi_belly_heal(arm9, *data, add_types);
    // Only types that have both a table row and a name are shown.
    const size_t types = std::min(iq_gain.size(), type_names.size());

    // The columns are the gummi type (int), the gummi name, then one text column per eater type.
    std::vector<GType> columns = {G_TYPE_INT, G_TYPE_STRING};
    columns.insert(columns.end(), types, G_TYPE_STRING);
    store_iq_gain = new_store(columns);
    store_belly_gain = new_store(columns);
    tree_iq_gain->set_model(store_iq_gain);
    tree_belly_gain->set_model(store_belly_gain);

    // Gummi 0 is skipped. Gummi 18 uses FAIRY_GUMMI_ITEM_ID; the others count up from
    // FIRST_GUMMI_ITEM_ID. Example: gummi 1 gives FIRST_GUMMI_ITEM_ID, and gummi 2 the id after
    // it.
    for (size_t gummi = 1; gummi < types; ++gummi) {
        const int item = gummi == 18 ? FAIRY_GUMMI_ITEM_ID : FIRST_GUMMI_ITEM_ID - 1 + static_cast<int>(gummi);
        const std::string name = strings->get_value(StringType::ITEM_NAMES, static_cast<size_t>(item));
        std::vector<Glib::ValueBase> iq_row = {int_value(static_cast<int>(gummi)), text_value(name)};
        // The belly row is copied before any eater values are added, so both rows share the same
        // type and name.
        std::vector<Glib::ValueBase> belly_row = iq_row;
        for (size_t eater = 0; eater < types; ++eater) {
            // Both tables are indexed [eater][gummi], and at() throws if either index is outside
            // the table.
            iq_row.push_back(text_value(std::to_string(iq_gain.at(eater).at(gummi))));
            belly_row.push_back(text_value(std::to_string(belly_heal.at(eater).at(gummi))));
        }
        append_values(store_iq_gain, iq_row);
        append_values(store_belly_gain, belly_row);
    }
    // Type 0 has no gummi and eats none worth a column; its values stay in the store.
    for (size_t type = 1; type < types; ++type) {
        for (const bool belly : {false, true}) {
            auto* renderer = Gtk::make_managed<Gtk::CellRendererText>();
            renderer->property_editable() = true;
            // Example: eater type 3 shows and edits store column 5.
            const int column = FIRST_EATER_COLUMN + static_cast<int>(type);
            auto* view_column = Gtk::make_managed<Gtk::TreeViewColumn>(type_names[type]);
            view_column->pack_start(*renderer, true);
            view_column->add_attribute(*renderer, "text", column);
            (belly ? tree_belly_gain : tree_iq_gain)->append_column(*view_column);
            // belly and type are captured by value, so each renderer writes one table column.
            renderer->signal_edited().connect(
                catch_overflow<u8>([this, belly, type](const Glib::ustring& path, const Glib::ustring& text) {
                    on_gummi_edited(belly, static_cast<int>(type), path, text);
                }));
        }
    }
}

void LxListsIqPage::fill_other_gains() {
    RomProject& project = module.get_project();
    const auto data = project.load_rom_data();
    const std::vector<uint8_t> arm9 = project.get_binary(BinaryName::ARM9);
    const std::vector<uint8_t> overlay29 = project.get_binary(BinaryName::OVERLAY_29);
    auto strings = project.get_string_provider();
    // The store comes from the template, so any rows it already holds are removed first.
    store_other_items->clear();
    // Each row holds the kind, the item name and the current gain. The kind decides which binary
    // the handler writes: ARM9 for the wonder gummi and juice bar nectar, overlay 29 for nectar.
    append_values(store_other_items,
                  {int_value(static_cast<int>(IqGainOtherItem::WONDER_GUMMI)),
                   text_value(strings->get_value(StringType::ITEM_NAMES, WONDER_GUMMI_ITEM_ID)),
                   text_value(std::to_string(HardcodedIq::get_wonder_gummi_gain(arm9, *data)))});
    append_values(store_other_items, {int_value(static_cast<int>(IqGainOtherItem::NECTAR)),
                                      text_value(strings->get_value(StringType::ITEM_NAMES, NECTAR_ITEM_ID)),
                                      text_value(std::to_string(HardcodedIq::get_nectar_gain(overlay29, *data)))});
    append_values(store_other_items,
                  {int_value(static_cast<int>(IqGainOtherItem::JUICE_BAR_NECTAR)), text_value(_("Juice Bar Nectar")),
                   text_value(std::to_string(HardcodedIq::get_juice_bar_nectar_gain(arm9, *data)))});
}

void LxListsIqPage::fill_skills() {
    RomProject& project = module.get_project();
    const auto data = project.load_rom_data();
    const std::vector<uint8_t> arm9 = project.get_binary(BinaryName::ARM9);
    const bool compressed = project.is_patch_applied(PATCH_IQ_SKILL_GROUPS);
    auto strings = project.get_string_provider();
    const auto skills = HardcodedIq::get_iq_skills(arm9, *data);
    // The table is read in the compressed layout only when PATCH_IQ_SKILL_GROUPS is applied.
    auto groups = compressed ? IqGroupsSkills::read_compressed(arm9, *data)
                             : IqGroupsSkills::read_uncompressed(arm9, *data);
    const auto& members = lanternox_files::iq_group_members();
    // The table must match the known group list one-to-one, because members[p] names column p
    // below.
    if (groups.size() != members.size()) {
        throw std::runtime_error("The IQ group table holds " + std::to_string(groups.size()) + " groups, not " +
                                 std::to_string(members.size()) + ".");
    }
    groups.pop_back();  // INVALID

    // The columns are four text fields (id, name, IQ required, restriction group), then one
    // boolean per group.
    std::vector<GType> columns(4, G_TYPE_STRING);
    columns.insert(columns.end(), groups.size(), G_TYPE_BOOLEAN);
    store_iq_skills = new_store(columns);
    tree_iq_skills->set_model(store_iq_skills);
    // Group columns are only added when there are skills. Their toggles can only be clicked with
    // the compressed layout.
    if (!skills.empty()) {
        for (size_t p = 0; p < groups.size(); ++p) {
            auto* renderer = Gtk::make_managed<Gtk::CellRendererToggle>();
            renderer->property_activatable() = compressed;
            auto* view_column = Gtk::make_managed<Gtk::TreeViewColumn>(members[p].print_name);
            view_column->pack_start(*renderer, false);
            view_column->add_attribute(*renderer, "active", FIRST_GROUP_COLUMN + static_cast<int>(p));
            tree_iq_skills->append_column(*view_column);
            renderer->signal_toggled().connect(catch_overflow<u8>(
                [this, p](const Glib::ustring& path) { on_cr_skill_to_group(static_cast<int>(p), path); }));
        }
    }
    // Skill 0 is not shown; rows start at skill 1.
    for (size_t i = 1; i < skills.size(); ++i) {
        std::vector<Glib::ValueBase> row = {
            text_value(std::to_string(i)), text_value(strings->get_value(StringType::IQ_SKILL_NAMES, i)),
            text_value(std::to_string(skills[i].iq_required)),
            text_value(std::to_string(skills[i].restriction_group))};
        for (const auto& group : groups) {
            // A cell is active when the group's skill list contains skill i.
            row.push_back(bool_value(std::find(group.begin(), group.end(), i) != group.end()));
        }
        append_values(store_iq_skills, row);
    }
}

void LxListsIqPage::fill_single_values() {
    RomProject& project = module.get_project();
    const auto data = project.load_rom_data();
    const std::vector<uint8_t> arm9 = project.get_binary(BinaryName::ARM9);
    const std::vector<uint8_t> overlay10 = project.get_binary(BinaryName::OVERLAY_10);
    // These entries are set before their changed handlers are connected.
    entry_min_iq_exclusive_move_user->set_text(
        std::to_string(HardcodedIq::get_min_iq_for_exclusive_move_user(arm9, *data)));
    entry_min_iq_item_master->set_text(std::to_string(HardcodedIq::get_min_iq_for_item_master(arm9, *data)));
    intimidator_activation_chance->set_text(std::to_string(HardcodedIq::get_intimidator_chance(overlay10, *data)));
}

void LxListsIqPage::write(BinaryName binary, const Change& change) {
    RomProject& project = module.get_project();
    const auto data = project.load_rom_data();
    // data is loaded once and shared by the change; the marking follows every write.
    project.modify_binary(binary, [&](std::vector<uint8_t>& bytes) { change(bytes, *data); });
    module.mark_iq_as_modified();
}

void LxListsIqPage::on_gummi_edited(bool belly, int type, const Glib::ustring& path, const Glib::ustring& text) {
    const auto value = u8::from_text(text.raw());
    if (!value) return;
    const Glib::RefPtr<Gtk::ListStore>& store = belly ? store_belly_gain : store_iq_gain;
    Gtk::TreeModel::iterator iter = store->get_iter(path);
    if (!iter) return;
    // The cell keeps the text as typed once from_text has accepted it.
    iter->set_value(FIRST_EATER_COLUMN + type, text);
    int gummi = 0;
    // Column 0 is the gummi type; the edited renderer's type is the eater.
    iter->get_value(COL_GUMMI_TYPE, gummi);
    const bool add_types = module.get_project().is_patch_applied(PATCH_ADD_TYPES);
    write(BinaryName::ARM9, [&](std::vector<uint8_t>& arm9, const Pmd2Data& data) {
        GummiTable table = belly ? HardcodedIq::get_gummi_belly_heal(arm9, data, add_types)
                                 : HardcodedIq::get_gummi_iq_gains(arm9, data, add_types);
        // The table is re-read from the binary, so this changes only the one cell.
        table.at(static_cast<size_t>(type)).at(static_cast<size_t>(gummi)) = *value;
        if (belly) {
            HardcodedIq::set_gummi_belly_heal(table, arm9, data, add_types);
        } else {
            HardcodedIq::set_gummi_iq_gains(table, arm9, data, add_types);
        }
    });
}

void LxListsIqPage::on_cr_other_iq_gain_edited(const Glib::ustring& path, const Glib::ustring& text) {
    const auto value = u8::from_text(text.raw());
    if (!value) return;
    Gtk::TreeModel::iterator iter = store_other_items->get_iter(path);
    if (!iter) return;
    iter->set_value(COL_OTHER_VALUE, text);
    int kind = 0;
    iter->get_value(COL_OTHER_KIND, kind);
    // A kind outside the three cases matches no branch, and nothing is written.
    switch (static_cast<IqGainOtherItem>(kind)) {
        case IqGainOtherItem::WONDER_GUMMI:
            write(BinaryName::ARM9, [&](std::vector<uint8_t>& arm9, const Pmd2Data& data) {
                HardcodedIq::set_wonder_gummi_gain(*value, arm9, data);
            });
            break;
        case IqGainOtherItem::NECTAR:
            write(BinaryName::OVERLAY_29, [&](std::vector<uint8_t>& overlay29, const Pmd2Data& data) {
                HardcodedIq::set_nectar_gain(*value, overlay29, data);
            });
            break;
        case IqGainOtherItem::JUICE_BAR_NECTAR:
            write(BinaryName::ARM9, [&](std::vector<uint8_t>& arm9, const Pmd2Data& data) {
                HardcodedIq::set_juice_bar_nectar_gain(*value, arm9, data);
            });
            break;
    }
}

void LxListsIqPage::on_cr_iq_pnts_edited(const Glib::ustring& path, const Glib::ustring& text) {
    const auto value = i32::from_text(text.raw());
    if (!value) return;
    Gtk::TreeModel::iterator iter = store_iq_skills->get_iter(path);
    if (!iter) return;
    iter->set_value(COL_SKILL_IQ, text);
    Glib::ustring id_text;
    iter->get_value(COL_SKILL_ID, id_text);
    // The id column holds the skill's index as text, as fill_skills wrote it.
    const size_t id = std::stoul(id_text.raw());
    write(BinaryName::ARM9, [&](std::vector<uint8_t>& arm9, const Pmd2Data& data) {
        auto skills = HardcodedIq::get_iq_skills(arm9, data);
        // skills.at(id) throws when the id is past the table read from the binary.
        skills.at(id).iq_required = *value;
        HardcodedIq::set_iq_skills(skills, arm9, data);
    });
}

void LxListsIqPage::on_cr_iq_restrictions_edited(const Glib::ustring& path, const Glib::ustring& text) {
    const auto value = i16::from_text(text.raw());
    if (!value) return;
    Gtk::TreeModel::iterator iter = store_iq_skills->get_iter(path);
    if (!iter) return;
    iter->set_value(COL_SKILL_RESTRICTION, text);
    Glib::ustring id_text;
    iter->get_value(COL_SKILL_ID, id_text);
    const size_t id = std::stoul(id_text.raw());
    write(BinaryName::ARM9, [&](std::vector<uint8_t>& arm9, const Pmd2Data& data) {
        auto skills = HardcodedIq::get_iq_skills(arm9, data);
        skills.at(id).restriction_group = *value;
        HardcodedIq::set_iq_skills(skills, arm9, data);
    });
}

void LxListsIqPage::on_cr_skill_to_group(int group, const Glib::ustring& path) {
    // The toggles are only activatable with the compressed layout, the only one written.
    if (!module.get_project().is_patch_applied(PATCH_IQ_SKILL_GROUPS)) return;
    Gtk::TreeModel::iterator iter = store_iq_skills->get_iter(path);
    if (!iter) return;
    bool active = false;
    iter->get_value(FIRST_GROUP_COLUMN + group, active);
    // The new state is the opposite of the stored one, not read from the renderer.
    const bool now = !active;
    Glib::ustring id_text;
    iter->get_value(COL_SKILL_ID, id_text);
    // u8::checked converts the id to a byte before it is used as a group member.
    const uint8_t skill = u8::checked(std::stoll(id_text.raw()));
    iter->set_value(FIRST_GROUP_COLUMN + group, now);
    write(BinaryName::ARM9, [&](std::vector<uint8_t>& arm9, const Pmd2Data& data) {
        auto groups = IqGroupsSkills::read_compressed(arm9, data);
        auto& members = groups.at(static_cast<size_t>(group));
        const auto found = std::find(members.begin(), members.end(), skill);
        // A skill is added only when missing, and the list is kept sorted; it is removed only when
        // present. Example: members {2, 5} with skill 3 turned on become {2, 3, 5}.
        if (now && found == members.end()) {
            members.push_back(skill);
            std::sort(members.begin(), members.end());
        } else if (!now && found != members.end()) {
            members.erase(found);
        }
        IqGroupsSkills::write_compressed(arm9, groups, data);
    });
}

void LxListsIqPage::on_single_changed(const Gtk::Entry& entry, BinaryName binary, Setter setter) {
    // While loading is set, entry changes write nothing.
    if (loading) return;
    const auto value = u16::from_text(entry.get_text().raw());
    if (!value) return;
    // The setter is given the value, the binary's bytes and the ROM data, in that order.
    write(binary, [&](std::vector<uint8_t>& bytes, const Pmd2Data& data) { setter(*value, bytes, data); });
}

}  // namespace lanternox::lists
