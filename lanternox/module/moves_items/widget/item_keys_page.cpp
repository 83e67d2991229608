/*
 * Shows and edits the item sort keys of one language, as kept by the module. The constructor wires
 * the template's widgets, fills the language combo and reads the first language's list. Rows are
 * shown sorted by key, then name, then id, but the module stores keys in item id order, so
 * keys_by_id and store_keys convert between the two orders. Every edit builds the full (item id,
 * key) list from the shown rows, changes it and hands the whole list to module.set_i2n, and
 * refresh then redraws from the module. Insert and Remove share one key dialog through ask_key.
 */
#include "lanternox/module/moves_items/widget/item_keys_page.h"

#include <fmt/format.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/spinbutton.h>

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/moves_items/module.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox::moves_items {

using lanternox_files::_;

namespace {

// Column indexes of tree_store: the key, the item name, and the item id, which is the row's index
// in the module's key list.
constexpr int COL_KEY = 0;
constexpr int COL_NAME = 1;
constexpr int COL_ID = 2;

// A number a key may be: the list holds u16 keys.
uint16_t checked_key(int64_t key) {
    // A key outside u16 does not return from here, so store_keys never hands a narrowed value to
    // the module.
    return u16::checked(key);
}

}  // namespace

// The template is parsed once, in a function-local static, and each call builds a new page from
// it. The failure caught in the constructor is passed to built_or_thrown with the page, so a page
// whose first list could not be read reaches the caller as that error.
LxMovesItemsItemKeysPage* LxMovesItemsItemKeysPage::create(MovesItemsModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/moves_items/item_keys.ui");
    auto* page = page_template.instantiate<LxMovesItemsItemKeysPage>(module, item_data);
    return built_or_thrown(page, page->construction_failure());
}

LxMovesItemsItemKeysPage::LxMovesItemsItemKeysPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                                   MovesItemsModule& module_, const ItemData&)
    : Gtk::Box(cobject), module(module_), strings(module_.get_project().get_string_provider()) {
    // The stores are RefPtrs checked for null here, while the widgets go through assert_not_none.
    tree_store = builder_get_assert<Gtk::ListStore>(builder, "tree_store");
    cb_store_lang = builder_get_assert<Gtk::ListStore>(builder, "cb_store_lang");
    if (!tree_store || !cb_store_lang) throw std::logic_error("The item sort keys template lacks its stores.");
    cb_lang = assert_not_none(builder_get_assert<Gtk::ComboBox>(builder, "cb_lang"));
    dialog_add_remove = assert_not_none(builder_get_assert<Gtk::Dialog>(builder, "dialog_add_remove"));
    lbl_add_remove_title = assert_not_none(builder_get_assert<Gtk::Label>(builder, "lbl_add_remove_title"));
    lbl_add_remove_desc = assert_not_none(builder_get_assert<Gtk::Label>(builder, "lbl_add_remove_desc"));
    id_key_add_remove = assert_not_none(builder_get_assert<Gtk::SpinButton>(builder, "id_key_add_remove"));

    // .get() yields the raw renderer, which is null-checked before its signal is connected.
    auto* sort_key = builder_get_assert<Gtk::CellRendererText>(builder, "sort_key").get();
    if (sort_key == nullptr) throw std::logic_error("The item sort keys template has no sort_key renderer.");
    // Only the key edit and Insert are wrapped in catch_overflow<u16>. Those are the two paths
    // where a key beyond u16 can appear: typed text, or Insert raising 65535 to 65536.
    sort_key->signal_edited().connect(catch_overflow<u16>(
        [this](const Glib::ustring& path, const Glib::ustring& text) { on_sort_key_edited(path, text); }));
    assert_not_none(builder_get_assert<Gtk::Button>(builder, "btn_insert"))
        ->signal_clicked()
        .connect(catch_overflow<u16>([this] { on_btn_insert_clicked(); }));
    assert_not_none(builder_get_assert<Gtk::Button>(builder, "btn_remove"))->signal_clicked().connect([this] {
        on_btn_remove_clicked();
    });
    assert_not_none(builder_get_assert<Gtk::Button>(builder, "btn_fix"))->signal_clicked().connect([this] {
        on_btn_fix_clicked();
    });
    assert_not_none(builder_get_assert<Gtk::Button>(builder, "btn_help"))->signal_clicked().connect([this] {
        on_btn_help_clicked();
    });
    // Every change of the spin value goes through the clamp in on_id_key_add_remove_value_changed.
    id_key_add_remove->signal_value_changed().connect([this] { on_id_key_add_remove_value_changed(); });

    // Column 0 holds the locale code that on_lang_changed reads back, and column 1 the localized
    // name.
    for (const auto& lang : strings->get_languages()) {
        auto row = *cb_store_lang->append();
        row.set_value(0, Glib::ustring(lang.locale));
        row.set_value(1, Glib::ustring(lang.name_localized));
    }
    // The change signal is not connected yet, so set_active does not call on_lang_changed; the
    // explicit call below does. With no languages, no row is active and language stays empty.
    cb_lang->set_active(0);
    // The first list is read here, not from the signal, so that a damaged file stops the page.
    try {
        on_lang_changed();
    } catch (...) {
        // The exception is kept, not rethrown, and reaches the caller through
        // construction_failure. The change signal is still connected afterwards.
        failure = std::current_exception();
    }
    cb_lang->signal_changed().connect(sigc::mem_fun(*this, &LxMovesItemsItemKeysPage::on_lang_changed));
}

