/*
 * Builds the editor page for one item and keeps its widgets tied to the item's records. create
 * instantiates the template, and the constructor runs build inside a try, so any exception is
 * stored and handed back to create. build fetches the item's entries from the module and creates a
 * FormRules whose first callback is on_written and whose second marks the item as modified. It
 * then fills the form, drops the exclusive tab when the item has none, draws the icon preview and
 * wires the help buttons. The constant tables below map template widget ids to record members, and
 * FormRules binds and fills from them.
 */
#include "lanternox/module/moves_items/widget/item_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>

#include <map>
#include <stdexcept>

#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/core/sprites/widget/lx_sprite.h"
#include "lanternox/module/moves_items/module.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/module/moves_items/widget/form_rules.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/item/item_enums.h"
#include "lanternox_files/item/item_p.h"
#include "lanternox_files/item/item_s_p.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::moves_items {

using lanternox_files::_;
using lanternox_files::ItemPEntry;
using lanternox_files::ItemSPEntry;

namespace {

// Notebook page index that build removes when the item has no exclusive entry, so it has to match
// the tab's position in item.ui.
constexpr int EXCLUSIVE_TAB = 3;

// Each entry ties a template widget id to an ItemPEntry member and gives the width, U8 or U16,
// that FormRules is told the value has.
constexpr NumberField<ItemPEntry> ITEM_NUMBERS[] = {
    number_field<&ItemPEntry::sprite>("entry_sprite", FieldWidth::U8),
    number_field<&ItemPEntry::palette>("entry_palette", FieldWidth::U8),
    number_field<&ItemPEntry::item_id>("entry_item_id", FieldWidth::U16),
    number_field<&ItemPEntry::buy_price>("entry_buy_price", FieldWidth::U16),
    number_field<&ItemPEntry::sell_price>("entry_sell_price", FieldWidth::U16),
    number_field<&ItemPEntry::move_id>("entry_move_id", FieldWidth::U16),
    number_field<&ItemPEntry::range_min>("entry_range_min", FieldWidth::U8),
    number_field<&ItemPEntry::range_max>("entry_range_max", FieldWidth::U8),
};

constexpr ChoiceField<ItemPEntry> ITEM_CHOICES[] = {
    choice_field<&ItemPEntry::category>("cb_category"),
    choice_field<&ItemPEntry::action_name>("cb_action_name"),
};

// Switches map straight to boolean members of ItemPEntry, with no width or choice rows.
constexpr SwitchField<ItemPEntry> ITEM_SWITCHES[] = {
    {"switch_is_valid", &ItemPEntry::is_valid},   {"switch_is_in_td", &ItemPEntry::is_in_td},
    {"switch_ai_flag_1", &ItemPEntry::ai_flag_1}, {"switch_ai_flag_2", &ItemPEntry::ai_flag_2},
    {"switch_ai_flag_3", &ItemPEntry::ai_flag_3},
};

constexpr NumberField<ItemSPEntry> EXCLUSIVE_NUMBERS[] = {
    number_field<&ItemSPEntry::parameter>("entry_excl_parameter", FieldWidth::U16),
};

constexpr ChoiceField<ItemSPEntry> EXCLUSIVE_CHOICES[] = {
    choice_field<&ItemSPEntry::type>("cb_excl_type"),
};

// The "{}" in the ids is filled in per language slot by bind_language_slots. Going by the ids,
// only the long description is a view, and it gets the buffer id in the third member, which is
// null for the two entries.
constexpr SlotText ITEM_TEXTS[] = {
    {"label_lang{}", "entry_lang{}", nullptr, StringType::ITEM_NAMES},
    {"label_lang{}_short_desc", "entry_lang{}_short_desc", nullptr, StringType::ITEM_SHORT_DESCRIPTIONS},
    {"label_lang{}_desc", "view_lang{}_desc", "buff_lang{}_desc", StringType::ITEM_LONG_DESCRIPTIONS},
};

// build throws logic_error for any of these ids missing from the template, and help_text throws
// invalid_argument for an id it does not know, so this list and help_text must stay in step.
constexpr const char* HELP_BUTTONS[] = {"btn_help_range_min",      "btn_help_range_max",  "btn_help_move_id",
                                        "btn_help_excl_parameter", "btn_help_excl_type", "btn_help_action_name"};

}  // namespace

