#include "lanternox/module/monster/widget/monster_page.h"

#include <fmt/format.h>
#include <glibmm/main.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/dialog.h>
#include <gtkmm/combobox.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrycompletion.h>
#include <gtkmm/infobar.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/stack.h>
#include <gtkmm/switch.h>
#include <gtkmm/treestore.h>

#include <regex>
#include <stdexcept>
#include <utility>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/locale/locale_patched_gtk_template.h"
#include "lanternox/core/locale/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/core/ui/widget/lx_sprite.h"
#include "lanternox/module/monster/module.h"
#include "lanternox/module/monster/widget/level_up_page.h"
#include "lanternox/module/portrait/module.h"
#include "lanternox/module/portrait/portrait_provider.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/kao/kao.h"
#include "lanternox_files/md/gender.h"
#include "lanternox_files/md/md.h"
#include "lanternox_files/md/md_entry_fields.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/md/shadow_size.h"
#include "lanternox_files/monster/monster_enums.h"
#include "lanternox_files/str/str.h"

namespace lanternox::monster {

using lanternox_files::_;
using Field = lanternox_files::MdEntryField;

namespace {

constexpr const char* PAGE_EXPAND_PATCH = "ExpandPokeList";
constexpr const char* PAGE_SPRITE_SIZE_PATCH = "SpriteSizeInMonsterData";
constexpr size_t PAGE_LANGUAGE_ROWS = 5;
// Abilities from this number on have no name in the game's texts.
constexpr int PAGE_FIRST_UNUSED_ABILITY = 124;

int shared_last_tab = 0;
int64_t shared_last_built = -1;

// A 64-bit number type for parse_number: CheckedInt's reading, with the whole 64-bit range.
struct I64 : CheckedInt<I64, int64_t> {
    static constexpr std::string_view NAME = "i64";
};

// The identifier "PHASE_THROUGH_WALLS" as "Phase through walls".
std::string identifier_label(const char* identifier) {
    std::string label = identifier;
    for (size_t i = 0; i < label.size(); ++i) {
        char& c = label[i];
        if (c == '_') c = ' ';
        else if (i == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        else if (i > 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return label;
}

std::string member_label(const lanternox_files::EnumMember& member) {
    if (member.print_name != nullptr && *member.print_name != '\0') return member.print_name;
    return identifier_label(member.identifier);
}

struct HelpEntry {
    const char* title;
    const char* text;
};

const std::map<std::string, HelpEntry>& help_entries() {
    static const std::map<std::string, HelpEntry> entries = {
        {"btn_help_entid",
         {"Entity ID",
          "If the 'ExpandPokeList' patch is not applied, this is unused.\nIt is still used to build the groups of "
          "Pokémon in the tree when patches are applied. Once 'ExpandPokeList' is applied, this defines the base ID "
          "of the Pokémon and therefore how Pokémon are grouped.\nReload the project after changing it, for the tree "
          "to show the change."}},
        {"btn_help_idle",
         {"Idle Animation Types",
          "This value can only be edited with the ChangePokemonGroundAnim patch. \nThis tells how idle animations "
          "should be handled for each pokemon."}},
        {"btn_help_evo_params",
         {"Evolution Parameters",
          "Value depends on Main Requirement:\n- Not an Evolved Form: Unused\n- Level: Level required to evolve\n- "
          "IQ: IQ required\n- Items: ID of the item required\n- Recruited: ID of the Pokémon you have to recruit\n- "
          "No Main Requirement: Unused"}},
        {"btn_help_base_form",
         {"Base Form Info",
          "This value indicates the family of a pokemon.\nThis is used by a certain type of exclusive items that "
          "benefits to a family."}},
        {"btn_help_pre_evo",
         {"Pre Evolution Info",
          "This value indicates the previous evolution of the pokémon.\nThe game uses it for three things:\n- "
          "Evolution.\n- Remembering moves at Electivire's shop: moves of the pre-evolutions, up to 2 generations "
          "back, can be remembered too.\n- The egg given as a mission reward: its Pokémon is chosen among the "
          "children of the Pokémon in the floor's spawn list, children being found recursively through this "
          "value.\nWith the ChangeEvoSystem patch, only the second use remains."}},
        {"btn_help_recruit_rate",
         {"Recruit Rate",
          "The values are actually percentages.\n10 -> 1.0%,\n100 -> 10.0%,\n1000 -> 100%, etc.\nThe second rate "
          "is used when the player answered yes in the personality test to having played one of the two earlier "
          "editions of the game, and has not recruited this Pokémon yet. Once it has been recruited, its rate is "
          "halved (only if it is positive)."}},
        {"btn_help_hp_regeneration",
         {"HP Regeneration",
          "The % of HP that this Pokémon regenerates at the end of each turn is equal to 1/(value * 2), before "
          "applying any modifiers.\nThe final value is capped between 1/30 and 1/500"}},
        {"btn_help_can_move",
         {"Can Move?", "Whether or not the enemy or ally AI will move the Pokémon in dungeons."}},
        {"btn_help_can_throw", {"Can Throw Items?", "Whether or not the Pokémon can throw any items."}},
        {"btn_help_chest_drop",
         {"Chests drop rates",
          "Controls the drop rates of different types of chests.\nEach drop type x has a chance of (x rate)/(sum of "
          "all the rates) to be selected."}},
        {"btn_help_can_evolve",
         {"Can Evolve?",
          "Whether or not the Pokémon can evolve at Luminous Spring (If it's off, it will never be allowed to evolve "
          "even if it has an evolution)."}},
        {"btn_help_item_required_for_spawning",
         {"Item Required for spawning?",
          "Whether or not you need to have a special item in the bag (mystery part/secret slab) for the Pokémon to "
          "spawn in dungeons"}},
        {"btn_help_unk21_h",
         {"Spawn Threshold",
          "If the current $SCENARIO_BALANCE_FLAG value is lower than this number, the pokémon won't spawn in "
          "dungeons."}},
        {"btn_help_weight", {"Weight", "Affects the damage the Pokémon takes when attacked with Grass Knot."}},
        {"btn_help_size", {"Size", "Affects the damage the Pokémon takes when attacked with a Sizebust Orb."}},
        {"btn_help_body_size",
         {"Body Size",
          "Body Size determines the party size of the Pokémon. The game limits total Body Size of all party members "
          "to 6.\nThe minimal body size needed for a Pokémon is the smallest value such that Body Size x 6 is equal "
          "to or higher than Sprite VRAM Size."}},
        {"btn_help_evo_egg",
         {"Children Info",
          "For missions with an egg as a reward, the egg contains a random Pokémon that is selected among the child "
          "Pokémon of the ones in the spawn list of the mission floor.\nThis list holds the children of this Pokémon. "
          "Without children, the game falls back to the species itself."}},
        {"btn_help_evo_stats",
         {"Evolution Bonus Info",
          "These are the bonuses applied to stats when a Pokémon evolved into that species.\nNegative values are "
          "allowed."}},
        {"btn_help_unk17",
         {"Sprite VRAM Size",
          "Effective only when SpriteSizeInMonsterData is applied.\nThis value is about fitting the party in "
          "dungeons: the whole party may use at most 36 units. Beyond that, party members are cut off from spawning "
          "one by one until the sum is 36 or less (they still count as party members in the team menu).\nThis is "
          "computed automatically and cannot be changed."}},
        {"btn_help_unk18",
         {"Sprite File Size",
          "Effective only when SpriteSizeInMonsterData is applied.\nThis value is the size of the sprite file in "
          "blocks of 512 bytes, and is about enemies and NPCs (every Pokémon outside the party): all enemies and "
          "allied NPCs of a floor may use at most 352 kB (704 units), counted once per species present.\nThis is "
          "computed automatically and cannot be changed."}},
    };
    return entries;
}

// The digits of the last "(#...)" group of the text; none without one.
std::optional<std::string> last_hash_group(const std::string& text) {
    static const std::regex group(R"(\(#(-?[0-9]+)\))");
    std::optional<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), group); it != std::sregex_iterator(); ++it) {
        found = (*it)[1].str();
    }
    return found;
}

}  // namespace

std::optional<int64_t> parse_number(std::string_view text) {
    return I64::from_text(text);
}

// --- Construction --------------------------------------------------------------------------------

LxMonsterMonsterPage* LxMonsterMonsterPage::create(MonsterModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/monster/monster.ui");
    return page_template.instantiate<LxMonsterMonsterPage>(module, item_data);
}

namespace {
portrait::PortraitProvider& portrait_provider_of(MonsterModule& module) {
    auto portraits = std::dynamic_pointer_cast<portrait::PortraitModule>(module.get_project().get_module("portrait"));
    if (!portraits) throw lanternox_files::Error("The portrait module is not loaded.");
    return portraits->get_portrait_provider();
}
}  // namespace

LxMonsterMonsterPage::LxMonsterMonsterPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder_,
                                           MonsterModule& module_, const ItemData& item_data)
    : Gtk::Box(cobject),
      module(module_),
      item_id(item_data.as_int()),
      entry(module_.get_entry(static_cast<size_t>(item_data.as_int()))),
      builder(builder_),
      strings(module_.get_project().get_string_provider()),
      sprites(module_.get_project().get_sprite_provider()),
      portraits(portrait_provider_of(module_)),
      alive(std::make_shared<LxMonsterMonsterPage*>(this)) {
    expanded = module.get_project().is_patch_applied(PAGE_EXPAND_PATCH);
    main_notebook = builder_get_assert<Gtk::Notebook>(builder, "main_notebook");
    info_warning_stats = builder_get_assert<Gtk::InfoBar>(builder, "info_warning_stats");
    sprite_container = builder_get_assert<Gtk::Box>(builder, "sprite_container");
    draw_portrait = builder_get_assert<Gtk::DrawingArea>(builder, "draw_portrait");
    label_id_name = builder_get_assert<Gtk::Label>(builder, "label_id_name");
    // The template keeps the tabs' contents hidden: a viewport measures a visible child as soon as
    // its scrolled window takes it, and measuring a whole tab before it is filled is wasted.
    for (const char* id : {"box_general", "box_stats", "box_evolution"}) builder_get_assert<Gtk::Box>(builder, id)->show();

    // 1. and 2.: the names of the items; the previews show the current data.
    build_item_names();
    if (sprites) sprites->reset();
    portraits.reset();

    // 3. Rows, labels, stores, tabs.
    init_language_rows();
    set_id_label_name(name_at(entry.md_index_base()));
    builder_get_assert<Gtk::Label>(builder, "label_base_id")
        ->set_text(expanded ? "See Entity ID" : fmt::format("#{:03}", entry.md_index_base()));
    init_stores();
    init_tabs();
    const auto item_store = module.item_name_store.get(item_names);
    for (const char* id : {"completion_items", "completion_items1", "completion_items2", "completion_items3"}) {
        builder_get_assert<Gtk::EntryCompletion>(builder, id)->set_model(item_store);
    }

    connect_fields();
    for (const auto& [id, help] : help_entries()) {
        builder_get_assert<Gtk::Button>(builder, id)->signal_clicked().connect([this, button = id] {
            on_help_clicked(button);
        });
    }
    export_dialog_widget = builder_get_assert<Gtk::Dialog>(builder, "export_dialog");
    export_store = Glib::RefPtr<Gtk::TreeStore>::cast_dynamic(builder->get_object("export_dialog_store"));
    Glib::RefPtr<Gtk::CellRendererToggle>::cast_dynamic(builder->get_object("cr_export_selected"))
        ->signal_toggled()
        .connect(sigc::mem_fun(*this, &LxMonsterMonsterPage::on_cr_export_selected_toggled));
    builder_get_assert<Gtk::Button>(builder, "btn_export")->signal_clicked().connect([this] {
        on_btn_export_clicked();
    });
    builder_get_assert<Gtk::Button>(builder, "btn_import")->signal_clicked().connect([this] {
        on_btn_import_clicked();
    });
    draw_portrait->signal_draw().connect(sigc::mem_fun(*this, &LxMonsterMonsterPage::on_draw_portrait_draw));
    const int portrait_size = lanternox_files::KAO_IMG_DIM * 2;
    draw_portrait->set_size_request(portrait_size, portrait_size);

    // 4. Filling, then the labels that depend on several fields.
    loading = true;
    fill_fields();
    update_pre_evo_label();
    update_base_form_label();
    update_param_label();
    update_chance_labels();

    // 5. The first four flags have names once the list is expanded.
    if (expanded) {
        const char* names[] = {"Spinda Egg", "Spinda Recruit", "Don't appear in Missions",
                               "Don't appear in Missions during story"};
        for (int i = 0; i < 4; ++i) {
            builder_get_assert<Gtk::Label>(builder, fmt::format("lbl_unk_1_{}", i))->set_text(names[i]);
        }
    }

    // 6. Entity names; the evolution lists.
    build_entity_names();
    init_evolutions();

    // 7. The sprite preview ends the filling.
    rebuild_sprite_preview();
    loading = false;

    // 8. The tab of the entry page shown last.
    switch_page_connection = main_notebook->signal_switch_page().connect(
        sigc::mem_fun(*this, &LxMonsterMonsterPage::on_main_notebook_switch_page));
    if (shared_last_tab >= 0 && shared_last_tab < main_notebook->get_n_pages()) {
        main_notebook->set_current_page(shared_last_tab);
    }

    // 9. The sprite-size check, with its warning for an entry other than the one built last; this
    // entry is then the one built last.
    check_sprite_size(item_id != shared_last_built);
    shared_last_built = item_id;
}

