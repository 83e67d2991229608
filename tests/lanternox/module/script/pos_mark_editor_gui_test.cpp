/*
 * Drives the position-mark editor dialog through real GTK widgets. Marks are edited from a script
 * opened in the debugger and dragged on the dialog's canvas with synthetic pointer events. The
 * tests also check the half-tile drag threshold and zoom, the background shown for each level map
 * type, and the refusals for unknown maps or scenes. Each modal run is handled by a
 * test::ModalSteps step from on_dialog, which finds the dialog by its title, acts on the canvas
 * event box and then answers with a response so the run returns. The fixture owns the debugger
 * manager and the parent windows, and TearDown drops them before the base fixture's own teardown.
 */
#include "lanternox/module/script/widget/pos_mark_editor.h"

#include <gtkmm/buildable.h>
#include <gtkmm/dialog.h>

#include "scene_fixture.h"
#include "lanternox/core/ssb_debugger/debugger_manager.h"
#include "lanternox/module/script/widget/scene_background.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/ssb/ssb_handler.h"
#include "roamscript/source_map_position_mark.h"
#include "ssb_debugger/debugger_main_controller.h"
#include "ssb_debugger/script_editor.h"

namespace lanternox::script {
namespace {

using namespace scene_test;
using roamscript::SourceMapPositionMark;

// Script opened in the debugger and read back from the saved ROM; the first test needs at least
// two marks in it, the first named "Entrance".
constexpr const char* ENTER_SCRIPT = "SCRIPT/T00P01/enter00.ssb";
// Title that on_dialog matches to tell the editor apart from any other modal window.
constexpr const char* TITLE = "Edit Position Marks";

// The widget of the window's template with that id.
Gtk::Widget* find_by_id(Gtk::Widget& widget, const std::string& id) {
    // The builder id comes through the buildable interface; a widget without one gives null and is
    // passed over instead of compared.
    if (const char* name = gtk_buildable_get_name(GTK_BUILDABLE(widget.gobj())); name && id == name) return &widget;
    // Only containers are searched further, depth first in child order, so the first match in that
    // order is returned.
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (auto* found = find_by_id(*child, id)) return found;
        }
    }
    // Null when no widget in this subtree carries the id; on_dialog reports that as a failed
    // EXPECT_NE.
    return nullptr;
}

// Flattens a mark into {x_relative, x_offset, y_relative, y_offset}, the order of every expected
// vector in these tests, so one EXPECT_EQ compares and prints all four.
std::vector<int> position(const SourceMapPositionMark& mark) {
    return {mark.x_relative, mark.x_offset, mark.y_relative, mark.y_offset};
}

class PosMarkEditorTest : public ScenePageTest {
protected:
    // The manager is released before the window it was handed in open_ssb, and pending main-loop
    // work is run before the base fixture's teardown.
    void TearDown() override {
        manager.reset();
        debugger_parent.reset();
        test::process_pending();
        ScenePageTest::TearDown();
    }

    // The manager gets the fixture's project through the lambda; the returned editor belongs to
    // the manager, so the reference is only good until TearDown resets it. A null currently_open
    // becomes an exception, so the test fails instead of dereferencing it.
    ssb_debugger::ScriptEditor& open_in_debugger(const std::string& path) {
        manager = std::make_unique<DebuggerManager>([this] { return project; });
        debugger_parent = std::make_unique<Gtk::Window>();
        manager->open_ssb(path, *debugger_parent);
        auto* editor = manager->get_controller()->editor_notebook.currently_open;
        if (!editor) throw std::runtime_error("the debugger opened no script");
        return *editor;
    }

    // The step that answers the position-mark dialog after `act` ran on its canvas's event box.
    static test::ModalSteps::Step on_dialog(int response, std::function<void(Gtk::Widget& canvas)> act) {
        return {[](Gtk::Window& window) { return window.get_title() == TITLE; },
                [response, act](Gtk::Window& window) {
                    Gtk::Widget* canvas = find_by_id(window, "ssa_draw_event");
                    EXPECT_NE(canvas, nullptr);
                    // A missing canvas is already reported by EXPECT_NE, so act is skipped rather
                    // than handed a null reference.
                    if (canvas && act) act(*canvas);
                    // The response is sent even when a check inside act failed, so the call that
                    // ran the dialog returns instead of waiting for input.
                    static_cast<Gtk::Dialog&>(window).response(response);
                    return true;
                }};
    }

