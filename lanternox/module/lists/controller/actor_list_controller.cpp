#include "lanternox/module/lists/controller/actor_list_controller.h"

#include <gdkmm/pixbuf.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treepath.h>

#include <spdlog/spdlog.h>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/core/sprites/widget/list_icon_renderer.h"
#include "lanternox/module/lists/controller/list_controller_support.h"
#include "lanternox/module/lists/module.h"
#include "lanternox/module/lists/widget/store_rows.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/lists/actor_list_bin.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::lists {

using lanternox_files::_;

namespace {

// A number column the edit handlers filled; what they did not fill keeps `fallback`.
uint16_t u16_at(const Gtk::TreeModel::iterator& iter, int column, uint16_t fallback) {
    // from_text can give no value or throw OverflowError for a number past 16 bits; both cases
    // keep `fallback`, so a cell that was never filled or was filled badly leaves the actor's
    // field unchanged.
    try {
        return u16::from_text(text_at(iter, column)).value_or(fallback);
    } catch (const lanternox_files::OverflowError&) {
        return fallback;
    }
}

}  // namespace

ActorListController::ActorListController(ListsModule& module_, const ItemData& item_data_)
    : ListBaseController(module_, item_data_) {}

Gtk::Widget* ActorListController::get_view() {
    // The setup binds list_store before share_list and load run, because everything that fills or
    // reads rows goes through that store.
    return load_list_stack("actor_list.glade", lists.has_actor_list(), [this] {
        list_store = object<Gtk::ListStore>("list_store");
        share_list();
        load();
    });
}

void ActorListController::share_list() {
    // Runs after each change to the list so the script data always sees the current actors.
    lists.get_project().load_rom_data()->script_data.level_entities = lists.get_actor_list()->list;
}

void ActorListController::refresh_list() {
    list_store->clear();
    const auto actors = lists.get_actor_list();
    const StandinEntities& standins = sprite_provider->get_standin_entities();
    for (size_t p = 0; p < actors->list.size(); ++p) {
        const auto& actor = actors->list[p];
        int shown = actor.entid;
        bool placeholder = false;
        // Example: an actor at position 5 with entid 0, where the table holds {5: 300}, is shown
        // as monster 300 in orange; with no entry for 5 it shows FALLBACK_STANDIN_ENTITY.
        if (actor.entid <= 0) {
            placeholder = true;
            const auto substitute = standins.find(static_cast<int>(p));
            shown = substitute != standins.end() ? substitute->second : FALLBACK_STANDIN_ENTITY;
        }
        // The values follow the Column order; COL_COLOR is ORANGE only for placeholders, and the
        // entity and row-changed handlers test exactly that value.
        append_values(list_store, {text_value(std::to_string(p)), text_value(actor.name),
                                   text_value(std::to_string(actor.type)), pixbuf_value(get_icon(shown, p, placeholder)),
                                   int_value(shown), text_value(std::to_string(actor.unk3)),
                                   text_value(std::to_string(actor.unk4)), text_value(display_name(shown)),
                                   placeholder ? text_value(ListIconRenderer::ORANGE) : null_text_value()});
    }
}

ListBaseController::HandlerTable ActorListController::handlers() {
    HandlerTable table = ListBaseController::handlers();
    // Each number cell calls on_number_edited through catch_overflow<u16>, which handles
    // OverflowError thrown by from_text, and through track_obj, which ties the connection to this
    // controller's lifetime.
    auto number_cell = [this](int column) {
        return on<Gtk::CellRendererText>([this, column](Gtk::CellRendererText& cell) {
            cell.signal_edited().connect(sigc::track_obj(
                catch_overflow<u16>([this, column](const Glib::ustring& path, const Glib::ustring& text) {
                    on_number_edited(column, path, text);
                }),
                *this));
        });
    };
    table.insert(table.end(), {
        {"on_btn_add_clicked", on_clicked([this] { on_btn_add_clicked(); })},
        {"on_btn_remove_clicked", on_clicked([this] { on_btn_remove_clicked(); })},
        {"on_cr_name_edited", on<Gtk::CellRendererText>([this](Gtk::CellRendererText& cell) {
             cell.signal_edited().connect(sigc::mem_fun(*this, &ActorListController::on_cr_name_edited));
         })},
        {"on_cr_type_edited", number_cell(COL_TYPE)},
        {"on_cr_unk3_edited", number_cell(COL_UNK3)},
        {"on_cr_unk4_edited", number_cell(COL_UNK4)},
        {"on_cr_entity_edited", on<Gtk::CellRendererText>([this](Gtk::CellRendererText& cell) {
             // Only entity edits are also wrapped in reporting_failures, on top of the overflow
             // handling the number cells get.
             cell.signal_edited().connect(sigc::track_obj(
                 reporting_failures(catch_overflow<u16>([this](const Glib::ustring& path, const Glib::ustring& text) {
                     on_cr_entity_edited(path, text);
                 })),
                 *this));
         })},
        {"on_list_store_row_changed",
         on_row_changed_later([this](const Gtk::TreePath& path) { on_list_store_row_changed(path); })},
    });
    return table;
}

