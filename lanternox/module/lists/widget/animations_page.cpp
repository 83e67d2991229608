/*
 * Shows and edits the animation tables of one Anim model in five GTK lists: traps and items sorted
 * by name, plus general, move and special-move tables in table order. The constructor takes the
 * stores and views from the builder, fills every list while `loading` is set, and then wires each
 * editable cell to a setter on the model. Every row keeps its record's table index in column 0,
 * and cell edits, toggles, combo choices and removals use it to find the record. The choice of
 * move in the filter combo limits which special entries are listed. Each change writes to `model`
 * first, then updates the row, then calls mark().
 */
#include "lanternox/module/lists/widget/animations_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderercombo.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrycompletion.h>
#include <gtkmm/liststore.h>
#include <gtkmm/stack.h>
#include <gtkmm/treeselection.h>
#include <gtkmm/treeview.h>

#include <exception>
#include <algorithm>
#include <functional>
#include <utility>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/tasks/glib_async.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/lists/entity_label.h"
#include "lanternox/module/lists/module.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/module/lists/widget/store_rows.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/lists/anim.h"
#include "lanternox_files/md/md.h"

namespace lanternox::lists {

using lanternox_files::_;
using lanternox_files::AnimPointType;
using lanternox_files::GeneralAnim;
using lanternox_files::MoveAnim;
using lanternox_files::SpecialMoveAnim;

namespace {

// Column numbers of the stores in the .ui file; they must match the order of values in the
// append_values calls below, e.g. a general row's 13 values are columns 0 to GEN_POINT_TEXT = 12.
constexpr int ANIM_COL_INDEX = 0;
// general_store
constexpr int GEN_TYPE = 1, GEN_FILE = 2, GEN_UNK1 = 3, GEN_UNK2 = 4, GEN_SFX = 5, GEN_UNK3 = 6, GEN_UNK4 = 7,
              GEN_POINT = 8, GEN_UNK5 = 9, GEN_LOOP = 10, GEN_TYPE_TEXT = 11, GEN_POINT_TEXT = 12;
// moves_store
constexpr int MOVE_ANIM1 = 2, MOVE_DIR = 6, MOVE_FLAG1 = 7, MOVE_SPEED = 11, MOVE_ANIMATION = 12, MOVE_POINT = 13,
              MOVE_SFX = 14, MOVE_SPECIAL_ENTRIES = 15, MOVE_SPECIAL_START = 16, MOVE_POINT_TEXT = 17;
// special_store
constexpr int SPECIAL_PKMN = 1, SPECIAL_ANIMATION = 2, SPECIAL_POINT = 3, SPECIAL_SFX = 4, SPECIAL_LABEL = 5,
              SPECIAL_POINT_TEXT = 6;
// Column 0 value of the "Show All" row in move_filter; it is below every move index, so
// filter_move() can treat any negative id as "no filter".
constexpr int FILTER_SHOW_ALL = -1;

// The translated description of a point type, shown next to its number in the point columns.
std::string anim_point_text(AnimPointType point) {
    return _(lanternox_files::anim_point_type_member(point).description);
}

// The number stored in the point columns and offered by point_store for the same type.
int anim_point_value(AnimPointType point) {
    return lanternox_files::anim_point_type_member(point).value;
}

// Gives an empty name when a table is longer than its name list, so extra records still get a row.
std::string anim_name_at(const std::vector<std::string>& names, size_t index) {
    return index < names.size() ? names[index] : std::string();
}

// Rows of a table sorted by name in byte order; equal names keep their index order.
void append_sorted_by_name(const Glib::RefPtr<Gtk::ListStore>& store, const std::vector<std::string>& names, size_t count,
                   const std::function<std::vector<Glib::ValueBase>(size_t, const std::string&)>& row) {
    // The pairs are (name, table index); the index becomes column 0 of the row, so a sorted row
    // still edits its own record.
    std::vector<std::pair<std::string, size_t>> order;
    order.reserve(count);
    // `count` is the size of the table, not of the name list. Example: names {"b","a","b"} give
    // the order (a,1), (b,0), (b,2).
    for (size_t i = 0; i < count; ++i) order.emplace_back(anim_name_at(names, i), i);
    // A stable sort keeps records with equal names in index order; std::string's < compares the
    // bytes.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, index] : order) append_values(store, row(index, name));
}

}  // namespace

// Builds a page from the shared template; built_or_thrown turns a stored construction_error into
// an exception once the object exists.
LxListsAnimationsPage* LxListsAnimationsPage::create(ListsModule& module, const ItemData& item_data) {
    // A function-local static, so the .ui template is loaded on the first call and then reused.
    static const LocalePatchedGtkTemplate page_template("widget/lists/animations.ui");
    return built_or_thrown(page_template.instantiate<LxListsAnimationsPage>(module, item_data));
}

std::map<int, std::string> LxListsAnimationsPage::monster_labels(const lanternox_files::Md& md, bool expanded,
                                                                 const std::vector<std::string>& names,
                                                                 std::vector<std::string>* in_order) {
    // The labels are keyed by id. With the expansion, several entries can share a base and have
    // distinct entids. Without it, entries with the same base fall into one id.
    std::map<int, std::string> result;
    for (const auto& entry : md.entries) {
        const size_t base = entry.md_index_base();
        const int id = expanded ? entry.entid : static_cast<int>(base);
        // The first entry with an id wins. Example: without expansion, two entries with base 5
        // give one label, built from the first.
        if (result.contains(id)) continue;
        // The name always comes from the base index, even when the key is the entid.
        std::string label = anim_name_at(names, base) + monster_label_suffix(id);
        // in_order gets a label only when one is made, so duplicates never reach monster_store.
        if (in_order) in_order->push_back(label);
        result.emplace(id, std::move(label));
    }
    return result;
}

std::string LxListsAnimationsPage::monster_label(const std::map<int, std::string>& labels, int id) {
    const auto found = labels.find(id);
    // Ids missing from the md still get a readable label rather than an empty cell.
    return found != labels.end() ? found->second : "???" + monster_label_suffix(id);
}

LxListsAnimationsPage::LxListsAnimationsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                             ListsModule& module_, const ItemData&)
    : Gtk::Box(cobject), module(module_) {
    // Any exception is kept in construction_error instead of leaving a half-built widget to GTK.
    try {
        traps_store = builder_get_assert<Gtk::ListStore>(builder, "traps_store");
        items_store = builder_get_assert<Gtk::ListStore>(builder, "items_store");
        general_store = builder_get_assert<Gtk::ListStore>(builder, "general_store");
        moves_store = builder_get_assert<Gtk::ListStore>(builder, "moves_store");
        special_store = builder_get_assert<Gtk::ListStore>(builder, "special_store");
        type_store = builder_get_assert<Gtk::ListStore>(builder, "type_store");
        point_store = builder_get_assert<Gtk::ListStore>(builder, "point_store");
        move_filter = builder_get_assert<Gtk::ListStore>(builder, "move_filter");
        monster_store = builder_get_assert<Gtk::ListStore>(builder, "monster_store");
        completion_entities = builder_get_assert<Gtk::EntryCompletion>(builder, "completion_entities");
        list_stack = &builder_require<Gtk::Stack>(builder, "list_stack");
        cb_filter_move = &builder_require<Gtk::ComboBox>(builder, "cb_filter_move");
        general_tree = &builder_require<Gtk::TreeView>(builder, "general_tree");
        moves_tree = &builder_require<Gtk::TreeView>(builder, "moves_tree");
        special_tree = &builder_require<Gtk::TreeView>(builder, "special_tree");

        // While this is set, queued combo choices are ignored.
        loading = true;
        {
            // The destructor clears `loading` when the block is left, whether by the early return,
            // by an exception or normally.
            struct Done {
                bool& flag;
                ~Done() { flag = false; }
            } done{loading};
            // Without an animation file only the "box_na" page is shown. No model is loaded and no
            // cell is wired, so the handlers never run with a null model.
            if (!module.has_animations()) {
                list_stack->set_visible_child("box_na");
                return;
            }
            // The lambdas below keep a reference to *model, so model must not be reassigned after
            // this.
            model = module.get_animations();
            auto strings = module.get_project().get_string_provider();
            std::vector<std::string> in_order;
            // The "ExpandPokeList" patch decides whether monsters are keyed by entid or by
            // md_index_base.
            labels = monster_labels(*module.get_monster_md(), module.get_project().is_patch_applied("ExpandPokeList"),
                                    strings->get_all(StringType::POKEMON_NAMES), &in_order);
            // monster_store gets one row per distinct id, in md entry order.
            for (const std::string& label : in_order) append_values(monster_store, {text_value(label)});
            move_names = strings->get_all(StringType::MOVE_NAMES);
            // This must run before fill_special(), which reads the active filter row that
            // fill_move_filter selects.
            fill_move_filter();
            for (const auto& member : lanternox_files::anim_types()) {
                // type_store and point_store rows are (value, description), the layout
                // connect_choice reads from the chosen combo row.
                append_values(type_store, {int_value(member.value), text_value(_(member.description))});
            }
            for (const auto& member : lanternox_files::anim_point_types()) {
                append_values(point_store, {int_value(member.value), text_value(_(member.description))});
            }
            fill_traps_and_items();
            fill_general();
            fill_moves();
        }
        // Runs after `loading` is cleared. With the filter on "Show All" it lists every special
        // entry.
        fill_special();
        list_stack->set_visible_child("box_list");

        // Connected after fill_move_filter, so its set_active(0) during construction does not
        // refill the special list.
        cb_filter_move->signal_changed().connect([this] { on_cb_filter_move_changed(); });
        auto text = [&](const char* id) { return builder_require<Gtk::CellRendererText>(builder, id).get(); };
        auto toggle = [&](const char* id) { return builder_require<Gtk::CellRendererToggle>(builder, id).get(); };
        auto combo = [&](const char* id) { return builder_require<Gtk::CellRendererCombo>(builder, id).get(); };
        // Setters write through this reference, with .at() on each table.
        auto& anim = *model;

        // Trap and item rows are sorted by name, so their setters get the table index from column
        // 0, not the row position.
        connect_number<u16>(text("cr_trap_anim"), traps_store, 2,
                            [&anim](size_t i, uint16_t v) { anim.trap_table.at(i).anim = v; });
        connect_number<u16>(text("cr_item_anim1"), items_store, 2,
                            [&anim](size_t i, uint16_t v) { anim.item_table.at(i).anim1 = v; });
        connect_number<u16>(text("cr_item_anim2"), items_store, 3,
                            [&anim](size_t i, uint16_t v) { anim.item_table.at(i).anim2 = v; });

        connect_number<u16>(text("cr_gen_file_id"), general_store, GEN_FILE,
                            [&anim](size_t i, uint16_t v) { anim.general_table.at(i).anim_file = v; });
        connect_number<u16>(text("cr_gen_unk1"), general_store, GEN_UNK1,
                            [&anim](size_t i, uint16_t v) { anim.general_table.at(i).unk1 = v; });
        connect_number<u16>(text("cr_gen_unk2"), general_store, GEN_UNK2,
                            [&anim](size_t i, uint16_t v) { anim.general_table.at(i).unk2 = v; });
        connect_number<u16>(text("cr_gen_sfx"), general_store, GEN_SFX,
                            [&anim](size_t i, uint16_t v) { anim.general_table.at(i).sfx = v; });
        connect_number<u16>(text("cr_gen_unk3"), general_store, GEN_UNK3,
                            [&anim](size_t i, uint16_t v) { anim.general_table.at(i).unk3 = v; });
        connect_flag(toggle("cr_gen_unk4"), general_store, GEN_UNK4,
                     [&anim](size_t i, bool v) { anim.general_table.at(i).unk4 = v; });
        connect_flag(toggle("cr_gen_unk5"), general_store, GEN_UNK5,
                     [&anim](size_t i, bool v) { anim.general_table.at(i).unk5 = v; });
        connect_flag(toggle("cr_gen_loop"), general_store, GEN_LOOP,
                     [&anim](size_t i, bool v) { anim.general_table.at(i).loop = v; });
        // The combo offers type_store rows, so v is one of the anim_types values and maps back to
        // the enum.
        connect_choice(combo("cr_gen_file_type"), general_store, GEN_TYPE, GEN_TYPE_TEXT, [&anim](size_t i, int v) {
            anim.general_table.at(i).anim_type = lanternox_files::anim_type_of(v).value().type;
        });
        connect_choice(combo("cr_gen_point"), general_store, GEN_POINT, GEN_POINT_TEXT, [&anim](size_t i, int v) {
            anim.general_table.at(i).point = lanternox_files::anim_point_type_of(v).value().type;
        });

        // Pointers to members let one loop wire four columns. Example: k = 2 gives
        // "cr_move_anim3", column MOVE_ANIM1 + 2 = 4 and field anim3.
        uint16_t MoveAnim::*const anims[] = {&MoveAnim::anim1, &MoveAnim::anim2, &MoveAnim::anim3, &MoveAnim::anim4};
        for (int k = 0; k < 4; ++k) {
            const std::string id = "cr_move_anim" + std::to_string(k + 1);
            connect_number<u16>(text(id.c_str()), moves_store, MOVE_ANIM1 + k,
                                [&anim, field = anims[k]](size_t i, uint16_t v) { anim.move_table.at(i).*field = v; });
        }
        connect_number<u8>(text("cr_move_dir"), moves_store, MOVE_DIR,
                           [&anim](size_t i, uint8_t v) { anim.move_table.at(i).dir = v; });
        // The same for the four flags, in columns 7 to 10.
        bool MoveAnim::*const flags[] = {&MoveAnim::flag1, &MoveAnim::flag2, &MoveAnim::flag3, &MoveAnim::flag4};
        for (int k = 0; k < 4; ++k) {
            const std::string id = "cr_move_flag" + std::to_string(k + 1);
            connect_flag(toggle(id.c_str()), moves_store, MOVE_FLAG1 + k,
                         [&anim, field = flags[k]](size_t i, bool v) { anim.move_table.at(i).*field = v; });
        }
        connect_number<u8>(text("cr_move_speed"), moves_store, MOVE_SPEED,
                           [&anim](size_t i, uint8_t v) { anim.move_table.at(i).speed = v; });
        connect_number<u16>(text("cr_move_anim"), moves_store, MOVE_ANIMATION,
                            [&anim](size_t i, uint16_t v) { anim.move_table.at(i).animation = v; });
        connect_number<u16>(text("cr_move_sfx"), moves_store, MOVE_SFX,
                            [&anim](size_t i, uint16_t v) { anim.move_table.at(i).sfx = v; });
        connect_number<u16>(text("cr_move_special_entries"), moves_store, MOVE_SPECIAL_ENTRIES,
                            [&anim](size_t i, uint16_t v) { anim.move_table.at(i).special_entries = v; });
        connect_number<u16>(text("cr_move_special_start"), moves_store, MOVE_SPECIAL_START,
                            [&anim](size_t i, uint16_t v) { anim.move_table.at(i).special_start = v; });
        connect_choice(combo("cr_move_point"), moves_store, MOVE_POINT, MOVE_POINT_TEXT, [&anim](size_t i, int v) {
            anim.move_table.at(i).point = lanternox_files::anim_point_type_of(v).value().type;
        });

        connect_number<u16>(text("cr_special_anim"), special_store, SPECIAL_ANIMATION,
                            [&anim](size_t i, uint16_t v) { anim.special_move_table.at(i).animation = v; });
        connect_number<u16>(text("cr_special_sfx"), special_store, SPECIAL_SFX,
                            [&anim](size_t i, uint16_t v) { anim.special_move_table.at(i).sfx = v; });
        connect_choice(combo("cr_special_point"), special_store, SPECIAL_POINT, SPECIAL_POINT_TEXT,
                       [&anim](size_t i, int v) {
                           anim.special_move_table.at(i).point = lanternox_files::anim_point_type_of(v).value().type;
                       });
        // The monster cell takes a label or number, not a plain number, so it has its own handler.
        // That handler is wrapped in catch_overflow<u16> like the number cells.
        auto* entity = text("cr_special_entity");
        entity->signal_edited().connect(catch_overflow<u16>(
            [this](const Glib::ustring& path, const Glib::ustring& typed) { on_special_entity_edited(path, typed); }));
        // The completion is attached to each new editor, because GTK creates a fresh entry for
        // every edit.
        entity->signal_editing_started().connect([this](Gtk::CellEditable* editable, const Glib::ustring& path) {
            on_special_entity_editing_started(editable, path);
        });

        builder_require<Gtk::Button>(builder, "btn_add_general").signal_clicked().connect([this] {
            on_btn_add_general_clicked();
        });
        builder_require<Gtk::Button>(builder, "btn_remove_general").signal_clicked().connect([this] {
            on_btn_remove_general_clicked();
        });
        builder_require<Gtk::Button>(builder, "btn_add_move").signal_clicked().connect([this] {
            on_btn_add_move_clicked();
        });
        builder_require<Gtk::Button>(builder, "btn_remove_move").signal_clicked().connect([this] {
            on_btn_remove_move_clicked();
        });
        builder_require<Gtk::Button>(builder, "btn_add_special").signal_clicked().connect([this] {
            on_btn_add_special_clicked();
        });
        builder_require<Gtk::Button>(builder, "btn_remove_special").signal_clicked().connect([this] {
            on_btn_remove_special_clicked();
        });
    } catch (...) {
        // This includes builder lookups that fail and exceptions from filling the lists.
        construction_error = std::current_exception();
    }
}

