/*
 * Reads the static data XML for one game edition into a Pmd2Data, and offers cached and
 * ROM-adjusted copies of it. Reader parses the whole document once, checks the root and format
 * version and reads the edition list; read() then picks an edition by game code and hands each
 * top-level section to a reader method, skipping every element whose editions attribute leaves
 * that edition out. Each node is wrapped in an Element, which records the attributes read so that
 * finish() can refuse leftovers, and whose failures name the element and its line. check() then
 * enforces rules that span sections. The public functions cache one parsed result per game code
 * under a mutex and hand out copies, which the ROM variant completes with item categories and
 * recorded animation names.
 */
#include "lanternox_files/static_data/orvik_config.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <type_traits>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/item/item_p.h"
#include "lanternox_files/patch/patch_category.h"
#include "lanternox_files/sprconf/sprconf_handler.h"
#include "lanternox_files/static_data/pmd2_data_xml.h"
#include "nds/rom.h"

namespace lanternox_files {

namespace {

// The data file's layout (docs/formats.md, "Static data", has the same in a table):
//
//   <Pmd2Data formatversion="1">
//     <Editions>        <Edition id gamecode version region encoding/>
//     <Binaries>        <Binary name loadaddress length [description]>
//                         <Block name offset length [type] [description]/>
//     <Languages>       <Language name name_localized locale filename m2n n2m i2n/>
//     <StringBlocks>    <StringBlock name begin end/>
//     <AsmPatches>      <Patch name [description] [author] [category]>
//                         <Parameter name label type [default]> <Option label value/>
//                         <Marker binary (block | offset) original applied/>
//                         <DependsOn name/>
//                         <Hunk binary (block | offset) [maxsize]>assembly source</Hunk>
//     <ScriptData>      <GameVariables> <Var id name type nbvalues offset bitshift/>
//                       <Objects> <Object id name unk1 unk2 unk3/>
//                       <Entities> <Entity id name type entid unk3 unk4/>
//                       <Levels> <Level id name mapty nameid mapid weather/>
//                       <Directions> <Direction id ssa_id name/>
//                       <FaceNames> <Face id name/>
//                       <CommonRoutines> <Routine id name unk1/>
//                       <Bgms> <Bgm id name loops/>
//                       <OpCodes> <OpCode id name params> <Argument type name/>
//     <DungeonData>     <ItemCategories> <Category id name/>
//                       <Items> <Item id name/>
//                       <Dungeons> <Dungeon id name/>
//     <AnimationNames>  <Sprite id> <Index id> <Name>text</Name>
//     <Symbols>         <Enum name size> <Value name value/>
//                       <Struct name size> <Field name offset type/>
//                       <Equivalent name enum size/>
//                       <Binary name> <Symbol name offset [type] [description]/>
//
// Every element below <Editions> may carry editions="ID ID ...": it then belongs to those
// editions only. Editions differ by such alternatives, so one file describes them all and a later
// table is one more element. Unknown elements and attributes are refused, so a typo in the data
// file fails loudly instead of losing a table.

constexpr int FORMAT_VERSION = 1;

// Declared ahead because Element keeps a reference to its Reader, and Element::fail, defined after
// Reader, calls Reader::line_of.
class Reader;

// One element: typed attribute access that names the element and its line in every failure,
// and a final check that no attribute was left unread.
class Element {
public:
    // Elements are built on the stack inside Reader methods and hold a reference to that Reader,
    // so they must not outlive it.
    Element(const Reader& owner, pugi::xml_node element) : reader(owner), node(element) {}

    // Required attribute: the name is marked as read first, then absence throws through fail,
    // which never returns.
    std::string text(const char* name) {
        used.insert(name);
        pugi::xml_attribute attribute = node.attribute(name);
        if (!attribute) fail(std::string("is missing the attribute '") + name + "'");
        return attribute.value();
    }
    // Absent gives nullopt, but a present empty attribute gives an empty string. The name counts
    // as read either way.
    std::optional<std::string> optional_text(const char* name) {
        used.insert(name);
        pugi::xml_attribute attribute = node.attribute(name);
        if (!attribute) return std::nullopt;
        return std::string(attribute.value());
    }
    // The fallback is used only when the attribute is absent; an attribute written as empty yields
    // "".
    std::string text_or(const char* name, std::string fallback) { return optional_text(name).value_or(fallback); }

    template <typename T>
    T number(const char* name) {
        return parse_number<T>(name, text(name));
    }
    // A present attribute must still parse; only absence selects the fallback.
    template <typename T>
    T number_or(const char* name, T fallback) {
        auto value = optional_text(name);
        return value ? parse_number<T>(name, *value) : fallback;
    }
    // Accepts exactly true, 1, false and 0, case-sensitive; any other text fails. Because fail is
    // noreturn, control never falls off the end.
    bool flag_or(const char* name, bool fallback) {
        auto value = optional_text(name);
        if (!value) return fallback;
        if (*value == "true" || *value == "1") return true;
        if (*value == "false" || *value == "0") return false;
        fail(std::string("has '") + *value + "' as '" + name + "', expected true or false");
    }

