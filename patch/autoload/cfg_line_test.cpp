/*
 * Table-driven tests of the CFG line functions against the item rows from EepromItemRows. The
 * first test runs RewriteCfgLines over whole file contents and compares the complete output, so a
 * change to any other byte fails as well. The second checks which item MatchCfgLine finds for
 * single lines, the rule that rewriting depends on.
 */
#include "patch/autoload/cfg_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/base/eeprom_items.h"

namespace KV_UNITY_ID {

// Kept apart from the texts it precedes: in a single literal, a following hex digit such as the
// 'a' of "a\r\nb" would be read as part of the last \x escape.
const std::string kBom = "\xEF\xBB\xBF";

// Every form of a line that the reader takes a node ID or serial number from is found by the
// write-back and given its new value in place, with all else in the file kept byte for byte;
// a line the reader does not take is never rewritten.
TEST(RewriteCfgLines, RewritesExactlyTheLinesTheReaderTakes) {
  struct Case {
    const char* name;
    std::string contents;
    std::vector<CfgLineEdit> edits;
    std::optional<std::string> expected;  // none: refused
  };
  const CfgLineEdit nodeId1{1, ItemId::NodeId, "02 C5 A1 68 00 02"};
  const CfgLineEdit nodeId2{2, ItemId::NodeId, "02 C5 A1 68 00 02"};
  const CfgLineEdit serial2{2, ItemId::Sn, "00 00 10"};
  // The cases up to NoEditsKeepsAll must succeed; those after it must be refused as a whole.
  // LongerKeyword shows that extra characters after a known keyword still name its item, and
  // LongerTokensCanonical that the old value is replaced entirely, including surplus digits.
  const Case cases[] = {
      {"Plain", "NODEID = 02 C5 A1 68 00 01\n", {nodeId1}, "NODEID = 02 C5 A1 68 00 02\n"},
      {"ByteOrderMarkKept",
       kBom + "NODEID = 02 C5 A1 68 00 01\r\nSN = 00 00 0F\r\n",
       {nodeId1, serial2},
       kBom + "NODEID = 02 C5 A1 68 00 02\r\nSN = 00 00 10\r\n"},
      {"LowerCase", "nodeid = 02 c5 a1 68 00 01\n", {nodeId1}, "nodeid = 02 C5 A1 68 00 02\n"},
      {"LeadingBlanks",
       "   NODEID = 02 C5 A1 68 00 01\n",
       {nodeId1},
       "   NODEID = 02 C5 A1 68 00 02\n"},
      {"TabBeforeEquals",
       "NODEID\t=\t02 C5 A1 68 00 01\n",
       {nodeId1},
       "NODEID\t=\t02 C5 A1 68 00 02\n"},
      {"LongerKeyword",
       "NODEIDX = 02 C5 A1 68 00 01\n",
       {nodeId1},
       "NODEIDX = 02 C5 A1 68 00 02\n"},
      {"NoBlanksAroundEquals", "NODEID=02 C5 A1 68 00 01", {nodeId1}, "NODEID=02 C5 A1 68 00 02"},
      {"CommentKept",
       "NODEID = 02 C5 A1 68 00 01; next free\n",
       {nodeId1},
       "NODEID = 02 C5 A1 68 00 02; next free\n"},
      {"LongerTokensCanonical",
       "NODEID = 02AA C5 A1 68 00 01\n",
       {nodeId1},
       "NODEID = 02 C5 A1 68 00 02\n"},
      {"LoneCarriageReturnAtTheEnd",
       "; pool\nNODEID = 02 C5 A1 68 00 01\r",
       {nodeId2},
       "; pool\nNODEID = 02 C5 A1 68 00 02\r"},
      {"SerialLowerCaseAfterOthers",
       "NODEID = 02 C5 A1 68 00 01\nsn = 00 00 0f\n",
       {serial2},
       "NODEID = 02 C5 A1 68 00 01\nsn = 00 00 10\n"},
      {"OnlyTheNamedLineOfTwo",
       "NODEID = 02 C5 A1 68 00 09\nNODEID = 02 C5 A1 68 00 01\n",
       {nodeId2},
       "NODEID = 02 C5 A1 68 00 09\nNODEID = 02 C5 A1 68 00 02\n"},
      {"NoEditsKeepsAll", kBom + "a\r\nb\n\nc", {}, kBom + "a\r\nb\n\nc"},
      // The line is no longer the one the value came from.
      {"LineNamesAnotherItem", "VID = 3A 7E\n", {nodeId1}, std::nullopt},
      {"LineIsAComment", ";NODEID = 02 C5 A1 68 00 01\n", {nodeId1}, std::nullopt},
      {"LineIsShort", "N=1\n", {nodeId1}, std::nullopt},
      {"NoEquals", "NODEID 02 C5 A1 68 00 01\n", {nodeId1}, std::nullopt},
      {"LineMissing", "NODEID = 02 C5 A1 68 00 01\n", {nodeId2}, std::nullopt},
      {"TabIndentIsNoKeyword", "\tNODEID = 02 C5 A1 68 00 01\n", {nodeId1}, std::nullopt},
  };
  for (const Case& c : cases) {
    // An empty optional equals only another empty one, so a refusal and an empty output cannot be
    // confused. The case name tells which row failed.
    EXPECT_EQ(RewriteCfgLines(c.contents, EepromItemRows(), c.edits), c.expected) << c.name;
  }
}

TEST(MatchCfgLine, NamesTheItemByTheReadersRule) {
  struct Case {
    std::string line;
    bool counts;
    ItemId id;  // Count: no item
  };
  // "NOD" is refused for its length, whereas FOOBAR counts as a line but names no item; the reader
  // has to tell these two apart.
  const Case cases[] = {
      {"NODEID = 01", true, ItemId::NodeId},   {"  nodeidx\t= 01", true, ItemId::NodeId},
      {"SN = 00 00 01", true, ItemId::Sn},     {"SNX = 00 00 01", true, ItemId::Sn},
      {"; NODEID = 01", false, ItemId::Count}, {"NOD", false, ItemId::Count},
      {"FOOBAR = 1", true, ItemId::Count},
  };
  for (const Case& c : cases) {
    const CfgLineMatch match = MatchCfgLine(EepromItemRows(), c.line);
    EXPECT_EQ(match.counts, c.counts) << c.line;
    // An index outside the rows marks an unknown keyword or a skipped line, so it is mapped to
    // Count before the rows are accessed.
    const ItemId id =
        match.index < EepromItemRows().size() ? EepromItemRows()[match.index].id : ItemId::Count;
    EXPECT_EQ(id, c.id) << c.line;
  }
}

}  // namespace KV_UNITY_ID
