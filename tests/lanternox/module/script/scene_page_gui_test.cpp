/*
 * Drives scene pages through the fixture's pointer events and widget signals, then checks the
 * scene data, lists, popovers and drawer they update. Clicks and drags go through the canvas's
 * event box in map pixels, so selection, drag thresholds and half-tile snapping are tested as a
 * user meets them. Popover and dialog widgets are changed directly, and their effect is read back
 * from the scene's sectors, events and rows. Several tests edit the scene or the ROM data before
 * show(), so the page starts from that state. A few save and reopen the project, or open a second
 * page, to check what carries over.
 */
#include "scene_fixture.h"

namespace lanternox::script {
namespace {

using namespace scene_test;

// Sector 1's first performer at tile (3, 18), 8 map pixels a tile, sits at 24, 144. A click there
// selects it in the canvas, in the performers and sectors lists and in the drawer's highlight, and
// opens its popover.
TEST_F(ScenePageTest, AClickSelectsAnEntityWithItsRowsAndPopoverAndEmptyCanvasClearsIt) {
    auto& page = show();
    // The first performer of sector 1 stands at tile (3, 18): map pixels (24, 144).
    const auto performer = layer(page, 1).performers.at(0);
    ASSERT_EQ(performer->pos.x_absolute(), 24);
    click(page, 24, 144);

    ASSERT_TRUE(std::holds_alternative<PerformerPtr>(page.selected_entity()));
    EXPECT_EQ(std::get<PerformerPtr>(page.selected_entity()), performer);
    EXPECT_EQ(page.selected_sector(), 1u);
    EXPECT_EQ(selected_path(page, "ssa_performers"), 0);
    EXPECT_EQ(selected_path(page, "ssa_layers"), 1);
    EXPECT_EQ(page.get_drawer()->get_sector_highlighted(), 1u);
    ASSERT_EQ(page.open_popover(), &widget<Gtk::Popover>(page, "po_performer"));
    EXPECT_TRUE(page.open_popover()->get_visible());
    // Pointed above the performer's box (20, 140, 8, 8): its middle, one tile higher.
    Gdk::Rectangle pointed;
    page.open_popover()->get_pointing_to(pointed);
    EXPECT_EQ(pointed.get_x(), 24);
    EXPECT_EQ(pointed.get_y(), 132);

    // A press alone on empty canvas, at 600, 600 map pixels, clears the selection and closes the
    // popover; the performers list keeps its row.
    send(page, GDK_BUTTON_PRESS, at(page, 600), at(page, 600));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(page.selected_entity()));
    EXPECT_EQ(page.open_popover(), nullptr);
    EXPECT_FALSE(widget<Gtk::Popover>(page, "po_performer").get_visible());
    EXPECT_EQ(selected_path(page, "ssa_performers"), 0);
}

// At zoom 2, half a tile is 4 × 2 = 8 event-box pixels. Moving exactly 8 along either axis does
// not start a drag, 9 does, and the release ends it.
TEST_F(ScenePageTest, DragsStartPastHalfATileTimesTheZoomAndDropOnHalfTiles) {
    auto& page = show();
    const auto performer = layer(page, 1).performers.at(0);
    page.zoom_in();
    ASSERT_EQ(page.get_scale(), 2.0);
    const double px = at(page, 24);
    const double py = at(page, 144);
    send(page, GDK_BUTTON_PRESS, px, py);
    send(page, GDK_MOTION_NOTIFY, px + 8, py);
    EXPECT_FALSE(page.get_drawer()->is_dragging());
    send(page, GDK_MOTION_NOTIFY, px, py - 8);
    EXPECT_FALSE(page.get_drawer()->is_dragging());
    send(page, GDK_MOTION_NOTIFY, px + 9, py);
    EXPECT_TRUE(page.get_drawer()->is_dragging());
    send(page, GDK_BUTTON_RELEASE, px + 9, py);
    EXPECT_FALSE(page.get_drawer()->is_dragging());
    // The drops below run back at the first zoom.
    page.zoom_out();

    struct Drop {
        double map_x, map_y;
        uint16_t x, y, x_off, y_off;
    } drops[] = {
        {12, 20, 1, 2, 2, 2}, {16, 24, 2, 3, 0, 0}, {-20, 24, 0, 3, 0, 0},  // left of the map
    };
    for (const auto& drop : drops) {
        // Grabbed at its own position, so it lands where the pointer lets go.
        const double x = performer->pos.x_absolute();
        const double y = performer->pos.y_absolute();
        send(page, GDK_BUTTON_PRESS, at(page, x), at(page, y));
        // A 40-pixel move starts the drag before the drop point is reached, even when the drop
        // lies close to the start.
        send(page, GDK_MOTION_NOTIFY, at(page, x + 40), at(page, y));
        ASSERT_TRUE(page.get_drawer()->is_dragging());
        send(page, GDK_MOTION_NOTIFY, at(page, drop.map_x), at(page, drop.map_y));
        send(page, GDK_BUTTON_RELEASE, at(page, drop.map_x), at(page, drop.map_y));
        const auto& pos = performer->pos;
        EXPECT_EQ(std::vector<int>({pos.x_relative, pos.y_relative, pos.x_offset, pos.y_offset}),
                  std::vector<int>({drop.x, drop.y, drop.x_off, drop.y_off}))
            << drop.map_x << ", " << drop.map_y;
    }
    EXPECT_TRUE(project->is_modified(ENTER));

    // Pages are closed, every modified file prepared and saved, and the ROM reopened. The
    // performer reread from sector 1 carries the last drop, (0, 3, 0, 0).
    close_pages();
    for (const auto& path : project->get_modified_paths()) project->prepare_save_model(path);
    project->save_as_is();
    open_project();
    const auto reread = module->get_ssa(ENTER)->layer_list.at(1)->performers.at(0);
    EXPECT_EQ(
        std::vector<int>({reread->pos.x_relative, reread->pos.y_relative, reread->pos.x_offset, reread->pos.y_offset}),
        std::vector<int>({0, 3, 0, 0}));
}

TEST_F(ScenePageTest, PlacingGoesToTheHighlightedSectorThenReturnsToTheMoveTool) {
    // Adds an empty sector 3 and clears the scene's events, so the trigger area placed later names
    // an event the scene lacks.
    auto ssa = module->get_ssa(ENTER);
    ssa->layer_list.push_back(std::make_shared<SsaLayer>());
    ssa->triggers.clear();
    auto& page = show();

    // Selecting row 3 highlights sector 3, where the actor tool then places.
    widget<Gtk::TreeView>(page, "ssa_layers").get_selection()->select(Gtk::TreeModel::Path("3"));
    widget<Gtk::RadioToolButton>(page, "tool_scene_add_actor").set_active(true);
    EXPECT_EQ(page.get_drawer()->interaction_mode, InteractionMode::PLACE_ACTOR);
    // The tool's hint shows until the pointer reaches the canvas.
    auto& hint = widget<Gtk::Popover>(page, "ovl_add_actor");
    EXPECT_TRUE(hint.get_visible());
    EXPECT_EQ(hint.get_relative_to(), &widget<Gtk::Widget>(page, "tool_scene_add_actor"));
    send(page, GDK_MOTION_NOTIFY, at(page, 13), at(page, 21));
    EXPECT_FALSE(hint.get_visible());
    // A release alone places the actor. Pointer 13, 21 puts it at 12, 28 with no script (-1),
    // switches back to the move tool and selects the actor with its popover.
    send(page, GDK_BUTTON_RELEASE, at(page, 13), at(page, 21));
    ASSERT_EQ(layer(page, 3).actors.size(), 1u);
    const auto actor = layer(page, 3).actors.front();
    EXPECT_EQ(actor->pos.x_absolute(), 12);
    EXPECT_EQ(actor->pos.y_absolute(), 28);
    EXPECT_EQ(actor->script_id, -1);
    EXPECT_TRUE(widget<Gtk::RadioToolButton>(page, "tool_scene_move").get_active());
    EXPECT_EQ(page.get_drawer()->interaction_mode, InteractionMode::SELECT);
    EXPECT_EQ(std::get<ActorPtr>(page.selected_entity()), actor);
    EXPECT_EQ(page.open_popover(), &widget<Gtk::Popover>(page, "po_actor"));
    EXPECT_EQ(text_at(page, "ssa_layers", 3, 1), "Sector 3 (1 acts)");

    // Nothing highlighted: sector 0. A new trigger area names event 0, which this scene lacks.
    widget<Gtk::TreeView>(page, "ssa_layers").get_selection()->unselect_all();
    const size_t areas_before = layer(page, 0).events.size();
    widget<Gtk::RadioToolButton>(page, "tool_scene_add_trigger").set_active(true);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(page.selected_entity()));
    send(page, GDK_BUTTON_RELEASE, at(page, 40), at(page, 40));
    ASSERT_EQ(layer(page, 0).events.size(), areas_before + 1);
    const auto area = layer(page, 0).events.back();
    EXPECT_EQ(area->trigger_width, 2);
    EXPECT_EQ(area->trigger_id, 0);
    EXPECT_FALSE(area->pos.direction);
    const auto rows = widget<Gtk::TreeView>(page, "ssa_triggers").get_model()->children().size();
    EXPECT_EQ(text_at(page, "ssa_triggers", static_cast<int>(rows) - 1, 2), "??? 0");
    EXPECT_EQ(page.get_event_script_name(0, true), "??? 0");
}

