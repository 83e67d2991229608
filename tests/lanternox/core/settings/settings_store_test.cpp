#include "lanternox/core/settings/settings_store.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "lanternox/core/logging/logger.h"
#include "lanternox_files/core/errors.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;
using Store = LanternoxSettingsStore;
using lanternox_files::ImplementationType;

// Points the shared configuration folder at a fresh temporary folder for each test.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("LANTERNOX_CONFIG_DIR");
        if (old != nullptr) previous_dir = old;
        gchar* made = g_dir_make_tmp("lx-settings-XXXXXX", nullptr);
        ASSERT_NE(made, nullptr);
        dir = made;
        g_free(made);
        setenv("LANTERNOX_CONFIG_DIR", dir.c_str(), 1);
    }
    void TearDown() override {
        if (previous_dir) {
            setenv("LANTERNOX_CONFIG_DIR", previous_dir->c_str(), 1);
        } else {
            unsetenv("LANTERNOX_CONFIG_DIR");
        }
        fs::remove_all(dir);
    }
    fs::path config() const { return dir / "config.ini"; }
    void write_config(const std::string& text) const { std::ofstream(config(), std::ios::binary) << text; }
    std::string read_config() const {
        std::ifstream in(config(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> folder_entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path dir;
    std::optional<std::string> previous_dir;
};

// Collects what the settings store logs while it lives.
class LogCapture {
public:
    LogCapture() : logger(get_logger("lanternox.core.settings_store")) {
        sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(text);
        logger->sinks().push_back(sink);
    }
    ~LogCapture() { std::erase(logger->sinks(), sink); }
    std::string str() const { return text.str(); }

private:
    std::ostringstream text;
    std::shared_ptr<spdlog::logger> logger;
    std::shared_ptr<spdlog::sinks::sink> sink;
};

std::string show(bool value) {
    return value ? "true" : "false";
}
std::string show(const std::optional<std::pair<int, int>>& value) {
    return value ? std::to_string(value->first) + "," + std::to_string(value->second) : "none";
}
std::string show(const std::vector<std::string>& values) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) out += (i ? "|'" : "'") + values[i] + "'";
    return out + "]";
}
std::string show(const std::optional<std::string>& value) {
    return value ? "'" + *value + "'" : "none";
}
std::string show(ImplementationType type) {
    return type == ImplementationType::NATIVE ? "native" : "portable";
}

struct ReadCase {
    const char* name;
    const char* file;  // nullptr: no config.ini at all
    std::function<std::string(const Store&)> read;
    std::string expected;
};
// Parameters show as their case name, in test names and failure messages alike.
void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

auto recent = [](const Store& s) { return show(s.get_recent_files()); };
auto size = [](const Store& s) { return show(s.get_window_size()); };
auto position = [](const Store& s) { return show(s.get_window_position()); };
auto maximized = [](const Store& s) { return show(s.get_window_maximized()); };
auto assistant = [](const Store& s) { return show(s.get_assistant_shown()); };
auto theme = [](const Store& s) { return show(s.get_gtk_theme()); };
auto theme_or_arc = [](const Store& s) { return show(s.get_gtk_theme("Arc-Dark")); };
auto locale = [](const Store& s) { return "'" + s.get_locale() + "'"; };
auto implementation = [](const Store& s) { return show(s.get_implementation_type()); };
auto sentry = [](const Store& s) { return show(s.get_allow_sentry()) + "/" + show(s.is_allow_sentry_set()); };
auto csd = [](const Store& s) { return show(s.csd_enabled()); };
auto plugins = [](const Store& s) { return show(s.get_approved_plugins()); };
auto symbols = [](const Store& s) { return show(s.get_show_symbols_screen_warning()); };
auto discord = [](const Store& s) { return show(s.get_integration_discord_enabled()); };