LxMonsterMonsterPage::~LxMonsterMonsterPage() {
    // Removing the pages switches between them; no handler may run on a page being destroyed.
    switch_page_connection.disconnect();
    *alive = nullptr;
    safe_destroy(export_dialog_widget);
}

int LxMonsterMonsterPage::last_selected_tab() {
    return shared_last_tab;
}

int64_t LxMonsterMonsterPage::last_built_entry() {
    return shared_last_built;
}

void LxMonsterMonsterPage::reset_shared_state() {
    shared_last_tab = 0;
    shared_last_built = -1;
}

bool LxMonsterMonsterPage::is_unbound_input_id(std::string_view id) {
    if (id == "entry_personality" || id == "cb_idle_anim") return true;
    // The evolution bonuses of the evolution file.
    static const std::regex bonus("entry_(hp|atk|spatk|def|spdef)_bonus");
    if (std::regex_match(id.begin(), id.end(), bonus)) return true;
    // The name and category rows.
    static const std::regex language_row("entry_lang[1-5](_cat)?");
    return std::regex_match(id.begin(), id.end(), language_row);
}

std::pair<std::string, std::string> LxMonsterMonsterPage::help_text(const std::string& button_id) {
    const auto& help = help_entries().at(button_id);
    return {_(help.title), _(help.text)};
}

