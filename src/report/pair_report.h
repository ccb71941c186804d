// PairReport: watches the pairs as they are written and finds where they stop
// matching (a text missing, doubled, joined or split in one file) and where
// they match again. Pure code over fixed memory, fed a batch at a time.
//
// A pair is scored by how likely its features are to agree for a true pair
// rather than for a text and a neighbour's translation: the log odds of each
// feature's agreement, added up. The quick features (length, end punctuation,
// spaces) score every pair as written; when their scores fall well below what
// the file's pairs usually score, the quick scores of the next pairs against
// the neighbours' translations, one text either way, tell first whether the
// fall may be a shift at all (most falls are an odd pair or two); if so the
// whole signatures (placeholders, escapes, markup, numbers, names, words,
// ...) weigh the first pairs of the fall the same way, and only if they lean
// to a neighbour judge the stretch again from some way back. A
// shift is sure when the evidence for another offset, summed from where it
// began (a bounded CUSUM), passes a high bar; the pair where it began is then
// looked for nearby. The first pairs are judged at offsets up to three either
// way before anything is taken for right; where they tell neither way, the
// pairs from the top are weighed on at every offset until they do. Only pairs
// that matched are watched: where the pairs before a fall never matched
// (texts that have nothing to do with each other) the whole judging rests,
// longer each time, and so it does where falls come to nothing one after
// another. Over a long run it judges at most one
// pair in whole_share, so that no input makes the report slow.
#ifndef LINEMEND_PAIR_REPORT_H_
#define LINEMEND_PAIR_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "common/kept_line.h"
#include "report/aligner.h"
#include "report/text_features.h"

