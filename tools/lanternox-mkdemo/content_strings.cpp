// The string files under MESSAGE/: one per language of the demo edition, every block of the
// static data filled with generated text in that language (names, descriptions, dialogue), and
// the strings between and after the blocks with generic messages.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/str/str_handler.h"

namespace lanternox_demo {

namespace {

using lanternox_files::Pmd2StringBlock;

// Strings after the last block (menus and system messages in the game).
constexpr uint32_t TRAILING_STRINGS = 600;

// The words a language builds its texts from. Every list holds some letters beyond ASCII that
// the edition's encoding holds, so the files exercise the encoding.
struct Lexicon {
    // Every list must be non-empty, because pick takes the index modulo the list's size.
    std::vector<std::string_view> adjectives;
    std::vector<std::string_view> item_nouns;
    std::vector<std::string_view> move_nouns;
    std::vector<std::string_view> places;
    std::vector<std::string_view> syllables;
    std::vector<std::string_view> concepts;  // types, weather, tactics, skills, ranks
    // Wrapped around a concept to form a monster category; in each shown lexicon one of the two is
    // empty, so English and German append a suffix and French puts a prefix before the concept.
    std::string_view category_before, category_after;
    std::string_view message;  // generic message, followed by its number
    // A sentence may hold one {adj} placeholder for replace_adj and may contain \n line breaks.
    std::vector<std::string_view> item_sentences;
    std::vector<std::string_view> move_sentences;
    std::vector<std::string_view> ability_sentences;
    std::vector<std::string_view> dialogue;
};

// Aggregate-initialised in member order, so each brace list must sit at the position of its field
// in Lexicon.
const Lexicon ENGLISH{
    {"Blazing", "Quiet", "Hidden", "Lucky", "Frozen", "Gentle", "Mighty", "Misty", "Golden", "Silent", "Wild",
     "Ancient"},
    {"Seed", "Berry", "Orb", "Band", "Scarf", "Stone", "Gummi", "Apple", "Wand", "Ribbon", "Lantern", "Scroll"},
    {"Strike", "Gust", "Beam", "Punch", "Wave", "Slash", "Roar", "Spin", "Flare", "Shield"},
    {"Forest", "Cave", "Peak", "Marsh", "Ruins", "Grotto", "Canyon", "Lake", "Tower", "Meadow"},
    {"ka", "lo", "mi", "ru", "to", "ne", "sha", "vo", "zi", "pa", "ell", "orn", "ix", "ba", "du"},
    {"Ember", "Tide", "Breeze", "Stone", "Frost", "Spark", "Shade", "Bloom", "Steel", "Dream", "Dusk", "Dawn"},
    "",
    " Pokémon",
    "Message ",
    {"A {adj} item that helps on the way through a dungeon.", "When eaten, it fills the belly a little.",
     "It can be thrown at an enemy.\nIt hits the first one in line.", "Holding it raises the chance of a café visit."},
    {"The user attacks with a {adj} blow.", "It may lower the target's defence.",
     "A wave that hits every enemy in the room.\nIt can miss."},
    {"The Pokémon is never confused.", "Raises attack when its HP is low.", "It cannot fall asleep."},
    {"Let's keep going!", "I feel great today.", "Phew… that was close.", "I'm not giving up!",
     "Time for a short break.", "Is this the way out?"},
};

const Lexicon FRENCH{
    {"Ardente", "Calme", "Cachée", "Chanceuse", "Gelée", "Légère", "Puissante", "Brumeuse", "Dorée", "Sauvage",
     "Ancienne", "Étrange"},
    {"Graine", "Baie", "Orbe", "Bande", "Écharpe", "Pierre", "Gelée", "Pomme", "Baguette", "Lanterne", "Cœur", "Plume"},
    {"Frappe", "Rafale", "Rayon", "Poing", "Vague", "Entaille", "Rugissement", "Toupie", "Flamme", "Bouclier"},
    {"Forêt", "Grotte", "Pic", "Marais", "Ruines", "Caverne", "Canyon", "Lac", "Tour", "Prairie"},
    {"ka", "lo", "mé", "ru", "to", "nè", "cha", "vo", "zi", "pa", "elle", "orn", "ix", "ba", "du"},
    {"Braise", "Marée", "Brise", "Roche", "Givre", "Étincelle", "Ombre", "Fleur", "Acier", "Rêve", "Crépuscule",
     "Aube"},
    "Pokémon ",
    "",
    "Message n°",
    {"Un objet {adj} qui aide à traverser un donjon.", "Une fois mangé, il remplit un peu l'estomac.",
     "On peut le lancer sur un ennemi.\nIl touche le premier de la file.", "Le tenir rend les rencontres plus sûres."},
    {"Le lanceur attaque avec un coup {adj}.", "Peut baisser la défense de la cible.",
     "Une vague qui touche tous les ennemis de la pièce.\nElle peut échouer."},
    {"Le Pokémon n'est jamais confus.", "Augmente l'attaque quand ses PV sont bas.", "Il ne peut pas s'endormir."},
    {"Continuons !", "Je me sens très bien aujourd'hui.", "Ouf… c'était juste.", "Je n'abandonne pas !",
     "C'est l'heure d'une petite pause.", "Est-ce la sortie ?"},
};

const Lexicon GERMAN{
    {"Glühende", "Stille", "Verborgene", "Glücks", "Gefrorene", "Sanfte", "Mächtige", "Neblige", "Goldene", "Wilde",
     "Uralte", "Süße"},
    {"Samen", "Beere", "Kugel", "Band", "Schal", "Stein", "Gummi", "Apfel", "Stab", "Laterne", "Schleife", "Rolle"},
    {"Schlag", "Böe", "Strahl", "Faust", "Welle", "Hieb", "Brüller", "Wirbel", "Flamme", "Schild"},
    {"Wald", "Höhle", "Gipfel", "Sumpf", "Ruinen", "Grotte", "Schlucht", "See", "Turm", "Wiese"},
    {"ka", "lo", "mü", "ru", "to", "nä", "sch", "vo", "zi", "pa", "elß", "orn", "ix", "bö", "du"},
    {"Glut", "Flut", "Brise", "Fels", "Frost", "Funke", "Schatten", "Blüte", "Stahl", "Traum", "Dämmerung", "Morgen"},
    "",
    "-Pokémon",
    "Nachricht ",
    {"Ein {adj} Gegenstand, der beim Durchqueren eines Dungeons hilft.", "Gegessen füllt er den Magen ein wenig.",
     "Er kann auf einen Gegner geworfen werden.\nEr trifft den ersten in der Reihe.",
     "Wer ihn trägt, übersteht Begegnungen leichter."},
    {"Der Anwender greift mit einem {adj} Hieb an.", "Kann die Verteidigung des Ziels senken.",
     "Eine Welle, die alle Gegner im Raum trifft.\nSie kann danebengehen."},
    {"Das Pokémon wird nie verwirrt.", "Erhöht den Angriff bei wenig KP.", "Es kann nicht einschlafen."},
    {"Weiter geht's!", "Mir geht es heute großartig.", "Puh… das war knapp.", "Ich gebe nicht auf!",
     "Zeit für eine kurze Pause.", "Ist das der Ausgang?"},
};

// Chooses by locale prefix; any locale that starts with neither fr nor de gets English.
const Lexicon& lexicon_for(const lanternox_files::Pmd2Language& language) {
    if (language.locale.starts_with("fr")) return FRENCH;
    if (language.locale.starts_with("de")) return GERMAN;
    return ENGLISH;
}

// Wraps n over the list: n = 14 on the 12 English adjectives gives index 2, "Hidden".
template <typename List>
std::string_view pick(const List& list, uint32_t n) {
    return list[n % list.size()];
}

// Only a first byte from a to z is raised; any other first byte, such as the start of a non-ASCII
// letter, is left unchanged.
std::string capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// Replaces only the first {adj} and lowers the adjective's first ASCII letter, so "Blazing"
// becomes "blazing" inside the sentence; a sentence without the placeholder comes back unchanged.
std::string replace_adj(std::string_view sentence, std::string_view adjective) {
    std::string out(sentence);
    size_t at = out.find("{adj}");
    if (at != std::string::npos) {
        std::string lower(adjective);
        if (!lower.empty() && lower[0] >= 'A' && lower[0] <= 'Z') lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
        // 5 is the length of "{adj}".
        out.replace(at, 5, lower);
    }
    return out;
}

// A made-up monster name from two or three syllables; one in 17 has two parts joined by "_",
// as some of the game's internal names do.
std::string monster_name(const Lexicon& words, uint32_t i) {
    // Takes the syllable indexes from different bit ranges of the wrapped 32-bit product (from
    // bits 3, 11, 19 and 23), so neighbouring ids get unrelated syllables.
    uint32_t h = i * 2654435761u;
    std::string name = std::string(pick(words.syllables, h >> 3)) + std::string(pick(words.syllables, h >> 11));
    // Every third id (0, 3, 6, ...) gets a third syllable.
    if (i % 3 == 0) name += pick(words.syllables, h >> 19);
    name = capitalised(name);
    // Ids 5, 22, 39, ... get the underscore part; id 5 is no multiple of 3, so its base has two
    // syllables.
    if (i % 17 == 5) name += "_" + capitalised(std::string(pick(words.syllables, h >> 23)));
    return name;
}

// The adjective cycles fastest and the noun steps once per full adjective cycle: with 12
// adjectives, ids 0 to 11 share the first noun, and id 13 gives adjective 1 with noun 1, "Quiet
// Berry" in English.
std::string item_name(const Lexicon& words, uint32_t i) {
    std::string_view adjective = pick(words.adjectives, i);
    std::string_view noun = pick(words.item_nouns, i / static_cast<uint32_t>(words.adjectives.size()));
    // French puts the noun first; the others the adjective.
    bool noun_first = &words == &FRENCH;
    std::string_view first = noun_first ? noun : adjective, second = noun_first ? adjective : noun;
    // Ids 7, 32, 57, ... are joined with an underscore instead of a space.
    return std::string(first) + (i % 25 == 7 ? "_" : " ") + std::string(second);
}

std::string place_name(const Lexicon& words, uint32_t i) {
    // The adjective index i * 7 + 3 moves differently from the place index; id 0 gives adjective 3
    // and place 0, "Lucky Forest" in English.
    std::string_view adjective = pick(words.adjectives, i * 7 + 3), place = pick(words.places, i);
    if (&words == &FRENCH) return std::string(place) + " " + std::string(adjective);
    return std::string(adjective) + " " + std::string(place);
}

// Chooses the text by exact block name first, then by name prefix or suffix; i is the index within
// the block. Any other name falls through to the numbered generic message.
std::string block_string(const Lexicon& words, std::string_view block, uint32_t i,
                         const lanternox_files::Pmd2Data& data) {
    auto is = [&](std::string_view name) { return block == name; };
    if (is("Item Names")) return item_name(words, i);
    if (is("Item Short Descriptions")) return replace_adj(pick(words.item_sentences, i), pick(words.adjectives, i));
    if (is("Item Long Descriptions")) {
        return replace_adj(pick(words.item_sentences, i), pick(words.adjectives, i)) + "\n" +
               std::string(pick(words.item_sentences, i + 1));
    }
    if (is("Move Names")) {
        // The concept cycles with i, and the move noun advances once every 12 ids.
        return std::string(pick(words.concepts, i)) + " " + std::string(pick(words.move_nouns, i / 12));
    }
    if (is("Move Descriptions")) return replace_adj(pick(words.move_sentences, i), pick(words.adjectives, i + 5));
    if (is("Pokemon Names") || is("New Pokemon Names")) return monster_name(words, i);
    if (is("Pokemon Categories") || is("New Pokemon Categories")) {
        return std::string(words.category_before) + std::string(pick(words.concepts, i * 5 + 1)) +
               std::string(words.category_after);
    }
    if (is("Ability Names")) {
        return std::string(pick(words.adjectives, i)) + " " + std::string(pick(words.concepts, i / 12));
    }
    if (is("Ability Descriptions")) return std::string(pick(words.ability_sentences, i));
    if (is("Type Names") || is("Weather Names") || is("Tactics Names") || is("IQ Skills Names") ||
        is("Explorer Ranks Names")) {
        std::string text(pick(words.concepts, i));
        // The first pass through the concepts gives bare words, and later passes add a pass
        // number: with the 12 English concepts, id 13 gives "Tide 2".
        return i < words.concepts.size() ? text : text + " " + std::to_string(i / words.concepts.size() + 1);
    }
    if (is("Trap Names")) {
        return std::string(pick(words.concepts, i)) + " " + std::string(pick(words.item_nouns, i / 12));
    }
    if (is("Portrait Names")) {
        const auto& faces = data.script_data.face_names;
        // Uses the face name from the static data where one exists at that index, otherwise "Face
        // N"; these names are the same in every language.
        return i < faces.size() ? faces[i].name : "Face " + std::to_string(i);
    }
    // Every block whose name begins with "Dungeon Names" gets place names.
    if (is("Ground Map Names") || block.starts_with("Dungeon Names")) return place_name(words, i);
    if (is("Default Team Names")) {
        return std::string(pick(words.concepts, i)) + " " + std::string(pick(words.item_nouns, i + 10));
    }
    // Adding the block name's length lets dialogue blocks with names of different lengths start at
    // different lines of the dialogue list.
    if (block.ends_with("Dialogue")) return std::string(pick(words.dialogue, i + static_cast<uint32_t>(block.size())));
    return std::string(words.message) + std::to_string(i);
}

// Sizes the table as the largest block end (exclusive) plus TRAILING_STRINGS and fills every slot
// with the message numbered by its global index. It then overwrites each block's range, so the
// gaps and the trailing strings keep the message. Where blocks overlap, the later block in the
// list wins. With a largest end of 1000, the table holds 1600 strings, and string 1000 in English
// reads "Message 1000".
std::vector<std::string> language_strings(const lanternox_files::Pmd2Data& data, const Lexicon& words) {
    const auto& blocks = data.string_index_data.string_blocks;
    uint32_t count = 0;
    for (const Pmd2StringBlock& block : blocks) count = std::max(count, block.end);
    count += TRAILING_STRINGS;
    std::vector<std::string> strings;
    strings.reserve(count);
    for (uint32_t i = 0; i < count; ++i) strings.push_back(std::string(words.message) + std::to_string(i));
    for (const Pmd2StringBlock& block : blocks) {
        for (uint32_t i = block.begin; i < block.end; ++i) {
            // Subtracting begin restarts the index at 0 in each block.
            strings[i] = block_string(words, block.name, i - block.begin, data);
        }
    }
    return strings;
}

}  // namespace

// Uses the edition's string encoding for every file and writes one file per language, under the
// language's own file name, into the MESSAGE folder created first.
void add_string_content(DemoContext& context) {
    auto data = lanternox_files::get_orvik_config_for_game_code(DEMO_GAME_CODE);
    lanternox_files::HandlerOptions options;
    options.string_encoding = data->string_encoding;
    context.rom.create_folder("MESSAGE");
    for (const auto& language : data->string_index_data.languages) {
        // The lexicon is chosen from each language's locale, while the block layout is the same
        // for all languages.
        lanternox_files::Str model(language_strings(*data, lexicon_for(language)));
        context.rom.create_file("MESSAGE/" + language.filename,
                                lanternox_files::FileType::STR.serialize(model, options));
    }
}

}  // namespace lanternox_demo