size_t LxMonsterMonsterPage::string_index_of(const lanternox_files::MdEntry& e) const {
    return expanded ? e.md_index : e.md_index_base();
}

std::string LxMonsterMonsterPage::name_at(size_t string_index) {
    return strings->get_value(StringType::POKEMON_NAMES, string_index);
}

void LxMonsterMonsterPage::build_item_names() {
    item_names.reserve(MAX_ITEMS);
    const auto all = strings->get_all(StringType::ITEM_NAMES);
    for (int id = 0; id < MAX_ITEMS; ++id) {
        const std::string name = static_cast<size_t>(id) < all.size()
                                     ? all[static_cast<size_t>(id)]
                                     : strings->get_value(StringType::ITEM_NAMES, static_cast<size_t>(id));
        item_names.push_back(fmt::format("{} (#{:04})", name, id));
    }
}

void LxMonsterMonsterPage::build_entity_names() {
    const auto& md = *module.monster_md;
    const auto names = strings->get_all(StringType::POKEMON_NAMES);
    std::vector<std::string> texts;
    texts.reserve(md.size());
    for (size_t i = 1; i < md.size(); ++i) {
        const auto& e = md.at(i);
        const size_t at = string_index_of(e);
        const std::string name = at < names.size() ? names[at] : name_at(at);
        const auto gender = lanternox_files::gender_from_value(e.gender);
        texts.push_back(fmt::format("{} ({}) (#{:04})", name,
                                    gender ? lanternox_files::gender_print_name(*gender) : "?", i));
        entity_names.emplace_hint(entity_names.end(), i, texts.back());
    }
    builder_get_assert<Gtk::EntryCompletion>(builder, "completion_entities")->set_model(module.entity_name_store.get(std::move(texts)));
}

