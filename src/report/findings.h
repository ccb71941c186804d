// The findings: the places where the pairs change, what the report says of
// each (the text to look at, the texts that fit as well), and how they are
// kept. The stages that find a change hand it here.
#ifndef LINEMEND_REPORT_FINDINGS_H_
#define LINEMEND_REPORT_FINDINGS_H_

#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/kept_line.h"
#include "report/report_tuning.h"

namespace linemend {

struct PairReport;

// What a change is.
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

// Of the places within passed_over_reach of a shift's, the shift's own
// alone (see Finding::places_that_fit).
constexpr std::uint64_t own_place_only = std::uint64_t{1} << passed_over_reach;

// The places either way of a shift's, passed_over_reach each way.
constexpr std::size_t places_near = 2 * passed_over_reach + 1;

// What the report says of a shift at one place: the pair's lines, the text
// to look at, and the lines of the texts just before the place and at it in
// the file that lost a text; 0 for a line it does not know.
struct ShiftPlace {
  std::uint64_t original_line = 0, translation_line = 0;
  Direction direction = Direction::none;
  std::uint64_t direction_line = 0;
  std::uint64_t lost_before = 0, lost_at = 0;
};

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
  // How much better the aligner found its place to fit than any other; 0
  // where it did not place it.
  float margin = 0;
  // The places within passed_over_reach of it (bits as places_that_fit)
  // where the aligner found a change to the same offset to fit within
  // unsure_place_bar of the best: the pairs a mending marks to check.
  std::uint64_t places_unsure = own_place_only;
  // The aligner found a text moved a few places, or two swapped: the pairs
  // are right again at the finding after this one.
  bool moved = false;
  // For a translation text one too many: it and the translation before it
  // fit that pair's original better joined, as the halves of a text split
  // over two lines.
  bool split_before = false;
  // For a translation text one too many: it is the same as the one before
  // (a text written twice), so the pair before is right.
  bool same_as_before = false;
  // The pairs stop matching here, at every offset near: the texts from here
  // on do not look like translations of the originals near them.
  bool unmatched = false;
  // For a shift kept: what the report says of it at each place that fits,
  // either way (places[k] for bit k), and the lines of the texts
  // passed_over_reach either way of its place in the file that lost a text
  // ([0]) and in the other ([1]), 0 where not known; so that a text passed
  // over may move it once the finding is out of the report.
  ShiftPlace places[places_near];
  std::uint64_t lines_near[2][places_near] = {};
};

// The most shift findings kept; more are only counted.
constexpr std::size_t most_shift_findings = 10;

// What the aligner made of a shift: the pair it begins at, the text to look
// at (on the original side if `on_original`, by its index there), and the
// other texts of that side that fit about as well.
struct Placement {
  bool aligned = false;  // the aligner found a path (found or not: a change on it)
  bool found = false;
  std::uint64_t pair = 0;
  Direction direction = Direction::none;
  bool on_original = false;
  std::int64_t texts[most_candidates] = {};
  int text_count = 0;
  float margin = 0;  // how much better the place fits than any other
  std::int64_t offset = 0;      // the offset from the change on
  std::uint32_t pairs_after = 0;  // the pairs the alignment makes after it
  float lead = 0;  // at the end of the files: how much better it fits than no shift
  std::uint64_t places_that_fit = own_place_only;  // the candidates' places (Finding::places_that_fit)
  std::uint64_t places_unsure = own_place_only;    // Finding::places_unsure
  std::uint64_t back_pair = 0;  // for a text moved or two swapped: where the pairs are right again
};

// Fills `finding` for a change at pair `pair`, to `offset` from
// `old_offset`; false when the report does not know the pair's lines (a
// pair not yet taken, or long gone).
bool fill_finding(PairReport& report, Finding& finding, std::uint64_t pair, std::int64_t old_offset,
                  std::int64_t offset);

// The offset the findings have for pair `k`.
std::int64_t offset_at(const PairReport& report, std::uint64_t k);

// The first pair a new shift may begin at: after the pair of the last one,
// which has its change (a second text lost there begins at the next pair).
std::uint64_t next_shift_from(const PairReport& report);

// Keeps `finding`, a shift or not, or only counts it when enough are kept.
void keep_finding(PairReport& report, const Finding& finding);

// Records a finding: the pairs change at pair `pair`, to `offset` from
// `old_offset`, the aligner's `placement` of it taken where it has one.
void record_finding(PairReport& report, std::uint64_t pair, std::int64_t old_offset, std::int64_t offset,
                    const Placement& placement = Placement{}, std::uint64_t places_that_fit = own_place_only,
                    std::uint64_t places_that_fit_loosely = own_place_only);

// The lines of one file between which a text passed over may place a
// shift better than the scores did.
struct LineStretch {
  std::uint64_t after = 0, before = UINT64_MAX;
};

// The stretch, `reach` texts either way of the place of shift `finding`
// (at most passed_over_reach), on the file that lost a text (`lost`) or on
// the other, as far as the report knew their lines.
LineStretch shift_reach(const Finding& finding, bool lost, std::uint64_t reach = passed_over_reach);

// Moves `finding`, a shift, to the pair whose text, in the file that lost
// one, is the first after line `line` (a text passed over there); false
// when that pair is not one of the places that fit (`loosely`: of
// Finding::places_that_fit_loosely), or not from pair `low` to before pair
// `high` (the findings around it). A shift moved is moved for good.
bool move_shift(Finding& finding, std::uint64_t low, std::uint64_t high, std::uint64_t line, bool loosely = false);

}  // namespace linemend

#endif  // LINEMEND_REPORT_FINDINGS_H_