TEST_F(ScenePageTest, PlacingInASceneWithoutSectorsPlacesNothing) {
    // With every sector cleared there is nowhere to put the object. Nothing is added, the place
    // tool stays active and the file is not marked modified.
    module->get_ssa(ACTING)->layer_list.clear();
    auto& page = show(ACTING);
    widget<Gtk::RadioToolButton>(page, "tool_scene_add_object").set_active(true);
    send(page, GDK_BUTTON_RELEASE, at(page, 40), at(page, 40));
    EXPECT_TRUE(page.get_ssa()->layer_list.empty());
    EXPECT_EQ(page.get_drawer()->interaction_mode, InteractionMode::PLACE_OBJECT);
    EXPECT_FALSE(project->is_modified(ACTING));
}

TEST_F(ScenePageTest, PopoversMoveDeleteAndRefuseSizesThatDoNotFit) {
    auto& page = show();
    // Moving to its own sector puts the actor last.
    const auto first_actor = layer(page, 0).actors.at(0);
    page.select(first_actor, 0);
    // Row 0 is the actor's own sector 0: the actor is removed and appended, so the count stays 2
    // and it ends last.
    choose_row(page, "po_actor_sector", 0);
    EXPECT_EQ(layer(page, 0).actors.back(), first_actor);
    EXPECT_EQ(layer(page, 0).actors.size(), 2u);
    // To another sector: last there, rows and sector rows follow.
    choose_row(page, "po_actor_sector", 2);
    EXPECT_EQ(layer(page, 2).actors, std::vector<ActorPtr>{first_actor});
    EXPECT_EQ(page.selected_sector(), 2u);
    EXPECT_EQ(selected_path(page, "ssa_layers"), 2);
    EXPECT_EQ(text_at(page, "ssa_layers", 2, 1), "Sector 2 (1 acts)");
    EXPECT_EQ(text_at(page, "ssa_layers", 0, 1), "Sector 0 (1 acts, 2 objs)");

    // Sizes: not a number or not fitting the field changes nothing.
    const auto object = layer(page, 0).objects.at(0);
    page.select(object, 0);
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"ab", 2}, {"70000", 2}, {"", 2}, {"3", 3}, {"-2", -2}};
    for (const auto& c : cases) {
        widget<Gtk::Entry>(page, "po_object_width").set_text(c.text);
        EXPECT_EQ(object->hitbox_w, c.expected) << c.text;
    }
    const auto area = layer(page, 1).events.at(0);
    page.select(area, 1);
    // Heights refuse 70000 and negative or non-number text but take 65535.
    for (const char* text : {"70000", "-1", "x"}) {
        widget<Gtk::Entry>(page, "po_trigger_height").set_text(text);
        EXPECT_EQ(area->trigger_height, 2) << text;
    }
    widget<Gtk::Entry>(page, "po_trigger_height").set_text("65535");
    EXPECT_EQ(area->trigger_height, 65535);

    // Deleting keeps the sector highlighted, so the next placement goes there.
    const size_t areas = layer(page, 1).events.size();
    // The popover's delete removes the area from sector 1 and its row from the triggers list and
    // clears the selection; the sector's label now counts one trigger.
    widget<Gtk::Button>(page, "po_trigger_delete").clicked();
    EXPECT_EQ(layer(page, 1).events.size(), areas - 1);
    EXPECT_TRUE(std::find(layer(page, 1).events.begin(), layer(page, 1).events.end(), area) ==
                layer(page, 1).events.end());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(page.selected_entity()));
    EXPECT_EQ(page.open_popover(), nullptr);
    EXPECT_EQ(page.get_drawer()->get_sector_highlighted(), 1u);
    EXPECT_EQ(widget<Gtk::TreeView>(page, "ssa_triggers").get_model()->children().size(), areas - 1);
    EXPECT_EQ(text_at(page, "ssa_layers", 1, 1), "Sector 1 (6 prfs, 1 trgs)");
}

