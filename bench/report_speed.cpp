// Times the pairing report alone: every installed catalog one after another,
// fed in batches as the pairing loop feeds it, and prints the median time a
// pair of texts costs it, over a few runs: the whole report, its quick tier
// alone, and what the whole judging adds.
//   build/bench/report_speed [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "catalogs.h"
#include "report/pair_report.h"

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
  // Each tier's cost: the whole report, then the quick tier alone (the
  // whole judging given no budget; the first and last pairs and the samples
  // are still judged whole, a few thousand pairs in all).
  struct Timed {
    double median = 0;
    std::uint64_t findings = 0, whole = 0, let_go = 0, over_budget = 0;
  };
  auto time_report = [&](const ReportSettings& settings) {
    std::vector<double> times;
    Timed timed;
    for (int run = 0; run < runs; ++run) {
      PairReportPointer report = create_pair_report(settings);
      auto start = std::chrono::steady_clock::now();
      for (std::size_t at = 0; at < pairs; at += batch)
        add_pairs(*report, &original_lines[at], &translation_lines[at], std::min(batch, pairs - at));
      finish_report(*report);
      times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      timed = Timed{0, report->finding_count, report->whole.judged, report->quick.falls_let_go,
                    report->whole.falls_over_budget};
    }
    std::sort(times.begin(), times.end());
    timed.median = times[times.size() / 2];
    return timed;
  };
  ReportSettings quick_only;
  quick_only.whole_saved = 0;
  Timed all = time_report(ReportSettings{}), quick = time_report(quick_only);
  double n = static_cast<double>(pairs);
  std::printf("report alone: %zu pairs (%.0f MB) of the installed catalogs, medians of %d runs\n", pairs,
              static_cast<double>(bytes) / 1e6, runs);
  std::printf("  whole report  %.3f s, %.1f ns a pair; %.2f%% of the pairs judged whole; %llu falls let go on their "
              "quick scores, %llu over the budget; %llu findings\n",
              all.median, 1e9 * all.median / n, 100.0 * static_cast<double>(all.whole) / n,
              static_cast<unsigned long long>(all.let_go), static_cast<unsigned long long>(all.over_budget),
              static_cast<unsigned long long>(all.findings));
  std::printf("  quick tier    %.3f s, %.1f ns a pair (the whole judging given no budget)\n", quick.median,
              1e9 * quick.median / n);
  if (all.whole > quick.whole)
    std::printf("  whole judging %.1f ns a pair, %.0f ns a pair it judges\n", 1e9 * (all.median - quick.median) / n,
                1e9 * (all.median - quick.median) / static_cast<double>(all.whole - quick.whole));
  return 0;
}