LxMovesItemsItemKeysPage::~LxMovesItemsItemKeysPage() {
    // The dialog is its own toplevel from the template, so the page destroys it.
    safe_destroy(dialog_add_remove);
    dialog_add_remove = nullptr;
}

void LxMovesItemsItemKeysPage::on_lang_changed() {
    const auto row = cb_lang->get_active();
    // With no active row, language keeps its previous value and nothing is redrawn.
    if (!row) return;
    Glib::ustring locale;
    row->get_value(0, locale);
    language = locale.raw();
    refresh();
}

// Clearing first means that an empty language leaves an empty list. Names come from the item name
// strings at the same index as the key, and are empty where the name list is shorter.
void LxMovesItemsItemKeysPage::refresh() {
    tree_store->clear();
    if (language.empty()) return;
    const auto keys = module.get_i2n(language);
    const auto names = strings->get_all(StringType::ITEM_NAMES);
    struct Row {
        int64_t key;
        std::string name;
        int64_t id;
    };
    std::vector<Row> rows;
    rows.reserve(keys.size());
    // The id is the position in the stored list. For example, keys {5, 2, 5} with names {"B", "A",
    // "C"} sort to (2,A,1), (5,B,0), (5,C,2).
    for (size_t i = 0; i < keys.size(); ++i) rows.push_back({keys[i], i < names.size() ? names[i] : std::string(), static_cast<int64_t>(i)});
    // Names compare byte by byte, whatever the locale.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return std::tie(a.key, a.name, a.id) < std::tie(b.key, b.name, b.id);
    });
    for (const auto& r : rows) {
        auto row = *tree_store->append();
        // Keys and ids go into int columns, which shown_rows reads back as int.
        row.set_value(COL_KEY, static_cast<int>(r.key));
        row.set_value(COL_NAME, Glib::ustring(r.name));
        row.set_value(COL_ID, static_cast<int>(r.id));
    }
}

// Reading the store top to bottom gives the display order, not item order.
std::vector<std::pair<int64_t, int64_t>> LxMovesItemsItemKeysPage::shown_rows() const {
    std::vector<std::pair<int64_t, int64_t>> rows;
    for (const auto& row : tree_store->children()) {
        int key = 0;
        int id = 0;
        row.get_value(COL_KEY, key);
        row.get_value(COL_ID, id);
        rows.emplace_back(key, id);
    }
    return rows;
}