    // Grabs the mark 2 pixels inside its own position and lets go with the pointer 2 pixels past
    // (x, y), so that it lands at map pixel (x, y); scale 1.
    static void drag(Gtk::Widget& canvas, const SourceMapPositionMark& mark, double x, double y) {
        // x_with_offset() is scaled by 8 pixels per unit; the 4 is the margin the canvas takes off
        // pointer positions (see the zoom check below) and the 2 puts the press inside the mark.
        const double from_x = mark.x_with_offset() * 8 + 2 + 4;
        const double from_y = mark.y_with_offset() * 8 + 2 + 4;
        send_to(canvas, GDK_BUTTON_PRESS, from_x, from_y);
        // The first motion goes 20 pixels sideways, well past the half-tile threshold of 4 pixels
        // at scale 1, so the drag has begun even when the target is within 4 pixels of the mark.
        send_to(canvas, GDK_MOTION_NOTIFY, from_x + 20, from_y);
        // Motion and release share the final point, and the same 2 + 4 as at the press is added,
        // so the mark drops at map pixel (x, y).
        send_to(canvas, GDK_MOTION_NOTIFY, x + 2 + 4, y + 2 + 4);
        send_to(canvas, GDK_BUTTON_RELEASE, x + 2 + 4, y + 2 + 4);
    }

    // A new parent window is made for each call so the dialog's transient parent can be compared
    // with it. Ownership moves to the returned pointer only after the dynamic cast succeeds; when
    // it fails, editor still owns the object and frees it as the exception leaves.
    std::unique_ptr<LxPosMarkEditorDialog> make_dialog(std::vector<SourceMapPositionMark>& marks, size_t index) {
        parent = std::make_unique<Gtk::Window>();
        auto editor = module->get_pos_mark_editor_controller(*parent, MAP, "enter.sse", "sse", marks, index);
        auto* dialog = dynamic_cast<LxPosMarkEditorDialog*>(editor.get());
        if (!dialog) throw std::runtime_error("the script module built another editor");
        editor.release();
        return std::unique_ptr<LxPosMarkEditorDialog>(dialog);
    }

    // Rewrites the map type of every level named MAP in the shared static data; dialogs made
    // afterwards see it, and it stays set for the rest of the test.
    void set_map_type(lanternox_files::Pmd2ScriptLevelMapType type) {
        for (auto& level : static_data()->script_data.level_list) {
            if (level.name == MAP) level.mapty = static_cast<uint16_t>(type);
        }
    }

    // Set only by open_in_debugger and reset in TearDown, manager before its parent window.
    std::unique_ptr<DebuggerManager> manager;
    std::unique_ptr<Gtk::Window> debugger_parent;
    // Parent of the latest dialog from make_dialog; replacing it destroys the previous window.
    std::unique_ptr<Gtk::Window> parent;
};