TEST_F(ScenePageTest, EveryDirectionChosenIsStoredByItsSceneIdAndDrawn) {
    auto& page = show();
    const auto performer = layer(page, 1).performers.at(0);
    page.select(performer, 1);
    // Each of the eight direction rows stores the matching ROM direction, by scene id and name.
    // The drawer is then painted into an image surface the size of the canvas, and eight different
    // pixel buffers show that each direction draws differently.
    const auto& directions = static_data()->script_data.directions;
    ASSERT_EQ(directions.size(), 8u);
    std::set<std::vector<unsigned char>> drawings;
    auto& drawing_area = widget<Gtk::DrawingArea>(page, "ssa_draw");
    for (size_t row = 0; row < directions.size(); ++row) {
        choose_row(page, "po_performer_dir", static_cast<int>(row));
        ASSERT_TRUE(performer->pos.direction);
        EXPECT_EQ(performer->pos.direction->ssa_id, directions[row].ssa_id);
        EXPECT_EQ(performer->pos.direction->name, directions[row].name);
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, drawing_area.get_allocated_width(),
                                                   drawing_area.get_allocated_height());
        page.get_drawer()->draw(Cairo::Context::create(surface));
        surface->flush();
        const unsigned char* data = surface->get_data();
        drawings.emplace(data, data + surface->get_stride() * surface->get_height());
    }
    EXPECT_EQ(drawings.size(), directions.size());
    // Opening the popover again shows the stored direction.
    page.select(performer, 1);
    EXPECT_EQ(widget<Gtk::ComboBox>(page, "po_performer_dir").get_active_row_number(), 7);
}

