/*
 * Edits the guest pokémon list and the per-dungeon extra data, both read from and written back to
 * the ARM9 binary. Guests and dungeons each have their own list store, and the cells keep text:
 * numbers as decimal, monsters and moves as "name (number)" labels. Every accepted edit writes the
 * store, then rebuilds the whole list from its rows and hands it to the module; arm9 is fetched
 * again right after, so later reads see the new binary. Removing a guest renumbers the rows and
 * adjusts the dungeons that refer to guests. Switching notebook pages reloads that page from the
 * binary.
 */
#include "lanternox/module/lists/controller/guest_pokemon_controller.h"

#include <gdkmm/pixbuf.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/treepath.h>
#include <gtkmm/treeselection.h>
#include <gtkmm/treeview.h>

#include <fmt/format.h>

#include <stdexcept>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/module/lists/controller/list_controller_support.h"
#include "lanternox/module/lists/entity_label.h"
#include "lanternox/module/lists/module.h"
#include "lanternox/module/lists/widget/store_rows.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/md/gender.h"
#include "lanternox_files/md/md.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/monster/waza_p.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::lists {

using lanternox_files::_;
using lanternox_files::ExtraDungeonDataEntry;
using lanternox_files::ExtraDungeonDataList;
using lanternox_files::GuestPokemon;
using lanternox_files::GuestPokemonList;

namespace {

// A long long, so it can serve as the upper bound of a range like the other limits.
constexpr long long U32_MAX = u32::MAX;

// A whole number typed into a guest cell: nothing for other text; OverflowError (the range box
// of the cell's handler) outside 0..max.
std::optional<long long> guest_number(std::string_view text, long long max) {
    // u32::from_text parses the text; the check below then narrows it to the cell's own limit.
    // Example with the level limit of 100: "150" throws "150 is above 100" with the range 0..100,
    // and "abc" gives nothing, so the cell stays as it was.
    const std::optional<uint32_t> value = u32::from_text(text);
    if (!value) return std::nullopt;
    if (*value > max) {
        throw lanternox_files::OverflowError(std::to_string(*value) + " is above " + std::to_string(max), 0, max);
    }
    return *value;
}

long long number_at(const Gtk::TreeIter& iter, int column) {
    // Throws if the cell holds no number. The fill code and the edit handlers only write decimal
    // text into these columns.
    return std::stoll(text_at(iter, column));
}

bool flag_at(const Gtk::TreeIter& iter, int column) {
    // The toggle columns hold bools. The value starts as false in case the column yields nothing.
    bool flag = false;
    iter->get_value(column, flag);
    return flag;
}

}  // namespace

GuestPokemonController::GuestPokemonController(ListsModule& module_, const ItemData& item_data_)
    : ListBaseController(module_, item_data_) {
    // The binary, static data, monster and move tables are fetched once here. The save methods
    // fetch arm9 again after each write, because reads made later go through this member.
    RomProject& rom = lists.get_project();
    arm9 = rom.get_binary(BinaryName::ARM9);
    static_data = rom.load_rom_data();
    monster_md = lists.get_monster_md();
    waza_p = lists.get_waza_p();
}

GuestPokemonController::~GuestPokemonController() = default;

std::optional<long long> GuestPokemonController::guest_monster_reference(std::string_view text) {
    // "(#" and "($" are as long as each other: read as one marker, the last group of either wins.
    std::string unified(text);
    // Example: "Name (#025)" becomes "Name ($025)". The search resumes two characters further on,
    // so every "(#" in the text is replaced.
    for (size_t at = unified.find("(#"); at != std::string::npos; at = unified.find("(#", at + 2)) unified[at + 1] = '$';
    return monster_from_label(unified);
}

std::string GuestPokemonController::monster_display_name(size_t index) const {
    // The name index wraps around the entity count: with a count of 600, index 650 takes name 50.
    // A count of 0 uses the index unchanged and avoids a modulo by zero.
    const size_t num_entities = lanternox_files::FileType::MD.properties().num_entities;
    const size_t name_index = num_entities > 0 ? index % num_entities : index;
    const std::string name = name_index < pokemon_names.size() ? pokemon_names[name_index] : std::string();
    // The gender comes from the md entry at the full, unwrapped index. An index past the table
    // gives an empty gender.
    const std::string gender =
        index < monster_md->entries.size()
            ? _(lanternox_files::gender_print_name(static_cast<lanternox_files::Gender>(monster_md->entries[index].gender)))
            : std::string();
    return ListBaseController::monster_display_name(name, gender, static_cast<long long>(index));
}

