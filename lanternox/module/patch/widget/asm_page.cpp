/*
 * A GTK page that lists the patch engine's patches one category per notebook tab, and applies a
 * selected patch together with the unapplied patches it needs. A single list inside a scrolled
 * window is moved into whichever tab is shown. refresh fills the list from the engine after
 * loading the packages in the project's patch folder, once the user has trusted them, and colours
 * patches that raised warnings. Applying checks the patch's state and unsaved changes, collects
 * dependencies, asks for declared parameters and applies each patch in order. It reports errors or
 * warnings in one shared issue dialog, then saves and reloads the ROM, which destroys the page.
 */
#include "lanternox/module/patch/widget/asm_page.h"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <glibmm/main.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/treeselection.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/reports/error_report.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/rom_reload.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/patch/controller/param_dialog_controller.h"
#include "lanternox/module/patch/controller/patch_canceled_error.h"
#include "lanternox/module/patch/dependency_walk.h"
#include "lanternox/module/patch/module.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/core/project_file_manager.h"
#include "lanternox_files/patch/patch_errors.h"
#include "lanternox_files/patch/patch_handler.h"
#include "lanternox_files/patch/patch_not_implemented_error.h"
#include "lanternox_files/patch/patch_package.h"
#include "lanternox_files/patch/patcher.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::patch {

using lanternox_files::_;
using lanternox_files::f;
using lanternox_files::PatchCategory;
using lanternox_files::PatchWarning;
using lanternox_files::PatchWarningSink;

namespace fs = std::filesystem;

namespace {

// Column indices of patch_store as loaded from the builder. COL_COLOUR is set only for rows whose
// patch raised warnings.
enum Column { COL_NAME = 0, COL_AUTHOR, COL_DESCRIPTION, COL_STATE, COL_COLOUR };

// Name compared in apply_chain to ask for one more confirmation before this patch is applied.
constexpr const char* EXPAND_POKE_LIST = "ExpandPokeList";
// Size of the issue dialog when no monitor can be found for the active window.
constexpr int FALLBACK_DIALOG_WIDTH = 1015;
constexpr int FALLBACK_DIALOG_HEIGHT = 865;

std::shared_ptr<spdlog::logger> logger() {
    static const auto instance = get_logger("lanternox.module.patch.asm");
    return instance;
}

// A message box of the page: modal, centred on the screen, over the main window.
int run_message(Gtk::Window* parent, Gtk::MessageType type, Gtk::ButtonsType buttons, const std::string& text,
                std::optional<bool> is_success = std::nullopt) {
    // is_success is passed through to the dialog's options; the response id is returned so callers
    // can compare it with RESPONSE_YES or RESPONSE_OK.
    LanternoxMessageDialog box(parent, Gtk::DIALOG_MODAL, type, buttons, text, {.is_success = is_success});
    box.set_position(Gtk::WIN_POS_CENTER);
    const int response = box.run();
    box.hide();
    return response;
}

// Joins the parts with dots, e.g. {2, 0, 1} gives "2.0.1"; an empty version gives an empty string.
std::string joined_version(const std::vector<int>& version) {
    std::string text;
    for (int part : version) text += (text.empty() ? "" : ".") + std::to_string(part);
    return text;
}

}  // namespace

// Each patch gets a heading line, then each warning's report with every line prefixed by ">> ", a
// blank line after each warning and another after each patch.
std::string format_patch_issues(const PatchIssues& issues) {
    std::string text;
    for (const auto& [patch_name, warnings] : issues) {
        text += f(_("Warnings generated while processing {patch_name}:"), fmt::arg("patch_name", patch_name)) + "\n";
        for (const PatchWarning& warning : warnings) {
            const std::string report = warning.report();
            size_t start = 0;
            // The bound includes start == size, so a trailing newline still yields a final ">> "
            // line. Example: "a\nb" gives ">> a" and ">> b"; "a\n" gives ">> a" and ">> "; an
            // empty report gives one ">> ".
            while (start <= report.size()) {
                const size_t end = report.find('\n', start);
                text += ">> " + report.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\n";
                if (end == std::string::npos) break;
                start = end + 1;
            }
            // The removal note is added only for deprecation warnings that carry a removal
            // version.
            if (warning.kind == PatchWarning::DEPRECATED_TO_BE_REMOVED && warning.expected_removal) {
                text += ">> ! This will break in Lanternox Files " + joined_version(*warning.expected_removal) + "\n";
            }
            text += "\n";
        }
        text += "\n";
    }
    return text;
}

