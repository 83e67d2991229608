// Monsters and their sprites: the monster data file, the three monster sprite packs, the ground
// object sprites and the trap and item icons of DUNGEON/dungeon.bin. Sprites are small creatures
// drawn procedurally: body, ears or horns, tail, eyes and feet, coloured by their sprite id.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/bin_pack/bin_pack_handler.h"
#include "lanternox_files/common_at/common_at_handler.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_handler.h"
#include "lanternox_files/dungeon_bin/img_icons_handler.h"
#include "lanternox_files/md/gender.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/md/shadow_size.h"
#include "lanternox_files/wan/wan_chara_handler.h"
#include "lanternox_files/wan/wan_handler.h"

namespace lanternox_demo {

namespace {

using lanternox_files::Wan;
using lximage::Rgba;

// Monster sprites of the full variant, at the scale of the game; the small one keeps tests fast.
constexpr size_t FULL_SPRITES = 600;
constexpr size_t SMALL_SPRITES = 24;
// Monster data: 600 first forms, and second forms for every monster the game can use.
constexpr size_t NUM_ENTITIES = 600;
// Second forms in the plain list: bases 0..553 each get one at entry 600 + base, so the list has
// 600 + 554 = 1154 entries.
constexpr size_t MAX_POSSIBLE = 554;
// Size of the expanded list; its upper half, from entry 1024, holds the second forms of bases
// 0..1023.
constexpr size_t EXPANDED_ENTRIES = 2048;
// The deliberately faulty entries: a negative sprite index, and one just past the pack.
constexpr size_t NEGATIVE_SPRITE_ENTRY = 553;
// Both faulty entries lie below 600, so they are first forms in either list; entry 552 gets
// sprite_count itself, one past the last valid index sprite_count - 1.
constexpr size_t PAST_PACK_SPRITE_ENTRY = 552;
// Trap shapes repeat every six icons and colours every five, so icons 0..29 cover every shape and
// colour pair once and 30..33 repeat the pairs of 0..3 at a larger radius.
constexpr size_t TRAP_ICONS = 34;
constexpr size_t ITEM_ICONS = 64;
constexpr size_t ITEM_PALETTES = 16;

// A tiny hash-based random source: sprite id N looks the same in every variant.
struct Dice {
    uint32_t state;
    // The seed is mixed by a multiply and add, and one value is drawn and dropped before use; the
    // same seed always yields the same sequence.
    explicit Dice(uint32_t seed) : state(seed * 2654435761u + 0x9e3779b9u) { next(); }
    // Shifts and xors the 32-bit state in place; each call advances it, so the order of draws
    // decides every later value.
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Inclusive on both ends: range(8, 12) takes next() % 5 and yields 8..12. Needs hi >= lo.
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo + 1)); }
};

// Converts a hue in degrees and a saturation and value in 0..1 to an opaque colour; the hue is
// wrapped first, so 420 acts as 60 and -30 as 330.
Rgba hsv(double hue, double sat, double val) {
    hue = std::fmod(hue, 360.0);
    if (hue < 0) hue += 360.0;
    // c is the chroma and x the middle channel before m lifts all three; for hsv(0, 1, 1): c = 1,
    // x = 0, m = 0, giving (255, 0, 0).
    double c = val * sat, x = c * (1 - std::fabs(std::fmod(hue / 60.0, 2.0) - 1)), m = val - c;
    double r = 0, g = 0, b = 0;
    // The 60-degree sector picks which channels take c and x; after wrapping the hue is below 360,
    // so the default only covers sector 5.
    switch (static_cast<int>(hue / 60.0)) {
        case 0:
            r = c, g = x;
            break;
        case 1:
            r = x, g = c;
            break;
        case 2:
            g = c, b = x;
            break;
        case 3:
            g = x, b = c;
            break;
        case 4:
            r = x, b = c;
            break;
        default:
            r = c, b = x;
            break;
    }
    auto channel = [&](double v) { return static_cast<uint8_t>(std::lround((v + m) * 255)); };
    return {channel(r), channel(g), channel(b), 255};
}

// Colour indices on a small canvas.
struct Canvas {
    int w, h;
    std::vector<uint8_t> px;
    // Pixels start at 0, the index every palette here treats as transparent.
    Canvas(int width, int height) : w(width), h(height), px(static_cast<size_t>(width * height), 0) {}
    // Writes outside the canvas are dropped, so shapes may run past the edge without checks by the
    // caller.
    void set(int x, int y, uint8_t v) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y * w + x)] = v;
    }
    uint8_t get(int x, int y) const {
        return (x >= 0 && y >= 0 && x < w && y < h) ? px[static_cast<size_t>(y * w + x)] : 0;
    }
    // Fills each pixel whose centre (x + 0.5, y + 0.5) lies inside the ellipse; the colour
    // callback receives the normalised offsets dx and dy, each within -1..1 at covered pixels,
    // which callers use for shading. Later calls paint over earlier ones.
    template <typename F>
    void ellipse(double cx, double cy, double rx, double ry, F colour) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                if (dx * dx + dy * dy <= 1.0) set(x, y, colour(x, y, dx, dy));
            }
        }
    }
    void fill_ellipse(double cx, double cy, double rx, double ry, uint8_t v) {
        ellipse(cx, cy, rx, ry, [v](int, int, double, double) { return v; });
    }
    // Draws a one-pixel outline of `v` around every non-transparent pixel.
    void outline(uint8_t v) {
        // The copy keeps outline pixels just written from counting as filled, so the ring stays
        // one pixel wide instead of spreading across the row.
        std::vector<uint8_t> copy = px;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (copy[static_cast<size_t>(y * w + x)] != 0) continue;
                bool edge = false;
                // Four-neighbour test only: a pixel touching a shape only at a corner is not
                // outlined, and neighbours off the canvas are skipped.
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < w && ny < h && copy[static_cast<size_t>(ny * w + nx)] != 0)
                        edge = true;
                }
                if (edge) set(x, y, v);
            }
        }
    }
    // Copies width, height and the index buffer; width and height must fit in 16 bits.
    lanternox_files::WanImage to_wan_image() const { return {static_cast<uint16_t>(w), static_cast<uint16_t>(h), px}; }
};

