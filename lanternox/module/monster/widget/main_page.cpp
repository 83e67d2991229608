// The "Pokémon" root page: construction, the dialogue groups and the special personalities. The
// checkers and the bulk export are in main_page_tools.cpp.
#include "lanternox/module/monster/widget/main_page.h"

#include <fmt/format.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/liststore.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/treeview.h>

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/monster/module.h"
#include "lanternox/module/monster/widget/monster_page.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/monster/tbl_talk.h"
#include "lanternox_files/str/str.h"

namespace lanternox::monster {

using lanternox_files::_;

namespace {

// Columns of the stores, as in the template.
constexpr int TYPE_NUMBER = 0;
constexpr int TYPE_DESCRIPTION = 1;
constexpr int LANG_LOCALE = 0;
constexpr int LANG_NAME = 1;
constexpr int DIALOGUE_INDEX = 0;
constexpr int DIALOGUE_TEXT = 1;
constexpr int ACTOR_NAME = 0;
constexpr int ACTOR_PERSONALITY = 1;

// The unique actors by the position of their special personality. Null: an actor without a
// known name, named "Unknown Actor" with its position.
constexpr const char* UNIQUE_ACTORS[] = {
    "Partner 1", "Partner 2", "Partner 3", "Grovyle", "Chatot", "Bidoof", "Celebi", "Cresselia",
    nullptr,     nullptr,     nullptr,     nullptr,   nullptr,  "Shaymin", "Snover", "Armaldo",
    "Banette",   "Skorupi",   "Medicham",  "Gardevoir", "Unknown Actor 20", "Celebi", "Dusknoir", "Dusknoir",
    "Dusknoir",  "Dusknoir",  "Dusknoir",  "Dusknoir", "Dusknoir", nullptr,  nullptr,  nullptr,
    nullptr,     nullptr,     "Loudred",   "Unknown Actor 35",
};

// Reads one column of a row into a value-initialised T. The caller picks T to match the column's
// type in the template: int for the number columns, Glib::ustring for the text columns.
template <typename T>
T cell(const Gtk::TreeModel::Row& row, int column) {
    T value{};
    row.get_value(column, value);
    return value;
}

// The range box for a number the user typed, as catch_overflow shows it.
void refuse_number(const std::string& text, long long min, long long max) {
    // Builds the same OverflowError a failing parse would throw and hands it to
    // show_overflow_error, so a range the page checks itself shows the same box as one
    // catch_overflow catches. For text "70000" with max 65535, the message reads "70000 is outside
    // [0,65535]".
    show_overflow_error(std::make_exception_ptr(lanternox_files::OverflowError(
                            text + " is outside [" + std::to_string(min) + "," + std::to_string(max) + "]", min, max)),
                        min, max);
}

}  // namespace

// A known actor comes from the table, translated. A null slot, or an index past the table's 36
// entries, falls through to the numbered name.
std::string unique_actor_name(size_t index) {
    if (index < std::size(UNIQUE_ACTORS) && UNIQUE_ACTORS[index] != nullptr) return _(UNIQUE_ACTORS[index]);
    // Translated first, then filled: the number is put in by hand, so a translation that lost or
    // changed the placeholder cannot break the name.
    std::string name = _("Unknown Actor %02d");
    // Example: index 9 gives "09" and so "Unknown Actor 09"; index 120 gives "120", as {:02} only
    // pads and never cuts.
    const std::string number = fmt::format("{:02}", index);
    if (const size_t at = name.find("%02d"); at != std::string::npos) {
        name.replace(at, 4, number);
    } else {
        // A translation that lacks the placeholder gets the number appended after a space.
        name += " " + number;
    }
    return name;
}

// --- Construction --------------------------------------------------------------------------------

LxMonsterMainPage* LxMonsterMainPage::create(MonsterModule& module, const ItemData& item_data) {
    // The static template is set up on the first call and reused for every later page.
    static const LocalePatchedGtkTemplate page_template("widget/monster/main.ui");
    return page_template.instantiate<LxMonsterMainPage>(module, item_data);
}

// Looks up every widget and store, fills the selectors, connects the handlers, then reads the
// language and loads the first list. The ItemData argument is not used.
LxMonsterMainPage::LxMonsterMainPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder_,
                                     MonsterModule& module_, const ItemData&)
    : Gtk::Box(cobject),
      module(module_),
      builder(builder_),
      strings(module_.get_project().get_string_provider()),
      alive(std::make_shared<LxMonsterMainPage*>(this)) {
    cb_types = builder_get_assert<Gtk::ComboBox>(builder, "cb_types");
    cb_lang = builder_get_assert<Gtk::ComboBox>(builder, "cb_lang");
    spin_group_nb = builder_get_assert<Gtk::SpinButton>(builder, "spin_group_nb");
    group_text_tree = builder_get_assert<Gtk::TreeView>(builder, "group_text_tree");
    special_personalities_tree = builder_get_assert<Gtk::TreeView>(builder, "special_personalities_tree");
    export_progress = builder_get_assert<Gtk::ProgressBar>(builder, "export_progress");
    export_dialog_widget = builder_get_assert<Gtk::Dialog>(builder, "export_dialog");
    progress_dialog_widget = builder_get_assert<Gtk::Dialog>(builder, "progress_dialog");
    cb_store_types = builder_get_assert<Gtk::ListStore>(builder, "cb_store_types");
    cb_store_lang = builder_get_assert<Gtk::ListStore>(builder, "cb_store_lang");
    group_text_tree_store = builder_get_assert<Gtk::ListStore>(builder, "group_text_tree_store");
    special_personalities_tree_store = builder_get_assert<Gtk::ListStore>(builder, "special_personalities_tree_store");
    sprite_checker_tree_store = builder_get_assert<Gtk::ListStore>(builder, "sprite_checker_tree_store");
    // A missing widget aborts construction with logic_error, instead of leaving a null pointer
    // that a later handler would dereference.
    if (!cb_types || !cb_lang || !spin_group_nb || !group_text_tree || !special_personalities_tree ||
        !export_progress || !export_dialog_widget || !progress_dialog_widget || !cb_store_types || !cb_store_lang ||
        !group_text_tree_store || !special_personalities_tree_store || !sprite_checker_tree_store) {
        throw std::logic_error("The monster main page template lacks a widget.");
    }

    // The handlers are connected only after the selectors are filled, and `loading` stays set
    // until the end as a further guard. The one load of the list happens at the end of the
    // constructor.
    loading = true;
    // One combo row per talk type: its number in TYPE_NUMBER and its translated print name in
    // TYPE_DESCRIPTION. current_talk_type reads the number back.
    for (const auto& member : lanternox_files::members_of<lanternox_files::TalkType>()) {
        auto row = *cb_store_types->append();
        row.set_value(TYPE_NUMBER, member.value);
        row.set_value(TYPE_DESCRIPTION, Glib::ustring(_(member.print_name)));
    }
    cb_types->set_active(0);
    // One row per language of the string provider. The locale column is what `language` holds and
    // what get_all and get_model are given.
    for (const auto& record : strings->get_languages()) {
        auto row = *cb_store_lang->append();
        row.set_value(LANG_LOCALE, Glib::ustring(record.locale));
        row.set_value(LANG_NAME, Glib::ustring(_(record.name)));
    }
    cb_lang->set_active(0);
    // The range is set before the value, because a spin button clamps its value to its range.
    setup_group_number();
    spin_group_nb->set_value(0);
    fill_special_personalities();

    cb_types->signal_changed().connect(sigc::mem_fun(*this, &LxMonsterMainPage::on_value_changed));
    spin_group_nb->signal_value_changed().connect(sigc::mem_fun(*this, &LxMonsterMainPage::on_value_changed));
    cb_lang->signal_changed().connect(sigc::mem_fun(*this, &LxMonsterMainPage::on_lang_changed));
    auto text_cell = [this](const char* id) {
        auto renderer = builder_get_assert<Gtk::CellRendererText>(builder, id);
        if (!renderer) throw std::logic_error(std::string("The monster main page template lacks the cell ") + id);
        return renderer;
    };
    text_cell("id_text")->signal_edited().connect(sigc::mem_fun(*this, &LxMonsterMainPage::on_id_text_edited));
    text_cell("string_text")->signal_edited().connect(sigc::mem_fun(*this, &LxMonsterMainPage::on_string_text_edited));
    // Wrapped in catch_overflow<u8>, so an OverflowError thrown by u8::from_text inside the
    // handler shows the range box instead of escaping the signal.
    text_cell("special_personality")
        ->signal_edited()
        .connect(catch_overflow<u8>([this](const Glib::ustring& path, const Glib::ustring& text) {
            on_special_personality_edited(path, text);
        }));
    // Connects one button, found by its template id, to a handler without arguments. A missing
    // button throws like the widgets above.
    auto button = [this](const char* id, void (LxMonsterMainPage::*handler)()) {
        auto* found = builder_get_assert<Gtk::Button>(builder, id);
        if (found == nullptr) throw std::logic_error(std::string("The monster main page template lacks ") + id);
        found->signal_clicked().connect(sigc::mem_fun(*this, handler));
    };
    button("btn_add_dialogue", &LxMonsterMainPage::on_btn_add_dialogue_clicked);
    button("btn_remove_dialogue", &LxMonsterMainPage::on_btn_remove_dialogue_clicked);
    button("btn_add_group", &LxMonsterMainPage::on_btn_add_group_clicked);
    button("btn_remove_group", &LxMonsterMainPage::on_btn_remove_group_clicked);
    button("btn_sprite_checker_fix", &LxMonsterMainPage::on_btn_sprite_checker_fix_clicked);
    button("btn_sprite_checker_body_size", &LxMonsterMainPage::on_btn_sprite_checker_body_size_clicked);
    button("btn_export", &LxMonsterMainPage::on_btn_export_clicked);
    // Multiple selection lets the remove button delete several dialogue rows at once.
    group_text_tree->get_selection()->set_mode(Gtk::SELECTION_MULTIPLE);
    loading = false;

    // The language is read only after filling ends; with no active row it stays empty.
    if (auto active = cb_lang->get_active()) language = cell<Glib::ustring>(*active, LANG_LOCALE).raw();
    load_dialogues();
}

