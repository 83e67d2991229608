/*
 * Builds and drives the editor page for one monster data entry. The constructor runs build() and
 * keeps any failure for create() to throw. build() looks up the template's widgets, fills the
 * fields while loading is set, and appends the "Stats and Moves", "Portraits" and "Sprites" tabs
 * as empty holders that build_tab() fills the first time each is switched to. Two file-scope
 * values outlive every page: the tab last switched to, restored on the next page, and the md index
 * built last, which decides whether the sprite-size warning is shown. The alive pointer lets
 * deferred preview callbacks find out that the page is gone.
 */
#include "lanternox/module/monster/widget/monster_page.h"

#include <fmt/format.h>
#include <glibmm/main.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/dialog.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entrycompletion.h>
#include <gtkmm/infobar.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/treestore.h>

#include <stdexcept>
#include <utility>

#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/core/sprites/widget/lx_sprite.h"
#include "lanternox/module/monster/module.h"
#include "lanternox/module/monster/widget/level_up_page.h"
#include "lanternox/module/portrait/module.h"
#include "lanternox/module/portrait/portrait_provider.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/kao/kao.h"
#include "lanternox_files/md/md_handler.h"

namespace lanternox::monster {

using lanternox_files::_;

namespace {

constexpr const char* PAGE_EXPAND_PATCH = "ExpandPokeList";

// These are shared by every entry page of the run. A last built value of -1 means no page has been
// built yet.
int shared_last_tab = 0;
int64_t shared_last_built = -1;

}  // namespace

// --- Construction --------------------------------------------------------------------------------

LxMonsterMonsterPage* LxMonsterMonsterPage::create(MonsterModule& module, const ItemData& item_data) {
    // The template is loaded once, on the first create(), and is reused by every later page.
    static const LocalePatchedGtkTemplate page_template("widget/monster/monster.ui");
    auto* page = page_template.instantiate<LxMonsterMonsterPage>(module, item_data);
    return built_or_thrown(page, page->construction_error);
}

namespace {
// Looks up the module registered as "portrait". The function throws if that module is missing or
// is of another type.
portrait::PortraitProvider& portrait_provider_of(MonsterModule& module) {
    auto portraits = std::dynamic_pointer_cast<portrait::PortraitModule>(module.get_project().get_module("portrait"));
    if (!portraits) throw lanternox_files::Error("The portrait module is not loaded.");
    return portraits->get_portrait_provider();
}
}  // namespace

// portrait_provider_of() runs in the member initializers, before the try below, so its error
// leaves the constructor instead of going into construction_error.
LxMonsterMonsterPage::LxMonsterMonsterPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder_,
                                           MonsterModule& module_, const ItemData& item_data)
    : Gtk::Box(cobject),
      module(module_),
      item_id(item_data.as_int()),
      entry(module_.get_entry(static_cast<size_t>(item_data.as_int()))),
      builder(builder_),
      strings(module_.get_project().get_string_provider()),
      sprites(module_.get_project().get_sprite_provider()),
      portraits(portrait_provider_of(module_)),
      alive(std::make_shared<LxMonsterMonsterPage*>(this)) {
    // A failing build() is stored for create() to rethrow, and loading is cleared so the flag is
    // not left set.
    try {
        build();
    } catch (...) {
        construction_error = std::current_exception();
        loading = false;
    }
}