TEST_F(ScenePageTest, ScriptEventAndSectorNames) {
    auto& enter = show();
    EXPECT_EQ(enter.presence_text("type"), "sse");
    struct Case {
        int script_id;
        std::string name;
    } enter_cases[] = {{0, "enter00.ssb"}, {1, "enter01.ssb"}, {7, "???"}, {-1, "None"}};
    for (const auto& c : enter_cases) EXPECT_EQ(enter.get_talk_script_name(c.script_id), c.name) << c.script_id;
    // Event 1 runs script 1; event 2 has none; event 3 does not exist.
    EXPECT_EQ(enter.get_event_script_name(1, true), "01");
    EXPECT_EQ(enter.get_event_script_name(1), "enter01.ssb");
    EXPECT_EQ(enter.get_event_script_name(2), "None");
    EXPECT_EQ(enter.get_event_script_name(3), "??? 3");
    // The second trigger area of sector 1 names event 2.
    EXPECT_EQ(text_at(enter, "ssa_triggers", 1, 2), "None");
    // Row 1 of the actors list shows its script in column 3; row 2 of the performers list shows
    // its type in column 2.
    EXPECT_EQ(text_at(enter, "ssa_actors", 1, 3), "enter01.ssb");
    EXPECT_EQ(text_at(enter, "ssa_performers", 2, 2), "Type 2");

    // A sector's summary counts each kind it holds, as "1 acts, 2 trgs"; a sector with nothing
    // reads "empty".
    SsaLayer mixed;
    mixed.actors.push_back(std::make_shared<lanternox_files::SsaActor>());
    mixed.events.push_back(std::make_shared<lanternox_files::SsaEvent>());
    mixed.events.push_back(std::make_shared<lanternox_files::SsaEvent>());
    EXPECT_EQ(enter.get_layer_content_string(mixed), "1 acts, 2 trgs");
    EXPECT_EQ(enter.get_layer_content_string(SsaLayer{}), "empty");
    EXPECT_EQ(text_at(enter, "ssa_layers", 2, 1), "Sector 2 (empty)");

    auto& acting = show(ACTING);
    EXPECT_EQ(acting.presence_text("type"), "ssa");
    struct Case acting_cases[] = {{0, "m02a0201.ssb"}, {1, "?INVALID? 1"}, {-1, "None"}};
    for (const auto& c : acting_cases) EXPECT_EQ(acting.get_talk_script_name(c.script_id), c.name) << c.script_id;
}

