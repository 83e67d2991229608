/*
 * Shows the explorer rank table in a list store and writes edits back through the module and the
 * project's string provider. The constructor fills an item label map and the completion store,
 * then appends one row per rank while `loading` keeps the row-changed handler idle. Cell-edit
 * handlers check a row with check_writable before changing its columns. The row-changed signal,
 * passed through glib_async, rebuilds a Rank vector from the row and hands it to the module; only
 * after that succeeds does it store the rank name in the string model, and `ranks` is kept equal
 * to the last table the module accepted.
 */
#include "lanternox/module/lists/widget/rank_list_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrycompletion.h>
#include <gtkmm/liststore.h>

#include <spdlog/spdlog.h>

#include <exception>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/tasks/glib_async.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/lists/entity_label.h"
#include "lanternox/module/lists/module.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/module/lists/widget/store_rows.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/str/str.h"
#include "lanternox_files/str/str_handler.h"

namespace lanternox::lists {

using lanternox_files::_;
using lanternox_files::Rank;

namespace {

// Column indexes of list_store. They must match the store's columns in the .ui file and the order
// of the values given to append_values, which puts the i-th value into column i.
constexpr int RANK_COL_NAME_STR = 0;
constexpr int RANK_COL_NAME = 1;
constexpr int RANK_COL_POINTS = 2;
constexpr int RANK_COL_STORAGE = 3;
constexpr int RANK_COL_ITEM = 4;
constexpr int RANK_COL_ITEM_LABEL = 5;
constexpr int RANK_COL_POSITION = 6;

}  // namespace

LxListsRankListPage* LxListsRankListPage::create(ListsModule& module, const ItemData& item_data) {
    // Static, so the template is loaded once and reused by every page created afterwards.
    static const LocalePatchedGtkTemplate page_template("widget/lists/rank_list.ui");
    return built_or_thrown(page_template.instantiate<LxListsRankListPage>(module, item_data));
}

LxListsRankListPage::LxListsRankListPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                         ListsModule& module_, const ItemData&)
    : Gtk::Box(cobject), module(module_) {
    // Any exception is kept in construction_error instead of leaving the constructor.
    try {
        list_store = builder_get_assert<Gtk::ListStore>(builder, "list_store");
        item_store = builder_get_assert<Gtk::ListStore>(builder, "item_store");
        completion_items = builder_get_assert<Gtk::EntryCompletion>(builder, "completion_items");

        ranks = module.get_rank_list();
        auto strings = module.get_project().get_string_provider();
        const std::vector<std::string> items = strings->get_all(StringType::ITEM_NAMES);
        // Item ids are the indexes of the item name list, so the map is ordered and its last key
        // is the highest id. The completion store gets exactly the labels kept in item_labels.
        for (size_t i = 0; i < items.size(); ++i) {
            item_labels[static_cast<uint32_t>(i)] = items[i] + number_label_suffix(static_cast<long long>(i));
            append_values(item_store, {text_value(item_labels[static_cast<uint32_t>(i)])});
        }

        // While set, on_list_store_row_changed returns at once, so filling the store writes
        // nothing back. The Done guard clears the flag when the block ends, even when the throw
        // below leaves it.
        loading = true;
        {
            struct Done {
                bool& flag;
                ~Done() { flag = false; }
            } done{loading};
            for (size_t i = 0; i < ranks.size(); ++i) {
                const Rank& rank = ranks[i];
                const auto label = item_labels.find(rank.item_awarded);
                // A rank that awards an item with no name stops construction, which is why
                // on_cr_item_awarded_edited refuses such items.
                if (label == item_labels.end()) {
                    throw lanternox_files::Error("The rank " + std::to_string(i) + " awards the item " +
                                                 std::to_string(rank.item_awarded) + ", which has no name.");
                }
                // Values in column order: string id, rank name, points and storage as text, item
                // id, item label, and the rank's index. For rank 2 the name is RANK_NAMES entry 2
                // and the position column holds 2.
                append_values(list_store,
                              {int_value(static_cast<int>(rank.rank_name_str)),
                               text_value(strings->get_value(StringType::RANK_NAMES, i)),
                               text_value(std::to_string(rank.points_needed_next)),
                               text_value(std::to_string(rank.storage_capacity)),
                               int_value(static_cast<int>(rank.item_awarded)), text_value(label->second),
                               int_value(static_cast<int>(i))});
            }
        }

        builder_require<Gtk::CellRendererText>(builder, "cr_rank_name")
            ->signal_edited()
            .connect([this](const Glib::ustring& path, const Glib::ustring& text) {
                // The edited text is checked as the new rank name before it enters the store.
                set_checked(path, RANK_COL_NAME, text, _("Error editing the string."));
            });
        // Points and storage are text columns; on_text_edited drops text that is not a u32.
        builder_require<Gtk::CellRendererText>(builder, "cr_points_needed_next")
            ->signal_edited()
            .connect(catch_overflow<u32>(
                [this](const Glib::ustring& path, const Glib::ustring& text) { on_text_edited(RANK_COL_POINTS, path, text); }));
        builder_require<Gtk::CellRendererText>(builder, "cr_storage_capacity")
            ->signal_edited()
            .connect(catch_overflow<u32>(
                [this](const Glib::ustring& path, const Glib::ustring& text) { on_text_edited(RANK_COL_STORAGE, path, text); }));
        // An item number needs a name as well as a u32: the range shown is that of the item ids.
        const long long last_item = item_labels.empty() ? 0 : static_cast<long long>(item_labels.rbegin()->first);
        auto* cr_item_awarded = builder_require<Gtk::CellRendererText>(builder, "cr_item_awarded").get();
        // The accepted range runs from 0 to the highest item id, 0 when there are no items.
        cr_item_awarded->signal_edited().connect(
            catch_overflow(0, last_item, [this](const Glib::ustring& path, const Glib::ustring& text) {
                on_cr_item_awarded_edited(path, text);
            }));
        // Attaches the item completion to the cell's entry each time editing starts.
        cr_item_awarded->signal_editing_started().connect(
            [this](Gtk::CellEditable* editable, const Glib::ustring& path) {
                on_cr_item_awarded_editing_started(editable, path);
            });
        // Row changes are handed to the glib_async wrapper instead of being written inside the
        // signal. The lambda is mutable because it calls its own copy of `deferred`.
        auto deferred = glib_async(*this, [this](const Gtk::TreeModel::Path& path) { on_list_store_row_changed(path); });
        list_store->signal_row_changed().connect(
            [deferred](const Gtk::TreeModel::Path& path, const Gtk::TreeModel::iterator&) mutable { deferred(path); });
    } catch (...) {
        construction_error = std::current_exception();
    }
}