namespace linemend {

enum class FindingKind {
  shift,          // the pairs look shifted from this pair on
  aligned_again,  // the pairs look right again from this pair on
};

// Which text a shift points at, and in which file: an offset says only which
// file is ahead, so the translation, the file translators edit, is taken to
// have changed unless the original shows it (a text of it doubled).
enum class Direction {
  none,
  translation_missing,  // an original text's translation looks missing (lost, joined, passed over)
  translation_extra,    // a translation text looks like one too many (doubled, split, a title)
  original_missing,     // a translation text's original looks missing
  original_extra,       // an original text looks like one too many
  translation_joined,   // a translation text looks like two joined
  original_split,       // an original text looks split over two lines
};

// The texts either way of a shift's place that a text passed over may move
// it by.
constexpr std::uint64_t passed_over_reach = 16;

// Of the places within passed_over_reach of a shift's, the shift's own
// alone (see Finding::places_that_fit).
constexpr std::uint64_t own_place_only = std::uint64_t{1} << passed_over_reach;

// A place where the pairs change.
struct Finding {
  FindingKind kind = FindingKind::shift;
  std::uint64_t original_line = 0;     // the pair's original text
  std::uint64_t translation_line = 0;  // the pair's translation text
  std::uint64_t pair = 0;                   // which pair that is
  std::int64_t old_offset = 0, offset = 0;  // the offsets before it and from it on
  // For a shift: the file that lost a text (or whose partner gained one), and
  // the stretch of its lines where a text may have been passed over; such a
  // text before look_near (the first text of that file the shift moved) is
  // the likeliest.
  bool lost_on_original = false;
  std::uint64_t look_after = 0, look_before = 0, look_near = 0;
  std::optional<PassedOverText> note;  // such a text, once looked for
  Direction direction = Direction::none;  // for a shift: the text to look at...
  std::uint64_t direction_line = 0;       // ...on this line of its file
  // Where the evidence cannot single out the text: the lines of the texts
  // of that file that fit about as well, direction_line first.
  std::uint64_t candidate_lines[most_candidates] = {};
  int candidate_count = 1;
  // The places within passed_over_reach of it that fit the scores about as
  // well (bit k: pair - passed_over_reach + k), where a text passed over may
  // move it: texts that tell little place a shift only roughly.
  std::uint64_t places_that_fit = own_place_only;
  // The same, weighed more loosely (a pair that leans little either way
  // counts for nothing), for a file where texts passed over are rare.
  std::uint64_t places_that_fit_loosely = own_place_only;
};

// The most shift findings kept; more are only counted.
constexpr std::size_t most_shift_findings = 10;

// How sure the report must be, and how far it looks.
struct ReportSettings {
  float quick_clip = 3.0f;     // the most one pair's quick evidence counts, either way
  float drop_margin = 0.5f;    // how far below the usual quick score a pair must fall to count
  float quick_trigger = 2.0f;  // quick evidence of a fall that has the whole signatures judge
  float whole_clip = 4.0f;     // the most one pair's whole evidence counts, either way
  float whole_margin = 0.5f;   // how much better another offset must score for a pair to count
  float sure = 16.0f;          // whole evidence that makes a shift sure
  // How much better, on the average, the pairs before a shift must have
  // matched as written than at any other offset.
  float matched_lead = -1.0f;
  float unmatched = -2.0f;  // the score of a pair that matches on neither offset, where a shift begins
  // Pairs from where the quick evidence began whose quick scores at the
  // neighbouring offsets are weighed first, and the quick evidence for one
  // of them below which the fall is let go.
  std::uint64_t quick_check = 12;
  float quick_check_bar = -2.0f;
  // Falls let go that rest the whole judging: more than this many, each
  // forgotten false_fall_spacing pairs after it.
  std::uint64_t false_falls_rest = 8;
  std::uint64_t false_fall_spacing = 16;
  // The whole judging's share of the pairs: one in whole_share, over a long
  // run, a pair counted the more the longer its texts (one, and one more for
  // each bytes_per_unit of them). It saves up the judging of whole_saved
  // short pairs at the most, and starts with that, so that only long runs of
  // falls meet the bound. A fall is judged while anything is left: the
  // pairs it judges in all are at most those, twice whole_saved (see
  // strong_trigger) and a stretch (half a window and `back`) more.
  std::uint64_t whole_share = 128;
  std::uint64_t whole_saved = 1024;
  // Quick evidence of a fall that may borrow from the budget as much again.
  float strong_trigger = 4.0f;
  std::uint64_t check = 4;   // pairs from where the quick evidence began that the whole judging weighs first
  float check_bar = 2.0f;    // whole evidence in them for another offset that has it judge from further back
  std::uint64_t back = 48;  // pairs judged again before the quick evidence began
  std::uint64_t idle = 24;  // pairs without evidence before the whole judging stops
  std::uint64_t quiet =
      64;  // pairs no fall calls the whole judging after it first saw pairs that never matched
  // The first pairs, judged before anything is assumed right (a title line
  // or a text lost at the top shifts every pair).
  std::uint64_t start_pairs = 32;  // how many
  std::uint64_t start_pairs_again = 64;  // how many are judged again when those tell no shift...
  std::uint64_t start_again_from = 8;    // ...for a shift that begins among the first of them
  int start_offsets = 3;           // the offsets weighed, either way
  float start_sure = 12.0f;  // whole evidence that makes a shift from the start sure
  // How much better, on the average, the pairs must match at the new offset
  // than at any other.
  float start_lead = 0.0f;
  // When the first pairs neither shift nor match as written clearly (by
  // top_clear on the average over any other offset), the pairs from the top
  // are weighed on at every offset. A shift from the top is sure when, summed
  // from where it began, the pairs match the new offset better than any
  // other by top_lead_sure and top_lead_rate a pair; or when the evidence
  // for it passes top_sure and top_rate a pair, the pairs matching it at
  // most top_lead_least a pair worse than another offset (texts alike). A
  // shift whose sum fell below -top_dip on the way, or was lowest, below
  // -top_late_dip, past the first start_again_from pairs, began later. A
  // shift found on the way began at the top when the evidence for its offset
  // from the top up to it passes top_before and top_before_rate a pair. The
  // watch ends once every other offset is top_sure behind, or after top_most
  // pairs, a pair counted as in the whole judging's budget (the longer its
  // texts, the more).
  float top_clear = 1.0f;
  float top_lead_sure = 12.0f;
  float top_lead_rate = 0.1f;
  float top_sure = 24.0f;
  float top_rate = 0.5f;
  float top_lead_least = -0.2f;
  float top_dip = 4.0f;
  float top_late_dip = 2.0f;
  float top_before = 12.0f;
  float top_before_rate = 0.25f;
  std::uint64_t top_most = 1024;
  // Files that do not belong together: enough samples weighed whose
  // contrast is low, and no stretch of samples that matched: matched_stretch
  // of any stretch_samples in a row that matched one of the translations near
  // them clearly, at one offset (texts that belong together match where their
  // partners are, chance ones anywhere). A sample's contrast is how much
  // better its original fits the translations near it than an original
  // sampled far before it does, by the odds against far-off pairs of one
  // file, clipped to contrast_clip either way: 0 on the average where the
  // files do not belong together, whatever genre, language or change over
  // the whole file they share, and about 5 where they do. Low is: the mean
  // contrast, and contrast_spread times its standard error, below
  // unrelated_below, less that times the share of the originals sampled that
  // look like short names (one to three words of letters, at most
  // name_bytes), which tell little whether pairs belong together: where half
  // of them do, nothing is said.
  std::uint64_t least_samples = 24;
  float unrelated_below = 0.6f;
  float contrast_spread = 0.5f;
  float contrast_clip = 5.0f;
  std::uint64_t matched_stretch = 4;
  std::size_t name_bytes = 40;
  // The last pairs, judged when the pairs end.
  std::uint64_t end_pairs = 24;
  float end_sure = 10.0f;       // the evidence that makes a shift among them sure
  float end_sure_left = 4.0f;   // the same when one side has texts left over
};

// Pairs sampled to tell files that do not belong together: each of the
// first dense_samples pairs (every second one of them for a stretch that
// matched), then one in sample_stride up to sample_limit, each against the
// translations up to start_offsets either way of the offset at the time.
constexpr std::uint64_t dense_samples = 512;
constexpr std::uint64_t sample_stride = 16;
constexpr std::uint64_t sample_limit = 2048;

// The samples weighed together for a stretch that matched, and the mark of
// one that matched at no offset; a sample's original is weighed against the
// translations near another sample this many samples on.
constexpr std::size_t stretch_samples = 8;
constexpr std::int64_t not_matched = INT64_MIN;

// The bytes of a pair's texts that count as much as one short pair does in
// the whole judging's budget.
constexpr std::size_t bytes_per_unit = 256;

// The longest rest after falls let go in quick succession.
constexpr std::uint64_t false_fall_quiet_most = 4096;

// The most quick_check may be.
constexpr std::size_t most_quick_check = 32;

// The most start_pairs may be.
constexpr std::size_t most_start_pairs = 64;

// The texts a side holds: the last pairs' and those ahead of them.
constexpr std::size_t report_window = 256;

// A text the report holds, with what it worked out of it.
struct ReportText {
  std::uint64_t index = UINT64_MAX;  // which of the side's texts this is
  const char* data = nullptr;        // its bytes (the first feature_bytes)
  std::uint32_t size = 0;
  std::uint64_t line = 0;     // its line in the file

