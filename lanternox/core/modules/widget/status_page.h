#pragma once

#include <memory>

#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"

namespace Gtk {
class Builder;
class Image;
class Label;
}  // namespace Gtk

namespace lanternox {

class AbstractModule;
class LocalePatchedGtkTemplate;
class LxStatusPageData;
class ViewClass;

// The view of roots and folders of the navigation tree: one large icon, a title and a
// description, taken from its item data (an LxStatusPageData). It never changes once built.
class LxStatusPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxStatusPage"; }
    // widget/status_page.ui
    static const LocalePatchedGtkTemplate& gtk_template();
    // The view class of tree entries shown as status pages.
    static const ViewClass& view_class();

    // AssertionError when `item_data` holds no LxStatusPageData. The caller owns the page.
    static LxStatusPage* create(AbstractModule& module, const ItemData& item_data);

    // Used by create() through the template; `item_data` must hold an LxStatusPageData.
    LxStatusPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, AbstractModule& module,
                 std::shared_ptr<LxStatusPageData> item_data);

    AbstractModule& module;
    const std::shared_ptr<LxStatusPageData> item_data;

private:
    Gtk::Image* image_w = nullptr;  // the widget tree owns the children
    Gtk::Label* title_w = nullptr;
    Gtk::Label* description_w = nullptr;
};

}  // namespace lanternox
