#pragma once

#include <map>
#include <memory>
#include <string>

namespace Gtk {
class Builder;
class Window;
}  // namespace Gtk

namespace Glib {
template <typename T>
class RefPtr;
}

namespace lanternox_files {
struct Pmd2ScriptData;
struct SsaTrigger;
}  // namespace lanternox_files

namespace lanternox::script {

// Runs the scene page's event dialog for a new event or to edit one: the event's script, its
// common routine and its two further values. Lives for one use; the dialog belongs to the page.
class SsaEventDialogController {
public:
    // `talk_script_names`: script number to the short name of each of the scene's scripts.
    SsaEventDialogController(const Glib::RefPtr<Gtk::Builder>& builder, Gtk::Window* main_window,
                             std::map<int, std::string> talk_script_names,
                             const lanternox_files::Pmd2ScriptData& script_data,
                             std::shared_ptr<lanternox_files::SsaTrigger> edit = nullptr);

    // Shows the dialog modally and gives its response; OK builds the event.
    int run();
    std::shared_ptr<lanternox_files::SsaTrigger> get_event() const { return new_model; }
    const std::string& get_title() const { return title; }

private:
    const Glib::RefPtr<Gtk::Builder>& builder;
    std::shared_ptr<lanternox_files::SsaTrigger> edit;
    std::shared_ptr<lanternox_files::SsaTrigger> new_model;
    std::map<int, std::string> talk_script_names;
    const lanternox_files::Pmd2ScriptData& scriptdata;
    std::string title;
};

}  // namespace lanternox::script
