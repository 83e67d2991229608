/*
 * Edits copies of named palettes, one notebook tab per palette, with one colour button per RGB
 * triple. The constructor splits the pairs into `tab_keys` and `palettes`. `show_dialog` adds one
 * empty box per tab to `page_boxes` and fills only the first. Other tabs are filled when they are
 * switched to. The three vectors and the notebook's pages must stay in the same order, so adding
 * and removing change all four at one position. Colour buttons write through `set_color` into the
 * palette of the current page.
 */
#include "lanternox/module/tiled_img/widget/palette_editor_dialog.h"

#include <glib-object.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/colorbutton.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox::tiled_img {

using lanternox_files::_;
using lanternox_files::Palette;

namespace {

// Colour buttons per grid row: colour 9 goes to column 1 of row 1.
constexpr int COLORS_PER_ROW = 8;

// Blocks until the user closes the message with its single OK button.
void show_palette_message(Gtk::Window* parent, Gtk::MessageType type, const std::string& text,
                          const MessageDialogOptions& options) {
    LanternoxMessageDialog message(parent, Gtk::DIALOG_MODAL | Gtk::DIALOG_DESTROY_WITH_PARENT, type, Gtk::BUTTONS_OK,
                                   text, options);
    message.set_position(Gtk::WIN_POS_CENTER);
    message.run();
}

}  // namespace

// Worked values: 0.4 gives 102.0 and stays 102. 0.3999999 gives 101.99997, which is within 1e-3 of
// 102, so 102. 0.39999 gives 101.9975, which is 0.0025 off, so it truncates to 101. Out-of-range
// input is clamped first: -0.2 gives 0 and 1.5 gives 255.
uint8_t palette_channel_value(double channel) {
    const double value = std::clamp(channel, 0.0, 1.0) * 255;
    // Within a thousandth of a step of a whole value is that value: what the colour editor's HSV
    // round trip loses. Farther off, the value is truncated as always.
    const double nearest = std::nearbyint(value);
    if (std::fabs(value - nearest) < 1e-3) return static_cast<uint8_t>(nearest);
    return static_cast<uint8_t>(value);
}

std::unique_ptr<LxPaletteEditorDialog> LxPaletteEditorDialog::create(Gtk::Window* parent_window,
                                                                     const NamedPalettes& palettes,
                                                                     bool disable_color0, bool allow_adding_removing,
                                                                     bool show_make_unique_button) {
    // A function-local static, so the template is loaded on the first call and reused by every
    // later dialog.
    static const LocalePatchedGtkTemplate dialog_template("widget/tiled_img/palette_editor.ui");
    return std::unique_ptr<LxPaletteEditorDialog>(dialog_template.instantiate<LxPaletteEditorDialog>(
        parent_window, palettes, disable_color0, allow_adding_removing, show_make_unique_button));
}

// Names and palettes land at the same index in `tab_keys` and `palettes`. The notebook gets no
// pages here; `show_dialog` adds them.
LxPaletteEditorDialog::LxPaletteEditorDialog(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                             Gtk::Window* parent_window, const NamedPalettes& named,
                                             bool disable_color0_, bool allow_adding_removing_,
                                             bool show_make_unique_button_)
    : Gtk::Dialog(cobject),
      disable_color0(disable_color0_),
      allow_adding_removing(allow_adding_removing_),
      show_make_unique_button(show_make_unique_button_) {
    for (const auto& [name, palette] : named) {
        tab_keys.push_back(name);
        palettes.push_back(palette);
    }
    notebook = builder_get_assert<Gtk::Notebook>(builder, "notebook");
    make_unique_box = builder_get_assert<Gtk::Box>(builder, "make_unique_box");
    add_remove_btns = builder_get_assert<Gtk::Box>(builder, "add_remove_btns");
    if (parent_window) {
        set_transient_for(*parent_window);
        set_attached_to(*parent_window);
    }

    // The connection is kept so the destructor can cut it before the pages go away.
    switch_page_connection = notebook->signal_switch_page().connect(
        sigc::mem_fun(*this, &LxPaletteEditorDialog::on_notebook_switch_page));
    // The notebook receives scroll events only once they are enabled. The handler is connected
    // with `false` so it runs before the default handling.
    notebook->add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
    notebook->signal_scroll_event().connect(sigc::mem_fun(*this, &LxPaletteEditorDialog::on_notebook_scroll_event),
                                            false);
    Gtk::Button* button = nullptr;
    button = builder_get_assert<Gtk::Button>(builder, "make_unique_info_button");
    button->signal_clicked().connect(sigc::mem_fun(*this, &LxPaletteEditorDialog::on_make_unique_info_button_clicked));
    button = builder_get_assert<Gtk::Button>(builder, "make_unique_button");
    button->signal_clicked().connect(sigc::mem_fun(*this, &LxPaletteEditorDialog::make_colors_unique));
    button = builder_get_assert<Gtk::Button>(builder, "palette_add");
    // Connected with `false` so it runs before the button's own release handling.
    button->signal_button_release_event().connect(
        sigc::mem_fun(*this, &LxPaletteEditorDialog::on_palette_add_button_release_event), false);
    // The mouse adds on release (above); Enter or Space, or a screen reader's click, activate the
    // button without a button event, and add the same way (before the current palette with Ctrl).
    button->signal_clicked().connect([this] {
        GdkEvent* current = gtk_get_current_event();
        const bool by_mouse = current && (current->type == GDK_BUTTON_PRESS || current->type == GDK_BUTTON_RELEASE);
        GdkModifierType state{};
        const bool ctrl = current && gdk_event_get_state(current, &state) && (state & GDK_CONTROL_MASK) != 0;
        if (current) gdk_event_free(current);
        // Mouse activations are skipped here because the release handler has already added the
        // palette; one click adds one palette, not two.
        if (!by_mouse) add_palette(ctrl);
    });
    button = builder_get_assert<Gtk::Button>(builder, "palette_remove");
    button->signal_clicked().connect(sigc::mem_fun(*this, &LxPaletteEditorDialog::remove_palette));
}

