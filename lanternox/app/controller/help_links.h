#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lanternox/core/ui/help_base_url.h"

namespace lanternox {

// Help pages of the main window lie below HELP_BASE_URL and HELP_PAGE_PATH, addressed by a name
// made from the module and view class names of the open view.
inline constexpr const char* HELP_PAGE_PATH = "/index.php/Lanternox:UI-Link/";
// The general page, shown before any view was opened, and the page of the settings menu.
inline constexpr const char* HELP_PAGE_GENERAL = "lanternox";
inline constexpr const char* HELP_PAGE_SETTINGS = "lanternox-settings";
// Opened by the update notice, and by the privacy links of the builder file.
inline constexpr const char* RELEASE_DOWNLOAD_URL = "https://lanternox.example.org/download/latest";
inline constexpr const char* PRIVACY_URL = "https://lanternox.example.org/privacy";

// A class name as it appears in page names: every upper-case letter becomes "-" and its lower-case
// form, and leading "-" are dropped ("MapBgModule" -> "map-bg-module").
std::string class_slug(std::string_view class_name);
// The module's part of a page name: the class slug without "-module" ("MapBgModule" -> "map-bg").
std::string module_slug(std::string_view module_class_name);
// The view's part of a page name. A status page (folders and roots of the tree) is named by its
// module and its title; any other view by its class slug without "lx-<module slug>-", "-controller"
// and "-page" ("LxMapBgBgPage" in map-bg -> "bg").
std::string view_slug(std::string_view module_slug, std::string_view view_class_name,
                      const std::optional<std::string>& status_page_title);
// The page name for a view: "lanternox--<module slug>--<view slug>".
std::string help_page_name(std::string_view module_class_name, std::string_view view_class_name,
                           const std::optional<std::string>& status_page_title);
// The full address of a help page.
std::string help_url(std::string_view page_name, std::string_view base_url = HELP_BASE_URL);

}  // namespace lanternox
