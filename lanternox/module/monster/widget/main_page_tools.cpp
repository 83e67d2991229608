// The "Pokémon" root page's tools: the sprite-size and body-size checkers and the bulk export.
#include <fmt/format.h>
#include <glibmm/ustring.h>
#include <gtkmm/builder.h>
#include <gtkmm/dialog.h>
#include <gtkmm/liststore.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/switch.h>
#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/tasks/async_task_delegator.h"
#include "lanternox/core/ui/choose_path.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/monster/module.h"
#include "lanternox/module/monster/monster_exchange.h"
#include "lanternox/module/monster/widget/main_page.h"
#include "lanternox_files/bin_pack/bin_pack.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/md/gender.h"
#include "lanternox_files/md/md.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/monster/monster_xml.h"
#include "lanternox_files/monster/sprite_size.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::monster {

using lanternox_files::_;

namespace {

constexpr const char* TOOLS_EXPAND_PATCH = "ExpandPokeList";
constexpr const char* TOOLS_SIZE_PATCH = "SpriteSizeInMonsterData";
constexpr int CHECKER_LABEL = 0;
constexpr int CHECKER_MESSAGE = 1;

// A translated text with positional placeholders; a translation whose placeholders do not fit
// the arguments falls back to the original text.
template <typename... Args>
std::string format_translated(const char* text, const Args&... args) {
    try {
        return fmt::format(fmt::runtime(_(text)), args...);
    } catch (const fmt::format_error&) {
        return fmt::format(fmt::runtime(text), args...);
    }
}

// Writes one export file: into a temporary name first, renamed over the target once whole, so a
// failed write leaves no cut-off file under the monster's name. Not flushed to the disk one by
// one: this is an export of hundreds of files, not the ROM.
void write_export_file(const std::filesystem::path& target, const std::string& text) {
    const std::filesystem::path temporary = target.parent_path() / ("." + target.filename().string() + ".part");
    auto fail = [&](const std::string& what) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw lanternox_files::Error(fmt::format("Could not write {}: {}", target.string(), what));
    };
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // Opening the temporary file can fail; the message comes from strerror(errno).
        if (!out) fail(std::strerror(errno));
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // close() flushes the buffer, so checking the stream after it catches failed writes and
        // failed flushes as well as a failed open.
        out.close();
        if (!out) fail(std::strerror(errno));
    }
    std::error_code error;
    // The rename replaces a file already under the target's name, so exporting again into the same
    // folder overwrites earlier files of the same name.
    std::filesystem::rename(temporary, target, error);
    if (error) fail(error.message());
}

}  // namespace

// --- Texts -----------------------------------------------------------------------------------------

std::string bulk_export_file_name(size_t md_index, std::string_view name) {
    // Characters that Windows forbids in file names become underscores; everything else, including
    // the bytes of non-ASCII UTF-8 letters, passes through. Example: md index 7 with the name "Mr.
    // Mime?" gives "0007_Mr. Mime_.xml", and an empty name gives "0007_.xml".
    std::string safe(name);
    for (char& c : safe) {
        if (std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) c = '_';
    }
    // {:04} pads with zeros to at least four digits and never cuts a longer index, so index 12345
    // gives "12345_…".
    return fmt::format("{:04}_{}.xml", md_index, safe);
}

// Builds the label column of a checker row, e.g. "$0025: Pikachu (M)". The gender is shown only by
// the first character of its localized print name.
std::string checker_label(size_t md_index, std::string_view name, int gender) {
    const Glib::ustring gender_name(lanternox_files::gender_print_name(static_cast<lanternox_files::Gender>(gender)));
    // substr on a Glib::ustring counts characters, not bytes, so a first letter that takes several
    // UTF-8 bytes stays whole. An empty print name gives empty parentheses.
    return fmt::format("${:04}: {} ({})", md_index, name, gender_name.substr(0, 1).raw());
}

// Builds one line per change as "field: old → new", joined by newlines with no trailing newline.
// An empty change list gives an empty string.
std::string sprite_size_changes_text(const std::vector<lanternox_files::SpriteSizeChange>& changes) {
    std::string text;
    for (const auto& change : changes) {
        if (!text.empty()) text += '\n';
        text += fmt::format("{}: {} → {}", change.field, change.old_value, change.new_value);
    }
    return text;
}