// Sprite palette indices.
enum : uint8_t {
    // Index 0 is left out: it stays transparent in every palette built below.
    OUTLINE = 1,
    BODY = 2,
    LIGHT = 3,
    SHADE = 4,
    BELLY = 5,
    EYE = 6,
    PUPIL = 7,
    ACCENT = 8,
    ACCENT_DARK = 9,
    FEET = 10,
    CHEEK = 11
};

std::vector<Rgba> creature_palette(Dice& dice, size_t sprite_id) {
    // Hue steps 47 degrees per sprite id, modulo 360: id 3 gets 141 and id 8 gets 16.
    double hue = static_cast<double>((sprite_id * 47) % 360);
    double sat = 0.45 + dice.range(0, 30) / 100.0;
    // The accent sits 150 or 40 degrees past the body hue, e.g. 141 + 150 = 291 for id 3; hsv
    // wraps anything past 360.
    double accent = hue + (dice.next() % 2 ? 150 : 40);
    std::vector<Rgba> p(16, Rgba{0, 0, 0, 255});
    p[0] = {0, 128, 128, 255};  // transparent; the colour is never shown
    p[OUTLINE] = hsv(hue, sat, 0.22);
    p[BODY] = hsv(hue, sat, 0.78);
    p[LIGHT] = hsv(hue, sat * 0.6, 0.95);
    p[SHADE] = hsv(hue, sat, 0.55);
    p[BELLY] = hsv(hue + 20, sat * 0.25, 0.97);
    p[EYE] = {250, 250, 250, 255};
    p[PUPIL] = {24, 20, 32, 255};
    p[ACCENT] = hsv(accent, 0.7, 0.85);
    p[ACCENT_DARK] = hsv(accent, 0.75, 0.55);
    p[FEET] = hsv(hue, sat, 0.42);
    p[CHEEK] = {240, 120, 130, 255};
    // Indices 12..15 step a further 90 degrees each, so 12 is a quarter turn from the body hue and
    // 15 a full turn, back on it.
    for (size_t i = 12; i < 16; ++i) p[i] = hsv(hue + 90.0 * static_cast<double>(i - 11), 0.5, 0.8);
    return p;
}

// Facing of the eight directions (animations 0..7): down, down-right, right, up-right, up,
// up-left, left, down-left; y grows downwards.
constexpr std::array<std::pair<int, int>, 8> FACING = {
    {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}}};

// Body radii and ear and tail styles; make_monster_sprite derives all four from the sprite id.
struct CreatureShape {
    double rx, ry;
    int ears;  // 0 pointy, 1 round, 2 horn, 3 antennae
    int tail;  // 0 blob, 1 spike, 2 curl
};

