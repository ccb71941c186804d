// The machine's installed gettext catalogs (/usr/share/locale/*/LC_MESSAGES/*.mo)
// as lists of real texts and their translations, one text a line as a
// translator's files would hold them. For the report's training and timing
// tools; nothing of them is kept in the repository.
#ifndef LINEMEND_BENCH_CATALOGS_H_
#define LINEMEND_BENCH_CATALOGS_H_

#include <glob.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace linemend::bench {

struct Catalog {
  std::string path;
  std::vector<std::string> originals, translations;
};

// A message as one line: the context before \x04 and plural forms after the
// first NUL dropped, line breaks written as the escapes "\n" and "\r".
inline std::string as_line(std::string text) {
  if (auto at = text.find('\x04'); at != std::string::npos) text = text.substr(at + 1);
  if (auto at = text.find('\0'); at != std::string::npos) text = text.substr(0, at);
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else {
      line += c;
    }
  }
  return line;
}

// Whether linemend passes the line over (a comment, an empty or control line).
inline bool passed_over(const std::string& line) {
  return line.empty() || line[0] == '/' || static_cast<unsigned char>(line[0]) <= 0x0D;
}

// The pairs of one .mo file that linemend would pair as they are: both texts
// kept, no "!!!" original, no Ctrl-Z.
inline Catalog read_catalog(const std::string& path) {
  Catalog catalog;
  catalog.path = path;
  std::ifstream in(path, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto word = [&](std::size_t at) {
    std::uint32_t value = 0;
    if (at + 4 <= data.size()) std::memcpy(&value, data.data() + at, 4);
    return value;
  };
  if (word(0) != 0x950412de) return catalog;  // the other byte order is not installed on our machines
  std::uint32_t count = word(8), originals = word(12), translations = word(16);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t original_size = word(originals + 8 * i), original_at = word(originals + 8 * i + 4);
    std::uint32_t translation_size = word(translations + 8 * i), translation_at = word(translations + 8 * i + 4);
    if (std::size_t{original_at} + original_size > data.size() ||
        std::size_t{translation_at} + translation_size > data.size())
      break;
    if (original_size == 0 || translation_size == 0) continue;  // the header entry
    std::string original = as_line(data.substr(original_at, original_size));
    std::string translation = as_line(data.substr(translation_at, translation_size));
    if (passed_over(original) || passed_over(translation) || original.starts_with("!!!") ||
        original.find('\x1a') != std::string::npos || translation.find('\x1a') != std::string::npos)
      continue;
    catalog.originals.push_back(original);
    catalog.translations.push_back(translation);
  }
  return catalog;
}

// Catalogs never trained on, by text domain: the games the maintainers keep
// for their own check, and the games bench/report_eval.py measures on.
inline bool is_held_out(const std::string& path) {
  std::string name = path.substr(path.rfind('/') + 1);
  for (const char* domain : {"wesnoth", "freedroidrpg", "widelands", "warzone2100", "megaglest", "hedgewars",
                             "supertuxkart", "freeciv", "minetest"})
    if (name.starts_with(domain)) return true;
  return false;
}

// Every installed catalog of at least `least` pairs, once each (links
// followed), by path; the held-out games' left out.
inline std::vector<Catalog> installed_catalogs(std::size_t least = 20) {
  std::vector<Catalog> catalogs;
  glob_t found;
  if (glob("/usr/share/locale/*/LC_MESSAGES/*.mo", 0, nullptr, &found) != 0) return catalogs;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < found.gl_pathc; ++i) {
    char real[PATH_MAX];
    if (realpath(found.gl_pathv[i], real) == nullptr || !seen.insert(real).second || is_held_out(real)) continue;
    Catalog catalog = read_catalog(real);
    if (catalog.originals.size() >= least) catalogs.push_back(std::move(catalog));
  }
  globfree(&found);
  std::sort(catalogs.begin(), catalogs.end(), [](const Catalog& a, const Catalog& b) { return a.path < b.path; });
  return catalogs;
}

// Half the catalogs train the odds, the other half judge them: by a hash of
// the path, the same in bench/report_eval.py.
inline bool for_training(const std::string& path) {
  std::uint32_t hash = 2166136261u;
  for (char c : path) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return (hash >> 7) % 2 == 0;
}

}  // namespace linemend::bench

#endif  // LINEMEND_BENCH_CATALOGS_H_