const ReadCase READ_CASES[] = {
    // Every getter without a file.
    {"recent_absent", nullptr, recent, "[]"},
    {"size_absent", nullptr, size, "none"},
    {"position_absent", nullptr, position, "none"},
    {"maximized_absent", nullptr, maximized, "false"},
    {"assistant_absent", nullptr, assistant, "false"},
    {"theme_absent", nullptr, theme, "none"},
    {"theme_absent_caller_default", nullptr, theme_or_arc, "'Arc-Dark'"},
    {"locale_absent", nullptr, locale, "''"},
    {"implementation_absent", nullptr, implementation, "native"},
    {"sentry_absent", nullptr, sentry, "false/false"},
    {"csd_absent", nullptr, csd, "true"},
    {"plugins_absent", nullptr, plugins, "[]"},
    {"symbols_absent", nullptr, symbols, "true"},
    {"discord_absent", nullptr, discord, "true"},

    // Valid values.
    {"recent_all",
     "[Recent]\nfile1 = /a.nds\nfile2 = /b.nds\nfile3 = /c.nds\nfile4 = /d.nds\nfile5 = /e.nds\nfile6 = /f.nds\n",
     recent, "['/a.nds'|'/b.nds'|'/c.nds'|'/d.nds'|'/e.nds']"},
    {"recent_gap", "[Recent]\nfile3 = /c.nds\nfile1 = /a.nds\n", recent, "['/a.nds'|'/c.nds']"},
    {"recent_path_with_specials", "[Recent]\nfile1 = /roms/100% = done; #1.nds\n", recent,
     "['/roms/100% = done; #1.nds']"},
    {"size", "[Window]\nwidth = 1280\nheight = 720\n", size, "1280,720"},
    {"size_keys_any_case", "[Window]\nWidth = 1280\nHEIGHT=720\n", size, "1280,720"},
    {"position_negative", "[Window]\npos_x = -1920\npos_y = 0\n", position, "-1920,0"},
    {"maximized_exact", "[Window]\nis_max = True\n", maximized, "true"},
    {"assistant_shown", "[General]\nassistant_shown = 1\n", assistant, "true"},
    {"theme_set", "[General]\ngtk_theme = Adwaita\n", theme_or_arc, "'Adwaita'"},
    {"locale_set", "[General]\nlocale = fr_FR.UTF-8\n", locale, "'fr_FR.UTF-8'"},
    {"implementation_native", "[General]\nuse_native_file_handlers = 1\n", implementation, "native"},
    {"sentry_allowed", "[General]\nsend_error_reports = 1\n", sentry, "true/true"},
    {"sentry_refused", "[General]\nsend_error_reports = 0\n", sentry, "false/true"},
    {"csd_off", "[General]\nenable_csd = 0\n", csd, "false"},
    {"plugins", "[General]\napproved_plugins = a.zip,b.zip\n", plugins, "['a.zip'|'b.zip']"},
    {"symbols_off", "[General]\nsymbols_warning = 0\n", symbols, "false"},
    {"discord_off", "[Discord]\nenabled = 0\n", discord, "false"},
    {"colon_delimiter_and_comments", "# comment\n; other\n\n[Discord]\n  enabled: 0  \n", discord, "false"},

    // Odd values.
    {"maximized_lower_case", "[Window]\nis_max = true\n", maximized, "false"},
    {"maximized_number", "[Window]\nis_max = 1\n", maximized, "false"},
    {"size_needs_both_keys", "[Window]\nwidth = 1280\n", size, "none"},
    {"size_not_a_number", "[Window]\nwidth = wide\nheight = 720\n", size, "none"},
    {"size_out_of_range", "[Window]\nwidth = 99999999999\nheight = 720\n", size, "none"},
    {"assistant_two", "[General]\nassistant_shown = 2\n", assistant, "true"},
    {"assistant_not_a_number", "[General]\nassistant_shown = yes\n", assistant, "false"},
    {"implementation_zero", "[General]\nuse_native_file_handlers = 0\n", implementation, "portable"},
    {"implementation_negative", "[General]\nuse_native_file_handlers = -1\n", implementation, "portable"},
    {"implementation_two", "[General]\nuse_native_file_handlers = 2\n", implementation, "native"},
    {"implementation_huge", "[General]\nuse_native_file_handlers = 99999999999999999999999\n", implementation,
     "native"},
    {"implementation_not_a_number", "[General]\nuse_native_file_handlers = no\n", implementation, "native"},
    {"sentry_not_a_number", "[General]\nsend_error_reports = yes\n", sentry, "false/true"},
    {"csd_not_a_number", "[General]\nenable_csd = abc\n", csd, "true"},
    {"csd_negative", "[General]\nenable_csd = -1\n", csd, "true"},
    {"plugins_empty_value", "[General]\napproved_plugins =\n", plugins, "['']"},
    {"plugins_empty_names", "[General]\napproved_plugins = a.zip,,b.zip,\n", plugins, "['a.zip'|''|'b.zip'|'']"},
    {"discord_section_case_matters", "[discord]\nenabled = 0\n", discord, "true"},
    {"key_in_wrong_section", "[Window]\nlocale = de\n", locale, "''"},
};