std::string format_patch_errors(const std::vector<PatchErrorEntry>& errors) {
    std::string text;
    for (const PatchErrorEntry& entry : errors) {
        // format_traceback renders the stored exception, so each entry shows its message followed
        // by the failure's traceback.
        text += entry.message + "\n" + format_traceback(entry.failure) + "\n\n";
    }
    return text;
}

LxPatchAsmPage* LxPatchAsmPage::create(PatchModule& module, const ItemData& item_data) {
    // The template is loaded once; instantiate runs the constructor below with the module and the
    // item data.
    static const LocalePatchedGtkTemplate page_template("widget/patch/asm.ui");
    return page_template.instantiate<LxPatchAsmPage>(module, item_data);
}

LxPatchAsmPage::LxPatchAsmPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                               PatchModule& module_, const ItemData&)
    : Gtk::Box(cobject), module(module_) {
    patch_store = builder_get_assert<Gtk::ListStore>(builder, "patch_store");
    patch_categories = builder_get_assert<Gtk::Notebook>(builder, "patch_categories");
    patch_window = builder_get_assert<Gtk::ScrolledWindow>(builder, "patch_window");
    patch_tree = builder_get_assert<Gtk::TreeView>(builder, "patch_tree");
    button_row = builder_get_assert<Gtk::Box>(builder, "button_row");
    btn_apply = builder_get_assert<Gtk::Button>(builder, "btn_apply");
    btn_refresh = builder_get_assert<Gtk::Button>(builder, "btn_refresh");
    btn_open_folder = builder_get_assert<Gtk::Button>(builder, "btn_open_folder");
    btn_show_issues = builder_get_assert<Gtk::Button>(builder, "btn_show_issues");
    dialog_issues = builder_get_assert<Gtk::Dialog>(builder, "issue_dialog");
    issue_text_view = builder_get_assert<Gtk::TextView>(builder, "issue_text");
    issue_image = builder_get_assert<Gtk::Image>(builder, "issue_image");
    headings[IssueMode::LOAD_ERRORS] = builder_get_assert<Gtk::Label>(builder, "heading_load_errors");
    headings[IssueMode::LOAD_ISSUES] = builder_get_assert<Gtk::Label>(builder, "heading_load_issues");
    headings[IssueMode::APPLY_ERRORS] = builder_get_assert<Gtk::Label>(builder, "heading_apply_errors");
    headings[IssueMode::APPLY_ISSUES] = builder_get_assert<Gtk::Label>(builder, "heading_apply_issues");
    label_issue_note = builder_get_assert<Gtk::Label>(builder, "issue_note");

    // Stays on through construction, so the set_current_page below does not trigger a refresh
    // through on_switch_page before the page is placed.
    suppress_switch = true;
    engine();
    issue_image->set((data_dir() / "images" / LanternoxMessageDialog::IMG_SAD).string());

    // One empty horizontal box per category serves as the tab. tab_of and category_of map between
    // tabs and categories in both directions; the list joins a tab only through move_list_into.
    for (PatchCategory each : lanternox_files::all_patch_categories()) {
        auto* tab = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
        tab->show();
        patch_categories->append_page(*tab, lanternox_files::print_name(each));
        tab_of[each] = tab;
        category_of[tab] = each;
    }
    switch_connection =
        patch_categories->signal_switch_page().connect(sigc::mem_fun(*this, &LxPatchAsmPage::on_switch_page));
    btn_show_issues->signal_clicked().connect(sigc::mem_fun(*this, &LxPatchAsmPage::on_show_issues_clicked));
    btn_apply->signal_clicked().connect(sigc::mem_fun(*this, &LxPatchAsmPage::on_apply_clicked));
    btn_refresh->signal_clicked().connect(sigc::mem_fun(*this, &LxPatchAsmPage::on_refresh_clicked));
    btn_open_folder->signal_clicked().connect(sigc::mem_fun(*this, &LxPatchAsmPage::on_open_folder_clicked));
    dialog_issues->signal_delete_event().connect(sigc::mem_fun(*this, &LxPatchAsmPage::on_issue_dialog_delete));

    // Shows the stored category, or the first category when none is stored.
    const PatchCategory shown = category.value_or(lanternox_files::all_patch_categories().front());
    patch_categories->set_current_page(patch_categories->page_num(*tab_of.at(shown)));
    move_list_into(*tab_of.at(shown));
    category = shown;
    suppress_switch = false;
    // The first listing may ask (trust, load errors, warnings): it runs once the view loader has
    // placed the page, so no prompt runs inside the page's construction.
    first_refresh = Glib::signal_idle().connect([this] {
        if (category) refresh(*category);
        return false;
    });
}