void LxMonsterMonsterPage::init_language_rows() {
    const auto languages = strings->get_languages();
    const std::string current = strings->get_language().name;
    for (size_t row = 1; row <= PAGE_LANGUAGE_ROWS; ++row) {
        auto* name_entry = builder_get_assert<Gtk::Entry>(builder, fmt::format("entry_lang{}", row));
        auto* category_entry = builder_get_assert<Gtk::Entry>(builder, fmt::format("entry_lang{}_cat", row));
        auto* name_label = builder_get_assert<Gtk::Label>(builder, fmt::format("label_lang{}", row));
        auto* category_label = builder_get_assert<Gtk::Label>(builder, fmt::format("label_lang{}_cat", row));
        if (row > languages.size()) {
            name_label->set_text("");
            category_label->set_text("");
            name_entry->set_sensitive(false);
            category_entry->set_sensitive(false);
            continue;
        }
        const auto& language = languages[row - 1];
        const std::string caption = _(language.name_localized) + ":";
        name_label->set_text(caption);
        category_label->set_text(caption);
        language_rows.push_back({language, name_entry, category_entry});
        const size_t index = language_rows.size() - 1;
        name_entry->signal_changed().connect([this, index] { on_name_changed(index); });
        category_entry->signal_changed().connect([this, index] { on_category_changed(index); });
    }
    // The first row of the current language is the page's own (languages may share a name).
    for (size_t i = 0; i < language_rows.size(); ++i) {
        if (language_rows[i].language.name == current) {
            own_row = static_cast<int>(i) + 1;
            break;
        }
    }
}

