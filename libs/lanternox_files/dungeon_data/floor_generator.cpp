#include "lanternox_files/dungeon_data/floor_generator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <iterator>
#include <numeric>

// How a floor is laid out (the steps in order; every number comes from the one FloorRandom):
//  1. The structure gives a grid of cells over the map (inside a border of wall) and says which
//     cells take part, which are rooms and which may be joined. The free structures (medium-large,
//     small, small-medium, medium and unknown values) take their room count from the room
//     density: its absolute value when negative, else the density plus 0 to 2; the other cells
//     become junctions, one hallway tile where hallways meet.
//  2. Each room gets a random rectangle inside its cell, one tile clear of the cell's edges; with
//     imperfect rooms on, half of the rooms of at least 5 × 5 lose a block at each corner (less
//     than half the room each way, so the room stays in one piece).
//  3. Cells are joined: a random walk of `floor_connectivity` steps over the allowed neighbours,
//     then the missing joins until every cell is reached. A connectivity of 0 with more than one
//     cell fails the attempt (the game cannot lay such a floor out either). Without dead ends,
//     junctions with only one join are removed until none is left.
//  4. Each join is a hallway bent once, in the gap between the two cells' rooms, so it never
//     runs through a room. Then `extra_hallway_density` extra hallways leave random rooms and
//     wind through wall until they meet open ground or the border.
//  5. With the maze patch, a perfect room of at least 7 × 7 becomes a maze in
//     `unused_chance` % of floors: walls inside it, a ring of floor along its edge.
//  6. With secondary terrain on: `water_density` lakes turn wall into water, and
//     `secondary_terrain` small pools of water are put inside rooms, off their edges.
//  7. A monster house (always for the two monster-house structures, else in
//     `monster_house_chance` % of floors with at least two rooms) and a Kecleon shop
//     (`kecleon_shop_chance` %, in the inside of another perfect room).
//  8. Only the largest walkable region is used from here on. The player spawns in a room outside
//     the monster house and shop; the stairs go to another room when there is one. The monster
//     house gets monsters on 30 % of its tiles and, unless it is empty
//     (`empty_monster_house_chance` %), items on 20 % of the rest. Then, on free room tiles
//     outside the monster house and shop: item_density - 2 to item_density + 1 items,
//     trap_density / 2 to trap_density traps, initial_enemy_density / 2 to
//     initial_enemy_density - 1 monsters outside the player's room (the absolute value for a
//     negative density), and buried_item_density buried items in wall. Counts are capped by the
//     free tiles.
//  9. The attempt fails when the stairs cannot be walked to from the spawn (four-way steps over
//     floor); `generate` tries again up to its retry count.

namespace lanternox_files {

FloorRandom::FloorRandom(uint64_t seed) {
    std::seed_seq sequence{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32)};
    engine.seed(sequence);
}

uint32_t FloorRandom::below(uint32_t n) {
    if (n <= 1) return 0;
    // The engine's top values that do not fill a whole band of n are drawn again: the band
    // holds at least half of all values, so this ends after two draws on average.
    constexpr uint64_t span = uint64_t{1} << 32;
    const uint64_t accepted = span - span % n;
    uint32_t x = next();
    while (x >= accepted) x = next();
    return x % n;
}

int FloorRandom::between(int lo, int hi) {
    if (hi <= lo) return lo;
    const auto width = static_cast<uint32_t>(static_cast<int64_t>(hi) - lo + 1);
    return static_cast<int>(lo + static_cast<int64_t>(below(width)));
}

uint64_t floor_seed_from_text(std::string_view text) {
    std::string_view trimmed = text;
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!trimmed.empty() && blank(trimmed.front())) trimmed.remove_prefix(1);
    while (!trimmed.empty() && blank(trimmed.back())) trimmed.remove_suffix(1);
    std::string_view digits = trimmed;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (!digits.empty() && (std::isdigit(static_cast<unsigned char>(digits.front())) || digits.front() == '-')) {
        int64_t number = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        const bool sign_twice = trimmed.front() == '+' && digits.front() == '-';
        if (error == std::errc() && end == digits.data() + digits.size() && !sign_twice) {
            return static_cast<uint64_t>(number);
        }
    }
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

namespace {

constexpr int W = SIZE_X;
constexpr int H = SIZE_Y;
constexpr int TILE_COUNT = W * H;

constexpr int at(int x, int y) { return y * W + x; }

// Inclusive bounds.
struct Rect {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};

struct Cell {
    Rect bounds;
    bool active = false;
    int room = -1;  // the room on the cell; -1 for a junction
    int jx = 0;
    int jy = 0;
};

struct Room {
    Rect rect;
    // Blocks cut off the corners: top-left, top-right, bottom-left, bottom-right.
    std::array<int, 4> cut_w{};
    std::array<int, 4> cut_h{};
    bool merged = false;
    bool maze = false;
    RoomType type = RoomType::ROOM;