void LxMonsterMonsterPage::build() {
    // This is set first because the labels, flag names and name lookups below depend on it.
    expanded = module.get_project().is_patch_applied(PAGE_EXPAND_PATCH);
    main_notebook = builder_get_assert<Gtk::Notebook>(builder, "main_notebook");
    info_warning_stats = builder_get_assert<Gtk::InfoBar>(builder, "info_warning_stats");
    sprite_container = builder_get_assert<Gtk::Box>(builder, "sprite_container");
    draw_portrait = builder_get_assert<Gtk::DrawingArea>(builder, "draw_portrait");
    label_id_name = builder_get_assert<Gtk::Label>(builder, "label_id_name");
    // The template keeps the tabs' contents hidden: a viewport measures a visible child as soon as
    // its scrolled window takes it, and measuring a whole tab before it is filled is wasted.
    for (const char* id : {"box_general", "box_stats", "box_evolution"}) {
        builder_get_assert<Gtk::Box>(builder, id)->show();
    }

    // The names of the items; the previews show the current data.
    build_item_names();
    if (sprites) sprites->reset();
    portraits.reset();

    // Rows, labels, stores, tabs.
    init_language_rows();
    set_id_label_name(name_at(entry.md_index_base()));
    builder_get_assert<Gtk::Label>(builder, "label_base_id")
        ->set_text(expanded ? "See Entity ID" : fmt::format("#{:03}", entry.md_index_base()));
    init_stores();
    init_tabs();
    // One item name model serves all four item completions.
    const auto item_store = module.item_name_store.get(item_names);
    for (const char* id : {"completion_items", "completion_items1", "completion_items2", "completion_items3"}) {
        builder_get_assert<Gtk::EntryCompletion>(builder, id)->set_model(item_store);
    }

    connect_fields();
    connect_help_buttons();
    export_dialog_widget = builder_get_assert<Gtk::Dialog>(builder, "export_dialog");
    export_store = builder_get_assert<Gtk::TreeStore>(builder, "export_dialog_store");
    builder_get_assert<Gtk::CellRendererToggle>(builder, "cr_export_selected")
        ->signal_toggled()
        .connect(sigc::mem_fun(*this, &LxMonsterMonsterPage::on_cr_export_selected_toggled));
    builder_get_assert<Gtk::Button>(builder, "btn_export")->signal_clicked().connect([this] {
        on_btn_export_clicked();
    });
    builder_get_assert<Gtk::Button>(builder, "btn_import")->signal_clicked().connect([this] {
        on_btn_import_clicked();
    });
    draw_portrait->signal_draw().connect(sigc::mem_fun(*this, &LxMonsterMonsterPage::on_draw_portrait_draw));
    // The portrait area is twice the KAO image size because the draw handler scales by 2.
    const int portrait_size = lanternox_files::KAO_IMG_DIM * 2;
    draw_portrait->set_size_request(portrait_size, portrait_size);

    // Filling, then the labels that depend on several fields.
    loading = true;
    fill_fields();
    update_pre_evo_label();
    update_base_form_label();
    update_param_label();
    update_chance_labels();

    // The first four flags have names once the list is expanded.
    if (expanded) {
        const char* names[] = {"Spinda Egg", "Spinda Recruit", "Don't appear in Missions",
                               "Don't appear in Missions during story"};
        for (int i = 0; i < 4; ++i) {
            builder_get_assert<Gtk::Label>(builder, fmt::format("lbl_unk_1_{}", i))->set_text(names[i]);
        }
    }

    // Entity names; the evolution lists.
    build_entity_names();
    init_evolutions();

    // The sprite preview ends the filling.
    rebuild_sprite_preview();
    loading = false;

    // The tab of the entry page shown last.
    switch_page_connection = main_notebook->signal_switch_page().connect(
        sigc::mem_fun(*this, &LxMonsterMonsterPage::on_main_notebook_switch_page));
    // A stored tab number outside this notebook's pages is ignored, and the first tab stays shown.
    if (shared_last_tab >= 0 && shared_last_tab < main_notebook->get_n_pages()) {
        main_notebook->set_current_page(shared_last_tab);
    }

    // The sprite-size check, with its warning for an entry other than the one built last; this
    // entry is then the one built last.
    check_sprite_size(item_id != shared_last_built);
    shared_last_built = item_id;
}

LxMonsterMonsterPage::~LxMonsterMonsterPage() {
    // Removing the pages switches between them; no handler may run on a page being destroyed.
    switch_page_connection.disconnect();
    *alive = nullptr;
    // The export dialog is outside the page's widget tree, so it is destroyed here explicitly.
    safe_destroy(export_dialog_widget);
}

int LxMonsterMonsterPage::last_selected_tab() {
    return shared_last_tab;
}

int64_t LxMonsterMonsterPage::last_built_entry() {
    return shared_last_built;
}

void LxMonsterMonsterPage::reset_shared_state() {
    shared_last_tab = 0;
    shared_last_built = -1;
}

namespace {
// The holder is a managed widget, so the notebook owns it once it is appended.
Gtk::Box* new_tab_holder() {
    auto* holder = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    holder->show();
    return holder;
}
}  // namespace

// The tabs are appended as empty holders and built when first shown: most visits of an entry
// never open them, and building them is most of the page's cost.
void LxMonsterMonsterPage::init_tabs() {
    stats_holder = new_tab_holder();
    stats_tab_number = main_notebook->append_page(*stats_holder, _("Stats and Moves"));
    // Only md indices below num_entities count as base forms. The stats warning appears only for
    // those whose stats are not available.
    const bool base_form = static_cast<uint64_t>(item_id) < lanternox_files::FileType::MD.properties().num_entities;
    gtk_info_bar_set_revealed(info_warning_stats->gobj(),
                              base_form && !LxMonsterLevelUpPage::stats_available_for(module, item_id));
    portrait_holder = new_tab_holder();
    portrait_tab_number = main_notebook->append_page(*portrait_holder, _("Portraits"));
    // sprite_tab_number is still -1 here, so this only appends the "Sprites" tab and removes
    // nothing.
    rebuild_sprite_tab();
}

