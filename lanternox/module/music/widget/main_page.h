#pragma once

#include <string>

#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"

namespace Gtk {
class Builder;
}

namespace lanternox::music {

class MusicModule;

// Explains that music is edited with an outside tool, with a button to the help page about it.
class LxMusicMainPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxMusicMainPage"; }
    // Loads widget/music/main.ui; the caller owns the page.
    static LxMusicMainPage* create(MusicModule& module, const ItemData& item_data);
    LxMusicMainPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, MusicModule& module,
                    const ItemData& item_data);

    // The help page the button opens.
    static std::string help_url();

private:
    void on_btn_help_clicked();
};

}  // namespace lanternox::music