    bool perfect() const {
        return std::all_of(cut_w.begin(), cut_w.end(), [](int c) { return c == 0; });
    }
    bool is_cut(int x, int y) const {
        const int dx0 = x - rect.x0;
        const int dx1 = rect.x1 - x;
        const int dy0 = y - rect.y0;
        const int dy1 = rect.y1 - y;
        return (dx0 < cut_w[0] && dy0 < cut_h[0]) || (dx1 < cut_w[1] && dy0 < cut_h[1]) ||
               (dx0 < cut_w[2] && dy1 < cut_h[2]) || (dx1 < cut_w[3] && dy1 < cut_h[3]);
    }
    bool contains(int x, int y) const {
        return x >= rect.x0 && x <= rect.x1 && y >= rect.y0 && y <= rect.y1 && !is_cut(x, y);
    }
};

struct Edge {
    int a = 0;  // left or upper cell
    int b = 0;
    bool horizontal = true;
    bool joined = false;
};

struct Grid {
    int cols = 1;
    int rows = 1;
    std::vector<Cell> cells;
    std::vector<Edge> edges;
    // Groups of cells that make one room.
    std::vector<std::vector<int>> merged;
    bool rooms_by_density = false;
    bool forced_monster_house = false;
};

Rect centred(int w, int h) {
    const int x0 = 1 + (W - 2 - w) / 2;
    const int y0 = 1 + (H - 2 - h) / 2;
    return {x0, y0, x0 + w - 1, y0 + h - 1};
}

Rect full_area() {
    return {1, 1, W - 2, H - 2};
}

template <typename Active, typename Joinable>
Grid make_grid(int cols, int rows, Rect area, Active is_active, Joinable joinable) {
    Grid grid;
    grid.cols = cols;
    grid.rows = rows;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            Cell cell;
            cell.bounds = {area.x0 + area.width() * c / cols, area.y0 + area.height() * r / rows,
                           area.x0 + area.width() * (c + 1) / cols - 1, area.y0 + area.height() * (r + 1) / rows - 1};
            cell.active = is_active(c, r);
            grid.cells.push_back(cell);
        }
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const int i = r * cols + c;
            if (!grid.cells[i].active) continue;
            if (c + 1 < cols && grid.cells[i + 1].active && joinable(c, r, c + 1, r)) {
                grid.edges.push_back({i, i + 1, true});
            }
            if (r + 1 < rows && grid.cells[i + cols].active && joinable(c, r, c, r + 1)) {
                grid.edges.push_back({i, i + cols, false});
            }
        }
    }
    return grid;
}

const auto ALL = [](int, int) { return true; };
const auto ANY_JOIN = [](int, int, int, int) { return true; };

