// Portraits: FONT/kaomado.kao with an index for every monster data entry but the placeholder.
// Faces are drawn procedurally: a round head in the monster's colour whose eyes and mouth change
// with the face. Index 24 has every slot; most first forms have a neutral face and a few others;
// some second forms have portraits of their own, most have none (editors then show the first
// form's).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/kao/kao_handler.h"

namespace lanternox_demo {

namespace {

using lanternox_files::KAO_IMG_DIM;
using lximage::Rgba;

constexpr size_t NUM_ENTITIES = 600;
constexpr size_t MAX_POSSIBLE = 554;
constexpr size_t EXPANDED_ENTRIES = 2048;
constexpr size_t SMALL_FIRST_FORMS = 40;
// The portrait index whose every slot is drawn.
constexpr size_t FULL_INDEX = 24;

// Palette indices of a portrait.
enum : uint8_t { BACK, BACK_DARK, HEAD, HEAD_DARK, HEAD_LIGHT, EYE_WHITE, EYE, MOUTH, CHEEK, TEAR, MARK };

Rgba shade(Rgba c, double f) {
    auto ch = [f](uint8_t v) { return static_cast<uint8_t>(std::clamp(v * f, 0.0, 255.0)); };
    return {ch(c.r), ch(c.g), ch(c.b), 255};
}

std::vector<Rgba> palette_for(size_t monster) {
    const Rgba head{static_cast<uint8_t>(90 + monster * 37 % 160), static_cast<uint8_t>(70 + monster * 61 % 170),
                    static_cast<uint8_t>(60 + monster * 89 % 180), 255};
    const Rgba back{static_cast<uint8_t>(200 - monster * 13 % 60), static_cast<uint8_t>(215 - monster * 7 % 50),
                    static_cast<uint8_t>(235 - monster * 11 % 40), 255};
    return {back,          shade(back, 0.85), head, shade(head, 0.65), shade(head, 1.25), {250, 250, 250, 255},
            {30, 30, 40, 255}, {120, 30, 40, 255}, {240, 140, 150, 255}, {90, 160, 255, 255}, {255, 220, 60, 255}};
}

// Face k of monster `monster`, mirrored for the flipped slot.
lximage::Image draw_face(size_t monster, int face, bool flipped) {
    auto image = lximage::Image::new_indexed(KAO_IMG_DIM, KAO_IMG_DIM, palette_for(monster), BACK);
    auto put = [&](int x, int y, uint8_t colour) {
        if (x < 0 || y < 0 || x >= KAO_IMG_DIM || y >= KAO_IMG_DIM) return;
        image.set_index(flipped ? KAO_IMG_DIM - 1 - x : x, y, colour);
    };
    for (int y = 0; y < KAO_IMG_DIM; ++y) {
        for (int x = 0; x < KAO_IMG_DIM; ++x) {
            if ((x + y) % 8 == 0) put(x, y, BACK_DARK);
            const double dx = x - 19.5, dy = y - 22.0;
            const double d = std::sqrt(dx * dx + dy * dy * 1.1);
            if (d < 15) put(x, y, d > 13.5 ? HEAD_DARK : (dx < -4 && dy < -5) ? HEAD_LIGHT : HEAD);
        }
    }
    // Ears or horns, by monster.
    for (int i = 0; i < 6; ++i) {
        const int w = monster % 2 ? 3 - i / 2 : 1;
        for (int j = -w; j <= w; ++j) {
            put(9 + j + (monster % 3 == 0 ? -i / 2 : 0), 9 - i, HEAD_DARK);
            put(30 + j + (monster % 3 == 0 ? i / 2 : 0), 9 - i, HEAD_DARK);
        }
    }
    // Eyes: open, shut, wide or crossed, by face.
    for (int side : {13, 26}) {
        switch (face % 4) {
            case 0:
                for (int y = 17; y < 22; ++y)
                    for (int x = side - 1; x <= side + 1; ++x) put(x, y, EYE);
                put(side, 18, EYE_WHITE);
                break;
            case 1:
                for (int x = side - 2; x <= side + 2; ++x) put(x, 20 - (std::abs(x - side) == 2 ? 0 : 1), EYE);
                break;
            case 2:
                for (int y = 16; y < 23; ++y)
                    for (int x = side - 2; x <= side + 2; ++x) put(x, y, EYE_WHITE);
                for (int y = 18; y < 21; ++y) put(side, y, EYE);
                break;
            default:
                for (int i = -2; i <= 2; ++i) {
                    put(side + i, 19 + i, EYE);
                    put(side + i, 19 - i, EYE);
                }
        }
    }
    // Mouth: smile, frown, open or flat, by face; blush, tears or a mark for some.
    for (int x = 15; x <= 24; ++x) {
        const int bend = (x - 19) * (x - 20) / 10;
        switch (face / 4 % 4) {
            case 0: put(x, 29 + 2 - bend, MOUTH); break;
            case 1: put(x, 29 + bend, MOUTH); break;
            case 2:
                if (x > 16 && x < 23)
                    for (int y = 27; y < 32; ++y) put(x, y, MOUTH);
                break;
            default: put(x, 29, MOUTH);
        }
    }
    if (face % 5 == 1) {
        for (int x : {8, 9, 10, 29, 30, 31}) put(x, 25, CHEEK);
    }
    if (face == 3 || face == 6 || face == 8) {
        for (int y = 22; y < 30; ++y) put(26 + (y % 2), y, TEAR);
    }
    if (face >= 14) {
        for (int i = 0; i < 3; ++i) put(33 + i, 4 + i, MARK);
    }
    return image;
}

}  // namespace

void add_portrait_content(DemoContext& context) {
    const DemoOptions& options = context.options;
    const size_t md_entries = options.expanded ? EXPANDED_ENTRIES : NUM_ENTITIES + MAX_POSSIBLE;
    lanternox_files::Kao kao(md_entries - 1);
    const size_t first_forms = options.expanded ? EXPANDED_ENTRIES / 2 : options.small ? SMALL_FIRST_FORMS : NUM_ENTITIES;
    const size_t second_offset = options.expanded ? EXPANDED_ENTRIES / 2 : NUM_ENTITIES;

    for (int slot = 0; slot < lanternox_files::KAO_SUBENTRIES; ++slot) {
        kao.set_from_img(FULL_INDEX, slot, draw_face(FULL_INDEX + 1, slot / 2, slot % 2 == 1));
    }
    for (size_t md = 1; md < first_forms; ++md) {
        const size_t index = md - 1;
        if (index == FULL_INDEX || md % 10 == 7) continue;  // a few monsters have no portraits at all
        kao.set_from_img(static_cast<int64_t>(index), 0, draw_face(md, 0, false));
        for (int face = 1 + static_cast<int>(md % 3); face < 20; face += 4 + static_cast<int>(md % 5)) {
            kao.set_from_img(static_cast<int64_t>(index), face * 2, draw_face(md, face, false));
            if (md % 4 == 1) kao.set_from_img(static_cast<int64_t>(index), face * 2 + 1, draw_face(md, face, true));
        }
        // Some second forms have their own portraits; the rest show the first form's.
        const size_t second = second_offset + md;
        if (md % 6 == 2 && second < md_entries) {
            kao.set_from_img(static_cast<int64_t>(second - 1), 0, draw_face(md + 300, 0, false));
            kao.set_from_img(static_cast<int64_t>(second - 1), 2, draw_face(md + 300, 1, false));
        }
    }

    nds::Rom& rom = context.rom;
    if (!rom.folder_exists("FONT")) rom.create_folder("FONT");
    rom.create_file(lanternox_files::PORTRAIT_FILE_PATH, lanternox_files::FileType::KAO.serialize(kao));
}

}  // namespace lanternox_demo