// The body seen facing (fx, fy) with fx >= 0; left-facing directions mirror these.
lanternox_files::WanImage creature_body(const CreatureShape& shape, int fx, int fy) {
    // The 32 x 32 canvas matches the -16 x offset of the body meta-frames, which centres it on the
    // origin.
    Canvas c(32, 32);
    // The centre leans half a pixel towards the facing; only fx of 0 or 1 reaches here, because
    // left facings reuse mirrored images.
    const double cx = 16 + fx * 0.5, cy = 18;
    // Ears, horns or antennae first, so the body covers their roots.
    const double ear_shift = fx * 2.5;
    switch (shape.ears) {
        case 0:
            for (int side : {-1, 1}) {
                for (int y = 0; y < 8; ++y) {
                    // Pointy ears: eight rows from five pixels above the body's top, half widths
                    // 2, 2, 2, 1, 1, 1, 0, 0 from the top; the top three rows use ACCENT.
                    int half = (8 - y) / 3;
                    int ex = static_cast<int>(cx + side * shape.rx * 0.55 + ear_shift);
                    for (int x = -half; x <= half; ++x)
                        c.set(ex + x, static_cast<int>(cy - shape.ry) - 5 + y, y < 3 ? ACCENT : BODY);
                }
            }
            break;
        case 1:
            for (int side : {-1, 1})
                c.fill_ellipse(cx + side * shape.rx * 0.6 + ear_shift, cy - shape.ry + 1, 3, 3, ACCENT);
            break;
        case 2:
            // Horn: one central column of seven rows from six above the body's top, two LIGHT tip
            // rows, doubled in width from the fourth row down.
            for (int y = 0; y < 7; ++y) {
                c.set(static_cast<int>(cx + ear_shift), static_cast<int>(cy - shape.ry) - 6 + y,
                      y < 2 ? LIGHT : ACCENT_DARK);
                if (y > 2)
                    c.set(static_cast<int>(cx + ear_shift) + 1, static_cast<int>(cy - shape.ry) - 6 + y, ACCENT_DARK);
            }
            break;
        default:
            for (int side : {-1, 1}) {
                // Antennae: stalks three pixels either side of centre that bend one pixel outwards
                // in rows 3 and 4 (y / 3 is 1 there), each with an ACCENT ball at its tip.
                int ax = static_cast<int>(cx + side * 3 + ear_shift);
                for (int y = 0; y < 5; ++y)
                    c.set(ax + side * (y / 3), static_cast<int>(cy - shape.ry) - 4 + y, ACCENT_DARK);
                c.fill_ellipse(ax + side * 1.5 + 0.5, cy - shape.ry - 4.5, 1.2, 1.2, ACCENT);
            }
            break;
    }
    // Feet, then the body shaded from the top left.
    for (int side : {-1, 1}) c.fill_ellipse(cx + side * shape.rx * 0.5 + fx, cy + shape.ry - 1, 3, 2, FEET);
    c.ellipse(cx, cy, shape.rx, shape.ry, [](int, int, double dx, double dy) -> uint8_t {
        // Positive towards the top left: at the top centre (dx 0, dy -0.9) light is 0.72, above
        // 0.55, giving LIGHT; the bottom centre gives -0.72 and SHADE.
        double light = -dx * 0.6 - dy * 0.8;
        if (light > 0.55) return LIGHT;
        if (light < -0.55) return SHADE;
        return BODY;
    });
    // The belly shows unless the creature faces up or up-right (fy < 0) and shifts towards fx.
    if (fy >= 0) {
        c.fill_ellipse(cx + fx * shape.rx * 0.35, cy + shape.ry * 0.3, shape.rx * 0.5, shape.ry * 0.45, BELLY);
    }
    // Eyes on the side the creature faces; none from behind.
    if (fy >= 0 || fx != 0) {
        std::vector<double> eyes;
        // Front view: two eyes four left and three right of centre; down-right moves both right;
        // right shows one eye; up-right one near the body's right edge.
        if (fx == 0)
            eyes = {cx - 4, cx + 3};
        else if (fy > 0)
            eyes = {cx - 1, cx + 5};
        else if (fy == 0)
            eyes = {cx + 5};
        else
            eyes = {cx + shape.rx - 3};
        for (double ex : eyes) {
            // Each eye is 2 x 3 white pixels with its top 30 percent of ry above centre; the pupil
            // fills the lower two pixels of the left column, or of the right column when facing
            // right.
            int x = static_cast<int>(ex), y = static_cast<int>(cy - shape.ry * 0.3);
            for (int dy = 0; dy < 3; ++dy) {
                c.set(x, y + dy, EYE);
                c.set(x + 1, y + dy, EYE);
            }
            c.set(x + (fx > 0 ? 1 : 0), y + 1, PUPIL);
            c.set(x + (fx > 0 ? 1 : 0), y + 2, PUPIL);
        }
        // Cheeks only in the straight front view, six pixels either side and one below centre.
        if (fy > 0 && fx == 0) {
            c.set(static_cast<int>(cx - 6), static_cast<int>(cy + 1), CHEEK);
            c.set(static_cast<int>(cx + 6), static_cast<int>(cy + 1), CHEEK);
        }
    }
    // Outline last, so it rings ears, feet, body and eyes as one shape.
    c.outline(OUTLINE);
    return c.to_wan_image();
}

lanternox_files::WanImage creature_tail(const CreatureShape& shape) {
    // The 8 x 8 canvas matches the -4 in the tail meta-frame offsets, half its width and height.
    Canvas c(8, 8);
    switch (shape.tail) {
        case 0:
            c.fill_ellipse(4, 4, 3, 3, ACCENT);
            break;
        case 1:
            // Spike: rows widen downwards, from two pixels at the top (x 3..4) to all eight at row
            // 6 (x 0..7).
            for (int y = 0; y < 7; ++y) {
                for (int x = 0; x <= y / 2; ++x) {
                    c.set(3 - x, y, ACCENT_DARK);
                    c.set(4 + x, y, ACCENT_DARK);
                }
            }
            break;
        default:
            // Curl: a ring whose centre (r2 below 0.3) stays transparent, so the outline also
            // rings the hole; the right half is ACCENT, the left BODY.
            c.ellipse(4, 4, 3.5, 3.5, [](int, int, double dx, double dy) -> uint8_t {
                double r2 = dx * dx + dy * dy;
                return r2 < 0.3 ? 0 : (dx > 0 ? ACCENT : BODY);
            });
            break;
    }
    c.outline(OUTLINE);
    return c.to_wan_image();
}

