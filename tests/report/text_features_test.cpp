// Text signatures: what a translator leaves alone must sign alike in both
// languages, and what differs must not; the quick way must give the exact
// quick signature wherever it claims to.
#include "report/text_features.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "message_pairs.h"

namespace {

using namespace linemend;

void expect_same_quick(const QuickSignature& a, const QuickSignature& b, std::string_view text) {
  EXPECT_EQ(a.log_length, b.log_length) << text;
  EXPECT_EQ(a.end, b.end) << text;
  EXPECT_EQ(a.marks, b.marks) << text;
}

TEST(TextFeaturesTest, TheQuickWayGivesTheExactSignature) {
  const char* texts[] = {
      "Open File", "Save?", "Done.", "a", " leading", "Name:", "Ärger", "Привет", "Файл",
      "日本語", "완료", "完了。", "Warten…", "終了？", "ok)", "\"quoted\"", "x;", "Ende,", "<b>", "[x]", "'y'", "Über",
  };
  for (std::string_view text : texts) expect_same_quick(rough_quick_signature(text), quick_signature(text), text);
  // Every text of the messages that does not end in an escaped line end or
  // "..." (which the quick way takes for 'n' and '.').
  for (const auto& pair : test::message_pairs()) {
    for (std::string_view text : {std::string_view(pair.original), std::string_view(pair.translation)}) {
      if (text.ends_with("\\n") || text.ends_with("...")) continue;
      expect_same_quick(rough_quick_signature(text), quick_signature(text), text);
    }
  }
  // Long texts and those ending in a space take the exact way.
  std::string long_text(5000, 'x');
  expect_same_quick(rough_quick_signature(long_text), quick_signature(long_text), "5000 x");
  expect_same_quick(rough_quick_signature("trailing "), quick_signature("trailing "), "trailing ");
}

// Texts whose end class and spaces must agree: wide marks count as their
// ASCII kin, an escaped line end and spaces before it are looked past.
struct EndCase {
  const char* original;
  const char* translation;
  bool same;
};

class EndTable : public testing::TestWithParam<EndCase> {};

TEST_P(EndTable, EndsAgreeAsTranslatorsWriteThem) {
  QuickSignature original = quick_signature(GetParam().original);
  QuickSignature translation = quick_signature(GetParam().translation);
  bool same = original.end == translation.end && ((original.marks ^ translation.marks) & 7) == 0;
  EXPECT_EQ(same, GetParam().same);
}

const EndCase end_cases[] = {
    {"Done.", "完了。", true},
    {"Done.", "Fertig", false},
    {"Quit?", "終了しますか？", true},
    {"Quit?", "هل تريد الخروج؟", true},
    {"Name:", "名前：", true},
    {"Wait...", "Warten…", true},
    {"Wait…", "Warten...", true},
    {"Wait...", "Warten.", false},
    {"Line one\\n", "Zeile eins\\n", true},
    {"Line one\\n", "Zeile eins", false},
    {"Label: ", "Beschriftung: ", true},
    {"Label: ", "Beschriftung:", false},
    {" indented", " eingerückt", true},
    {" indented", "eingerückt", false},
    {"(optional)", "（可选）", true},
};

INSTANTIATE_TEST_SUITE_P(Ends, EndTable, testing::ValuesIn(end_cases));

// Signature parts that must be equal for texts a translator keeps alike,
// and differ otherwise.
struct PartCase {
  const char* name;
  const char* a;
  const char* b;
  std::uint32_t TextSignature::*part;
  bool same;
};

class PartTable : public testing::TestWithParam<PartCase> {};

TEST_P(PartTable, PartsAgreeAsTranslatorsKeepThem) {
  const PartCase& c = GetParam();
  TextSignature a = text_signature(c.a), b = text_signature(c.b);
  EXPECT_EQ(a.*c.part == b.*c.part, c.same) << c.a << " / " << c.b;
}

const PartCase part_cases[] = {
    {"placeholders_in_any_order", "Copy %s to %d", "%d nach %s kopieren", &TextSignature::placeholder_hash, true},
    {"positions_dropped", "Page %1$d of %2$d", "Seite %d von %d", &TextSignature::placeholder_hash, true},
    {"flags_and_widths", "%-10s|%5.2f", "%s|%f", &TextSignature::placeholder_hash, true},
    {"another_conversion", "%s files", "%d Dateien", &TextSignature::placeholder_hash, false},
    {"one_missing", "%s and %s", "%s und", &TextSignature::placeholder_hash, false},
    {"percent_sign_is_none", "100%% done", "fertig", &TextSignature::placeholder_hash, true},
    {"braces", "Hello {name}!", "Hallo {name}!", &TextSignature::placeholder_hash, true},
    {"other_braces", "Hello {name}!", "Hallo {user}!", &TextSignature::placeholder_hash, false},
    {"shell_variables", "Set $HOME or ${XDG_CONFIG}", "${XDG_CONFIG} oder $HOME setzen",
     &TextSignature::placeholder_hash, true},
    {"tags", "<b>Note:</b> <i>x</i>", "<b>Hinweis:</b> <i>y</i>", &TextSignature::tag_hash, true},
    {"other_tags", "<b>Note</b>", "<i>Hinweis</i>", &TextSignature::tag_hash, false},
    {"entities", "Tom &amp; Jerry", "Tom &amp; Jerry", &TextSignature::tag_hash, true},
    {"comparison_is_no_tag", "a < b", "a kleiner b", &TextSignature::tag_hash, true},
    {"numbers", "Over 4 GB in 2024", "Über 4 GB im Jahr 2024", &TextSignature::number_hash, true},
    {"other_numbers", "Wait 5 seconds", "Warte 10 Sekunden", &TextSignature::number_hash, false},
    {"words_are_no_numbers", "Open", "Öffnen", &TextSignature::number_hash, true},
    // A translation written in capitals keeps its placeholders and markup.
    {"placeholders_in_capitals", "Copy %s to %d", "%D NACH %S KOPIEREN", &TextSignature::placeholder_hash, true},
    {"braces_in_capitals", "Hello {name}!", "HALLO {NAME}!", &TextSignature::placeholder_hash, true},
    {"tags_in_capitals", "<b>Note:</b>", "<B>HINWEIS:</B>", &TextSignature::tag_hash, true},
    {"entities_in_capitals", "Tom &amp; Jerry", "TOM &AMP; JERRY", &TextSignature::tag_hash, true},
};

INSTANTIATE_TEST_SUITE_P(Parts, PartTable, testing::ValuesIn(part_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextFeaturesTest, EscapesMnemonicsNamesAndWords) {
  EXPECT_EQ(text_signature("one\\ntwo\\nthree\\n").escapes, 3);
  EXPECT_EQ(text_signature("no escape \\t here").escapes, 0);
  EXPECT_EQ(text_signature("_File").mnemonics, 1);
  EXPECT_EQ(text_signature("Save &As").mnemonics, 2);
  EXPECT_EQ(text_signature("snake_case_name").mnemonics, 1);
  EXPECT_EQ(text_signature("Tom &amp; Jerry").mnemonics, 0);
  // Names (with digits, joining bytes or inner capitals) and words are kept
  // across languages when left untranslated.
  TextSignature a = text_signature("Install GTK3 and D-Bus from /usr/lib/foo");
  TextSignature b = text_signature("GTK3 und D-Bus aus /usr/lib/foo installieren");
  EXPECT_NE(a.names, 0u);
  EXPECT_EQ(a.names, b.names);
  EXPECT_EQ(text_signature("Open File").names, 0u);
  EXPECT_NE(text_signature("Proxy server").words & text_signature("Proxy-Server").words, 0u);
}

TEST(TextFeaturesTest, OnlyTheFirstBytesAreLookedAt) {
  std::string text(feature_bytes, 'a');
  TextSignature plain = text_signature(text);
  text += " %s <b> 42";
  TextSignature longer = text_signature(text);
  EXPECT_EQ(longer.placeholder_hash, plain.placeholder_hash);
  EXPECT_EQ(longer.tag_hash, plain.tag_hash);
  EXPECT_EQ(longer.number_hash, plain.number_hash);
  // Marks cut at the edge are no marks.
  EXPECT_EQ(text_signature("%").placeholder_hash, 0u);
  EXPECT_EQ(text_signature("<b").tag_hash, 0u);
  EXPECT_EQ(text_signature("{name").placeholder_hash, 0u);
  EXPECT_EQ(text_signature("\\").escapes, 0);
}

TEST(TextFeaturesTest, LikenessToTheNeighbour) {
  EXPECT_EQ(likeness_to_neighbour("Open File", "Save File"), 0);
  EXPECT_EQ(likeness_to_neighbour("Move Tab to the Left", "Move Tab to the Right"), 3);
  EXPECT_EQ(likeness_to_neighbour("Zoom In", "Zoom Out"), 3);
  EXPECT_EQ(likeness_to_neighbour("Move Tab to the Left", "Move %d items"), 2);
  EXPECT_EQ(likeness_to_neighbour("Delete Permanently", "Description"), 1);
  EXPECT_EQ(likeness_to_neighbour("Open", ""), 0);
}

TEST(TextFeaturesTest, EveryClassIndexesItsOdds) {
  // Classes of every pair of the messages' texts, true and false, stay
  // within the odds table.
  const auto& pairs = test::message_pairs();
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    for (std::size_t j = i; j < pairs.size() && j < i + 3; ++j) {
      std::string_view original = pairs[i].original, translation = pairs[j].translation;
      int classes[feature_count];
      QuickSignature oq = quick_signature(original), tq = quick_signature(translation);
      feature_classes(oq, text_signature(original), 3, 0, tq, text_signature(translation), 0, 3,
                      tq.log_length - oq.log_length, classes);
      for (int feature = 0; feature < feature_count; ++feature) {
        EXPECT_GE(classes[feature], 0);
        EXPECT_LT(classes[feature], most_classes);
      }
    }
  }
}

}  // namespace