std::string GuestPokemonController::move_display_name(size_t move) const {
    // The name is taken only when the index lies inside both the move table and the names.
    // Example: move 7 becomes "Name (007)", or " (007)" with no name. plain_number_from_label
    // later reads the number back out of this label.
    const std::string name = move < waza_p->moves.size() && move < move_names.size() ? move_names[move] : std::string();
    return fmt::format("{} ({:03})", name, move);
}

std::string GuestPokemonController::extra_dungeon_data_help() {
    // Each paragraph is translated on its own, and the paragraphs are joined with line breaks.
    return std::string(_("Guest pokémon IDs refer to the entries in the guest pokémon tab. A value of -1 represents an "
                         "empty entry (no guest pokémon).")) +
           "\n" + _("- HLR (uncleared): Whether Hidden Land restrictions should be active when the dungeon is uncleared.") +
           "\n" +
           _("Hidden Land restrictions prevent sending pokémon home or changing leaders. In addition, if a team member "
             "faints you will get kicked out of the dungeon.") +
           "\n" +
           _("- Disable recruiting: Only applies when the dungeon is uncleared. If enabled, recruiting will be "
             "disabled. This flag overrides the \"recruiting enabled\" flag in the dungeon restrictions.") +
           "\n" +
           _("- SIDE01 check: If enabled, guest pokémon will only be added to the team if the ground variable "
             "SIDE01_BOSS2ND is 0.") +
           "\n" + _("- HLR (cleared): Whether Hidden Land restrictions should be active when the dungeon has been cleared.");
}

Gtk::Widget* GuestPokemonController::get_view() {
    const bool available = lists.has_edit_guest_pokemon();
    Gtk::Widget* view = load_list_stack("guest_pokemon.glade", available, [this] {
        list_store = object<Gtk::ListStore>("store_tree_guest_pokemon_data");
        extra_store = object<Gtk::ListStore>("store_tree_extra_dungeon_data");
        auto strings = lists.get_project().get_string_provider();
        pokemon_names = strings->get_all(StringType::POKEMON_NAMES);
        move_names = strings->get_all(StringType::MOVE_NAMES);
        dungeon_names = strings->get_all(StringType::DUNGEON_NAMES_MAIN);

        // The extra data is filled first because guest references are checked against the guest
        // row count. The completion lists use the same label formats that the cells parse back.
        loading = true;
        fill_extra_dungeon_data();
        refresh_list();
        const auto monsters = object<Gtk::ListStore>("store_completion_monsters");
        // There is one completion entry per md entry, so the labels offered cover exactly the
        // monsters the poke_id handler accepts.
        for (size_t index = 0; index < monster_md->entries.size(); ++index) {
            append_values(monsters, {text_value(monster_display_name(index))});
        }
        const auto moves = object<Gtk::ListStore>("store_completion_moves");
        for (size_t move = 0; move < waza_p->moves.size(); ++move) {
            append_values(moves, {text_value(move_display_name(move))});
        }
        update_free_entries();
        loading = false;
    });
    // Connected once the list shows: the notebook reports no page switch of its filling.
    if (available) connect_handlers();
    return view;
}

void GuestPokemonController::fill_extra_dungeon_data() {
    extra_store->clear();
    // Read again from the binary on each call. Each dungeon row is labelled "id: name", and the
    // name is empty past the name list.
    const std::vector<ExtraDungeonDataEntry> entries = ExtraDungeonDataList::read(arm9, *static_data);
    for (size_t id = 0; id < entries.size(); ++id) {
        const ExtraDungeonDataEntry& entry = entries[id];
        const std::string name = id < dungeon_names.size() ? dungeon_names[id] : std::string();
        append_values(extra_store, {text_value(std::to_string(id) + ": " + name),
                                    text_value(std::to_string(entry.guest1_index)),
                                    text_value(std::to_string(entry.guest2_index)), bool_value(entry.hlr_uncleared),
                                    bool_value(entry.disable_recruit), bool_value(entry.side01_check),
                                    bool_value(entry.hlr_cleared)});
    }
}