TEST_F(ScenePageTest, TheBackgroundIsRenderedOnceForPagesThatShareIt) {
    // The static counter counts background renderings across pages. The first page renders once,
    // and its size is the BMA's camera width and height times 8.
    const int before = LxScriptSsaPage::background_renderings();
    auto& first = show();
    const int mapid = static_data()->script_data.level_list_by_name().at(MAP).mapid;
    EXPECT_EQ(first.get_mapbg_id(), mapid);
    ASSERT_TRUE(first.get_map_bg_surface());
    EXPECT_EQ(LxScriptSsaPage::background_renderings(), before + 1);
    auto map_bg_module = std::dynamic_pointer_cast<map_bg::MapBgModule>(project->get_module("map_bg"));
    const auto bma = map_bg_module->get_bma(mapid);
    EXPECT_EQ(first.get_map_bg_size(), std::make_pair(bma->map_width_camera * 8, bma->map_height_camera * 8));

    // A second page of the same map reuses the cached surface: the same cairo surface and no new
    // rendering.
    auto& second = show();
    EXPECT_EQ(LxScriptSsaPage::background_renderings(), before + 1);
    EXPECT_EQ(second.get_map_bg_surface()->cobj(), first.get_map_bg_surface()->cobj());

    // The map background editor may change the map: the next scene page renders it again.
    std::unique_ptr<map_bg::LxMapBgBgPage> bg_page(map_bg::LxMapBgBgPage::create(*map_bg_module, ItemData(mapid)));
    bg_page.reset();
    show();
    EXPECT_EQ(LxScriptSsaPage::background_renderings(), before + 2);

    // "None": no background, 500 x 500 map pixels.
    widget<Gtk::ComboBox>(second, "tool_choose_map_bg_cb").set_active(0);
    EXPECT_EQ(second.get_mapbg_id(), -1);
    EXPECT_FALSE(second.get_map_bg_surface());
    EXPECT_FALSE(second.get_drawer()->map_bg);
    EXPECT_EQ(second.get_map_bg_size(), std::make_pair(500, 500));
    // The canvas asks for the same 500 × 500.
    int width = 0, height = 0;
    widget<Gtk::DrawingArea>(second, "ssa_draw").get_size_request(width, height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(500, 500));
}

TEST_F(ScenePageTest, ALevelWhoseBackgroundIsPastTheListStartsOnNone) {
    // A map id of 9999, past the background list, makes the page start on row 0 ("None") with no
    // surface.
    auto data = static_data();
    for (auto& level : data->script_data.level_list) {
        if (level.name == MAP) level.mapid = 9999;
    }
    auto& page = show();
    EXPECT_EQ(page.get_mapbg_id(), -1);
    EXPECT_EQ(widget<Gtk::ComboBox>(page, "tool_choose_map_bg_cb").get_active_row_number(), 0);
    EXPECT_FALSE(page.get_map_bg_surface());
}

TEST_F(ScenePageTest, ZoomDividerAndTabCarryOverToTheNextPage) {
    auto& first = show();
    // The divider starts at 800. Each zoom step doubles or halves the scale: twelve steps in stop
    // at 128, and four steps out then give 8.
    EXPECT_EQ(widget<Gtk::Paned>(first, "ssa_paned").get_position(), 800);
    for (int i = 0; i < 12; ++i) first.zoom_in();
    EXPECT_EQ(first.get_scale(), 128.0);
    for (int i = 0; i < 4; ++i) first.zoom_out();
    widget<Gtk::Paned>(first, "ssa_paned").set_position(640);
    widget<Gtk::Notebook>(first, "ssa_utility").set_current_page(3);
    // A list gets its columns when its page is shown, also when a page opens on it.
    EXPECT_EQ(widget<Gtk::TreeView>(first, "ssa_performers").get_n_columns(), 2u);
    int width = 0, height = 0;
    // At scale 8 the canvas asks for the map's width times 8.
    widget<Gtk::DrawingArea>(first, "ssa_draw").get_size_request(width, height);
    EXPECT_EQ(width, first.get_map_bg_size().first * 8);

    // The next page opens at scale 8, divider 640 and tab 3, with the performers list already
    // given its 2 columns. Switching to tab 1 gives the actors list its 3 columns.
    auto& second = show();
    EXPECT_EQ(second.get_scale(), 8.0);
    EXPECT_EQ(second.get_drawer()->get_scale(), 8.0);
    EXPECT_EQ(widget<Gtk::Paned>(second, "ssa_paned").get_position(), 640);
    EXPECT_EQ(widget<Gtk::Notebook>(second, "ssa_utility").get_current_page(), 3);
    EXPECT_EQ(widget<Gtk::TreeView>(second, "ssa_performers").get_n_columns(), 2u);
    widget<Gtk::Notebook>(second, "ssa_utility").set_current_page(1);
    EXPECT_EQ(widget<Gtk::TreeView>(second, "ssa_actors").get_n_columns(), 3u);
}