// Cells, rooms and allowed joins of the structure. Room cells get room index 0 for now; rooms
// are numbered once their rectangles exist.
Grid grid_for(MappaFloorStructureType structure, FloorRandom& random) {
    using S = MappaFloorStructureType;
    Grid grid;
    switch (structure) {
        case S::SMALL: {
            const int cols = random.between(2, 4);
            grid = make_grid(cols, 2, centred(30, 16), ALL, ANY_JOIN);
            grid.rooms_by_density = true;
            break;
        }
        case S::SINGLE_MONSTER_HOUSE:
            grid = make_grid(1, 1, centred(34, 20), ALL, ANY_JOIN);
            grid.forced_monster_house = true;
            break;
        case S::RING: {
            grid = make_grid(6, 4, full_area(), ALL, ANY_JOIN);
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 6; ++c) {
                    if (r != 0 && r != 3 && c != 0 && c != 5) grid.cells[r * 6 + c].room = -2;
                }
            }
            break;
        }
        case S::CROSSROADS: {
            const auto border = [](int c, int r) { return r == 0 || r == 3 || c == 0 || c == 5; };
            const auto corner = [](int c, int r) { return (r == 0 || r == 3) && (c == 0 || c == 5); };
            grid = make_grid(
                6, 4, full_area(), [&](int c, int r) { return !corner(c, r); },
                [&](int c0, int r0, int c1, int r1) { return !(border(c0, r0) && border(c1, r1)); });
            for (int r = 1; r < 3; ++r) {
                for (int c = 1; c < 5; ++c) grid.cells[r * 6 + c].room = -2;
            }
            break;
        }
        case S::TWO_ROOMS_ONE_MONSTER_HOUSE:
            grid = make_grid(2, 1, centred(44, 18), ALL, ANY_JOIN);
            grid.forced_monster_house = true;
            break;
        case S::LINE:
            grid = make_grid(5, 1, centred(W - 2, 12), ALL, ANY_JOIN);
            break;
        case S::CROSS:
            grid = make_grid(
                3, 3, centred(42, H - 2), [](int c, int r) { return c == 1 || r == 1; }, ANY_JOIN);
            break;
        case S::SMALL_MEDIUM: {
            const int cols = random.between(2, 4);
            const int rows = random.between(2, 3);
            grid = make_grid(cols, rows, centred(40, 22), ALL, ANY_JOIN);
            grid.rooms_by_density = true;
            break;
        }
        case S::BEETLE:
            // A long room down the middle with three rooms on each side.
            grid = make_grid(3, 3, centred(48, H - 2), ALL,
                             [](int c0, int, int c1, int) { return !(c0 == 1 && c1 == 1); });
            grid.merged.push_back({1, 4, 7});
            break;
        case S::OUTER_ROOMS: {
            const auto border = [](int c, int r) { return r == 0 || r == 3 || c == 0 || c == 5; };
            grid = make_grid(6, 4, full_area(), border, ANY_JOIN);
            break;
        }
        case S::MEDIUM: {
            const int rows = random.between(2, 3);
            grid = make_grid(4, rows, centred(44, 26), ALL, ANY_JOIN);
            grid.rooms_by_density = true;
            break;
        }
        default: {
            // MEDIUM_LARGE and its copies, and values without a member.
            const int cols = random.between(3, 6);
            const int rows = random.between(2, 4);
            grid = make_grid(cols, rows, full_area(), ALL, ANY_JOIN);
            grid.rooms_by_density = true;
            break;
        }
    }
    for (auto& cell : grid.cells) {
        if (!cell.active) cell.room = -1;
        else if (cell.room == -2) cell.room = -1;  // a junction
        else cell.room = 0;
    }
    return grid;
}

class FloorAttempt {
public:
    FloorAttempt(const MappaFloorLayout& layout_, FloorRandom& random_, bool maze_patch_)
        : layout(layout_), random(random_), maze_patch(maze_patch_) {
        terrain.fill(DmaType::WALL);
        kind.fill(TileType::NOTHING);
        room_of.fill(-1);
        hallway.fill(false);
    }

    std::optional<std::vector<Tile>> run();

private:
    void choose_rooms_by_density();
    void place_rooms();
    bool join_cells();
    void remove_dead_ends();
    void carve_hallway(const Edge& edge);
    void add_extra_hallways();
    void add_maze();
    void add_water();
    void choose_special_rooms();
    std::vector<int> largest_region() const;
    bool place_entities(const std::vector<int>& region);
    bool stairs_reachable(int spawn, int stairs) const;

    void carve(int x, int y) {
        if (terrain[at(x, y)] == DmaType::WALL && room_of[at(x, y)] < 0) {
            terrain[at(x, y)] = DmaType::FLOOR;
            hallway[at(x, y)] = true;
        }
    }
    // Where a hallway leaves the cell towards direction (dx, dy): the junction tile, or the
    // room's outermost floor tile on that side in a random row (column) of the room that lies in
    // the cell.
    std::pair<int, int> exit_point(int cell_index, int dx, int dy);
    // The first column (row) beyond the cell's room or junction towards (dx, dy).
    int outer_edge(int cell_index, int dx, int dy) const;
    std::vector<int> take(std::vector<int> pool, int count, TileType type);

    const MappaFloorLayout& layout;
    FloorRandom& random;
    bool maze_patch;
    Grid grid;
    std::vector<Room> rooms;
    std::array<DmaType, TILE_COUNT> terrain{};
    std::array<TileType, TILE_COUNT> kind{};
    std::array<int, TILE_COUNT> room_of{};
    std::array<bool, TILE_COUNT> hallway{};
};

void FloorAttempt::choose_rooms_by_density() {
    std::vector<int> active;
    for (size_t i = 0; i < grid.cells.size(); ++i) {
        if (grid.cells[i].active) active.push_back(static_cast<int>(i));
    }
    const int density = layout.room_density;
    int count = density < 0 ? -density : density + random.between(0, 2);
    const int all = static_cast<int>(active.size());
    count = std::clamp(count, std::min(2, all), all);
    random.shuffle(active);
    for (int i = 0; i < all; ++i) grid.cells[active[i]].room = i < count ? 0 : -1;
}