void LxMonsterMonsterPage::init_stores() {
    auto fill = [this](const char* store_id, const std::vector<std::pair<int, std::string>>& rows) {
        auto store = Glib::RefPtr<Gtk::ListStore>::cast_dynamic(builder->get_object(store_id));
        if (!store) throw std::logic_error(std::string("The monster page template has no store ") + store_id + ".");
        for (const auto& [value, label] : rows) {
            auto row = *store->append();
            row.set_value(0, value);
            row.set_value(1, Glib::ustring(label));
        }
    };
    auto members = [](std::span<const lanternox_files::EnumMember> list) {
        std::vector<std::pair<int, std::string>> rows;
        for (const auto& m : list) rows.emplace_back(m.value, member_label(m));
        return rows;
    };
    using namespace lanternox_files;
    std::vector<std::pair<int, std::string>> genders, shadows;
    for (int v = 0; auto g = gender_from_value(v); ++v) genders.emplace_back(v, gender_print_name(*g));
    for (int v = 0; auto s = shadow_size_from_value(v); ++v) shadows.emplace_back(v, shadow_size_print_name(*s));
    fill("store_gender", genders);
    fill("store_shadow_size", shadows);
    fill("store_movement_type", members(members_of<MovementType>()));
    fill("store_iq_group", members(members_of<IQGroup>()));
    fill("store_evo_method", members(members_of<EvolutionMethod>()));
    fill("store_evo_param2", members(members_of<AdditionalRequirement>()));
    fill("store_idle_anim", members(members_of<IdleAnimType>()));

    std::vector<std::pair<int, std::string>> types;
    for (const auto& m : members_of<PokeType>()) {
        types.emplace_back(m.value, strings->get_value(StringType::TYPE_NAMES, static_cast<size_t>(m.value)));
    }
    fill("store_types", types);
    std::vector<std::pair<int, std::string>> abilities;
    const auto ability_names = strings->get_all(StringType::ABILITY_NAMES);
    for (const auto& m : members_of<Ability>()) {
        if (m.value < PAGE_FIRST_UNUSED_ABILITY) {
            const auto at = static_cast<size_t>(m.value);
            abilities.emplace_back(m.value, at < ability_names.size()
                                                ? ability_names[at]
                                                : strings->get_value(StringType::ABILITY_NAMES, at));
        } else {
            abilities.emplace_back(m.value, fmt::format("{} 0x{:x}", _("Unused"), m.value));
        }
    }
    fill("store_abilities", abilities);
}

namespace {
Gtk::Box* new_tab_holder() {
    auto* holder = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    holder->show();
    return holder;
}
}  // namespace

// The tabs are appended as empty holders and built when first shown: most visits of an entry
// never open them, and building them is most of the page's cost.
void LxMonsterMonsterPage::init_tabs() {
    stats_holder = new_tab_holder();
    stats_tab_number = main_notebook->append_page(*stats_holder, _("Stats and Moves"));
    const bool base_form = static_cast<uint64_t>(item_id) < lanternox_files::FileType::MD.properties().num_entities;
    gtk_info_bar_set_revealed(info_warning_stats->gobj(),
                              base_form && !LxMonsterLevelUpPage::stats_available_for(module, item_id));
    portrait_holder = new_tab_holder();
    portrait_tab_number = main_notebook->append_page(*portrait_holder, _("Portraits"));
    rebuild_sprite_tab();
}

void LxMonsterMonsterPage::build_tab(int page_number) {
    if (page_number == stats_tab_number && !stats_view) {
        auto [stats_widget, stats] = module.get_level_up_view(static_cast<size_t>(item_id));
        stats_view.reset(stats_widget);
        level_up_page = stats;
        stats_holder->pack_start(*stats_view, true, true);
        stats_view->show();
    } else if (page_number == portrait_tab_number && !portrait_view) {
        portrait_view = module.get_portrait_view(item_id);
        portrait_holder->pack_start(*portrait_view, true, true);
        portrait_view->show();
    } else if (page_number == sprite_tab_number && !sprite_view) {
        sprite_view = module.get_sprite_view(entry.sprite_index, static_cast<size_t>(item_id));
        sprite_holder->pack_start(*sprite_view, true, true);
        sprite_view->show();
    }
}

LxMonsterLevelUpPage* LxMonsterMonsterPage::stats_page() {
    build_tab(stats_tab_number);
    return level_up_page;
}

void LxMonsterMonsterPage::rebuild_sprite_tab() {
    const bool was_built = sprite_view != nullptr;
    sprite_view.reset();
    if (sprite_tab_number >= 0) main_notebook->remove_page(sprite_tab_number);
    sprite_holder = new_tab_holder();
    sprite_tab_number = main_notebook->append_page(*sprite_holder, _("Sprites"));
    if (was_built) build_tab(sprite_tab_number);
}

void LxMonsterMonsterPage::connect_fields() {
    for (const Field& field : lanternox_files::md_entry_fields()) {
        const std::string name = field.name;
        switch (field.kind) {
            case Field::Kind::NUMBER:
                builder_get_assert<Gtk::Entry>(builder, "entry_" + name)
                    ->signal_changed()
                    .connect(catch_overflow(field.min, field.max, [this, &field] { on_number_changed(field); }));
                break;
            case Field::Kind::ENUM:
                builder_get_assert<Gtk::ComboBox>(builder, "cb_" + name)->signal_changed().connect([this, &field] {
                    on_combo_changed(field);
                });
                break;
            case Field::Kind::FLAG:
                builder_get_assert<Gtk::Switch>(builder, "switch_" + name)
                    ->signal_state_set()
                    .connect([this, &field](bool state) { return on_switch_state_set(field, state); }, false);
                break;
        }
    }
    builder_get_assert<Gtk::Entry>(builder, "entry_personality")
        ->signal_changed()
        .connect(catch_overflow<u8>([this] { on_entry_personality_changed(); }));
    builder_get_assert<Gtk::ComboBox>(builder, "cb_idle_anim")->signal_changed().connect([this] {
        on_cb_idle_anim_changed();
    });
}