template <typename T, typename Set>
void LxListsAnimationsPage::connect_number(Gtk::CellRendererText* renderer, const Glib::RefPtr<Gtk::ListStore>& store,
                                           int column, Set set) {
    // A raw pointer is captured; the page's RefPtr members keep the store alive as long as the
    // handlers.
    Gtk::ListStore* rows = store.get();
    renderer->signal_edited().connect(
        catch_overflow<T>([this, rows, column, set](const Glib::ustring& path, const Glib::ustring& text) {
            // Text that is not a number gives no value and is ignored. A number outside T's range
            // is left to catch_overflow<T>.
            const auto number = T::from_text(text.raw());
            if (!number) return;
            Gtk::TreeModel::iterator iter = rows->get_iter(path);
            if (!iter) return;
            int index = 0;
            // Column 0 holds the table index. Example: a trap at index 1 shown first after sorting
            // still writes trap_table[1].
            iter->get_value(ANIM_COL_INDEX, index);
            set(static_cast<size_t>(index), *number);
            iter->set_value(column, static_cast<int>(*number));
            // Every successful edit marks the animation file as modified.
            mark();
        }));
}

template <typename Set>
void LxListsAnimationsPage::connect_flag(Gtk::CellRendererToggle* renderer, const Glib::RefPtr<Gtk::ListStore>& store,
                                         int column, Set set) {
    Gtk::ListStore* rows = store.get();
    // A toggle signal carries only the path, so the current state is read from the store and the
    // negated state is written to both the model and the row.
    renderer->signal_toggled().connect([this, rows, column, set](const Glib::ustring& path) {
        Gtk::TreeModel::iterator iter = rows->get_iter(path);
        if (!iter) return;
        int index = 0;
        bool state = false;
        iter->get_value(ANIM_COL_INDEX, index);
        iter->get_value(column, state);
        set(static_cast<size_t>(index), !state);
        iter->set_value(column, !state);
        mark();
    });
}