// A whole monster sprite, in eight directions each. In the second frame of a direction the body
// sinks one pixel while the tail stays. Each direction's frames lean one pixel towards where the
// creature faces, so every direction has its own origin (the point at the creature's
// feet). Group 0 walks (dungeon part), group 1 lunges (attack part), group 25 idles (ground part);
// the groups between are empty.
lanternox_files::WanFile make_monster_sprite(size_t sprite_id) {
    // Seeded with id + 1; shape draws come before palette draws, and that order fixes each
    // sprite's look.
    Dice dice(static_cast<uint32_t>(sprite_id) + 1);
    // Radii are 8.5..12.5 across and 7.5..11.5 down; ears cycle every four ids, tails by (id / 4)
    // % 3, e.g. id 5 gets round ears (5 % 4 = 1) and a spike tail ((5 / 4) % 3 = 1).
    CreatureShape shape{dice.range(8, 12) + 0.5, dice.range(7, 11) + 0.5, static_cast<int>(sprite_id % 4),
                        static_cast<int>((sprite_id / 4) % 3)};
    lanternox_files::WanFile wan;
    wan.sprite_type = lanternox_files::WanSpriteType::CHARACTER;
    // Four bits per pixel, matching the 16-entry palette.
    wan.bpp = 4;
    wan.palettes.push_back(creature_palette(dice, sprite_id));
    // Images 0..4 are the bodies for facings down through up in FACING order; image 5 is the tail,
    // which tail_image relies on.
    for (int facing = 0; facing <= 4; ++facing) {
        wan.images.push_back(creature_body(shape, FACING[facing].first, FACING[facing].second));
    }
    wan.images.push_back(creature_tail(shape));
    const uint16_t tail_image = 5;

    for (size_t d = 0; d < 8; ++d) {
        auto [fx, fy] = FACING[d];
        // Left-facing directions mirror the right-facing images.
        const uint16_t body_image = static_cast<uint16_t>(d <= 4 ? d : 8 - d);
        const bool flip = d > 4;
        for (int bob = 0; bob < 2; ++bob) {
            // Body drawn 16 left of and 28 above the origin, leaning one pixel with the facing and
            // sinking one pixel in the bob frame.
            const lanternox_files::WanMetaFrame body{.image_index = body_image,
                                                     .x_offset = static_cast<int16_t>(-16 + fx),
                                                     .y_offset = static_cast<int16_t>(-28 + fy + bob),
                                                     .h_flip = flip};
            // The tail sits opposite the facing: facing right (fx 1) gives x -14, left of the
            // body; facing down (fy 1) gives y -22, above it. Left facings flip it.
            const lanternox_files::WanMetaFrame tail{.image_index = tail_image,
                                                     .x_offset = static_cast<int16_t>(-4 - 10 * fx),
                                                     .y_offset = static_cast<int16_t>(-14 - 8 * fy),
                                                     .h_flip = fx < 0};
            const auto body_index = static_cast<uint16_t>(wan.meta_frames.size());
            wan.meta_frames.push_back(body);
            wan.meta_frames.push_back(tail);
            const auto tail_index = static_cast<uint16_t>(body_index + 1);
            // Seen from the front the tail hides behind the body; from behind it is in front.
            wan.frames.push_back(fy > 0 ? lanternox_files::WanFrame{{tail_index, body_index}}
                                        : lanternox_files::WanFrame{{body_index, tail_index}});
        }
    }
    // Frames were pushed two per direction, bob 0 then 1, so direction d with bob b is frame d * 2
    // + b; direction 3, bob 1 is frame 7.
    auto frame_of = [](size_t d, int bob) { return static_cast<uint16_t>(d * 2 + static_cast<size_t>(bob)); };
    lanternox_files::WanAnimationGroup idle, walk, lunge;
    for (size_t d = 0; d < 8; ++d) {
        auto [fx, fy] = FACING[d];
        idle.animations.push_back({{{40, frame_of(d, 0), 0, 0, 0, 1}, {24, frame_of(d, 1), 0, 0, 0, 1}}});
        lanternox_files::WanAnimation steps;
        // Walk: four entries alternating bob frames, offsets stepping one pixel per entry along
        // the facing; facing right gives x 0, 1, 2, 3.
        for (int i = 0; i < 4; ++i) {
            steps.frames.push_back({8, frame_of(d, i % 2), static_cast<int16_t>(fx * i), static_cast<int16_t>(fy * i),
                                    static_cast<int16_t>(fx * i), static_cast<int16_t>(fy * i + 1)});
        }
        walk.animations.push_back(steps);
        // Lunge: two pixels back against the facing, four forward, then at rest.
        lunge.animations.push_back(
            {{{6, frame_of(d, 1), static_cast<int16_t>(-2 * fx), static_cast<int16_t>(-2 * fy), 0, 1},
              {10, frame_of(d, 0), static_cast<int16_t>(4 * fx), static_cast<int16_t>(4 * fy), 0, 1},
              {18, frame_of(d, 0), 0, 0, 0, 1}}});
    }
    wan.anim_groups.resize(26);
    wan.anim_groups[0] = walk;
    wan.anim_groups[1] = lunge;
    wan.anim_groups[25] = idle;
    return wan;
}

