#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <cairomm/refptr.h>
#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <sigc++/trackable.h>

#include "lanternox/core/modules/abstract_controller.h"

typedef struct _GObject GObject;

namespace Cairo {
class Context;
}
namespace Gdk {
class Pixbuf;
}
namespace Gtk {
class Builder;
class CellEditable;
class DrawingArea;
class ListStore;
class TreePath;
class Widget;
}  // namespace Gtk

namespace lanternox {
class ListIconRenderer;
class SpriteProvider;
}  // namespace lanternox

namespace lanternox::lists {

class ListsModule;

// The pages' answer to removing a row: a modal "Not implemented." box over the page's window.
void show_not_implemented(Gtk::Widget* near);

// The common base of the list pages built as controllers: the monster name store and completion
// for typing monsters by name, the monster and placeholder icons of list rows, the legend swatch
// of a placeholder, and the loading protocol that keeps a page's handlers quiet while it fills.
class ListBaseController : public AbstractController, public sigc::trackable {
public:
    ListBaseController(ListsModule& module, const ItemData& item_data);
    ~ListBaseController() override;

    // "<name> (<gender>) ($0025)": the name a monster cell shows and the completion offers.
    static std::string monster_display_name(std::string_view name, std::string_view gender, long long index);
    // The monster index of the last "($digits)" group of typed text; nothing when it has none.
    static std::optional<long long> monster_reference(std::string_view text);

    // Forgets pending icons and sprite callbacks, then destroys the builder's widgets.
    void unload() override;

    // Refills the page's list store(s) from its model.
    virtual void refresh_list() = 0;
    // Whether rows of the page may stand for placeholder actors (tinted icons).
    virtual bool can_be_placeholder() const { return false; }
    // The icon column of the page's list store.
    virtual int store_icon_column() const { return 3; }

    // Monster index -> display name, for every monster but index 0; filled by load().
    const std::map<int, std::string>& monster_names() const { return names; }
    bool is_loading() const { return loading; }
    const Glib::RefPtr<Gtk::Builder>& get_builder_object() const { return builder; }

    // Handlers shared by the pages, as the builder files name them.
    void on_cr_entity_editing_started(Gtk::CellEditable* editable, const Glib::ustring& path);
    bool on_draw_example_placeholder_draw(const Cairo::RefPtr<Cairo::Context>& cr);

protected:
    // A builder file of the lists' data folder; the controller keeps it for unload().
    void load_builder(const std::string& file_name);

    // The page's handlers: the name a builder file gives a handler -> what connects it to the
    // object that names it. Every handler name of the builder file must be in the table.
    using Connector = std::function<void(GObject* object)>;
    using HandlerTable = std::vector<std::pair<std::string, Connector>>;
    virtual HandlerTable handlers();

    // Fills the monster store, refreshes the list and connects the handlers, with the loading
    // flag set throughout.
    void load();
    // Connects the builder file's handler names through handlers(); for a page that fills itself.
    void connect_handlers();
    // Loads a builder file whose "list_stack" shows the list ("box_list") or that the ROM has
    // none ("box_na"). When `available`, runs `fill` and then shows the list; the stack.
    Gtk::Widget* load_list_stack(const std::string& file_name, bool available, const std::function<void()>& fill);

    // Connectors the pages share: a button's click; a list store's row changes, handled once the
    // main loop is idle again (after the edit that made them); a cell editor offered the builder
    // file's completion `completion_id`; a completion whose choice only fills the editor.
    Connector on_clicked(std::function<void()> handler);
    Connector on_row_changed_later(std::function<void(const Gtk::TreePath& path)> handler);
    Connector attach_completion(const char* completion_id);
    static Connector quiet_match_selected();

    // The monster index of typed text: nothing when the text names none; UserValueError when the
    // index has no display name; OverflowError (the range box) above 65535.
    std::optional<int> checked_monster(std::string_view text) const;
    // The display name of a monster; std::out_of_range when it has none.
    const std::string& display_name(int index) const;

    // The icon for a row: the striped placeholder of the row position for monster 0 (or when
    // forced), else the monster's sprite. The renderer writes the loaded sprite into that row of
    // `store` (the page's list store when null) later on.
    Glib::RefPtr<Gdk::Pixbuf> get_icon(int monster, size_t row, bool force_placeholder = false,
                                       Glib::RefPtr<Gtk::ListStore> store = {});

    // Wraps a connector for widgets of type W: the object must be one.
    template <typename W, typename F>
    static Connector on(F connect) {
        return [connect = std::move(connect)](GObject* object) { connect(object_as<W>(object)); };
    }
    template <typename W>
    static W& object_as(GObject* object);

    template <typename W>
    W* widget(const char* id) const;
    template <typename W>
    Glib::RefPtr<W> object(const char* id) const;

    ListsModule& lists;
    std::shared_ptr<SpriteProvider> sprite_provider;
    Glib::RefPtr<Gtk::ListStore> list_store;
    std::unique_ptr<ListIconRenderer> icon_renderer;
    bool loading = false;

private:
    void fill_monster_store();

    std::map<int, std::string> names;
    // Lets sprite callbacks, which come back through the main loop, see that the page is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace lanternox::lists