TEST_F(ScenePageTest, DungeonTileLevelsShowTheOverlayUntilItIsSwitchedOff) {
    // Every level resolves to the one FlatRenderer, which counts its renderings.
    auto renderer = std::make_shared<FlatRenderer>();
    LxScriptSsaPage::set_tileset_resolver([renderer](const lanternox_files::Pmd2ScriptLevel&) { return renderer; });
    // Sets the map type of the test level in the project's ROM data; it must run before show() to
    // take effect.
    auto set_map_type = [this](lanternox_files::Pmd2ScriptLevelMapType type) {
        for (auto& level : static_data()->script_data.level_list) {
            if (level.name == MAP) level.mapty = static_cast<uint16_t>(type);
        }
    };
    // Without a dungeon-tile level type the note goes and no overlay is made.
    set_map_type(lanternox_files::Pmd2ScriptLevelMapType::ROOM);
    auto& plain = show();
    EXPECT_FALSE(plain.get_tileset_overlay());
    EXPECT_EQ(plain.child("editor_rest_room_note")->get_parent(), nullptr);
    close_pages();

    set_map_type(lanternox_files::Pmd2ScriptLevelMapType::TILESET);
    // The cache is cleared so the overlay case starts with nothing cached. The overlay asks the
    // renderer once, the page renders no background and the cache's bg_id stays empty.
    map_bg::SceneBgCache::instance().clear();
    const int before = LxScriptSsaPage::background_renderings();
    auto& page = show();
    ASSERT_TRUE(page.get_tileset_overlay());
    EXPECT_NE(page.child("editor_rest_room_note")->get_parent(), nullptr);
    EXPECT_EQ(renderer->calls, 1);
    // The overlay paints the test renderer's colour; cairo keeps it as B, G, R, A bytes.
    auto drawn_by_overlay = [](const Cairo::RefPtr<Cairo::Surface>& surface) {
        auto image = Cairo::RefPtr<Cairo::ImageSurface>::cast_dynamic(surface);
        image->flush();
        const unsigned char* p = image->get_data();
        // Only the first pixel is compared.
        return std::vector<int>(p, p + 4) == std::vector<int>({30, 20, 10, 255});
    };
    EXPECT_TRUE(drawn_by_overlay(page.get_drawer()->map_bg));
    EXPECT_EQ(LxScriptSsaPage::background_renderings(), before);
    EXPECT_FALSE(map_bg::SceneBgCache::instance().bg_id);

    // Switching the overlay off renders the map background once and caches it under the page's map
    // id. Switching it on again paints the overlay with no further background rendering.
    widget<Gtk::Button>(page, "btn_toggle_overlay_rendering").clicked();
    EXPECT_FALSE(page.get_tileset_overlay()->enabled);
    EXPECT_EQ(LxScriptSsaPage::background_renderings(), before + 1);
    EXPECT_EQ(map_bg::SceneBgCache::instance().bg_id, page.get_mapbg_id());
    EXPECT_FALSE(drawn_by_overlay(page.get_drawer()->map_bg));
    widget<Gtk::Button>(page, "btn_toggle_overlay_rendering").clicked();
    EXPECT_TRUE(page.get_tileset_overlay()->enabled);
    EXPECT_TRUE(drawn_by_overlay(page.get_drawer()->map_bg));
    EXPECT_EQ(LxScriptSsaPage::background_renderings(), before + 1);
}

