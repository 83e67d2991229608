/*
 * Tests the CSV form of a string list. strings_to_csv writes one string per line, strings_from_csv
 * reads the first field of each row, and import_strings_csv replaces a Str's strings from CSV text
 * under a given codec. Export quotes only the fields that need it and writes line breaks as a
 * backslash followed by n; import undoes both, so export followed by import returns the same list.
 * Malformed CSV throws FormatError naming the line, and a failed import leaves the Str as it was.
 */
#include "lanternox_files/str/str_csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/str/str.h"
#include "lanternox_files/str/string_codec.h"

namespace lanternox_files {
namespace {

using Strings = std::vector<std::string>;

// A field with a comma, quote or CR, or an empty one, is wrapped in quotes, and inner quotes are
// doubled. A line break becomes backslash-n, so each string stays on one row. A backslash that is
// not before n is written unchanged. The empty string is written as a pair of quotes, because
// import skips empty lines.
TEST(StrCsv, ExportWritesOneLinePerStringQuotingOnlyWhatNeedsIt) {
    const Strings strings = {"plain", "a, b", "say \"hi\"", "two\nlines", "", "back\\slash", "\r"};
    EXPECT_EQ(strings_to_csv(strings),
              "plain\n"
              "\"a, b\"\n"
              "\"say \"\"hi\"\"\"\n"
              "two\\nlines\n"
              "\"\"\n"
              "back\\slash\n"
              "\"\r\"\n");
}

TEST(StrCsv, ExportThenImportKeepsEveryString) {
    // The last two cases must stay apart after the round trip. A list holding one empty string
    // exports as a quoted pair, while the empty list exports as empty text.
    const Strings cases[] = {
        {"plain", "with, comma", "\"quoted\"", "\"", ",", "", "", "line\nbreak\n", "\n", "ünïcödé €", " spaced "},
        // Carriage returns alone, before a line break, at either end.
        {"a\rb", "a\r\nb", "\r", "\r\n", "end\r", "\rstart", "\r\r\n\n"},
        {""},
        {},
    };
    for (const Strings& strings : cases) {
        EXPECT_EQ(strings_from_csv(strings_to_csv(strings)), strings);
    }
}

TEST(StrCsv, ImportReadsTheFirstFieldOfEveryRow) {
    struct Case {
        const char* name;
        std::string csv;
        Strings expected;
    };
    // A row ends at LF, CRLF or a lone CR. Inside quotes, a CRLF reads as LF and a lone CR is
    // kept. A quote opens a quoted field only at the start of a field; elsewhere it is ordinary
    // text, as the stray-quote case shows.
    const Case cases[] = {
        {"empty lines skipped", "\na\n\n\nb\n\n", {"a", "b"}},
        {"a pair of quotes is one empty string", "\"\"\n\"\"\n", {"", ""}},
        {"extra fields ignored", "a,b,c\n\"x,y\",\"z\"\n,second\n", {"a", "x,y", ""}},
        {"CRLF rows", "a\r\nb,c\r\n\r\n\"d\"\r\n", {"a", "b", "d"}},
        {"no line end at the end", "a\nb", {"a", "b"}},
        {"quoted field across lines", "\"one\r\ntwo\",x\nthree\n", {"one\ntwo", "three"}},
        {"backslash-n becomes a line break", "a\\nb\n\"c\\n\"\n\\\\n\n", {"a\nb", "c\n", "\\\n"}},
        {"byte-order mark skipped", "\xEF\xBB\xBF\"a\"\nb\n", {"a", "b"}},
        {"doubled quotes", "\"\"\"\"\n\"a\"\"b\"\n", {"\"", "a\"b"}},
        {"trailing comma", "a,\nb,\n", {"a", "b"}},
        {"blank is text", " \n", {" "}},
        {"empty file", "", {}},
        {"CR rows", "a\rb\r\r\"c\"\r", {"a", "b", "c"}},
        {"CR kept inside quotes, CRLF read as LF", "\"x\ry\"\r\n\"p\r\nq\"\n", {"x\ry", "p\nq"}},
        {"stray quote inside an unquoted field", "5\" disk,b\nsay \"hi\"\nend\"\n",
         {"5\" disk", "say \"hi\"", "end\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(strings_from_csv(c.csv), c.expected);
    }
}

TEST(StrCsv, MalformedFilesAreRefusedNamingTheLine) {
    struct Case {
        const char* name;
        std::string csv;
        const char* message;
    };
    const Case cases[] = {
        {"unterminated quote", "a\nb\n\"open\nstill open\n", "CSV: line 3: a quoted field is not closed"},
        {"text after closing quote", "a\n\"b\"c\n", "CSV: line 2: text follows the closing double quote"},
        {"invalid UTF-8", "a\nb\nc\xff\n", "CSV: line 3: is not valid UTF-8"},
        {"truncated UTF-8 at the end", "a\n\xc3", "CSV: line 2: is not valid UTF-8"},
        {"line counted through a quoted break", "\"a\nb\"\n\"x\"y\n", "CSV: line 3: text follows"},
        {"lines counted through CR and CR LF", "a\rb\r\n\"c\"d\n", "CSV: line 3: text follows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            strings_from_csv(c.csv);
            ADD_FAILURE() << "read";
        } catch (const FormatError& e) {
            EXPECT_EQ(std::string(e.what()).find(c.message), 0u) << e.what();
        }
    }
}

TEST(StrCsv, ImportSwapsTheStringsOnlyWhenEveryOneFits) {
    const StringCodec& cp1252 = StringCodec::for_name("cp1252");
    const Str original({"one", "two", "three"});

    Str str = original;
    import_strings_csv(str, "uno\n\"dos, two\"\ntres\\nl\u00EDnea\n", cp1252);
    EXPECT_EQ(str.strings, (Strings{"uno", "dos, two", "tres\nl\u00EDnea"}));

    struct Case {
        const char* name;
        std::string csv;
        const char* message;
    };
    // The row count must equal the Str's current count, 3 here. The String numbers in these
    // messages are 1-based rows: the CJK character sits on row 2 and the NUL on row 3. The
    // explicit length 8 keeps the embedded NUL in the std::string.
    const Case cases[] = {
        {"one short", "a\nb\n", "The CSV file must contain exactly 3 strings, has 2."},
        {"one over", "a\nb\nc\nd\n", "The CSV file must contain exactly 3 strings, has 4."},
        {"outside the encoding", "a\n\xE6\x97\xA5\nc\n", "String 2 of the CSV file cannot be stored: "},
        {"a NUL", std::string("a\nb\nc\0d\n", 8), "String 3 of the CSV file cannot be stored: it contains a NUL"},
        {"malformed", "a\n\"b\nc\n", "CSV: line 2: a quoted field is not closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        str = original;
        try {
            import_strings_csv(str, c.csv, cp1252);
            ADD_FAILURE() << "imported";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()).find(c.message), 0u) << e.what();
        }
        EXPECT_EQ(str, original);
    }
}

}  // namespace
}  // namespace lanternox_files
