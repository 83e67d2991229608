/*
 * Drives a CellRendererTextView inside a real, mapped GTK window by feeding it synthetic focus and
 * key events, and checks what each key does to an edit. Return and keypad Enter commit,
 * Shift+Return adds a line break, Escape cancels, and Tab or Shift+Tab commit and then move the
 * focus. The fixture builds a three-row list store, a single column that binds the renderer's
 * text, full-text and editable properties, and a log `edits` that records every edited signal.
 * SetUp has to map the window and send it a focus-in before any key press. press() hands each
 * event to the toplevel, which passes it on to whichever widget has the focus. start_editing opens
 * the editor through the tree view's cursor and then reads the edit widget back from the column's
 * cell area.
 */
#include "lanternox/core/ui/widget/cell_renderer_text_view.h"

#include <gdk/gdk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cellarea.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/entry.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <string>
#include <utility>
#include <vector>

#include <gtkmm/main.h>

#include "lanternox/support/gtk_test.h"
// After gtest: the X11 headers it pulls in define macros that gtest's own headers trip over.
#include "lanternox/support/dialog_driver.h"
#include "lanternox/core/ui/list_utils.h"
#include "lanternox/core/ui/widget/custom_editable.h"

namespace lanternox {
namespace {

// The columns are added in the order text, full_text, editable, so their model indices are 0, 1
// and 2, which are the numbers the attribute map in SetUp uses.
class Columns : public Gtk::TreeModel::ColumnRecord {
public:
    Columns() {
        add(text);
        add(full_text);
        add(editable);
    }
    Gtk::TreeModelColumn<Glib::ustring> text;
    Gtk::TreeModelColumn<Glib::ustring> full_text;
    Gtk::TreeModelColumn<bool> editable;
};

// A strings list as the strings editor has it: a tree view with a text-view cell, between a button
// and an entry that Shift+Tab and Tab move to.
class CellRendererTest : public test::GtkTest {
protected:
    // GtkTest sets up GTK itself; the gtkmm internals are initialised as well so that the
    // ListStore, TreeView and other C++ wrappers used by the fixture work.
    static void SetUpTestSuite() {
        test::GtkTest::SetUpTestSuite();
        Gtk::Main::init_gtkmm_internals();
    }
    void SetUp() override {
        test::GtkTest::SetUp();
        // The store is rebuilt for every test with three rows: a plain editable row, an editable
        // row whose full text differs from the text shown, and a row that cannot be edited.
        store = Gtk::ListStore::create(columns);
        add_row("First line", "", true);
        add_row("Shortened…", "The whole text, longer than the cell shows.", true);
        add_row("Locked", "", false);

        tree_view.set_model(store);
        renderer = Gtk::make_managed<CellRendererTextView>();
        // Binds the renderer's "text" to column 0, "full-text" to column 1 and "editable" to
        // column 2, following the add order in Columns.
        column = create_tree_view_column("String", *renderer, {{"text", 0}, {"full-text", 1}, {"editable", 2}});
        tree_view.append_column(*column);
        // Each commit adds a pair of the row path string (such as "0") and the new text. A
        // cancelled edit adds nothing, so the tests read both commits and cancels from the size
        // and content of this vector.
        renderer->signal_edited().connect(
            [this](const Glib::ustring& path, const Glib::ustring& text) { edits.emplace_back(path, text); });

        box.pack_start(before, false, false);
        box.pack_start(tree_view, true, true);
        box.pack_start(after, false, false);
        window.add(box);
        window.set_default_size(420, 240);
        window.show_all();
        // The focus event and press() both need the window's GdkWindow, and that exists only once
        // the window is realized, so the main loop is run until both the tree view is realized and
        // the window is mapped.
        ASSERT_TRUE(test::iterate_until([&] { return tree_view.get_realized() && window.get_mapped(); }));
        // Xvfb has no window manager to make the window the active one; tell it so, as focus
        // handling (Tab) asks for it.
        GdkEvent* focus_in = gdk_event_new(GDK_FOCUS_CHANGE);
        // gdk_event_free drops a reference to the event's window, so an extra reference is taken
        // here to keep the window's own reference count balanced.
        focus_in->focus_change.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
        focus_in->focus_change.send_event = TRUE;
        focus_in->focus_change.in = TRUE;
        // The event carries the default seat's keyboard as its device, the same device press()
        // uses for key events.
        gdk_event_set_device(focus_in, keyboard());
        // gtk_main_do_event dispatches the event at once, and process_pending then runs the work
        // GTK queued while handling it.
        gtk_main_do_event(focus_in);
        gdk_event_free(focus_in);
        test::process_pending();
    }

    void TearDown() override {
        window.hide();
        test::GtkTest::TearDown();
    }

    void add_row(const char* text, const char* full_text, bool editable) {
        auto row = *store->append();
        row[columns.text] = text;
        row[columns.full_text] = full_text;
        row[columns.editable] = editable;
    }