void GuestPokemonController::refresh_list() {
    list_store->clear();
    // Columns: index, unk1, monster label, joined_at, four move labels, hp, level, iq, atk,
    // sp_atk, def, sp_def, unk3, exp, icon. save_guest_list reads them back in the same order.
    const std::vector<GuestPokemon> guests = GuestPokemonList::read(arm9, *static_data);
    for (size_t i = 0; i < guests.size(); ++i) {
        const GuestPokemon& guest = guests[i];
        auto number = [](long long value) { return text_value(std::to_string(value)); };
        append_values(list_store,
                      {number(static_cast<long long>(i)), number(guest.unk1), text_value(monster_display_name(guest.poke_id)),
                       number(guest.joined_at), text_value(move_display_name(guest.moves[0])),
                       text_value(move_display_name(guest.moves[1])), text_value(move_display_name(guest.moves[2])),
                       text_value(move_display_name(guest.moves[3])), number(guest.hp), number(guest.level),
                       number(guest.iq), number(guest.atk), number(guest.sp_atk), number(guest.def), number(guest.sp_def),
                       number(guest.unk3), number(guest.exp), pixbuf_value(get_icon(guest.poke_id, i))});
    }
}

void GuestPokemonController::update_free_entries() {
    // Free entries are the maximum minus the rows, never below 0. Example: maximum 10 with 7 rows
    // leaves 3. At 0 the add button is disabled.
    const size_t max = GuestPokemonList::get_max_entries(*static_data);
    const size_t rows = list_store->children().size();
    const size_t left = rows < max ? max - rows : 0;
    widget<Gtk::Label>("label_free_entries_left")->set_text(fmt::format("Free entries left: {}", left));
    widget<Gtk::Button>("btn_guest_pokemon_add")->set_sensitive(left > 0);
}

