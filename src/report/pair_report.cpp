// The report's order: each batch of pairs goes through the stages in turn,
// and the texts a later batch may still look at are kept.
#include "report/pair_report.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace linemend {

void PairReportDeleter::operator()(PairReport* report) const {
  if (report == nullptr) return;
  std::free(report->kept_memory);
  report->~PairReport();
  std::free(report);
}

PairReportPointer create_pair_report(const ReportSettings& settings) {
  // From malloc, which says when it has no memory, rather than from new.
  void* memory = std::malloc(sizeof(PairReport));
  if (memory == nullptr) return PairReportPointer();
  PairReportPointer report(new (memory) PairReport);
  report->settings = settings;
  // malloc leaves the pages untouched, so that they count only once used.
  report->kept_memory = static_cast<char*>(std::malloc(4 * kept_bytes_room));
  if (report->kept_memory == nullptr) return PairReportPointer();
  char* room = report->kept_memory;
  for (ReportSide* side : {&report->original, &report->translation})
    for (char*& copies : side->copies) {
      copies = room;
      room += kept_bytes_room;
    }
  return report;
}

namespace {

// The pairs before the next to judge quickly whose texts a batch's end keeps
// for a fall early in the next batch: batch_look_back, or only
// pairs_before_checked where the texts of the pairs between, by every
// fourth of them, come to more than look_back_bytes (copying more of long
// texts would cost a run's time).
std::uint64_t batch_look_back_of(const PairReport& report) {
  if (report.quick.next < batch_look_back) return batch_look_back;
  std::uint64_t bytes = 0;
  for (std::uint64_t pairs = pairs_before_checked; pairs < batch_look_back; pairs += 4) {
    std::int64_t i = static_cast<std::int64_t>(report.quick.next - pairs - 1);
    bytes += 4 * (held_size(report.original, i) + held_size(report.translation, i + report.offset));
  }
  return bytes > look_back_bytes ? pairs_before_checked : batch_look_back;
}

}  // namespace

void add_pairs(PairReport& report, const KeptLine* originals, const KeptLine* translations, std::size_t count,
               bool may_be_last) {
  if (report.original.count == 0) {
    report.quick.limits = quick_limits_of(report.settings);
    report.quick.quiet = report.quick.false_fall_quiet = report.settings.quiet;
    std::fill(std::begin(report.samples.matched_at), std::end(report.samples.matched_at), not_matched);
    report.whole.budget = budget_saved(report.settings);
    report.watch.allowance = static_cast<std::int64_t>(watch_spacing * watch_saved);
  }
  report.watch.allowance = std::min(report.watch.allowance + static_cast<std::int64_t>(count),
                                     static_cast<std::int64_t>(watch_spacing * watch_saved));
  for (auto [side, batch] : {std::pair{&report.original, originals}, {&report.translation, translations}}) {
    side->batch = batch;
    side->batch_from = side->count;
    side->count += count;
  }
  if (!report.started) judge_start(report, false);
  watch_top(report, false);
  if (report.started) judge_quickly(report);
  take_samples(report);
  // The earliest pair a later judging may look at: the next to judge quickly
  // or whole, or `back` before where a fall began that may yet call the
  // whole judging; and the texts before them, for their likeness.
  // A fall early in the next batch looks back at the last pairs of this one
  // (batch_look_back_of), unless the whole judging rests for longer
  // than a fall just after the rest looks back (`back`, and the texts before
  // for their likeness).
  std::uint64_t look_back =
      report.quick.next + report.settings.back + pairs_before_checked >= report.quick.quiet_until
          ? batch_look_back_of(report)
          : 1;
  std::uint64_t from = report.quick.next > look_back ? report.quick.next - look_back : 0;
  if (report.whole.active) from = std::min(from, report.whole.next);
  // The last pairs, which the judging of the end weighs again, when these
  // may be the last.
  std::uint64_t taken = report.original.count;
  if (may_be_last) from = std::min(from, taken > report.settings.end_pairs ? taken - report.settings.end_pairs : 0);
  if (report.quick.drop_sum > 0 && report.quick.next >= report.quick.quiet_until)
    from = std::min(from,
                    report.quick.drop_start > report.settings.back ? report.quick.drop_start - report.settings.back : 0);
  std::int64_t translation_from = static_cast<std::int64_t>(from) + std::min<std::int64_t>(report.offset, 0) - 3;
  // The pairs a watch on pairs that stop matching weighs, unless their
  // quick scores let it go already; shifts found since may have moved the
  // offset by a few either way.
  prune_watch(report);
  if (report.watch.watching) {
    from = std::min(from, report.watch.from > watch_before ? report.watch.from - watch_before : 0);
    translation_from =
        std::min(translation_from, static_cast<std::int64_t>(from) + report.offset - watch_chance_from -
                                       static_cast<std::int64_t>(watch_chance_offsets) - 2 * align_band - 1);
  }
  if (report.top.open) {
    from = std::min(from, report.top.next);
    translation_from = std::min(translation_from, static_cast<std::int64_t>(report.top.next) + report.offset -
                                                      start_widest(report.settings) - 1);
  }
  keep_bytes(report.original, static_cast<std::int64_t>(from) - 1);
  keep_bytes(report.translation, translation_from);
}

void finish_report(PairReport& report, const TextsLeft& left) {
  if (!report.started) judge_start(report, true);
  watch_top(report, true);
  report.top.open = false;
  judge_quickly(report);
  judge_whole_pairs(report, true);
  judge_watch(report, true);
  if (!report.stopped) judge_end(report, left);
  report.unrelated = looks_unrelated(report);
}

}  // namespace linemend