    // Starts editing a row as a click or F2 would, and waits until the editor has the focus.
    CustomEditable* start_editing(int row) {
        // set_cursor with its last argument true starts editing the given column on that row; the
        // path is built from the row index, so row 1 becomes "1".
        tree_view.set_cursor(Gtk::TreeModel::Path(std::to_string(row)), *column, true);
        // The cell area holds the edit widget only while an edit is open. Here it is null for the
        // locked row 2, and the dynamic_cast also yields null if the widget is not a
        // CustomEditable.
        auto* editable = dynamic_cast<CustomEditable*>(column->get_area()->get_edit_widget());
        if (editable == nullptr) return nullptr;
        // The editor can take the focus a few main-loop iterations after the edit starts, so the
        // test waits for it. A timeout records a failure but still returns the editable, so the
        // caller's remaining checks run.
        if (!test::iterate_until([&] { return editable->editor.is_focus(); }, 2.0)) {
            ADD_FAILURE() << "the editor never got the focus";
        }
        return editable;
    }

    // Sends a key press to the window, as the display would: the window hands it to the focus widget.
    void press(guint keyval, GdkModifierType state = GdkModifierType(0)) {
        GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
        auto& key = event->key;
        // The extra reference balances the one that gdk_event_free releases, just as in SetUp.
        key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
        key.send_event = TRUE;
        key.time = GDK_CURRENT_TIME;
        key.state = state;
        key.keyval = keyval;
        GdkKeymapKey* keys = nullptr;
        gint n_keys = 0;
        // Key handling may look at the hardware keycode and group as well as the keyval, so the
        // first keymap entry for the keyval fills them in. If the keymap has no entry for the
        // keyval, both stay zero.
        if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys,
                                              &n_keys) &&
            n_keys > 0) {
            key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
            key.group = static_cast<guint8>(keys[0].group);
        }
        // The entries array is freed on every path; g_free accepts a null pointer when no entries
        // were found.
        g_free(keys);
        gdk_event_set_device(event, keyboard());
        // The event is sent to the toplevel window, which passes it to its focus widget the same
        // way a key from the display would be handled.
        gtk_main_do_event(event);
        gdk_event_free(event);
        test::process_pending();
    }

    static GdkDevice* keyboard() {
        return gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default()));
    }

    void type(const std::string& text) {
        // Sends one unmodified key press per byte, so " and more" becomes nine presses; the
        // strings typed in these tests are ASCII, one character per byte.
        for (char c : text) press(gdk_unicode_to_keyval(static_cast<guint32>(c)));
    }

    // True while the cell area holds an edit widget; it turns false once an edit is committed or
    // cancelled.
    bool editing() { return column->get_area()->get_edit_widget() != nullptr; }

    Columns columns;
    Glib::RefPtr<Gtk::ListStore> store;
    Gtk::Window window;
    Gtk::Box box{Gtk::ORIENTATION_VERTICAL};
    Gtk::Button before{"Before"};
    Gtk::TreeView tree_view;
    Gtk::Entry after;
    CellRendererTextView* renderer = nullptr;
    Gtk::TreeViewColumn* column = nullptr;
    std::vector<std::pair<Glib::ustring, Glib::ustring>> edits;
};

TEST_F(CellRendererTest, ReturnEndsTheEditWithTheWholeNewText) {
    auto* editable = start_editing(0);
    ASSERT_NE(editable, nullptr);
    EXPECT_EQ(editable->get_text(), "First line");
    // The editor wraps words and never scrolls sideways, and its vertical scrolling is left to an
    // outside adjustment, so a long text grows downward in the cell.
    EXPECT_EQ(editable->scrolled.property_hscrollbar_policy().get_value(), Gtk::POLICY_NEVER);
    EXPECT_EQ(editable->scrolled.property_vscrollbar_policy().get_value(), Gtk::POLICY_EXTERNAL);
    EXPECT_EQ(editable->editor.get_wrap_mode(), Gtk::WRAP_WORD);

    // Ctrl+End puts the cursor at the end of the buffer, so the typed text is appended: "First
    // line" + " and more".
    press(GDK_KEY_End, GDK_CONTROL_MASK);
    type(" and more");
    EXPECT_TRUE(editing());
    EXPECT_TRUE(edits.empty());
    // The editor shows over the row, with its text.
    EXPECT_GT(test::screenshot(window, "cell_renderer_text_view_editing").part(editable->editor).colours(), 1u);

    // A commit reports the path "0" with the whole buffer and hands the focus back to the tree
    // view.
    press(GDK_KEY_Return);
    EXPECT_FALSE(editing());
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].first, "0");
    EXPECT_EQ(edits[0].second, "First line and more");
    EXPECT_TRUE(tree_view.is_focus());

    // The keypad's Enter key does the same.
    ASSERT_NE(start_editing(0), nullptr);
    // The second commit adds a second entry to the same log.
    press(GDK_KEY_KP_Enter);
    EXPECT_FALSE(editing());
    EXPECT_EQ(edits.size(), 2u);
}