ListBaseController::HandlerTable GuestPokemonController::handlers() {
    HandlerTable table = ListBaseController::handlers();
    using C = GuestPokemonController;
    // A text cell whose handler may refuse a number with the range box [0,max].
    auto text_cell = [this](long long max, auto handler) {
        // catch_overflow receives the range [0, max], so an OverflowError from the handler is
        // reported against the cell's own limit. track_obj ends the connection along with the
        // controller.
        return on<Gtk::CellRendererText>([this, max, handler](Gtk::CellRendererText& renderer) {
            renderer.signal_edited().connect(sigc::track_obj(catch_overflow(0, max, handler), *this));
        });
    };
    auto number = [this, text_cell](int column, long long max) {
        // Plain number cells go through on_guest_number_edited with their limit. Move and dungeon
        // guest cells use the 16-bit maximum as their range.
        return text_cell(max, [this, column, max](const Glib::ustring& path, const Glib::ustring& text) {
            on_guest_number_edited(column, max, path, text);
        });
    };
    auto move = [this, text_cell](int column) {
        return text_cell(u16::MAX, [this, column](const Glib::ustring& path, const Glib::ustring& text) {
            on_guest_pokemon_move_edited(column, path, text);
        });
    };
    auto guest = [this, text_cell](int column) {
        return text_cell(u16::MAX, [this, column](const Glib::ustring& path, const Glib::ustring& text) {
            on_extra_dungeon_data_guest_edited(column, path, text);
        });
    };
    auto flag = [this](int column) {
        // Toggles take no text, so no range handling is needed.
        return on<Gtk::CellRendererToggle>([this, column](Gtk::CellRendererToggle& toggle) {
            toggle.signal_toggled().connect(sigc::track_obj(
                [this, column](const Glib::ustring& path) { on_extra_dungeon_data_flag_toggled(column, path); }, *this));
        });
    };
    // Turns a member function pointer into a click handler on this controller.
    auto clicked = [this](void (C::*method)()) { return on_clicked([this, method] { (this->*method)(); }); };
    table.insert(table.end(), {
        {"on_guest_pokemon_unk1_edited", number(G_UNK1, U32_MAX)},
        {"on_guest_pokemon_poke_id_edited", text_cell(u16::MAX, [this](const Glib::ustring& path, const Glib::ustring& text) {
             on_guest_pokemon_poke_id_edited(path, text);
         })},
        {"on_guest_pokemon_joined_at_edited", number(G_JOINED_AT, u8::MAX)},
        {"on_guest_pokemon_move1_edited", move(G_MOVE1)},
        {"on_guest_pokemon_move2_edited", move(G_MOVE2)},
        {"on_guest_pokemon_move3_edited", move(G_MOVE3)},
        {"on_guest_pokemon_move4_edited", move(G_MOVE4)},
        {"on_guest_pokemon_hp_edited", number(G_HP, 999)},
        {"on_guest_pokemon_level_edited", number(G_LEVEL, 100)},
        {"on_guest_pokemon_iq_edited", number(G_IQ, 999)},
        {"on_guest_pokemon_atk_edited", number(G_ATK, u8::MAX)},
        {"on_guest_pokemon_sp_atk_edited", number(G_SP_ATK, u8::MAX)},
        {"on_guest_pokemon_def_edited", number(G_DEF, u8::MAX)},
        {"on_guest_pokemon_sp_def_edited", number(G_SP_DEF, u8::MAX)},
        {"on_guest_pokemon_unk3_edited", number(G_UNK3, u16::MAX)},
        {"on_guest_pokemon_exp_edited", number(G_EXP, U32_MAX)},
        {"on_guest_pokemon_poke_id_editing_started", attach_completion("completion_monsters")},
        {"on_guest_pokemon_move_editing_started", attach_completion("completion_moves")},
        {"on_completion_monsters_match_selected", quiet_match_selected()},
        {"on_completion_moves_match_selected", quiet_match_selected()},
        {"on_extra_dungeon_data_guest1_edited", guest(EX_GUEST1)},
        {"on_extra_dungeon_data_guest2_edited", guest(EX_GUEST2)},
        {"on_extra_dungeon_data_hlr_uncleared_toggled", flag(EX_HLR_UNCLEARED)},
        {"on_extra_dungeon_data_disable_recruit_toggled", flag(EX_DISABLE_RECRUIT)},
        {"on_extra_dungeon_data_side01_check_toggled", flag(EX_SIDE01_CHECK)},
        {"on_extra_dungeon_data_hlr_cleared_toggled", flag(EX_HLR_CLEARED)},
        {"on_guest_pokemon_add_clicked", clicked(&C::on_guest_pokemon_add_clicked)},
        {"on_guest_pokemon_remove_clicked", clicked(&C::on_guest_pokemon_remove_clicked)},
        {"on_btn_help_extra_dungeon_data_clicked", clicked(&C::on_btn_help_extra_dungeon_data_clicked)},
        {"on_nb_sl_switch_page", on<Gtk::Notebook>([this](Gtk::Notebook& notebook) {
             // The raw widget is captured so the handler can test whether the notebook is being
             // destroyed without going through the C++ wrapper.
             GtkWidget* tabs = GTK_WIDGET(notebook.gobj());
             notebook.signal_switch_page().connect(sigc::track_obj(
                 [this, tabs](Gtk::Widget*, guint page_number) {
                     // A notebook being destroyed switches to each page it has left.
                     if (!gtk_widget_in_destruction(tabs)) on_nb_sl_switch_page(page_number);
                 },
                 *this));
         })},
    });
    return table;
}

void GuestPokemonController::on_guest_number_edited(int column, long long max, const Glib::ustring& path,
                                                    const Glib::ustring& text) {
    const std::optional<long long> value = guest_number(text.raw(), max);
    if (!value) return;
    auto iter = list_store->get_iter(path);
    if (!iter) return;
    // The value is stored as normalised decimal text before the whole list is saved.
    iter->set_value(column, Glib::ustring(std::to_string(*value)));
    save_guest_list();
}