LxMovesItemsItemPage* LxMovesItemsItemPage::create(MovesItemsModule& module, const ItemData& item_data) {
    // A function-local static, so the template is loaded on the first call and reused for every
    // later page.
    static const LocalePatchedGtkTemplate page_template("widget/moves_items/item.ui");
    auto* page = page_template.instantiate<LxMovesItemsItemPage>(module, item_data);
    // The page and the failure recorded by its constructor both go to built_or_thrown, so errors
    // raised during construction come out of create.
    return built_or_thrown(page, page->construction_failure());
}

LxMovesItemsItemPage::LxMovesItemsItemPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder_,
                                           MovesItemsModule& module_, const ItemData& item_data)
    : Gtk::Box(cobject),
      module(module_),
      item_id(item_data.as_int()),
      item_p(module_.get_item_p()),
      strings(module_.get_project().get_string_provider()),
      sprites(module_.get_project().get_sprite_provider()),
      builder(builder_) {
    // The game's texts and tables may fall short of this entry: the failure is kept for create().
    try {
        build();
    } catch (...) {
        failure = std::current_exception();
    }
}

void LxMovesItemsItemPage::build() {
    // exclusive stays null for items without exclusive data, and item_s_p is only fetched when it
    // is set.
    const ItemEntries entries = module.get_item(item_id);
    item = &entries.item;
    exclusive = entries.exclusive;
    if (exclusive) item_s_p = module.get_item_s_p();
    sprite_container = builder_get_assert<Gtk::Box>(builder, "sprite_container");
    // This throw, like any other in build, is caught by the constructor and reported through
    // create.
    if (sprite_container == nullptr) throw std::logic_error("The item page's template has no sprite_container.");

    // The first callback receives the id of the widget that was just written and the second marks
    // this item in the module.
    form = std::make_unique<FormRules>(
        builder, [this](std::string_view id) { on_written(id); },
        [this] { module.mark_item_as_modified(item_id); });
    // fill runs before the tab removal, and it only binds the exclusive widgets when exclusive is
    // set.
    fill();
    if (!exclusive) {
        auto* notebook = builder_get_assert<Gtk::Notebook>(builder, "main_notebook");
        if (notebook) notebook->remove_page(EXCLUSIVE_TAB);
    }
    rebuild_sprite_preview();

    // id points to a string literal, so capturing it by value stays valid. The help text is built
    // on each click, so the parameter help reads the type names as they are at that moment.
    for (const char* id : HELP_BUTTONS) {
        auto* button = builder_get_assert<Gtk::Button>(builder, id);
        if (button == nullptr) throw std::logic_error(std::string("The item page's template has no ") + id + ".");
        button->signal_clicked().connect([this, id] {
            const auto [title, text] = help_text(id);
            FormRules::show_help(title, text);
        });
    }
}

void LxMovesItemsItemPage::fill() {
    // The guard holds the loading flag until fill returns, and only its lifetime matters.
    [[maybe_unused]] auto guard = form->loading_guard();

    // Labels and texts of the language slots.
    form->bind_language_slots(ITEM_TEXTS, *strings, static_cast<size_t>(item_id));

    // A missing header label is skipped, unlike the sprite container, which is required.
    auto* header = builder_get_assert<Gtk::Label>(builder, "label_id_name");
    if (header) {
        header->set_text(MovesItemsModule::entry_label(
            item_id, strings->get_value(StringType::ITEM_NAMES, static_cast<size_t>(item_id))));
    }

    // Lists.
    ChoiceRows categories;
    // Category choices come from the ROM data's dungeon item categories, each as its id and
    // localized name.
    for (const auto& [id, category] : module.get_project().load_rom_data()->dungeon_data.item_categories) {
        categories.emplace_back(id, category.name_localized());
    }
    form->fill_choice("cb_category", categories);
    ChoiceRows use_types;
    for (const auto& member : lanternox_files::members_of<lanternox_files::UseType>()) {
        use_types.emplace_back(member.value,
                               lanternox_files::use_type_print_name(static_cast<lanternox_files::UseType>(member.value)));
    }
    form->fill_choice("cb_action_name", use_types);
    // The exclusive type list is filled even for non-exclusive items, whose tab is removed after
    // fill.
    form->fill_choice("cb_excl_type", member_rows<lanternox_files::ItemSPType>());

    // Handlers first, so that the fill runs them under the loading flag as any edit would.
    auto item_record = [this]() -> ItemPEntry& { return *item; };
    form->bind<ItemPEntry>(ITEM_NUMBERS, item_record);
    form->bind<ItemPEntry>(ITEM_CHOICES, item_record);
    form->bind<ItemPEntry>(ITEM_SWITCHES, item_record);
    if (exclusive) {
        auto exclusive_record = [this]() -> ItemSPEntry& { return *exclusive; };
        form->bind<ItemSPEntry>(EXCLUSIVE_NUMBERS, exclusive_record);
        form->bind<ItemSPEntry>(EXCLUSIVE_CHOICES, exclusive_record);
    }
    form->fill<ItemPEntry>(ITEM_NUMBERS, *item);
    form->fill<ItemPEntry>(ITEM_CHOICES, *item);
    form->fill<ItemPEntry>(ITEM_SWITCHES, *item);
    if (exclusive) {
        form->fill<ItemSPEntry>(EXCLUSIVE_CHOICES, *exclusive);
        form->fill<ItemSPEntry>(EXCLUSIVE_NUMBERS, *exclusive);
    }
}

