/*
 * Builds the status page from its UI template and gives tree entries of this kind one shared
 * descriptor. create() takes the LxStatusPageData record out of the item data and hands it, with
 * the module, to the template. Instantiating the template runs the constructor, which looks up the
 * three child widgets and fills them once from that record.
 */
#include "lanternox/core/modules/widget/status_page.h"

#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/modules/widget/status_page_data.h"

namespace lanternox {

const LocalePatchedGtkTemplate& LxStatusPage::gtk_template() {
    static const LocalePatchedGtkTemplate file("widget/status_page.ui");
    return file;
}

const ViewClass& LxStatusPage::view_class() {
    // One descriptor for the whole run, since tree rows keep its address.
    static const ViewClass descriptor =
        ViewClass::widget(class_name(), [](AbstractModule& module, const ItemData& item_data) {
            return std::unique_ptr<Gtk::Widget>(create(module, item_data));
        });
    return descriptor;
}

LxStatusPage* LxStatusPage::create(AbstractModule& module, const ItemData& item_data) {
    // Checked before anything is built: a constructor that throws would leave the builder's
    // widget half wrapped.
    auto data = item_data.record<LxStatusPageData>();
    // For example, item data that holds some other record type ends here, with its to_string text
    // in the message.
    if (!data) throw AssertionError("A status page needs status page data, not " + item_data.to_string() + ".");
    return gtk_template().instantiate<LxStatusPage>(module, std::move(data));
}

LxStatusPage::LxStatusPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, AbstractModule& module_,
                           std::shared_ptr<LxStatusPageData> item_data_)
    : Gtk::Box(cobject), module(module_), item_data(std::move(item_data_)) {
    // Each named child must exist in the .ui file; the page keeps plain pointers because the
    // widget tree owns the children.
    image_w = assert_not_none(builder_get_assert<Gtk::Image>(builder, "image_w"));
    title_w = assert_not_none(builder_get_assert<Gtk::Label>(builder, "title_w"));
    description_w = assert_not_none(builder_get_assert<Gtk::Label>(builder, "description_w"));
    image_w->set_from_icon_name(item_data->icon_name, Gtk::ICON_SIZE_DIALOG);
    title_w->set_text(item_data->title);
    description_w->set_text(item_data->description);
}

}  // namespace lanternox
