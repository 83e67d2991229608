/*
 * Gives ItemData its text forms, its equality and a GLib boxed type. to_repr renders each
 * alternative in Python's repr style: None, integers, quoted strings and parenthesized pairs.
 * to_string returns a string bare and otherwise falls back to to_repr. Equality compares pairs and
 * records by content, with pointer identity as a shortcut. The boxed type lets GLib values hold an
 * ItemData as a heap copy.
 */
#include "lanternox/core/types/item_data.h"

#include <typeinfo>

#include "lanternox_files/core/errors.h"

namespace lanternox {

std::string ItemRecord::to_string() const {
    // typeid on *this gives the dynamic type, so a derived record reports its own type name.
    return lanternox_files::type_name(typeid(*this));
}

ItemData ItemData::pair(ItemData first, ItemData second) {
    ItemData data;
    // The pair is held as a shared const pointer, so copies of this ItemData share one unchanging
    // pair.
    data.value = std::make_shared<const Pair>(std::move(first), std::move(second));
    return data;
}

std::string ItemData::to_string() const {
    // The string abc gives abc here, while to_repr gives 'abc'.
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return to_repr();
}

std::string ItemData::to_repr() const {
    struct Repr {
        std::string operator()(std::monostate) const { return "None"; }
        std::string operator()(int64_t number) const { return std::to_string(number); }
        std::string operator()(const std::string& text) const {
            // The quote Python picks: single, unless only that one occurs in the text.
            char quote = text.find('\'') != std::string::npos && text.find('"') == std::string::npos ? '"' : '\'';
            // For it's only a single quote occurs, so the output is "it's". For a'b"c the single
            // quote stays and is escaped: 'a\'b"c'.
            std::string out(1, quote);
            for (char c : text) {
                if (c == quote || c == '\\') out += '\\';
                out += c;
            }
            return out + quote;
        }
        std::string operator()(const std::shared_ptr<const Pair>& pair) const {
            // Nested items recurse: a pair of 1 and x gives (1, 'x').
            return "(" + pair->first.to_repr() + ", " + pair->second.to_repr() + ")";
        }
        std::string operator()(const std::shared_ptr<ItemRecord>& record) const { return record->to_string(); }
    };
    return std::visit(Repr{}, value);
}

bool operator==(const ItemData& a, const ItemData& b) {
    // Different alternatives never compare equal, so None and 0 differ.
    if (a.value.index() != b.value.index()) return false;
    if (a.is_pair()) {
        const auto& left = std::get<std::shared_ptr<const ItemData::Pair>>(a.value);
        const auto& right = std::get<std::shared_ptr<const ItemData::Pair>>(b.value);
        return left == right || *left == *right;
    }
    if (a.is_record()) {
        const auto& left = std::get<std::shared_ptr<ItemRecord>>(a.value);
        const auto& right = std::get<std::shared_ptr<ItemRecord>>(b.value);
        if (left == right) return true;
        // A record of another dynamic type is rejected first, so equals only ever receives its own
        // type.
        return typeid(*left) == typeid(*right) && left->equals(*right);
    }
    // This leaves none, integer and string, which use the variant's own comparison.
    return a.value == b.value;
}

}  // namespace lanternox

namespace Glib {

GType Value<lanternox::ItemData>::value_type() {
    // The static local registers the type once, on the first call. Copying allocates a new
    // ItemData from the boxed one, and freeing deletes it.
    static const GType type = g_boxed_type_register_static(
        "LanternoxItemData",
        [](gpointer data) -> gpointer { return new lanternox::ItemData(*static_cast<lanternox::ItemData*>(data)); },
        [](gpointer data) { delete static_cast<lanternox::ItemData*>(data); });
    return type;
}

}  // namespace Glib