LxPaletteEditorDialog::~LxPaletteEditorDialog() {
    // Taking the tabs down switches pages: nothing may be built any more.
    switch_page_connection.disconnect();
    page_boxes.clear();
}

std::optional<std::vector<Palette>> LxPaletteEditorDialog::show_dialog() {
    set_size_request(690, 280);
    for (const std::string& name : tab_keys) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        box->property_margin() = 5;
        // Switching to the first tab while it is added builds nothing: its box is not listed yet.
        notebook->append_page(*box, name);
        page_boxes.push_back(box);
        box->show();
    }
    // Only the first tab is filled now; the rest are filled on their first switch. With no tabs,
    // nothing is built.
    if (!page_boxes.empty()) build_page(0);
    make_unique_box->set_visible(show_make_unique_button);
    add_remove_btns->set_visible(allow_adding_removing);

    const int response = run();
    hide();
    // Cancel or closing the window yields nothing, but the edits stay readable through
    // `get_palettes`.
    if (response == Gtk::RESPONSE_OK) return palettes;
    return std::nullopt;
}

size_t LxPaletteEditorDialog::current_page() const {
    // `get_current_page` gives -1 when there are no pages. That is clamped to 0, and callers
    // bounds-check the result.
    return static_cast<size_t>(std::max(0, notebook->get_current_page()));
}

// Rebuilds the page from scratch each time, so it shows the palette's values as they are now
// (after a switch or after making colours unique). An index past either list does nothing.
void LxPaletteEditorDialog::build_page(size_t page) {
    if (page >= page_boxes.size() || page >= palettes.size()) return;
    Gtk::Box& box = *page_boxes[page];
    for (Gtk::Widget* child : box.get_children()) gtk_widget_destroy(child->gobj());
    auto* window = Gtk::make_managed<Gtk::ScrolledWindow>();
    window->set_min_content_height(160);
    window->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* viewport = Gtk::make_managed<Gtk::Viewport>(Glib::RefPtr<Gtk::Adjustment>(), Glib::RefPtr<Gtk::Adjustment>());
    auto* grid = Gtk::make_managed<Gtk::Grid>();
    grid->set_column_spacing(5);
    grid->set_row_spacing(10);
    grid->set_margin_end(15);
    grid->set_row_homogeneous(true);
    grid->set_column_homogeneous(true);

    const Palette& palette = palettes[page];
    // The palette is flat RGB triples, and only complete triples get a button. With 48 bytes, i
    // runs 0 to 45, giving colours 0 to 15; colour 15 sits at column 7 of row 1. One or two
    // trailing bytes are ignored.
    for (size_t i = 0; i + 2 < palette.size(); i += 3) {
        const size_t color = i / 3;
        auto* cell = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        cell->pack_start(*Gtk::make_managed<Gtk::Label>(_("Color ") + std::to_string(color)), false, false);
        Gdk::RGBA rgba;
        rgba.set_rgba(palette[i] / 255.0, palette[i + 1] / 255.0, palette[i + 2] / 255.0);
        auto* button = Gtk::make_managed<Gtk::ColorButton>(rgba);
        // Straight into the custom colour editor, where the toolkit offers it.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(button->gobj()), "show-editor")) {
            g_object_set(button->gobj(), "show-editor", TRUE, nullptr);
        }
        if (color == 0 && disable_color0) button->set_sensitive(false);
        // A button can only be clicked while its tab is shown. So the current page, which
        // `set_color` writes to, is the page this button belongs to.
        button->signal_color_set().connect([this, button, color] {
            const Gdk::RGBA chosen = button->get_rgba();
            set_color(color, chosen.get_red(), chosen.get_green(), chosen.get_blue());
        });
        cell->pack_start(*button, false, false);
        const int index = static_cast<int>(color);
        grid->attach(*cell, index % COLORS_PER_ROW, index / COLORS_PER_ROW);
    }
    viewport->add(*grid);
    window->add(*viewport);
    box.pack_start(*window, true, true);
    box.show_all();
}