// Only checks, writing nothing: the name must be storable in the ROM's string encoding and the
// rank's string index must lie inside the string model.
void LxListsRankListPage::check_writable(size_t position, const std::string& name) {
    auto strings = module.get_project().get_string_provider();
    lanternox_files::require_storable(name, module.get_project().load_rom_data()->string_encoding);
    const size_t index = strings->get_index(StringType::RANK_NAMES, position);
    if (index >= strings->get_model()->strings.size()) {
        throw lanternox_files::Error("The string file has no name for the rank " + std::to_string(position) + ".");
    }
}

bool LxListsRankListPage::row_writable(const Gtk::TreeModel::iterator& iter, const Glib::ustring* new_name,
                                       const std::string& title) {
    // The position column ties the row to its index in `ranks`; a position outside `ranks` returns
    // false without showing anything.
    int position = 0;
    iter->get_value(RANK_COL_POSITION, position);
    Glib::ustring name;
    if (new_name) {
        name = *new_name;
    } else {
        iter->get_value(RANK_COL_NAME, name);
    }
    try {
        if (position < 0 || static_cast<size_t>(position) >= ranks.size()) return false;
        check_writable(static_cast<size_t>(position), name.raw());
    } catch (const std::exception&) {
        display_failure(std::current_exception(), title);
        return false;
    }
    return true;
}

void LxListsRankListPage::set_checked(const Glib::ustring& path, int column, const Glib::ustring& value,
                                      const std::string& title) {
    Gtk::TreeModel::iterator iter = list_store->get_iter(path);
    // Only a name edit passes the new value as the name to check; other columns are checked with
    // the name already in the row.
    if (!iter || !row_writable(iter, column == RANK_COL_NAME ? &value : nullptr, title)) return;
    iter->set_value(column, value);
}

