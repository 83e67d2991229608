#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <glibmm/value.h>

namespace lanternox {

// The data record behind an entry whose item data is more than a number, a text or a pair (a
// scene, a floor of a dungeon ...). Records are shared: the tree row and the views built from it
// hold the same object, so a view may update it in place.
class ItemRecord {
public:
    virtual ~ItemRecord() = default;
    // Only called with a record of the same dynamic type; views compare item data to decide
    // whether a loaded view still matches the selection.
    virtual bool equals(const ItemRecord& other) const = 0;
    // For logs and profiling tags; the readable type name by default.
    virtual std::string to_string() const;

protected:
    ItemRecord() = default;
    ItemRecord(const ItemRecord&) = default;
    ItemRecord& operator=(const ItemRecord&) = default;
};

// What a tree entry hands its view, and what identifies the target of an open request: nothing,
// a whole number, a text, a pair of item data, or a shared record.
class ItemData {
public:
    using Pair = std::pair<ItemData, ItemData>;

    ItemData() = default;
    // Any integer type, so indices of every width convert without ambiguity.
    template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char>) ItemData(I number)
        : value(static_cast<int64_t>(number)) {}
    ItemData(std::string text) : value(std::move(text)) {}
    ItemData(const char* text) : value(std::string(text)) {}
    // A null record is no data.
    template <std::derived_from<ItemRecord> R>
    ItemData(std::shared_ptr<R> record) {
        if (record) value = std::shared_ptr<ItemRecord>(std::move(record));
    }

    static ItemData pair(ItemData first, ItemData second);

    bool is_none() const { return std::holds_alternative<std::monostate>(value); }
    bool is_int() const { return std::holds_alternative<int64_t>(value); }
    bool is_text() const { return std::holds_alternative<std::string>(value); }
    bool is_pair() const { return std::holds_alternative<std::shared_ptr<const Pair>>(value); }
    bool is_record() const { return std::holds_alternative<std::shared_ptr<ItemRecord>>(value); }

    // The accessors throw std::bad_variant_access when the data holds something else.
    int64_t as_int() const { return std::get<int64_t>(value); }
    const std::string& as_text() const { return std::get<std::string>(value); }
    const ItemData& first() const { return std::get<std::shared_ptr<const Pair>>(value)->first; }
    const ItemData& second() const { return std::get<std::shared_ptr<const Pair>>(value)->second; }
    // The record as `R`, or null when the data holds no record or a record of another type.
    template <typename R>
    std::shared_ptr<R> record() const {
        const auto* held = std::get_if<std::shared_ptr<ItemRecord>>(&value);
        return held ? std::dynamic_pointer_cast<R>(*held) : nullptr;
    }

    // Like a Python value prints: None, 12, text, (1, 'a').
    std::string to_string() const;

    // Records are equal when they are the same object, or of the same type and `equals` says so.
    friend bool operator==(const ItemData& a, const ItemData& b);

private:
    std::string to_repr() const;

    std::variant<std::monostate, int64_t, std::string, std::shared_ptr<const Pair>, std::shared_ptr<ItemRecord>> value;
};

}  // namespace lanternox

namespace Glib {

// Item data in tree and list store columns. Unlike glibmm's generic value, reading a cell that was
// never set gives no data instead of dereferencing a null pointer.
template <>
class Value<lanternox::ItemData> : public ValueBase_Boxed {
public:
    using CppType = lanternox::ItemData;
    using CType = lanternox::ItemData*;

    static GType value_type();
    void set(const CppType& data) { set_boxed(&data); }
    CppType get() const {
        const auto* data = static_cast<const CppType*>(get_boxed());
        return data ? *data : CppType();
    }
};

}  // namespace Glib