    // Every attribute must have been read (the editions filter is read by the walker).
    void finish() const {
        // Must be called after every read, since it checks against the names gathered so far. The
        // editions attribute is exempt because applies() reads it straight from the node.
        for (pugi::xml_attribute attribute : node.attributes()) {
            std::string name = attribute.name();
            if (name != "editions" && !used.contains(name)) fail("has an unknown attribute '" + name + "'");
        }
    }

    // Defined after Reader, because the message needs Reader::line_of.
    [[noreturn]] void fail(const std::string& what) const;

private:
    template <typename T>
    T parse_number(const char* name, const std::string& value) const {
        // Accepts an optional leading minus, then an optional 0x or 0X prefix, then digits in base
        // 10 or 16. Example: "-0x10" as int16_t sets negative, switches to base 16, parses
        // magnitude 16 and returns -16. A leading plus or whitespace is refused, since from_chars
        // does not take them.
        std::string_view digits = value;
        bool negative = false;
        if (!digits.empty() && digits.front() == '-') {
            negative = true;
            digits.remove_prefix(1);
        }
        int base = 10;
        // Requiring more than two characters keeps "0x" alone in base 10; from_chars then stops
        // after the "0", the end check fails, and the value is refused.
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
            base = 16;
            digits.remove_prefix(2);
        }
        unsigned long long magnitude = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
        // ok needs no parse error (which includes overflow of unsigned long long), all characters
        // consumed, and at least one digit, so "" and "-" fail.
        bool ok = error == std::errc() && end == digits.data() + digits.size() && !digits.empty();
        long long signed_value = 0;
        if (ok) {
            if (negative) {
                // Negatives are allowed only for signed T, with a magnitude up to max + 1 so the
                // minimum fits. Example for int16_t: max is 32767, so "-32768" passes and "-32769"
                // fails.
                ok = std::is_signed_v<T> &&
                     magnitude <= static_cast<unsigned long long>(std::numeric_limits<T>::max()) + 1;
                // Negating magnitude - 1 and then subtracting 1 avoids overflow: for int64_t and
                // magnitude 2^63, casting 2^63 itself does not fit in long long, but 2^63 - 1
                // does, and the result is the minimum of long long.
                signed_value = ok ? -static_cast<long long>(magnitude - 1) - 1 : 0;
            } else {
                // Example: "0x100" as uint8_t gives 256, above 255, so it fails.
                ok = magnitude <= static_cast<unsigned long long>(std::numeric_limits<T>::max());
            }
        }
        if (!ok) fail(std::string("has '") + value + "' as '" + name + "', which is not a number in range");
        // Both values have already been checked against T's range, so the casts keep the value.
        return negative ? static_cast<T>(signed_value) : static_cast<T>(magnitude);
    }

    // Used only to turn the node's offset into a line for failure messages.
    const Reader& reader;
    pugi::xml_node node;
    // Names of the attributes read so far, checked by finish().
    std::set<std::string> used;
};

// Walks the document for one edition.
class Reader {
public:
    // Only a view of the text is kept; the caller's text must stay valid while the Reader lives,
    // because line_of counts newlines in it.
    explicit Reader(std::string_view text) : xml(text) {
        pugi::xml_parse_result result =
            document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
        if (!result) {
            // Parse failures report the line from pugixml's byte offset into the text.
            throw Error("Static data: the XML does not parse (" + std::string(result.description()) + ") at line " +
                        std::to_string(line_of(static_cast<size_t>(result.offset))) + ".");
        }
        root = document.child("Pmd2Data");
        // The root must be <Pmd2Data> and also the document's first child.
        if (!root || document.first_child() != root) throw Error("Static data: the root element must be <Pmd2Data>.");
        // The root is checked like any element, so a root attribute other than formatversion,
        // apart from editions, fails in finish().
        Element version(*this, root);
        if (version.number<int>("formatversion") != FORMAT_VERSION) {
            version.fail("has a format version this program does not read");
        }
        version.finish();
        // Editions are read at construction, so both read() and supported_game_codes can use them.
        read_editions();
    }