LxPatchAsmPage::~LxPatchAsmPage() {
    on_self_destroy();
}

void LxPatchAsmPage::on_self_destroy() {
    // Keeps the idle callback from running on a page that is being destroyed.
    first_refresh.disconnect();
    // Taking the tabs down switches pages after this object's members are gone.
    switch_connection.disconnect();
    suppress_switch = true;
    // The list and the issue button always sit in a container of the page, which destroys them;
    // the dialog is a top-level of its own.
    safe_destroy(dialog_issues);
    // Cleared after destruction so the member no longer points at the destroyed dialog.
    dialog_issues = nullptr;
}

lanternox_files::Patcher& LxPatchAsmPage::engine() {
    // The patcher belongs to the project and is returned by reference; the page keeps no copy and
    // asks the project again on each call.
    return module.get_project().create_patcher();
}

Gtk::Window* LxPatchAsmPage::main_window() {
    // Falls back to the page's own top-level; the dynamic_cast gives null when that top-level is
    // not a window, and callers pass the pointer on as it is.
    if (Gtk::Window* main = main_window_or_null()) return main;
    return dynamic_cast<Gtk::Window*>(get_toplevel());
}

Gtk::Label& LxPatchAsmPage::issue_heading(IssueMode mode) {
    return *headings.at(mode);
}

fs::path LxPatchAsmPage::patch_dir() const {
    // The folder name is translated. refresh reads this directory, and on_open_folder_clicked asks
    // for create_dir with the same name.
    return module.get_project().get_project_file_manager().dir(_("Patches"));
}

void LxPatchAsmPage::show_error(const std::string& text) {
    display_error(nullptr, text, {.window = main_window(), .should_report = false});
}

void LxPatchAsmPage::move_list_into(Gtk::Box& tab) {
    Gtk::Container* old_parent = patch_window->get_parent();
    // Already in this tab: nothing to move.
    if (old_parent == &tab) return;
    // Held while it has no parent, so leaving a tab does not end it.
    patch_window->reference();
    if (old_parent) old_parent->remove(*patch_window);
    tab.pack_start(*patch_window, true, true);
    patch_window->unreference();
}

bool LxPatchAsmPage::ask_trust() {
    const std::string text =
        _("Warning! The project directory for this ROM contains custom patches. These patches may contain code which "
          "will run on your computer once you accept this dialog with 'Yes'. Only continue if you trust the authors "
          "of the patches. Malicious people could otherwise hijack your computer and/or steal information.") +
        "\n\n" +
        _("Do you want to continue loading these patches? By selecting 'No', only the built-in patches will be "
          "loaded.");
    // Only a "Yes" response counts as trust; any other way of closing the box refuses.
    return run_message(main_window(), Gtk::MESSAGE_INFO, Gtk::BUTTONS_YES_NO, text) == Gtk::RESPONSE_YES;
}

