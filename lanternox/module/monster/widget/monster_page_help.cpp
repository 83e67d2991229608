// The help buttons of the entry page and their texts.
#include "lanternox/module/monster/widget/monster_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/messagedialog.h>

#include <map>
#include <string>
#include <utility>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox::monster {

using lanternox_files::_;

namespace {

// Untranslated title and body of one help dialog; both point at string literals with static
// lifetime and only go through the translation function when a dialog is shown.
struct HelpEntry {
    const char* title;
    const char* text;
};

// Maps the builder id of each help button to its help text. The map is built once, on the first
// call, and both help_text and connect_help_buttons read it, so adding a pair here both wires a
// button of that id and gives its dialog; the page template must then have a button with that id.
const std::map<std::string, HelpEntry>& help_entries() {
    // Keys are GtkBuilder object ids from the page template; values are English source strings
    // that serve as translation keys.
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
        {"btn_help_can_move", {"Can Move?", "Whether or not the enemy or ally AI will move the Pokémon in dungeons."}},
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
}  // namespace

// Looks the button id up and returns the translated title and text, in that order. An id missing
// from the map makes at() throw std::out_of_range, which is not caught here.
std::pair<std::string, std::string> LxMonsterMonsterPage::help_text(const std::string& button_id) {
    // help refers into the static map, so the title and text pointers stay valid after this call.
    const auto& help = help_entries().at(button_id);
    return {_(help.title), _(help.text)};
}

// Connects every button named in the map to on_help_clicked. It needs the builder to hold the
// page's widgets, and it must run only once per page: a second run would connect each button twice
// and open two dialogs per click.
void LxMonsterMonsterPage::connect_help_buttons() {
    for (const auto& [id, help] : help_entries()) {
        // The init-capture copies the id string, so the handler does not depend on the loop
        // variable; `this` is captured as a plain pointer, so the page must outlive its buttons'
        // signals.
        builder_get_assert<Gtk::Button>(builder, id)->signal_clicked().connect([this, button = id] {
            on_help_clicked(button);
        });
    }
}

// Shows the help of one button as an information dialog with a single OK button.
void LxMonsterMonsterPage::on_help_clicked(const std::string& button_id) {
    const auto [title, text] = help_text(button_id);
    // The parent is whatever main_window_or_null returns, and the dialog is destroyed along with
    // it; the title goes in through the options struct, the text as the dialog's message.
    LanternoxMessageDialog dialog(main_window_or_null(), Gtk::DIALOG_DESTROY_WITH_PARENT, Gtk::MESSAGE_INFO,
                                  Gtk::BUTTONS_OK, text, {.title = title});
    // run() blocks in a nested main loop until the user answers; the answer is ignored because OK
    // is the only choice, and the local dialog goes away when this method returns.
    dialog.run();
}

}  // namespace lanternox::monster
