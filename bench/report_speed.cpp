// Times the pairing report alone: every installed catalog one after another,
// fed in batches as the pairing loop feeds it, and prints the median time a
// pair of texts costs it, over a few runs.
//   build/bench/report_speed [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "catalogs.h"
#include "pair_report.h"

using namespace linemend;

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  std::vector<std::string> originals, translations;
  for (bench::Catalog& catalog : bench::installed_catalogs()) {
    originals.insert(originals.end(), catalog.originals.begin(), catalog.originals.end());
    translations.insert(translations.end(), catalog.translations.begin(), catalog.translations.end());
  }
  if (originals.empty()) {
    std::fprintf(stderr, "report_speed: no catalogs under /usr/share/locale\n");
    return 1;
  }
  std::size_t pairs = originals.size(), bytes = 0;
  constexpr std::size_t batch = 256;
  std::vector<KeptLine> original_lines(pairs), translation_lines(pairs);
  for (std::size_t i = 0; i < pairs; ++i) {
    original_lines[i] = KeptLine{originals[i], i + 1};
    translation_lines[i] = KeptLine{translations[i], i + 1};
    bytes += originals[i].size() + translations[i].size();
  }
  std::vector<double> times;
  std::uint64_t findings = 0, whole = 0;
  for (int run = 0; run < runs; ++run) {
    PairReportPointer report = create_pair_report();
    auto start = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < pairs; at += batch)
      add_pairs(*report, &original_lines[at], &translation_lines[at], std::min(batch, pairs - at));
    finish_report(*report);
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    findings = report->finding_count;
    whole = report->whole_judged;
  }
  std::sort(times.begin(), times.end());
  double median = times[times.size() / 2];
  std::printf("report alone: %zu pairs (%.0f MB) of the installed catalogs; median of %d runs %.3f s, %.1f ns a pair "
              "(%.1f ns a text); %.1f%% of the pairs judged by their whole signatures; %llu findings\n",
              pairs, static_cast<double>(bytes) / 1e6, runs, median, 1e9 * median / static_cast<double>(pairs),
              1e9 * median / static_cast<double>(2 * pairs), 100.0 * static_cast<double>(whole) / static_cast<double>(pairs),
              static_cast<unsigned long long>(findings));
  return 0;
}