template <typename Set>
void LxListsAnimationsPage::connect_choice(Gtk::CellRendererCombo* renderer, const Glib::RefPtr<Gtk::ListStore>& store,
                                           int value_column, int text_column, Set set) {
    Gtk::ListStore* rows = store.get();
    // glib_async runs the body later from the main loop, outside the renderer's changed signal.
    auto deferred = glib_async(*this, [this, rows, value_column, text_column, set](const Glib::ustring& path,
                                                                                  int value, const std::string& text) {
        // Choices queued during loading are dropped, so filling the lists never writes to the
        // model.
        if (loading) return;
        Gtk::TreeModel::iterator iter = rows->get_iter(path);
        if (!iter) return;
        int index = 0;
        iter->get_value(ANIM_COL_INDEX, index);
        set(static_cast<size_t>(index), value);
        iter->set_value(value_column, value);
        iter->set_value(text_column, Glib::ustring(text));
        mark();
    });
    // The chosen choice is copied out of the combo's store before the call is deferred.
    renderer->signal_changed().connect(
        [deferred](const Glib::ustring& path, const Gtk::TreeModel::iterator& chosen) mutable {
            int value = 0;
            Glib::ustring text;
            // The combo's rows are (value, description) in columns 0 and 1, as appended to
            // type_store and point_store.
            chosen->get_value(0, value);
            chosen->get_value(1, text);
            deferred(path, value, text.raw());
        });
}