TEST_F(PosMarkEditorTest, MarksDraggedFromTheDebuggerLandOnHalfTilesAndOnlyOkKeepsThem) {
    auto& editor = open_in_debugger(ENTER_SCRIPT);
    // other is a copy of mark 1, checked after each run to show that only the edited mark moves.
    ASSERT_GE(editor.position_marks().size(), 2u);
    ASSERT_EQ(editor.position_marks()[0].name, "Entrance");
    const auto other = editor.position_marks()[1];

    // Worked drops at scale 1: x 100 is 12 * 8 + 4, so 12 units plus offset 2 (half a unit); x 96
    // is exactly 12 * 8, offset 0; negative targets are held at 0 with no offset.
    struct Drop {
        double x, y;
        std::vector<int> expected;  // x, x offset, y, y offset
    } drops[] = {
        {100, 36, {12, 2, 4, 2}},
        {96, 32, {12, 0, 4, 0}},
        {-30, 36, {0, 0, 4, 2}},  // past the left edge
        {100, -30, {12, 2, 0, 0}},  // past the top edge
    };
    // Each run starts from wherever the previous OK left mark 0, since drag reads its current
    // position.
    for (const auto& drop : drops) {
        test::ModalSteps steps({on_dialog(Gtk::RESPONSE_OK, [&](Gtk::Widget& canvas) {
            drag(canvas, editor.position_marks()[0], drop.x, drop.y);
        })});
        EXPECT_TRUE(editor.edit_position_mark(0)) << drop.x << ", " << drop.y;
        EXPECT_EQ(steps.steps_done(), 1u);
        EXPECT_EQ(position(editor.position_marks()[0]), drop.expected) << drop.x << ", " << drop.y;
        EXPECT_EQ(editor.position_marks()[1], other);
    }
    EXPECT_TRUE(editor.is_modified());

    // A run that does not end with OK leaves the debugger's marks as they were.
    const auto kept = editor.position_marks();
    for (int response : {Gtk::RESPONSE_CANCEL, Gtk::RESPONSE_DELETE_EVENT}) {
        test::ModalSteps steps({on_dialog(response, [&](Gtk::Widget& canvas) {
            drag(canvas, editor.position_marks()[0], 40, 40);
            drag(canvas, editor.position_marks()[1], 48, 48);
        })});
        // Both marks are dragged inside the dialog, yet a cancel or a closed window makes
        // edit_position_mark return false and leaves the debugger's list equal to the snapshot.
        EXPECT_FALSE(editor.edit_position_mark(0));
        EXPECT_EQ(steps.steps_done(), 1u);
        EXPECT_EQ(editor.position_marks(), kept) << response;
    }

    // Saving writes the moved mark into the ROM's script.
    editor.save_button().clicked();
    EXPECT_FALSE(editor.is_modified());
    RomProject on_disk(rom_path, nullptr);
    on_disk.load();
    auto saved = lanternox_files::FileType::SSB.deserialize(on_disk.open_file_manually(ENTER_SCRIPT),
                                                            {.static_data = static_data()});
    ASSERT_GE(saved->position_marks.size(), 1u);
    const auto& mark = saved->position_marks[0];
    EXPECT_EQ((std::vector<int>{mark.x_relative, mark.x_offset, mark.y_relative, mark.y_offset}),
              (std::vector<int>{12, 2, 0, 0}));
}

