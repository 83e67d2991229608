/*
 * Shows the module's tileset properties list as an editable tree view and writes every edit back.
 * The constructor copies each record into one store row: six int value columns for the enumerated
 * properties, six text columns with their display names, and a bool for the full water floor. Each
 * enumerated property gets a combo cell that draws from its own choice list. A combo choice
 * reaches on_combo_changed one main-loop turn later, and a toggle reaches on_full_water_toggled at
 * once. Both end in save, which rebuilds every record from the store and hands the whole list to
 * the module.
 */
#include "lanternox/module/dungeon_graphics/widget/main_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/cellrenderercombo.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treeview.h>
#include <gtkmm/treeviewcolumn.h>

#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/tasks/glib_async.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/dungeon_graphics/module.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/module/dungeon_graphics/widget/whole_page.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/dungeon_data/tileset_properties.h"

namespace lanternox::dungeon_graphics {

using lanternox_files::_;
using namespace lanternox_files;

namespace {

// The add order fixes the store's column positions and must match the Column enumeration in the
// header: index 0, label 1, values 2..7, full_water_floor 8, texts 9..14, so COL_STIRRING_EFFECT
// (3) is values[1] and COL_STIRRING_EFFECT_NAME (10) is texts[1].
struct TilesetPropertiesColumns : Gtk::TreeModel::ColumnRecord {
    Gtk::TreeModelColumn<Glib::ustring> index, label;
    Gtk::TreeModelColumn<int> values[6];
    Gtk::TreeModelColumn<bool> full_water_floor;
    Gtk::TreeModelColumn<Glib::ustring> texts[6];
    TilesetPropertiesColumns() {
        add(index);
        add(label);
        for (auto& c : values) add(c);
        add(full_water_floor);
        for (auto& c : texts) add(c);
    }
};

// One instance for the program's life, shared by every page's store and by the handlers that read
// rows, so the column objects a store was made from never go away first.
const TilesetPropertiesColumns& tileset_properties_columns() {
    static const TilesetPropertiesColumns columns;
    return columns;
}

// Rows of a choice list: the enumeration value, then its display text at position 1, which
// add_combo_column names as the combo's text column.
struct TilesetChoiceColumns : Gtk::TreeModel::ColumnRecord {
    Gtk::TreeModelColumn<int> value;
    Gtk::TreeModelColumn<Glib::ustring> text;
    TilesetChoiceColumns() {
        add(value);
        add(text);
    }
};

const TilesetChoiceColumns& tileset_choice_columns() {
    static const TilesetChoiceColumns columns;
    return columns;
}

// One row per member of E, in the order tileset_enum_members gives them, with the text translated
// from the member's print name.
template <typename E>
Glib::RefPtr<Gtk::ListStore> enum_choices() {
    auto choices = Gtk::ListStore::create(tileset_choice_columns());
    for (const auto& member : tileset_enum_members<E>()) {
        auto row = *choices->append();
        row[tileset_choice_columns().value] = value(member.value);
        row[tileset_choice_columns().text] = _(member.print_name);
    }
    return choices;
}

// Offsets that turn a column position into an index of values, texts and choices:
// COL_WEATHER_EFFECT (7) minus 2 is 5, and COL_WEATHER_EFFECT_NAME (14) minus 9 is also 5.
constexpr int FIRST_VALUE_COLUMN = LxDungeonGraphicsMainPage::COL_MAP_COLOR;
constexpr int FIRST_TEXT_COLUMN = LxDungeonGraphicsMainPage::COL_MAP_COLOR_NAME;

// The member of E whose value a store column holds; the first member for a value the enumeration
// lacks (the store is filled only from the enumerations, so this is a fault of ours).
template <typename E>
E tileset_member_of(int v) {
    // Throws rather than picking a member, so save stops before any record reaches the module.
    auto member = tileset_enum_from_value<E>(v);
    if (!member) throw Error("Unknown value " + std::to_string(v) + " in the tileset properties list.");
    return *member;
}

}  // namespace

std::string LxDungeonGraphicsMainPage::DUNGEON_GRAPHICS_NAME() {
    return _("Dungeon Graphics");
}

LxDungeonGraphicsMainPage* LxDungeonGraphicsMainPage::create(DungeonGraphicsModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/dungeon_graphics/main.ui");
    return built_or_thrown(page_template.instantiate<LxDungeonGraphicsMainPage>(module, item_data));
}

LxDungeonGraphicsMainPage::LxDungeonGraphicsMainPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                                     DungeonGraphicsModule& module_, const ItemData&)
    : Gtk::Box(cobject), module(module_) {
    build_whole([&] {
        tree = builder_get_assert<Gtk::TreeView>(builder, "tileset_properties_tree");
        lst = module.get_tileset_properties();

        // The six choice lists, in the order of the value columns.
        choices.push_back(enum_choices<TilesetMapColor>());
        choices.push_back(enum_choices<TilesetStirringEffect>());
        choices.push_back(enum_choices<TilesetSecretPowerEffect>());
        // The camouflage list comes from the types rather than an enumeration helper: the value is
        // the type cast to int, and the text is the project's type name string at that same index.
        auto types = Gtk::ListStore::create(tileset_choice_columns());
        auto strings = module.get_project().get_string_provider();
        for (PokeType type : poke_type_members()) {
            auto row = *types->append();
            row[tileset_choice_columns().value] = static_cast<int>(type);
            row[tileset_choice_columns().text] = strings->get_value(StringType::TYPE_NAMES, static_cast<size_t>(type));
        }
        choices.push_back(types);
        choices.push_back(enum_choices<TilesetNaturePowerMoveEntry>());
        choices.push_back(enum_choices<TilesetWeatherEffect>());

        const auto& cols = tileset_properties_columns();
        store = Gtk::ListStore::create(cols);
        // Finds the display text of v in the choice list of value_column by linear search. A value
        // missing from the list shows as its decimal number, so an unlisted 42 shows as "42" and
        // the data still loads, though save rejects it later.
        auto text_of = [&](int value_column, int v) {
            for (const auto& row : choices[static_cast<size_t>(value_column - FIRST_VALUE_COLUMN)]->children()) {
                if (row[tileset_choice_columns().value] == v) return Glib::ustring(row[tileset_choice_columns().text]);
            }
            return Glib::ustring(std::to_string(v));
        };
        for (size_t i = 0; i < lst.size(); ++i) {
            const TilesetProperties& record = lst[i];
            auto row = *store->append();
            row[cols.index] = std::to_string(i);
            // Indices below NUMBER_OF_TILESETS are tilesets and the rest backgrounds; the
            // background label keeps the running index, so the first background is labelled with
            // NUMBER_OF_TILESETS, not 0.
            row[cols.label] =
                i < NUMBER_OF_TILESETS ? _("Tileset") + " " + std::to_string(i) : _("Background") + " " + std::to_string(i);
            const int values[6] = {value(record.map_color),
                                   value(record.stirring_effect),
                                   value(record.secret_power_effect),
                                   static_cast<int>(record.camouflage_type),
                                   value(record.nature_power_move_entry),
                                   value(record.weather_effect)};
            for (int k = 0; k < 6; ++k) {
                row[cols.values[k]] = values[k];
                row[cols.texts[k]] = text_of(FIRST_VALUE_COLUMN + k, values[k]);
            }
            row[cols.full_water_floor] = record.full_water_floor;
        }
        tree->set_model(store);

        // Columns appear in append order; each combo column shows a text column and edits the
        // value column paired with it.
        tree->append_column("#", cols.index);
        tree->append_column(_("Name"), cols.label);
        add_combo_column(_("Map Color"), COL_MAP_COLOR, COL_MAP_COLOR_NAME);
        add_combo_column(_("Stirring Effect"), COL_STIRRING_EFFECT, COL_STIRRING_EFFECT_NAME);
        add_combo_column(_("Secret Power Effect"), COL_SECRET_POWER_EFFECT, COL_SECRET_POWER_EFFECT_NAME);
        add_combo_column(_("Camouflage Type"), COL_CAMOUFLAGE_TYPE, COL_CAMOUFLAGE_TYPE_NAME);
        add_combo_column(_("Nature Power Move"), COL_NATURE_POWER_MOVE_ENTRY, COL_NATURE_POWER_MOVE_ENTRY_NAME);
        add_combo_column(_("Weather Effect"), COL_WEATHER_EFFECT, COL_WEATHER_EFFECT_NAME);

        // Activatable so that a click emits toggled; the shown state comes only from the store, so
        // the handler must flip the row itself.
        auto* toggle = Gtk::manage(new Gtk::CellRendererToggle());
        toggle->property_activatable() = true;
        auto* water_column = Gtk::manage(new Gtk::TreeViewColumn(_("Full Water Floor")));
        water_column->pack_start(*toggle, false);
        water_column->add_attribute(toggle->property_active(), cols.full_water_floor);
        tree->append_column(*water_column);
        toggle->signal_toggled().connect(sigc::mem_fun(*this, &LxDungeonGraphicsMainPage::on_full_water_toggled));
    });
}