void GuestPokemonController::on_guest_pokemon_poke_id_edited(const Glib::ustring& path, const Glib::ustring& text) {
    const std::optional<long long> monster = guest_monster_reference(text.raw());
    // A monster number at or past the md entry count is refused without a message.
    if (!monster || *monster >= static_cast<long long>(monster_md->entries.size())) return;
    auto iter = list_store->get_iter(path);
    if (!iter) return;
    const auto position = static_cast<size_t>(Gtk::TreePath(path)[0]);
    const Glib::RefPtr<Gdk::Pixbuf> icon = get_icon(static_cast<int>(*monster), position);
    // The typed label and the icon are set in one call. A missing icon is stored as null, so the
    // row shows no icon.
    gtk_list_store_set(list_store->gobj(), iter.gobj(), G_MONSTER, text.c_str(), G_ICON, icon ? icon->gobj() : nullptr,
                       -1);
    save_guest_list();
}

void GuestPokemonController::on_guest_pokemon_move_edited(int column, const Glib::ustring& path, const Glib::ustring& text) {
    const std::optional<long long> move = plain_number_from_label(text.raw());
    // The move number is taken from the label and must be inside the move table; the text is
    // stored as typed.
    if (!move || *move >= static_cast<long long>(waza_p->moves.size())) return;
    auto iter = list_store->get_iter(path);
    if (!iter) return;
    iter->set_value(column, text);
    save_guest_list();
}

void GuestPokemonController::on_extra_dungeon_data_guest_edited(int column, const Glib::ustring& path,
                                                               const Glib::ustring& text) {
    std::optional<int32_t> index;
    try {
        // The range allowed is -1 to the guest count minus one. With 5 guests, -1 to 4 are
        // accepted and -1 means none.
        index = i32::from_text(text.raw());
    } catch (const lanternox_files::OverflowError&) {
        return;  // a guest reference out of any range is refused without a message
    }
    const auto rows = static_cast<int32_t>(list_store->children().size());
    if (!index || *index < -1 || *index >= rows) return;
    auto iter = extra_store->get_iter(path);
    if (!iter) return;
    iter->set_value(column, Glib::ustring(std::to_string(*index)));
    save_extra_dungeon_data();
}

void GuestPokemonController::on_extra_dungeon_data_flag_toggled(int column, const Glib::ustring& path) {
    auto iter = extra_store->get_iter(path);
    if (!iter) return;
    // Flips the stored flag, then saves every dungeon row.
    iter->set_value(column, !flag_at(iter, column));
    save_extra_dungeon_data();
}

void GuestPokemonController::on_guest_pokemon_add_clicked() {
    const size_t rows = list_store->children().size();
    // Adding past the maximum is refused here as well as by the disabled button.
    if (rows >= GuestPokemonList::get_max_entries(*static_data)) return;
    auto number = [](long long value) { return text_value(std::to_string(value)); };
    // The new guest names monster 0 and move 0 the way the save reads them back.
    const std::string no_move = move_display_name(0);
    // The new row's index is the old row count. hp, level and iq start at 1, the other numbers at
    // 0, and there is no icon.
    append_values(list_store, {number(static_cast<long long>(rows)), number(0), text_value(monster_display_name(0)),
                               number(0), text_value(no_move), text_value(no_move), text_value(no_move),
                               text_value(no_move), number(1), number(1), number(1), number(0), number(0), number(0),
                               number(0), number(0), number(0), pixbuf_value({})});
    update_free_entries();
    save_guest_list();
}

void GuestPokemonController::on_guest_pokemon_remove_clicked() {
    auto* tree = widget<Gtk::TreeView>("tree_guest_pokemon_data");
    auto selected = tree->get_selection()->get_selected();
    if (!selected) return;
    // The removed row's position is read before erasing, so the dungeon references can be adjusted
    // to match.
    const int removed = list_store->get_path(selected)[0];
    list_store->erase(selected);
    update_free_entries();
    int position = 0;
    // Row indexes are rewritten so each one equals the row's position again.
    for (auto& row : list_store->children()) row->set_value(G_INDEX, Glib::ustring(std::to_string(position++)));
    // The dungeons that took the removed guest take none; those behind it move up by one.
    for (auto& row : extra_store->children()) {
        // Example: after removing guest 2, a reference to 2 becomes -1, 4 becomes 3 and 1 stays.
        for (int column : {EX_GUEST1, EX_GUEST2}) {
            const long long index = number_at(row, column);
            if (index == removed) {
                row->set_value(column, Glib::ustring("-1"));
            } else if (index > removed) {
                row->set_value(column, Glib::ustring(std::to_string(index - 1)));
            }
        }
    }
    // Both tables are saved, because removing a guest changes both the guest list and the
    // references to it.
    save_extra_dungeon_data();
    save_guest_list();
}

