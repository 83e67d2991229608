// The sprite repository browser with a repository of 600 monsters and 1,800 forms, served from
// the loopback interface. The main-loop part of a list load (filling the list from the loaded
// rows, and the idle work that follows); goal 50 ms. One search keystroke over the full list;
// goal 5 ms. Needs a display (run it under xvfb-run).
#include <benchmark/benchmark.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/treeview.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench_demo_project.h"
#include "lanternox/module/spritecollab/module.h"
#include "lanternox/module/spritecollab/widget/browser_page.h"
#include "support/main_loop_marks.h"
#include "support/spritecollab_canned_server.h"

namespace {

using lanternox::spritecollab::LxSpritecollabBrowserPage;

constexpr int MONSTERS = 600;

// Builds 600 monsters with three forms each, 1,800 in all; the name takes the syllable of the last
// digit, then that of the tens digit, is capitalised and gets the id, so id 23 gives "fox" +
// "pebble" and then "Foxpebble23". Form "0001" is listed before "0000".
std::vector<lxtest::spritecollab::CannedMonster> repository() {
    const char* syllables[] = {"spark", "leaf", "pebble", "fox", "mouse", "wing", "fin", "ember", "frost", "moss"};
    std::vector<lxtest::spritecollab::CannedMonster> monsters;
    for (int id = 1; id <= MONSTERS; ++id) {
        std::string name = syllables[id % 10];
        name += syllables[(id / 10) % 10];
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
        name += std::to_string(id);
        monsters.push_back({id, name,
                            {{.path = "0001", .full_name = name + " Odd"},
                             {.path = "0000", .full_name = name},
                             {.path = "0002", .full_name = name + " Shiny"}}});
    }
    return monsters;
}

struct Browser : lxbench::DemoProject {
    // The small demo project is enough here; only the sprite repository module and its browser
    // page are used.
    Browser() : DemoProject("lanternox-spritecollab-bench-XXXXXX", {.small = true}), server(repository()) {
        auto module = std::dynamic_pointer_cast<lanternox::spritecollab::SpritecollabModule>(
            project->get_module("spritecollab"));
        if (!module) throw std::runtime_error("no sprite repository module");
        // Points the page at the loopback server before the browser opens, so the first list load
        // comes from the canned repository.
        LxSpritecollabBrowserPage::set_initial_addresses(server.url(), std::nullopt);
        module->show_spritecollab_browser();
        page = LxSpritecollabBrowserPage::instance_or_null();
        // Pumps the main loop, at most 2000 times, until the page stops disabling switching, which
        // is taken as the list having loaded.
        for (int i = 0; i < 2000 && page->switching_disabled(); ++i) g_main_context_iteration(nullptr, TRUE);
        if (page->switching_disabled()) throw std::runtime_error("the list did not load");
        // Keeps the loaded rows so BM_ListFill can refill the list without asking the server
        // again.
        for (const auto& row : page->store()->children()) {
            monsters.emplace_back(row.get_value(page->columns().id), row.get_value(page->columns().name));
            forms.push_back(row.get_value(page->columns().forms));
        }
        // Runs the idle work left by the first load, so it does not land in the first timed pass.
        lxtest::drain_main_loop();
    }

    lxtest::spritecollab::CannedSpriteServer server;
    LxSpritecollabBrowserPage* page = nullptr;
    std::vector<std::pair<int, std::string>> monsters;
    std::vector<std::shared_ptr<std::vector<std::string>>> forms;
};

Browser* browser(benchmark::State& state) {
    // Built once and shared by both benchmarks; when construction throws, the pointer stays null
    // and the next benchmark tries again.
    static Browser* instance = nullptr;
    try {
        if (instance == nullptr) instance = new Browser();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return nullptr;
    }
    return instance;
}

void BM_ListFill(benchmark::State& state) {
    Browser* b = browser(state);
    if (b == nullptr) return;
    for (auto _ : state) {
        // Clearing the store and copying the rows stay outside the timing; copies are needed
        // because fill_list takes the vectors by move.
        state.PauseTiming();
        b->page->store()->clear();
        lxtest::drain_main_loop();
        auto monsters = b->monsters;
        auto forms = b->forms;
        state.ResumeTiming();
        b->page->fill_list(std::move(monsters), std::move(forms));
        // Draining is timed on purpose, so the idle work the fill schedules counts toward the 50
        // ms goal.
        lxtest::drain_main_loop();
    }
    state.counters["rows"] = static_cast<double>(b->page->store()->children().size());
}
BENCHMARK(BM_ListFill)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State& state) {
    Browser* b = browser(state);
    if (b == nullptr) return;
    bool longer = false;
    for (auto _ : state) {
        // Typing and deleting one letter in turn: "spark" narrows, "spar" widens.
        b->page->search().set_text(longer ? "spark" : "spar");
        longer = !longer;
        // Calls the search handler directly and drains the loop, so each pass times one narrowing
        // or widening search.
        b->page->on_sc_search_search_changed();
        lxtest::drain_main_loop();
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
