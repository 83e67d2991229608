#pragma once

// The state of one attempt of the floor generator, shared by its two halves: the room layout
// (floor_generator_layout.cpp) and the placement of the special rooms and entities
// (floor_generator_spawns.cpp). Private to the generator.
#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "lanternox_files/dungeon_data/floor_generator.h"

namespace lanternox_files::floor_generation {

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

// Cells, rooms and allowed joins of the structure. Room cells get room index 0 for now; rooms
// are numbered once their rectangles exist.
Grid grid_for(MappaFloorStructureType structure, FloorRandom& random);

class FloorAttempt {
public:
    FloorAttempt(const MappaFloorLayout& layout_, FloorRandom& random_, bool maze_patch_)
        : layout(layout_), random(random_), maze_patch(maze_patch_) {
        terrain.fill(DmaType::WALL);
        kind.fill(floor_gen::TileType::NOTHING);
        room_of.fill(-1);
        hallway.fill(false);
    }

    std::optional<std::vector<floor_gen::Tile>> run();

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
    std::vector<int> take(std::vector<int> pool, int count, floor_gen::TileType type);

    const MappaFloorLayout& layout;
    FloorRandom& random;
    bool maze_patch;
    Grid grid;
    std::vector<Room> rooms;
    std::array<DmaType, TILE_COUNT> terrain{};
    std::array<floor_gen::TileType, TILE_COUNT> kind{};
    std::array<int, TILE_COUNT> room_of{};
    std::array<bool, TILE_COUNT> hallway{};
};

}  // namespace lanternox_files::floor_generation