TEST_F(ScenePageTest, RemovingASectorRenumbersTheLaterOnesEverywhere) {
    auto& page = show();
    auto& layers = widget<Gtk::TreeView>(page, "ssa_layers");
    // Answers the removal's confirmation with response and checks that the dialog appeared with
    // the title "Warning!".
    auto remove_selected = [&](int response) {
        std::string title;
        test::DialogDriver driver([&](Gtk::MessageDialog& box) { title = box.get_title(); }, response);
        click_tool(page, "tool_sector_remove");
        EXPECT_TRUE(driver.saw_dialog());
        EXPECT_EQ(title, "Warning!");
    };
    // Sector 2 is solo; the first actor moves there and stays selected.
    page.get_drawer()->set_sector_solo(2, true);
    const auto actor = layer(page, 0).actors.at(0);
    page.select(actor, 0);
    choose_row(page, "po_actor_sector", 2);
    ASSERT_EQ(page.selected_sector(), 2u);
    layers.get_selection()->select(Gtk::TreeModel::Path("1"));
    // Answering no leaves all three sectors.
    remove_selected(Gtk::RESPONSE_NO);
    EXPECT_EQ(page.get_ssa()->layer_list.size(), 3u);

    // Sector 1 goes: sector 2 becomes 1 in the list, the rows, the choices and the drawer.
    const auto last = page.get_ssa()->layer_list.at(2);
    layers.get_selection()->select(Gtk::TreeModel::Path("1"));
    remove_selected(Gtk::RESPONSE_YES);
    ASSERT_EQ(page.get_ssa()->layer_list.size(), 2u);
    EXPECT_EQ(page.get_ssa()->layer_list.at(1), last);
    EXPECT_EQ(layers.get_model()->children().size(), 2u);
    EXPECT_EQ(text_at(page, "ssa_layers", 1, 1), "Sector 1 (1 acts)");
    EXPECT_EQ(text_at(page, "ssa_layers", 0, 1), "Sector 0 (1 acts, 2 objs)");
    EXPECT_EQ(widget<Gtk::TreeView>(page, "ssa_triggers").get_model()->children().size(), 0u);
    EXPECT_EQ(widget<Gtk::TreeView>(page, "ssa_performers").get_model()->children().size(), 0u);
    int actor_sector = -1;
    widget<Gtk::TreeView>(page, "ssa_actors").get_model()->get_iter("0")->get_value(0, actor_sector);
    EXPECT_EQ(actor_sector, 1);
    auto sector_choices = widget<Gtk::ComboBox>(page, "po_actor_sector").get_model();
    ASSERT_EQ(sector_choices->children().size(), 2u);
    Glib::ustring label;
    sector_choices->get_iter("1")->get_value(1, label);
    EXPECT_EQ(label, "Sector 1");
    // The solo flag follows the renumbered sector, so sector 1 is shown and sector 0 hidden. The
    // highlight on the removed sector is gone.
    EXPECT_TRUE(page.get_drawer()->is_sector_shown(1));
    EXPECT_FALSE(page.get_drawer()->is_sector_shown(0));
    EXPECT_EQ(page.get_drawer()->get_sector_highlighted(), std::nullopt);
    const test::Screenshot removed = test::screenshot(*windows.front(), "scene_page_sector_removed");
    EXPECT_GT(removed.part(widget<Gtk::DrawingArea>(page, "ssa_draw")).colours(), 1u);  // the scene is drawn
    // The selected actor keeps working under its new number.
    EXPECT_EQ(page.selected_sector(), 1u);
    // Row 0 moves the actor from its new sector 1 back to sector 0, leaving sector 1 with no
    // actors.
    choose_row(page, "po_actor_sector", 0);
    EXPECT_EQ(layer(page, 0).actors.back(), actor);
    EXPECT_TRUE(layer(page, 1).actors.empty());

    // Removing every sector, then adding one, gives an empty sector 0.
    for (int i = 0; i < 2; ++i) {
        layers.get_selection()->select(Gtk::TreeModel::Path("0"));
        remove_selected(Gtk::RESPONSE_YES);
    }
    EXPECT_TRUE(page.get_ssa()->layer_list.empty());
    EXPECT_EQ(widget<Gtk::TreeView>(page, "ssa_actors").get_model()->children().size(), 0u);
    // Adding after all are gone gives a shown sector 0, and the file stays marked modified.
    click_tool(page, "tool_sector_add");
    ASSERT_EQ(page.get_ssa()->layer_list.size(), 1u);
    EXPECT_EQ(text_at(page, "ssa_layers", 0, 1), "Sector 0 (empty)");
    EXPECT_TRUE(page.get_drawer()->is_sector_shown(0));
    EXPECT_TRUE(project->is_modified(ENTER));
}
TEST_F(ScenePageTest, EventsAreAddedEditedInPlaceAndRemovedWithTheirAreasFollowing) {
    auto ssa = module->get_ssa(ENTER);
    // Areas on events 0, 1 and 2.
    auto on_1 = std::make_shared<lanternox_files::SsaEvent>(1, 1, 1, 0, lanternox_files::SsaPosition(), 0xFFFF);
    ssa->layer_list.at(2)->events.push_back(on_1);
    auto on_0 = ssa->layer_list.at(1)->events.at(0);
    auto on_2 = ssa->layer_list.at(1)->events.at(1);
    ASSERT_EQ(on_0->trigger_id, 0);
    ASSERT_EQ(on_2->trigger_id, 2);
    auto& page = show();
    auto& events = widget<Gtk::TreeView>(page, "ssa_events");
    auto& dialog = widget<Gtk::Dialog>(page, "dialog_event");

    // Editing event 1 keeps it, and its areas show its new script at once.
    const auto event_1 = ssa->triggers.at(1);
    events.get_selection()->select(Gtk::TreeModel::Path("1"));
    std::string title;
    {
        // The dialog is answered OK after picking script row 1 and typing 65536 into unk2. The
        // title is read while the dialog is open, so it still names the old script.
        test::ModalSteps steps({test::answer(dialog, Gtk::RESPONSE_OK, [&] {
            title = dialog.get_title();
            widget<Gtk::ComboBox>(page, "event_script").set_active(1);  // enter00.ssb
            widget<Gtk::Entry>(page, "event_unk2").set_text("65536");
        })});
        click_tool(page, "tool_events_edit");
        EXPECT_EQ(steps.steps_done(), 1u);
    }
    EXPECT_EQ(title, "Edit enter01.ssb / " + event_1->coroutine.name);
    // The same event object is kept and changed: its script becomes id 0, and 65536 leaves unk2 at
    // 0.
    EXPECT_EQ(ssa->triggers.at(1), event_1);
    EXPECT_EQ(event_1->script_id, 0);
    EXPECT_EQ(event_1->unk2, 0);
    EXPECT_EQ(page.get_event_script_name(1, true), "00");
    EXPECT_EQ(text_at(page, "ssa_events", 1, 2), "enter00.ssb");

    // A new event starts on "None" and the first routine with empty values.
    {
        // A new event's dialog starts on script row 0 ("None"), coroutine row 0 and an empty unk3;
        // the answer types -1 into unk3.
        test::ModalSteps steps({test::answer(dialog, Gtk::RESPONSE_OK, [&] {
            title = dialog.get_title();
            EXPECT_EQ(widget<Gtk::ComboBox>(page, "event_script").get_active_row_number(), 0);
            EXPECT_EQ(widget<Gtk::ComboBox>(page, "event_coroutine").get_active_row_number(), 0);
            EXPECT_EQ(widget<Gtk::Entry>(page, "event_unk3").get_text(), "");
            widget<Gtk::Entry>(page, "event_unk3").set_text("-1");
        })});
        click_tool(page, "tool_events_add");
    }
    EXPECT_EQ(title, "New Event");
    // The new event is appended as the fourth, with script -1 and with unk2 and unk3 both 0; the
    // trigger popover's event choices grow to four.
    ASSERT_EQ(ssa->triggers.size(), 4u);
    EXPECT_EQ(ssa->triggers.back()->script_id, -1);
    EXPECT_EQ(ssa->triggers.back()->unk2, 0);  // left empty
    EXPECT_EQ(ssa->triggers.back()->unk3, 0);
    EXPECT_EQ(widget<Gtk::ComboBox>(page, "po_trigger_id").get_model()->children().size(), 4u);

    // Removing event 1: areas on 1 go to 0, those on 2 to 1, those on 0 stay.
    events.get_selection()->select(Gtk::TreeModel::Path("1"));
    click_tool(page, "tool_events_remove");
    EXPECT_EQ(ssa->triggers.size(), 3u);
    EXPECT_EQ(on_0->trigger_id, 0);
    EXPECT_EQ(on_1->trigger_id, 0);
    EXPECT_EQ(on_2->trigger_id, 1);
    EXPECT_EQ(widget<Gtk::ComboBox>(page, "po_trigger_id").get_model()->children().size(), 3u);
    // After renumbering, row 1 of the triggers list still reads "None".
    EXPECT_EQ(text_at(page, "ssa_triggers", 1, 2), "None");
    EXPECT_TRUE(project->is_modified(ENTER));
}

}  // namespace
}  // namespace lanternox::script