// These stores are not cleared first, so this runs only once, from the constructor.
void LxListsAnimationsPage::fill_traps_and_items() {
    auto strings = module.get_project().get_string_provider();
    append_sorted_by_name(traps_store, strings->get_all(StringType::TRAP_NAMES), model->trap_table.size(),
                  [this](size_t i, const std::string& name) {
                      return std::vector<Glib::ValueBase>{int_value(static_cast<int>(i)), text_value(name),
                                                          int_value(model->trap_table[i].anim)};
                  });
    append_sorted_by_name(items_store, strings->get_all(StringType::ITEM_NAMES), model->item_table.size(),
                  [this](size_t i, const std::string& name) {
                      const auto& item = model->item_table[i];
                      return std::vector<Glib::ValueBase>{int_value(static_cast<int>(i)), text_value(name),
                                                          int_value(item.anim1), int_value(item.anim2)};
                  });
}

void LxListsAnimationsPage::fill_general() {
    // Refilled from the model after every add and removal, so column 0 again equals the row
    // position.
    general_store->clear();
    for (size_t i = 0; i < model->general_table.size(); ++i) {
        const GeneralAnim& g = model->general_table[i];
        const auto& type = lanternox_files::anim_type_member(g.anim_type);
        append_values(general_store,
                      {int_value(static_cast<int>(i)), int_value(type.value), int_value(g.anim_file), int_value(g.unk1),
                       int_value(g.unk2), int_value(g.sfx), int_value(g.unk3), bool_value(g.unk4),
                       int_value(anim_point_value(g.point)), bool_value(g.unk5), bool_value(g.loop),
                       text_value(_(type.description)), text_value(anim_point_text(g.point))});
    }
}