class SettingsStoreReadTest : public SettingsStoreTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsStoreReadTest, ReadsValueFromFile) {
    const ReadCase& c = GetParam();
    if (c.file != nullptr) write_config(c.file);
    Store store;
    EXPECT_EQ(c.read(store), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, SettingsStoreReadTest, ::testing::ValuesIn(READ_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(SettingsStoreTest, NothingIsWrittenUntilASetterRuns) {
    fs::remove_all(dir);
    {
        Store store;
        EXPECT_TRUE(fs::is_directory(dir)) << "the store makes the configuration folder";
        (void)store.get_recent_files();
        (void)store.get_window_size();
        (void)store.get_window_maximized();
        (void)store.get_allow_sentry();
        (void)store.csd_enabled();
        (void)store.get_approved_plugins();
        (void)store.get_implementation_type();
        EXPECT_FALSE(fs::exists(config()));
        store.set_assistant_shown(true);
    }
    EXPECT_EQ(read_config(), "[General]\nassistant_shown = 1\n\n");
    // A new file is the user's alone, and its write left nothing else behind.
    EXPECT_EQ(fs::status(config()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"config.ini"});
}

struct WriteCase {
    const char* name;
    std::function<void(Store&)> write;
    const char* written;  // the file after the write, starting without a file
    std::function<std::string(const Store&)> read;
    std::string read_back;
};
// Parameters show as their case name, in test names and failure messages alike.
void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.name;
}

const WriteCase WRITE_CASES[] = {
    {"recent",
     [](Store& s) {
         s.set_recent_files({"/a.nds", "/b.nds"});
     },
     "[Recent]\nfile1 = /a.nds\nfile2 = /b.nds\n\n", recent, "['/a.nds'|'/b.nds']"},
    {"recent_keeps_first_five",
     [](Store& s) {
         s.set_recent_files({"/1", "/2", "/3", "/4", "/5", "/6"});
     },
     "[Recent]\nfile1 = /1\nfile2 = /2\nfile3 = /3\nfile4 = /4\nfile5 = /5\n\n", recent, "['/1'|'/2'|'/3'|'/4'|'/5']"},
    {"size",
     [](Store& s) {
         s.set_window_size({800, 600});
     },
     "[Window]\nwidth = 800\nheight = 600\n\n", size, "800,600"},
    {"position",
     [](Store& s) {
         s.set_window_position({-5, 7});
     },
     "[Window]\npos_x = -5\npos_y = 7\n\n", position, "-5,7"},
    {"maximized", [](Store& s) { s.set_window_maximized(true); }, "[Window]\nis_max = True\n\n", maximized, "true"},
    {"not_maximized", [](Store& s) { s.set_window_maximized(false); }, "[Window]\nis_max = False\n\n", maximized,
     "false"},
    {"theme", [](Store& s) { s.set_gtk_theme("Adwaita"); }, "[General]\ngtk_theme = Adwaita\n\n", theme, "'Adwaita'"},
    {"locale_detect", [](Store& s) { s.set_locale(""); }, "[General]\nlocale = \n\n", locale, "''"},
    {"portable", [](Store& s) { s.set_implementation_type(ImplementationType::PORTABLE); },
     "[General]\nuse_native_file_handlers = 0\n\n", implementation, "portable"},
    {"native", [](Store& s) { s.set_implementation_type(ImplementationType::NATIVE); },
     "[General]\nuse_native_file_handlers = 1\n\n", implementation, "native"},
    {"sentry_off", [](Store& s) { s.set_allow_sentry(false); }, "[General]\nsend_error_reports = 0\n\n", sentry,
     "false/true"},
    {"csd_off", [](Store& s) { s.set_csd_enabled(false); }, "[General]\nenable_csd = 0\n\n", csd, "false"},
    {"plugins",
     [](Store& s) {
         s.set_approved_plugins({"b.zip", "a.zip"});
     },
     "[General]\napproved_plugins = b.zip,a.zip\n\n", plugins, "['b.zip'|'a.zip']"},
    {"no_plugins", [](Store& s) { s.set_approved_plugins({}); }, "[General]\napproved_plugins = \n\n", plugins, "['']"},
    {"symbols_off", [](Store& s) { s.set_show_symbols_screen_warning(false); }, "[General]\nsymbols_warning = 0\n\n",
     symbols, "false"},
    {"discord_off", [](Store& s) { s.set_integration_discord_enabled(false); }, "[Discord]\nenabled = 0\n\n", discord,
     "false"},
};

class SettingsStoreWriteTest : public SettingsStoreTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(SettingsStoreWriteTest, WritesAndReadsBack) {
    const WriteCase& c = GetParam();
    {
        Store store;
        c.write(store);
        EXPECT_EQ(c.read(store), c.read_back) << "in memory";
    }
    if (c.written == nullptr) {
        EXPECT_FALSE(fs::exists(config()));
    } else {
        EXPECT_EQ(read_config(), c.written);
    }
    Store reread;
    EXPECT_EQ(c.read(reread), c.read_back) << "after reading the file again";
}

INSTANTIATE_TEST_SUITE_P(Keys, SettingsStoreWriteTest, ::testing::ValuesIn(WRITE_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(SettingsStoreTest, RewritesInReadOrderAndKeepsUnknownEntries) {
    // async_configuration stands for the keys the program keeps without reading them.
    write_config(
        "# hand-edited\n[Window]\nwidth=1\nheight=2\n[Custom]\nOther Key = x = y\n[General]\n"
        "async_configuration = thread_based\nlocale = de\n");
    {
        Store store;
        store.set_locale("fr");
        store.set_window_size({3, 4});
        store.set_integration_discord_enabled(true);
    }
    EXPECT_EQ(read_config(),
              "[Window]\nwidth = 3\nheight = 4\n\n[Custom]\nother key = x = y\n\n"
              "[General]\nasync_configuration = thread_based\nlocale = fr\n\n"
              "[Discord]\nenabled = 1\n\n");
}

TEST_F(SettingsStoreTest, ShorterRecentListKeepsLaterKeys) {
    write_config("[Recent]\nfile1 = /1\nfile2 = /2\nfile3 = /3\n");
    Store store;
    store.set_recent_files({"/new"});
    EXPECT_EQ(store.get_recent_files(), (std::vector<std::string>{"/new", "/2", "/3"}));
}

TEST_F(SettingsStoreTest, StoresOfOneFileShareTheirValues) {
    Store first;
    Store second;
    first.set_locale("de");
    EXPECT_EQ(second.get_locale(), "de");
    second.set_csd_enabled(false);
    EXPECT_FALSE(first.csd_enabled());
    // The second store's write must not lose the first store's change.
    EXPECT_EQ(read_config(), "[General]\nlocale = de\nenable_csd = 0\n\n");
}

TEST_F(SettingsStoreTest, ReadsTheFileAgainOnceNoStoreIsLeft) {
    { Store(); }
    write_config("[General]\nlocale = ja\n");
    Store store;
    EXPECT_EQ(store.get_locale(), "ja");
    write_config("[General]\nlocale = es\n");
    EXPECT_EQ(Store().get_locale(), "ja") << "a store alive keeps the table it read";
}

TEST_F(SettingsStoreTest, LineBreaksAreRefusedAndNothingChanges) {
    Store store;
    store.set_recent_files({"/old.nds"});
    std::string before = read_config();
    EXPECT_THROW(store.set_gtk_theme("Dark\nlocale = xx"), lanternox_files::UserValueError);
    EXPECT_THROW(store.set_recent_files({"/fine.nds", "/bad\r.nds"}), lanternox_files::UserValueError);
    EXPECT_THROW(store.set_approved_plugins({"a.zip", "b\n.zip"}), lanternox_files::UserValueError);
    EXPECT_EQ(store.get_recent_files(), std::vector<std::string>{"/old.nds"});
    EXPECT_EQ(store.get_gtk_theme(), std::nullopt);
    EXPECT_EQ(read_config(), before);
}

TEST_F(SettingsStoreTest, UserIdIsMadeOnceAndKept) {
    std::string id;
    {
        Store store;
        id = store.getset_sentry_user_id();
        EXPECT_TRUE(
            std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
            << id;
        EXPECT_EQ(store.getset_sentry_user_id(), id);
        EXPECT_EQ(Store().getset_sentry_user_id(), id);
    }
    EXPECT_EQ(read_config(), "[General]\nerror_reports_user_id = " + id + "\n\n");
    Store reread;
    EXPECT_EQ(reread.getset_sentry_user_id(), id);
    fs::remove(config());
    EXPECT_EQ(reread.getset_sentry_user_id(), id) << "kept in memory";
}

struct BadFileCase {
    const char* name;
    std::string file;
    std::string locale_after;  // what the entries read before the fault give
};
// Parameters show as their case name, in test names and failure messages alike.
void PrintTo(const BadFileCase& c, std::ostream* out) {
    *out << c.name;
}

const BadFileCase BAD_FILES[] = {
    {"entry_before_section", "locale = de\n[General]\nlocale = fr\n", ""},
    {"line_without_value", "[General]\nlocale = de\njust words\nenable_csd = 0\n", "de"},
    {"duplicate_key", "[General]\nlocale = de\nLOCALE = fr\n", "de"},
    {"duplicate_section", "[General]\nlocale = de\n[General]\nlocale = fr\n", "de"},
    {"empty_key", "[General]\n= x\n", ""},
    {"unclosed_section", "[General]\nlocale = de\n[Window\nenable_csd = 0\n", "de"},
    {"not_utf8", "[General]\nlocale = \xff\xfe\n", ""},
};

class SettingsStoreBadFileTest : public SettingsStoreTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(SettingsStoreBadFileTest, LogsAndFallsBackToDefaults) {
    write_config(GetParam().file);
    LogCapture log;
    Store store;
    EXPECT_NE(log.str().find("Error reading config, falling back to default."), std::string::npos) << log.str();
    EXPECT_EQ(store.get_locale(), GetParam().locale_after);
    EXPECT_TRUE(store.csd_enabled()) << "entries after the fault are not read";
    store.set_assistant_shown(true);  // the store still works and writes what it holds
    EXPECT_TRUE(Store().get_assistant_shown());
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsStoreBadFileTest, ::testing::ValuesIn(BAD_FILES),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(SettingsStoreTest, ByteOrderMarkIsNoFault) {
    write_config("\xEF\xBB\xBF[General]\nlocale = pt_BR\n");
    LogCapture log;
    Store store;
    EXPECT_EQ(store.get_locale(), "pt_BR");
    EXPECT_EQ(log.str(), "");
}

// A write that cannot replace the file fails loudly and leaves no temporary file behind.
TEST_F(SettingsStoreTest, FailedWriteThrowsAndLeavesNoTemporaryFile) {
    fs::create_directory(config());  // rename over a folder fails
    fs::create_directory(config() / "keep");
    LogCapture log;
    Store store;
    EXPECT_THROW(store.set_locale("de"), std::filesystem::filesystem_error);
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"config.ini"});
    EXPECT_TRUE(fs::is_directory(config() / "keep"));
}

}  // namespace
}  // namespace lanternox
