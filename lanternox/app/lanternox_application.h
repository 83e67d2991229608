#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include <gtkmm/application.h>

namespace Gtk {
class ApplicationWindow;
class Builder;
class CssProvider;
}  // namespace Gtk

namespace lanternox {

class LanternoxSettingsStore;
class MainController;

// The one application object: builds the main window and everything behind it when made, and
// only shows the window when activated.
class LanternoxApplication : public Gtk::Application {
public:
    static constexpr const char* APPLICATION_ID = "org.lanternox.Lanternox";

    // `path` is the application folder (lanternox.glade, lanternox.css). GTK must be initialised.
    static Glib::RefPtr<LanternoxApplication> create(const std::filesystem::path& path,
                                                     std::shared_ptr<LanternoxSettingsStore> settings);
    ~LanternoxApplication() override;

    // The folder of the program's own icon theme. The icons ship in the data folder's "icons".
    static std::filesystem::path icons();
    // The folders the application appends to the default icon theme's search path, in order: the
    // icon theme's folder, the data folder's "icons", the script debugger's icons. A folder already
    // on the path (the first two are one folder) is not added again.
    static std::vector<std::filesystem::path> icon_search_folders();

    Gtk::ApplicationWindow& get_main_window() { return *main_window; }
    const Glib::RefPtr<Gtk::Builder>& get_builder() const { return builder; }
    LanternoxSettingsStore& get_settings() { return *settings; }
    MainController& get_main_controller() { return *main_controller; }

protected:
    LanternoxApplication(const std::filesystem::path& path, std::shared_ptr<LanternoxSettingsStore> settings);
    void on_activate() override;

private:
    void load_theme();
    void load_builder();
    void load_css();

    std::filesystem::path path;
    std::shared_ptr<LanternoxSettingsStore> settings;
    Glib::RefPtr<Gtk::Builder> builder;
    // A window taken from a builder belongs to whoever took it.
    std::unique_ptr<Gtk::ApplicationWindow> main_window;
    // Made after the window and gone before it.
    std::unique_ptr<MainController> main_controller;
    Glib::RefPtr<Gtk::CssProvider> css_provider;
};

}  // namespace lanternox
