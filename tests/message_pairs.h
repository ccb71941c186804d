// A small program's messages and their German translations, as a translator
// would have them: placeholders, markup, numbers, paths, end punctuation and
// spaces kept, lengths that differ as languages do.
#ifndef LINEMEND_TESTS_MESSAGE_PAIRS_H_
#define LINEMEND_TESTS_MESSAGE_PAIRS_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace linemend::test {

// Supplies data for tests of line pairing: a fixed list of real-looking message pairs, generated
// words that carry no hint of which belongs to which, and a way to damage a good pairing at a
// chosen place. Texts are held as two parallel vectors, where the same index means the same pair.
// make_slip edits one of the two in place and returns the index at which a correct checker should
// first see a wrong pair, so the damage and the expected answer come from one call. The message
// list is the only state shared between calls, and it is read-only.
struct MessagePair {
  // Both members point at string literals, which live as long as the program, so a pair can be
  // copied freely and owns nothing. The list below fills them by position, the original first.
  const char* original;
  const char* translation;
};

// Hands out a reference to one list shared by all callers. As it is const, a test that wants to
// damage the texts has to copy them into its own vectors of strings first. Line ends in the
// entries are written as a backslash and an n, two characters, so each text stays on a single line
// when put in a file.
inline const std::vector<MessagePair>& message_pairs() {
  static const std::vector<MessagePair> pairs = {
      {"Open File", "Datei öffnen"},
      {"Save the document before closing?", "Dokument vor dem Schließen speichern?"},
      {"Could not open \"%s\": %s", "„%s“ konnte nicht geöffnet werden: %s"},
      {"_File", "_Datei"},
      {"_Edit", "_Bearbeiten"},
      {"_View", "_Ansicht"},
      {"_Help", "_Hilfe"},
      {"About %s", "Über %s"},
      {"Version %d.%d.%d", "Version %d.%d.%d"},
      {"Copyright © 2019-2024 The Authors", "Copyright © 2019-2024 Die Autoren"},
      {"Print…", "Drucken…"},
      {"Page %1$d of %2$d", "Seite %1$d von %2$d"},
      {"<b>Warning:</b> this cannot be undone.", "<b>Warnung:</b> Dies kann nicht rückgängig gemacht werden."},
      {"Delete %d file?", "%d Datei löschen?"},
      {"Delete %d files?", "%d Dateien löschen?"},
      {"The file is too large to be read (over 4 GB).", "Die Datei ist zu groß zum Lesen (über 4 GB)."},
      {"Search for:", "Suchen nach:"},
      {"Replace with:", "Ersetzen durch:"},
      {"Match _case", "_Groß-/Kleinschreibung beachten"},
      {"Match whole words only", "Nur ganze Wörter"},
      {"No results found", "Keine Ergebnisse gefunden"},
      {"Found %u matches in %u files", "%u Treffer in %u Dateien gefunden"},
      {"  --help     display this help and exit\\n", "  --help     diese Hilfe anzeigen und beenden\\n"},
      {"  --version  output version information and exit\\n", "  --version  Versionsinformation anzeigen und beenden\\n"},
      {"Usage: %s [OPTION]... FILE...\\n", "Aufruf: %s [OPTION]... DATEI...\\n"},
      {"Report bugs to <bugs@example.org>.\\n", "Fehler bitte an <bugs@example.org> melden.\\n"},
      {"Try '%s --help' for more information.\\n", "„%s --help“ gibt weitere Informationen.\\n"},
      {"invalid argument %s for %s", "ungültiges Argument %s für %s"},
      {"missing operand", "fehlender Operand"},
      {"Settings", "Einstellungen"},
      {"General", "Allgemein"},
      {"Appearance", "Darstellung"},
      {"Use dark theme", "Dunkles Thema verwenden"},
      {"Font size: %d pt", "Schriftgröße: %d pt"},
      {"Show line numbers", "Zeilennummern anzeigen"},
      {"Tab width", "Tabulatorbreite"},
      {"Insert spaces instead of tabs", "Leerzeichen statt Tabulatoren einfügen"},
      {"Automatic indentation", "Automatische Einrückung"},
      {"Highlight the current line", "Aktuelle Zeile hervorheben"},
      {"Wrap lines at %d characters", "Zeilen nach %d Zeichen umbrechen"},
      {"Restore Defaults", "Standardwerte wiederherstellen"},
      {"Network", "Netzwerk"},
      {"Proxy server:", "Proxy-Server:"},
      {"Port:", "Port:"},
      {"Connecting to %s:%d…", "Verbindung zu %s:%d wird hergestellt…"},
      {"Connection refused", "Verbindung abgelehnt"},
      {"Connection timed out after %d seconds", "Zeitüberschreitung der Verbindung nach %d Sekunden"},
      {"Downloading {name} ({size} MB)", "{name} wird heruntergeladen ({size} MB)"},
      {"Download complete.", "Herunterladen abgeschlossen."},
      {"Check for updates every day", "Täglich nach Aktualisierungen suchen"},
      {"A new version (%s) is available.", "Eine neue Version (%s) ist verfügbar."},
      {"Install now", "Jetzt installieren"},
      {"Remind me later", "Später erinnern"},
      {"The configuration file %s is damaged.", "Die Konfigurationsdatei %s ist beschädigt."},
      {"Using the default configuration in /etc/example/config.ini", "Die Standardkonfiguration in /etc/example/config.ini wird verwendet"},
      {"Permission denied", "Zugriff verweigert"},
      {"No space left on device", "Kein Platz mehr auf dem Gerät"},
      {"Read-only file system", "Nur-Lese-Dateisystem"},
      {"Are you sure you want to quit?", "Wollen Sie das Programm wirklich beenden?"},
      {"Unsaved changes will be lost.", "Nicht gespeicherte Änderungen gehen verloren."},
      {"_Quit", "_Beenden"},
      {"_Cancel", "_Abbrechen"},
      {"_OK", "_OK"},
      {"Close Window", "Fenster schließen"},
      {"New Tab", "Neuer Reiter"},
      {"Close Tab", "Reiter schließen"},
      {"Move Tab to the Left", "Reiter nach links verschieben"},
      {"Move Tab to the Right", "Reiter nach rechts verschieben"},
      {"Zoom In", "Vergrößern"},
      {"Zoom Out", "Verkleinern"},
      {"Normal Size", "Normale Größe"},
      {"Full Screen", "Vollbild"},
      {"%d%% done", "%d%% erledigt"},
      {"%s remaining", "%s verbleibend"},
      {"Elapsed time: %02d:%02d", "Verstrichene Zeit: %02d:%02d"},
      {"Line %d, Column %d", "Zeile %d, Spalte %d"},
      {"INS", "EINF"},
      {"OVR", "ÜB"},
      {"Encoding: %s", "Zeichenkodierung: %s"},
      {"Line endings: CR LF (Windows)", "Zeilenenden: CR LF (Windows)"},
      {"Line endings: LF (Unix)", "Zeilenenden: LF (Unix)"},
      {"Spell checking", "Rechtschreibprüfung"},
      {"Add \"%s\" to the dictionary", "„%s“ zum Wörterbuch hinzufügen"},
      {"Ignore All", "Alle ignorieren"},
      {"No suggestions", "Keine Vorschläge"},
      {"Language: %s", "Sprache: %s"},
      {"Plugins", "Erweiterungen"},
      {"Enable the plugin \"%s\"?", "Die Erweiterung „%s“ aktivieren?"},
      {"The plugin %s needs version %s or later.", "Die Erweiterung %s benötigt Version %s oder neuer."},
      {"Loaded %d plugins in %.1f ms", "%d Erweiterungen in %.1f ms geladen"},
      {"Keyboard Shortcuts", "Tastenkürzel"},
      {"Press <Ctrl>+<S> to save.", "Drücken Sie <Strg>+<S> zum Speichern."},
      {"Recent Files", "Zuletzt geöffnete Dateien"},
      {"Clear the list", "Liste leeren"},
      {"The file %s no longer exists.", "Die Datei %s existiert nicht mehr."},
      {"Reload", "Neu laden"},
      {"The file was changed by another program. Reload it?", "Die Datei wurde von einem anderen Programm geändert. Neu laden?"},
      {"Backup copy saved as %s~", "Sicherungskopie als %s~ gespeichert"},
      {"Autosave every %d minutes", "Alle %d Minuten automatisch speichern"},
      {"Documents", "Dokumente"},
      {"Pictures", "Bilder"},
      {"Music", "Musik"},
      {"Videos", "Videos"},
      {"Trash", "Papierkorb"},
      {"Empty Trash", "Papierkorb leeren"},
      {"Move %d items to the trash?", "%d Objekte in den Papierkorb verschieben?"},
      {"Restore", "Wiederherstellen"},
      {"Delete Permanently", "Endgültig löschen"},
      {"Properties", "Eigenschaften"},
      {"Size: %s (%'d bytes)", "Größe: %s (%'d Bytes)"},
      {"Modified: %s", "Geändert: %s"},
      {"Owner", "Besitzer"},
      {"Group", "Gruppe"},
      {"Others", "Andere"},
      {"Read and write", "Lesen und Schreiben"},
      {"Read only", "Nur lesen"},
      {"None", "Keine"},
      {"Allow executing the file as a program", "Ausführen der Datei als Programm erlauben"},
  };
  return pairs;
}