void LxPatchAsmPage::refresh(PatchCategory shown) {
    first_refresh.disconnect();
    // The prompts below run their own main loops, in which GTK may report the tab as switched
    // again: a refresh inside a refresh would clear what the outer one is filling.
    if (refreshing) return;
    refreshing = true;
    // The destructor clears the flag on every way out of refresh, including an exception.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{refreshing};
    move_list_into(*tab_of.at(shown));
    category = shown;
    // The rows and the stored warnings are rebuilt from scratch, so warnings from the previous
    // listing are dropped.
    patch_store->clear();
    lanternox_files::Patcher& patcher = engine();
    issues.clear();
    std::vector<PatchErrorEntry> load_errors;

    const fs::path folder = patch_dir();
    logger()->info("Patch folder: {}", folder.string());
    std::vector<fs::path> packages;
    std::error_code error;
    // The error_code form makes a missing or unreadable folder end the scan with an empty list
    // instead of throwing; iteration also stops at the first error.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string file_name = it->path().filename().string();
        if (file_name.ends_with(std::string(".") + lanternox_files::PATCH_PACKAGE_EXT)) packages.push_back(it->path());
    }
    for (const fs::path& package : packages) {
        // Trust is asked at most once per page, and only when a package file exists. A refusal
        // skips every package in this and every later refresh, so only the built-in patches are
        // listed.
        if (!trust_asked) {
            trust_given = ask_trust();
            trust_asked = true;
        }
        if (!trust_given) break;
        try {
            PatchWarningSink sink;
            auto handler = patcher.add_pkg(package);
            if (!sink.warnings().empty()) issues[handler->name()] = sink.warnings();
        } catch (const std::exception&) {
            load_errors.push_back({_("Error loading patch package") + " " + package.filename().string() + ".",
                                   std::current_exception()});
        }
    }

    // Sorted by name; the stable sort keeps the engine's order among equal names.
    auto handlers = patcher.list();
    std::stable_sort(handlers.begin(), handlers.end(),
                     [](const auto& a, const auto& b) { return a->name() < b->name(); });
    for (const auto& handler : handlers) {
        if (handler->category() != shown) continue;
        try {
            PatchWarningSink sink;
            // Stays "Not compatible" when is_applied throws PatchNotImplementedError. Any other
            // exception skips the row and becomes a load error in the outer catch.
            std::string state = _("Not compatible");
            try {
                state = patcher.is_applied(handler->name()) ? _("Applied") : _("Compatible");
            } catch (const lanternox_files::PatchNotImplementedError&) {
            }
            if (!sink.warnings().empty()) issues[handler->name()] = sink.warnings();
            Gtk::TreeModel::Row row = *patch_store->append();
            row.set_value(COL_NAME, Glib::ustring(handler->name()));
            row.set_value(COL_AUTHOR, Glib::ustring(handler->author()));
            row.set_value(COL_DESCRIPTION, Glib::ustring(handler->description()));
            row.set_value(COL_STATE, Glib::ustring(state));
            // Orange marks warnings from either the package load or the is_applied call above,
            // since both are stored under the patch's name.
            if (issues.contains(handler->name())) row.set_value(COL_COLOUR, Glib::ustring("orange"));
        } catch (const std::exception&) {
            load_errors.push_back(
                {_("Error loading patch package") + " " + handler->name() + ".", std::current_exception()});
        }
    }

    // Load errors are shown in the dialog on every refresh that has them.
    if (!load_errors.empty()) show_issue_dialog(IssueMode::LOAD_ERRORS, format_patch_errors(load_errors));
    // The first listing with warnings moves the "Show Issues" button to the front of the button
    // row and shows the notice; later listings only recolour rows. The reference keeps the button
    // alive while it has no parent.
    if (!issues.empty() && !issues_shown) {
        issues_shown = true;
        btn_show_issues->reference();
        if (Gtk::Container* parked = btn_show_issues->get_parent()) parked->remove(*btn_show_issues);
        button_row->pack_start(*btn_show_issues, true, true);
        button_row->reorder_child(*btn_show_issues, 0);
        btn_show_issues->unreference();
        btn_show_issues->show();
        run_message(main_window(), Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK,
                    _("Some of the loaded patches had compatibility issues. They were still loaded correctly but may "
                      "stop working in future Lanternox versions. These patches were marked orange in the list of "
                      "patches. Highlight one of these patches and click the 'Show Issues' button for more "
                      "information."));
    }
}

void LxPatchAsmPage::on_switch_page(Gtk::Widget* page, guint) {
    // Unknown pages and the category already shown are ignored below, so a page switch refreshes
    // only when the category really changes.
    if (suppress_switch) return;
    auto found = category_of.find(page);
    if (found == category_of.end() || found->second == category) return;
    refresh(found->second);
}

// Returns the name stored in COL_NAME, or nullopt when no row is selected.
std::optional<std::string> LxPatchAsmPage::selected_patch() {
    Gtk::TreeModel::iterator row = patch_tree->get_selection()->get_selected();
    if (!row) return std::nullopt;
    Glib::ustring name;
    row->get_value(COL_NAME, name);
    return name.raw();
}

