/*
 * Converts a scene to and from an XML element tree through pugixml. `ssa_to_xml` writes triggers
 * as <Event> elements and each layer as a <Sector> holding <Actor>, <Object>, <Performer> and
 * <Trigger> elements, with positions stored as attributes by `put_pos`. `ssa_xml_import` reads the
 * same structure into a local `Ssa`, checking each attribute through `number` and each required
 * element through `child`. It moves the lists into the target only after everything has parsed, so
 * any `FormatError` leaves the target as it was. `prettify` turns an element into indented text
 * with an XML declaration.
 */
#include "lanternox_files/ssa/ssa_xml.h"

#include <charconv>
#include <limits>
#include <sstream>

#include "base/error.h"

namespace lanternox_files {

namespace {

constexpr const char* SSA_XML_KIND = "SSA XML";

[[noreturn]] void fail(const pugi::xml_node& node, const std::string& what) {
    // The element's name prefixes the message, for example "<Actor> lacks the attribute kind".
    throw lxbase::FormatError(SSA_XML_KIND, std::string("<") + node.name() + "> " + what);
}

// Parses into `long long` first so that range can be checked against `T`. For example, "-1" passes
// for `int16_t` but fails for `uint16_t`, and "70000" fails for both.
template <typename T>
T number(const pugi::xml_node& node, const char* name) {
    pugi::xml_attribute attr = node.attribute(name);
    if (!attr) fail(node, std::string("lacks the attribute ") + name);
    std::string_view text = attr.value();
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // `from_chars` accepts no leading whitespace or '+', so " 5", "+5" and "5x" are all rejected.
    // A value beyond `long long` also lands here, because `ec` is then set.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        fail(node, std::string("attribute ") + name + " is not a whole number: \"" + std::string(text) + "\"");
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        fail(node, std::string("attribute ") + name + " is out of range: " + std::string(text));
    return static_cast<T>(value);
}

void put_pos(pugi::xml_node node, const SsaPosition& pos) {
    node.append_attribute("x").set_value(pos.x_relative);
    node.append_attribute("y").set_value(pos.y_relative);
    node.append_attribute("x_offset").set_value(pos.x_offset);
    node.append_attribute("y_offset").set_value(pos.y_offset);
    // The attribute is written only when a direction exists, which matches how `get_pos` reads it
    // only for non-trigger entities.
    if (pos.direction) node.append_attribute("direction").set_value(pos.direction->ssa_id);
}

SsaPosition get_pos(const pugi::xml_node& node, const Pmd2ScriptData* sd, bool with_direction) {
    std::optional<uint16_t> direction;
    // For entities other than trigger areas, a missing "direction" attribute is an error rather
    // than giving a position without direction.
    if (with_direction) direction = number<uint16_t>(node, "direction");
    return SsaPosition(sd, number<uint16_t>(node, "x"), number<uint16_t>(node, "y"), number<uint16_t>(node, "x_offset"),
                       number<uint16_t>(node, "y_offset"), direction);
}

pugi::xml_node child(const pugi::xml_node& node, const char* name) {
    // Takes the first child element with that name, so a second <Events> or <Sectors> is ignored.
    pugi::xml_node found = node.child(name);
    if (!found) fail(node, std::string("lacks the element <") + name + ">");
    return found;
}

}  // namespace

pugi::xml_node ssa_to_xml(const Ssa& ssa, pugi::xml_node parent) {
    pugi::xml_node scene = parent.append_child("Scene");
    pugi::xml_node events = scene.append_child("Events");
    for (const auto& t : ssa.triggers) {
        pugi::xml_node e = events.append_child("Event");
        // Attributes are read back by name, so their order here does not need to match the binary
        // field order.
        e.append_attribute("coroutine").set_value(t->coroutine.id);
        e.append_attribute("script").set_value(t->script_id);
        e.append_attribute("unk2").set_value(t->unk2);
        e.append_attribute("unk3").set_value(t->unk3);
    }
    pugi::xml_node sectors = scene.append_child("Sectors");
    for (const auto& layer : ssa.layer_list) {
        pugi::xml_node s = sectors.append_child("Sector");
        for (const auto& a : layer->actors) {
            pugi::xml_node n = s.append_child("Actor");
            n.append_attribute("kind").set_value(a->actor.id);
            put_pos(n, a->pos);
            n.append_attribute("script").set_value(a->script_id);
            n.append_attribute("unk_e").set_value(a->unk_e);
        }
        for (const auto& o : layer->objects) {
            pugi::xml_node n = s.append_child("Object");
            n.append_attribute("kind").set_value(o->object.id);
            n.append_attribute("width").set_value(o->hitbox_w);
            n.append_attribute("height").set_value(o->hitbox_h);
            put_pos(n, o->pos);
            n.append_attribute("script").set_value(o->script_id);
            n.append_attribute("unk_12").set_value(o->unk_12);
        }
        for (const auto& p : layer->performers) {
            pugi::xml_node n = s.append_child("Performer");
            n.append_attribute("type").set_value(p->type);
            n.append_attribute("width").set_value(p->hitbox_w);
            n.append_attribute("height").set_value(p->hitbox_h);
            put_pos(n, p->pos);
            n.append_attribute("unk_10").set_value(p->unk_10);
            n.append_attribute("unk_12").set_value(p->unk_12);
        }
        for (const auto& e : layer->events) {
            pugi::xml_node n = s.append_child("Trigger");
            n.append_attribute("width").set_value(e->trigger_width);
            n.append_attribute("height").set_value(e->trigger_height);
            n.append_attribute("event").set_value(e->trigger_id);
            n.append_attribute("unk2").set_value(e->unk2);
            put_pos(n, e->pos);
            n.append_attribute("unk_e").set_value(e->unk_e);
        }
    }
    return scene;
}

void ssa_xml_import(const pugi::xml_node& xml, Ssa& model, const Pmd2ScriptData* sd) {
    // Checked before anything else so that a wrong document fails with a clear message.
    if (std::string_view(xml.name()) != "Scene")
        throw lxbase::FormatError(SSA_XML_KIND, "the root element is not <Scene>");
    // All parsing goes into this local scene, and `model` is touched only at the end.
    Ssa fresh;
    for (const pugi::xml_node& e : child(xml, "Events").children()) {
        // Skips text, comments and other non-element nodes, so whitespace between elements is
        // harmless.
        if (e.type() != pugi::node_element) continue;
        if (std::string_view(e.name()) != "Event") fail(e, "is not an event");
        // The order in which C++ evaluates these arguments is unspecified. When several attributes
        // are bad, which one is reported first is not fixed.
        fresh.triggers.push_back(std::make_shared<SsaTrigger>(sd, number<uint16_t>(e, "coroutine"),
                                                              number<uint16_t>(e, "unk2"), number<uint16_t>(e, "unk3"),
                                                              number<int16_t>(e, "script")));
    }
    for (const pugi::xml_node& s : child(xml, "Sectors").children()) {
        if (s.type() != pugi::node_element) continue;
        if (std::string_view(s.name()) != "Sector") fail(s, "is not a sector");
        auto layer = std::make_shared<SsaLayer>();
        for (const pugi::xml_node& n : s.children()) {
            if (n.type() != pugi::node_element) continue;
            std::string_view kind = n.name();
            // Elements of the four kinds may be interleaved in a sector. Each goes to its own
            // list, and the relative order within each kind is kept.
            if (kind == "Actor") {
                layer->actors.push_back(std::make_shared<SsaActor>(sd, number<uint16_t>(n, "kind"), get_pos(n, sd, true),
                                                                   number<int16_t>(n, "script"),
                                                                   number<int16_t>(n, "unk_e")));
            } else if (kind == "Object") {
                layer->objects.push_back(std::make_shared<SsaObject>(
                    sd, number<uint16_t>(n, "kind"), number<int16_t>(n, "width"), number<int16_t>(n, "height"),
                    get_pos(n, sd, true), number<int16_t>(n, "script"), number<int16_t>(n, "unk_12")));
            } else if (kind == "Performer") {
                layer->performers.push_back(std::make_shared<SsaPerformer>(
                    number<uint16_t>(n, "type"), number<int16_t>(n, "width"), number<int16_t>(n, "height"),
                    get_pos(n, sd, true), number<int16_t>(n, "unk_10"), number<int16_t>(n, "unk_12")));
            } else if (kind == "Trigger") {
                layer->events.push_back(std::make_shared<SsaEvent>(
                    number<uint16_t>(n, "width"), number<uint16_t>(n, "height"), number<uint16_t>(n, "event"),
                    number<uint16_t>(n, "unk2"), get_pos(n, sd, false), number<uint16_t>(n, "unk_e")));
            } else {
                fail(n, "is not an actor, object, performer or trigger area");
            }
        }
        fresh.layer_list.push_back(std::move(layer));
    }
    // Same limits as the u16 sector and event counts of the binary file.
    if (fresh.layer_list.size() > std::numeric_limits<uint16_t>::max() ||
        fresh.triggers.size() > std::numeric_limits<uint16_t>::max())
        throw lxbase::FormatError(SSA_XML_KIND, "too many sectors or events");
    // Only the two lists are replaced, after every element has parsed.
    model.layer_list = std::move(fresh.layer_list);
    model.triggers = std::move(fresh.triggers);
}

namespace ssa_xml {

std::string prettify(const pugi::xml_node& node) {
    pugi::xml_document doc;
    // The declaration is added before the copied element so that it heads the output.
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version").set_value("1.0");
    decl.append_attribute("encoding").set_value("utf-8");
    doc.append_copy(node);
    std::ostringstream out;
    // Two-space indentation with UTF-8 output.
    doc.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
    return out.str();
}

}  // namespace ssa_xml

}  // namespace lanternox_files