// `count` made-up words of five letters, the originals' or their
// translations' (each another word): pairs that tell nothing at any offset,
// as a list of names.
inline std::vector<std::string> words_that_tell_nothing(std::size_t count, bool translations) {
  // The seed starts afresh in each call, so the results repeat from run to run, and the call for
  // originals and the call for translations walk through the same sequence of words.
  std::uint32_t seed = 12345;
  std::vector<std::string> words;
  // Twice as many words are made as are returned, because each call keeps only every second one.
  // With a count of 2, words 0 to 3 are made: the originals get 0 and 2, the translations 1 and 3.
  for (std::size_t k = 0; k < 2 * count; ++k) {
    std::string made(5, 'a');
    for (char& letter : made) {
      // A linear congruential step that relies on unsigned 32-bit arithmetic wrapping round; a
      // signed type would overflow with undefined behaviour.
      seed = seed * 1103515245u + 12345u;
      // The letter comes from the upper half of the seed, since the low bits of such a generator
      // repeat after short periods. The first step gives 3554416254, whose upper half is 54236, a
      // multiple of 26, so the first letter is 'a'.
      letter = static_cast<char>('a' + (seed >> 16) % 26);
    }
    // Capitalised only after all five letters are drawn, so it does not affect the sequence.
    made[0] = static_cast<char>(made[0] - 'a' + 'A');
    // Words at odd places go to the translations, those at even places to the originals; index k
    // of both results thus comes from neighbouring draws.
    if (k % 2 == (translations ? 1u : 0u)) words.push_back(made);
  }
  return words;
}

