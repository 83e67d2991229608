// The fixed room page's pointer handling, driven with widget positions and buttons.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lanternox/module/dungeon/fixed_room_drawer.h"
#include "lanternox/module/dungeon/fixed_room_pointer.h"
#include "lanternox/module/dungeon/fixed_room_zoom.h"

namespace lanternox {
namespace {

namespace lf = lanternox_files;
using dungeon::FixedRoomDrawer;
using dungeon::FixedRoomPointer;
using dungeon::InteractionMode;

// Shared rules the cases compare cells against; every test room starts as all FLOOR with ENTITY at
// cell (1, 1).
const lf::FixedFloorActionRule FLOOR = lf::TileRule{lf::TileRuleType::FLOOR_ROOM, std::nullopt};
const lf::FixedFloorActionRule WALL = lf::TileRule{lf::TileRuleType::WALL_HALLWAY, std::nullopt};
const lf::FixedFloorActionRule ENTITY = lf::EntityRule{5, lf::Pmd2ScriptDirection{3, 3, "Right"}};

// The widget position of the middle of room cell (x, y) at zoom 1, plus an offset.
double at(int cell, double offset = 0) {
    // Adds the 4-pixel widget border, skips OFFSET_BASE cells of canvas margin, then moves 12
    // pixels to the middle of a 24-pixel cell. So a negative cell lands in the margin outside the
    // room, which several cases use for presses and drops.
    return 4 + (cell + FixedRoomDrawer::OFFSET_BASE) * 24 + 12 + offset;
}

// One pointer event in cell coordinates; the button defaults to 1, and cases pass 3 to test
// another button.
enum class Step { PRESS, MOVE, RELEASE };
struct Event {
    Step step;
    int x, y;
    double dx = 0;  // extra widget pixels to the right
    unsigned button = 1;
};

// marks is how often mark_modified must fire, and placement, when set, is selected on the drawer
// before the events run.
struct Case {
    const char* what;
    InteractionMode mode;
    std::optional<dungeon::RoomSelection> placement;
    std::vector<Event> events;
    std::map<std::pair<int, int>, lf::FixedFloorActionRule> changed;  // cells that differ afterwards
    int marks;
};

TEST(FixedRoomPointer, PlacingCopyingAndMovingCells) {
    // The cases treat the room as four cells wide and three high: (3, 0) and (3, 2) are inside,
    // (5, 1) is outside, and a drop at (-4, 9) clamps to (0, 2). In the threshold case, dx 16
    // stays under 0.7 x 24 = 16.8 widget pixels at zoom 1. In the first case, the press and both
    // in-room motions each count a mark, while the motion after release counts none.
    const std::vector<Case> cases = {
        {"placing marks every motion inside the room, also over an equal rule",
         InteractionMode::PLACE_TILE,
         lf::TileRule{lf::TileRuleType::WALL_HALLWAY, std::nullopt},
         {{Step::PRESS, 0, 0}, {Step::MOVE, 0, 0, 3}, {Step::MOVE, 1, 0}, {Step::MOVE, -1, 0}, {Step::RELEASE, -1, 0},
          {Step::MOVE, 2, 0}},
         {{{0, 0}, WALL}, {{1, 0}, WALL}},
         3},
        {"placing an entity from a press outside the room",
         InteractionMode::PLACE_ENTITY,
         std::get<lf::EntityRule>(ENTITY),
         {{Step::PRESS, -2, 1}, {Step::MOVE, 2, 1}, {Step::RELEASE, 2, 1}},
         {{{2, 1}, ENTITY}},
         1},
        {"another button places nothing", InteractionMode::PLACE_TILE,
         lf::TileRule{lf::TileRuleType::WALL_HALLWAY, std::nullopt},
         {{Step::PRESS, 0, 0, 0, 3}, {Step::MOVE, 1, 0}},
         {},
         0},
        {"a move below the threshold moves nothing",
         InteractionMode::SELECT,
         std::nullopt,
         {{Step::PRESS, 1, 1}, {Step::MOVE, 1, 1, 16}, {Step::RELEASE, 1, 1, 16}},
         {},
         0},
        {"a move overwrites the target and leaves room floor behind",
         InteractionMode::SELECT,
         std::nullopt,
         {{Step::PRESS, 1, 1}, {Step::MOVE, 2, 1}, {Step::MOVE, 2, 2}, {Step::RELEASE, 2, 2}},
         {{{1, 1}, FLOOR}, {{2, 2}, ENTITY}},
         1},
        {"a drop outside the room lands on the nearest edge cell",
         InteractionMode::SELECT,
         std::nullopt,
         {{Step::PRESS, 1, 1}, {Step::MOVE, -4, 9}, {Step::RELEASE, -4, 9}},
         {{{1, 1}, FLOOR}, {{0, 2}, ENTITY}},
         1},
        {"a drop on the source changes nothing",
         InteractionMode::SELECT,
         std::nullopt,
         {{Step::PRESS, 1, 1}, {Step::MOVE, 3, 1}, {Step::MOVE, 1, 1}, {Step::RELEASE, 1, 1}},
         {},
         0},
        {"another button during a drag cancels it",
         InteractionMode::SELECT,
         std::nullopt,
         {{Step::PRESS, 1, 1}, {Step::MOVE, 3, 1}, {Step::RELEASE, 3, 1, 0, 3}, {Step::RELEASE, 3, 1}},
         {},
         0},
        {"a press outside the room drags nothing",
         InteractionMode::SELECT,
         std::nullopt,
         {{Step::PRESS, -1, 1}, {Step::MOVE, 2, 1}, {Step::RELEASE, 2, 1}},
         {},
         0},
        {"after a copy the held button places the copied rule",
         InteractionMode::COPY,
         std::nullopt,
         {{Step::PRESS, 1, 1}, {Step::MOVE, 3, 0}, {Step::MOVE, 3, 2}, {Step::RELEASE, 3, 2}},
         {{{3, 0}, ENTITY}, {{3, 2}, ENTITY}},
         2},
        {"a copy outside the room copies nothing",
         InteractionMode::COPY,
         std::nullopt,
         {{Step::PRESS, 5, 1}, {Step::MOVE, 3, 0}, {Step::RELEASE, 3, 0}},
         {},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh room for each case, so no case sees another's edits.
        auto room = lf::FixedFloor::new_floor(3, 4, std::vector<lf::FixedFloorActionRule>(12, FLOOR));
        room.at(1, 1) = ENTITY;
        const auto before = room;
        // A null drawing area and null providers: the pointer logic needs only the room and the
        // drawer's mode and selection.
        FixedRoomDrawer drawer(nullptr, &room, nullptr, nullptr, nullptr, nullptr);
        drawer.interaction_mode = c.mode;
        if (c.placement) drawer.set_selected(*c.placement);
        int marks = 0;
        std::optional<lf::FixedFloorActionRule> copied;
        // copy_into_tools acts as the tool palette would: it switches to the placing mode that
        // matches the copied rule's alternative and selects an entity rule. That is how the copy
        // case goes on to place with the still-held button.
        FixedRoomPointer pointer(drawer, {.mark_modified = [&] { ++marks; },
                                          .copy_into_tools =
                                              [&](const lf::FixedFloorActionRule& action) {
                                                  copied = action;
                                                  drawer.interaction_mode = std::holds_alternative<lf::TileRule>(action)
                                                                                ? InteractionMode::PLACE_TILE
                                                                                : InteractionMode::PLACE_ENTITY;
                                                  if (const auto* e = std::get_if<lf::EntityRule>(&action)) {
                                                      drawer.set_selected(*e);
                                                  }
                                              },
                                          .redraw = {}});
        for (const auto& e : c.events) {
            // dx shifts only the x position, within or past the cell.
            const double x = at(e.x, e.dx), y = at(e.y);
            switch (e.step) {
                case Step::PRESS:
                    pointer.press(x, y, e.button);
                    break;
                case Step::MOVE:
                    pointer.motion(x, y);
                    break;
                case Step::RELEASE:
                    pointer.release(x, y, e.button);
                    break;
            }
        }
        // Every cell is checked, so an unlisted cell that changed fails just as a listed one that
        // did not.
        for (int y = 0; y < room.height; ++y) {
            for (int x = 0; x < room.width; ++x) {
                const auto it = c.changed.find({x, y});
                EXPECT_EQ(room.at(x, y), it == c.changed.end() ? before.at(x, y) : it->second) << x << "," << y;
            }
        }
        EXPECT_EQ(marks, c.marks);
        // Whatever the events, each case ends with no drag left open in the pointer or the drawer.
        EXPECT_FALSE(pointer.is_dragging());
        EXPECT_FALSE(drawer.is_dragging());
        // The copied rule is checked only where a copy took effect, because the copy outside the
        // room copies nothing.
        if (c.mode == InteractionMode::COPY && !c.changed.empty()) {
            EXPECT_EQ(copied, ENTITY);
        }
    }
}

TEST(FixedRoomPointer, ZoomScalesTheCanvasPositionAndTheDragThreshold) {
    auto room = lf::FixedFloor::new_floor(3, 4, std::vector<lf::FixedFloorActionRule>(12, FLOOR));
    room.at(1, 1) = ENTITY;
    FixedRoomDrawer drawer(nullptr, &room, nullptr, nullptr, nullptr, nullptr);
    FixedRoomPointer pointer(drawer, {});
    pointer.set_zoom(2);
    // The border of 4 is subtracted, then the result is divided by the zoom of 2, giving (0, 0)
    // here.
    EXPECT_EQ(pointer.canvas_position(4, 4), std::make_pair(0, 0));
    EXPECT_EQ(pointer.canvas_position(9.9, 3), std::make_pair(2, 0));  // -0.5 truncates to 0
    // (4 + 288 + 1 - 4) / 2 = 144.5, which truncates to 144 on both axes.
    EXPECT_EQ(pointer.canvas_position(4 + 2 * 24 * 6 + 1, 4 + 2 * 24 * 6 + 1), std::make_pair(144, 144));
    // Room cell (1, 1) at zoom 2; the threshold is 0.7 x 24 x 2 = 33.6 widget pixels.
    const double cx = 4 + 2 * (6 * 24 + 12), cy = cx;
    pointer.press(cx, cy, 1);
    // 33 pixels is under the 33.6 threshold, so the press is still not a drag.
    pointer.motion(cx + 33, cy);
    EXPECT_FALSE(pointer.is_dragging());
    pointer.motion(cx + 34, cy);
    EXPECT_TRUE(pointer.is_dragging());
    // The drag's source cell becomes the drawer's selection.
    EXPECT_EQ((std::get<std::pair<int, int>>(drawer.get_selected())), std::make_pair(1, 1));
    // 34 widget pixels are 17 canvas pixels right of the cell middle at canvas x 156, so the drop
    // is at canvas x 173, which falls in the next cell: room cell (2, 1).
    pointer.release(cx + 34, cy, 1);
    EXPECT_EQ(room.at(1, 1), FLOOR);
    EXPECT_EQ(room.at(2, 1), ENTITY);
}

TEST(FixedRoomZoom, SwitchingTheMapFormScalesByTenAndRoundsDownOnTheWayBack) {
    struct ZoomCase {
        double zoom;
        bool to_full_map;
        double expected;
    };
    // Switching to the minimap multiplies the zoom by ten, as 1 goes to 10 and 0.5 goes to 5.
    // Switching back divides by ten and rounds down, as 15 goes to 1 and 128 goes to 12. The table
    // also expects 1/64 for 5 and 128, not 640, for 64.
    const ZoomCase cases[] = {
        {1, false, 10}, {10, true, 1}, {20, true, 2}, {128, true, 12}, {5, true, 1.0 / 64}, {0.5, false, 5},
        {64, false, 128}, {15, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.zoom) + (c.to_full_map ? " to the full map" : " to the minimap"));
        // The function returns an optional, and every case here expects it to hold a value.
        EXPECT_DOUBLE_EQ(dungeon::zoom_after_map_switch(c.zoom, c.to_full_map).value(), c.expected);
    }
}

}  // namespace
}  // namespace lanternox