void LxMonsterMonsterPage::build_tab(int page_number) {
    // Each branch builds its view only while the view is null. Later calls for an already built
    // tab, or for any other page number, do nothing.
    if (page_number == stats_tab_number && !stats_view) {
        auto [stats_widget, stats] = module.get_level_up_view(static_cast<size_t>(item_id));
        stats_view.reset(stats_widget);
        level_up_page = stats;
        stats_holder->pack_start(*stats_view, true, true);
        stats_view->show();
    } else if (page_number == portrait_tab_number && !portrait_view) {
        // The portrait view is built for item_id.
        portrait_view = module.get_portrait_view(item_id);
        portrait_holder->pack_start(*portrait_view, true, true);
        portrait_view->show();
    } else if (page_number == sprite_tab_number && !sprite_view) {
        // The sprite view is built from the entry's sprite index and its md index.
        sprite_view = module.get_sprite_view(entry.sprite_index, static_cast<size_t>(item_id));
        sprite_holder->pack_start(*sprite_view, true, true);
        sprite_view->show();
    }
}

LxMonsterLevelUpPage* LxMonsterMonsterPage::stats_page() {
    build_tab(stats_tab_number);
    return level_up_page;
}

// Replaces the sprite tab with a fresh holder appended at the end, so its page number can change.
// The tab is rebuilt at once only if it had already been built.
void LxMonsterMonsterPage::rebuild_sprite_tab() {
    const bool was_built = sprite_view != nullptr;
    sprite_view.reset();
    if (sprite_tab_number >= 0) main_notebook->remove_page(sprite_tab_number);
    sprite_holder = new_tab_holder();
    sprite_tab_number = main_notebook->append_page(*sprite_holder, _("Sprites"));
    if (was_built) build_tab(sprite_tab_number);
}

// --- Previews ------------------------------------------------------------------------------------

void LxMonsterMonsterPage::rebuild_sprite_preview() {
    // The old preview is taken out of its container before it is destroyed.
    if (sprite_preview) sprite_container->remove(*sprite_preview);
    sprite_preview.reset();
    LxSpriteData data;
    // An entity id above 0, with a sprite provider present, loads the real sprite through the
    // provider's callback. Every other case shows the provider's error sprite without a callback.
    if (entry.entid > 0 && sprites) {
        // The provider and md index are captured by value, so the loader does not refer to the
        // page.
        data.load_fn = [provider = sprites, md_index = static_cast<int>(item_id)](const AfterLoadCb& after_load) {
            return provider->get_monster(md_index, 0, after_load);
        };
        data.passed_fn_supports_callback = true;
    } else {
        data.load_fn = [provider = sprites](const AfterLoadCb&) { return provider->get_error(); };
        data.passed_fn_supports_callback = false;
    }
    sprite_preview.reset(LxSprite::create(std::move(data)));
    sprite_container->pack_start(*sprite_preview, false, false);
    sprite_preview->show();
}

bool LxMonsterMonsterPage::on_draw_portrait_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    const int size = lanternox_files::KAO_IMG_DIM * 2;
    int width = 0, height = 0;
    draw_portrait->get_size_request(width, height);
    // The size request is restored if something has changed it.
    if (width != size || height != size) draw_portrait->set_size_request(size, size);
    std::weak_ptr<LxMonsterMonsterPage*> weak = alive;
    // When the portrait finishes loading, a redraw is queued at idle time, and only if the page
    // still exists.
    auto after_load = [weak] {
        Glib::signal_idle().connect_once([weak] {
            auto page = weak.lock();
            if (page && *page) (*page)->draw_portrait->queue_draw();
        });
    };
    // Md index 0 has no portrait index.
    auto surface = item_id >= 1 ? portraits.get(item_id - 1, 0, after_load, true) : portraits.get_error();
    // With no surface nothing is drawn, but the draw is still reported as handled.
    if (!surface) return true;
    context->scale(2, 2);
    context->set_source(surface, 0, 0);
    // Nearest-neighbour filtering keeps the pixels sharp at the 2× scale.
    cairo_pattern_set_filter(cairo_get_source(context->cobj()), CAIRO_FILTER_NEAREST);
    context->paint();
    return true;
}

// --- Handlers --------------------------------------------------------------------------------------

void LxMonsterMonsterPage::on_main_notebook_switch_page(Gtk::Widget*, guint page_number) {
    // The tab is remembered for the next page and built if needed. The stats chart is drawn once,
    // on the first switch after a stats page exists, while chart_pending is set.
    shared_last_tab = static_cast<int>(page_number);
    build_tab(static_cast<int>(page_number));
    if (chart_pending && level_up_page != nullptr) {
        chart_pending = false;
        level_up_page->render_graph();
    }
}

}  // namespace lanternox::monster