LxDungeonGraphicsMainPage::~LxDungeonGraphicsMainPage() = default;

// Gives an empty RefPtr for any column outside COL_MAP_COLOR..COL_WEATHER_EFFECT; for example,
// COL_LABEL (1) gives k = -1.
Glib::RefPtr<Gtk::ListStore> LxDungeonGraphicsMainPage::get_choices(int value_column) const {
    const int k = value_column - FIRST_VALUE_COLUMN;
    if (k < 0 || static_cast<size_t>(k) >= choices.size()) return {};
    return choices[static_cast<size_t>(k)];
}

void LxDungeonGraphicsMainPage::add_combo_column(const Glib::ustring& title, int value_column, int text_column) {
    auto* renderer = Gtk::manage(new Gtk::CellRendererCombo());
    renderer->property_model() = get_choices(value_column);
    // Position 1 of TilesetChoiceColumns is the text; has_entry false keeps edits to the listed
    // choices.
    renderer->property_text_column() = 1;
    renderer->property_has_entry() = false;
    renderer->property_editable() = true;
    auto* column = Gtk::manage(new Gtk::TreeViewColumn(title));
    column->pack_start(*renderer, true);
    column->add_attribute(renderer->property_text(),
                          tileset_properties_columns().texts[text_column - FIRST_TEXT_COLUMN]);
    column->set_resizable(true);
    tree->append_column(*column);
    // The choice is read from the combo's own list at once; the row is written one main-loop turn
    // later, found again by its path (an iterator of the list could be stale by then).
    auto deferred =
        glib_async(*this, [this, value_column](const Glib::ustring& path, int v, const Glib::ustring& text) {
            on_combo_changed(value_column, path, v, text);
        });
    renderer->signal_changed().connect(
        [deferred](const Glib::ustring& path, const Gtk::TreeModel::iterator& chosen) mutable {
            if (!chosen) return;
            const int v = (*chosen)[tileset_choice_columns().value];
            const Glib::ustring text = (*chosen)[tileset_choice_columns().text];
            deferred(path, v, text);
        });
}