// There are three outcomes. A body size below the ideal is an error, a size above it is a hint,
// and an equal size gives nullopt so the caller adds no row. Example: body 3 and ideal 2 give
// "Body Size is 3, this could be lowered to 2.".
std::optional<std::string> body_size_message(int64_t body_size, int64_t ideal) {
    if (body_size < ideal) {
        return format_translated("ERROR: Body Size is {}, must be at least {}.", body_size, ideal);
    }
    if (body_size > ideal) return format_translated("Body Size is {}, this could be lowered to {}.", body_size, ideal);
    return std::nullopt;
}

// --- Checkers --------------------------------------------------------------------------------------

std::string LxMonsterMainPage::monster_name_for(const lanternox_files::MdEntry& entry, bool expanded) {
    // With the list expansion every entry has its own name string at its md index. Without it, the
    // gender forms share the string at md_index_base().
    const size_t index = expanded ? entry.md_index : entry.md_index_base();
    try {
        return strings->get_value(StringType::POKEMON_NAMES, index);
    } catch (const lanternox_files::Error&) {
        // An index past the end gives an empty name, so the label reads like "$0600:  (F)".
        return {};  // past the end of the string file
    }
}

// Reads the checker store back as (label, message) pairs in the order the rows were appended.
std::vector<std::pair<std::string, std::string>> LxMonsterMainPage::checker_rows() const {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& row : sprite_checker_tree_store->children()) {
        Glib::ustring label, message;
        row.get_value(CHECKER_LABEL, label);
        row.get_value(CHECKER_MESSAGE, message);
        rows.emplace_back(label.raw(), message.raw());
    }
    return rows;
}

void LxMonsterMainPage::on_btn_sprite_checker_fix_clicked() {
    // The earlier result is cleared first. The sprite data table is read once here, may be
    // corrected in place by the checks, and is written back once at the end, even when nothing
    // changed.
    sprite_checker_tree_store->clear();
    auto rows = module.get_pokemon_sprite_data_table();
    const bool in_monster_data = module.get_project().is_patch_applied(TOOLS_SIZE_PATCH);
    const bool expanded = module.get_project().is_patch_applied(TOOLS_EXPAND_PATCH);
    auto& md = *module.monster_md;
    {
        // Both packs live until the end of this block, which closes before the corrected table is
        // stored.
        auto monster_pack = module.monster_bin->enter();
        auto attack_pack = module.m_attack_bin->enter();
        for (size_t md_index = 0; md_index < md.size(); ++md_index) {
            auto& entry = md.at(md_index);
            std::vector<lanternox_files::SpriteSizeChange> changes;
            try {
                // A negative grouping value means the entry is not checked. It is skipped without
                // a row.
                const int64_t group = module.grouping_value(entry);
                if (group < 0) continue;
                auto [form1, form2] = module.get_entry_both(static_cast<size_t>(group));
                changes = lanternox_files::check_and_correct_monster_sprite_size(
                    entry, *form1, form2, *monster_pack, *attack_pack, rows, in_monster_data);
            } catch (const std::exception&) {
                // Any std::exception raised while checking this entry skips it. The remaining
                // entries are still checked.
                continue;  // an entry that cannot be checked is left as it is
            }
            // Only entries the checker actually corrected are marked modified and listed, one row
            // each.
            if (changes.empty()) continue;
            module.mark_md_as_modified(md_index);
            auto row = *sprite_checker_tree_store->append();
            row.set_value(CHECKER_LABEL, Glib::ustring(checker_label(md_index, monster_name_for(entry, expanded), entry.gender)));
            row.set_value(CHECKER_MESSAGE, Glib::ustring(sprite_size_changes_text(changes)));
        }
    }
    module.set_pokemon_sprite_data_table(rows);
}