void LxPatchAsmPage::on_show_issues_clicked() {
    const auto name = selected_patch();
    if (!name) return;
    auto found = issues.find(*name);
    // The dialog is shown only for a patch with a non-empty warning list from the last listing;
    // otherwise an info box says there were none.
    if (found != issues.end() && !found->second.empty()) {
        show_issue_dialog(IssueMode::LOAD_ISSUES, format_patch_issues({{found->first, found->second}}));
    } else {
        run_message(main_window(), Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, _("This patch has had no issues loading."));
    }
}

void LxPatchAsmPage::on_refresh_clicked() {
    if (category) refresh(*category);
}

void LxPatchAsmPage::on_open_folder_clicked() {
    try {
        // create_dir is used here, so opening the folder works even before any patch was added;
        // any failure is shown to the user.
        const fs::path folder = module.get_project().get_project_file_manager().create_dir(_("Patches"));
        logger()->info("Opening the patch folder {}", folder.string());
        open_dir(folder, main_window());
    } catch (...) {
        display_failure(std::current_exception(), _("Cannot open the patch folder."), {}, main_window());
    }
}

bool LxPatchAsmPage::on_issue_dialog_delete(GdkEventAny*) {
    dialog_issues->hide();
    // Returning true stops the default destruction, so the dialog is only hidden and can be run
    // again.
    return true;
}

void LxPatchAsmPage::show_issue_dialog(IssueMode mode, const std::string& text) {
    Gtk::Window* parent = main_window();
    if (parent) dialog_issues->set_transient_for(*parent);
    dialog_issues->set_position(Gtk::WIN_POS_CENTER);

    // 65 % of the monitor that shows the active window.
    Gtk::Window* active = nullptr;
    // The last active top-level in the list wins; the main window is the fallback.
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (window->is_active()) active = window;
    }
    if (!active) active = parent;
    int width = FALLBACK_DIALOG_WIDTH;
    int height = FALLBACK_DIALOG_HEIGHT;
    Glib::RefPtr<Gdk::Display> display = Gdk::Display::get_default();
    if (display && active && active->get_window()) {
        if (Glib::RefPtr<Gdk::Monitor> monitor = display->get_monitor_at_window(active->get_window())) {
            Gdk::Rectangle geometry;
            monitor->get_geometry(geometry);
            // Example: a 1920 by 1080 monitor gives 1248 by 702.
            width = static_cast<int>(std::lround(geometry.get_width() * 0.65));
            height = static_cast<int>(std::lround(geometry.get_height() * 0.65));
        }
    }
    dialog_issues->set_default_size(width, height);
    // A default size only takes effect the first time a window is shown, so the resize applies the
    // size on later runs as well.
    dialog_issues->resize(width, height);

    // Only the heading for this mode is visible; the note appears for the two warning modes.
    for (auto& [each, label] : headings) label->set_visible(each == mode);
    label_issue_note->set_visible(mode == IssueMode::LOAD_ISSUES || mode == IssueMode::APPLY_ISSUES);
    issue_text_view->get_buffer()->set_text(text);
    dialog_issues->run();
    dialog_issues->hide();
}

void LxPatchAsmPage::on_apply_clicked() {
    const auto name = selected_patch();
    if (!name) return;
    try {
        apply_chain(*name);
    } catch (...) {
        // Only failures before anything was applied come here (the engine or the project gave out).
        display_failure(std::current_exception(), _("The patch cannot be applied."), {}, main_window());
    }
}

