#pragma once

#include <filesystem>
#include <utility>

#include <glibmm/refptr.h>
#include <gtkmm/builder.h>

#include "lanternox/core/types/assertion_error.h"

namespace lanternox {

// The template file of a page or dialog class: a builder file in the data folder
// ("widget/<module>/<page>.ui") whose top widget has the class's type name as its id. Loading it
// translates its texts (make_builder). A class keeps one of these as a function-local static.
class LocalePatchedGtkTemplate {
public:
    // `filename` relative to the data folder.
    explicit LocalePatchedGtkTemplate(std::filesystem::path filename);

    // <data dir>/<filename>.
    std::filesystem::path path() const;
    // A new builder of the file. Throws Glib::Error (file or markup).
    Glib::RefPtr<Gtk::Builder> load() const;

    // Builds `Page` over the template's top widget (id `Page::class_name()`): its constructor gets
    // (the widget's C object, the builder, args...), the usual gtkmm derived-widget constructor.
    // Children of the template are fetched from the builder in that constructor. The caller owns
    // the page (delete it, or hand it to a container with Gtk::manage).
    template <typename Page, typename... Args>
    Page* instantiate(Args&&... args) const {
        auto builder = load();
        // Checked first: gtkmm would cast an object of another type unchecked.
        if (!has_top_widget(builder, Page::class_name(), Page::get_base_type())) throw_missing_top(Page::class_name());
        Page* page = nullptr;
        builder->get_widget_derived(Page::class_name(), page, std::forward<Args>(args)...);
        if (page == nullptr) throw_missing_top(Page::class_name());
        // gtkmm leaves the only reference with the builder, which dies on return; the page holds its
        // own, dropped when the page is deleted.
        page->reference();
        return page;
    }

private:
    static bool has_top_widget(const Glib::RefPtr<Gtk::Builder>& builder, const char* id, GType type);
    [[noreturn]] void throw_missing_top(const char* id) const;

    std::filesystem::path relative;
};

}  // namespace lanternox
