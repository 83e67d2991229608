/*
 * Edits the special episode characters as one table row each. get_view copies the module's records
 * into pcs and builds the location names and a move completion store limited to the move table's
 * size. Cell edit handlers check the typed text and only update cells. The row-changed handler
 * rebuilds the whole record from the row, stores it in pcs and writes the full list to the module
 * when it differs. While the loading flag is set, row changes write nothing.
 */
#include "lanternox/module/lists/controller/special_pcs_controller.h"

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treepath.h>

#include <spdlog/spdlog.h>

#include <fmt/format.h>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/module/lists/controller/list_controller_support.h"
#include "lanternox/module/lists/controller/recruitment_list_controller.h"
#include "lanternox/module/lists/entity_label.h"
#include "lanternox/module/lists/module.h"
#include "lanternox/module/lists/widget/store_rows.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/monster/waza_p.h"

namespace lanternox::lists {

using lanternox_files::SpecialEpisodePc;

SpecialPcsController::SpecialPcsController(ListsModule& module_, const ItemData& item_data_)
    : ListBaseController(module_, item_data_) {
    // The number of moves in waza_p is the upper bound for move numbers accepted in
    // on_cr_move_edited and offered by the completion.
    move_count = lists.get_waza_p()->moves.size();
}

// A move number without a loaded name keeps an empty name part. For example, move 500 with only
// 400 names gives " (500)", so the number can still be read out of the label.
std::string SpecialPcsController::move_display_name(size_t move) const {
    const std::string& name = move < move_names.size() ? move_names[move] : std::string();
    return fmt::format("{} ({:03})", name, move);
}

Gtk::Widget* SpecialPcsController::get_view() {
    load_builder("special_pcs.glade");
    list_store = object<Gtk::ListStore>("list_store");
    // Works on a copy of the records. pcs only changes through on_list_store_row_changed, which
    // writes the whole vector back.
    pcs = lists.get_special_pcs();
    location_names = location_display_names(lists);
    const auto location_store = object<Gtk::ListStore>("location_store");
    for (const auto& [id, name] : location_names) append_values(location_store, {text_value(name)});
    move_names = lists.get_project().get_string_provider()->get_all(StringType::MOVE_NAMES);
    const auto move_store = object<Gtk::ListStore>("store_completion_moves");
    // The completion lists move_count entries, even when the string file holds more or fewer move
    // names.
    for (size_t move = 0; move < move_count; ++move) append_values(move_store, {text_value(move_display_name(move))});
    load();
    return widget<Gtk::Box>("box_list");
}

void SpecialPcsController::refresh_list() {
    list_store->clear();
    for (size_t i = 0; i < pcs.size(); ++i) {
        const SpecialEpisodePc& pc = pcs[i];
        const auto location = location_names.find(pc.joined_at);
        // location_names only covers ids 0 to 255, while joined_at can be larger. A record joining
        // at, say, 300 makes refresh_list throw instead of showing a row without a label.
        if (location == location_names.end()) {
            throw lanternox_files::Error("The special episode character " + std::to_string(i) + " joins at " +
                                         std::to_string(pc.joined_at) + ", which is no location.");
        }
        // Values follow the Column enum order. The four move cells hold labels, and the
        // row-changed handler takes the numbers back out of them.
        append_values(list_store,
                      {text_value(std::to_string(i)), text_value(std::to_string(pc.level)),
                       text_value(std::to_string(pc.joined_at)), pixbuf_value(get_icon(pc.poke_id, i)),
                       int_value(pc.poke_id), text_value(location->second), text_value(display_name(pc.poke_id)),
                       text_value(move_display_name(pc.move1)), text_value(move_display_name(pc.move2)),
                       text_value(move_display_name(pc.move3)), text_value(move_display_name(pc.move4)),
                       bool_value(pc.do_not_fix_entire_moveset), text_value(std::to_string(pc.iq)),
                       text_value(std::to_string(pc.fixed_hp))});
    }
}

// Every text edit is wrapped in catch_overflow<u16> and reporting_failures. number and move bind
// the target column, so one method serves level, IQ and fixed HP, and another serves the four move
// columns.
ListBaseController::HandlerTable SpecialPcsController::handlers() {
    HandlerTable table = ListBaseController::handlers();
    auto text_cell = [this](auto handler) {
        return on<Gtk::CellRendererText>([this, handler](Gtk::CellRendererText& renderer) {
            renderer.signal_edited().connect(sigc::track_obj(reporting_failures(catch_overflow<u16>(handler)), *this));
        });
    };
    auto number = [this, text_cell](int column) {
        return text_cell([this, column](const Glib::ustring& path, const Glib::ustring& text) {
            on_cr_number_edited(column, path, text);
        });
    };
    auto move = [this, text_cell](int column) {
        return text_cell([this, column](const Glib::ustring& path, const Glib::ustring& text) {
            on_cr_move_edited(column, path, text);
        });
    };
    table.insert(table.end(), {
        {"on_cr_level_edited", number(COL_LEVEL)},
        {"on_cr_iq_edited", number(COL_IQ)},
        {"on_cr_fixed_hp_edited", number(COL_FIXED_HP)},
        {"on_cr_entity_edited", text_cell([this](const Glib::ustring& path, const Glib::ustring& text) {
             on_cr_entity_edited(path, text);
         })},
        {"on_cr_location_edited", text_cell([this](const Glib::ustring& path, const Glib::ustring& text) {
             on_cr_location_edited(path, text);
         })},
        {"on_cr_move1_edited", move(COL_MOVE1)},
        {"on_cr_move2_edited", move(COL_MOVE2)},
        {"on_cr_move3_edited", move(COL_MOVE3)},
        {"on_cr_move4_edited", move(COL_MOVE4)},
        {"on_cr_location_editing_started", attach_completion("completion_locations")},
        {"on_cr_move_editing_started", attach_completion("completion_moves")},
        {"on_completion_locations_match_selected", quiet_match_selected()},
        {"on_completion_moves_match_selected", quiet_match_selected()},
        {"on_cr_do_not_fix_entire_moveset_toggled", on<Gtk::CellRendererToggle>([this](Gtk::CellRendererToggle& toggle) {
             toggle.signal_toggled().connect(
                 sigc::mem_fun(*this, &SpecialPcsController::on_cr_do_not_fix_entire_moveset_toggled));
         })},
        {"on_list_store_row_changed",
         on_row_changed_later([this](const Gtk::TreePath& path) { on_list_store_row_changed(path); })},
    });
    return table;
}

// Text that is not a u16 number leaves the cell unchanged. On success the column receives the
// parsed value printed in decimal.
void SpecialPcsController::on_cr_number_edited(int column, const Glib::ustring& path, const Glib::ustring& text) {
    const std::optional<uint16_t> value = u16::from_text(text.raw());
    if (!value) return;
    if (auto iter = list_store->get_iter(path)) iter->set_value(column, Glib::ustring(std::to_string(*value)));
}

void SpecialPcsController::on_cr_entity_edited(const Glib::ustring& path, const Glib::ustring& text) {
    const std::optional<int> monster = checked_monster(text.raw());
    if (!monster) return;
    auto iter = list_store->get_iter(path);
    if (!iter) return;
    const auto position = static_cast<size_t>(Gtk::TreePath(path)[0]);
    const Glib::RefPtr<Gdk::Pixbuf> icon = get_icon(*monster, position);
    // One change for the three columns, so the row is written once.
    gtk_list_store_set(list_store->gobj(), iter.gobj(), COL_MONSTER_LABEL, display_name(*monster).c_str(), COL_MONSTER,
                       *monster, COL_ICON, icon ? icon->gobj() : nullptr, -1);
}

void SpecialPcsController::on_cr_location_edited(const Glib::ustring& path, const Glib::ustring& text) {
    const std::optional<long long> number = plain_number_from_label(text.raw());
    if (!number) return;
    // Locations are u16 here, unlike the recruitment page, so values from 256 to 65535 pass this
    // check but are then dropped for lack of a name.
    const uint16_t location = u16::checked(*number);
    // A u16 in the table, but only the dungeons have names.
    const auto name = location_names.find(location);
    if (name == location_names.end()) return;
    auto iter = list_store->get_iter(path);
    if (!iter) return;
    gtk_list_store_set(list_store->gobj(), iter.gobj(), COL_LOCATION, std::to_string(location).c_str(),
                       COL_LOCATION_LABEL, name->second.c_str(), -1);
}

void SpecialPcsController::on_cr_move_edited(int column, const Glib::ustring& path, const Glib::ustring& text) {
    const std::optional<long long> number = plain_number_from_label(text.raw());
    if (!number) return;
    const uint16_t move = u16::checked(*number);
    // Moves at or beyond move_count are ignored, so only moves that exist in waza_p can be stored.
    if (move >= move_count) return;
    // The cell keeps what was typed; the saved record takes the number out of it.
    if (auto iter = list_store->get_iter(path)) iter->set_value(column, text);
}

// Flips the boolean in the row, and the row-changed handler then copies it into the record.
void SpecialPcsController::on_cr_do_not_fix_entire_moveset_toggled(const Glib::ustring& path) {
    auto iter = list_store->get_iter(path);
    if (!iter) return;
    bool flag = false;
    iter->get_value(COL_DO_NOT_FIX_MOVESET, flag);
    iter->set_value(COL_DO_NOT_FIX_MOVESET, !flag);
}

// The entry is found through COL_INDEX. Indexes beyond pcs are ignored.
void SpecialPcsController::on_list_store_row_changed(const Gtk::TreePath& path) {
    if (loading) return;
    auto iter = list_store->get_iter(path);
    if (!iter) return;
    const size_t i = static_cast<size_t>(std::stoul(text_at(iter, COL_INDEX)));
    if (i >= pcs.size()) return;
    // A move label with no number in it becomes move 0 instead of failing the whole row.
    auto move_at = [&](int column) {
        return u16::plain(plain_number_from_label(text_at(iter, column)).value_or(0));
    };
    bool flag = false;
    iter->get_value(COL_DO_NOT_FIX_MOVESET, flag);
    // The values are given in the member order of SpecialEpisodePc, as aggregate initialisation
    // requires. Reordering the struct's fields would silently swap values here.
    const SpecialEpisodePc changed{u16::plain(int_at(iter, COL_MONSTER)),
                                   u16::plain(std::stoll(text_at(iter, COL_LOCATION))),
                                   move_at(COL_MOVE1),
                                   move_at(COL_MOVE2),
                                   move_at(COL_MOVE3),
                                   move_at(COL_MOVE4),
                                   flag,
                                   u16::plain(std::stoll(text_at(iter, COL_LEVEL))),
                                   u16::plain(std::stoll(text_at(iter, COL_IQ))),
                                   u16::plain(std::stoll(text_at(iter, COL_FIXED_HP)))};
    // A row change that leaves the record equal to the stored one writes nothing.
    if (changed == pcs[i]) return;
    pcs[i] = changed;
    static auto log = get_logger("lanternox.module.lists.special_pcs");
    log->debug("Special episode character {}: monster {} at {} level {}.", i, changed.poke_id, changed.joined_at,
               changed.level);
    // The whole vector is written, not just entry i.
    lists.set_special_pcs(pcs);
}

}  // namespace lanternox::lists