LxMonsterMainPage::~LxMonsterMainPage() {
    on_self_destroy();
}

// Resets `alive` first, so an export step that runs later finds the page gone. Then it destroys
// the two top-level dialogs and clears their pointers, so a second call finds nothing left to
// destroy.
void LxMonsterMainPage::on_self_destroy() {
    alive.reset();
    safe_destroy(export_dialog_widget);
    export_dialog_widget = nullptr;
    safe_destroy(progress_dialog_widget);
    progress_dialog_widget = nullptr;
}

// --- Selectors -----------------------------------------------------------------------------------

size_t LxMonsterMainPage::current_group() const {
    // The number as typed counts, also before the spin button took it over; within the groups
    // there are, so an edit never addresses a group that does not exist.
    size_t group = static_cast<size_t>(std::max(0, spin_group_nb->get_value_as_int()));
    // u16::from_text gives none for text that is not a number, and then the spin button's value is
    // kept. Example: with 5 groups, a typed "9" gives group 4; with no groups the result is 0.
    try {
        if (auto typed = u16::from_text(spin_group_nb->get_text().raw())) group = *typed;
    } catch (const lanternox_files::OverflowError&) {
        // Not a group number: the spin button's value stands.
    }
    const size_t groups = module.get_nb_personality_groups();
    return groups == 0 ? 0 : std::min(group, groups - 1);
}

