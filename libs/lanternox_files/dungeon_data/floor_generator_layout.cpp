// The room layout of a generated floor: the structure's grid of cells, the rooms, the hallways
// joining them, extra hallways, the maze room and the water (steps 1 to 6 of the rules at the top
// of floor_generator.cpp).
#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include "lanternox_files/dungeon_data/floor_generator_detail.h"

namespace lanternox_files::floor_generation {

namespace {

// Places a w x h block in the middle of the area inside the one-tile border; when the spare space
// is odd, the extra tile falls on the right or bottom. For w equal to W - 2 it starts at column 1
// and fills the whole inner width.
Rect centred(int w, int h) {
    const int x0 = 1 + (W - 2 - w) / 2;
    const int y0 = 1 + (H - 2 - h) / 2;
    return {x0, y0, x0 + w - 1, y0 + h - 1};
}

// Everything but the outermost ring of tiles, the same inner area that the extra hallways and the
// lakes are kept inside.
Rect full_area() {
    return {1, 1, W - 2, H - 2};
}

// Splits the area into cols x rows cells stored row by row (cell c, r at index r * cols + c). It
// lists one edge for each pair of side-by-side active cells that `joinable` allows, checking only
// right and down neighbours, so `a` is always the left or upper cell.
template <typename Active, typename Joinable>
Grid make_grid(int cols, int rows, Rect area, Active is_active, Joinable joinable) {
    Grid grid;
    grid.cols = cols;
    grid.rows = rows;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            Cell cell;
            // Integer division spreads the leftover tiles, so neighbouring cells touch without
            // gaps and differ in size by at most one. A width of 30 in 4 columns gives cell starts
            // at offsets 0, 7, 15 and 22, which is widths 7, 8, 7 and 8.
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

// Predicates for make_grid that make every cell active and allow every join.
const auto ALL = [](int, int) { return true; };
const auto ANY_JOIN = [](int, int, int, int) { return true; };

}  // namespace

// Picks the cell grid of each structure; room == -2 marks a cell as a junction until the loop at
// the end. Some structures draw their column or row count from `random`.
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
            // The outer cells hold rooms and the inner 4 x 2 cells are junctions that hallways may
            // pass through.
            grid = make_grid(6, 4, full_area(), ALL, ANY_JOIN);
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 6; ++c) {
                    if (r != 0 && r != 3 && c != 0 && c != 5) grid.cells[r * 6 + c].room = -2;
                }
            }
            break;
        }
        case S::CROSSROADS: {
            // The four corners are inactive, and two border cells may never be joined directly, so
            // each border room reaches the others only through the inner junction cells.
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
            // The middle column is one merged room. Its vertical joins are excluded above because
            // the merge already links its cells.
            grid.merged.push_back({1, 4, 7});
            break;
        case S::OUTER_ROOMS: {
            const auto border = [](int c, int r) { return r == 0 || r == 3 || c == 0 || c == 5; };
            // Only the border cells are active, all holding rooms; the inner cells get neither a
            // room nor a junction.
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
    // Inactive cells end with -1 like junctions and are told apart by `active`. Every room cell
    // gets 0 here and its real index in place_rooms.
    for (auto& cell : grid.cells) {
        if (!cell.active) cell.room = -1;
        else if (cell.room == -2) cell.room = -1;  // a junction
        else cell.room = 0;
    }
    return grid;
}

// Keeps rooms on a random subset of the active cells and turns the rest into junctions (room -1,
// still active).
void FloorAttempt::choose_rooms_by_density() {
    std::vector<int> active;
    for (size_t i = 0; i < grid.cells.size(); ++i) {
        if (grid.cells[i].active) active.push_back(static_cast<int>(i));
    }
    const int density = layout.room_density;
    // A negative density is an exact count; otherwise 0 to 2 extra rooms are added, so a density
    // of 3 asks for 3 to 5.
    int count = density < 0 ? -density : density + random.between(0, 2);
    const int all = static_cast<int>(active.size());
    // At least two rooms when the grid has two cells, never more rooms than cells. With a single
    // cell that cell keeps its room, and a density of 0 still gives two.
    count = std::clamp(count, std::min(2, all), all);
    random.shuffle(active);
    for (int i = 0; i < all; ++i) grid.cells[active[i]].room = i < count ? 0 : -1;
}

// Gives each junction cell a random point and each room cell a random rectangle inside its bounds.
// A merged group is handled once, through `done`. It then writes the room's floor tiles and index
// into terrain and room_of. Room indices follow the order of the cells.
void FloorAttempt::place_rooms() {
    std::vector<bool> done(grid.cells.size(), false);
    for (size_t i = 0; i < grid.cells.size(); ++i) {
        auto& cell = grid.cells[i];
        if (!cell.active || done[i]) continue;
        if (cell.room < 0) {
            // The junction point stays at least one tile off the cell's edge.
            cell.jx = random.between(cell.bounds.x0 + 1, cell.bounds.x1 - 1);
            cell.jy = random.between(cell.bounds.y0 + 1, cell.bounds.y1 - 1);
            continue;
        }
        // For a cell of a merged group the room spans the union of the group's bounds.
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
        // Two tiles are held back so the room leaves at least one wall tile on each side of its
        // bounds.
        const int max_w = bounds.width() - 2;
        const int max_h = bounds.height() - 2;
        // The width runs from half the space (but at least 3) to all of it: a cell 12 wide gives
        // max_w 10 and a width of 5 to 10. A space under 3 gives exactly max_w.
        const int w = random.between(std::min(max_w, std::max(3, max_w / 2)), max_w);
        // A room made of several cells reaches into each of them, so every one can join it.
        const int h = members.size() > 1 ? max_h : random.between(std::min(max_h, std::max(3, max_h / 2)), max_h);
        // The room ends at bounds.x1 - 1 at the latest; with w == max_w the only start is
        // bounds.x0 + 1.
        const int x0 = random.between(bounds.x0 + 1, bounds.x1 - w);
        const int y0 = random.between(bounds.y0 + 1, bounds.y1 - h);
        Room room;
        room.rect = {x0, y0, x0 + w - 1, y0 + h - 1};
        room.merged = members.size() > 1;
        // Corners are cut only for single-cell rooms of at least 5 x 5, and then half of the time.
        if (layout.terrain_settings.generate_imperfect_rooms && !room.merged && w >= 5 && h >= 5 &&
            random.chance(50)) {
            for (size_t corner = 0; corner < 4; ++corner) {
                // Each cut is below half the side, so the two cuts on one side leave at least two
                // tiles of that edge row; for w = 5 a cut is at most 1 wide. A corner with a zero
                // in either size stays whole, which keeps cut_w and cut_h zero together, as
                // perfect() relies on.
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
                // Cut tiles stay wall and get no room.
                if (room.is_cut(x, y)) continue;
                terrain[at(x, y)] = DmaType::FLOOR;
                room_of[at(x, y)] = id;
            }
        }
    }
}

// Chooses which edges become hallways. A random walk of floor_connectivity steps from a random
// active cell marks the edges it crosses, and it may cross one again. Union-find then adds edges
// in shuffled order until every group of cells linked by edges is connected. It returns false only
// when several active cells exist and connectivity is 0.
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
    // Cells of a merged group already share one room, so they count as connected before any edge
    // is looked at.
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
        // An edge is added only between parts not yet connected, so this pass adds no loops; loops
        // come only from the walk.
        if (find(edge.a) != find(edge.b)) {
            edge.joined = true;
            unite(edge.a, edge.b);
        }
    }
    return true;
}