// Ground objects in four families (crate, boulder, torch, crystal): one animation of one to three
// frames, the origin at the bottom centre.
Wan make_object_sprite(size_t variant) {
    Wan wan;
    wan.sprite_type = lanternox_files::WanSpriteType::OBJECT;
    wan.bpp = 4;
    // Seeds from 1000 keep objects apart from monster sprites (1..600) and monster data (7000 up)
    // for the counts used here.
    Dice dice(static_cast<uint32_t>(variant) + 1000);
    double hue = dice.range(0, 359);
    std::vector<Rgba> p(16, Rgba{0, 0, 0, 255});
    p[1] = hsv(hue, 0.4, 0.2);
    p[2] = hsv(hue, 0.55, 0.7);
    p[3] = hsv(hue, 0.35, 0.9);
    p[4] = hsv(hue, 0.6, 0.45);
    // Indices 5..7 are fixed colours for every object: the torch flame uses 5 and 6, the crystal
    // highlight 7.
    p[5] = {255, 220, 90, 255};
    p[6] = {255, 140, 40, 255};
    p[7] = {250, 250, 240, 255};
    wan.palettes.push_back(p);
    // Family comes from variant % 4, size from variant % 3: variant 5 is a 32-pixel boulder,
    // variant 6 a 16-pixel torch.
    const int size = 16 + static_cast<int>(variant % 3) * 8;
    // Torches and crystals (families 2 and 3) get three frames; crates and boulders one.
    const size_t frame_count = variant % 4 >= 2 ? 3 : 1;
    for (size_t f = 0; f < frame_count; ++f) {
        Canvas c(size, size);
        const double mid = size / 2.0;
        switch (variant % 4) {
            case 0:  // crate
                // Crate: from a quarter down, a dark plank line every fifth row and a light stripe
                // every sixth column, one pixel inset at each side.
                for (int y = size / 4; y < size; ++y) {
                    for (int x = 1; x < size - 1; ++x) c.set(x, y, (y - size / 4) % 5 == 0 ? 4 : (x % 6 == 0 ? 3 : 2));
                }
                break;
            case 1:  // boulder
                c.ellipse(mid, size * 0.6, mid - 1, size * 0.38, [](int, int, double dx, double dy) -> uint8_t {
                    return dx + dy < -0.6 ? 3 : (dx + dy > 0.7 ? 4 : 2);
                });
                break;
            case 2:  // torch: a post with a flickering flame
                for (int y = size / 2; y < size; ++y) {
                    c.set(static_cast<int>(mid) - 1, y, 4);
                    c.set(static_cast<int>(mid), y, 2);
                }
                // The outer flame widens and lengthens with the frame number, so the three frames
                // flicker.
                c.fill_ellipse(mid, size / 2.0 - 3, 3.0 + static_cast<double>(f) * 0.5, 4.0 + static_cast<double>(f),
                               6);
                c.fill_ellipse(mid, size / 2.0 - 2, 1.5, 2.0 + static_cast<double>(f) * 0.5, 5);
                break;
            default:  // crystal
                for (int y = 0; y < size; ++y) {
                    // Crystal: the half width grows by one every two rows to mid height, then
                    // shrinks; the left half is lighter.
                    int half = y < size / 2 ? y / 2 : (size - y) / 2;
                    for (int x = -half; x <= half; ++x) c.set(static_cast<int>(mid) + x, y, x < 0 ? 3 : 2);
                }
                c.set(static_cast<int>(mid) - 1, size / 3 + static_cast<int>(f), 7);
                break;
        }
        c.outline(1);
        wan.images.push_back(c.to_wan_image());
        // Image, meta-frame and frame are pushed together, so frame f uses meta-frame f, which
        // uses image f.
        wan.meta_frames.push_back(
            {static_cast<uint16_t>(f), 0, static_cast<int16_t>(-size / 2), static_cast<int16_t>(-size), false, false});
        wan.frames.push_back({{static_cast<uint16_t>(f)}});
    }
    lanternox_files::WanAnimation animation;
    for (size_t f = 0; f < frame_count; ++f) animation.frames.push_back({10, static_cast<uint16_t>(f), 0, 0, 0, 0});
    wan.anim_groups.push_back({{animation}});
    return wan;
}