void FloorAttempt::place_rooms() {
    std::vector<bool> done(grid.cells.size(), false);
    for (size_t i = 0; i < grid.cells.size(); ++i) {
        auto& cell = grid.cells[i];
        if (!cell.active || done[i]) continue;
        if (cell.room < 0) {
            cell.jx = random.between(cell.bounds.x0 + 1, cell.bounds.x1 - 1);
            cell.jy = random.between(cell.bounds.y0 + 1, cell.bounds.y1 - 1);
            continue;
        }
        std::vector<int> members = {static_cast<int>(i)};
        for (const auto& group : grid.merged) {
            if (std::find(group.begin(), group.end(), static_cast<int>(i)) != group.end()) members = group;
        }
        Rect bounds = cell.bounds;
        for (int m : members) {
            const auto& b = grid.cells[m].bounds;
            bounds = {std::min(bounds.x0, b.x0), std::min(bounds.y0, b.y0), std::max(bounds.x1, b.x1),
                      std::max(bounds.y1, b.y1)};
        }
        const int max_w = bounds.width() - 2;
        const int max_h = bounds.height() - 2;
        const int w = random.between(std::min(max_w, std::max(3, max_w / 2)), max_w);
        // A room made of several cells reaches into each of them, so every one can join it.
        const int h = members.size() > 1 ? max_h : random.between(std::min(max_h, std::max(3, max_h / 2)), max_h);
        const int x0 = random.between(bounds.x0 + 1, bounds.x1 - w);
        const int y0 = random.between(bounds.y0 + 1, bounds.y1 - h);
        Room room;
        room.rect = {x0, y0, x0 + w - 1, y0 + h - 1};
        room.merged = members.size() > 1;
        if (layout.terrain_settings.generate_imperfect_rooms && !room.merged && w >= 5 && h >= 5 &&
            random.chance(50)) {
            for (size_t corner = 0; corner < 4; ++corner) {
                const int cw = static_cast<int>(random.below(static_cast<uint32_t>(w / 2)));
                const int ch = static_cast<int>(random.below(static_cast<uint32_t>(h / 2)));
                room.cut_w[corner] = cw > 0 && ch > 0 ? cw : 0;
                room.cut_h[corner] = cw > 0 && ch > 0 ? ch : 0;
            }
        }
        const int id = static_cast<int>(rooms.size());
        rooms.push_back(room);
        for (int m : members) {
            grid.cells[m].room = id;
            done[m] = true;
        }
        for (int y = room.rect.y0; y <= room.rect.y1; ++y) {
            for (int x = room.rect.x0; x <= room.rect.x1; ++x) {
                if (room.is_cut(x, y)) continue;
                terrain[at(x, y)] = DmaType::FLOOR;
                room_of[at(x, y)] = id;
            }
        }
    }
}