// A translator's slip at text `at` (0-based) of one file.
enum class Slip {
  translation_lost,
  translation_doubled,
  // Shortens the file by one text like a loss does, but the words of both texts survive in one
  // line.
  translations_joined,
  translation_split,       // at its first space
  translation_passed_over, // a tab put before it, so that it is passed over
  original_lost,
  original_doubled,
  original_split,  // at the first space past its middle, as an editor splits a line
};

// Makes the slip in the texts of the two files; yields the first pair that
// is wrong after it (0-based).
inline std::size_t make_slip(std::vector<std::string>& original, std::vector<std::string>& translation, Slip slip,
                             std::size_t at) {
  // Iterator arithmetic takes a signed distance, hence the cast.
  auto place = [](std::vector<std::string>& texts, std::size_t k) { return texts.begin() + static_cast<long>(k); };
  // Cuts text `at` in two and drops the space itself, so later texts move down by one. `space`
  // must be a found position: with npos both parts would be the whole text, a doubling instead of
  // a split.
  auto split = [&](std::vector<std::string>& texts, std::size_t space) {
    // A copy, because the next line overwrites the text that the second half is still to be taken
    // from.
    std::string whole = texts[at];
    texts[at] = whole.substr(0, space);
    texts.insert(place(texts, at + 1), whole.substr(space + 1));
  };
  // No default, so that a compiler can warn when a new slip is not handled here.
  switch (slip) {
    case Slip::translation_lost:
      translation.erase(place(translation, at));
      // Later translations move up by one, so original `at` now faces the translation of `at` + 1.
      return at;
    case Slip::translation_doubled:
      translation.insert(place(translation, at), std::string(translation[at]));
      // Pair `at` still holds its right translation; the copy faces original `at` + 1. For a slip
      // at 3, pair 4 is the first wrong one.
      return at + 1;
    case Slip::translations_joined:
      // Needs a text after `at`. The join comes before the erase, which would otherwise take the
      // second text away.
      translation[at] += " " + translation[at + 1];
      translation.erase(place(translation, at + 1));
      return at;
    case Slip::translation_split:
      // "Datei öffnen" becomes "Datei" and "öffnen". A text that begins with a space, as the "
      // --help" one does, would leave an empty first half.
      split(translation, translation[at].find(' '));
      // The pair holding the first half is not counted as wrong; the second half, facing the next
      // original, is.
      return at + 1;
    case Slip::translation_passed_over:
      // The vector keeps its length here, unlike with the other slips. The index returned holds
      // for a reader that skips the tabbed line, so that the next translation takes its place.
      translation[at] = "\t" + translation[at];
      return at;
    case Slip::original_lost:
      original.erase(place(original, at));
      // The translation at `at` has lost its original and now faces the one that followed.
      return at;
    case Slip::original_doubled:
      original.insert(place(original, at), std::string(original[at]));
      return at + 1;
    case Slip::original_split:
      // The search starts at half the size in bytes, so a space exactly there counts: "Match whole
      // words only", 22 bytes, splits at 11 into "Match whole" and "words only". A space in the
      // first half alone is not enough: "Tab width" has its space at 3, before the start at 4.
      split(original, original[at].find(' ', original[at].size() / 2));
      return at + 1;
  }
  // Reached only by a value that is none of the enumerators; it also gives every path a return.
  return at;
}

// Names match the enumerators letter for letter, so a failed test's output can be searched for in
// the code. A new slip needs a line here too, or it prints as "?".
inline const char* slip_name(Slip slip) {
  switch (slip) {
    case Slip::translation_lost: return "translation_lost";
    case Slip::translation_doubled: return "translation_doubled";
    case Slip::translations_joined: return "translations_joined";
    case Slip::translation_split: return "translation_split";
    case Slip::translation_passed_over: return "translation_passed_over";
    case Slip::original_lost: return "original_lost";
    case Slip::original_doubled: return "original_doubled";
    case Slip::original_split: return "original_split";
  }
  return "?";
}

// GoogleTest prints a slip by its name.
inline void PrintTo(Slip slip, std::ostream* out) { *out << slip_name(slip); }

}  // namespace linemend::test

#endif  // LINEMEND_TESTS_MESSAGE_PAIRS_H_
