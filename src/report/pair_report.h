// PairReport: watches the pairs as they are written and finds where they
// stop matching (a text missing, doubled, joined or split in one file) and
// where they match again. Pure code over fixed memory, fed a batch at a time;
// its findings flow one way, out, in `findings`.
//
// The stages, each in a file of its own, each with its state record here:
//   held_texts       the texts held of each file (ReportSide): the batch's,
//                    and a ring of the last report_window, signed once.
//   pair_scores      a pair's score: the log odds of each feature's
//                    agreement for a true pair over a text and a neighbour's
//                    translation (match_odds.inc), added up; the quick score
//                    of length, end punctuation and spaces alone.
//   quick_tier       (QuickState) scores every pair quickly; a fall below
//                    the usual score, summed, calls the whole judging.
//   whole_judging    (WholeState) weighs a stretch by the whole signatures at
//                    the offset and one either way; evidence for another
//                    offset summed from where it began makes a shift sure.
//   placing          (PlaceState) where a sure shift begins and what
//                    happened: the aligner (aligner.h) over the stretch,
//                    the likeliest of the places its paths fit named.
//   near_places      the places near it that the whole judging's scores
//                    fit nearly as well, and a text written twice in a row
//                    that tells where a copy took a place.
//   edge_judging     (TopState) the first pairs, judged at several offsets
//                    before anything is taken for right, the watch on the
//                    top, and the last pairs when the pairs end.
//   findings         the changes found (Finding), filled and kept.
//   belongs_together (SampleState) whether the files are a text and its
//                    translation at all, by samples from the top weighed
//                    at the translations the findings pair them with.
//   match_watch      (MatchWatch) where pairs that matched stop matching at
//                    every offset near, further on than the samples go.
// Every tuned number is in report_tuning.h.
//
// Words: pair i is original i with translation i + offset; the offset is 0
// until a shift. A fall is a run of quick scores below the usual one; a
// stretch is the pairs the whole judging weighs for one fall; evidence is a
// sum of clipped score differences for another offset over the offset held.
// The whole judging's share is bounded (whole_share), so that no input
// makes the report slow.
#ifndef LINEMEND_PAIR_REPORT_H_
#define LINEMEND_PAIR_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/kept_line.h"
#include "report/belongs_together.h"
#include "report/edge_judging.h"
#include "report/findings.h"
#include "report/held_texts.h"
#include "report/match_watch.h"
#include "report/pair_scores.h"
#include "report/placing.h"
#include "report/quick_tier.h"
#include "report/report_tuning.h"
#include "report/whole_judging.h"

namespace linemend {

struct PairReport {
  ReportSettings settings;
  char* kept_memory = nullptr;  // the sides' copies, four times kept_bytes_room
  ReportSide original, translation;
  bool started = false;            // the first pairs have been judged
  std::int64_t offset = 0;         // pair i's original matches translation i + offset
  std::uint64_t offset_since = 0;  // from this pair on
  int mean_step = 0;               // the file's own log length ratio, lately, in score units
  bool stopped = false;            // shifted too far to follow: nothing more is found
  QuickState quick;
  WholeState whole;
  PlaceState place;
  TopState top;
  SampleState samples;
  MatchWatch watch;
  bool unrelated = false;  // the files do not look like texts and their translations
  Finding findings[2 * most_shift_findings];
  std::size_t finding_count = 0;
  std::uint64_t shifts_found = 0;  // all shift findings, kept or only counted
};

// Ends a report made by create_pair_report.
struct PairReportDeleter {
  void operator()(PairReport* report) const;
};
using PairReportPointer = std::unique_ptr<PairReport, PairReportDeleter>;

// A new report with all the memory it will ever use, so that it cannot run
// out half-way: its state, and room for the bytes it keeps, which is only
// reserved (no page of it is touched before it is needed). Null when the
// memory cannot be had.
PairReportPointer create_pair_report(const ReportSettings& settings = {});

// Takes the next `count` pairs, in order: originals[i] with translations[i].
// Their texts need stay valid only during the call. `may_be_last` when no
// more may come (a file met its end): the texts the judging of the end
// weighs are kept then, and only then, for what keeping them costs.
void add_pairs(PairReport& report, const KeptLine* originals, const KeptLine* translations, std::size_t count,
               bool may_be_last = false);

// What one file has beyond the last pair, when the pairs end.
struct TextsLeft {
  bool any = false;          // it has texts there (counted or not)
  bool on_original = false;  // the original's (the translation ran out), or the translation's
  const KeptLine* first = nullptr;  // the first of them, as far as they are at hand...
  std::size_t count = 0;            // ...this many, at most align_band
};

// The pairs have ended: judges the last ones too, with the first texts one
// file has left, which the last pairs may have been shifted onto.
void finish_report(PairReport& report, const TextsLeft& left = {});

}  // namespace linemend

#endif  // LINEMEND_PAIR_REPORT_H_