namespace {
void select_value(Gtk::ComboBox& combo, int64_t value) {
    auto model = combo.get_model();
    for (auto it = model->children().begin(); it != model->children().end(); ++it) {
        int row_value = 0;
        it->get_value(0, row_value);
        if (row_value == value) {
            combo.set_active(it);
            return;
        }
    }
    combo.set_active(-1);
}
}  // namespace

void LxMonsterMonsterPage::fill_fields() {
    for (size_t i = 0; i < language_rows.size(); ++i) {
        const auto& row = language_rows[i];
        const size_t at = string_index_of(entry);
        row.name->set_text(strings->get_value(StringType::POKEMON_NAMES, at, row.language));
        row.category->set_text(strings->get_value(StringType::POKEMON_CATEGORIES, at, row.language));
    }
    auto* idle = builder_get_assert<Gtk::ComboBox>(builder, "cb_idle_anim");
    if (auto idle_type = module.get_idle_anim_type(static_cast<size_t>(item_id))) {
        select_value(*idle, static_cast<int>(*idle_type));
    } else {
        idle->set_sensitive(false);
    }
    builder_get_assert<Gtk::Entry>(builder, "entry_personality")
        ->set_text(std::to_string(module.get_personality(static_cast<size_t>(item_id))));

    const bool sprite_sizes = module.get_project().is_patch_applied(PAGE_SPRITE_SIZE_PATCH);
    for (const Field& field : lanternox_files::md_entry_fields()) {
        const std::string name = field.name;
        const int64_t value = field.get(entry);
        switch (field.kind) {
            case Field::Kind::NUMBER: {
                if ((name == "unk17" || name == "unk18") && !sprite_sizes) break;
                std::string text = std::to_string(value);
                if (name.starts_with("exclusive_item")) {
                    text = value >= 0 && value < MAX_ITEMS ? item_names[static_cast<size_t>(value)]
                                                           : fmt::format("(#{})", value);
                }
                builder_get_assert<Gtk::Entry>(builder, "entry_" + name)->set_text(text);
                break;
            }
            case Field::Kind::ENUM:
                select_value(*builder_get_assert<Gtk::ComboBox>(builder, "cb_" + name), value);
                break;
            case Field::Kind::FLAG:
                builder_get_assert<Gtk::Switch>(builder, "switch_" + name)->set_active(value != 0);
                break;
        }
    }
}

// --- Previews ------------------------------------------------------------------------------------

void LxMonsterMonsterPage::rebuild_sprite_preview() {
    if (sprite_preview) sprite_container->remove(*sprite_preview);
    sprite_preview.reset();
    LxSpriteData data;
    if (entry.entid > 0 && sprites) {
        data.load_fn = [provider = sprites, md_index = static_cast<int>(item_id)](const AfterLoadCb& after_load) {
            return provider->get_monster(md_index, 0, after_load);
        };
        data.passed_fn_supports_callback = true;
    } else {
        data.load_fn = [provider = sprites](const AfterLoadCb&) { return provider->get_error(); };
        data.passed_fn_supports_callback = false;
    }
    sprite_preview.reset(LxSprite::create(std::move(data)));
    sprite_container->pack_start(*sprite_preview, false, false);
    sprite_preview->show();
}

bool LxMonsterMonsterPage::on_draw_portrait_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    const int size = lanternox_files::KAO_IMG_DIM * 2;
    int width = 0, height = 0;
    draw_portrait->get_size_request(width, height);
    if (width != size || height != size) draw_portrait->set_size_request(size, size);
    std::weak_ptr<LxMonsterMonsterPage*> weak = alive;
    auto after_load = [weak] {
        Glib::signal_idle().connect_once([weak] {
            auto page = weak.lock();
            if (page && *page) (*page)->draw_portrait->queue_draw();
        });
    };
    // Md index 0 has no portrait index.
    auto surface = item_id >= 1 ? portraits.get(item_id - 1, 0, after_load, true) : portraits.get_error();
    if (!surface) return true;
    context->scale(2, 2);
    context->set_source(surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(context->cobj()), CAIRO_FILTER_NEAREST);
    context->paint();
    return true;
}

// --- Handlers --------------------------------------------------------------------------------------

std::string LxMonsterMonsterPage::text_of(const char* entry_id) {
    return builder_get_assert<Gtk::Entry>(builder, entry_id)->get_text().raw();
}

