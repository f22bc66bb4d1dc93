// The find's folding with real Japanese cases: each rule, and what must stay
// apart (different kana, a mark with nothing to compose with, kanji).

#include "core/text_fold.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/printers.hpp"

namespace ostrel {
namespace {

struct FoldPair {
  const char* rule;
  std::u16string_view a;
  std::u16string_view b;
};

// Each pair folds to the same text.
const FoldPair kSame[] = {
    {"ASCII case", u"Google Maps", u"google MAPS"},
    {"full-width Latin", u"ＡＢＣｘｙｚ", u"abcXYZ"},
    {"full-width digits and signs", u"１２３＠＃．", u"123@#."},
    {"half-width katakana", u"ｶﾀｶﾅ", u"カタカナ"},
    {"half-width voiced mark composes", u"ｶﾞｷﾞｸﾞ", u"ガギグ"},
    {"half-width semi-voiced mark composes", u"ﾊﾟﾋﾟﾌﾟ", u"パピプ"},
    {"half-width vu", u"ｳﾞｧｲｵﾘﾝ", u"ヴァイオリン"},
    {"half-width small kana and punctuation", u"ｯｬ｡｢｣･", u"ッャ。「」・"},
    {"hiragana to katakana", u"ひらがな", u"ヒラガナ"},
    {"hiragana voiced", u"がっこう", u"ガッコウ"},
    {"hiragana vu", u"ゔ", u"ヴ"},
    {"hiragana iteration marks", u"ゝゞ", u"ヽヾ"},
    {"combining voiced mark composes", u"か\u3099さ\u309A", u"ガサ\u309A"},
    {"spacing voiced mark composes", u"か゛", u"が"},
    {"spacing marks after katakana", u"ハ゜ヒ゛ウ゛", u"パビヴ"},
    {"spacing mark after an iteration mark", u"ゝ゛", u"ゞ"},
    {"spacing mark after half-width kana", u"ﾊ゜ｶ゛", u"パガ"},
    {"spacing and half-width marks alike", u"ﾃ゛ｰﾀ", u"ﾃﾞｰﾀ"},
    {"hiragana and half-width together", u"ﾃﾞｰﾀ", u"でーた"},
    {"long vowel and full-width hyphen", u"コーヒー", u"コ－ヒ－"},
    {"long vowel and horizontal bar", u"コーヒー", u"コ―ヒ―"},
    {"long vowel and em dash", u"コーヒー", u"コ—ヒ—"},
    {"long vowel and half-width long vowel", u"コーヒー", u"ｺｰﾋｰ"},
    {"long vowel and ASCII hyphen", u"e-mail", u"eーmail"},
    {"wave dash and full-width tilde", u"10〜20", u"１０～２０"},
    {"wave dash and ASCII tilde", u"~user", u"〜USER"},
    {"Latin-1 case", u"Café", u"CAFÉ"},
    {"Greek case", u"Ωμέγα", u"ωΜΈΓΑ"},
    {"ideographic blank", u"a\u3000b", u"a b"},
};

// Each pair stays apart.
const FoldPair kApart[] = {
    {"voiced kana is another kana", u"カ", u"ガ"},          {"semi-voiced and voiced differ", u"パ", u"バ"},
    {"small kana differ from large", u"ァ", u"ア"},         {"mark without a kana stays", u"ﾞ", u""},
    {"mark after a kana that takes none", u"ﾝﾞ", u"ン"},    {"kanji unchanged", u"日本", u"日夲"},
    {"enclosed ideograph is not its word", u"㈱", u"(株)"}, {"hyphen is not an underscore", u"a-b", u"a_b"},
    {"full stop is not the ideographic one", u".", u"。"},
    {"spacing mark after a kana that takes none", u"ン゛", u"ン"},
    {"spacing semi-voiced mark after a kana that takes only the voiced", u"カ゜", u"ガ"},
};

// Where nothing composes, the spacing marks stay as they are: alone, after
// a letter, after a kana without that form, after a kana already voiced.
TEST(TextFold, SpacingMarksStayWhereNothingComposes) {
  EXPECT_EQ(Folded(u"゛゜"), u"゛゜");
  EXPECT_EQ(Folded(u"a゛"), u"a゛");
  EXPECT_EQ(Folded(u"ン゛ア゜"), u"ン゛ア゜");
  EXPECT_EQ(Folded(u"が゛"), u"ガ゛");
  EXPECT_EQ(Folded(u"ぱ゜"), u"パ゜");
}

// A spacing mark typed after a kana finds the kana with the mark, and the
// other way round.
TEST(TextFold, TheFindSeesASpacingMarkAsItsKana) {
  const AddressEntry typed_with_marks{u"ト゛ライフ゛", u"", u"", u""};
  const AddressEntry precomposed{u"ドライブ", u"", u"", u""};
  EXPECT_TRUE(EntryMatches(TextsOf(precomposed), FindWords(u"と゛らいふ゛")));
  EXPECT_TRUE(EntryMatches(TextsOf(typed_with_marks), FindWords(u"どらいぶ")));
  EXPECT_FALSE(EntryMatches(TextsOf(precomposed), FindWords(u"とらいふ")));
}

TEST(TextFold, FoldsEachRule) {
  for (const FoldPair& c : kSame) EXPECT_EQ(Folded(c.a), Folded(c.b)) << c.rule;
}

TEST(TextFold, KeepsApartWhatDiffers) {
  for (const FoldPair& c : kApart) EXPECT_NE(Folded(c.a), Folded(c.b)) << c.rule;
}

TEST(TextFold, TheTableIsIdempotentAndLeavesSurrogatesAlone) {
  for (char32_t c = 0; c <= 0xFFFF; ++c) {
    const char16_t f = FoldForFind(static_cast<char16_t>(c));
    ASSERT_EQ(FoldForFind(f), f) << std::hex << static_cast<unsigned>(c);
    if (c >= 0xD800 && c <= 0xDFFF) {
      ASSERT_EQ(f, static_cast<char16_t>(c));
    }
  }
  // A text with a character outside the plane folds unit by unit, intact.
  EXPECT_EQ(Folded(u"A\U0001F600"), u"a\U0001F600");
}

TEST(TextFold, QueryWordsSplitAtBlanksOfBothWidths) {
  EXPECT_EQ(FindWords(u"  Ｆｏｏ　ﾊﾞｰ\tbaz  "), (std::vector<std::u16string>{u"foo", u"バ-", u"baz"}));
  EXPECT_TRUE(FindWords(u" 　 ").empty());
  EXPECT_TRUE(FindWords(u"").empty());
}

TEST(TextFold, EveryWordInSomeTextOfTheEntry) {
  const AddressEntry e{u"株式会社サンプル", u"https://example.co.jp/", u"ニュース", u"毎朝 読む"};
  struct Query {
    std::u16string_view query;
    bool matches;
  };
  const Query kQueries[] = {
      {u"さんぷる", true},           // hiragana finds the katakana name
      {u"ｻﾝﾌﾟﾙ EXAMPLE", true},      // two words in two columns
      {u"にゅーす　毎朝", true},     // category and comment, a full-width blank between
      {u"サンプル missing", false},  // one word in no text: AND
      {u"ルh", false},               // never across two texts
      {u"co.jp/ニュース", false},    // nor from the URL into the category
      {u"", true},                   // no words: every entry
  };
  for (const Query& q : kQueries)
    EXPECT_EQ(EntryMatches(TextsOf(e), FindWords(q.query)), q.matches) << testing::ToUtf8(q.query);
}

TEST(TextFold, NarrowingQueries) {
  const auto w = [](std::u16string_view q) { return FindWords(q); };
  EXPECT_TRUE(NarrowsQuery(w(u"abc"), w(u"ab")));
  EXPECT_TRUE(NarrowsQuery(w(u"ab cd"), w(u"ab")));
  EXPECT_TRUE(NarrowsQuery(w(u"xabx cd"), w(u"cd ab")));
  EXPECT_FALSE(NarrowsQuery(w(u"ab"), w(u"abc")));
  EXPECT_FALSE(NarrowsQuery(w(u"ab"), w(u"ab cd")));
}

}  // namespace
}  // namespace ostrel