bool FloorAttempt::join_cells() {
    std::vector<int> active;
    for (size_t i = 0; i < grid.cells.size(); ++i) {
        if (grid.cells[i].active) active.push_back(static_cast<int>(i));
    }
    if (active.size() > 1 && layout.floor_connectivity == 0) return false;
    std::vector<std::vector<size_t>> edges_of(grid.cells.size());
    for (size_t e = 0; e < grid.edges.size(); ++e) {
        edges_of[grid.edges[e].a].push_back(e);
        edges_of[grid.edges[e].b].push_back(e);
    }
    if (!active.empty()) {
        int current = active[random.below(static_cast<uint32_t>(active.size()))];
        for (int step = 0; step < layout.floor_connectivity; ++step) {
            const auto& options = edges_of[current];
            if (options.empty()) break;
            auto& edge = grid.edges[options[random.below(static_cast<uint32_t>(options.size()))]];
            edge.joined = true;
            current = edge.a == current ? edge.b : edge.a;
        }
    }
    // Whatever the walk left apart is joined now, in random order.
    std::vector<int> parent(grid.cells.size());
    std::iota(parent.begin(), parent.end(), 0);
    const auto find = [&](int i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    const auto unite = [&](int a, int b) { parent[find(a)] = find(b); };
    for (const auto& group : grid.merged) {
        for (int m : group) unite(m, group.front());
    }
    for (const auto& edge : grid.edges) {
        if (edge.joined) unite(edge.a, edge.b);
    }
    std::vector<size_t> order(grid.edges.size());
    std::iota(order.begin(), order.end(), size_t{0});
    random.shuffle(order);
    for (size_t e : order) {
        auto& edge = grid.edges[e];
        if (find(edge.a) != find(edge.b)) {
            edge.joined = true;
            unite(edge.a, edge.b);
        }
    }
    return true;
}

void FloorAttempt::remove_dead_ends() {
    bool changed = true;
    while (changed) {
        changed = false;
        for (size_t i = 0; i < grid.cells.size(); ++i) {
            auto& cell = grid.cells[i];
            if (!cell.active || cell.room >= 0) continue;
            Edge* only = nullptr;
            int degree = 0;
            for (auto& edge : grid.edges) {
                if (edge.joined && (edge.a == static_cast<int>(i) || edge.b == static_cast<int>(i))) {
                    ++degree;
                    only = &edge;
                }
            }
            if (degree <= 1) {
                if (only) only->joined = false;
                cell.active = false;
                changed = true;
            }
        }
    }
}

std::pair<int, int> FloorAttempt::exit_point(int cell_index, int dx, int dy) {
    const auto& cell = grid.cells[cell_index];
    if (cell.room < 0) return {cell.jx, cell.jy};
    const auto& room = rooms[cell.room];
    const Rect span = {std::max(room.rect.x0, cell.bounds.x0), std::max(room.rect.y0, cell.bounds.y0),
                       std::min(room.rect.x1, cell.bounds.x1), std::min(room.rect.y1, cell.bounds.y1)};
    if (dx != 0) {
        const int y = random.between(span.y0, span.y1);
        int x = dx > 0 ? room.rect.x1 : room.rect.x0;
        while (!room.contains(x, y) && x != (dx > 0 ? room.rect.x0 : room.rect.x1)) x -= dx;
        return {x, y};
    }
    const int x = random.between(span.x0, span.x1);
    int y = dy > 0 ? room.rect.y1 : room.rect.y0;
    while (!room.contains(x, y) && y != (dy > 0 ? room.rect.y0 : room.rect.y1)) y -= dy;
    return {x, y};
}

int FloorAttempt::outer_edge(int cell_index, int dx, int dy) const {
    const auto& cell = grid.cells[cell_index];
    if (cell.room < 0) return dx != 0 ? cell.jx + dx : cell.jy + dy;
    const auto& rect = rooms[cell.room].rect;
    if (dx > 0) return rect.x1 + 1;
    if (dx < 0) return rect.x0 - 1;
    if (dy > 0) return rect.y1 + 1;
    return rect.y0 - 1;
}

void FloorAttempt::carve_hallway(const Edge& edge) {
    if (edge.horizontal) {
        const auto [xa, ya] = exit_point(edge.a, 1, 0);
        const auto [xb, yb] = exit_point(edge.b, -1, 0);
        const int mx = random.between(outer_edge(edge.a, 1, 0), outer_edge(edge.b, -1, 0));
        for (int x = xa; x <= mx; ++x) carve(x, ya);
        for (int y = std::min(ya, yb); y <= std::max(ya, yb); ++y) carve(mx, y);
        for (int x = mx; x <= xb; ++x) carve(x, yb);
    } else {
        const auto [xa, ya] = exit_point(edge.a, 0, 1);
        const auto [xb, yb] = exit_point(edge.b, 0, -1);
        const int my = random.between(outer_edge(edge.a, 0, 1), outer_edge(edge.b, 0, -1));
        for (int y = ya; y <= my; ++y) carve(xa, y);
        for (int x = std::min(xa, xb); x <= std::max(xa, xb); ++x) carve(x, my);
        for (int y = my; y <= yb; ++y) carve(xb, y);
    }
}

void FloorAttempt::add_extra_hallways() {
    if (rooms.empty()) return;
    static constexpr int DX[4] = {1, -1, 0, 0};
    static constexpr int DY[4] = {0, 0, 1, -1};
    for (int n = 0; n < layout.extra_hallway_density; ++n) {
        const auto& room = rooms[random.below(static_cast<uint32_t>(rooms.size()))];
        int dir = static_cast<int>(random.below(4));
        int x = 0;
        int y = 0;
        if (DX[dir] != 0) {
            y = random.between(room.rect.y0, room.rect.y1);
            x = DX[dir] > 0 ? room.rect.x1 : room.rect.x0;
            while (!room.contains(x, y) && x != (DX[dir] > 0 ? room.rect.x0 : room.rect.x1)) x -= DX[dir];
        } else {
            x = random.between(room.rect.x0, room.rect.x1);
            y = DY[dir] > 0 ? room.rect.y1 : room.rect.y0;
            while (!room.contains(x, y) && y != (DY[dir] > 0 ? room.rect.y0 : room.rect.y1)) y -= DY[dir];
        }
        const int segments = random.between(1, 3);
        bool open = true;
        for (int s = 0; s < segments && open; ++s) {
            const int length = random.between(2, 7);
            for (int step = 0; step < length; ++step) {
                const int nx = x + DX[dir];
                const int ny = y + DY[dir];
                if (nx < 1 || ny < 1 || nx > W - 2 || ny > H - 2 || terrain[at(nx, ny)] != DmaType::WALL) {
                    open = false;
                    break;
                }
                carve(nx, ny);
                x = nx;
                y = ny;
            }
            // Turn left or right.
            dir = DX[dir] != 0 ? 2 + static_cast<int>(random.below(2)) : static_cast<int>(random.below(2));
        }
    }
}

void FloorAttempt::add_maze() {
    if (!maze_patch || !random.chance(layout.unused_chance)) return;
    std::vector<size_t> candidates;
    for (size_t i = 0; i < rooms.size(); ++i) {
        if (rooms[i].perfect() && rooms[i].rect.width() >= 7 && rooms[i].rect.height() >= 7) candidates.push_back(i);
    }
    if (candidates.empty()) return;
    auto& room = rooms[candidates[random.below(static_cast<uint32_t>(candidates.size()))]];
    room.maze = true;
    // Walls inside the ring of the room's edge; passages through the cells at even offsets of
    // the inside, dug by a depth-first walk, so every passage reaches the ring.
    const Rect inside = {room.rect.x0 + 1, room.rect.y0 + 1, room.rect.x1 - 1, room.rect.y1 - 1};
    for (int y = inside.y0; y <= inside.y1; ++y) {
        for (int x = inside.x0; x <= inside.x1; ++x) terrain[at(x, y)] = DmaType::WALL;
    }
    const int cols = (inside.width() + 1) / 2;
    const int rows = (inside.height() + 1) / 2;
    std::vector<bool> seen(static_cast<size_t>(cols * rows), false);
    std::vector<int> stack = {static_cast<int>(random.below(static_cast<uint32_t>(cols * rows)))};
    seen[stack.back()] = true;
    terrain[at(inside.x0 + 2 * (stack.back() % cols), inside.y0 + 2 * (stack.back() / cols))] = DmaType::FLOOR;
    while (!stack.empty()) {
        const int current = stack.back();
        const int c = current % cols;
        const int r = current / cols;
        std::vector<int> next;
        if (c > 0 && !seen[current - 1]) next.push_back(current - 1);
        if (c + 1 < cols && !seen[current + 1]) next.push_back(current + 1);
        if (r > 0 && !seen[current - cols]) next.push_back(current - cols);
        if (r + 1 < rows && !seen[current + cols]) next.push_back(current + cols);
        if (next.empty()) {
            stack.pop_back();
            continue;
        }
        const int chosen = next[random.below(static_cast<uint32_t>(next.size()))];
        seen[chosen] = true;
        const int x0 = inside.x0 + 2 * c;
        const int y0 = inside.y0 + 2 * r;
        const int x1 = inside.x0 + 2 * (chosen % cols);
        const int y1 = inside.y0 + 2 * (chosen / cols);
        terrain[at((x0 + x1) / 2, (y0 + y1) / 2)] = DmaType::FLOOR;
        terrain[at(x1, y1)] = DmaType::FLOOR;
        stack.push_back(chosen);
    }
}

void FloorAttempt::add_water() {
    if (!layout.terrain_settings.has_secondary_terrain) return;
    static constexpr int DX[4] = {1, -1, 0, 0};
    static constexpr int DY[4] = {0, 0, 1, -1};
    for (int lake = 0; lake < layout.water_density; ++lake) {
        int x = random.between(2, W - 3);
        int y = random.between(2, H - 3);
        const int steps = random.between(6, 24);
        for (int s = 0; s < steps; ++s) {
            if (terrain[at(x, y)] == DmaType::WALL && room_of[at(x, y)] < 0) terrain[at(x, y)] = DmaType::WATER;
            const auto dir = random.below(4);
            x = std::clamp(x + DX[dir], 1, W - 2);
            y = std::clamp(y + DY[dir], 1, H - 2);
        }
    }
    std::vector<size_t> candidates;
    for (size_t i = 0; i < rooms.size(); ++i) {
        const auto& room = rooms[i];
        if (room.perfect() && !room.maze && room.rect.width() >= 5 && room.rect.height() >= 5) candidates.push_back(i);
    }
    if (candidates.empty()) return;
    for (int pool = 0; pool < layout.secondary_terrain; ++pool) {
        const auto& rect = rooms[candidates[random.below(static_cast<uint32_t>(candidates.size()))]].rect;
        const Rect inside = {rect.x0 + 1, rect.y0 + 1, rect.x1 - 1, rect.y1 - 1};
        int x = random.between(inside.x0, inside.x1);
        int y = random.between(inside.y0, inside.y1);
        const int steps = random.between(1, 5);
        for (int s = 0; s < steps; ++s) {
            terrain[at(x, y)] = DmaType::WATER;
            const auto dir = random.below(4);
            x = std::clamp(x + DX[dir], inside.x0, inside.x1);
            y = std::clamp(y + DY[dir], inside.y0, inside.y1);
        }
    }
}

void FloorAttempt::choose_special_rooms() {
    std::vector<size_t> plain;
    for (size_t i = 0; i < rooms.size(); ++i) {
        if (!rooms[i].maze) plain.push_back(i);
    }
    const bool house = grid.forced_monster_house || (rooms.size() >= 2 && random.chance(layout.monster_house_chance));
    if (house && !plain.empty()) {
        const size_t chosen = random.below(static_cast<uint32_t>(plain.size()));
        rooms[plain[chosen]].type = RoomType::MONSTER_HOUSE;
        plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(chosen));
    }
    if (rooms.size() >= 2 && random.chance(layout.kecleon_shop_chance)) {
        std::erase_if(plain, [&](size_t i) {
            return !rooms[i].perfect() || rooms[i].rect.width() < 3 || rooms[i].rect.height() < 3;
        });
        // The player must have a room of their own outside the shop.
        if (plain.size() >= 2 || (plain.size() == 1 && rooms.size() >= 3)) {
            rooms[plain[random.below(static_cast<uint32_t>(plain.size()))]].type = RoomType::KECLEON_SHOP;
        }
    }
}