void LxPaletteEditorDialog::set_color(size_t color, double red, double green, double blue) {
    const size_t page = current_page();
    // Out-of-range pages or colours are ignored. Colour 5 writes bytes 15, 16 and 17.
    if (page >= palettes.size() || color * 3 + 2 >= palettes[page].size()) return;
    Palette& palette = palettes[page];
    palette[color * 3] = palette_channel_value(red);
    palette[color * 3 + 1] = palette_channel_value(green);
    palette[color * 3 + 2] = palette_channel_value(blue);
}

void LxPaletteEditorDialog::on_notebook_switch_page(Gtk::Widget* page, guint) {
    // The page is found by its box, not by `page_number`. While a tab is being appended or
    // removed, the notebook's numbering and `page_boxes` can differ. A box not listed (new or just
    // erased) builds nothing.
    const auto found = std::find(page_boxes.begin(), page_boxes.end(), page);
    if (found != page_boxes.end()) build_page(static_cast<size_t>(found - page_boxes.begin()));
}

bool LxPaletteEditorDialog::on_notebook_scroll_event(GdkEventScroll* event) {
    double dx = 0;
    double dy = 0;
    // Scrolling up, or a smooth scroll with negative dy, goes to the previous tab. Any other
    // scroll, including sideways, goes to the next tab.
    const bool backwards = event->direction == GDK_SCROLL_UP ||
                           (gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(event), &dx, &dy) && dy < 0);
    if (backwards) {
        notebook->prev_page();
    } else {
        notebook->next_page();
    }
    // True stops the scroll here, so the notebook's own handling never sees it.
    return true;
}

void LxPaletteEditorDialog::make_colors_unique() {
    // All palettes change, but only the shown page is rebuilt now. The others are rebuilt when
    // switched to.
    palettes = lanternox_files::make_palette_colors_unique(palettes);
    build_page(current_page());
    show_palette_message(this, Gtk::MESSAGE_INFO, _("Made colors unique."),
                         {.is_success = true, .title = _("Palette Editor")});
}

void LxPaletteEditorDialog::on_make_unique_info_button_clicked() {
    show_palette_message(
        this, Gtk::MESSAGE_INFO,
        _("Some images editors have problems when editing indexed images that contain\n"
          "the same color multiple times (they mis-match the actual color index).\n"
          "Since the import expects all 8x8 tiles to only use one 16-color palette, this\n"
          "can lead to issues.\n\n"
          "To solve this, you can make all colors in the palettes unique. This is done by\n"
          "slightly shifting the color values of duplicate colors (not visible for the\n"
          "human eye)."),
        {.title = _("Make Colors Unique")});
}

bool LxPaletteEditorDialog::on_palette_add_button_release_event(GdkEventButton* event) {
    // Ctrl held at release inserts the copy before the current palette. Returning false lets the
    // button finish its own release handling.
    add_palette((event->state & GDK_CONTROL_MASK) != 0);
    return false;
}

void LxPaletteEditorDialog::add_palette(bool before_current) {
    // Without tabs there is no palette to copy.
    if (page_boxes.empty()) return;
    const size_t current = current_page();
    // With current tab 2, the copy goes to index 3, or to index 2 with `before_current`.
    const size_t position = before_current ? current : current + 1;
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    box->property_margin() = 5;
    // Copied by value before inserting, because inserting into `palettes` may reallocate and
    // invalidate a reference to its element.
    const Palette copy = palettes.at(current);
    palettes.insert(palettes.begin() + static_cast<std::ptrdiff_t>(position), copy);
    tab_keys.insert(tab_keys.begin() + static_cast<std::ptrdiff_t>(position), "*");
    page_boxes.insert(page_boxes.begin() + static_cast<std::ptrdiff_t>(position), box);
    notebook->insert_page(*box, "*", static_cast<int>(position));
    box->show();
    notebook->set_current_page(static_cast<int>(position));
    // Built here as well, so the new tab is filled whether or not the switch handler ran for it.
    build_page(position);
}

void LxPaletteEditorDialog::remove_palette() {
    // At least one palette always remains.
    if (notebook->get_n_pages() < 2) {
        show_palette_message(this, Gtk::MESSAGE_ERROR, _("You can not remove the last palette."),
                             {.title = _("Error!")});
        return;
    }
    const size_t current = current_page();
    Gtk::Box* box = page_boxes.at(current);
    palettes.erase(palettes.begin() + static_cast<std::ptrdiff_t>(current));
    tab_keys.erase(tab_keys.begin() + static_cast<std::ptrdiff_t>(current));
    // The vectors are erased before the notebook removal. That way the switch handler cannot find
    // the removed box, and builds the neighbour from its own palette.
    page_boxes.erase(page_boxes.begin() + static_cast<std::ptrdiff_t>(current));
    // The notebook shows another page while it takes this one out; that page is built from its
    // own palette, found by its box.
    notebook->remove_page(*box);
    // Fills whichever tab the notebook now shows, even when the switch handler has already built
    // it.
    build_page(current_page());
}

}  // namespace lanternox::tiled_img
