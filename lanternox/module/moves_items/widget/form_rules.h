#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glibmm/refptr.h>

#include "lanternox/core/locale/string_type.h"
#include "lanternox_files/monster/monster_enums.h"

namespace Gtk {
class Builder;
class ComboBox;
}  // namespace Gtk

namespace lanternox {
class StringProvider;
}

namespace lanternox::moves_items {

// The rules the item and move pages share: how typed numbers are read and checked, how lists are
// filled and chosen from, how enumeration members read, how the language slots work, and the
// loading flag that keeps the pages' own fill from counting as an edit. Each page describes its
// fields in static tables (widget id, accessor, checked width) and hands them to a FormRules.

enum class FieldWidth { U8, U16 };
long long width_min(FieldWidth width);
long long width_max(FieldWidth width);

// A whole number as a user types it: blanks around it, an optional sign, then decimal digits
// only. Other text gives nothing. A whole number that does not fit the width throws
// lanternox_files::OverflowError carrying the width's bounds, however many digits it has.
std::optional<int64_t> parse_whole_number(std::string_view text, FieldWidth width);

// The member's print name where it has one, else its identifier with the first letter capital,
// the rest small and each underscore a blank ("FRONT_AND_SIDES" reads "Front and sides").
std::string member_display_text(const lanternox_files::EnumMember& member);

// (number, text) rows of a list.
using ChoiceRows = std::vector<std::pair<int, std::string>>;
template <typename E>
ChoiceRows member_rows() {
    ChoiceRows rows;
    for (const auto& member : lanternox_files::members_of<E>()) rows.emplace_back(member.value, member_display_text(member));
    return rows;
}

// The text without its last character (a whole UTF-8 code point): "Accuracy:" gives "Accuracy".
std::string drop_last_character(const std::string& text);

namespace form_detail {
template <typename T>
struct MemberOf;
template <typename R, typename V>
struct MemberOf<V R::*> {
    using Record = R;
    using Value = V;
};
template <auto Member>
using RecordOf = typename MemberOf<decltype(Member)>::Record;
template <auto Member>
using ValueOf = typename MemberOf<decltype(Member)>::Value;

template <auto Member>
int64_t read_member(const RecordOf<Member>& record) {
    return static_cast<int64_t>(record.*Member);
}
template <auto Member>
void write_member(RecordOf<Member>& record, int64_t value) {
    record.*Member = static_cast<ValueOf<Member>>(value);
}
}  // namespace form_detail

// A numeric entry: typed text goes through parse_whole_number with `width`.
template <typename R>
struct NumberField {
    const char* widget_id;
    FieldWidth width;
    int64_t (*get)(const R&);
    void (*set)(R&, int64_t);
};

// A list whose rows are (number, text); the active row's number is written.
template <typename R>
struct ChoiceField {
    const char* widget_id;
    int64_t (*get)(const R&);
    void (*set)(R&, int64_t);
};

template <typename R>
struct SwitchField {
    const char* widget_id;
    bool R::*member;
};

template <auto Member>
constexpr NumberField<form_detail::RecordOf<Member>> number_field(const char* widget_id, FieldWidth width) {
    return {widget_id, width, &form_detail::read_member<Member>, &form_detail::write_member<Member>};
}
template <auto Member>
constexpr ChoiceField<form_detail::RecordOf<Member>> choice_field(const char* widget_id) {
    return {widget_id, &form_detail::read_member<Member>, &form_detail::write_member<Member>};
}

// One text of a language slot: the ids carry the slot's number where "{}" stands. A multi-line
// text names its text view as the input and its buffer as the text source.
struct SlotText {
    const char* label_id;
    const char* input_id;
    const char* buffer_id;  // null for a one-line entry
    StringType block;
};
inline constexpr int LANGUAGE_SLOTS = 5;

class FormRules {
public:
    // `written(widget_id)` runs after every write, also during the fill; `mark()` after every write
    // outside the fill.
    FormRules(Glib::RefPtr<Gtk::Builder> builder, std::function<void(std::string_view)> written,
              std::function<void()> mark);

    bool is_loading() const { return loading; }
    // Sets the loading flag until the guard ends.
    class LoadingGuard {
    public:
        explicit LoadingGuard(FormRules& owner) : rules(owner) { rules.loading = true; }
        ~LoadingGuard() { rules.loading = false; }
        LoadingGuard(const LoadingGuard&) = delete;
        LoadingGuard& operator=(const LoadingGuard&) = delete;