void LxListsRankListPage::on_text_edited(int column, const Glib::ustring& path, const Glib::ustring& text) {
    // Text that is no u32 is dropped without a message.
    if (!u32::from_text(text.raw())) return;
    set_checked(path, column, text, _("Error editing the rank."));
}

void LxListsRankListPage::on_cr_item_awarded_editing_started(Gtk::CellEditable* editable, const Glib::ustring&) {
    // Only an Entry editable can take the completion; any other editable is left as it is.
    if (auto* entry = dynamic_cast<Gtk::Entry*>(editable)) entry->set_completion(completion_items);
}

void LxListsRankListPage::on_cr_item_awarded_edited(const Glib::ustring& path, const Glib::ustring& text) {
    // Text with no number is ignored. u32::checked can throw before the name lookup.
    const std::optional<long long> number = number_from_label(text.raw());
    if (!number) return;
    const uint32_t item = u32::checked(*number);
    const auto label = item_labels.find(item);
    // Stored, an item without a name would keep the page from opening again.
    if (label == item_labels.end()) {
        throw lanternox_files::OverflowError("The item " + std::to_string(item) + " has no name.", 0,
                                             item_labels.empty() ? 0 : item_labels.rbegin()->first);
    }
    Gtk::TreeModel::iterator iter = list_store->get_iter(path);
    if (!iter || !row_writable(iter, nullptr, _("Error editing the rank."))) return;
    // Both columns in one change, so the row is written once with both.
    gtk_list_store_set(list_store->gobj(), iter.gobj(), RANK_COL_ITEM, static_cast<int>(item), RANK_COL_ITEM_LABEL,
                       label->second.c_str(), -1);
}

void LxListsRankListPage::on_list_store_row_changed(const Gtk::TreeModel::Path& path) {
    // Ignores the rows appended by the constructor.
    if (loading) return;
    Gtk::TreeModel::iterator iter = list_store->get_iter(path);
    if (!iter) return;
    int name_str = 0;
    int item = 0;
    int position = 0;
    Glib::ustring name;
    Glib::ustring points;
    Glib::ustring storage;
    iter->get_value(RANK_COL_NAME_STR, name_str);
    iter->get_value(RANK_COL_NAME, name);
    iter->get_value(RANK_COL_POINTS, points);
    iter->get_value(RANK_COL_STORAGE, storage);
    iter->get_value(RANK_COL_ITEM, item);
    iter->get_value(RANK_COL_POSITION, position);
    if (position < 0 || static_cast<size_t>(position) >= ranks.size()) return;
    const auto at = static_cast<size_t>(position);
    // Everything is checked and the binary written before the page's table and the string file
    // change: a failure leaves table, string file and binary as they were.
    try {
        check_writable(at, name.raw());
        // Works on a copy so that `ranks` stays as it was if set_rank_list throws. Points and
        // storage come from text columns that on_text_edited only fills with u32 text. For
        // example, row 3 with points changed from "100" to "250" gives changed[3] 250 points, the
        // module gets the whole vector, and then RANK_NAMES entry 3 is rewritten with the row's
        // name.
        std::vector<Rank> changed = ranks;
        changed[at] = Rank(static_cast<uint32_t>(name_str), u32::plain(std::stoll(points.raw())),
                           u32::plain(std::stoll(storage.raw())), static_cast<uint32_t>(item));
        const Rank& rank = changed[at];
        get_logger("lanternox.module.lists")
            ->debug("Updated list entry {}: Rank({}, {}, {}, {})", position, rank.rank_name_str,
                    rank.points_needed_next, rank.storage_capacity, rank.item_awarded);
        module.set_rank_list(changed);
        ranks = std::move(changed);
    } catch (const std::exception&) {
        display_failure(std::current_exception(), _("Error editing the rank."));
        return;
    }
    // Reached only after the module accepted the table; check_writable has already confirmed this
    // index is inside the string model.
    auto strings = module.get_project().get_string_provider();
    strings->get_model()->strings[strings->get_index(StringType::RANK_NAMES, at)] = name.raw();
    strings->mark_as_modified();
}

}  // namespace lanternox::lists
