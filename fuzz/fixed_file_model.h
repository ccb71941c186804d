// The fixed file two inputs should give, worked out the plain way: each input
// decoded whole with string operations, split into lines, the skipped ones
// dropped, then paired. The fuzz target and the tests hold linemend to it.
#ifndef LINEMEND_FIXED_FILE_MODEL_H_
#define LINEMEND_FIXED_FILE_MODEL_H_

#include <string>
#include <string_view>
#include <vector>

inline std::vector<std::string> model_kept_lines(std::string_view data) {
  if (data.starts_with("\xef\xbb\xbf")) data.remove_prefix(3);  // a UTF-8 mark is no part of a line
  data = data.substr(0, data.find('\x1a'));                     // Ctrl-Z ends the data
  std::string decoded;
  for (std::size_t i = 0; i < data.size(); ++i)
    if (!(data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n')) decoded += data[i];
  std::vector<std::string> kept;
  std::size_t start = 0;
  while (start < decoded.size()) {
    std::size_t lf = decoded.find('\n', start);
    if (lf == std::string::npos) lf = decoded.size();
    std::string line = decoded.substr(start, lf - start);
    start = lf + 1;
    bool skipped = line.empty() || line[0] == '/' || static_cast<unsigned char>(line[0]) <= 0x0D;
    if (!skipped) kept.push_back(line);
  }
  return kept;
}

inline std::string model_fixed_file(std::string_view original, std::string_view translation) {
  std::vector<std::string> originals = model_kept_lines(original);
  std::vector<std::string> translations = model_kept_lines(translation);
  std::string fixed = "// ZUV Fixed Translation file. Check that this works before distribion.\n";
  for (std::size_t i = 0; i < originals.size() && i < translations.size(); ++i) {
    fixed += originals[i] + "\n" + translations[i] + "\n";
    if (originals[i].starts_with("!!!")) break;
  }
  return fixed;
}

#endif  // LINEMEND_FIXED_FILE_MODEL_H_
