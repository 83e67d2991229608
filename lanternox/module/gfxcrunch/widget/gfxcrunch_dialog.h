#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/dialog.h>
#include <sigc++/signal.h>

#include "lanternox/module/gfxcrunch/gfxcrunch_status.h"

namespace Gtk {
class Builder;
class Button;
class Image;
class Spinner;
class TextTag;
class TextView;
}  // namespace Gtk

namespace lanternox::gfxcrunch {

class GfxcrunchModule;
class GfxcrunchProcess;

// The console of one converter run: the program's output as it comes (standard error in red), a
// spinner while it runs and an image telling how it went. Closing it while the program still runs
// ends the program and counts as a failed run.
class LxGfxcrunchDialog : public Gtk::Dialog {
public:
    static const char* class_name() { return "LxGfxcrunchDialog"; }
    // Loads widget/gfxcrunch/gfxcrunch.ui; the caller owns the dialog.
    static LxGfxcrunchDialog* create(GfxcrunchModule& module);
    LxGfxcrunchDialog(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, GfxcrunchModule& module);
    ~LxGfxcrunchDialog() override;

    // Starts `arg_list` in `working_dir` and runs the dialog modally until the user closes it;
    // returns the status then. A program that cannot be started is reported in the console and
    // ends the run as ERROR. The program no longer runs when this returns.
    GfxcrunchStatus run_conversion(const std::vector<std::string>& arg_list,
                                   const std::filesystem::path& working_dir);

    GfxcrunchStatus get_status() const { return status; }
    void set_status(GfxcrunchStatus new_status);
    // Appends one line of output; the text is shown as it is, never read as markup.
    void append(const std::string& line, bool is_stderr);
    // The console's whole text.
    std::string console_text() const;

    // After each appended line, and once the run has ended.
    sigc::signal<void(const std::string&, bool)>& signal_line() { return line_signal; }
    sigc::signal<void()>& signal_ended() { return ended_signal; }
    // The program of the current run, null when none was started.
    const GfxcrunchProcess* process() const { return running.get(); }

private:
    void on_end(int return_code);
    void end_run(GfxcrunchStatus end_status);

    GfxcrunchModule& module;
    GfxcrunchStatus status = GfxcrunchStatus::RUNNING;
    std::unique_ptr<GfxcrunchProcess> running;
    Gtk::TextView* console = nullptr;
    Gtk::Spinner* spinner = nullptr;
    Gtk::Button* close_button = nullptr;
    Gtk::Image* pellomi = nullptr;
    Glib::RefPtr<Gtk::TextTag> stderr_tag;
    sigc::signal<void(const std::string&, bool)> line_signal;
    sigc::signal<void()> ended_signal;
};

}  // namespace lanternox::gfxcrunch