void ActorListController::on_btn_add_clicked() {
    const auto actors = lists.get_actor_list();
    // The new actor's id and row index are both the old list size, so row index, list position and
    // id stay equal.
    const size_t position = actors->list.size();
    lanternox_files::Pmd2ScriptEntity actor;
    actor.id = u16::checked(static_cast<long long>(position));
    actor.type = 0;
    actor.entid = 1;
    actor.name = "NEW";
    // The row is appended before the actor is pushed. The row-changed handler runs later and
    // ignores indexes at or past the list size, so it needs the actor to be in the list by then.
    // entid 1 makes the actor a real one, so its colour is null.
    append_values(list_store, {text_value(std::to_string(position)), text_value(actor.name), text_value("0"),
                               pixbuf_value(get_icon(1, position)), int_value(1), text_value("0"), text_value("0"),
                               text_value(display_name(1)), null_text_value()});
    actors->list.push_back(actor);
    share_list();
    lists.mark_actors_as_modified();
}

void ActorListController::on_btn_remove_clicked() {
    show_not_implemented(widget<Gtk::Widget>("list_stack"));
}

void ActorListController::on_cr_name_edited(const Glib::ustring& path, const Glib::ustring& text) {
    // The name goes only into the store; on_list_store_row_changed copies it into the actor.
    if (auto iter = list_store->get_iter(path)) iter->set_value(COL_NAME, text);
}

void ActorListController::on_number_edited(int column, const Glib::ustring& path, const Glib::ustring& text) {
    // Text that is no number leaves the cell as it was. Accepted values are written back as plain
    // decimal text, which is what u16_at reads later.
    const std::optional<uint16_t> value = u16::from_text(text.raw());
    if (!value) return;
    if (auto iter = list_store->get_iter(path)) iter->set_value(column, Glib::ustring(std::to_string(*value)));
}

void ActorListController::on_cr_entity_edited(const Glib::ustring& path, const Glib::ustring& text) {
    // If the monster text is refused, nothing changes.
    const std::optional<int> monster = checked_monster(text.raw());
    if (!monster) return;
    auto iter = list_store->get_iter(path);
    if (!iter) return;
    const bool placeholder = text_at(iter, COL_COLOR) == ListIconRenderer::ORANGE;
    const int actor = std::stoi(text_at(iter, COL_INDEX));
    if (placeholder) {
        static auto log = get_logger("lanternox.module.lists.actor_list");
        log->debug("Actor {} is now drawn as monster {}.", actor, *monster);
        StandinEntities table = sprite_provider->get_standin_entities();
        table[actor] = *monster;
        sprite_provider->set_standin_entities(table);
    }
    // The first index of the path is the row position, which get_icon takes along with the
    // monster.
    const size_t position = static_cast<size_t>(Gtk::TreePath(path)[0]);
    iter->set_value(COL_LABEL, Glib::ustring(display_name(*monster)));
    iter->set_value(COL_MONSTER, *monster);
    iter->set_value(COL_ICON, get_icon(*monster, position, placeholder));
}

void ActorListController::on_list_store_row_changed(const Gtk::TreePath& path) {
    // Skips the row-changed signals that fire while the store is being filled.
    if (loading) return;
    auto iter = list_store->get_iter(path);
    if (!iter) return;
    const auto actors = lists.get_actor_list();
    // The actor is found through the index column, not the path. An index past the list is
    // ignored.
    const size_t index = static_cast<size_t>(std::stoul(text_at(iter, COL_INDEX)));
    if (index >= actors->list.size()) return;
    auto& actor = actors->list[index];
    // A copy is kept so that a row event that changes nothing neither shares the list nor marks it
    // as modified.
    const auto before = actor;
    actor.name = text_at(iter, COL_NAME);
    // A placeholder keeps monster 0: its look lives in the stand-in table.
    if (text_at(iter, COL_COLOR) != ListIconRenderer::ORANGE) actor.entid = u16::plain(int_at(iter, COL_MONSTER));
    // Type, unk3 and unk4 are kept as text in the store and read back here, each falling back to
    // its current value.
    actor.type = u16_at(iter, COL_TYPE, actor.type);
    actor.unk3 = u16_at(iter, COL_UNK3, actor.unk3);
    actor.unk4 = u16_at(iter, COL_UNK4, actor.unk4);
    static auto log = get_logger("lanternox.module.lists.actor_list");
    log->debug("Actor {}: {} type {} monster {} unk3 {} unk4 {}.", actor.id, actor.name, actor.type, actor.entid,
               actor.unk3, actor.unk4);
    if (actor == before) return;
    share_list();
    lists.mark_actors_as_modified();
}

}  // namespace lanternox::lists
