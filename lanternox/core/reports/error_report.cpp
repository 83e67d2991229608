/*
 * Turns a captured failure into readable text and into report files. describe rethrows an
 * exception_ptr to split one failure into its type, message, recorded stack and wrapped cause.
 * format_traceback follows that cause chain link by link, and can shorten each stack through
 * brief_trace and brief_frame. error_report_text puts a version heading on top, write_error_report
 * stores the result in a temporary file, and show_error_web opens that file and falls back to a
 * dialog when it cannot.
 */
#include "lanternox/core/reports/error_report.h"

#include <cxxabi.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <typeinfo>

#include <spdlog/spdlog.h>

#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/settings/version.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox {

using lanternox_files::_;

namespace {

// Causes nest only as deep as code wraps them; the cap guards against a chain that never ends.
constexpr int MAX_CAUSES = 16;
// Frames kept per stack in brief mode; the remaining ones are only counted, in a single "... N
// more" line.
constexpr size_t BRIEF_FRAMES = 8;

// Only valid inside a catch block.
std::string current_type_name() {
    // The ABI reports the type of the exception now being handled, or null when there is none,
    // which gives the fixed fallback text.
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (type == nullptr) return "unknown exception";
    std::string name = lanternox_files::type_name(*type);
    // std::throw_with_nested throws a library type wrapping the one the code named.
    constexpr std::string_view NESTED = "std::_Nested_exception<";
    // Both ends are checked before cutting, so the substr lengths cannot underflow;
    // "std::_Nested_exception<X>" becomes "X".
    if (name.starts_with(NESTED) && name.ends_with('>'))
        name = name.substr(NESTED.size(), name.size() - NESTED.size() - 1);
    return name;
}

// The pieces describe takes from one failure; cause is the next link of the chain, and null ends
// it.
struct FailureParts {
    std::string type;
    std::string message;
    std::string trace;
    std::exception_ptr cause;
};

std::exception_ptr nested_cause(const std::exception& error) {
    // Only exceptions that derive from std::nested_exception, as std::throw_with_nested makes
    // them, carry a cause; every other failure ends the chain here.
    auto* nested = dynamic_cast<const std::nested_exception*>(&error);
    return nested ? nested->nested_ptr() : nullptr;
}

FailureParts describe(std::exception_ptr failure) {
    FailureParts parts;
    try {
        // Rethrowing is the only way to inspect an exception_ptr, and a null one must never reach
        // this call; both callers check for null first. The first matching clause wins, so a
        // narrower type must stay above a broader one, and current_type_name is only valid while a
        // handler is active.
        std::rethrow_exception(failure);
    } catch (const lanternox_files::UserMarkedError& error) {
        // A marked error shows its kind in brackets after the type, and its cause is original()
        // rather than a nested exception.
        parts = {current_type_name() + " [" + error.kind() + "]", error.what(), error.backtrace(), error.original()};
    } catch (const lxbase::Error& error) {
        parts = {current_type_name(), error.what(), error.backtrace(), nested_cause(error)};
    } catch (const std::exception& error) {
        parts = {current_type_name(), error.what(), {}, nested_cause(error)};
    } catch (const Glib::Exception& error) {
        // Glib exceptions and unknown throws carry no stack and no cause; an unknown throw has no
        // message either.
        parts = {current_type_name(), error.what(), {}, nullptr};
    } catch (...) {
        parts = {current_type_name(), {}, {}, nullptr};
    }
    return parts;
}

// "  at /usr/bin/lanternox(lanternox::Page::on_edit(int)+0x1f) [0x55d0c]" becomes
// "  at lanternox::Page::on_edit(int)+0x1f"; a frame without symbol keeps the binary's name.
std::string brief_frame(const std::string& frame) {
    // The first '(' and the last ')' are used, so the parentheses of a signature such as
    // on_edit(int) stay inside the kept part.
    auto open = frame.find('(');
    auto close = frame.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close <= open) return frame;
    std::string binary = frame.substr(0, open);
    std::string inside = frame.substr(open + 1, close - open - 1);
    // Text that starts with '+' is an offset without a symbol: "/usr/bin/lanternox(+0x1f) [..]"
    // gives "  at lanternox+0x1f".
    if (!inside.empty() && inside.front() == '+') {
        auto slash = binary.rfind('/');
        return "  at " + binary.substr(slash == std::string::npos ? 5 : slash + 1) + inside;
    }
    return "  at " + inside;
}