    private:
        FormRules& rules;
    };
    [[nodiscard]] LoadingGuard loading_guard() { return LoadingGuard(*this); }

    const Glib::RefPtr<Gtk::Builder>& get_builder() const { return builder; }

    // Lists: a fresh (number, text) store with a text renderer; the first row whose number equals
    // the value is chosen, no row when none does.
    void fill_choice(const std::string& widget_id, const ChoiceRows& rows);
    static void select_choice(Gtk::ComboBox& combo, int64_t value);
    static std::optional<int64_t> active_choice(Gtk::ComboBox& combo);

    // Connects each field's widget to its handler, which writes into `record()` (asked anew at
    // every edit). Numbers outside their width show the range box and write nothing.
    template <typename R>
    void bind(std::span<const NumberField<R>> fields, std::function<R&()> record);
    template <typename R>
    void bind(std::span<const ChoiceField<R>> fields, std::function<R&()> record);
    template <typename R>
    void bind(std::span<const SwitchField<R>> fields, std::function<R&()> record);
    // Puts the record's values into the widgets (call under the loading flag).
    template <typename R>
    void fill(std::span<const NumberField<R>> fields, const R& record);
    template <typename R>
    void fill(std::span<const ChoiceField<R>> fields, const R& record);
    template <typename R>
    void fill(std::span<const SwitchField<R>> fields, const R& record);

    // Slot N (1 to LANGUAGE_SLOTS) is the string provider's language N-1: its labels read the
    // language's translated name and ":", its inputs show and edit the texts at `string_id` of
    // each block in that language's string file. Slots without a language get empty labels and
    // insensitive inputs, and are never written. Fill under the loading flag.
    void bind_language_slots(std::span<const SlotText> texts, StringProvider& strings, size_t string_id);

    // A modal information box over the main window with one OK button.
    static void show_help(const std::string& title, const std::string& text);

private:
    void number_edited(const std::string& widget_id, FieldWidth width, const std::function<void(int64_t)>& write);
    void choice_edited(const std::string& widget_id, const std::function<void(int64_t)>& write);
    void switch_edited(const std::function<void()>& write, const std::string& widget_id);
    void connect_number(const std::string& widget_id, FieldWidth width, std::function<void(int64_t)> write);
    void connect_choice(const std::string& widget_id, std::function<void(int64_t)> write);
    void connect_switch(const std::string& widget_id, std::function<void(bool)> write);
    void set_number(const std::string& widget_id, int64_t value);
    void set_choice(const std::string& widget_id, int64_t value);
    void set_switch(const std::string& widget_id, bool value);
    void after_write(std::string_view widget_id);

    Glib::RefPtr<Gtk::Builder> builder;
    std::function<void(std::string_view)> written;
    std::function<void()> mark;
    bool loading = false;
};

template <typename R>
void FormRules::bind(std::span<const NumberField<R>> fields, std::function<R&()> record) {
    for (const auto& field : fields) {
        connect_number(field.widget_id, field.width, [record, set = field.set](int64_t value) { set(record(), value); });
    }
}
template <typename R>
void FormRules::bind(std::span<const ChoiceField<R>> fields, std::function<R&()> record) {
    for (const auto& field : fields) {
        connect_choice(field.widget_id, [record, set = field.set](int64_t value) { set(record(), value); });
    }
}
template <typename R>
void FormRules::bind(std::span<const SwitchField<R>> fields, std::function<R&()> record) {
    for (const auto& field : fields) {
        connect_switch(field.widget_id, [record, member = field.member](bool value) { record().*member = value; });
    }
}
template <typename R>
void FormRules::fill(std::span<const NumberField<R>> fields, const R& record) {
    for (const auto& field : fields) set_number(field.widget_id, field.get(record));
}
template <typename R>
void FormRules::fill(std::span<const ChoiceField<R>> fields, const R& record) {
    for (const auto& field : fields) set_choice(field.widget_id, field.get(record));
}
template <typename R>
void FormRules::fill(std::span<const SwitchField<R>> fields, const R& record) {
    for (const auto& field : fields) set_switch(field.widget_id, record.*(field.member));
}

}  // namespace lanternox::moves_items
