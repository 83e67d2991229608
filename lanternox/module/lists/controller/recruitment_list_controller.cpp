/*
 * Shows the recruitment entries as a table and writes edits back. get_view copies the module's
 * species, levels and locations into three vectors and fills the row store and a location
 * completion store. Each cell edit handler checks the typed text and only rewrites cells in the
 * row store. The row-changed handler then reads the whole row back into the vectors and writes all
 * three lists to the module, but only when a value differs. While the loading flag is set, row
 * changes write nothing.
 */
#include "lanternox/module/lists/controller/recruitment_list_controller.h"

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treepath.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <tuple>

#include <fmt/format.h>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/module/lists/controller/list_controller_support.h"
#include "lanternox/module/lists/entity_label.h"
#include "lanternox/module/lists/module.h"
#include "lanternox/module/lists/widget/store_rows.h"

namespace lanternox::lists {

namespace {

// Ids 0 to 255 cover every value a u8 location can hold, so location_names.at() finds a name for
// any stored location.
constexpr int LOCATION_IDS = 256;

}  // namespace

// Asks the string provider for the DUNGEON_NAMES_SELECTION string at each id. Because the map is
// ordered by id, callers that fill a completion store from it add the locations in ascending id
// order.
std::map<int, std::string> location_display_names(ListsModule& module) {
    auto strings = module.get_project().get_string_provider();
    std::map<int, std::string> names;
    for (int id = 0; id < LOCATION_IDS; ++id) {
        names.emplace(id, fmt::format("{} ({:04})", strings->get_value(StringType::DUNGEON_NAMES_SELECTION,
                                                                       static_cast<size_t>(id)),
                                      id));
    }
    return names;
}

RecruitmentListController::RecruitmentListController(ListsModule& module_, const ItemData& item_data_)
    : ListBaseController(module_, item_data_) {}

Gtk::Widget* RecruitmentListController::get_view() {
    load_builder("recruitment_list.glade");
    list_store = object<Gtk::ListStore>("list_store");
    // The vectors are taken from the module each time the view is built, so a rebuilt view shows
    // what the module holds now.
    std::tie(species, levels, locations) = lists.get_recruitment_list();
    location_names = location_display_names(lists);
    const auto location_store = object<Gtk::ListStore>("location_store");
    for (const auto& [id, name] : location_names) append_values(location_store, {text_value(name)});
    load();
    return widget<Gtk::Box>("box_list");
}

void RecruitmentListController::refresh_list() {
    list_store->clear();
    // Extra entries in a longer list get no row. For example, with sizes 10, 10 and 9 only entries
    // 0 to 8 appear, and entry 9 of species and levels is never shown or written from here.
    const size_t count = std::min({species.size(), levels.size(), locations.size()});
    for (size_t i = 0; i < count; ++i) {
        // The values are appended in Column enum order: index, level, location, icon, monster id,
        // location label, monster label. The index column keeps the entry number that the
        // row-changed handler uses later.
        append_values(list_store, {text_value(std::to_string(i)), text_value(std::to_string(levels[i])),
                                   text_value(std::to_string(locations[i])),
                                   pixbuf_value(get_icon(species[i], i)), int_value(species[i]),
                                   text_value(location_names.at(locations[i])), text_value(display_name(species[i]))});
    }
}

// Extends the base table with this page's signal connectors. Each edit method is wrapped in
// catch_overflow with its range and then in reporting_failures. track_obj ties the connection to
// this controller's lifetime.
ListBaseController::HandlerTable RecruitmentListController::handlers() {
    HandlerTable table = ListBaseController::handlers();
    using C = RecruitmentListController;
    auto cell = [this](auto method, auto checked) {
        return on<Gtk::CellRendererText>([this, method, checked](Gtk::CellRendererText& renderer) {
            renderer.signal_edited().connect(sigc::track_obj(
                reporting_failures(catch_overflow(checked.first, checked.second,
                                                  [this, method](const Glib::ustring& path, const Glib::ustring& text) {
                                                      (this->*method)(path, text);
                                                  })),
                *this));
        });
    };
    const std::pair<long long, long long> u16_range{u16::MIN, u16::MAX};
    const std::pair<long long, long long> u8_range{u8::MIN, u8::MAX};
    // Level and monster edits use the u16 range and location edits the u8 range, matching the
    // element types of the three vectors.
    table.insert(table.end(), {
        {"on_cr_level_edited", cell(&C::on_cr_level_edited, u16_range)},
        {"on_cr_entity_edited", cell(&C::on_cr_entity_edited, u16_range)},
        {"on_cr_location_edited", cell(&C::on_cr_location_edited, u8_range)},
        {"on_cr_location_editing_started", attach_completion("completion_locations")},
        {"on_completion_locations_match_selected", quiet_match_selected()},
        {"on_list_store_row_changed",
         on_row_changed_later([this](const Gtk::TreePath& path) { on_list_store_row_changed(path); })},
    });
    return table;
}

// Text that is not a u16 number leaves the cell as it was. On success the cell stores the parsed
// value printed again in decimal, not the raw text.
void RecruitmentListController::on_cr_level_edited(const Glib::ustring& path, const Glib::ustring& text) {
    const std::optional<uint16_t> level = u16::from_text(text.raw());
    if (!level) return;
    if (auto iter = list_store->get_iter(path)) iter->set_value(COL_LEVEL, Glib::ustring(std::to_string(*level)));
}

void RecruitmentListController::on_cr_entity_edited(const Glib::ustring& path, const Glib::ustring& text) {
    const std::optional<int> monster = checked_monster(text.raw());
    if (!monster) return;
    auto iter = list_store->get_iter(path);
    if (!iter) return;
    // The first index of the path is the row position, which get_icon takes along with the
    // monster.
    const auto position = static_cast<size_t>(Gtk::TreePath(path)[0]);
    const Glib::RefPtr<Gdk::Pixbuf> icon = get_icon(*monster, position);
    // One change for the three columns, so the row is written once.
    gtk_list_store_set(list_store->gobj(), iter.gobj(), COL_MONSTER_LABEL, display_name(*monster).c_str(), COL_MONSTER,
                       *monster, COL_ICON, icon ? icon->gobj() : nullptr, -1);
}

// The number is taken out of the label text, for example a chosen completion entry. A value over
// 255 reaches u8::checked inside the catch_overflow wrapper set up with the u8 range in
// handlers().
void RecruitmentListController::on_cr_location_edited(const Glib::ustring& path, const Glib::ustring& text) {
    const std::optional<long long> number = plain_number_from_label(text.raw());
    if (!number) return;
    const uint8_t location = u8::checked(*number);
    auto iter = list_store->get_iter(path);
    if (!iter) return;
    gtk_list_store_set(list_store->gobj(), iter.gobj(), COL_LOCATION, std::to_string(location).c_str(),
                       COL_LOCATION_LABEL, location_names.at(location).c_str(), -1);
}

// The entry is found through the number in COL_INDEX, not through the row's position. Indexes
// beyond any of the three vectors are ignored.
void RecruitmentListController::on_list_store_row_changed(const Gtk::TreePath& path) {
    if (loading) return;
    auto iter = list_store->get_iter(path);
    if (!iter) return;
    const size_t i = static_cast<size_t>(std::stoul(text_at(iter, COL_INDEX)));
    if (i >= species.size() || i >= levels.size() || i >= locations.size()) return;
    const auto before = std::tuple(species[i], levels[i], locations[i]);
    species[i] = u16::plain(int_at(iter, COL_MONSTER));
    levels[i] = u16::plain(std::stoll(text_at(iter, COL_LEVEL)));
    locations[i] = u8::plain(std::stoll(text_at(iter, COL_LOCATION)));
    // The logger is looked up once, on the first row change, and kept for later calls.
    static auto log = get_logger("lanternox.module.lists.recruitment");
    log->debug("Recruitment entry {}: monster {} level {} location {}.", i, species[i], levels[i], locations[i]);
    // Row changes that alter no value, such as retyping the same level, write nothing and do not
    // mark the list as changed.
    if (std::tuple(species[i], levels[i], locations[i]) == before) return;
    lists.set_recruitment_list(species, levels, locations);
}

}  // namespace lanternox::lists