std::string brief_trace(const std::string& trace) {
    std::string out;
    size_t shown = 0, skipped = 0, start = 0;
    // A last line without a newline still counts as a frame; 11 frames give 8 shortened lines and
    // "  ... 3 more", and an empty trace gives an empty string.
    while (start < trace.size()) {
        auto end = trace.find('\n', start);
        if (end == std::string::npos) end = trace.size();
        if (shown < BRIEF_FRAMES) {
            out += brief_frame(trace.substr(start, end - start)) + '\n';
            ++shown;
        } else {
            ++skipped;
        }
        start = end + 1;
    }
    if (skipped > 0) out += "  ... " + std::to_string(skipped) + " more\n";
    return out;
}

}  // namespace

std::string exception_type_name(std::exception_ptr exc_info) {
    // Empty for a null pointer; otherwise the same name that format_traceback prints first.
    return exc_info ? describe(exc_info).type : std::string();
}

std::string format_traceback(std::exception_ptr exc_info, bool brief) {
    std::string text;
    std::exception_ptr current = exc_info;
    // Depth runs from 0 through MAX_CAUSES, so at most 17 failures are printed: the outer one and
    // 16 causes. A null start gives empty text.
    for (int depth = 0; current && depth <= MAX_CAUSES; ++depth) {
        FailureParts parts = describe(current);
        if (depth > 0) text += "\nCaused by:\n";
        text += parts.type;
        if (!parts.message.empty()) text += ": " + parts.message;
        text += '\n';
        text += brief ? brief_trace(parts.trace) : parts.trace;
        current = parts.cause;
    }
    return text;
}

std::string error_report_text(std::exception_ptr exc_info) {
    return "Lanternox " + version() + " Error Report\n\n" + format_traceback(exc_info);
}

std::filesystem::path write_error_report(std::exception_ptr exc_info) {
    // The text is built before the file is created, so a failure while formatting leaves no file
    // behind.
    std::string text = error_report_text(exc_info);
    gchar* name_used = nullptr;
    GError* error = nullptr;
    // g_file_open_tmp creates the file exclusively, readable by its owner only.
    int fd = g_file_open_tmp("lanternox-error-XXXXXX.txt", &name_used, &error);
    // Glib::Error::throw_exception raises the GError as the matching Glib exception.
    if (fd < 0) Glib::Error::throw_exception(error);
    std::filesystem::path path(name_used);
    g_free(name_used);
    // Once fdopen succeeds, the FILE owns the descriptor and only fclose may close it; on failure
    // it is still ours and is closed directly.
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
        throw std::system_error(errno, std::generic_category(), "Cannot write " + path.string());
    }
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose runs even after a short write, so the descriptor is always released; a partial file
    // stays on disk when either step fails.
    if (std::fclose(file) != 0 || !written) {
        throw std::system_error(errno, std::generic_category(), "Cannot write " + path.string());
    }
    return path;
}

void show_error_web(std::exception_ptr exc_info) {
    // Every failure, from writing the file or from opening the viewer, is caught here, logged with
    // its own traceback, and then reported in a modal dialog, so nothing propagates to the caller.
    try {
        std::string uri = Glib::filename_to_uri(write_error_report(exc_info).string());
        GError* error = nullptr;
        if (!gtk_show_uri_on_window(nullptr, uri.c_str(), GDK_CURRENT_TIME, &error)) {
            Glib::Error::throw_exception(error);
        }
    } catch (...) {
        get_logger("lanternox.core.error_report")
            ->error("Failed showing the error details\n{}", format_traceback(std::current_exception()));
        LanternoxMessageDialog dialog(nullptr, Gtk::DIALOG_DESTROY_WITH_PARENT, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK,
                                      _("Trying to display the error failed. Wow!"),
                                      {.text_selectable = true, .title = ":("});
        // run blocks until the user closes the dialog.
        dialog.run();
    }
}

}  // namespace lanternox