// This check only reports and changes no data. The slot count it compares against comes from the
// entry's unk17 when the sprite sizes live in the monster data, and otherwise from the table row
// of the entry's base index.
void LxMonsterMainPage::on_btn_sprite_checker_body_size_clicked() {
    sprite_checker_tree_store->clear();
    const bool in_monster_data = module.get_project().is_patch_applied(TOOLS_SIZE_PATCH);
    const bool expanded = module.get_project().is_patch_applied(TOOLS_EXPAND_PATCH);
    std::vector<lanternox_files::MonsterSpriteDataEntry> rows;
    // The sprite data table is loaded only when the slot counts come from it.
    if (!in_monster_data) rows = module.get_pokemon_sprite_data_table();
    const auto& md = *module.monster_md;
    auto monster_pack = module.monster_bin->enter();
    auto attack_pack = module.m_attack_bin->enter();
    for (size_t md_index = 0; md_index < md.size(); ++md_index) {
        const auto& entry = md.at(md_index);
        int64_t check_value = 0;
        if (in_monster_data) {
            check_value = entry.unk17;
        } else {
            const size_t base = entry.md_index_base();
            if (base >= rows.size()) continue;  // the table has no row for the entry: nothing to compare
            check_value = rows[base].sprite_tile_slots;
        }
        // The ideal body size is derived from the slot count, and the entry's body size is
        // compared with it. Entries that match produce no row.
        const auto message = body_size_message(entry.body_size, lanternox_files::ideal_body_size(check_value));
        if (!message) continue;
        auto row = *sprite_checker_tree_store->append();
        row.set_value(CHECKER_LABEL, Glib::ustring(checker_label(md_index, monster_name_for(entry, expanded), entry.gender)));
        row.set_value(CHECKER_MESSAGE, Glib::ustring(*message));
    }
}

// --- Bulk export -----------------------------------------------------------------------------------

struct LxMonsterMainPage::ExportRun {
    MonsterModule* module = nullptr;
    std::weak_ptr<LxMonsterMainPage*> page;
    std::filesystem::path folder;
    BulkExportParts parts;
    bool expanded = false;
    size_t num_entities = 0;
    size_t total = 0;
    // next is the md index exported by the following step. total is the denominator of the
    // progress fraction.
    size_t next = 0;
    std::string game_version;
    std::vector<std::string> language_names;  // in the string provider's order
};

double LxMonsterMainPage::export_fraction() const {
    return export_progress->get_fraction();
}

void LxMonsterMainPage::on_btn_export_clicked() {
    // With no main window the dialogs are shown without a parent.
    Gtk::Window* main = main_window_or_null();
    export_dialog_widget->resize(640, 320);
    if (main != nullptr) {
        export_dialog_widget->set_attached_to(*main);
        export_dialog_widget->set_transient_for(*main);
    }
    const int response = export_dialog_widget->run();
    export_dialog_widget->hide();
    // Any response other than Apply, including closing the dialog, ends here with nothing
    // exported.
    if (response != Gtk::RESPONSE_APPLY) return;

    // A switch the builder cannot find counts as off.
    auto on = [this](const char* id) {
        auto* found = builder_get_assert<Gtk::Switch>(builder, id);
        return found != nullptr && found->get_active();
    };
    const BulkExportParts parts{.names = on("export_type_names"),
                                .stats = on("export_type_stats"),
                                .moveset1 = on("export_type_moveset1"),
                                .moveset2 = on("export_type_moveset2"),
                                .portraits = on("export_type_portraits")};

    const auto folder = choose_path({.title = _("Export Pokémon at..."),
                                     .action = ChooseAction::SELECT_FOLDER,
                                     .parent = main,
                                     .accept_label = _("_Save"),
                                     .cancel_label = _("_Cancel")});
    // Cancelling the folder chooser shows a warning and exports nothing.
    if (!folder) {
        LanternoxMessageDialog cancelled(main, Gtk::DIALOG_MODAL, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK,
                                         "Export was canceled.");
        cancelled.set_position(Gtk::WIN_POS_CENTER);
        cancelled.run();
        return;
    }
    export_all(folder->string(), parts);
}