void LxListsAnimationsPage::fill_moves() {
    moves_store->clear();
    for (size_t i = 0; i < model->move_table.size(); ++i) {
        const MoveAnim& m = model->move_table[i];
        // The 18 values follow the MOVE_* column order: index, name, anim1 to anim4, dir, four
        // flags, speed, animation, point, sfx, special_entries, special_start, point text.
        append_values(
            moves_store,
            {int_value(static_cast<int>(i)), text_value(anim_name_at(move_names, i)), int_value(m.anim1),
             int_value(m.anim2), int_value(m.anim3), int_value(m.anim4), int_value(m.dir), bool_value(m.flag1),
             bool_value(m.flag2), bool_value(m.flag3), bool_value(m.flag4), int_value(m.speed), int_value(m.animation),
             int_value(anim_point_value(m.point)), int_value(m.sfx), int_value(m.special_entries),
             int_value(m.special_start), text_value(anim_point_text(m.point))});
    }
}

void LxListsAnimationsPage::fill_move_filter() {
    move_filter->clear();
    // Row 0 is always "Show All"; rows 1 onward are "i: name" for each move i.
    append_values(move_filter, {int_value(FILTER_SHOW_ALL), text_value(_("Show All"))});
    for (size_t i = 0; i < model->move_table.size(); ++i) {
        append_values(move_filter,
                      {int_value(static_cast<int>(i)), text_value(std::to_string(i) + ": " + anim_name_at(move_names, i))});
    }
    // Selects "Show All". Once the filter signal is connected, this also refills the special list.
    cb_filter_move->set_active(0);
}