    size_t line_of(size_t offset) const {
        offset = std::min(offset, xml.size());
        return 1 +
               static_cast<size_t>(std::count(xml.begin(), xml.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
    }
    size_t line_of(pugi::xml_node node) const { return line_of(static_cast<size_t>(node.offset_debug())); }

    struct Edition {
        std::string id, game_code, version, region, encoding;
    };
    const std::vector<Edition>& editions() const { return edition_list; }

    // read_editions keeps game codes unique, so at most one edition matches. An unknown code is a
    // user-facing UserValueError rather than a data fault.
    std::shared_ptr<Pmd2Data> read(std::string_view game_code) {
        auto edition = std::find_if(edition_list.begin(), edition_list.end(),
                                    [&](const Edition& e) { return e.game_code == game_code; });
        if (edition == edition_list.end()) {
            throw UserValueError(
                f("This ROM's game code '{code}' is not one Lanternox has static game data for. "
                  "Lanternox only supports the editions of its game.",
                  fmt::arg("code", std::string(game_code))));
        }
        // Must be set before the walk, since applies() compares each element's editions against
        // it.
        edition_id = edition->id;
        auto data = std::make_shared<Pmd2Data>();
        data->game_edition = edition->id;
        data->game_code = edition->game_code;
        data->game_version = edition->version;
        data->game_region = edition->region;
        data->string_encoding = edition->encoding;
        // Sections may come in any order and may repeat, each adding to the same tables. Order
        // still matters in one place: patch markers and hunks look up binaries while they are
        // read, so a <Binaries> placed after <AsmPatches> makes them fail as unknown binaries.
        for (pugi::xml_node section : root.children()) {
            if (section.type() != pugi::node_element || section.name() == std::string("Editions")) continue;
            if (!applies(section)) continue;
            // Sections carry no attributes of their own; only editions passes.
            Element(*this, section).finish();
            std::string name = section.name();
            if (name == "Binaries") {
                read_binaries(section, *data);
            } else if (name == "Languages") {
                read_languages(section, *data);
            } else if (name == "StringBlocks") {
                read_string_blocks(section, *data);
            } else if (name == "AsmPatches") {
                read_patches(section, *data);
            } else if (name == "ScriptData") {
                read_script_data(section, data->script_data);
            } else if (name == "DungeonData") {
                read_dungeon_data(section, data->dungeon_data);
            } else if (name == "AnimationNames") {
                read_animation_names(section, *data);
            } else if (name == "Symbols") {
                read_symbols(section, data->symbols);
            } else {
                Element(*this, section).fail("is not a section of the static data");
            }
        }
        // Runs once every section is in, because its rules relate records from different sections.
        check(*data);
        return data;
    }

private:
    // Whether an element belongs to the edition being read.
    bool applies(pugi::xml_node node) const {
        // Without the attribute an element belongs to every edition.
        pugi::xml_attribute editions = node.attribute("editions");
        if (!editions) return true;
        std::istringstream ids(editions.value());
        std::string id;
        bool found = false;
        // Ids are whitespace-separated. Every id is checked against the edition list even after a
        // match, so a misspelt id fails whichever edition is read.
        while (ids >> id) {
            bool known =
                std::any_of(edition_list.begin(), edition_list.end(), [&](const Edition& e) { return e.id == id; });
            if (!known) Element(*this, node).fail("names the unknown edition '" + id + "'");
            found = found || id == edition_id;
        }
        return found;
    }

    // Calls `fn` for each child element of `parent` that applies to the edition; every child must
    // be named `child`.
    template <typename Fn>
    void for_each(pugi::xml_node parent, const char* child, Fn&& fn) {
        for (pugi::xml_node node : parent.children()) {
            if (node.type() != pugi::node_element) continue;
            if (std::string(node.name()) != child) {
                Element(*this, node).fail("is not allowed in <" + std::string(parent.name()) + ">");
            }
            if (!applies(node)) continue;
            Element element(*this, node);
            fn(element, node);
            element.finish();
        }
    }

    // Adds to a NamedList, turning a duplicate into a failure that names the element.
    template <typename T>
    void add_named(NamedList<T>& list, T item, const Element& element) {
        // Checked here so the duplicate failure names the element and its line, not NamedList's
        // plain message.
        if (list.contains(item.name)) element.fail("repeats the name '" + item.name + "'");
        list.add(std::move(item));
    }

    // <Editions> is not filtered by applies(), since it defines the ids the filter uses. Every
    // Edition attribute is required.
    void read_editions() {
        pugi::xml_node editions = root.child("Editions");
        if (!editions) Element(*this, root).fail("has no <Editions>");
        edition_id.clear();
        for (pugi::xml_node node : editions.children()) {
            if (node.type() != pugi::node_element) continue;
            Element e(*this, node);
            if (std::string(node.name()) != "Edition") e.fail("is not allowed in <Editions>");
            Edition edition{e.text("id"), e.text("gamecode"), e.text("version"), e.text("region"), e.text("encoding")};
            e.finish();
            // A repeated id or game code fails, which keeps read()'s search by game code and
            // applies()' id test unambiguous.
            for (const Edition& other : edition_list) {
                if (other.id == edition.id || other.game_code == edition.game_code) {
                    e.fail("repeats the edition '" + edition.id + "' or its game code");
                }
            }
            edition_list.push_back(std::move(edition));
        }
        if (edition_list.empty()) Element(*this, editions).fail("lists no edition");
    }

    void read_binaries(pugi::xml_node section, Pmd2Data& data) {
        // A binary's blocks are checked against its length as they are read, and the binary is
        // added only after all its blocks.
        for_each(section, "Binary", [&](Element& e, pugi::xml_node node) {
            Pmd2Binary binary;
            binary.name = e.text("name");
            binary.loadaddress = e.number<uint32_t>("loadaddress");
            binary.length = e.number<uint32_t>("length");
            binary.description = e.text_or("description", "");
            for_each(node, "Block", [&](Element& b, pugi::xml_node) {
                Pmd2BinaryBlock block;
                block.name = b.text("name");
                block.offset = b.number<uint32_t>("offset");
                block.length = b.number<uint32_t>("length");
                block.type = b.text_or("type", "");
                block.description = b.text_or("description", "");
                // The comparison uses subtraction so offset + length cannot wrap around in
                // uint32_t. Example: length 0x100, offset 0xF0, block length 0x20: 0x20 > 0x10, so
                // the block fails.
                if (block.offset > binary.length || block.length > binary.length - block.offset) {
                    b.fail("lies outside its binary '" + binary.name + "'");
                }
                add_named(binary.blocks, std::move(block), b);
            });
            // Repeated <Binaries> sections share one list, so a binary named again in any of them
            // fails with that element's line.
            if (data.bin_sections.contains(binary.name)) e.fail("repeats the binary '" + binary.name + "'");
            data.bin_sections.add(std::move(binary));
        });
    }

    void read_languages(pugi::xml_node section, Pmd2Data& data) {
        // Languages are kept in file order without a name check; all seven attributes are
        // required.
        for_each(section, "Language", [&](Element& e, pugi::xml_node) {
            Pmd2Language language;
            language.name = e.text("name");
            language.name_localized = e.text("name_localized");
            language.locale = e.text("locale");
            language.filename = e.text("filename");
            language.sort_lists.m2n = e.text("m2n");
            language.sort_lists.n2m = e.text("n2m");
            language.sort_lists.i2n = e.text("i2n");
            data.string_index_data.languages.push_back(std::move(language));
        });
    }

    void read_string_blocks(pugi::xml_node section, Pmd2Data& data) {
        for_each(section, "StringBlock", [&](Element& e, pugi::xml_node) {
            Pmd2StringBlock block;
            block.name = e.text("name");
            // The localized name is the translation of the name through _().
            block.name_localized = _(block.name);
            block.begin = e.number<uint32_t>("begin");
            block.end = e.number<uint32_t>("end");
            // A block whose end equals its begin is accepted.
            if (block.end < block.begin) e.fail("ends before it begins");
            add_named(data.string_index_data.string_blocks, std::move(block), e);
        });
    }

    void read_patches(pugi::xml_node section, Pmd2Data& data) {
        // Children of a patch are read by hand instead of with for_each, because a patch mixes
        // several child kinds.
        for_each(section, "Patch", [&](Element& e, pugi::xml_node node) {
            Pmd2Patch patch;
            patch.name = e.text("name");
            patch.description = e.text_or("description", "");
            patch.author = e.text_or("author", "");
            // A patch without a category gets "other", and every category must be a key that
            // patch_category_from_key knows.
            patch.category = e.text_or("category", "other");
            if (!patch_category_from_key(patch.category)) e.fail("has the unknown category '" + patch.category + "'");
            for (pugi::xml_node child : node.children()) {
                // Unlike for_each, the kind is tested only after applies(), so a child belonging
                // to other editions is skipped whatever its name.
                if (child.type() != pugi::node_element || !applies(child)) continue;
                Element c(*this, child);
                std::string kind = child.name();
                if (kind == "Parameter") {
                    add_named(patch.parameters, read_parameter(c, child), c);
                } else if (kind == "Marker") {
                    Pmd2PatchMarker marker;
                    marker.binary = c.text("binary");
                    auto block_name = c.optional_text("block");
                    auto offset = c.optional_text("offset");
                    // Exactly one of block and offset must be given; both or neither fail.
                    if (block_name.has_value() == offset.has_value()) c.fail("needs either a block or an offset");
                    const Pmd2Binary* binary = data.bin_sections.find(marker.binary);
                    // fail never returns, so binary is non-null below.
                    if (!binary) c.fail("names the unknown binary '" + marker.binary + "'");
                    if (block_name) {
                        marker.block = *block_name;
                        const Pmd2BinaryBlock* block = binary->blocks.find(marker.block);
                        if (block) marker.offset = block->offset;  // a missing block fails in the final check
                    } else {
                        marker.offset = c.number<uint32_t>("offset");
                        // An offset marker must leave four bytes inside the binary. Example:
                        // length 0x100 accepts 0xFC and refuses 0xFD.
                        if (marker.offset > binary->length || binary->length - marker.offset < 4) {
                            c.fail("lies outside the binary '" + marker.binary + "'");
                        }
                    }
                    marker.original = c.number<uint32_t>("original");
                    marker.applied = c.number<uint32_t>("applied");
                    if (marker.original == marker.applied) c.fail("cannot tell applied from original");
                    patch.markers.push_back(std::move(marker));
                } else if (kind == "DependsOn") {
                    patch.depends_on.push_back(c.text("name"));
                } else if (kind == "Hunk") {
                    patch.hunks.push_back(read_hunk(c, child, data));
                } else {
                    c.fail("is not allowed in <Patch>");
                }
                // Every child kind ends with finish(), so stray attributes on markers, hunks,
                // parameters and dependencies fail.
                c.finish();
            }
            add_named(data.asm_patches_constants.patches, std::move(patch), e);
        });
    }

    // Binaries are read before the patches, so a hunk on a block takes the block's place and size.
    Pmd2PatchHunk read_hunk(Element& e, pugi::xml_node node, const Pmd2Data& data) {
        // A hunk's offset is not bounded here; check() compares offset and size with the binary
        // once all sections are read.
        Pmd2PatchHunk hunk;
        hunk.binary = e.text("binary");
        // Kept so that check()'s failure for this hunk can name where it stands in the data file.
        hunk.line = static_cast<int>(line_of(node));
        const Pmd2Binary* binary = data.bin_sections.find(hunk.binary);
        if (!binary) e.fail("names the unknown binary '" + hunk.binary + "'");
        auto block_name = e.optional_text("block");
        auto offset = e.optional_text("offset");
        if (block_name.has_value() == offset.has_value()) e.fail("needs either a block or an offset");
        if (block_name) {
            const Pmd2BinaryBlock* block = binary->blocks.find(*block_name);
            if (!block) e.fail("names the unknown block '" + *block_name + "'");
            // A block's length becomes the hunk's size limit. Because fail never returns, block is
            // non-null here.
            hunk.offset = block->offset;
            hunk.max_size = block->length;
        } else {
            hunk.offset = e.number<uint32_t>("offset");
        }
        // An explicit maxsize replaces the limit, even one taken from a block. An offset hunk
        // without maxsize has no limit.
        if (e.optional_text("maxsize")) hunk.max_size = e.number<uint32_t>("maxsize");
        // The assembly source is the element's text.
        hunk.source = node.text().get();
        return hunk;
    }

    // The type must be INTEGER, STRING or SELECT. Since fail never returns, no parameter leaves
    // with an unset type.
    Pmd2PatchParameter read_parameter(Element& e, pugi::xml_node node) {
        Pmd2PatchParameter parameter;
        parameter.name = e.text("name");
        parameter.label = e.text("label");
        std::string type = e.text("type");
        if (type == "INTEGER") {
            parameter.type = Pmd2PatchParameterType::INTEGER;
        } else if (type == "STRING") {
            parameter.type = Pmd2PatchParameterType::STRING;
        } else if (type == "SELECT") {
            parameter.type = Pmd2PatchParameterType::SELECT;
        } else {
            e.fail("has the unknown parameter type '" + type + "'");
        }
        parameter.default_value = e.optional_text("default");
        for_each(node, "Option", [&](Element& o, pugi::xml_node) {
            parameter.options.push_back({o.text("label"), o.text("value")});
        });
        // Options are required exactly for SELECT. Example: an INTEGER with one <Option> fails,
        // and so does a SELECT with none.
        if ((parameter.type == Pmd2PatchParameterType::SELECT) == parameter.options.empty()) {
            e.fail("must have options exactly when its type is SELECT");
        }
        return parameter;
    }

    // Lists may come in any order and repeat; each appends its entries to the script data in file
    // order.
    void read_script_data(pugi::xml_node section, Pmd2ScriptData& script) {
        for (pugi::xml_node list : section.children()) {
            if (list.type() != pugi::node_element || !applies(list)) continue;
            Element(*this, list).finish();
            std::string name = list.name();
            if (name == "GameVariables") {
                for_each(list, "Var", [&](Element& e, pugi::xml_node) {
                    // A braced list evaluates its elements left to right, so attributes are read
                    // in the order written, and the first bad one in that order is the one
                    // reported.
                    script.game_variables.push_back({e.number<uint16_t>("id"), e.text("name"),
                                                     e.number<uint16_t>("type"), e.number<uint16_t>("nbvalues"),
                                                     e.number<uint32_t>("offset"), e.number<uint16_t>("bitshift")});
                });
            } else if (name == "Objects") {
                for_each(list, "Object", [&](Element& e, pugi::xml_node) {
                    script.objects.push_back({e.number<uint16_t>("id"), e.number<uint16_t>("unk1"),
                                              e.number<uint16_t>("unk2"), e.number<uint8_t>("unk3"), e.text("name")});
                });
            } else if (name == "Entities") {
                for_each(list, "Entity", [&](Element& e, pugi::xml_node) {
                    script.level_entities.push_back({e.number<uint16_t>("id"), e.number<uint16_t>("type"),
                                                     e.number<uint16_t>("entid"), e.text("name"),
                                                     e.number<uint16_t>("unk3"), e.number<uint16_t>("unk4")});
                });
            } else if (name == "Levels") {
                for_each(list, "Level", [&](Element& e, pugi::xml_node) {
                    // weather is signed, so negative values parse. mapty must convert through
                    // mapty_enum, or the level fails.
                    Pmd2ScriptLevel level{e.number<uint16_t>("id"),     e.number<uint16_t>("mapty"),
                                          e.number<uint16_t>("nameid"), e.number<uint16_t>("mapid"),
                                          e.number<int16_t>("weather"), e.text("name")};
                    if (!level.mapty_enum()) e.fail("has an unknown map type");
                    script.level_list.push_back(std::move(level));
                });
            } else if (name == "Directions") {
                for_each(list, "Direction", [&](Element& e, pugi::xml_node) {
                    script.directions.push_back(
                        {e.number<uint16_t>("id"), e.number<uint16_t>("ssa_id"), e.text("name")});
                });
            } else if (name == "FaceNames") {
                for_each(list, "Face", [&](Element& e, pugi::xml_node) {
                    script.face_names.push_back({e.number<uint16_t>("id"), e.text("name")});
                });
            } else if (name == "CommonRoutines") {
                for_each(list, "Routine", [&](Element& e, pugi::xml_node) {
                    script.common_routine_info.push_back(
                        {e.number<uint16_t>("id"), e.number<uint16_t>("unk1"), e.text("name")});
                });
            } else if (name == "Bgms") {
                for_each(list, "Bgm", [&](Element& e, pugi::xml_node) {
                    // A Bgm without loops counts as looping.
                    script.bgms.push_back({e.number<uint16_t>("id"), e.text("name"), e.flag_or("loops", true)});
                });
            } else if (name == "OpCodes") {
                for_each(list, "OpCode", [&](Element& e, pugi::xml_node node) {
                    // params is signed, so negative counts parse. Its arguments come from
                    // <Argument> children, in file order.
                    Pmd2ScriptOpCode op{e.number<uint16_t>("id"), e.text("name"), e.number<int16_t>("params"), {}};
                    for_each(node, "Argument", [&](Element& a, pugi::xml_node) {
                        op.arguments.push_back({a.text("type"), a.text("name")});
                    });
                    script.op_codes.push_back(std::move(op));
                });
            } else {
                Element(*this, list).fail("is not a list of <ScriptData>");
            }
        }
    }

    // Categories are keyed by id in a map and start with no items; fill_item_categories fills them
    // for a ROM.
    void read_dungeon_data(pugi::xml_node section, Pmd2DungeonData& dungeon) {
        for (pugi::xml_node list : section.children()) {
            if (list.type() != pugi::node_element || !applies(list)) continue;
            Element(*this, list).finish();
            std::string name = list.name();
            if (name == "ItemCategories") {
                for_each(list, "Category", [&](Element& e, pugi::xml_node) {
                    Pmd2DungeonItemCategory category{e.number<uint16_t>("id"), e.text("name"), {}};
                    // A repeated category id fails instead of replacing the first.
                    if (dungeon.item_categories.contains(category.id)) e.fail("repeats a category id");
                    dungeon.item_categories.emplace(category.id, std::move(category));
                });
            } else if (name == "Items") {
                for_each(list, "Item", [&](Element& e, pugi::xml_node) {
                    dungeon.items.push_back({e.number<uint16_t>("id"), e.text("name")});
                });
            } else if (name == "Dungeons") {
                for_each(list, "Dungeon", [&](Element& e, pugi::xml_node) {
                    dungeon.dungeons.push_back({e.number<uint16_t>("id"), e.text("name")});
                });
            } else {
                Element(*this, list).fail("is not a list of <DungeonData>");
            }
        }
    }

    void read_animation_names(pugi::xml_node section, Pmd2Data& data) {
        // Three levels deep: a sprite holds indices, and each index holds names in file order. A
        // repeated index within a sprite, or a repeated sprite id, fails.
        for_each(section, "Sprite", [&](Element& e, pugi::xml_node node) {
            Pmd2Sprite sprite;
            sprite.id = e.number<uint16_t>("id");
            for_each(node, "Index", [&](Element& i, pugi::xml_node index_node) {
                Pmd2Index index;
                index.id = i.number<uint16_t>("id");
                // <Name> takes no attributes other than editions; its text is the name.
                for_each(index_node, "Name",
                         [&](Element&, pugi::xml_node name) { index.names.emplace_back(name.text().get()); });
                if (sprite.indices.contains(index.id)) i.fail("repeats an animation index");
                sprite.indices.emplace(index.id, std::move(index));
            });
            if (data.animation_names.contains(sprite.id)) e.fail("repeats a sprite id");
            data.animation_names.emplace(sprite.id, std::move(sprite));
        });
    }

    // Symbol kinds mix within <Symbols>, so they are told apart by element name. Binaries named
    // here are only checked against <Binaries> in check().
    void read_symbols(pugi::xml_node section, Pmd2SymbolTables& tables) {
        for (pugi::xml_node node : section.children()) {
            if (node.type() != pugi::node_element) continue;
            if (!applies(node)) continue;
            Element e(*this, node);
            std::string kind = node.name();
            if (kind == "Enum") {
                Pmd2SymbolEnum type;
                type.name = e.text("name");
                type.size = e.number<uint32_t>("size");
                // Enums and equivalents may only be 1, 2 or 4 bytes wide.
                if (type.size != 1 && type.size != 2 && type.size != 4) e.fail("has a size other than 1, 2 or 4");
                for_each(node, "Value", [&](Element& v, pugi::xml_node) {
                    type.values.push_back({v.text("name"), v.number<int64_t>("value")});
                });
                add_named(tables.enums, std::move(type), e);
            } else if (kind == "Struct") {
                Pmd2SymbolStruct type;
                type.name = e.text("name");
                type.size = e.number<uint32_t>("size");
                for_each(node, "Field", [&](Element& f, pugi::xml_node) {
                    Pmd2SymbolStructField field{f.text("name"), f.number<uint32_t>("offset"), f.text("type")};
                    // Only a field's start offset is bounded by the struct size.
                    if (field.offset >= type.size) f.fail("lies outside its struct '" + type.name + "'");
                    type.fields.push_back(std::move(field));
                });
                add_named(tables.structs, std::move(type), e);
            } else if (kind == "Equivalent") {
                Pmd2SymbolEquivalent type{e.text("name"), e.text("enum"), e.number<uint32_t>("size")};
                if (type.size != 1 && type.size != 2 && type.size != 4) e.fail("has a size other than 1, 2 or 4");
                add_named(tables.equivalents, std::move(type), e);
            } else if (kind == "Binary") {
                Pmd2SymbolBinary binary;
                binary.name = e.text("name");
                for_each(node, "Symbol", [&](Element& y, pugi::xml_node) {
                    binary.symbols.push_back(
                        {y.text("name"), y.number<uint32_t>("offset"), y.text_or("type", ""), y.text_or("description", "")});
                });
                add_named(tables.binaries, std::move(binary), e);
            } else {
                e.fail("is not allowed in <Symbols>");
            }
            // finish() runs after the kind's reads and any nested for_each, for every kind.
            e.finish();
        }
    }

    // Rules that span sections.
    void check(const Pmd2Data& data) const {
        // These failures name the edition rather than an element, because they relate records from
        // several places.
        std::string where = "Static data of the edition '" + edition_id + "': ";
        for (std::string_view required : Pmd2BinarySections::REQUIRED) {
            if (!data.bin_sections.contains(required)) {
                throw Error(where + "the binary '" + std::string(required) + "' is missing.");
            }
        }
        for (const Pmd2SymbolBinary& symbols : data.symbols.binaries) {
            const Pmd2Binary* binary = data.bin_sections.find(symbols.name);
            if (!binary) throw Error(where + "symbols are listed for the unknown binary '" + symbols.name + "'.");
            for (const Pmd2Symbol& symbol : symbols.symbols) {
                // A symbol must start inside its binary; an offset equal to the length fails.
                if (symbol.offset >= binary->length) {
                    throw Error(where + "the symbol '" + symbol.name + "' lies outside the binary '" + symbols.name +
                                "'.");
                }
            }
        }
        for (const Pmd2Patch& patch : data.asm_patches_constants.patches) {
            for (const Pmd2PatchMarker& marker : patch.markers) {
                if (marker.block.empty()) continue;  // given by place, checked when read
                const Pmd2Binary* binary = data.bin_sections.find(marker.binary);
                const Pmd2BinaryBlock* block = binary ? binary->blocks.find(marker.block) : nullptr;
                // A marker given by block needs that block to exist and be exactly 4 bytes long;
                // this also catches a block that read_patches could not find.
                if (!block || block->length != 4) {
                    throw Error(where + "a marker of the patch '" + patch.name + "' needs a 4-byte block '" +
                                marker.block + "' in the binary '" + marker.binary + "'.");
                }
            }
            for (const Pmd2PatchHunk& hunk : patch.hunks) {
                // get cannot fail here: read_hunk already refused a hunk whose binary was unknown.
                const Pmd2Binary& binary = data.bin_sections.get(hunk.binary);
                // The size is compared by subtraction to avoid wrap-around. Example: length 0x100,
                // offset 0xF0, max size 0x20 fails. Without a size only the offset is bounded, so
                // an offset equal to the length passes.
                if (hunk.offset > binary.length || (hunk.max_size && *hunk.max_size > binary.length - hunk.offset)) {
                    throw Error(where + "a hunk of the patch '" + patch.name + "' at line " + std::to_string(hunk.line) +
                                " lies outside the binary '" + hunk.binary + "'.");
                }
            }
        }
    }

    // Must stay valid for the Reader's lifetime, since line_of reads it.
    std::string_view xml;
    pugi::xml_document document;
    pugi::xml_node root;
    std::vector<Edition> edition_list;  // in file order
    std::string edition_id;             // the edition being read
};

// Messages take the form "Static data: <Block> at line N lies outside its binary '…'."
void Element::fail(const std::string& what) const {
    throw Error("Static data: <" + std::string(node.name()) + "> at line " + std::to_string(reader.line_of(node)) +
                " " + what + ".");
}

}  // namespace

// Parses on every call with no caching; the Reader lives until read returns, so xml only needs to
// outlive this call.
std::shared_ptr<Pmd2Data> read_orvik_config(std::string_view xml, std::string_view game_code) {
    return Reader(xml).read(game_code);
}

std::shared_ptr<Pmd2Data> get_orvik_config_for_game_code(std::string_view game_code) {
    // The shipped file is parsed once per edition; callers get copies, which they may change.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const Pmd2Data>, std::less<>> parsed;
    std::shared_ptr<const Pmd2Data> data;
    {
        // The lock is held across parsing, so concurrent first requests for a code parse it once.
        std::lock_guard lock(mutex);
        auto it = parsed.find(game_code);
        if (it == parsed.end()) {
            // read_orvik_config runs before emplace, so a throw leaves nothing cached and a later
            // call parses again.
            it = parsed.emplace(std::string(game_code), read_orvik_config(pmd2_data_xml(), game_code)).first;
        }
        data = it->second;
    }
    // The copy is made after the lock is released; cached entries are never changed once inserted,
    // so no writer touches what is copied.
    return std::make_shared<Pmd2Data>(*data);
}

namespace {

// Each dungeon item category lists the items whose data names it, in ascending id. Item data that
// does not parse leaves the lists empty: it must not keep the ROM from opening, and the item
// editor reports it when it opens the file.
void fill_item_categories(Pmd2Data& data, const nds::Rom& rom) {
    // Without the item file the lists stay as they are: empty in data just read from the file.
    if (!rom.file_exists(ITEM_P_PATH)) return;
    std::shared_ptr<ItemP> items;
    try {
        items = FileType::ITEM_P.deserialize(rom.file_view(ITEM_P_PATH));
    } catch (const FormatError&) {
        return;
    }
    // Lists are cleared only after the item data parsed, so a parse failure leaves them untouched
    // and a repeated call does not add items twice.
    for (auto& [id, category] : data.dungeon_data.item_categories) category.items.clear();
    // An item's id is its index in item_list. Items whose category is not in the table are
    // skipped.
    for (size_t item_id = 0; item_id < items->item_list.size(); ++item_id) {
        const auto category = data.dungeon_data.item_categories.find(items->item_list[item_id].category);
        if (category != data.dungeon_data.item_categories.end()) {
            category->second.items.push_back(static_cast<uint16_t>(item_id));
        }
    }
}

}  // namespace

std::shared_ptr<Pmd2Data> get_orvik_config_for_rom(const nds::Rom& rom) {
    // Always a fresh copy, so filling it below never touches the cache.
    auto data = get_orvik_config_for_game_code(rom.id_code());
    fill_item_categories(*data, rom);
    // Animation names the editor recorded in the ROM replace the data file's for their sprites.
    // A configuration that does not parse leaves the data file's names: it must not keep the ROM
    // from opening, and the sprite module reports it when it next records names.
    std::shared_ptr<Sprconf> recorded;
    try {
        recorded = FileType::SPRCONF.load(rom);
    } catch (const FormatError&) {
        return data;
    }
    // insert_or_assign replaces a sprite's whole entry, indices and names alike, with the recorded
    // one.
    for (const auto& [id, sprite] : recorded->sprites) data->animation_names.insert_or_assign(id, sprite);
    return data;
}

std::vector<std::string> supported_game_codes() {
    // Parses the whole shipped file on every call, which also checks its root and format version,
    // but reads only the edition list.
    Reader reader(pmd2_data_xml());
    std::vector<std::string> codes;
    // Codes come out in the order the data file lists its editions.
    for (const auto& edition : reader.editions()) codes.push_back(edition.game_code);
    return codes;
}

}  // namespace lanternox_files