lanternox_files::TalkType LxMonsterMainPage::current_talk_type() const {
    // With no active row the talk type is 0. The number is clamped, so it always indexes
    // MAP_TALK_TYPE within its bounds.
    int number = 0;
    if (auto active = cb_types->get_active()) number = cell<int>(*active, TYPE_NUMBER);
    return static_cast<lanternox_files::TalkType>(std::clamp(number, 0, lanternox_files::TALK_TYPE_COUNT - 1));
}

void LxMonsterMainPage::select_talk_type(lanternox_files::TalkType talk_type) {
    // Each row with the matching number is made active. set_active emits the changed signal, which
    // reloads the list unless `loading` is set.
    for (const auto& row : cb_store_types->children()) {
        if (cell<int>(row, TYPE_NUMBER) == static_cast<int>(talk_type)) cb_types->set_active(row);
    }
}

void LxMonsterMainPage::select_language(const std::string& locale) {
    // Stops at the first row with the locale. An unknown locale leaves both the selection and
    // `language` as they are.
    for (const auto& row : cb_store_lang->children()) {
        if (cell<Glib::ustring>(row, LANG_LOCALE).raw() == locale) {
            cb_lang->set_active(row);
            return;
        }
    }
}

void LxMonsterMainPage::select_group(size_t group) {
    // The spin button clamps the value to its range. When the value actually changes, it fires
    // on_value_changed, which reloads the list.
    spin_group_nb->set_value(static_cast<double>(group));
}

void LxMonsterMainPage::on_lang_changed() {
    if (loading) return;
    if (auto active = cb_lang->get_active()) language = cell<Glib::ustring>(*active, LANG_LOCALE).raw();
    load_dialogues();
}

void LxMonsterMainPage::on_value_changed() {
    if (loading) return;
    load_dialogues();
}