// Trap icons (24 x 24): a floor plate with a glyph chosen by the trap number. Palette 0 is
// earthy, palette 1 poisonous.
std::shared_ptr<lanternox_files::ImgTrp> make_trap_icons() {
    auto icons = std::make_shared<lanternox_files::ImgTrp>();
    icons->palettes = {
        {{0, 0, 0, 255},
         {40, 30, 20, 255},
         {120, 96, 64, 255},
         {168, 140, 96, 255},
         {200, 72, 48, 255},
         {240, 200, 80, 255},
         {64, 160, 200, 255},
         {248, 248, 240, 255},
         {90, 150, 70, 255},
         {0, 0, 0, 255},
         {0, 0, 0, 255},
         {0, 0, 0, 255},
         {0, 0, 0, 255},
         {0, 0, 0, 255},
         {0, 0, 0, 255},
         {0, 0, 0, 255}},
        {{0, 0, 0, 255},
         {30, 16, 40, 255},
         {96, 64, 120, 255},
         {144, 104, 168, 255},
         {220, 60, 120, 255},
         {160, 220, 80, 255},
         {80, 200, 200, 255},
         {248, 240, 248, 255},
         {200, 140, 60, 255},
         {0, 0, 0, 255},
         {0, 0, 0, 255},
         {0, 0, 0, 255},
         {0, 0, 0, 255},
         {0, 0, 0, 255},
         {0, 0, 0, 255},
         {0, 0, 0, 255}},
    };
    // The glyphs below use a fixed centre of 12, half the 24-pixel icon.
    const int s = lanternox_files::ImgTrp::ICON_SIZE;
    for (size_t t = 0; t < TRAP_ICONS; ++t) {
        Canvas c(s, s);
        // Floor plate with a three-pixel margin and light diagonal stripes where x + y is a
        // multiple of 7.
        for (int y = 3; y < s - 3; ++y) {
            for (int x = 3; x < s - 3; ++x) c.set(x, y, (x + y) % 7 == 0 ? 3 : 2);
        }
        // Colour cycles through indices 4..8 with t % 5, shape with t % 6, and the radius grows by
        // one every six icons: t 0 is a radius-3 disc in colour 4, t 30 a radius-8 disc in the
        // same colour.
        const uint8_t glyph = static_cast<uint8_t>(4 + t % 5);
        const double r = 3.0 + static_cast<double>(t / 6);
        switch (t % 6) {
            case 0:
                c.fill_ellipse(12, 12, r, r, glyph);
                break;
            case 1:
                for (int i = -static_cast<int>(r); i <= static_cast<int>(r); ++i) {
                    c.set(12 + i, 12 + i, glyph);
                    c.set(12 + i, 12 - i, glyph);
                }
                break;
            case 2:
                // Fixed-size triangle, one pixel wide at row 7 and seven wide at row 14.
                for (int y = 0; y < 8; ++y) {
                    for (int x = -y / 2; x <= y / 2; ++x) c.set(12 + x, 7 + y, glyph);
                }
                break;
            case 3:
                // Ring: a disc of radius r + 1 with a plate-coloured disc of r - 1 drawn over it,
                // which also clears the plate's stripes inside.
                c.fill_ellipse(12, 12, r + 1, r + 1, glyph);
                c.fill_ellipse(12, 12, r - 1, r - 1, 2);
                break;
            case 4:
                // Four dots at (8, 8), (16, 8), (8, 16) and (16, 16).
                for (int i = 0; i < 4; ++i) c.fill_ellipse(8 + (i % 2) * 8, 8 + (i / 2) * 8, 1.6, 1.6, glyph);
                break;
            default:
                // A plus sign reaching four pixels each way, the same for every radius.
                for (int i = -4; i <= 4; ++i) {
                    c.set(12 + i, 12, glyph);
                    c.set(12, 12 + i, glyph);
                }
                break;
        }
        c.outline(1);
        // Only colour indices are stored; the two palettes above apply to all icons.
        icons->sprites.push_back(c.px);
    }
    return icons;
}

// Item icons (16 x 16) in eight families (orb, berry, seed, stick, box, gummi, band, scarf) and
// sixteen palettes of different hues.
std::shared_ptr<lanternox_files::ImgItm> make_item_icons() {
    auto icons = std::make_shared<lanternox_files::ImgItm>();
    for (size_t p = 0; p < ITEM_PALETTES; ++p) {
        // Hues step 22.5 degrees: palette 0 at 0, palette 15 at 337.5.
        double hue = static_cast<double>(p) * 360.0 / ITEM_PALETTES;
        std::vector<Rgba> colours(16, Rgba{0, 0, 0, 255});
        colours[0] = {255, 0, 255, 255};  // transparent in every icon
        colours[1] = hsv(hue, 0.5, 0.2);
        colours[2] = hsv(hue, 0.7, 0.8);
        colours[3] = hsv(hue, 0.4, 0.97);
        colours[4] = hsv(hue, 0.75, 0.5);
        colours[5] = {252, 252, 252, 255};
        colours[6] = {80, 170, 60, 255};
        colours[7] = {140, 100, 60, 255};
        icons->palettes.push_back(colours);
    }
    const int s = lanternox_files::ImgItm::ICON_SIZE;
    for (size_t i = 0; i < ITEM_ICONS; ++i) {
        Canvas c(s, s);
        // Size step by row of eight: icons 0..7 add 0, 8..15 add 0.5, 16..23 add 1, and 24..31
        // wrap back to 0.
        const double grow = static_cast<double>((i / 8) % 3) * 0.5;
        // Top left light and bottom right dark, with thresholds at ±0.8 of dx + dy.
        auto shaded = [](int, int, double dx, double dy) -> uint8_t {
            return dx + dy < -0.8 ? 3 : (dx + dy > 0.8 ? 4 : 2);
        };
        switch (i % 8) {
            case 0:
                c.ellipse(8, 8, 5 + grow, 5 + grow, shaded);
                c.set(6, 5, 5);
                break;
            case 1:
                c.ellipse(8, 9, 4.5 + grow, 4.5 + grow, shaded);
                c.fill_ellipse(10, 3.5, 2, 1.2, 6);
                break;
            case 2:
                c.ellipse(8, 9, 3 + grow, 5 + grow, shaded);
                break;
            case 3:
                // Stick: a two-pixel-wide brown diagonal from (2, 13) up to (14, 2).
                for (int k = 2; k < 14; ++k) {
                    c.set(k, 15 - k, 7);
                    c.set(k + 1, 15 - k, 7);
                }
                break;
            case 4:
                for (int y = 4; y < 13; ++y) {
                    for (int x = 3; x < 13; ++x) c.set(x, y, y == 7 ? 5 : 2);
                }
                break;
            case 5:
                c.ellipse(8, 9, 5.5 + grow, 4 + grow, shaded);
                break;
            case 6:
                c.fill_ellipse(8, 8, 5.5 + grow, 5.5 + grow, 2);
                // The inner disc is set back to 0, transparent, so the outline rings both edges of
                // the band.
                c.fill_ellipse(8, 8, 3 + grow, 3 + grow, 0);
                break;
            default:
                for (int x = 2; x < 14; ++x) {
                    // Scarf: three rows high, shifting two pixels every two columns: x 2..3 sit at
                    // y 8, x 4..5 at y 6.
                    int y = 6 + (x / 2) % 2 * 2;
                    for (int k = 0; k < 3; ++k) c.set(x, y + k, k == 1 ? 3 : 2);
                }
                break;
        }
        c.outline(1);
        icons->sprites.push_back(c.px);
    }
    return icons;
}

