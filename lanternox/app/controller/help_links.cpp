/*
 * Turns a view's module and class names into help page names and addresses. Class names become
 * lower-case hyphenated slugs, and known prefixes and suffixes are cut out of them. Status pages
 * get fixed names chosen by module and title instead. help_page_name joins the module and view
 * slugs, and help_url appends the resulting name to the base address.
 */
#include "lanternox/app/controller/help_links.h"

#include "lanternox/core/modules/widget/status_page.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox {

namespace {

void remove_all(std::string& text, std::string_view part) {
    // An empty part would match at every offset without advancing, so it is ignored.
    if (part.empty()) return;
    // Each match is erased and the search resumes at the same offset, because the text after it
    // has shifted left.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

}  // namespace

std::string class_slug(std::string_view class_name) {
    std::string slug;
    for (char c : class_name) {
        // This is ASCII only. Each of A–Z becomes '-' plus its lower-case letter, and every other
        // byte, including UTF-8 sequences, passes through unchanged.
        if (c >= 'A' && c <= 'Z') {
            slug += '-';
            slug += static_cast<char>(c - 'A' + 'a');
        } else {
            slug += c;
        }
    }
    // An initial capital leaves a leading hyphen ("LxStatus" -> "-lx-status"). An empty or
    // all-hyphen slug gives an empty string.
    const auto first = slug.find_first_not_of('-');
    return first == std::string::npos ? std::string() : slug.substr(first);
}

std::string module_slug(std::string_view module_class_name) {
    std::string slug = class_slug(module_class_name);
    // Every occurrence is removed, not only a trailing one.
    remove_all(slug, "-module");
    return slug;
}

std::string view_slug(std::string_view module, std::string_view view_class_name,
                      const std::optional<std::string>& status_page_title) {
    // Status pages are told apart by module and title. Titles are compared with their current
    // translations, so they match in any UI language.
    if (view_class_name == LxStatusPage::class_name()) {
        const std::string title = status_page_title.value_or("");
        // In the dungeon module, only the title "Dojo Dungeons" maps to "dojos"; every other
        // status page there is "group".
        if (module == "dungeon") return title == lanternox_files::_("Dojo Dungeons") ? "dojos" : "group";
        if (module == "map-bg" || module == "script") return "folder";
        if (module == "moves-items") {
            if (title == lanternox_files::_("Items")) return "main-items";
            if (title == lanternox_files::_("Moves")) return "main-moves";
        }
        // A missing title, an unlisted module, or a moves-items title other than the two above all
        // give "main".
        return "main";
    }
    std::string slug = class_slug(view_class_name);
    // Trace: "LxMapBgBgPage" in "map-bg" -> "lx-map-bg-bg-page" -> "bg-page" -> "bg".
    remove_all(slug, "lx-" + std::string(module) + "-");
    remove_all(slug, "-controller");
    remove_all(slug, "-page");
    return slug;
}

std::string help_page_name(std::string_view module_class_name, std::string_view view_class_name,
                           const std::optional<std::string>& status_page_title) {
    const std::string module = module_slug(module_class_name);
    return "lanternox--" + module + "--" + view_slug(module, view_class_name, status_page_title);
}

std::string help_url(std::string_view page_name, std::string_view base_url) {
    std::string url(base_url);
    while (!url.empty() && url.back() == '/') url.pop_back();
    // Trailing slashes were stripped above because HELP_PAGE_PATH starts with one, so the joined
    // address never has a doubled slash there.
    return url + HELP_PAGE_PATH + std::string(page_name);
}

}  // namespace lanternox