std::vector<int> FloorAttempt::largest_region() const {
    std::vector<int> label(TILE_COUNT, -1);
    std::vector<int> best;
    std::vector<int> region;
    std::vector<int> queue;
    for (int start = 0; start < TILE_COUNT; ++start) {
        if (terrain[start] != DmaType::FLOOR || label[start] >= 0) continue;
        region.clear();
        queue = {start};
        label[start] = start;
        while (!queue.empty()) {
            const int i = queue.back();
            queue.pop_back();
            region.push_back(i);
            const int x = i % W;
            const int y = i / W;
            for (const int n : {x > 0 ? i - 1 : -1, x + 1 < W ? i + 1 : -1, y > 0 ? i - W : -1, y + 1 < H ? i + W : -1}) {
                if (n >= 0 && terrain[n] == DmaType::FLOOR && label[n] < 0) {
                    label[n] = start;
                    queue.push_back(n);
                }
            }
        }
        if (region.size() > best.size()) best = region;
    }
    std::sort(best.begin(), best.end());
    return best;
}

std::vector<int> FloorAttempt::take(std::vector<int> pool, int count, TileType type) {
    std::erase_if(pool, [&](int i) { return kind[i] != TileType::NOTHING; });
    const auto n = std::min(static_cast<size_t>(std::max(count, 0)), pool.size());
    for (size_t k = 0; k < n; ++k) {
        const size_t j = k + random.below(static_cast<uint32_t>(pool.size() - k));
        std::swap(pool[k], pool[j]);
        kind[pool[k]] = type;
    }
    pool.resize(n);
    return pool;
}