// Monster data. Without the list expansion: entry 0 is the game's placeholder, entries 1..599
// are first forms and 600 + N the second form of monster N for every N below 554. With it:
// 2048 entries standing alone, gender variants sharing their entity id.
lanternox_files::Md make_monster_data(const DemoOptions& options, size_t sprite_count) {
    lanternox_files::Md md;
    // Plain: 600 + 554 = 1154 entries; expanded: 2048.
    const size_t entries = options.expanded ? EXPANDED_ENTRIES : NUM_ENTITIES + MAX_POSSIBLE;
    for (size_t i = 0; i < entries; ++i) {
        // Second forms start at entry 600 in the plain list and 1024 in the expanded one; base is
        // the index within its half, e.g. plain entry 650 is the second form of base 50.
        const bool second = options.expanded ? i >= EXPANDED_ENTRIES / 2 : i >= NUM_ENTITIES;
        const size_t base =
            options.expanded ? (second ? i - EXPANDED_ENTRIES / 2 : i) : (second ? i - NUM_ENTITIES : i);
        // Seeding by base alone gives a first and second form the same draws, so they share every
        // random stat and differ only in gender.
        Dice dice(static_cast<uint32_t>(base) + 7000);
        lanternox_files::MdEntry e;
        e.entid = static_cast<uint16_t>(base);
        e.national_pokedex_number = static_cast<uint16_t>(base);
        // Indices wrap on the sprite count: with 24 sprites, base 30 uses sprite 6.
        e.sprite_index = static_cast<int16_t>(base % sprite_count);
        using lanternox_files::Gender;
        // Base 0 is INVALID in both forms, as it is tested before the second-form check; then
        // second forms are female, multiples of 5 genderless, the rest male.
        e.gender = static_cast<uint8_t>(base == 0       ? Gender::INVALID
                                        : second        ? Gender::FEMALE
                                        : base % 5 == 0 ? Gender::GENDERLESS
                                                        : Gender::MALE);
        e.body_size = static_cast<uint8_t>(dice.range(1, 3));
        e.type_primary = static_cast<uint8_t>(dice.range(1, 17));
        // This field consumes one or two draws, shifting every value drawn after it; moving any
        // draw changes all later fields.
        e.type_secondary = static_cast<uint8_t>(dice.next() % 3 == 0 ? dice.range(1, 17) : 0);
        e.movement_type = static_cast<uint8_t>(dice.range(0, 5) == 0 ? 2 : 0);
        e.iq_group = static_cast<uint8_t>(dice.range(0, 9));
        e.ability_primary = static_cast<uint8_t>(dice.range(1, 123));
        e.ability_secondary = static_cast<uint8_t>(dice.next() % 2 ? dice.range(1, 123) : 0);
        e.can_move = true;
        e.can_evolve = base % 3 != 2;
        e.exp_yield = static_cast<uint16_t>(dice.range(20, 300));
        // Recruit rate 1 spans -100..300 and rate 2 0..200, both in steps of 10.
        e.recruit_rate1 = static_cast<int16_t>(dice.range(-10, 30) * 10);
        e.recruit_rate2 = static_cast<int16_t>(dice.range(0, 20) * 10);
        e.base_hp = static_cast<uint16_t>(dice.range(30, 120));
        e.base_atk = static_cast<uint8_t>(dice.range(20, 130));
        e.base_sp_atk = static_cast<uint8_t>(dice.range(20, 130));
        e.base_def = static_cast<uint8_t>(dice.range(20, 130));
        e.base_sp_def = static_cast<uint8_t>(dice.range(20, 130));
        // Weight 10..4000 and size 20..300, both in steps of 10.
        e.weight = static_cast<int16_t>(dice.range(1, 400) * 10);
        e.size = static_cast<int16_t>(dice.range(2, 30) * 10);
        e.shadow_size = static_cast<uint8_t>(base % 3);
        e.chance_spawn_asleep = static_cast<int8_t>(dice.range(0, 10));
        e.hp_regeneration = 100;
        e.base_form_index = static_cast<int16_t>(base);
        e.base_movement_speed = 1;
        e.unk27 = 50;
        e.unk28 = 40;
        e.unk29 = 5;
        e.unk30 = 5;
        md.append(e);
    }
    // Set after the loop so they override the wrapped sprite index the loop gave these entries.
    md.at(NEGATIVE_SPRITE_ENTRY).sprite_index = -1;
    md.at(PAST_PACK_SPRITE_ENTRY).sprite_index = static_cast<int16_t>(sprite_count);
    return md;
}