void LxMonsterMonsterPage::on_number_changed(const Field& field) {
    const std::string name = field.name;
    if (name == "sprite_index" && loading) return;
    const std::string text = text_of(("entry_" + name).c_str());
    std::optional<int64_t> value;
    if (name.starts_with("exclusive_item")) {
        const auto digits = last_hash_group(text);
        if (!digits) return;
        value = parse_number(*digits);
    } else {
        value = parse_number(text);
    }
    if (!value) return;
    if (*value < field.min || *value > field.max) {
        throw lanternox_files::OverflowError(
            fmt::format("{} does not fit {} [{},{}]", *value, field.type_name, field.min, field.max), field.min,
            field.max);
    }
    field.set(entry, *value);
    follow_up(name);
    mark_as_modified();
    if (name == "sprite_index") {
        if (sprites) sprites->reset();
        check_sprite_size(false);
        rebuild_sprite_preview();
        rebuild_sprite_tab();
    }
}

void LxMonsterMonsterPage::on_combo_changed(const Field& field) {
    auto* combo = builder_get_assert<Gtk::ComboBox>(builder, std::string("cb_") + field.name);
    auto active = combo->get_active();
    if (!active) return;
    int value = 0;
    active->get_value(0, value);
    field.set(entry, value);
    follow_up(field.name);
    mark_as_modified();
}

bool LxMonsterMonsterPage::on_switch_state_set(const Field& field, bool state) {
    field.set(entry, state ? 1 : 0);
    mark_as_modified();
    // The switch's own handler shows the new state.
    return false;
}

void LxMonsterMonsterPage::follow_up(const std::string& name) {
    if (name == "gender") {
        if (!loading) module.refresh(static_cast<size_t>(item_id));
    } else if (name == "base_hp" || name == "base_atk" || name == "base_sp_atk" || name == "base_def" ||
               name == "base_sp_def") {
        queue_stats_chart();
    } else if (name == "evo_param1" || name == "evo_method") {
        update_param_label();
    } else if (name == "pre_evo_index") {
        update_pre_evo_label();
    } else if (name == "base_form_index") {
        update_base_form_label();
    } else if (name == "unk27" || name == "unk28" || name == "unk29" || name == "unk30") {
        update_chance_labels();
    }
}

void LxMonsterMonsterPage::queue_stats_chart() {
    if (level_up_page == nullptr) return;
    level_up_page->queue_render_graph();
    chart_pending = true;
}

void LxMonsterMonsterPage::mark_as_modified() {
    if (loading) return;
    module.mark_md_as_modified(static_cast<size_t>(item_id));
}

void LxMonsterMonsterPage::on_name_changed(size_t index) {
    const auto& row = language_rows[index];
    const std::string text = row.name->get_text().raw();
    auto model = strings->get_model(row.language);
    const size_t at = strings->get_index(StringType::POKEMON_NAMES, string_index_of(entry));
    if (at >= model->strings.size()) {
        throw lanternox_files::Error(fmt::format("The string file of {} has no string {}.", row.language.name, at));
    }
    model->strings[at] = text;
    if (!loading) module.update_monster_sort_lists(row.language);
    if (static_cast<int>(index) + 1 == own_row) {
        set_id_label_name(text);
        if (!loading) module.refresh(static_cast<size_t>(item_id));
    }
    mark_as_modified();
}

void LxMonsterMonsterPage::on_category_changed(size_t index) {
    const auto& row = language_rows[index];
    auto model = strings->get_model(row.language);
    const size_t at = strings->get_index(StringType::POKEMON_CATEGORIES, string_index_of(entry));
    if (at >= model->strings.size()) {
        throw lanternox_files::Error(fmt::format("The string file of {} has no string {}.", row.language.name, at));
    }
    model->strings[at] = row.category->get_text().raw();
    mark_as_modified();
}

void LxMonsterMonsterPage::on_entry_personality_changed() {
    if (loading) return;
    auto value = parse_number(text_of("entry_personality"));
    if (!value) return;
    module.set_personality(static_cast<size_t>(item_id), u8::checked(*value));
}

void LxMonsterMonsterPage::on_cb_idle_anim_changed() {
    if (loading) return;
    auto active = builder_get_assert<Gtk::ComboBox>(builder, "cb_idle_anim")->get_active();
    if (!active) return;
    int value = 0;
    active->get_value(0, value);
    if (auto type = lanternox_files::enum_from_value<lanternox_files::IdleAnimType>(value)) {
        module.set_idle_anim_type(static_cast<size_t>(item_id), *type);
    }
}

void LxMonsterMonsterPage::on_main_notebook_switch_page(Gtk::Widget*, guint page_number) {
    shared_last_tab = static_cast<int>(page_number);
    build_tab(static_cast<int>(page_number));
    if (chart_pending && level_up_page != nullptr) {
        chart_pending = false;
        level_up_page->render_graph();
    }
}

void LxMonsterMonsterPage::on_help_clicked(const std::string& button_id) {
    const auto [title, text] = help_text(button_id);
    LanternoxMessageDialog dialog(main_window_or_null(), Gtk::DIALOG_DESTROY_WITH_PARENT, Gtk::MESSAGE_INFO,
                                  Gtk::BUTTONS_OK, text, {.title = title});
    dialog.run();
}

