/*
 * A modal console dialog for one converter run. run_conversion resets the console and starts a
 * GfxcrunchProcess whose line and end callbacks feed append and on_end, then blocks in the
 * dialog's own loop until the user closes it. Each line goes into the text buffer, with standard
 * error in a red tag, and is also emitted on line_signal. end_run sets the final status image,
 * stops the spinner, enables the close button and emits ended_signal. The status stays RUNNING
 * only when the dialog closes before the child ends, and run_conversion turns that into ERROR.
 */
#include "lanternox/module/gfxcrunch/widget/gfxcrunch_dialog.h"

#include <glib.h>
#include <glibmm/spawn.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/spinner.h>
#include <gtkmm/textbuffer.h>
#include <gtkmm/texttag.h>
#include <gtkmm/textview.h>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/gfxcrunch/gfxcrunch_process.h"
#include "lanternox/module/gfxcrunch/module.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox::gfxcrunch {

using lanternox_files::_;
using lanternox_files::f;

namespace {

// The converter's text as valid UTF-8: invalid bytes become U+FFFD.
std::string valid_text(const std::string& text) {
    // The explicit length means the text need not be NUL-terminated. The returned copy is newly
    // allocated and freed once it has been copied.
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result(valid);
    g_free(valid);
    return result;
}

}  // namespace

LxGfxcrunchDialog* LxGfxcrunchDialog::create(GfxcrunchModule& module) {
    // The template is loaded once, on the first call, and every later dialog is built from it.
    static const LocalePatchedGtkTemplate dialog_template("widget/gfxcrunch/gfxcrunch.ui");
    return dialog_template.instantiate<LxGfxcrunchDialog>(module);
}

LxGfxcrunchDialog::LxGfxcrunchDialog(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                     GfxcrunchModule& module_)
    : Gtk::Dialog(cobject), module(module_) {
    console = builder_get_assert<Gtk::TextView>(builder, "console");
    spinner = builder_get_assert<Gtk::Spinner>(builder, "spinner");
    close_button = builder_get_assert<Gtk::Button>(builder, "close_button");
    pellomi = builder_get_assert<Gtk::Image>(builder, "pellomi");
    // One tag is made per dialog, in the buffer's tag table, and append reuses it for every
    // standard-error line.
    stderr_tag = console->get_buffer()->create_tag("stderr");
    stderr_tag->property_foreground() = "red";
}

LxGfxcrunchDialog::~LxGfxcrunchDialog() = default;

GfxcrunchStatus LxGfxcrunchDialog::run_conversion(const std::vector<std::string>& arg_list,
                                                  const std::filesystem::path& working_dir) {
    resize(750, 350);
    if (Gtk::Window* parent = main_window_or_null()) {
        set_transient_for(*parent);
        set_attached_to(*parent);
    }
    // Clears what a previous run of this dialog left in the console.
    console->get_buffer()->set_text("");
    set_status(GfxcrunchStatus::RUNNING);
    spinner->start();
    // The close button stays insensitive until end_run.
    close_button->set_sensitive(false);
    try {
        // The callbacks capture this. That holds because running is reset before run_conversion
        // returns, and the process destructor disconnects its watches.
        running = std::make_unique<GfxcrunchProcess>(
            arg_list, working_dir,
            GfxcrunchProcess::Callbacks{
                .on_line = [this](GfxcrunchProcess::Stream stream,
                                  const std::string& line) { append(line, stream == GfxcrunchProcess::Stream::ERR); },
                .on_end = [this](int return_code) { on_end(return_code); }});
    } catch (const Glib::SpawnError& error) {
        // A spawn failure is shown as a standard-error line and ends the run at once, so the
        // dialog opens already showing the error.
        append(error.what() + std::string("\n"), true);
        end_run(GfxcrunchStatus::ERROR);
    }
    // Blocks in the dialog's nested main loop; the process callbacks arrive from it while it runs.
    run();
    hide();
    // Closed while the program still ran: it ends here, and the run has failed.
    running.reset();
    if (status == GfxcrunchStatus::RUNNING) set_status(GfxcrunchStatus::ERROR);
    return status;
}

void LxGfxcrunchDialog::set_status(GfxcrunchStatus new_status) {
    status = new_status;
    // The image is read from the images folder under the data folder, by the name status_image
    // gives.
    pellomi->set((data_dir() / "images" / status_image(status)).string());
}

void LxGfxcrunchDialog::append(const std::string& line, bool is_stderr) {
    // The text goes in as it is, never read as markup, so "<" and "&" of the converter show as
    // such; one shared tag colours standard error (a tag per line would slow long outputs down).
    auto buffer = console->get_buffer();
    if (is_stderr) {
        buffer->insert_with_tag(buffer->end(), valid_text(line), stderr_tag);
    } else {
        buffer->insert(buffer->end(), valid_text(line));
    }
    // Listeners get the line as the converter wrote it, not the repaired UTF-8.
    line_signal.emit(line, is_stderr);
}

std::string LxGfxcrunchDialog::console_text() const {
    // Passing true includes hidden characters; the text is returned as raw bytes.
    return console->get_buffer()->get_text(true).raw();
}

void LxGfxcrunchDialog::on_end(int return_code) {
    // Any nonzero code is reported, including the 128 plus signal number given for a killed child,
    // for example 137 after SIGKILL.
    if (return_code != 0) {
        append(f(_("!! Process exited with error. Exit code: {return_code} !!"),
                 fmt::arg("return_code", return_code)),
               true);
    }
    end_run(return_code == 0 ? GfxcrunchStatus::SUCCESS : GfxcrunchStatus::ERROR);
}

void LxGfxcrunchDialog::end_run(GfxcrunchStatus end_status) {
    set_status(end_status);
    spinner->stop();
    close_button->set_sensitive(true);
    // Emitted after the status is set, so listeners already see the final status.
    ended_signal.emit();
}

}  // namespace lanternox::gfxcrunch
