/*
 * Parses version texts into VersionNumber and orders them. parse reads, left to right, an optional
 * local part after '+' (checked, then dropped), an optional leading v, the dot-separated release
 * numbers, and then optional pre-release, post and dev suffixes in that order; it fails unless the
 * whole text is used. compare_versions pads the shorter release with zeros and then ranks the
 * suffixes through a tuple key, and is_older_version applies both to two texts.
 */
#include "lanternox_files/web/version_number.h"

#include <algorithm>
#include <cctype>
#include <tuple>

namespace lanternox_files {

namespace {

// Reads a whole number at `at`; nothing when no digit is there or it does not fit.
std::optional<unsigned long> read_number(std::string_view text, size_t& at) {
    const size_t start = at;
    unsigned long value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        const unsigned long digit = static_cast<unsigned long>(text[at] - '0');
        // Stops before value * 10 + digit would pass the largest unsigned long, so an overlong
        // number fails instead of wrapping.
        if (value > (~0ul - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
        ++at;
    }
    if (at == start) return std::nullopt;
    return value;
}

bool consume(std::string_view text, size_t& at, std::string_view word) {
    if (text.substr(at, word.size()) != word) return false;
    at += word.size();
    return true;
}

// Separators before a suffix are optional ("1.0rc1", "1.0.rc1", "1.0-rc1").
void skip_separator(std::string_view text, size_t& at) {
    if (at < text.size() && (text[at] == '.' || text[at] == '-' || text[at] == '_')) ++at;
}

}  // namespace

std::optional<VersionNumber> VersionNumber::parse(std::string_view text) {
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        const auto local = text.substr(plus + 1);
        if (local.empty() || !std::all_of(local.begin(), local.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '.';
            })) {
            return std::nullopt;
        }
        text = text.substr(0, plus);
    }
    if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);

    VersionNumber version;
    size_t at = 0;
    // The loop goes on only when a dot is followed by a digit; the trailing ++at is always
    // nonzero, so it only steps over that dot. In "1.2rc1" it reads 1 and 2 and stops at r; in
    // "1.post1" it stops at the dot, which the suffix steps then skip.
    do {
        const auto number = read_number(text, at);
        if (!number) return std::nullopt;
        version.release.push_back(*number);
    } while (at + 1 < text.size() && text[at] == '.' && std::isdigit(static_cast<unsigned char>(text[at + 1])) &&
             ++at);

    size_t mark = at;
    skip_separator(text, mark);
    // A suffix word counts only with a digit right after it; otherwise `at` stays put, so in
    // "1.0rc" the "rc" is left unread and the end check fails.
    for (const auto& [word, kind] : {std::pair{"rc", 2}, std::pair{"a", 0}, std::pair{"b", 1}}) {
        size_t probe = mark;
        if (consume(text, probe, word) && probe < text.size() && std::isdigit(static_cast<unsigned char>(text[probe]))) {
            version.pre_kind = kind;
            version.pre_number = *read_number(text, probe);
            at = probe;
            break;
        }
    }
    mark = at;
    skip_separator(text, mark);
    if (consume(text, mark, "post")) {
        version.post = read_number(text, mark);
        if (!version.post) return std::nullopt;
        at = mark;
    }
    mark = at;
    skip_separator(text, mark);
    if (consume(text, mark, "dev")) {
        version.dev = read_number(text, mark);
        if (!version.dev) return std::nullopt;
        at = mark;
    }
    if (at != text.size()) return std::nullopt;
    return version;
}

int compare_versions(const VersionNumber& a, const VersionNumber& b) {
    const size_t length = std::max(a.release.size(), b.release.size());
    for (size_t i = 0; i < length; ++i) {
        const unsigned long x = i < a.release.size() ? a.release[i] : 0;
        const unsigned long y = i < b.release.size() ? b.release[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    // Within one release: development builds of it, then its pre-releases (alpha, beta, candidate;
    // each with its own development builds first), then the release, then its post-releases.
    const auto key = [](const VersionNumber& v) {
        // A bare ".devN" of the release comes before all of its pre-releases.
        const int phase = v.pre_kind ? *v.pre_kind + 1 : (v.post || !v.dev ? 4 : 0);
        const unsigned long post = v.post ? *v.post + 1 : 0;
        // Without ".dev" a version comes after its own development builds.
        const unsigned long dev = v.dev ? *v.dev : ~0ul;
        // Example keys within release 1.0: 1.0.dev1 (0,0,0,1) < 1.0a1 (1,1,0,max) < 1.0rc1.dev2
        // (3,1,0,2) < 1.0rc1 (3,1,0,max) < 1.0 (4,0,0,max) < 1.0.post0 (4,0,1,max). post is
        // shifted by one so that .post0 still ranks above having no post part.
        return std::make_tuple(phase, v.pre_kind ? v.pre_number : 0ul, post, dev);
    };
    const auto ka = key(a);
    const auto kb = key(b);
    return ka < kb ? -1 : (kb < ka ? 1 : 0);
}

bool is_older_version(std::string_view running, std::string_view newest) {
    const auto a = VersionNumber::parse(running);
    const auto b = VersionNumber::parse(newest);
    return a && b && compare_versions(*a, *b) < 0;
}

}  // namespace lanternox_files