// The checks run in order: the patch's state (already applied asks for confirmation,
// PatchNotImplementedError means unsupported), unsaved changes, the extra confirmation for
// ExpandPokeList, then the dependencies. Returning from any of them leaves the ROM untouched.
void LxPatchAsmPage::apply_chain(const std::string& name) {
    Gtk::Window* parent = main_window();
    lanternox_files::Patcher& patcher = engine();
    try {
        if (patcher.is_applied(name) &&
            run_message(parent, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK_CANCEL,
                        _("This patch is already applied. Some patches support applying them again, but you might "
                          "also run into problems with some. Proceed with care.")) != Gtk::RESPONSE_OK) {
            return;
        }
    } catch (const lanternox_files::PatchNotImplementedError&) {
        show_error(_("The current ROM is not supported by this patch."));
        return;
    }
    // Stops while the project has unsaved changes; nothing has been applied at this point.
    if (module.get_project().has_modifications()) {
        show_error(_("Please save the ROM before applying the patch."));
        return;
    }
    if (name == EXPAND_POKE_LIST &&
        run_message(parent, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_YES_NO,
                    _("This patch extends the Pokémon list. It is very experimental and WILL break a few things. Once "
                      "applied you can not remove it again. Proceed?")) != Gtk::RESPONSE_YES) {
        return;
    }

    std::exception_ptr failure;
    std::string failed_patch = "???";
    std::vector<std::string> dependencies;
    try {
        dependencies = collect_dependencies(name, patch_graph(patcher));
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    // Example: if C needs B and B needs A, both unapplied, dependencies is {A, B} and the chain
    // below is {A, B, C}.
    if (!failure && !dependencies.empty()) {
        std::string text = _("This patch requires some other patches to be applied first:") + "\n";
        for (const std::string& dependency : dependencies) text += dependency + "\n";
        text += _("Do you want to apply these first?");
        if (run_message(parent, Gtk::MESSAGE_INFO, Gtk::BUTTONS_YES_NO, text) != Gtk::RESPONSE_YES) return;
    }

    bool skipped = false;
    std::exception_ptr not_configured;
    PatchIssues apply_issues;
    if (!failure) {
        std::vector<std::string> chain = dependencies;
        chain.push_back(name);
        const auto static_data = module.get_project().load_rom_data();
        for (const std::string& patch : chain) {
            PatchWarningSink sink;
            try {
                std::optional<lanternox_files::PatchParameters> parameters;
                const auto* declared = static_data->asm_patches_constants.patches.find(patch);
                // Only patches whose static data declares parameters get the dialog. Without a
                // main window, a temporary window owns it and lives until the end of the try
                // block.
                if (declared && !declared->parameters.empty()) {
                    std::optional<Gtk::Window> no_window;
                    Gtk::Window* owner = parent ? parent : &no_window.emplace();
                    ParamDialogController dialog(*owner);
                    parameters = dialog.run(patch, declared->parameters);
                }
                patcher.apply(patch, parameters);
            } catch (const PatchCanceledError&) {
                // A cancelled dialog stops the chain; patches applied before it stay applied, and
                // the user is told that not all patches were applied.
                skipped = true;
                break;
            } catch (const lanternox_files::PatchNotConfiguredError&) {
                not_configured = std::current_exception();
                break;
            } catch (const std::exception&) {
                failure = std::current_exception();
                failed_patch = patch;
                break;
            }
            std::vector<PatchWarning> kept;
            for (const PatchWarning& warning : sink.warnings()) {
                // Warnings whose message contains "Gtk." are dropped from the issues shown after
                // applying.
                if (warning.message.find("Gtk.") == std::string::npos) kept.push_back(warning);
            }
            if (!kept.empty()) apply_issues[patch] = std::move(kept);
        }
    }

    // Only one outcome is reported: a failure first, then a configuration error, otherwise the
    // warnings and the success or partial message.
    if (failure) {
        show_issue_dialog(IssueMode::APPLY_ERRORS,
                          format_patch_errors({{f(_("Failed applying patch '{patch}'. The ROM may be corrupted now."),
                                                  fmt::arg("patch", failed_patch)),
                                                failure}}));
    } else if (not_configured) {
        try {
            std::rethrow_exception(not_configured);
        } catch (const lanternox_files::PatchNotConfiguredError& error) {
            std::string text = _("Error applying the patch:") + "\n" + error.what();
            // A parameter of "*" names no single field, so only the error text is shown.
            if (error.config_parameter != "*") {
                text += "\n" + _("Configuration field with errors: ") + "\"" + error.config_parameter + "\"\n" +
                        _("Error: ") + error.error;
            }
            show_error(text);
        }
    } else {
        if (!apply_issues.empty()) show_issue_dialog(IssueMode::APPLY_ISSUES, format_patch_issues(apply_issues));
        if (skipped) {
            run_message(parent, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK,
                        _("Not all patches were applied successfully. The ROM will now be reloaded."));
        } else {
            run_message(parent, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK,
                        _("Patch was successfully applied. The ROM will now be reloaded."), true);
        }
    }

    // Every outcome is saved and opened again: an apply is all or nothing per patch, so the ROM
    // holds only whole patches, and the reopened project shows what the ROM now holds.
    module.mark_asm_patches_as_modified();
    // The list is refreshed before saving, so it shows the new states while the save and reload
    // run.
    if (category) refresh(*category);
    save_and_reload_rom();
    // The reopening destroys this page: nothing may touch it from here on.
}

}  // namespace lanternox::patch