// --- Labels --------------------------------------------------------------------------------------

void LxMonsterMonsterPage::set_id_label_name(const std::string& name) {
    label_id_name->set_text(fmt::format("${:04}: {}", item_id, name));
}

std::optional<std::string> LxMonsterMonsterPage::family_reference(int64_t md_index) {
    const auto& md = *module.monster_md;
    const auto num_entities = static_cast<int64_t>(lanternox_files::FileType::MD.properties().num_entities);
    if (md_index < 0 || md_index >= static_cast<int64_t>(md.size()) || md_index > num_entities) return std::nullopt;
    const auto& referenced = md.at(static_cast<size_t>(md_index));
    const size_t shown = string_index_of(referenced);
    return fmt::format("{}{:04}: {}", expanded ? "$" : "#", shown, name_at(shown));
}

void LxMonsterMonsterPage::update_param_label() {
    auto* label = builder_get_assert<Gtk::Label>(builder, "label_param");
    const int method = static_cast<int>(entry.evo_method);
    // Failures are the ordinary case while the page fills itself: no exceptions for them.
    std::optional<std::string> text = std::string();
    try {
        const std::string param_text = text_of("entry_evo_param1");
        if (method == static_cast<int>(lanternox_files::EvolutionMethod::ITEMS)) {
            const auto id = parse_number(param_text);
            text = id && *id >= 0 && *id < MAX_ITEMS
                       ? std::optional(fmt::format("#{:03}: {}", *id, strings->get_value(StringType::ITEM_NAMES,
                                                                                          static_cast<size_t>(*id))))
                       : std::nullopt;
        } else if (method == static_cast<int>(lanternox_files::EvolutionMethod::RECRUITED)) {
            const auto index = parse_number(param_text);
            text = index ? family_reference(*index) : std::nullopt;
        }
    } catch (const std::exception&) {
        text.reset();
    }
    label->set_text(text ? *text : _("??? Enter a valid parameter (#)"));
}

void LxMonsterMonsterPage::update_base_form_label() {
    std::optional<std::string> text;
    try {
        if (auto index = parse_number(text_of("entry_base_form_index"))) text = family_reference(*index);
    } catch (const std::exception&) {
        text.reset();
    }
    builder_get_assert<Gtk::Label>(builder, "label_base_form_index")
        ->set_text(text ? *text : _("??? Enter a valid Base ID (#)"));
}

void LxMonsterMonsterPage::update_pre_evo_label() {
    std::optional<std::string> text;
    try {
        const auto& md = *module.monster_md;
        auto index = parse_number(text_of("entry_pre_evo_index"));
        if (index && *index >= 0 && *index < static_cast<int64_t>(md.size())) {
            const auto& referenced = md.at(static_cast<size_t>(*index));
            const auto gender = lanternox_files::gender_from_value(referenced.gender);
            const char* letter = gender ? lanternox_files::gender_name(*gender) : "?";
            text = fmt::format("${:04}: {} ({})", *index, name_at(string_index_of(referenced)), letter[0]);
        }
    } catch (const std::exception&) {
        text.reset();
    }
    builder_get_assert<Gtk::Label>(builder, "label_pre_evo_index")
        ->set_text(text ? *text : _("??? Enter a valid Entry ID ($)"));
}

void LxMonsterMonsterPage::update_chance_labels() {
    static const char* const ENTRIES[] = {"entry_unk27", "entry_unk28", "entry_unk29", "entry_unk30"};
    static const char* const LABELS[] = {"label_chance_no_drop", "label_chance_normal_items",
                                         "label_chance_exclusive1", "label_chance_exclusive2"};
    std::array<std::string, 4> texts;
    texts.fill("???");
    try {
        // A first weight of 0 counts as 1, and the other three as 0 without being read.
        std::array<int64_t, 4> weights{1, 0, 0, 0};
        bool numbers = true;
        for (size_t i = 0; i < 4 && numbers; ++i) {
            const auto value = parse_number(text_of(ENTRIES[i]));
            if (!value) numbers = false;
            else if (i == 0 && *value == 0) break;
            else weights[i] = *value;
        }
        long double sum = 0;
        for (int64_t w : weights) sum += static_cast<long double>(w);
        if (numbers && sum != 0) {
            for (size_t i = 0; i < 4; ++i) {
                texts[i] = fmt::format("{:.2f}%", static_cast<double>(static_cast<long double>(weights[i]) / sum * 100));
            }
        }
    } catch (const std::exception&) {
        // A weight beyond 64 bits: "???" as for any other weight that is no number.
    }
    for (size_t i = 0; i < 4; ++i) builder_get_assert<Gtk::Label>(builder, LABELS[i])->set_text(texts[i]);
}

}  // namespace lanternox::monster