TEST_F(PosMarkEditorTest, SelectionThresholdAndZoom) {
    std::vector<SourceMapPositionMark> marks(2);
    // Mark a sits at 10, 10, which is pressed at 10 * 8 + 4 = 84 at scale 1; mark b sits at 20
    // with x offset 2.
    marks[0] = {.name = "a", .x_relative = 10, .y_relative = 10};
    marks[1] = {.name = "b", .x_offset = 2, .x_relative = 20, .y_relative = 10};
    // Index 1 makes b the selected mark when the dialog opens.
    auto dialog = make_dialog(marks, 1);
    EXPECT_EQ(dialog->dialog().get_title(), TITLE);
    EXPECT_EQ(dialog->dialog().get_transient_for(), parent.get());

    int width = 0, height = 0;
    test::ModalSteps steps({on_dialog(Gtk::RESPONSE_OK, [&](Gtk::Widget& canvas) {
        // The given mark shows selected, but nothing is dragged before a press.
        ASSERT_TRUE(std::holds_alternative<PositionMarkPtr>(dialog->get_drawer()->get_selected()));
        EXPECT_EQ(std::get<PositionMarkPtr>(dialog->get_drawer()->get_selected())->name, "b");
        EXPECT_TRUE(dialog->get_drawer()->is_editing_position_marks());
        // selected_mark stays null until a press, so the motion and release that follow leave b
        // where it is.
        EXPECT_EQ(dialog->selected_mark(), nullptr);
        send_to(canvas, GDK_MOTION_NOTIFY, 300, 300);
        send_to(canvas, GDK_BUTTON_RELEASE, 300, 300);
        EXPECT_EQ(position(marks[1]), (std::vector<int>{20, 2, 10, 0}));

        // At most half a tile from the press moves nothing.
        send_to(canvas, GDK_BUTTON_PRESS, 84, 84);
        EXPECT_EQ(dialog->selected_mark(), &marks[0]);
        // (88, 80) is 4 pixels off the press on each axis, exactly half a tile at scale 1.
        send_to(canvas, GDK_MOTION_NOTIFY, 88, 80);
        EXPECT_FALSE(dialog->get_drawer()->is_dragging());
        send_to(canvas, GDK_BUTTON_RELEASE, 88, 80);
        EXPECT_EQ(position(marks[0]), (std::vector<int>{10, 0, 10, 0}));

        // A press on empty canvas deselects; the drag after it moves nothing.
        send_to(canvas, GDK_BUTTON_PRESS, 400, 400);
        EXPECT_EQ(dialog->selected_mark(), nullptr);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(dialog->get_drawer()->get_selected()));
        send_to(canvas, GDK_MOTION_NOTIFY, 84, 84);
        send_to(canvas, GDK_BUTTON_RELEASE, 84, 84);
        EXPECT_EQ(position(marks[0]), (std::vector<int>{10, 0, 10, 0}));

        // The canvas shows the map and its marks, not an empty area.
        const auto shot = test::screenshot(*static_cast<Gtk::Window*>(canvas.get_toplevel()), "pos_mark_editor");
        EXPECT_GT(shot.part(*dialog->child("ssa_draw")).colours(), 1u);
        // Two zoom-ins: four times the size, pointer positions divided by 4 after taking off 4.
        g_signal_emit_by_name(dialog->child("tool_scene_zoom_in")->gobj(), "clicked");
        g_signal_emit_by_name(dialog->child("tool_scene_zoom_in")->gobj(), "clicked");
        EXPECT_EQ(dialog->get_scale(), 4.0);
        dialog->child("ssa_draw")->get_size_request(width, height);
        // 4 + 81 * 4 maps back to map pixel 81, one pixel inside a at 80.
        send_to(canvas, GDK_BUTTON_PRESS, 4 + 81 * 4, 4 + 81 * 4);
        EXPECT_EQ(dialog->selected_mark(), &marks[0]);
        // 16 widget pixels are half a tile at this zoom: not yet a drag.
        send_to(canvas, GDK_MOTION_NOTIFY, 4 + 81 * 4 + 16, 4 + 81 * 4);
        EXPECT_FALSE(dialog->get_drawer()->is_dragging());
        // Map pixel 101 is 20 pixels past the press, so a moves from 80 to 100 = 12 * 8 + 4, that
        // is 12 units plus offset 2.
        send_to(canvas, GDK_MOTION_NOTIFY, 4 + 101 * 4, 4 + 81 * 4);
        send_to(canvas, GDK_BUTTON_RELEASE, 4 + 101 * 4, 4 + 81 * 4);
        EXPECT_EQ(position(marks[0]), (std::vector<int>{12, 2, 10, 0}));
    })});
    // width and height were read inside the step while the scale was 4, and are compared with the
    // background's size once the run has ended.
    EXPECT_EQ(dialog->run_dialog(), Gtk::RESPONSE_OK);
    ASSERT_EQ(steps.steps_done(), 1u);
    const auto* bg = dialog->background();
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(bg->width() * 4, bg->height() * 4));
    EXPECT_FALSE(dialog->dialog().get_visible());
}

