// Mending: the fixed file with the pairs put right where the report found
// them shifted, and every change marked by a comment line right before the
// pair it concerns.
//
// A run with mending reads both inputs twice. The first pass is a run's
// pairing for the report alone; its findings become a plan (plan_mending):
// from which original text on which offset holds, the offset being, as in the
// report, the translation's index less the original's. The second pass
// (mend_lines) pairs original i with translation i + offset: where the
// translation is ahead, the texts in between are left out, each kept whole in
// comment lines; where it is behind, the original stands in as its own
// translation. Nothing is held beyond the current batch of each file but
// for a text moved (most_mend_held_bytes at most), so the memory stays what
// a run's is.
#ifndef LINEMEND_MENDING_H_
#define LINEMEND_MENDING_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pair/pairing.h"
#include "read/line_source.h"
#include "report/findings.h"
#include "write/fixed_file.h"

namespace linemend {

// What every comment line the mending writes begins with.
constexpr std::string_view mend_comment_prefix = "// linemend: ";

// The longest comment line, its LF included: editors and the tools that
// read translation files take lines shorter than 898 bytes. A text too long
// for one goes on as many as it needs.
constexpr std::size_t longest_mend_comment = 897;

// The pairs marked to check about a shift: those of the places the report
// found to fit about as well or where the aligner found a change to the
// same offset to fit nearly as well (Finding::places_unsure), and those
// next to it where the aligner's margin for its place (how much better it
// fits than any other) is under check_near_bar, and two either way under
// check_wide_bar. Next to a translation text lost they are marked whatever
// the margin: a text lost beside a short one fits two joined nearly as
// well, and the pair before or after the text standing in may be the
// joined one. On the catalogs, one slip a file, sorted: the bars 6 and 2
// left 2.3% of deletions and 3.3% of splits with an unmarked wrong pair, 6
// and 3 2.0% and 2.3%, 10 and 3 the same at 0.1 to 0.3 more marked pairs a
// slip; 8 and 2 no better than 6 and 2.
constexpr float check_near_bar = 6;
constexpr float check_wide_bar = 3;

// The most places a text may have moved for the mending to put it back:
// the original whose translation moved on is held, with the pairs after it,
// until that translation comes; one moved back is copied until its
// original comes.
constexpr std::uint64_t most_moved_places = 16;

// The most bytes the mending holds for a text moved: past them it stops.
constexpr std::size_t most_mend_held_bytes = std::size_t{8} << 20;

// Where one file has a text or two left past the other and the report
// found no shift among the last pairs, a slip there may have been too near
// the end for it to place: the last end_check_pairs pairs are marked to
// check, and the originals the translation has no text left for stand in.
// A file with more texts left is taken for one not all translated yet.
constexpr std::uint64_t end_check_pairs = 5;
constexpr std::uint64_t most_tail_texts = 2;

// One change of the plan: from the original text on line `from_line` on,
// original i pairs with translation i + `offset`.
struct MendChange {
  std::uint64_t from_line = 0;
  std::uint64_t from_pair = UINT64_MAX;  // or from original `from_pair` (by index) on, where that comes first
  std::int64_t offset = 0;
  bool slip = false;             // a shift the report names (a return to the pairs as written is none)
  Direction direction = Direction::none;  // what the report says happened there
  std::uint64_t pair = 0;         // the pair the report found it at (the original's index)
  std::uint64_t joined_line = 0;  // a translation text that looks like two joined: its pair is marked
  // The translation text left out looks like the second half of the one
  // before, split over two lines: the two are joined with a space, as the
  // translation of the original before pair `pair`.
  bool split = false;
  bool moved = false;  // a text moved, or two swapped: the next change puts the pairs right again
  // The originals (by index) whose pairs are marked to check, first to
  // last; none when check_from > check_to.
  std::uint64_t check_from = UINT64_MAX, check_to = 0;
};

// The changes the mending makes, in the order of the originals.
struct MendPlan {
  MendChange changes[2 * most_shift_findings];
  std::size_t count = 0;
  // Where the report found more shifts than it keeps: from the original on
  // this line nothing more is changed (the offset reached holds) and the
  // place is marked; 0 when the plan covers every shift.
  std::uint64_t stop_line = 0;
  // The stop is where the pairs stop matching at every offset near: nothing
  // after it can be put right.
  bool stops_unmatched = false;
  // The most originals to pair: as many as the first pass paired before a
  // read failed, so that both passes end at the same text.
  std::uint64_t most_originals = UINT64_MAX;
  std::size_t most_held_bytes = most_mend_held_bytes;  // the bytes held for a text moved, at most
  // From this pair on the pairs are marked to check, and, if
  // `tail_stands_in`, originals past the translation's end stand in
  // (plan_tail); UINT64_MAX for none.
  std::uint64_t tail_from = UINT64_MAX;
  bool tail_stands_in = false;
};

// The plan for the findings a run noted (`shifts_found` of them shifts,
// kept or only counted).
MendPlan plan_mending(const NotedFindings& noted, std::uint64_t shifts_found);

// Adds to `plan` what the end of the first pass calls for: it paired
// `pairs`, and one file (the original if `original_left`) had `texts_left`
// texts beyond them.
void plan_tail(MendPlan& plan, std::uint64_t pairs, bool original_left, std::uint64_t texts_left);

// What the mending did.
struct MendOutcome {
  std::uint64_t pairs = 0;  // pairs written
  PairingEnd end = PairingEnd::original_ended;
  std::uint64_t slips = 0;       // shifts mended
  std::uint64_t checks = 0;      // pairs marked to check
  std::uint64_t first_mark = 0;  // the output's line of the first comment line written; 0 for none
  // The output's line where the mending stopped because what it held for a
  // text moved passed most_held_bytes; 0 when it did not.
  std::uint64_t stopped_at = 0;
};

// Pairs the kept lines of both inputs into `writer`, after its header line,
// as `plan` says, with comment lines for every change. Ends as pair_lines
// does; once the translation has run out, the original's unpaired text is
// the next one `original` yields.
MendOutcome mend_lines(LineSource& original, LineSource& translation, FixedFileWriter& writer,
                       const MendPlan& plan);

// Writes a comment line of `message`, then, for a non-empty `text`, the text
// whole over as many comment lines as it needs (cut between characters of
// UTF-8 where it is UTF-8); the number of lines written.
std::uint64_t write_mend_comment(FixedFileWriter& writer, std::string_view message, std::string_view text = {});

}  // namespace linemend

#endif  // LINEMEND_MENDING_H_