void LxDungeonGraphicsMainPage::on_combo_changed(int value_column, const Glib::ustring& path, int v,
                                                 const Glib::ustring& text) {
    // The row is found by path because of the delay; a path that no longer names a row is dropped.
    auto iter = store->get_iter(path);
    if (!iter) return;
    const auto& cols = tileset_properties_columns();
    // One k indexes both values and texts, keeping a row's shown name in step with its value.
    const int k = value_column - FIRST_VALUE_COLUMN;
    (*iter)[cols.values[k]] = v;
    (*iter)[cols.texts[k]] = text;
    save();
}

void LxDungeonGraphicsMainPage::on_full_water_toggled(const Glib::ustring& path) {
    auto iter = store->get_iter(path);
    if (!iter) return;
    const auto& cols = tileset_properties_columns();
    (*iter)[cols.full_water_floor] = !(*iter)[cols.full_water_floor];
    save();
}

void LxDungeonGraphicsMainPage::save() {
    const auto& cols = tileset_properties_columns();
    // Rows are read in store order, which is the order they were filled in, so every record keeps
    // its position in the table.
    std::vector<TilesetProperties> records;
    records.reserve(store->children().size());
    for (const auto& row : store->children()) {
        TilesetProperties record;
        record.map_color = tileset_member_of<TilesetMapColor>(row[cols.values[0]]);
        record.stirring_effect = tileset_member_of<TilesetStirringEffect>(row[cols.values[1]]);
        record.secret_power_effect = tileset_member_of<TilesetSecretPowerEffect>(row[cols.values[2]]);
        auto type = poke_type_from_value(row[cols.values[3]]);
        if (!type) throw Error("Unknown type in the tileset properties list.");
        record.camouflage_type = *type;
        record.nature_power_move_entry = tileset_member_of<TilesetNaturePowerMoveEntry>(row[cols.values[4]]);
        record.weather_effect = tileset_member_of<TilesetWeatherEffect>(row[cols.values[5]]);
        record.full_water_floor = row[cols.full_water_floor];
        records.push_back(record);
    }
    // lst changes only after every row has converted; a throw above leaves both lst and the module
    // untouched.
    lst = records;
    module.set_tileset_properties(lst);
}

}  // namespace lanternox::dungeon_graphics
