// The mending: its plan from the report's findings, its comment lines, and
// the second pass over small files.
#include "pair/mending.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "read/line_source.h"
#include "test_support.h"
#include "write/fixed_file.h"

namespace {

using namespace linemend;

class MendingTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.root);
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  // What `write` puts in a new fixed.txt, after its header.
  template <typename Write>
  std::string written(Write write) {
    FixedFileWriter writer;
    EXPECT_EQ(create_fixed_file(writer), no_error);
    write(writer);
    EXPECT_EQ(close(writer), no_error);
    EXPECT_EQ(put_in_place(writer), no_error);
    return read_test_file(dir_.path("fixed.txt"));
  }

  // fixed.txt of a second pass over `original` and `translation` by `plan`.
  std::string mended(const std::string& original, const std::string& translation, const MendPlan& plan,
                     MendOutcome& outcome) {
    write_test_file(dir_.path("o.txt"), original);
    write_test_file(dir_.path("t.txt"), translation);
    LineSource o, t;
    EXPECT_TRUE(open(o, "o.txt"));
    EXPECT_TRUE(open(t, "t.txt"));
    std::string bytes = written([&](FixedFileWriter& writer) {
      write_header(writer);
      outcome = mend_lines(o, t, writer, plan);
    });
    close(o);
    close(t);
    return bytes.substr(fixed_file_header.size());
  }

  TempDir dir_;
  std::filesystem::path previous_;
};