LxMovesItemsItemPage::~LxMovesItemsItemPage() = default;

// Only sprite and palette change the icon, and every other write is ignored here.
void LxMovesItemsItemPage::on_written(std::string_view widget_id) {
    if (widget_id == "entry_sprite" || widget_id == "entry_palette") {
        // The provider caches item icons by item id alone.
        if (sprites) sprites->reset();
        rebuild_sprite_preview();
    }
}

void LxMovesItemsItemPage::rebuild_sprite_preview() {
    // Every earlier preview is removed before the new one is packed, so the container holds one
    // preview.
    for (auto* child : sprite_container->get_children()) {
        sprite_container->remove(*child);
        delete child;
    }
    // With no sprite provider the container is left empty.
    if (!sprites) return;
    // Copies of the shared pointers go into the loader, so it holds the provider and item_p on its
    // own. The entry is captured as a raw pointer.
    auto provider = sprites;
    auto model = item_p;
    const ItemPEntry* entry = item;
    auto* preview = LxSprite::create({
        .load_fn = [provider, model, entry](const AfterLoadCb& after_load) {
            return provider->get_for_item(*entry, after_load);
        },
        .scale = 2,
    });
    sprite_container->pack_start(*Gtk::manage(preview), false, false);
    preview->show();
}

std::pair<std::string, std::string> LxMovesItemsItemPage::help_text(std::string_view button_id) {
    if (button_id == "btn_help_range_min") {
        return {_("Min Amount"),
                _("For stackable items: Indicates the minimum amount you can get for 1 instance of that item.")};
    }
    if (button_id == "btn_help_range_max") {
        return {_("Max Amount"),
                _("For stackable items: Indicates the maximum amount you can get for 1 instance of that item.")};
    }
    if (button_id == "btn_help_move_id") {
        return {_("Move ID"), _("The ID of a move, that is associated with this item.")};
    }
    if (button_id == "btn_help_excl_parameter") {
        // One line per PokeType value is appended, in the form "value: type name", with the name
        // read from TYPE_NAMES at that index.
        std::string text = _("Either the ID of a type or of a Pokémon, depending on the type of the exclusive "
                             "item.\n\nIDs for Types:\n");
        for (const auto& member : lanternox_files::members_of<lanternox_files::PokeType>()) {
            text += std::to_string(member.value) + ": " +
                    strings->get_value(StringType::TYPE_NAMES, static_cast<size_t>(member.value)) + "\n";
        }
        return {_("Exclusive Item Parameter"), text};
    }
    if (button_id == "btn_help_excl_type") {
        return {_("Exclusive Item Type"), _("Some exclusive items are assigned to Pokémon, others to types. See the "
                                            "values in the dropdown for the possible options.")};
    }
    if (button_id == "btn_help_action_name") {
        return {_("Action Name"), _("Action name displayed in dungeon menus (Use, Eat, Ingest, Equip...).\nSee 'Text "
                                    "Strings' for actual values.")};
    }
    // Any id not matched above ends here.
    throw std::invalid_argument("The item page has no help button " + std::string(button_id) + ".");
}

}  // namespace lanternox::moves_items
