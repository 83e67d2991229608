/*
 * Shows the music page from its template and connects its help button, whose click opens
 * help_url() in a browser with the page's top-level window as parent.
 */
#include "lanternox/module/music/widget/main_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/ui/browser.h"
#include "lanternox/core/ui/help_base_url.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/music/module.h"

namespace lanternox::music {

LxMusicMainPage* LxMusicMainPage::create(MusicModule& module, const ItemData& item_data) {
    // Loaded on the first call and reused by every later page.
    static const LocalePatchedGtkTemplate page_template("widget/music/main.ui");
    return page_template.instantiate<LxMusicMainPage>(module, item_data);
}

LxMusicMainPage::LxMusicMainPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, MusicModule&,
                                 const ItemData&)
    : Gtk::Box(cobject) {
    auto* btn_help = builder_get_assert<Gtk::Button>(builder, "btn_help");
    btn_help->signal_clicked().connect(sigc::mem_fun(*this, &LxMusicMainPage::on_btn_help_clicked));
}

std::string LxMusicMainPage::help_url() {
    std::string url = HELP_BASE_URL;
    url += "/index.php?title=Lanternox:UI-Link/lanternox--music--main";
    return url;
}

void LxMusicMainPage::on_btn_help_clicked() {
    // The cast gives null when the top-level widget is not a Gtk::Window, and that null is what
    // open_in_browser then receives.
    open_in_browser(help_url(), dynamic_cast<Gtk::Window*>(get_toplevel()));
}

}  // namespace lanternox::music