// Swapping to (id, key) and sorting puts the pairs back in item id order. Edits change only keys,
// so the ids stay the same set.
std::vector<std::pair<int64_t, int64_t>> LxMovesItemsItemKeysPage::keys_by_id() const {
    std::vector<std::pair<int64_t, int64_t>> id_and_key;
    for (const auto& [key, id] : shown_rows()) id_and_key.emplace_back(id, key);
    std::sort(id_and_key.begin(), id_and_key.end());
    return id_and_key;
}

// The pairs are sorted again, so the caller's order does not matter. Only the rank of each pair
// survives, because the id is dropped. The ids must therefore be the contiguous 0..n-1 that
// keys_by_id yields, or keys land at other items' indexes.
void LxMovesItemsItemKeysPage::store_keys(const std::vector<std::pair<int64_t, int64_t>>& id_and_key) {
    auto sorted = id_and_key;
    std::sort(sorted.begin(), sorted.end());
    std::vector<uint16_t> keys;
    keys.reserve(sorted.size());
    // Checked before anything is stored: a key outside u16 stores nothing.
    for (const auto& [id, key] : sorted) keys.push_back(checked_key(key));
    // The whole list replaces the stored one, and refresh re-sorts the rows, so an edited row may
    // move.
    module.set_i2n(language, std::move(keys));
    refresh();
}

std::optional<int64_t> LxMovesItemsItemKeysPage::largest_key() const {
    std::optional<int64_t> largest;
    // The result is empty only when no rows are shown. It bounds the dialog's range and lets
    // Insert and Remove run.
    for (const auto& [key, id] : shown_rows()) largest = largest ? std::max(*largest, key) : key;
    return largest;
}

void LxMovesItemsItemKeysPage::on_sort_key_edited(const Glib::ustring& path, const Glib::ustring& text) {
    const auto row = tree_store->get_iter(path);
    // A path with no row drops the edit.
    if (!row) return;
    // Any whole number reads; one outside u16 throws the range error before anything is stored.
    const auto key = u16::from_text(text.raw());
    // Text that does not read as a number gives nothing, and the edit is dropped.
    if (!key) return;
    int id = 0;
    // The key to change is picked by the row's item id, not by its display position.
    row->get_value(COL_ID, id);
    auto id_and_key = keys_by_id();
    for (auto& [item, value] : id_and_key) {
        if (item == id) value = *key;
    }
    store_keys(id_and_key);
}

std::optional<int64_t> LxMovesItemsItemKeysPage::ask_key(const std::string& title, const std::string& description) {
    const auto largest = largest_key();
    lbl_add_remove_title->set_text(title);
    lbl_add_remove_desc->set_text(description);
    id_key_add_remove->set_increments(1, 1);
    // Both callers return first when there are no keys, so largest holds a value here. The range
    // runs from 0 to the largest shown key.
    id_key_add_remove->set_range(0, static_cast<double>(*largest));
    // Text and value are both reset, so every run starts at 0.
    id_key_add_remove->set_text("0");
    id_key_add_remove->set_value(0);
    if (auto* parent = main_window_or_null()) {
        dialog_add_remove->set_attached_to(*parent);
        dialog_add_remove->set_transient_for(*parent);
    }
    // run blocks until a response. Hiding afterwards keeps the dialog for the next use.
    const int response = dialog_add_remove->run();
    dialog_add_remove->hide();
    if (response != Gtk::RESPONSE_OK) return std::nullopt;
    // The typed text is read, not the spin value. Text that does not read returns nothing, the
    // same as Cancel.
    const auto key = i32::from_text(id_key_add_remove->get_text().raw());
    return key ? std::optional<int64_t>(*key) : std::nullopt;
}