void LxMonsterMainPage::setup_group_number() {
    // For N groups the range is 0 to N-1. With no groups it is 0 to 0; current_group then yields
    // 0, and load_dialogues shows nothing.
    const auto groups = static_cast<double>(module.get_nb_personality_groups());
    spin_group_nb->set_digits(0);
    spin_group_nb->set_increments(1, 1);
    spin_group_nb->set_range(0, std::max(0.0, groups - 1));
}

// --- The dialogue list -----------------------------------------------------------------------------

std::vector<std::string> LxMonsterMainPage::block_texts(lanternox_files::TalkType talk_type) {
    try {
        // MAP_TALK_TYPE maps the talk type's number to its string block; current_talk_type keeps
        // that index in range.
        return strings->get_all(MAP_TALK_TYPE[static_cast<size_t>(talk_type)], language);
    } catch (const lanternox_files::Error&) {
        // A ROM whose static data has no such block: the rows show their numbers only.
        return {};
    }
}

// Always clears first, so a table without groups leaves the list empty.
void LxMonsterMainPage::load_dialogues() {
    group_text_tree_store->clear();
    const size_t group = current_group();
    if (group >= module.get_nb_personality_groups()) return;
    const auto talk_type = current_talk_type();
    // The block's texts are fetched once per load, not once per row.
    const auto texts = block_texts(talk_type);
    for (uint16_t index : module.get_personality_dialogues(group, talk_type)) {
        auto row = *group_text_tree_store->append();
        row.set_value(DIALOGUE_INDEX, static_cast<int>(index));
        // An index outside the block (as the game files may hold) shows no text.
        row.set_value(DIALOGUE_TEXT, Glib::ustring(index < texts.size() ? texts[index] : std::string()));
    }
}

// Collects the row indices in list order, stores them for the shown group and talk type, marks the
// talk table and reloads, so the shown texts follow the stored indices. Every edit of the dialogue
// list ends here.
void LxMonsterMainPage::write_dialogues_back() {
    if (module.get_nb_personality_groups() == 0) {
        load_dialogues();  // a table without groups: there is no list to write
        return;
    }
    std::vector<uint16_t> indices;
    for (const auto& row : group_text_tree_store->children()) {
        // Edits accept only 0 to 65535 and added rows hold 0, so the cast keeps each index
        // unchanged.
        indices.push_back(static_cast<uint16_t>(cell<int>(row, DIALOGUE_INDEX)));
    }
    module.set_personality_dialogues(current_group(), current_talk_type(), std::move(indices));
    module.mark_tbl_talk_as_modified();
    load_dialogues();
}

std::vector<std::pair<int, std::string>> LxMonsterMainPage::dialogue_rows() const {
    std::vector<std::pair<int, std::string>> rows;
    for (const auto& row : group_text_tree_store->children()) {
        rows.emplace_back(cell<int>(row, DIALOGUE_INDEX), cell<Glib::ustring>(row, DIALOGUE_TEXT).raw());
    }
    return rows;
}

// Paths are row positions in this flat list, so position p is the path "p". A position past the
// last row selects nothing.
void LxMonsterMainPage::select_dialogue_rows(const std::vector<size_t>& positions) {
    auto selection = group_text_tree->get_selection();
    selection->unselect_all();
    for (size_t position : positions) selection->select(Gtk::TreePath(std::to_string(position)));
}

void LxMonsterMainPage::on_id_text_edited(const Glib::ustring& path, const Glib::ustring& text) {
    auto it = group_text_tree_store->get_iter(path);
    if (!it) return;
    // The table stores 16-bit indices into the talk type's block: nothing else names a string.
    const size_t block_size = block_texts(current_talk_type()).size();
    // The highest accepted index is one below the block size, capped at 65535. Example: a block of
    // 300 strings gives 299; an empty block gives -1, so every index is refused.
    const long long max = static_cast<long long>(std::min<size_t>(block_size, u16::MAX + 1)) - 1;
    std::optional<int64_t> index;
    try {
        // parse_number gives none for text that is not a number, which changes nothing. It throws
        // OverflowError for a number too large for its type, which shows the range box.
        index = parse_number(text.raw());
    } catch (const lanternox_files::OverflowError&) {
        refuse_number(text.raw(), 0, max);
        return;
    }
    if (!index) return;
    if (*index < 0 || *index > max) {
        refuse_number(text.raw(), 0, max);
        return;
    }
    it->set_value(DIALOGUE_INDEX, static_cast<int>(*index));
    write_dialogues_back();
}