bool FloorAttempt::place_entities(const std::vector<int>& region) {
    const auto type_of = [&](int i) { return room_of[i] >= 0 ? rooms[room_of[i]].type : RoomType::HALLWAY; };
    const auto in_shop = [&](int i) {
        if (room_of[i] < 0 || rooms[room_of[i]].type != RoomType::KECLEON_SHOP) return false;
        const auto& rect = rooms[room_of[i]].rect;
        const int x = i % W;
        const int y = i / W;
        return x > rect.x0 && x < rect.x1 && y > rect.y0 && y < rect.y1;
    };
    std::vector<int> plain;
    std::vector<int> house;
    std::vector<int> any_room;
    for (int i : region) {
        if (room_of[i] < 0) continue;
        any_room.push_back(i);
        if (type_of(i) == RoomType::MONSTER_HOUSE) house.push_back(i);
        else if (!in_shop(i)) plain.push_back(i);
    }
    // The spawn: outside the monster house and the shop when the floor allows it.
    const auto spawn_pick = take(plain.empty() ? any_room : plain, 1, TileType::PLAYER_SPAWN);
    if (spawn_pick.empty()) return false;
    const int spawn = spawn_pick.front();
    const int spawn_room = room_of[spawn];
    std::vector<int> elsewhere;
    std::copy_if(plain.begin(), plain.end(), std::back_inserter(elsewhere),
                 [&](int i) { return room_of[i] != spawn_room; });
    auto stairs_pick = take(elsewhere, 1, TileType::STAIRS);
    if (stairs_pick.empty()) stairs_pick = take(plain, 1, TileType::STAIRS);
    if (stairs_pick.empty()) stairs_pick = take(any_room, 1, TileType::STAIRS);
    if (stairs_pick.empty() || !stairs_reachable(spawn, stairs_pick.front())) return false;

    if (!house.empty()) {
        const bool empty_house = random.chance(layout.empty_monster_house_chance);
        for (int i : house) {
            if (kind[i] != TileType::NOTHING) continue;
            if (random.chance(30)) kind[i] = TileType::ENEMY;
            else if (!empty_house && random.chance(20)) kind[i] = TileType::ITEM;
        }
    }
    take(plain, std::max(0, layout.item_density + random.between(-2, 1)), TileType::ITEM);
    take(plain, random.between(layout.trap_density / 2, layout.trap_density), TileType::TRAP);
    const int enemy_density = layout.initial_enemy_density;
    const int enemies = enemy_density > 0 ? random.between(enemy_density / 2, enemy_density - 1) : -enemy_density;
    take(elsewhere, enemies, TileType::ENEMY);
    std::vector<int> walls;
    for (int y = 1; y < H - 1; ++y) {
        for (int x = 1; x < W - 1; ++x) {
            if (terrain[at(x, y)] == DmaType::WALL) walls.push_back(at(x, y));
        }
    }
    take(walls, layout.buried_item_density, TileType::BURIED_ITEM);
    return true;
}