void LxMovesItemsItemKeysPage::on_id_key_add_remove_value_changed() {
    const auto largest = largest_key().value_or(0);
    std::optional<int32_t> typed;
    try {
        typed = i32::from_text(id_key_add_remove->get_text().raw());
    } catch (const lanternox_files::OverflowError&) {
        typed = std::nullopt;
    }
    // Text that does not read or overflows i32 becomes -1, then 0, and values above the largest
    // key are lowered to it. For example, with a largest key of 120, typing 500 gives 120 and
    // typing "abc" gives 0. With no rows, largest is 0, so the value is always 0.
    int64_t value = typed ? *typed : -1;
    if (value < 0) value = 0;
    if (value >= largest) value = largest;
    id_key_add_remove->set_value(static_cast<double>(value));
    id_key_add_remove->set_text(std::to_string(value));
}

void LxMovesItemsItemKeysPage::on_btn_insert_clicked() {
    // With no keys there is no largest key to choose up to.
    if (!largest_key()) return;
    const auto chosen = ask_key(_("Insert Key Before: "),
                                _("Insert an item key id before the one selected.\nThis means all keys with id >= "
                                  "that one will be incremented by 1. "));
    if (!chosen) return;
    auto id_and_key = keys_by_id();
    for (auto& [id, key] : id_and_key) {
        // Every key at or above the chosen one moves up by one, which frees the chosen key. For
        // example, {0,3,3,7} with 3 chosen becomes {0,4,4,8}.
        if (key >= *chosen) key += 1;
    }
    store_keys(id_and_key);
}

void LxMovesItemsItemKeysPage::on_btn_remove_clicked() {
    if (!largest_key()) return;
    const auto chosen = ask_key(_("Remove Key: "),
                                _("Remove the item key id selected.\nThis means all keys with id > that one will be "
                                  "decremented by 1.\nA key can't be removed if it's still used by one item. "));
    if (!chosen) return;
    std::string users;
    // This collects the ids of every item whose key equals the chosen one, and any such user
    // blocks the removal.
    for (const auto& [key, id] : shown_rows()) {
        if (key == *chosen) users += (users.empty() ? "" : ", ") + std::to_string(id);
    }
    if (!users.empty()) {
        display_error(nullptr, _("This key is still used by these items: ") + users + ".",
                      {.error_title = _("Error removing key.")});
        return;
    }
    auto id_and_key = keys_by_id();
    for (auto& [id, key] : id_and_key) {
        // Keys above the chosen, unused one move down by one. For example, {0,2,5} with 3 chosen
        // becomes {0,2,4}.
        if (key > *chosen) key -= 1;
    }
    store_keys(id_and_key);
}

void LxMovesItemsItemKeysPage::on_btn_fix_clicked() {
    auto keys = module.get_i2n(language);
    // Missing entries are filled with key 0 up to PADDING_SIZE, and a longer list is left as it
    // is. The list is stored again even when nothing was added. The message's 1400 matches
    // PADDING_SIZE.
    if (keys.size() < PADDING_SIZE) keys.resize(PADDING_SIZE, 0);
    module.set_i2n(language, std::move(keys));
    LanternoxMessageDialog dialog(main_window_or_null(), Gtk::DIALOG_MODAL, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK,
                                  _("Keys have now been added for all the 1400 items."));
    dialog.run();
    // Redraws only after the message is closed.
    refresh();
}

void LxMovesItemsItemKeysPage::on_btn_help_clicked() {
    LanternoxMessageDialog dialog(
        main_window_or_null(), Gtk::DIALOG_MODAL, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK,
        _("Sort keys are used to sort items in your inventory when using the sort feature in game.\nThe game sorts "
          "items starting from the one with the lowest key to the highest.\nSeveral items can have the same key; this "
          "means they will be mixed together while sorting (e.g. Lookalike items).\nOnly keys from 0 to 2047 should "
          "be used."));
    dialog.run();
}

}  // namespace lanternox::moves_items