// Gives the chosen move's index, or nothing when no row is active or "Show All" is chosen.
std::optional<size_t> LxListsAnimationsPage::filter_move() const {
    Gtk::TreeModel::const_iterator active = cb_filter_move->get_active();
    if (!active) return std::nullopt;
    int id = FILTER_SHOW_ALL;
    active->get_value(0, id);
    // Any negative id, such as FILTER_SHOW_ALL, means no filter.
    if (id < 0) return std::nullopt;
    return static_cast<size_t>(id);
}

void LxListsAnimationsPage::fill_special() {
    special_store->clear();
    const std::optional<size_t> move = filter_move();
    std::vector<size_t> indices;
    // If the chosen index is not in move_table, the list falls back to all special entries.
    if (move && *move < model->move_table.size()) {
        // special_entries_of gives table indices of special entries. Each index goes into column
        // 0, so a filtered row still edits its own record.
        indices = model->special_entries_of(*move);
    } else {
        for (size_t i = 0; i < model->special_move_table.size(); ++i) indices.push_back(i);
    }
    for (size_t i : indices) {
        const SpecialMoveAnim& s = model->special_move_table[i];
        append_values(special_store,
                      {int_value(static_cast<int>(i)), int_value(s.pkmn_id), int_value(s.animation),
                       int_value(anim_point_value(s.point)), int_value(s.sfx),
                       text_value(monster_label(labels, s.pkmn_id)), text_value(anim_point_text(s.point))});
    }
}

