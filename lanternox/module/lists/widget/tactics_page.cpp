/*
 * Shows the level at which each tactic becomes available, one list row per tactic holding its
 * index, level and name as text. Editing a level cell writes the text into the store once it
 * parses as an i16. The store's row-changed signal then reads the row back and writes the whole
 * levels vector through set_tactics. A constructor failure is kept in construction_error instead
 * of escaping, so the page object always gets built.
 */
#include "lanternox/module/lists/widget/tactics_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/liststore.h>

#include <exception>
#include <string>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/tasks/glib_async.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/lists/module.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/module/lists/widget/store_rows.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox::lists {

using lanternox_files::_;

namespace {

// Only the index and level columns are read back; the name column is written once and needs no
// constant.
constexpr int TACTIC_COL_INDEX = 0;
constexpr int TACTIC_COL_LEVEL = 1;

}  // namespace

LxListsTacticsPage* LxListsTacticsPage::create(ListsModule& module, const ItemData& item_data) {
    // A function-local static, loaded on the first call and shared by every page created later.
    static const LocalePatchedGtkTemplate page_template("widget/lists/tactics.ui");
    return built_or_thrown(page_template.instantiate<LxListsTacticsPage>(module, item_data));
}

LxListsTacticsPage::LxListsTacticsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                       ListsModule& module_, const ItemData&)
    : Gtk::Box(cobject), module(module_) {
    try {
        list_store = builder_get_assert<Gtk::ListStore>(builder, "list_store");
        // A local copy of the table; each row change patches one entry and writes the whole copy
        // back.
        levels = module.get_tactics();
        auto strings = module.get_project().get_string_provider();
        // Whole rows at once: filling reports no changed row, so it writes nothing.
        for (size_t i = 0; i < levels.size(); ++i) {
            // Tactic 11 gets a fixed label instead of its name from the string table.
            const std::string name = static_cast<int>(i) == NOT_WORKING_TACTIC
                                         ? _("<Not working>")
                                         : strings->get_value(StringType::TACTICS_NAMES, i);
            // The index is stored as decimal text so on_list_store_row_changed can parse it back
            // with stoul.
            append_values(list_store, {text_value(std::to_string(i)), text_value(std::to_string(levels[i])),
                                       text_value(name)});
        }

        auto* cr_level = builder_require<Gtk::CellRendererText>(builder, "cr_level").get();
        cr_level->signal_edited().connect(catch_overflow<i16>(
            [this](const Glib::ustring& path, const Glib::ustring& text) { on_cr_level_edited(path, text); }));
        // The row-changed handler goes through glib_async, so the table write happens after the
        // edit rather than inside the store's signal emission.
        auto deferred = glib_async(*this, [this](const Gtk::TreeModel::Path& path) { on_list_store_row_changed(path); });
        list_store->signal_row_changed().connect(
            [deferred](const Gtk::TreeModel::Path& path, const Gtk::TreeModel::iterator&) mutable { deferred(path); });
    } catch (...) {
        // Catches any exception, not just std::exception.
        construction_error = std::current_exception();
    }
}

void LxListsTacticsPage::on_cr_level_edited(const Glib::ustring& path, const Glib::ustring& text) {
    // Text that i16::from_text rejects leaves the cell, and so the table, unchanged.
    const auto level = i16::from_text(text.raw());
    if (!level) return;
    Gtk::TreeModel::iterator iter = list_store->get_iter(path);
    if (!iter) return;
    // The accepted text itself is stored, not the parsed number; setting it is what emits
    // row-changed.
    iter->set_value(TACTIC_COL_LEVEL, text);
}

void LxListsTacticsPage::on_list_store_row_changed(const Gtk::TreeModel::Path& path) {
    Gtk::TreeModel::iterator iter = list_store->get_iter(path);
    if (!iter) return;
    Glib::ustring index_text;
    Glib::ustring level_text;
    iter->get_value(TACTIC_COL_INDEX, index_text);
    iter->get_value(TACTIC_COL_LEVEL, level_text);
    // The index text was written by the constructor and is never edited, so it parses as a row
    // number.
    const size_t index = std::stoul(index_text.raw());
    const auto level = i16::from_text(level_text.raw());
    // An index beyond the table or a level that no longer parses skips the write.
    if (index >= levels.size() || !level) return;
    levels[index] = *level;
    module.set_tactics(levels);
}

}  // namespace lanternox::lists