void GuestPokemonController::on_nb_sl_switch_page(unsigned page_number) {
    // Page 0 reloads the dungeon table and page 1 reloads the guests and the free count; other
    // pages change nothing.
    if (page_number == 0) fill_extra_dungeon_data();
    if (page_number == 1) {
        refresh_list();
        update_free_entries();
    }
}

void GuestPokemonController::on_btn_help_extra_dungeon_data_clicked() {
    // A modal info box over the main window, or over nothing when there is none; run blocks until
    // it is closed.
    LanternoxMessageDialog dialog(main_window_or_null(), Gtk::DIALOG_MODAL, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK,
                                  extra_dungeon_data_help());
    dialog.run();
}

void GuestPokemonController::save_extra_dungeon_data() {
    std::vector<ExtraDungeonDataEntry> entries;
    for (const auto& row : extra_store->children()) {
        // Guest references were checked to lie between -1 and the row count, so they fit 16 signed
        // bits.
        entries.push_back({static_cast<int16_t>(number_at(row, EX_GUEST1)), static_cast<int16_t>(number_at(row, EX_GUEST2)),
                           flag_at(row, EX_HLR_UNCLEARED), flag_at(row, EX_DISABLE_RECRUIT), flag_at(row, EX_SIDE01_CHECK),
                           flag_at(row, EX_HLR_CLEARED)});
    }
    lists.set_extra_dungeon_data(entries);
    // Fetched again so that later reads and the next save use the binary as just written.
    arm9 = lists.get_project().get_binary(BinaryName::ARM9);
}

void GuestPokemonController::save_guest_list() {
    std::vector<GuestPokemon> guests;
    for (const auto& row : list_store->children()) {
        auto reference = [&](int column, const std::optional<long long>& value) {
            // A monster or move label that yields no number stops the whole save with a
            // logic_error naming the row and column, and nothing reaches the module.
            if (!value) {
                throw std::logic_error("Guest " + text_at(row, G_INDEX) + " names nothing in column " +
                                       std::to_string(column) + ": " + text_at(row, column));
            }
            return static_cast<uint16_t>(*value);
        };
        auto move = [&](int column) { return reference(column, plain_number_from_label(text_at(row, column))); };
        GuestPokemon guest;
        // These casts rely on each handler having checked its column against its limit, for
        // example level against 0..100 and atk against the 8-bit maximum.
        guest.unk1 = static_cast<uint32_t>(number_at(row, G_UNK1));
        guest.poke_id = reference(G_MONSTER, guest_monster_reference(text_at(row, G_MONSTER)));
        guest.joined_at = static_cast<uint16_t>(number_at(row, G_JOINED_AT));
        guest.moves = {move(G_MOVE1), move(G_MOVE2), move(G_MOVE3), move(G_MOVE4)};
        guest.hp = static_cast<uint16_t>(number_at(row, G_HP));
        guest.level = static_cast<uint16_t>(number_at(row, G_LEVEL));
        guest.iq = static_cast<uint16_t>(number_at(row, G_IQ));
        guest.atk = static_cast<uint16_t>(number_at(row, G_ATK));
        guest.sp_atk = static_cast<uint16_t>(number_at(row, G_SP_ATK));
        guest.def = static_cast<uint16_t>(number_at(row, G_DEF));
        guest.sp_def = static_cast<uint16_t>(number_at(row, G_SP_DEF));
        guest.unk3 = static_cast<uint16_t>(number_at(row, G_UNK3));
        guest.exp = static_cast<uint32_t>(number_at(row, G_EXP));
        guests.push_back(guest);
    }
    // Hands the rebuilt list, in row order, to the module. Row position is each guest's index, the
    // index the dungeon references use.
    lists.set_guest_pokemon_data(guests);
    arm9 = lists.get_project().get_binary(BinaryName::ARM9);
}

}  // namespace lanternox::lists
