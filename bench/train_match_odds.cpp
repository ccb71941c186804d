// Measures the odds the pairing report scores pairs by, on the machine's
// installed catalogs (the training half), and prints them as
// src/report/match_odds.inc, or with "far" as src/report/far_odds.inc:
//   build/bench/train_match_odds > src/report/match_odds.inc
//   build/bench/train_match_odds far > src/report/far_odds.inc
// For each feature and class: how often a true pair falls in that class,
// against how often a text and a neighbour's translation (1 or 2 away) do,
// as the log of the ratio, each count smoothed by one (feature_odds); and
// the same against a text and the translation of a far-off text of the same
// catalog, 16 texts away or more, two a text (feature_far_odds): same genre,
// same language, and nothing to do with each other.
#include <cmath>
#include <cstdio>
#include <string>

#include "catalogs.h"
#include "report/text_features.h"

using namespace linemend;

namespace {

// One side's signatures, with each text's likeness to its neighbours.
struct Signed {
  std::vector<QuickSignature> quick;
  std::vector<TextSignature> whole;
  std::vector<std::uint8_t> next, previous;
};

Signed sign(const std::vector<std::string>& texts) {
  Signed side;
  auto bytes = [&](std::size_t i) { return std::string_view(texts[i]).substr(0, feature_bytes); };
  for (std::size_t i = 0; i < texts.size(); ++i) {
    side.quick.push_back(quick_signature(texts[i]));
    side.whole.push_back(text_signature(texts[i]));
    side.next.push_back(i + 1 < texts.size() ? likeness_to_neighbour(bytes(i), bytes(i + 1)) : 0);
    side.previous.push_back(i > 0 ? likeness_to_neighbour(bytes(i), bytes(i - 1)) : 0);
  }
  return side;
}

double true_counts[feature_count][most_classes], near_counts[feature_count][most_classes],
    far_counts[feature_count][most_classes];

// Prints one table of odds, true pairs against `other`.
void print_odds(const char* name, const double (&other)[feature_count][most_classes]) {
  const char* names[feature_count] = {"length",       "end",    "spaces",      "case",          "placeholders",
                                      "escapes",      "tags",   "numbers",     "mnemonics",     "names",
                                      "grams",        "words",  "punctuation", "next_likeness", "previous_likeness"};
  std::printf("constexpr float %s[feature_count][most_classes] = {\n", name);
  for (int feature = 0; feature < feature_count; ++feature) {
    double all_true = 0, all_other = 0;
    for (int c = 0; c < most_classes; ++c) {
      all_true += true_counts[feature][c];
      all_other += other[feature][c];
    }
    std::printf("    {");
    for (int c = 0; c < most_classes; ++c) {
      double odds = true_counts[feature][c] + other[feature][c] == 0
                        ? 0
                        : std::log((true_counts[feature][c] + 1) / (all_true + 2)) -
                              std::log((other[feature][c] + 1) / (all_other + 2));
      std::printf("%s%.2ff", c ? ", " : "", odds);
    }
    std::printf("},  // %s\n", names[feature]);
  }
  std::printf("};\n");
}

}  // namespace

int main(int argc, char** argv) {
  bool far = argc > 1 && std::string(argv[1]) == "far";
  std::size_t used = 0;
  std::uint64_t state = 1;  // the draws of far-off texts, the same at every training
  for (const bench::Catalog& catalog : bench::installed_catalogs()) {
    if (!bench::for_training(catalog.path)) continue;
    ++used;
    std::size_t n = catalog.originals.size();
    Signed original = sign(catalog.originals), translation = sign(catalog.translations);
    // The catalog's own length ratio, as the report learns it from the file.
    double mean_step = 0;
    for (std::size_t i = 0; i < n; ++i) mean_step += translation.quick[i].log_length - original.quick[i].log_length;
    mean_step /= static_cast<double>(n);
    int classes[feature_count];
    for (std::size_t i = 0; i < n; ++i) {
      for (long offset = -2; offset <= 2; ++offset) {
        long j = static_cast<long>(i) + offset;
        if (j < 0 || j >= static_cast<long>(n)) continue;
        std::size_t k = static_cast<std::size_t>(j);
        int step = static_cast<int>(
            std::lround(translation.quick[k].log_length - original.quick[i].log_length - mean_step));
        feature_classes(original.quick[i], original.whole[i], original.next[i], original.previous[i],
                        translation.quick[k], translation.whole[k], translation.next[k], translation.previous[k],
                        step, classes);
        for (int feature = 0; feature < feature_count; ++feature)
          (offset == 0 ? true_counts : near_counts)[feature][classes[feature]] += 1;
      }
      // Two far-off translations of the same catalog, where it has any.
      for (int draw = 0; draw < 2 && n > 33; ++draw) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        std::size_t away = 16 + (state >> 33) % (n - 32);
        std::size_t k = (i + away) % n;
        int step = static_cast<int>(
            std::lround(translation.quick[k].log_length - original.quick[i].log_length - mean_step));
        feature_classes(original.quick[i], original.whole[i], original.next[i], original.previous[i],
                        translation.quick[k], translation.whole[k], translation.next[k], translation.previous[k],
                        step, classes);
        for (int feature = 0; feature < feature_count; ++feature) far_counts[feature][classes[feature]] += 1;
      }
    }
  }
  if (used == 0) {
    std::fprintf(stderr, "train_match_odds: no catalogs under /usr/share/locale\n");
    return 1;
  }
  if (far) {
    std::printf(
        "// Measured by bench/train_match_odds far on %zu catalogs: log((true + 1) / (T + 2)) - log((far + 1) / (F + "
        "2)),\n// far pairing a text with the translation of a far-off text of the same catalog (16 or more away).\n",
        used);
    print_odds("feature_far_odds", far_counts);
  } else {
    std::printf(
        "// Measured by bench/train_match_odds on %zu catalogs: log((true + 1) / (T + 2)) - log((near + 1) / (N + "
        "2)).\n",
        used);
    print_odds("feature_odds", near_counts);
  }
  std::fprintf(stderr, "train_match_odds: trained on %zu catalogs\n", used);
  return 0;
}
