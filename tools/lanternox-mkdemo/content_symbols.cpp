// Values of the data symbols the symbols editor lists, written as texts through the same value
// accessors the editor uses, so the demo holds readable values instead of filler.
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/symbols/rw_symbol.h"

namespace lanternox_demo {

namespace {

using namespace lanternox_files;

// Each set call reads a whole binary, rewrites one symbol's bytes through its RWSymbol accessor
// and stores the binary back. Later calls therefore see the edits of earlier ones.
class SymbolWriter {
public:
    SymbolWriter(nds::Rom& rom, const Pmd2Data& data) : demo_rom(rom), static_data(data) {}

    // Writes the values of a symbol's simple values in layout order: the symbol itself, or the
    // elements of an array (flat), or the fields of a struct (in name order), recursively.
    void set(const std::string& binary, const std::string& name, const std::vector<std::string>& values) {
        // find throws Error for an unknown name, so symbol is never null here.
        const Pmd2Symbol* symbol = find(binary, name);
        std::vector<uint8_t> bytes = read(binary);
        auto rw = RWSymbol::from_symbol(*symbol, static_data.symbols, static_cast<uint32_t>(bytes.size()));
        // next counts the values used across the recursion. Extra values are ignored, and when
        // values run out the remaining bytes keep what they held.
        size_t next = 0;
        write(*rw, bytes, values, next);
        store(binary, std::move(bytes));
    }

private:
    // Descends depth first; a node that is neither simple, array nor struct is skipped and uses no
    // value.
    static void write(const RWSymbol& rw, std::vector<uint8_t>& bytes, const std::vector<std::string>& values,
                      size_t& next) {
        if (const auto* simple = dynamic_cast<const RWSimpleSymbol*>(&rw)) {
            if (next < values.size()) simple->get_rw_value().write_str(bytes, values[next++]);
        } else if (const auto* array = dynamic_cast<const RWArraySymbol*>(&rw)) {
            for (const auto& element : array->elements) write(*element, bytes, values, next);
        } else if (const auto* fields = dynamic_cast<const RWStructSymbol*>(&rw)) {
            for (const auto& [field, symbol] : fields->fields) write(*symbol, bytes, values, next);
        }
    }

    // Linear search of the binary's symbols; the first symbol with the name wins.
    const Pmd2Symbol* find(const std::string& binary, const std::string& name) const {
        for (const auto& symbol : static_data.symbols.binaries.get(binary).symbols) {
            if (symbol.name == name) return &symbol;
        }
        throw Error("The demo writes the unknown symbol " + name + ".");
    }
    // Returns the bytes by value, so the edits go to this vector until store puts it back.
    std::vector<uint8_t> read(const std::string& binary) const {
        if (binary == "arm9") return demo_rom.arm9();
        return demo_rom.overlay(overlay_id(binary)).data;
    }
    void store(const std::string& binary, std::vector<uint8_t> bytes) {
        if (binary == "arm9") {
            demo_rom.set_arm9(std::move(bytes));
        } else {
            demo_rom.set_overlay(overlay_id(binary), std::move(bytes));
        }
    }
    // Parses the digits after "overlay", so "overlay29" gives 29; every name other than "arm9" is
    // expected in this form.
    static uint32_t overlay_id(const std::string& binary) {
        return static_cast<uint32_t>(std::stoul(binary.substr(std::string("overlay").size())));
    }

    nds::Rom& demo_rom;
    const Pmd2Data& static_data;
};

}  // namespace

void add_symbol_content(DemoContext& context) {
    auto data = get_orvik_config_for_game_code(DEMO_GAME_CODE);
    SymbolWriter writer(context.rom, *data);
    writer.set("arm9", "SHOW_INTRO_MOVIE", {"0"});
    writer.set("arm9", "DEFAULT_TEXT_SPEED", {"2"});
    writer.set("arm9", "START_FLOOR_ADJUSTMENT", {"-3"});
    writer.set("arm9", "MONEY_CARRY_LIMIT", {"99999"});
    writer.set("arm9", "TITLE_SCREEN_TEXT_PTR", {"0x02001000"});
    writer.set("arm9", "STARTER_TYPE", {"3"});
    writer.set("arm9", "STARTER_MONSTER", {"4"});
    writer.set("arm9", "TITLE_MUSIC", {"1"});
    writer.set("arm9", "FIRST_DUNGEON", {"1"});
    writer.set("arm9", "TUTORIAL_MOVE", {"7"});
    writer.set("arm9", "SECRET_ITEM", {"9999"});  // past the end of the item list
    writer.set("arm9", "DEFAULT_WEATHER", {"4"});
    writer.set("arm9", "MENU_START_ACTION", {"2"});
    writer.set("arm9", "STARTER_ITEM_LIST", {"1", "2", "3", "4", "5", "6", "7", "8"});
    writer.set("arm9", "TYPE_DAMAGE_GRID", {"10", "-20", "30", "-40", "50", "-60"});
    // Fields in name order: chance, then min_level.
    writer.set("arm9", "RESCUE_SPAWN_WEIGHTS", {"250", "5", "500", "10", "750", "15"});
    writer.set("arm9", "FRAME_COUNTER", {"0"});
    // MOV r0, #imm instructions in overlay 10; only their immediates are edited.
    auto instructions = [&](const std::string& name, uint32_t count) {
        const uint32_t offset = [&] {
            for (const auto& symbol : data->symbols.binaries.get("overlay10").symbols) {
                if (symbol.name == name) return symbol.offset;
            }
            throw Error("The demo writes the unknown symbol " + name + ".");
        }();
        std::vector<uint8_t> bytes = context.rom.overlay(10).data;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t mov_r0 = 0xe3a00000;
            // Byte b takes bits 8b to 8b + 7, lowest first (little-endian); at throws if the run
            // passes the end of the overlay.
            for (uint32_t b = 0; b < 4; ++b) bytes.at(offset + 4 * i + b) = static_cast<uint8_t>(mov_r0 >> (8 * b));
        }
        context.rom.set_overlay(10, std::move(bytes));
    };
    // The instruction words go in first; the set calls below read overlay 10 back with them in
    // place.
    instructions("HEAL_AMOUNT_IMMEDIATE", 1);
    instructions("TRAP_DAMAGE_IMMEDIATES", 3);
    writer.set("overlay10", "HEAL_AMOUNT_IMMEDIATE", {"50"});
    writer.set("overlay10", "TRAP_DAMAGE_IMMEDIATES", {"5", "1024", "255"});
    writer.set("overlay10", "TRAP_TYPE_MATCHUP", {"2"});
    writer.set("overlay10", "KECLEON_ITEM_LIST", {"10", "11", "12", "13"});
    writer.set("overlay11", "GROUND_START_MUSIC", {"2"});
    writer.set("overlay11", "PARTNER_TYPE", {"5"});
    writer.set("overlay11", "SCENE_TERRAIN", {"1"});
    writer.set("overlay29", "BELLY_BASE_MAX", {"100"});
    writer.set("overlay29", "BOSS_MONSTER", {"25"});
    // 6000 pairs of values, (i * 37) mod 1000 and 1 + i mod 99: i = 30 gives 110 and 31. write
    // ignores any values beyond the elements the table holds.
    std::vector<std::string> spawns;
    for (int i = 0; i < 6000; ++i) {
        spawns.push_back(std::to_string((i * 37) % 1000));
        spawns.push_back(std::to_string(1 + i % 99));
    }
    writer.set("overlay29", "FLOOR_SPAWN_TABLE", spawns);
}

}  // namespace lanternox_demo