  bool signed_whole = false;  // the whole signature and the likenesses are worked out
  bool quick_known = false;   // the quick signature is worked out
  QuickSignature quick;       // of the whole text (at once for one longer than the bytes kept)
  std::uint8_t next_likeness = 0, previous_likeness = 0;
  TextSignature whole;
};

// An original text sampled for the test of files that belong together, as
// much of it as its far-off scores need.
struct SampledText {
  QuickSignature quick;
  TextSignature whole;
  std::uint8_t next_likeness = 0, previous_likeness = 0;
};

// One file's texts: those of the batch being taken, and a ring of the last
// ones, whose bytes are copied when a batch ends if they may still be needed.
struct ReportSide {
  const KeptLine* batch = nullptr;  // the batch being taken
  std::uint64_t batch_from = 0;     // the index of its first text
  std::uint64_t count = 0;          // texts taken, the batch's among them
  std::uint64_t bytes_from = 0;     // texts before this one and before the batch no longer have their bytes
  ReportText texts[report_window];
  char* copies[2] = {};  // room for the kept bytes, kept_bytes_room each; one in use, by turns
  int copies_in_use = 0;
};

// The most bytes a side keeps at once: the first feature_bytes of every text
// in its window.
constexpr std::size_t kept_bytes_room = report_window * feature_bytes;

// What the whole signatures said of one pair.
struct JudgedPair {
  float as_written = 0;  // the pair's score as written (at the current offset)
  float other[2] = {};   // against the translations at offsets -1 and +1 from it
};

// The quick settings in the quick judging's units (1/64 of the odds' unit).
struct QuickLimits {
  int margin = 0, clip = 0, trigger = 0, check_bar = 0, strong_trigger = 0;
};

// The quick limits for `settings`; add_pairs takes them when it starts.
QuickLimits quick_limits_of(const ReportSettings& settings);

struct PairReport {
  ReportSettings settings;
  char* kept_memory = nullptr;  // the sides' copies, four times kept_bytes_room
  QuickLimits quick_limits;
  ReportSide original, translation;
  bool started = false;            // the first pairs have been judged
  std::int64_t offset = 0;         // pair i's original matches translation i + offset
  std::uint64_t offset_since = 0;  // from this pair on
  // The quick judging, pair by pair.
  std::uint64_t quick_next = 0;  // the next pair it judges
  // Scores in 1/64 of the odds' unit.
  int mean_step = 0;                                         // the file's own log length ratio, lately
  int usual = 0;                                             // the pairs' usual quick score, lately
  std::uint64_t pairs_seen = 0;                              // pairs judged quickly
  int block_scores = 0, block_steps = 0, block_samples = 0;  // the sums for the block being judged
  int drop_sum = 0;               // quick evidence that the pairs' scores have fallen
  std::uint64_t drop_start = 0;   // where it began
  std::uint64_t quiet_until = 0;  // no fall calls the whole judging before this pair
  std::uint64_t fall_checked_until = 0;  // nor before this one, after a fall let go on its quick scores
  std::uint64_t false_falls = 0;         // falls let go lately, false_fall_spacing to each, less the pairs since
  std::uint64_t last_false_fall = 0;     // the pair where the last was let go
  std::uint64_t false_fall_quiet = 0;    // how long they rest the whole judging the next time
  std::uint64_t quiet = 0;        // how long it rests the next time
  // The whole judging, on stretches.
  bool judging_whole = false;    // it judges the pairs too
  bool checking = false;         // it weighs only the first pairs of a fall, to tell whether to go on
  std::uint64_t check_end = 0;   // the pair after them
  float check_sum[2] = {};       // their evidence for offsets -1 and +1
  std::uint64_t fall_from = 0;   // where the fall that called it began
  std::uint64_t whole_next = 0;  // the next pair it judges
  std::uint64_t whole_from = 0;  // the first pair of this stretch
  float whole_sum[2] = {};       // whole evidence for offsets -1 and +1
  std::uint64_t whole_start[2] = {};
  std::uint64_t idle_pairs = 0;
  std::uint64_t reached_back = 0;  // times this stretch began again further back
  // The whole judging's budget: each pair taken adds what it counts, each
  // pair judged whole takes whole_share times that.
  std::int64_t whole_budget = 0;
  std::uint64_t falls_over_budget = 0;     // falls not judged: the whole judging had had its share
  std::uint64_t falls_let_go_quickly = 0;  // falls the quick scores at the neighbouring offsets let go
  std::uint64_t whole_judged = 0;     // pairs the whole judging judged in all, the same pair again included
  JudgedPair history[report_window];  // its scores, by pair
  std::uint64_t scored_from = 0, scored_until = 0;  // the pairs the history holds, at the current offset
  bool stopped = false;                             // shifted too far to follow: nothing more is found
  // The pairs from the top, weighed on at each offset while the start is
  // open; for each offset, where its shift would begin (and the finding,
  // ready, as the texts there go), its evidence summed from there (with no
  // margin: texts that tell nothing count nothing), and how much better the
  // pairs matched at it than at any other.
  bool top_open = false;
  std::uint64_t top_next = 0;   // the next pair it weighs
  std::uint64_t top_units = 0;  // the pairs it weighed, counted as top_most counts them
  std::uint64_t top_from[2 * 8 + 1] = {};
  Finding top_findings[2 * 8 + 1];
  float top_sum[2 * 8 + 1] = {}, top_lead[2 * 8 + 1] = {};
  // The lowest either sum has been, and the pair where the evidence was: a
  // shift from the top never fell far.
  float top_sum_low[2 * 8 + 1] = {}, top_lead_low[2 * 8 + 1] = {};
  std::uint64_t top_low_at[2 * 8 + 1] = {};
  float top_history[report_window][2 * 8 + 1] = {};  // the evidence up to each of the last pairs weighed
  // The samples: how many, the sum of their best scores, the offset each of
  // the last stretch_samples matched at clearly (or not_matched), and
  // whether a stretch of them matched.
  std::uint64_t next_sample = 0;
  std::uint64_t samples = 0;                // pairs sampled
  std::uint64_t stretch_samples_taken = 0;  // of them, those weighed for a stretch that matched
  SampledText sampled[stretch_samples];  // the last samples' originals, by samples % stretch_samples
  std::uint64_t contrasts = 0;           // samples weighed against an earlier one's original
  float contrast_sum = 0, contrast_squares = 0;  // their contrasts, summed, and their squares
  std::uint64_t name_like = 0;                   // samples whose original looks like a short name
  std::int64_t matched_at[stretch_samples] = {};
  bool stretch_matched = false;
  bool unrelated = false;  // the files do not look like texts and their translations
  Finding findings[2 * most_shift_findings];
  std::size_t finding_count = 0;
  // The aligner's rows and working state, for the shift being placed.
  AlignRow align_rows[most_align_rows];
  AlignerState aligner;
  // Each translation of the stretch joined with the next, signed once (by
  // the translation's place from the stretch's first), and whether it is.
  SampledText joined_translations[most_align_rows + 2 * align_band + 1];
  std::int8_t joined_known[most_align_rows + 2 * align_band + 1] = {};  // 0 not yet, 1 signed, -1 cannot be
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

// The lines of one file between which a text passed over may place a
// shift better than the scores did.
struct LineStretch {
  std::uint64_t after = 0, before = UINT64_MAX;
};

// The stretch, `reach` texts either way of the place of shift `finding`, on
// the file that lost a text (`lost`) or on the other, as far as the report
// still knows their lines.
LineStretch shift_reach(const PairReport& report, const Finding& finding, bool lost,
                        std::uint64_t reach = passed_over_reach);

// Moves finding number `index`, a shift, to the pair whose text, in the file
// that lost one, is the first after line `line` (a text passed over there);
// false when that pair is not one of the places that fit (`loosely`: of
// Finding::places_that_fit_loosely), or not between the findings before and
// after it.
bool move_shift(PairReport& report, std::size_t index, std::uint64_t line, bool loosely = false);

// Takes the next `count` pairs, in order: originals[i] with translations[i].
// Their texts need stay valid only during the call.
void add_pairs(PairReport& report, const KeptLine* originals, const KeptLine* translations,
               std::size_t count);

// The pairs have ended: judges the last ones too; `one_side_left` when one
// file has texts beyond the last pair.
void finish_report(PairReport& report, bool one_side_left = false);

}  // namespace linemend

#endif  // LINEMEND_PAIR_REPORT_H_