// Drops junction cells left with at most one joined edge, clearing that edge. It repeats until
// nothing changes, because removing one can leave its neighbour a dead end too. Room cells are
// never removed. Each pass that changes something deactivates a cell, so the loop ends.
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

// For a room cell the exit is searched only in the part of the room inside this cell, which
// matters for a merged room spanning several cells. The search starts on the room's side facing
// (dx, dy) and steps inward until it leaves a cut corner, stopping at the far side. For a perfect
// room the side tile itself is taken.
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
    // For a junction this is the tile next to its point; for a room it uses the full rectangle,
    // cut corners included.
    if (cell.room < 0) return dx != 0 ? cell.jx + dx : cell.jy + dy;
    const auto& rect = rooms[cell.room].rect;
    if (dx > 0) return rect.x1 + 1;
    if (dx < 0) return rect.x0 - 1;
    if (dy > 0) return rect.y1 + 1;
    return rect.y0 - 1;
}

// A hallway runs in three straight parts: from a's exit to column (row) mx, across at mx to b's
// exit row (column), then on to b's exit. mx is drawn between the outer edges of the two ends, so
// the turn lies in the gap between them. carve leaves room tiles as they are, so parts that pass
// over a room's own floor change nothing.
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

// Makes extra_hallway_density tries. Each starts on the outermost floor tile of a random room on a
// random side and digs 1 to 3 straight runs of 2 to 7 tiles, turning a quarter after each run. A
// run stops before the first tile that leaves the inner area or is not wall, so these hallways
// never dig into floor or water. The last tile dug may be a dead end.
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
                    // Ends the whole hallway, not just this run.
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

// One perfect room of at least 7 x 7 becomes a maze, only when maze_patch is set and then with a
// chance of unused_chance percent. room_of keeps the room's index on the new inner walls.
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
    // Passage cells sit at even offsets of the inside: a room 7 wide has an inside 5 wide and
    // passage columns at offsets 0, 2 and 4.
    const int cols = (inside.width() + 1) / 2;
    const int rows = (inside.height() + 1) / 2;
    std::vector<bool> seen(static_cast<size_t>(cols * rows), false);
    // The walk starts on a random passage cell. Each cell is pushed once, so the stack and the
    // work are bounded by cols * rows.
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
        // Opens the wall tile halfway between the two passage cells, then the new cell itself.
        terrain[at((x0 + x1) / 2, (y0 + y1) / 2)] = DmaType::FLOOR;
        terrain[at(x1, y1)] = DmaType::FLOOR;
        stack.push_back(chosen);
    }
}

// Needs has_secondary_terrain. First come water_density lakes: random walks of 6 to 24 steps that
// turn only wall tiles outside rooms into water, so hallways stay floor, and the clamp keeps them
// off the outer ring. Then come secondary_terrain pools of 1 to 5 steps in perfect non-maze rooms
// of at least 5 x 5.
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
        // Pools stay one tile off the room's edge, so the ring of floor along the edge keeps every
        // exit of the room connected to the others.
        const Rect inside = {rect.x0 + 1, rect.y0 + 1, rect.x1 - 1, rect.y1 - 1};
        int x = random.between(inside.x0, inside.x1);
        int y = random.between(inside.y0, inside.y1);
        // A walk may step back onto a tile, so a pool covers at most `steps` tiles.
        const int steps = random.between(1, 5);
        for (int s = 0; s < steps; ++s) {
            terrain[at(x, y)] = DmaType::WATER;
            const auto dir = random.below(4);
            x = std::clamp(x + DX[dir], inside.x0, inside.x1);
            y = std::clamp(y + DY[dir], inside.y0, inside.y1);
        }
    }
}

}  // namespace lanternox_files::floor_generation