void LxMonsterMainPage::on_string_text_edited(const Glib::ustring& path, const Glib::ustring& text) {
    auto it = group_text_tree_store->get_iter(path);
    if (!it) return;
    const auto block = MAP_TALK_TYPE[static_cast<size_t>(current_talk_type())];
    // A negative stored index is read as 0 before the bounds check.
    const auto index = static_cast<size_t>(std::max(0, cell<int>(*it, DIALOGUE_INDEX)));
    // A row whose index lies outside the block has no string of the block to change: writing there
    // would overwrite a string of another block.
    if (index >= block_texts(current_talk_type()).size()) return;
    // get_index turns the block-local index into a position in the language's whole string list. A
    // position past that list also changes nothing.
    auto model = strings->get_model(language);
    const size_t at = strings->get_index(block, index);
    if (at >= model->strings.size()) return;
    model->strings[at] = text.raw();
    // write_dialogues_back reloads the list, so the row shows the new text taken from the model.
    // The string file is marked apart from the talk table.
    write_dialogues_back();
    module.mark_string_as_modified();
}

void LxMonsterMainPage::on_btn_add_dialogue_clicked() {
    // A new row points at string 0 of the block and is stored at once.
    auto row = *group_text_tree_store->append();
    row.set_value(DIALOGUE_INDEX, 0);
    row.set_value(DIALOGUE_TEXT, Glib::ustring());
    write_dialogues_back();
}

void LxMonsterMainPage::on_btn_remove_dialogue_clicked() {
    auto paths = group_text_tree->get_selection()->get_selected_rows();
    // The highest row first, so the rows still to delete keep their paths.
    std::sort(paths.begin(), paths.end(), [](const Gtk::TreePath& a, const Gtk::TreePath& b) { return b < a; });
    for (const auto& path : paths) {
        if (auto it = group_text_tree_store->get_iter(path)) group_text_tree_store->erase(it);
    }
    write_dialogues_back();
}

void LxMonsterMainPage::on_btn_add_group_clicked() {
    // The group is added in the module first, then the range is widened, then the new last group
    // is selected. `loading` keeps the selection from reloading midway, and the one reload comes
    // at the end.
    module.add_personality_group();
    loading = true;
    setup_group_number();
    select_group(module.get_nb_personality_groups() - 1);
    loading = false;
    module.mark_tbl_talk_as_modified();
    load_dialogues();
}

void LxMonsterMainPage::on_btn_remove_group_clicked() {
    const size_t groups = module.get_nb_personality_groups();
    // With one group or none, nothing is removed.
    if (groups <= 1) return;
    const size_t group = std::min(current_group(), groups - 1);
    module.remove_personality_group(group);
    loading = true;
    setup_group_number();
    // Shows the group before the removed one, or the new group 0 when group 0 was removed.
    // Example: removing group 3 of 5 shows group 2 of the remaining 4.
    select_group(group == 0 ? 0 : group - 1);
    loading = false;
    module.mark_tbl_talk_as_modified();
    load_dialogues();
}

// --- Special personalities -------------------------------------------------------------------------

void LxMonsterMainPage::fill_special_personalities() {
    special_personalities_tree_store->clear();
    // One row per special personality slot, TBL_TALK_SPECIAL_LEN in all, each named by its
    // position through unique_actor_name.
    for (size_t i = 0; i < lanternox_files::TBL_TALK_SPECIAL_LEN; ++i) {
        auto row = *special_personalities_tree_store->append();
        row.set_value(ACTOR_NAME, Glib::ustring(unique_actor_name(i)));
        row.set_value(ACTOR_PERSONALITY, static_cast<int>(module.get_special_personality(i)));
    }
}

std::vector<std::pair<std::string, int>> LxMonsterMainPage::special_personality_rows() const {
    std::vector<std::pair<std::string, int>> rows;
    for (const auto& row : special_personalities_tree_store->children()) {
        rows.emplace_back(cell<Glib::ustring>(row, ACTOR_NAME).raw(), cell<int>(row, ACTOR_PERSONALITY));
    }
    return rows;
}

void LxMonsterMainPage::on_special_personality_edited(const Glib::ustring& path, const Glib::ustring& text) {
    auto it = special_personalities_tree_store->get_iter(path);
    if (!it) return;
    // Throws OverflowError for a value a personality cannot hold (the range box follows).
    const auto value = u8::from_text(text.raw());
    if (!value) return;
    // The row's position in the flat list is the slot index the module is given.
    const auto index = static_cast<size_t>(special_personalities_tree_store->get_path(it)[0]);
    it->set_value(ACTOR_PERSONALITY, static_cast<int>(*value));
    // The store row is set together with the module, so the list needs no reload.
    module.set_special_personality(index, *value);
}

}  // namespace lanternox::monster