void put_file(nds::Rom& rom, const std::string& path, std::vector<uint8_t> bytes) {
    // Replaces an existing file or creates a missing one; the bytes are taken by value and moved
    // on.
    if (rom.file_exists(path)) {
        rom.set_file(path, std::move(bytes));
    } else {
        rom.create_file(path, std::move(bytes));
    }
}

}  // namespace

// Writes monster data, then the three sprite packs, the ground objects and the dungeon icons; the
// folders are created before any file in them.
void add_sprite_content(DemoContext& context) {
    nds::Rom& rom = context.rom;
    const DemoOptions& options = context.options;
    using namespace lanternox_files;
    for (const char* folder : {"BALANCE", "MONSTER", "GROUND", "DUNGEON"}) rom.create_folder(folder);

    // The same count bounds the sprite indices in the monster data and the number of pack entries,
    // so both must use it.
    const size_t sprite_count = options.small ? SMALL_SPRITES : FULL_SPRITES;
    put_file(rom, MONSTER_MD_PATH, FileType::MD.serialize(make_monster_data(options, sprite_count)));

    // The expanded variant's ROM supports ATUPX, so a part of its sprites use it; the switch is
    // restored so building a ROM leaves the process as it found it.
    const bool atupx_was_allowed = FileType::COMMON_AT.is_allowed(CommonAtType::ATUPX);
    if (options.expanded) FileType::COMMON_AT.allow(CommonAtType::ATUPX);
    BinPack dungeon, ground, attack;
    try {
        // Pack entry N is sprite id N, the number sprite_index in the monster data refers to.
        for (size_t id = 0; id < sprite_count; ++id) {
            // The packs hold the three parts of the whole sprite, as the editor stores them.
            const WanParts parts = FileType::WAN_CHARA.split_wan(make_monster_sprite(id));
            // Expanded variant: ids 1, 4, 7 and so on use ATUPX, the rest LZ; the plain variant
            // uses LZ only.
            const CommonAtType kind = options.expanded && id % 3 == 1 ? CommonAtType::ATUPX : CommonAtType::LZ;
            dungeon.append(
                FileType::COMMON_AT.serialize(FileType::COMMON_AT.compress(FileType::WAN.serialize(*parts.dungeon), kind)));
            // Ground parts are stored uncompressed.
            ground.append(FileType::WAN.serialize(*parts.ground));
            // Attack parts alternate: odd ids RLE, even ids LZ.
            attack.append(FileType::COMMON_AT.serialize(FileType::COMMON_AT.compress(
                FileType::WAN.serialize(*parts.attack), id % 2 ? CommonAtType::RLE : CommonAtType::LZ)));
        }
    } catch (...) {
        // Restores the switch before rethrowing; the same restore follows the loop on the normal
        // path.
        if (!atupx_was_allowed) FileType::COMMON_AT.disallow(CommonAtType::ATUPX);
        throw;
    }
    if (!atupx_was_allowed) FileType::COMMON_AT.disallow(CommonAtType::ATUPX);
    // The packs are written only after every sprite was built and the switch is back.
    put_file(rom, MONSTER_BIN, FileType::BIN_PACK.serialize(dungeon));
    put_file(rom, M_GROUND_BIN, FileType::BIN_PACK.serialize(ground));
    put_file(rom, M_ATTACK_BIN, FileType::BIN_PACK.serialize(attack));

    const std::vector<std::string> objects =
        options.small ? std::vector<std::string>{"crate", "boulder", "torch", "crystal"}
                      : std::vector<std::string>{"crate",   "boulder", "torch", "crystal", "barrel",  "stone",
                                                 "lantern", "gem",     "chest", "rock",    "brazier", "shard",
                                                 "box",     "pebble",  "lamp",  "prism"};
    // The variant follows list position: barrel, the fifth name, is variant 4, a 24-pixel crate.
    for (size_t i = 0; i < objects.size(); ++i) {
        put_file(rom, "GROUND/" + objects[i] + ".wan", FileType::WAN.serialize(make_object_sprite(i)));
    }
    // A damaged object sprite: the editor must show its error sprite and go on.
    std::vector<uint8_t> broken = FileType::WAN.serialize(make_object_sprite(1));
    // Keeps only the first half of the serialized boulder's bytes.
    broken.resize(broken.size() / 2);
    put_file(rom, "GROUND/broken.wan", std::move(broken));

    // Both icon sets go into the one dungeon.bin, each under its own file name.
    DungeonBinPack dungeon_bin;
    dungeon_bin.set("traps.trp.img", make_trap_icons());
    dungeon_bin.set("items.itm.img", make_item_icons());
    put_file(rom, DUNGEON_BIN_PATH, FileType::DUNGEON_BIN.serialize(dungeon_bin));
}

}  // namespace lanternox_demo