void LxListsAnimationsPage::on_cb_filter_move_changed() {
    // Changes during loading, and moments with no active row, leave the list as it is.
    if (loading || !cb_filter_move->get_active()) return;
    fill_special();
}

void LxListsAnimationsPage::on_special_entity_edited(const Glib::ustring& path, const Glib::ustring& text) {
    // monster_from_label gives the id in the typed text, or nothing, in which case nothing
    // changes.
    const std::optional<long long> number = monster_from_label(text.raw());
    if (!number) return;
    // The id must fit 16 bits; range failures are left to the catch_overflow<u16> wrapper set up
    // in the constructor.
    const uint16_t id = u16::checked(*number);
    Gtk::TreeModel::iterator iter = special_store->get_iter(path);
    if (!iter) return;
    int index = 0;
    iter->get_value(ANIM_COL_INDEX, index);
    model->special_move_table.at(static_cast<size_t>(index)).pkmn_id = id;
    iter->set_value(SPECIAL_PKMN, static_cast<int>(id));
    iter->set_value(SPECIAL_LABEL, Glib::ustring(monster_label(labels, id)));
    mark();
}

void LxListsAnimationsPage::on_special_entity_editing_started(Gtk::CellEditable* editable, const Glib::ustring&) {
    // Only text entries can take a completion; other editors are left as they are.
    if (auto* entry = dynamic_cast<Gtk::Entry*>(editable)) entry->set_completion(completion_entities);
}

std::vector<int> LxListsAnimationsPage::selected_indices(Gtk::TreeView& tree) const {
    // Selected paths come in no set order, so they are sorted into ascending row order.
    std::vector<Gtk::TreeModel::Path> paths = tree.get_selection()->get_selected_rows();
    std::sort(paths.begin(), paths.end());
    std::vector<int> rows;
    for (const auto& path : paths) {
        // Only the top-level row number is kept, which is the row's position in a flat list store.
        if (!path.empty()) rows.push_back(path[0]);
    }
    return rows;
}