TEST_F(CellRendererTest, ShiftReturnBreaksTheLineAndEscapeCancels) {
    auto* editable = start_editing(0);
    ASSERT_NE(editable, nullptr);
    press(GDK_KEY_End, GDK_CONTROL_MASK);
    // Shift+Return puts a newline into the buffer instead of committing, so after typing the text
    // is "First line\ntwo".
    press(GDK_KEY_Return, GDK_SHIFT_MASK);
    type("two");
    EXPECT_TRUE(editing()) << "a line break does not end the edit";
    EXPECT_EQ(editable->get_text(), "First line\ntwo");
    EXPECT_TRUE(edits.empty());

    press(GDK_KEY_Escape);
    EXPECT_FALSE(editing());
    EXPECT_TRUE(edits.empty()) << "Escape keeps the old text";
    EXPECT_TRUE(tree_view.is_focus());

    // A later edit of the same renderer is not taken for cancelled.
    ASSERT_NE(start_editing(0), nullptr);
    // The new edit commits the unchanged "First line". The earlier Escape must therefore not leave
    // any cancelled state behind in the renderer.
    press(GDK_KEY_Return);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].second, "First line");
}

TEST_F(CellRendererTest, TabEndsTheEditAndStillMovesTheFocus) {
    auto* editable = start_editing(0);
    ASSERT_NE(editable, nullptr);
    press(GDK_KEY_End, GDK_CONTROL_MASK);
    type("!");
    // Tab first commits "First line!" and then moves the focus forward in box order, past the tree
    // view to the entry after it.
    press(GDK_KEY_Tab);
    EXPECT_FALSE(editing());
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].second, "First line!");
    EXPECT_TRUE(after.is_focus()) << "the Tab key moved the focus on";

    // Shift+Tab goes back the same way.
    after.grab_focus();
    press(GDK_KEY_Tab, GDK_SHIFT_MASK);
    EXPECT_TRUE(tree_view.is_focus());
    ASSERT_NE(start_editing(1), nullptr);
    // On X keymaps Shift+Tab arrives as ISO_Left_Tab with Shift held. It commits row 1 unchanged
    // and then moves the focus back to the button.
    press(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
    EXPECT_FALSE(editing());
    EXPECT_EQ(edits.size(), 2u);
    EXPECT_TRUE(before.is_focus());
}

TEST_F(CellRendererTest, TheFullTextIsEditedAndLockedRowsStartNoEditor) {
    // Row 1 shows "Shortened…" in the list, but its editor opens with the full_text column, and
    // the commit reports that same full text.
    auto* editable = start_editing(1);
    ASSERT_NE(editable, nullptr);
    EXPECT_EQ(editable->get_text(), "The whole text, longer than the cell shows.");
    press(GDK_KEY_Return);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0],
              std::make_pair(Glib::ustring("1"), Glib::ustring("The whole text, longer than the cell shows.")));

    // Row 2's editable column is false, so setting the cursor opens no editor and start_editing
    // returns null.
    EXPECT_EQ(start_editing(2), nullptr);
    EXPECT_FALSE(editing());
}

TEST_F(CellRendererTest, CopyAndPasteUseTheClipboardAndClicksStayInTheEditor) {
    auto* editable = start_editing(0);
    ASSERT_NE(editable, nullptr);
    auto buffer = editable->editor.get_buffer();
    // Selects the whole buffer so that Ctrl+C copies "First line" to the CLIPBOARD selection;
    // wait_for_text runs the main loop until the clipboard text arrives.
    buffer->select_range(buffer->begin(), buffer->end());
    press(GDK_KEY_c, GDK_CONTROL_MASK);
    EXPECT_EQ(Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->wait_for_text(), "First line");
    // With the cursor at the end, Ctrl+V appends the clipboard text, giving "First lineFirst
    // line", and the edit stays open.
    buffer->place_cursor(buffer->end());
    press(GDK_KEY_v, GDK_CONTROL_MASK);
    EXPECT_EQ(editable->get_text(), "First lineFirst line");
    EXPECT_TRUE(editing());

    // A left-button press is given straight to the editable; returning true means the editable
    // handled it, so the edit is still open afterwards.
    GdkEvent* click = gdk_event_new(GDK_BUTTON_PRESS);
    click->button.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    click->button.button = 1;
    gdk_event_set_device(click, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    EXPECT_TRUE(editable->event(click)) << "the editor keeps clicks from the tree view";
    gdk_event_free(click);
    EXPECT_TRUE(editing());
    // Escape closes the editor without adding a commit, so the test ends with no edit open.
    press(GDK_KEY_Escape);
}

}  // namespace
}  // namespace lanternox
