/*
 * Implements the shared form rules: reading typed numbers by width, building (number, text) list
 * stores, connecting entries, lists and switches to write callbacks, and binding language slots to
 * string files. Every handler writes into the record or string model, then calls after_write,
 * which always runs `written` but runs `mark` only while the loading flag is off. Setting a
 * widget's value fires its own changed handler, so each fill writes the same value back. Filling
 * under a LoadingGuard keeps that write-back from marking the project as modified.
 */
#include "lanternox/module/moves_items/widget/form_rules.h"

#include <fmt/format.h>
#include <glib.h>
#include <gtkmm/builder.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/switch.h>
#include <gtkmm/textbuffer.h>
#include <gtkmm/textview.h>

#include <stdexcept>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/str/str.h"

namespace lanternox::moves_items {

using lanternox_files::_;

namespace {

// The two columns of every list of the pages.
class ChoiceColumns : public Gtk::TreeModelColumnRecord {
public:
    // The order of the add calls matters: select_choice and active_choice read column 0 by index,
    // and fill_choice renders column 1 as text.
    ChoiceColumns() {
        add(number);
        add(text);
    }
    Gtk::TreeModelColumn<int> number;
    Gtk::TreeModelColumn<Glib::ustring> text;
};

// One record is built on first use and kept for the program's life, so every store and every row
// access uses the same columns.
const ChoiceColumns& choice_columns() {
    static const ChoiceColumns columns;
    return columns;
}

}  // namespace

// U16 is the only other width, so anything that is not U8 takes the u16 bounds; these are the
// bounds handed to catch_overflow.
long long width_min(FieldWidth width) {
    return width == FieldWidth::U8 ? u8::MIN : u16::MIN;
}

long long width_max(FieldWidth width) {
    return width == FieldWidth::U8 ? u8::MAX : u16::MAX;
}

// Delegates to the checked integer type's own parser, which gives nothing for non-numbers and
// throws on overflow.
std::optional<int64_t> parse_whole_number(std::string_view text, FieldWidth width) {
    if (width == FieldWidth::U8) return u8::from_text(text);
    return u16::from_text(text);
}

// Only ASCII letters change case; other bytes are copied as they are. Example: "FRONT_AND_SIDES"
// keeps 'F', lowers "RONT", turns '_' into ' ', and gives "Front and sides". A null or empty print
// name falls back to the identifier.
std::string member_display_text(const lanternox_files::EnumMember& member) {
    if (member.print_name != nullptr && *member.print_name != '\0') return member.print_name;
    std::string text = member.identifier;
    for (size_t i = 0; i < text.size(); ++i) {
        char& c = text[i];
        if (c == '_') c = ' ';
        else if (i == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        else if (i > 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// g_utf8_find_prev_char points at the first byte of the last code point. For "Accuracy:" that is
// index 8, and substr(0, 8) gives "Accuracy". A multi-byte last character is dropped whole.
std::string drop_last_character(const std::string& text) {
    if (text.empty()) return text;
    const char* end = text.c_str() + text.size();
    const char* last = g_utf8_find_prev_char(text.c_str(), end);
    return last == nullptr ? std::string() : text.substr(0, static_cast<size_t>(last - text.c_str()));
}

FormRules::FormRules(Glib::RefPtr<Gtk::Builder> builder_, std::function<void(std::string_view)> written_,
                     std::function<void()> mark_)
    : builder(std::move(builder_)), written(std::move(written_)), mark(std::move(mark_)) {}

// Either callback may be empty and is then skipped.
void FormRules::after_write(std::string_view widget_id) {
    if (written) written(widget_id);
    if (!loading && mark) mark();
}

// Each call replaces the model. clear() removes the renderers of earlier calls, so refilling a
// list does not stack text columns. Gtk::manage hands the renderer to the combo box.
void FormRules::fill_choice(const std::string& widget_id, const ChoiceRows& rows) {
    auto& combo = *assert_not_none(builder_get_assert<Gtk::ComboBox>(builder, widget_id));
    auto store = Gtk::ListStore::create(choice_columns());
    for (const auto& [number, text] : rows) {
        auto row = *store->append();
        row[choice_columns().number] = number;
        row[choice_columns().text] = text;
    }
    combo.set_model(store);
    combo.clear();
    auto* renderer = Gtk::manage(new Gtk::CellRendererText());
    combo.pack_start(*renderer, true);
    combo.add_attribute(*renderer, "text", 1);
}

// Linear search that stops at the first match. With no match, or no model, set_active(-1) clears
// the selection so an old row does not stay shown.
void FormRules::select_choice(Gtk::ComboBox& combo, int64_t value) {
    const auto model = combo.get_model();
    if (model) {
        for (const auto& row : model->children()) {
            int number = 0;
            row.get_value(0, number);
            if (number == value) {
                combo.set_active(row);
                return;
            }
        }
    }
    combo.set_active(-1);
}

// Gives nothing when no row is active, for example after select_choice found no match;
// choice_edited then writes nothing.
std::optional<int64_t> FormRules::active_choice(Gtk::ComboBox& combo) {
    const auto row = combo.get_active();
    if (!row) return std::nullopt;
    int number = 0;
    row->get_value(0, number);
    return number;
}

// Empty or partial text such as "-" parses to nothing and is ignored. Overflow throws out of here
// before write or after_write runs.
void FormRules::number_edited(const std::string& widget_id, FieldWidth width,
                              const std::function<void(int64_t)>& write) {
    const auto value = parse_whole_number(
        assert_not_none(builder_get_assert<Gtk::Entry>(builder, widget_id))->get_text().raw(), width);
    if (!value) return;
    write(*value);
    after_write(widget_id);
}

// The handler is wrapped in catch_overflow with the width's bounds, which receives the
// OverflowError from parse_whole_number. The handler captures `this`, so the FormRules must
// outlive the entry's connections.
void FormRules::connect_number(const std::string& widget_id, FieldWidth width, std::function<void(int64_t)> write) {
    assert_not_none(builder_get_assert<Gtk::Entry>(builder, widget_id))
        ->signal_changed()
        .connect(catch_overflow(width_min(width), width_max(width), [this, widget_id, width, write] {
            number_edited(widget_id, width, write);
        }));
}

void FormRules::choice_edited(const std::string& widget_id, const std::function<void(int64_t)>& write) {
    const auto value = active_choice(*assert_not_none(builder_get_assert<Gtk::ComboBox>(builder, widget_id)));
    if (!value) return;
    write(*value);
    after_write(widget_id);
}

void FormRules::connect_choice(const std::string& widget_id, std::function<void(int64_t)> write) {
    assert_not_none(builder_get_assert<Gtk::ComboBox>(builder, widget_id))
        ->signal_changed()
        .connect([this, widget_id, write] { choice_edited(widget_id, write); });
}

void FormRules::switch_edited(const std::function<void()>& write, const std::string& widget_id) {
    write();
    after_write(widget_id);
}

// Connected before the default handler (the final false) so the write happens while the state
// change is being requested.
void FormRules::connect_switch(const std::string& widget_id, std::function<void(bool)> write) {
    assert_not_none(builder_get_assert<Gtk::Switch>(builder, widget_id))
        ->signal_state_set()
        .connect(
            [this, widget_id, write](bool state) {
                // The requested state is passed on instead of being read back from the switch.
                switch_edited([&] { write(state); }, widget_id);
                // The switch takes the new state itself.
                return false;
            },
            false);
}

// Setting the text fires the entry's changed handler, which parses and writes the value back.
void FormRules::set_number(const std::string& widget_id, int64_t value) {
    assert_not_none(builder_get_assert<Gtk::Entry>(builder, widget_id))->set_text(std::to_string(value));
}

void FormRules::set_choice(const std::string& widget_id, int64_t value) {
    select_choice(*assert_not_none(builder_get_assert<Gtk::ComboBox>(builder, widget_id)), value);
}

void FormRules::set_switch(const std::string& widget_id, bool value) {
    assert_not_none(builder_get_assert<Gtk::Switch>(builder, widget_id))->set_active(value);
}

// Example: with three languages, slots 1 to 3 get languages 0 to 2, and slots 4 and 5 are blanked
// and made insensitive.
void FormRules::bind_language_slots(std::span<const SlotText> texts, StringProvider& strings, size_t string_id) {
    const auto languages = strings.get_languages();
    for (int slot = 1; slot <= LANGUAGE_SLOTS; ++slot) {
        const bool present = static_cast<size_t>(slot) <= languages.size();
        for (const SlotText& text : texts) {
            auto& label = *assert_not_none(
                builder_get_assert<Gtk::Label>(builder, fmt::format(fmt::runtime(text.label_id), slot)));
            auto& input = *assert_not_none(
                builder_get_assert<Gtk::Widget>(builder, fmt::format(fmt::runtime(text.input_id), slot)));
            if (!present) {
                label.set_text("");
                input.set_sensitive(false);
                continue;
            }
            const auto language = languages[static_cast<size_t>(slot) - 1];
            label.set_text(_(language.name_localized) + ":");
            // For a multi-line text the buffer, not the view, is the id that written() receives.
            const std::string source_id = fmt::format(fmt::runtime(text.buffer_id ? text.buffer_id : text.input_id), slot);
            const StringType block = text.block;
            // Writes into the language's string file, found anew at every edit: the cache hands out
            // the same model, which other editors change too.
            auto store = [this, &strings, language, block, string_id, source_id](const std::string& value) {
                auto model = strings.get_model(language);
                const size_t at = strings.get_index(block, string_id);
                // An index past the end of the file's strings throws instead of writing.
                if (at >= model->strings.size()) {
                    throw lanternox_files::Error(fmt::format("The string file of {} has no string {}.", language.name, at));
                }
                model->strings[at] = value;
                after_write(source_id);
            };
            const std::string value = strings.get_value(block, string_id, language);
            if (text.buffer_id) {
                auto buffer = builder_get_assert<Gtk::TextBuffer>(builder, source_id);
                if (!buffer) throw std::logic_error("The page's template has no " + source_id + ".");
                // Only a raw pointer is captured, because a RefPtr inside a handler the buffer
                // stores itself would keep the buffer alive through its own signal.
                buffer->signal_changed().connect([buffer_ptr = buffer.get(), store] {
                    store(buffer_ptr->get_text(buffer_ptr->begin(), buffer_ptr->end(), false).raw());
                });
                // The text is set after connecting, so the initial fill also passes through store;
                // under the loading flag that only rewrites the same string without marking.
                buffer->set_text(value);
            } else {
                // A one-line text's input widget must be an Entry; any other widget type is a
                // template error.
                auto* entry = dynamic_cast<Gtk::Entry*>(&input);
                if (entry == nullptr) throw std::logic_error("The page's " + source_id + " is no entry.");
                entry->signal_changed().connect([entry, store] { store(entry->get_text().raw()); });
                entry->set_text(value);
            }
        }
    }
}

// run() blocks in a modal loop until the box is closed.
void FormRules::show_help(const std::string& title, const std::string& text) {
    LanternoxMessageDialog dialog(main_window_or_null(), Gtk::DIALOG_MODAL | Gtk::DIALOG_DESTROY_WITH_PARENT,
                                  Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, text, {.title = title});
    dialog.run();
}

}  // namespace lanternox::moves_items