void LxListsAnimationsPage::on_btn_add_general_clicked() {
    // Appends a record built from GENERAL_DATA_SIZE zero bytes, so the new row's index is the old
    // table size.
    model->general_table.push_back(GeneralAnim::from_bytes(std::vector<uint8_t>(lanternox_files::GENERAL_DATA_SIZE)));
    fill_general();
    mark();
}

void LxListsAnimationsPage::on_btn_remove_general_clicked() {
    const std::vector<int> rows = selected_indices(*general_tree);
    // Walks from the highest row down, so erasing a row never shifts the rows still to be erased.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        Gtk::TreeModel::iterator iter = general_store->children()[static_cast<unsigned>(*row)];
        int index = 0;
        iter->get_value(ANIM_COL_INDEX, index);
        // general_store is in table order, so erasing the higher indices first keeps the lower
        // indices in the selection valid.
        model->general_table.erase(model->general_table.begin() + index);
        general_store->erase(iter);
    }
    // The erase shifted the later records, so the list is rebuilt to renumber column 0.
    fill_general();
    mark();
}

void LxListsAnimationsPage::on_btn_add_move_clicked() {
    // Appends a record built from MOVE_DATA_SIZE zero bytes.
    model->move_table.push_back(MoveAnim::from_bytes(std::vector<uint8_t>(lanternox_files::MOVE_DATA_SIZE)));
    // The move filter keeps its choices until the next move removal or the next opening.
    fill_moves();
    mark();
}

void LxListsAnimationsPage::on_btn_remove_move_clicked() {
    const std::vector<int> rows = selected_indices(*moves_tree);
    // Descending order, for the same reason as for general rows.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        Gtk::TreeModel::iterator iter = moves_store->children()[static_cast<unsigned>(*row)];
        int index = 0;
        iter->get_value(ANIM_COL_INDEX, index);
        model->move_table.erase(model->move_table.begin() + index);
        moves_store->erase(iter);
    }
    fill_moves();
    // Rebuilding the filter drops removed moves and resets the choice to "Show All", which also
    // refills the special list.
    fill_move_filter();
    mark();
}

void LxListsAnimationsPage::on_btn_add_special_clicked() {
    const std::optional<size_t> move = filter_move();
    // The new entry goes with the filtered move when it is a valid index, otherwise with no move;
    // add_special_entry gives its table index.
    const size_t at = model->add_special_entry(move && *move < model->move_table.size() ? move : std::nullopt);
    const SpecialMoveAnim& s = model->special_move_table[at];
    // Appends one row instead of refilling, so it shows even under a filter; column 0 takes the
    // index add_special_entry gave.
    append_values(special_store, {int_value(static_cast<int>(at)), int_value(s.pkmn_id), int_value(s.animation),
                                  int_value(anim_point_value(s.point)), int_value(s.sfx),
                                  text_value(monster_label(labels, s.pkmn_id)), text_value(anim_point_text(s.point))});
    // Refills the moves list, whose special_entries and special_start columns are read back from
    // the model.
    fill_moves();
    mark();
}

void LxListsAnimationsPage::on_btn_remove_special_clicked() {
    const std::vector<int> rows = selected_indices(*special_tree);
    // Descending row order, so positions of rows not yet erased stay valid.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        Gtk::TreeModel::iterator iter = special_store->children()[static_cast<unsigned>(*row)];
        int index = 0;
        iter->get_value(ANIM_COL_INDEX, index);
        // remove_special_entry takes the table index from column 0, not the row number, since a
        // filtered list is not in table order.
        model->remove_special_entry(static_cast<size_t>(index));
        special_store->erase(iter);
    }
    // The special list is rebuilt from the model after the removals, and the moves list is
    // refilled to show its special columns afresh.
    fill_special();
    fill_moves();
    mark();
}

void LxListsAnimationsPage::mark() {
    // Every handler that changes the model ends here, so the module knows the animation file needs
    // saving.
    module.mark_animations_as_modified();
}

}  // namespace lanternox::lists