bool FloorAttempt::stairs_reachable(int spawn, int stairs) const {
    std::vector<bool> seen(TILE_COUNT, false);
    std::vector<int> queue = {spawn};
    seen[spawn] = true;
    while (!queue.empty()) {
        const int i = queue.back();
        queue.pop_back();
        if (i == stairs) return true;
        const int x = i % W;
        const int y = i / W;
        for (const int n : {x > 0 ? i - 1 : -1, x + 1 < W ? i + 1 : -1, y > 0 ? i - W : -1, y + 1 < H ? i + W : -1}) {
            if (n >= 0 && !seen[n] && terrain[n] == DmaType::FLOOR) {
                seen[n] = true;
                queue.push_back(n);
            }
        }
    }
    return false;
}

std::optional<std::vector<Tile>> FloorAttempt::run() {
    grid = grid_for(layout.structure, random);
    if (grid.rooms_by_density) choose_rooms_by_density();
    place_rooms();
    if (!join_cells()) return std::nullopt;
    if (!layout.dead_ends) remove_dead_ends();
    for (const auto& cell : grid.cells) {
        if (cell.active && cell.room < 0) carve(cell.jx, cell.jy);
    }
    for (const auto& edge : grid.edges) {
        if (edge.joined) carve_hallway(edge);
    }
    add_extra_hallways();
    add_maze();
    add_water();
    choose_special_rooms();
    if (!place_entities(largest_region())) return std::nullopt;

    std::vector<Tile> tiles(TILE_COUNT);
    for (int i = 0; i < TILE_COUNT; ++i) {
        auto& tile = tiles[static_cast<size_t>(i)];
        tile.terrain = terrain[i];
        tile.typ = kind[i];
        if (hallway[i]) {
            tile.room_type = RoomType::HALLWAY;
        } else if (room_of[i] >= 0) {
            const auto& room = rooms[room_of[i]];
            const int x = i % W;
            const int y = i / W;
            const bool shop_inside = x > room.rect.x0 && x < room.rect.x1 && y > room.rect.y0 && y < room.rect.y1;
            if (room.type == RoomType::MONSTER_HOUSE || (room.type == RoomType::KECLEON_SHOP && shop_inside)) {
                tile.room_type = room.type;
            }
        }
    }
    return tiles;
}

}  // namespace

DungeonFloorGenerator::DungeonFloorGenerator(bool unknown_dungeon_chance_patch_applied,
                                             RandomGenProperties gen_properties)
    : maze_patch(unknown_dungeon_chance_patch_applied), properties(gen_properties) {}

std::optional<std::vector<Tile>> DungeonFloorGenerator::generate(const MappaFloorLayout& layout,
                                                                int max_retries) const {
    if (!properties.random) return std::nullopt;
    const int attempts = std::max(1, max_retries);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        auto tiles = FloorAttempt(layout, *properties.random, maze_patch).run();
        if (tiles) return tiles;
    }
    return std::nullopt;
}

}  // namespace lanternox_files