void LxMonsterMainPage::export_all(const std::string& folder, const BulkExportParts& parts) {
    auto& project = module.get_project();
    // The shared state is captured by every scheduled step, so it outlives this call.
    auto run = std::make_shared<ExportRun>();
    run->module = &module;
    run->page = alive;
    run->folder = folder;
    run->parts = parts;
    run->expanded = project.is_patch_applied(TOOLS_EXPAND_PATCH);
    run->num_entities = lanternox_files::FileType::MD.properties().num_entities;
    // Without the expansion only the first num_entities entries are exported, one file per
    // monster. With it, every entry of the monster data is exported.
    run->total = run->expanded ? module.monster_md->size() : run->num_entities;
    run->game_version = project.load_rom_data()->game_version;
    for (const auto& record : strings->get_languages()) run->language_names.push_back(record.name);

    Gtk::Window* main = main_window_or_null();
    if (main != nullptr) {
        progress_dialog_widget->set_attached_to(*main);
        progress_dialog_widget->set_transient_for(*main);
    }
    export_progress->set_fraction(0);
    // The first step is queued before the modal run(). run() blocks until finish() in a step hides
    // the progress dialog, at the end of the list or on an error.
    AsyncTaskDelegator::run_task([run] { export_step(run); });
    progress_dialog_widget->run();
}

void LxMonsterMainPage::export_step(std::shared_ptr<ExportRun> run) {
    // Each step checks that the page still exists before touching it.
    auto page_alive = run->page.lock();
    if (!page_alive) return;  // the page is gone, and the export with it
    LxMonsterMainPage& page = **page_alive;
    auto finish = [&page] {
        if (page.progress_dialog_widget != nullptr) page.progress_dialog_widget->hide();
    };
    auto& md = *run->module->monster_md;
    const size_t position = run->next;
    // Without the list expansion each monster is written once, from its first form.
    if (position >= md.size() || (!run->expanded && position >= run->num_entities)) {
        finish();
        return;
    }
    try {
        const auto& entry = md.at(position);
        MonsterExportData data = run->module->get_export_data(entry);
        std::string main_name;
        // The file name uses the English name if there is one. Otherwise it uses the first
        // language in the provider's order that has a name, and then the first name in the map.
        // With no names at all the file is named like "0025_.xml".
        if (auto english = data.names.find("English"); english != data.names.end()) {
            main_name = english->second.first;
        } else {
            bool found = false;
            for (const auto& language : run->language_names) {
                if (auto named = data.names.find(language); named != data.names.end()) {
                    main_name = named->second.first;
                    found = true;
                    break;
                }
            }
            if (!found && !data.names.empty()) main_name = data.names.begin()->second.first;
        }
        // With the expansion each gender form is its own entry and its own file, so the
        // second-form parts are dropped.
        if (run->expanded) {
            data.md_gender2 = nullptr;
            data.portraits2.reset();
            data.personality2.reset();
            data.idle_anim2.reset();
        }
        // Parts the user switched off are cleared from the data before the XML is built. The names
        // are instead removed from xml_parts, after data.parts() has been taken.
        if (!run->parts.stats) data.stats.reset();
        if (!run->parts.moveset1) data.moveset = nullptr;
        if (!run->parts.moveset2) data.moveset2 = nullptr;
        if (!run->parts.portraits) {
            data.portraits.reset();
            data.portraits2.reset();
        }
        auto xml_parts = data.parts();
        if (!run->parts.names) xml_parts.names = nullptr;
        const pugi::xml_document document = lanternox_files::monster_xml_export(run->game_version, xml_parts);
        // The file name uses the entry's md_index, not the position, though the two coincide for
        // entries taken in order.
        write_export_file(run->folder / bulk_export_file_name(entry.md_index, main_name),
                          lanternox_files::prettify(document.document_element()));
    } catch (...) {
        // The files written so far stay; the progress dialog must not stay open over a dead export.
        finish();
        display_failure(std::current_exception(), _("Error exporting the Pokémon."));
        return;
    }
    run->next = position + 1;
    // The guard avoids dividing by zero, and std::min keeps the fraction at most 1.
    if (run->total > 0) {
        page.export_progress->set_fraction(std::min(1.0, static_cast<double>(run->next) / static_cast<double>(run->total)));
    }
    // Each step exports one entry and then queues the next one as a new task. The chain ends only
    // through the end check or an error.
    AsyncTaskDelegator::run_task([run] { export_step(run); });
}

}  // namespace lanternox::monster