TEST_F(PosMarkEditorTest, DungeonTileLevelsShowTheNoteBarAndOthersThePlainBackground) {
    // Every level resolves to the same FlatRenderer, so each case draws with one renderer.
    auto renderer = std::make_shared<FlatRenderer>();
    LxScriptSsaPage::set_tileset_resolver([renderer](const lanternox_files::Pmd2ScriptLevel&) { return renderer; });
    // Flushes an image surface and compares its first four bytes with a fixed sequence; a surface
    // that is not an image counts as not drawn by the overlay.
    auto drawn_by_overlay = [](const Cairo::RefPtr<Cairo::Surface>& surface) {
        auto image = Cairo::RefPtr<Cairo::ImageSurface>::cast_dynamic(surface);
        if (!image) return false;
        image->flush();
        const unsigned char* p = image->get_data();
        return std::vector<int>(p, p + 4) == std::vector<int>({30, 20, 10, 255});
    };
    std::vector<SourceMapPositionMark> marks(1);

    // TILESET and FIXED_ROOM levels expect the note bar and the overlay; ROOM expects neither.
    struct Case {
        lanternox_files::Pmd2ScriptLevelMapType type;
        bool note;
    } cases[] = {
        {lanternox_files::Pmd2ScriptLevelMapType::TILESET, true},
        {lanternox_files::Pmd2ScriptLevelMapType::FIXED_ROOM, true},
        {lanternox_files::Pmd2ScriptLevelMapType::ROOM, false},
    };
    // set_map_type runs before make_dialog so each dialog is built for that case's type.
    for (const auto& c : cases) {
        set_map_type(c.type);
        auto dialog = make_dialog(marks, 0);
        test::ModalSteps steps({on_dialog(Gtk::RESPONSE_CANCEL, [&](Gtk::Widget&) {
            EXPECT_EQ(dialog->child("editor_rest_room_note")->get_parent() != nullptr, c.note);
            // The overlay exists, and draws the shown background, only in the cases with the note.
            EXPECT_EQ(static_cast<bool>(dialog->background()->overlay()), c.note);
            EXPECT_EQ(drawn_by_overlay(dialog->get_drawer()->map_bg), c.note);
            if (c.note) {
                // The note's button switches to the plain background and back.
                static_cast<Gtk::Button*>(dialog->child("btn_toggle_overlay_rendering"))->clicked();
                EXPECT_FALSE(drawn_by_overlay(dialog->get_drawer()->map_bg));
                // After the switch a background is still set; only the overlay's drawing is gone.
                EXPECT_TRUE(dialog->get_drawer()->map_bg);
                static_cast<Gtk::Button*>(dialog->child("btn_toggle_overlay_rendering"))->clicked();
                EXPECT_TRUE(drawn_by_overlay(dialog->get_drawer()->map_bg));
            }
            auto& shown = *static_cast<Gtk::Window*>(dialog->child("ssa_draw")->get_toplevel());
            const auto shot = test::screenshot(shown, std::string("pos_mark_editor_") + (c.note ? "tileset" : "plain") +
                                                          std::to_string(static_cast<int>(c.type)));
            EXPECT_GT(shot.part(*dialog->child("ssa_draw")).colours(), 1u);  // the background is drawn
            // "None": no background at 500 by 500.
            static_cast<Gtk::ComboBox*>(dialog->child("tool_choose_map_bg_cb"))->set_active(0);
            EXPECT_FALSE(dialog->get_drawer()->map_bg);
            int width = 0, height = 0;
            dialog->child("ssa_draw")->get_size_request(width, height);
            EXPECT_EQ(std::make_pair(width, height), std::make_pair(500, 500));
        })});
        // The cancelled run's result is not checked, only that its step ran.
        dialog->run_dialog();
        EXPECT_EQ(steps.steps_done(), 1u);
    }
}

TEST_F(PosMarkEditorTest, AMapWithoutLevelOrASceneThatIsNotThereIsRefused) {
    // A local window is the parent; the controller is discarded, as each case must throw before
    // one is returned.
    std::vector<SourceMapPositionMark> marks(1);
    Gtk::Window window;
    // An unknown map, a script name passed as the scene with no type, and a scene file not on
    // disk; the last two share a message.
    struct Case {
        std::string map, scene, type, message;
    } cases[] = {
        {"NOPE99", "enter.sse", "sse", "Map not found."},
        {MAP, "t00p01.ssb", "", "A scene for this script was not found."},
        {MAP, "gone.ssa", "ssa", "A scene for this script was not found."},
    };
    // Only UserValueError is caught: any other exception escapes and fails the test, and a return
    // without one is reported through ADD_FAILURE.
    for (const auto& c : cases) {
        try {
            module->get_pos_mark_editor_controller(window, c.map, c.scene, c.type, marks, 0);
            ADD_FAILURE() << "no error for " << c.scene;
        } catch (const lanternox_files::UserValueError& error) {
            EXPECT_EQ(error.what(), c.message) << c.scene;
        }
    }
}

}  // namespace
}  // namespace lanternox::script