TEST_F(MendingTest, CommentLinesKeepATextWholeAndShort) {
  const std::size_t room = longest_mend_comment - mend_comment_prefix.size() - 1;
  const std::string p(mend_comment_prefix);
  const std::string two_byte = "\xC3\xA9";  // é
  const struct {
    const char* name;
    std::string message, text, expected;
    std::uint64_t lines;
  } cases[] = {
      {"a message alone", "why", "", p + "why\n", 1},
      {"a short text", "why", "Ventil", p + "why\n" + p + "Ventil\n", 2},
      {"a text that fills a line", "why", std::string(room, 'a'), p + "why\n" + p + std::string(room, 'a') + "\n", 2},
      {"one byte more", "why", std::string(room + 1, 'a'),
       p + "why\n" + p + std::string(room, 'a') + "\n" + p + "a\n", 3},
      {"a character of UTF-8 across the cut", "why", std::string(room - 1, 'a') + two_byte + "b",
       p + "why\n" + p + std::string(room - 1, 'a') + "\n" + p + two_byte + "b\n", 3},
      {"bytes that are no UTF-8 are cut where they fall", "why", std::string(room + 2, '\x80'),
       p + "why\n" + p + std::string(room, '\x80') + "\n" + p + "\x80\x80\n", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t lines = 0;
    std::string bytes = written([&](FixedFileWriter& writer) { lines = write_mend_comment(writer, c.message, c.text); });
    EXPECT_EQ(bytes, c.expected);
    EXPECT_EQ(lines, c.lines);
  }
}

// A shift the report noted: at pair `pair`, from offset `old_offset` to `offset`.
Finding shift_at(std::uint64_t pair, std::int64_t old_offset, std::int64_t offset, Direction direction) {
  Finding finding;
  finding.kind = offset == 0 ? FindingKind::aligned_again : FindingKind::shift;
  finding.pair = pair;
  finding.original_line = 10 + pair;
  finding.translation_line = 20 + pair;
  finding.old_offset = old_offset;
  finding.offset = offset;
  finding.lost_on_original = offset > old_offset;
  finding.direction = direction;
  finding.direction_line = finding.original_line;
  finding.margin = 100;
  for (std::size_t k = 0; k < places_near; ++k) {
    finding.lines_near[0][k] = 10 + pair + k - passed_over_reach;
    finding.lines_near[1][k] = 10 + pair + k - passed_over_reach;
  }
  return finding;
}

TEST_F(MendingTest, ThePlanFollowsTheFindings) {
  NotedFindings noted;
  noted.findings[noted.count++] = shift_at(5, 0, -1, Direction::translation_missing);
  Finding doubled = shift_at(20, -1, -2, Direction::original_extra);
  doubled.direction_line = 32;  // the second of two texts alike, after the pair
  noted.findings[noted.count++] = doubled;
  Finding sure = shift_at(40, -2, -1, Direction::translation_extra);
  sure.places_that_fit = own_place_only;
  sure.same_as_before = true;  // a text written twice
  noted.findings[noted.count++] = sure;
  noted.findings[noted.count++] = shift_at(60, -1, 0, Direction::none);
  MendPlan plan = plan_mending(noted, 3);
  ASSERT_EQ(plan.count, 4u);
  EXPECT_EQ(plan.changes[0].from_line, 15u);
  EXPECT_EQ(plan.changes[0].offset, -1);
  EXPECT_TRUE(plan.changes[0].slip);
  // Next to a text lost the pairs either way are marked, however sure.
  EXPECT_EQ(plan.changes[0].check_from, 4u);
  EXPECT_EQ(plan.changes[0].check_to, 6u);
  EXPECT_EQ(plan.changes[1].from_line, 32u);
  EXPECT_GT(plan.changes[2].check_from, plan.changes[2].check_to) << "a sure place of a text written twice";
  // One too many that is no copy: the pair before may be half of a split.
  noted.findings[2].same_as_before = false;
  EXPECT_EQ(plan_mending(noted, 3).changes[2].check_from, 39u);
  EXPECT_EQ(plan_mending(noted, 3).changes[2].check_to, 40u);
  noted.findings[2].same_as_before = true;
  EXPECT_FALSE(plan.changes[3].slip);
  EXPECT_EQ(plan.changes[3].offset, 0);
  EXPECT_EQ(plan.changes[3].check_from, 59u) << "a return to the pairs as written has no margin";
  EXPECT_EQ(plan.changes[3].check_to, 61u);
  EXPECT_EQ(plan.stop_line, 0u);
  // A text passed over right at the place is the one lost: the original
  // of the pair stands in, and nothing near it is to check.
  NotedFindings passed_over;
  Finding lost_here = shift_at(5, 0, -1, Direction::translation_missing);
  lost_here.direction_line = 16;  // the report named the next text
  lost_here.places[passed_over_reach].lost_before = 23;
  lost_here.places[passed_over_reach].lost_at = 25;
  lost_here.note = PassedOverText{24, '\t'};
  passed_over.findings[passed_over.count++] = lost_here;
  MendPlan at_the_line = plan_mending(passed_over, 1);
  EXPECT_EQ(at_the_line.changes[0].from_line, 15u);
  EXPECT_GT(at_the_line.changes[0].check_from, at_the_line.changes[0].check_to);
  passed_over.findings[0].note->number = 30;  // a note of the translator's elsewhere
  EXPECT_EQ(plan_mending(passed_over, 1).changes[0].from_line, 16u);
  // The pairs around the text that stands in are to check.
  EXPECT_EQ(plan_mending(passed_over, 1).changes[0].check_from, 5u);
  EXPECT_EQ(plan_mending(passed_over, 1).changes[0].check_to, 7u);
  // Shifts past those kept: nothing is changed after the last one kept.
  EXPECT_EQ(plan_mending(noted, most_shift_findings + 1).stop_line, 70u);
  EXPECT_FALSE(plan_mending(noted, most_shift_findings + 1).stops_unmatched);
  // Where the pairs stop matching, the plan stops: the changes before it
  // hold, and no text left at the end is planned for.
  NotedFindings stopping = noted;
  stopping.count = 2;
  Finding unmatched = shift_at(30, -2, -2, Direction::none);
  unmatched.kind = FindingKind::shift;
  unmatched.unmatched = true;
  stopping.findings[stopping.count++] = unmatched;
  stopping.findings[stopping.count++] = shift_at(60, -2, 0, Direction::none);
  MendPlan stopped = plan_mending(stopping, 4);
  EXPECT_EQ(stopped.count, 2u);
  EXPECT_EQ(stopped.stop_line, 40u);
  EXPECT_TRUE(stopped.stops_unmatched);
  plan_tail(stopped, 100, true, 1);
  EXPECT_EQ(stopped.tail_from, UINT64_MAX);
}

// A change of a plan: from the original on line `line` on, `offset`.
MendChange change_at(std::uint64_t line, std::int64_t offset, bool slip, Direction direction) {
  MendChange change;
  change.from_line = line;
  change.offset = offset;
  change.slip = slip;
  change.direction = direction;
  return change;
}

TEST_F(MendingTest, ATextOrTwoLeftAtTheEndIsPlannedForWhereTheChangesDoNotAccountForIt) {
  const struct {
    const char* name;
    bool original_left;
    std::uint64_t texts_left;
    std::int64_t offset;        // the plan's last offset, at pair 50; none for 0
    std::uint64_t tail_from;    // UINT64_MAX for no plan of the end
    bool stands_in;
  } cases[] = {
      {"nothing left", true, 0, 0, UINT64_MAX, false},
      {"an original left", true, 1, 0, 95, true},
      {"two originals left", true, 2, 0, 95, true},
      {"three: not translated yet", true, 3, 0, UINT64_MAX, false},
      {"a translation left", false, 1, 0, 95, false},
      {"a text lost in the middle, mended", true, 1, -1, UINT64_MAX, false},
      {"one too many in the middle, mended", false, 1, 1, UINT64_MAX, false},
      {"two lost, one mended", true, 2, -1, 95, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MendPlan plan;
    if (c.offset != 0) {
      plan.changes[plan.count] = change_at(60, c.offset, true, Direction::none);
      plan.changes[plan.count++].pair = 50;
    }
    plan_tail(plan, 100, c.original_left, c.texts_left);
    EXPECT_EQ(plan.tail_from, c.tail_from);
    EXPECT_EQ(plan.tail_stands_in, c.stands_in);
  }
  // A change the report placed among the last pairs is its own.
  MendPlan near_the_end;
  near_the_end.changes[near_the_end.count] = change_at(110, -1, true, Direction::none);
  near_the_end.changes[near_the_end.count++].pair = 97;
  plan_tail(near_the_end, 100, true, 2);
  EXPECT_EQ(near_the_end.tail_from, UINT64_MAX);
}

TEST_F(MendingTest, TheSecondPassStandsInLeavesOutAndEnds) {
  const std::string original = "A\nB\nC\nD\n", translation = "a\nc\nx\nd\n";
  MendPlan plan;
  // B's translation is lost; x is one too many.
  plan.changes[plan.count++] = change_at(2, -1, true, Direction::translation_missing);
  plan.changes[plan.count++] = change_at(4, 0, false, Direction::none);
  MendOutcome outcome;
  EXPECT_EQ(mended(original, translation, plan, outcome),
            "A\na\n"
            "// linemend: original line 2, translation line 2: the translation of the next text looks missing; the "
            "original stands in\n"
            "B\nB\nC\nc\n"
            "// linemend: original line 4, translation line 3: this translation text looks like one too many; it is "
            "left out of the pairs, and reads:\n"
            "// linemend: x\n"
            "D\nd\n");
  EXPECT_EQ(outcome.pairs, 4u);
  EXPECT_EQ(outcome.slips, 1u);
  EXPECT_EQ(outcome.first_mark, 4u);
  EXPECT_EQ(outcome.end, PairingEnd::original_ended);
  // A text left out that looks like the second half of the one before is
  // joined to it.
  plan = MendPlan{};
  MendChange split = change_at(2, 1, true, Direction::translation_extra);
  split.pair = 1;
  split.split = true;
  plan.changes[plan.count++] = split;
  EXPECT_EQ(mended("Open the valve and wait\nB\n", "Ventil öffnen\nund warten\nb\n", plan, outcome),
            "// linemend: original line 1, translation line 1: the next translation looks split over two lines; its "
            "halves are joined with a space\n"
            "Open the valve and wait\nVentil öffnen und warten\nB\nb\n");
  EXPECT_EQ(outcome.slips, 1u);
  // A text moved further on is put back: its original waits for it.
  plan = MendPlan{};
  MendChange away = change_at(2, -1, true, Direction::translation_missing);
  away.pair = 1;
  away.moved = true;
  plan.changes[plan.count++] = away;
  MendChange back = change_at(5, 0, false, Direction::none);
  back.pair = 4;
  plan.changes[plan.count++] = back;
  const std::string moved_original = "A\nB\nC\nD\nE\nF\n", moved_translation = "a\nc\nd\nb\ne\nf\n";
  EXPECT_EQ(mended(moved_original, moved_translation, plan, outcome),
            "A\na\n"
            "// linemend: original line 2, translation line 4: the translation of the next text is the one on that "
            "line, further on; it is put back here\n"
            "B\nb\nC\nc\nD\nd\nE\ne\nF\nf\n");
  EXPECT_EQ(outcome.first_mark, 4u);
  EXPECT_EQ(outcome.stopped_at, 0u);
  // Past the bytes it may hold, the mending stands the original in and
  // stops there: the offset reached stays, and nothing more is changed.
  plan.most_held_bytes = 3;
  EXPECT_EQ(mended(moved_original, moved_translation, plan, outcome),
            "A\na\n"
            "// linemend: original line 2, translation line 2: the translation of the next text looks missing; the "
            "original stands in\n"
            "B\nB\nC\nc\n"
            "// linemend: original line 4: the texts held for a text moved passed the bytes mending holds; from the "
            "next pair on nothing more is mended\n"
            "D\nd\nE\nb\nF\ne\n");
  EXPECT_EQ(outcome.stopped_at, 9u);
  // Where the files end before the moved translation comes, the original
  // held stands in, and what came after it follows: nothing held is lost.
  plan.most_held_bytes = most_mend_held_bytes;
  plan.changes[1].from_line = 99;
  plan.changes[1].pair = 9;
  EXPECT_EQ(mended("A\nB\nC\n", "a\nc\n", plan, outcome),
            "A\na\n"
            "// linemend: original line 2, translation line 2: the translation of the next text looks missing; the "
            "original stands in\n"
            "B\nB\nC\nc\n");
  EXPECT_EQ(outcome.end, PairingEnd::original_ended);
  EXPECT_EQ(mended("A\nB\nC\nD\n", "a\nc\n", plan, outcome),
            "A\na\n"
            "// linemend: original line 2, translation line 2: the translation of the next text looks missing; the "
            "original stands in\n"
            "B\nB\nC\nc\n");
  EXPECT_EQ(outcome.end, PairingEnd::translation_ran_out);
  // Two texts swapped: one copied until its original comes.
  plan = MendPlan{};
  MendChange swap = change_at(2, 1, true, Direction::none);
  swap.pair = 1;
  swap.moved = true;
  plan.changes[plan.count++] = swap;
  MendChange right = change_at(3, 0, false, Direction::none);
  right.from_pair = 2;
  plan.changes[plan.count++] = right;
  EXPECT_EQ(mended("A\nB\nC\nD\n", "a\nc\nb\nd\n", plan, outcome),
            "A\na\n"
            "// linemend: original line 2, translation line 2: this translation text looks moved from further on; it "
            "is put back there, and reads:\n"
            "// linemend: c\n"
            "B\nb\n"
            "// linemend: original line 3, translation line 2: the translation of the next text is the one moved "
            "from that line; it is put back here\n"
            "C\nc\nD\nd\n");
  // An end marker ends the mending after its pair; the translation running
  // out ends it before the original that has none.
  EXPECT_EQ(mended("A\n!!! end\nB\n", "a\nb\nc\n", MendPlan{}, outcome), "A\na\n!!! end\nb\n");
  EXPECT_EQ(outcome.end, PairingEnd::end_marker);
  EXPECT_EQ(mended("A\nB\nC\n", "a\n", MendPlan{}, outcome), "A\na\n");
  EXPECT_EQ(outcome.end, PairingEnd::translation_ran_out);
  // After a read error in the first pass, the second stops where it did.
  plan = MendPlan{};
  plan.most_originals = 1;
  EXPECT_EQ(mended("A\nB\n", "a\nb\n", plan, outcome), "A\na\n");
  EXPECT_EQ(outcome.end, PairingEnd::read_failed);
}

}  // namespace
