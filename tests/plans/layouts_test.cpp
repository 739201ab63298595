// The table layouts of every release: column counts, the well-formedness the store relies on, the
// spellings and orders that are easy to get wrong, and the layouts built from another release's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "layouts/v211.h"
#include "layouts/v252.h"
#include "layouts/v30.h"
#include "layouts/v31.h"
#include "layouts/v4.h"
#include "layouts/v5.h"
#include "layouts/v6.h"

namespace layouts {
namespace {

// The span does not own the tables. It refers to a release's kTables, which lives at namespace
// scope and so outlasts the static list below.
struct Release {
  std::string_view name;
  std::span<const TableLayout> tables;
};

// Built on the first call and shared by the tests after that. The order, newest release first, is
// part of the contract: TablesAndColumnCountsPerRelease pairs this list with its own by index, so
// a release has to be added at the same place in both.
const std::vector<Release>& Releases() {
  static const std::vector<Release> kReleases{
      {"6.xx", v6::kTables}, {"5.xx", v5::kTables},  {"4.xx", v4::kTables},   {"3.1x", v31::kTables},
      {"3.0x", v30::kTables}, {"2.52", v252::kTables}, {"2.11", v211::kTables},
  };
  return kReleases;
}

// Keeps the names in column order, so a comparison of two results checks positions as well as
// spellings. The views refer to the layout's own text, nothing is copied.
std::vector<std::string_view> Names(Layout layout) {
  std::vector<std::string_view> out;
  for (const Column& c : layout) out.push_back(c.name);
  return out;
}

TEST(Layouts, TablesAndColumnCountsPerRelease) {
  struct Count {
    std::string_view file;
    std::size_t columns;
  };
  const std::vector<std::pair<std::string_view, std::vector<Count>>> expected{
      {"6.xx",
       {{"BOLH.ADT", 91}, {"cons.ADT", 12}, {"delt.ADT", 7}, {"um.ADT", 1}, {"dft.adt", 12}, {"ctrl.ADT", 67},
        {"lbls.adt", 26}, {"desc.ADT", 21}, {"BOLD.ADT", 20}, {"carr.ADT", 11}, {"clas.ADT", 1}, {"plac.adt", 2},
        {"eacc.ADT", 7}, {"prgd.adt", 20}, {"prgh.adt", 91}, {"sys.adt", 50}, {"thir.ADT", 5}}},
      {"5.xx",
       {{"BOLH.ADT", 64}, {"cons.ADT", 11}, {"delt.ADT", 7}, {"um.ADT", 1}, {"dft.ADT", 12}, {"ctrl.ADT", 55},
        {"lbls.adt", 26}, {"desc.ADT", 10}, {"BOLD.ADT", 13}, {"carr.ADT", 9}, {"clas.ADT", 1}, {"plac.adt", 2},
        {"eacc.ADT", 7}, {"prgd.adt", 13}, {"prgh.adt", 64}, {"sys.adt", 10}, {"thir.ADT", 5}}},
      {"4.xx",
       {{"BOLH.ADT", 64}, {"cons.ADT", 11}, {"delt.ADT", 7}, {"um.ADT", 1}, {"dft.ADT", 12}, {"ctrl.ADT", 53},
        {"lbls.adt", 26}, {"desc.ADT", 10}, {"BOLD.ADT", 13}, {"carr.ADT", 9}, {"clas.ADT", 1}, {"plac.adt", 2},
        {"prgd.adt", 13}, {"prgh.adt", 64}, {"sys.adt", 10}, {"thir.ADT", 5}}},
      {"3.1x",
       {{"BOLH.ADT", 54}, {"cons.ADT", 8}, {"delt.ADT", 5}, {"um.ADT", 1}, {"dft.ADT", 11}, {"ctrl.ADT", 51},
        {"desc.ADT", 9}, {"BOLD.ADT", 11}}},
      {"3.0x",
       {{"BOLH.ADT", 54}, {"cons.ADT", 8}, {"delt.ADT", 5}, {"um.ADT", 1}, {"ctrl.ADT", 51}, {"desc.ADT", 7},
        {"BOLD.ADT", 11}}},
      {"2.52",
       {{"carrier.ADT", 6}, {"consignedto.ADT", 6}, {"delto.ADT", 5}, {"ctl.ADT", 18}, {"desc.ADT", 2},
        {"thirdp.ADT", 5}}},
      {"2.11", {{"carrier.ADT", 6}, {"consignedto.ADT", 4}, {"desc.ADT", 2}, {"ctl.ADT", 18}}},
  };
  // The loops below index both lists with one counter, so a difference in length has to end the
  // test before an element past the end is read. The same holds for the table count further down.
  ASSERT_EQ(Releases().size(), expected.size());
  for (std::size_t r = 0; r < expected.size(); ++r) {
    SCOPED_TRACE(Releases()[r].name);
    // A release out of place stops the test here, instead of giving a long run of failures from
    // comparing two unrelated releases.
    ASSERT_EQ(Releases()[r].name, expected[r].first);
    const auto tables = Releases()[r].tables;
    ASSERT_EQ(tables.size(), expected[r].second.size());
    for (std::size_t t = 0; t < tables.size(); ++t) {
      // The comparison is case-sensitive on purpose of the data: 6.xx has "dft.adt" where 5.xx has
      // "dft.ADT".
      EXPECT_EQ(tables[t].file, expected[r].second[t].file);
      EXPECT_EQ(tables[t].layout.size(), expected[r].second[t].columns) << tables[t].file;
    }
  }
}

TEST(Layouts, ColumnsAreWellFormed) {
  for (const Release& release : Releases()) {
    for (const TableLayout& table : release.tables) {
      SCOPED_TRACE(std::string(release.name) + " " + std::string(table.file));
      EXPECT_TRUE(NumberedInOrder(table.layout));
      std::set<std::string> folded;
      for (const Column& c : table.layout) {
        std::string lower(c.name);
        // The lambda takes an unsigned char because std::tolower is undefined for negative values
        // other than EOF, which a plain char may hold.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
        // insert reports false in second when the lower-cased name is already there. DProdId and
        // DProdID would collide within one table; they are accepted only because one is in kDesc
        // and the other in kBOLD.
        EXPECT_TRUE(folded.insert(lower).second) << "two columns named " << c.name << " regardless of case";
        EXPECT_FALSE(c.name.empty());
        // Only strings carry a real width. A blob has the fixed size 1 and the other types have 0,
        // so comparing sizes across two layouts says something about strings alone.
        switch (c.type) {
          case FieldType::ftString: EXPECT_GT(c.size, 0) << c.name; break;
          case FieldType::ftBlob: EXPECT_EQ(c.size, 1) << c.name; break;
          default: EXPECT_EQ(c.size, 0) << c.name; break;
        }
      }
    }
  }
}

TEST(Layouts, SpellingsAndOrdersThatMatter) {
  // The placard columns of the 6.xx headers stand in this order on disk.
  const auto headers = Names(v6::kBOLH);
  // The range is half open and counts from 0, so it covers columns 53 to 58. The UM columns of 2
  // and 3 come before HPlacardsReg2 itself, which a tidied order would break.
  EXPECT_EQ(std::vector<std::string_view>(headers.begin() + 52, headers.begin() + 58),
            (std::vector<std::string_view>{"HPlacardsReg1", "HPlacardsReg1UM", "HPlacardsReg2UM", "HPlacardsReg3UM",
                                           "HPlacardsReg2", "HPlacardsReg3"}));
  EXPECT_EQ(v6::kCtrl[32].name, "CShowHazzard");
  EXPECT_EQ(v6::kCtrl[54].name, "cShowEmerResp");
  EXPECT_EQ(v6::kCtrl[57].name, "cdftBillToCD");
  // The description and detail tables spell the same words differently: DProdId and Dweight here,
  // DProdID and DWeight in kBOLD.
  EXPECT_EQ(v6::kDesc[2].name, "DProdId");
  EXPECT_EQ(v6::kDesc[4].name, "Dweight");
  EXPECT_EQ(v6::kBOLD[12].name, "DProdID");
  EXPECT_EQ(v6::kBOLD[6].name, "DWeight");
  EXPECT_EQ(v6::kBOLD[2].type, FieldType::ftAutoInc);
  EXPECT_EQ(v6::kCtrl[11].type, FieldType::ftBlob);
  // Index 48 is column 49, the one the 3.1x plan copies into header column 53 of 6.xx under
  // another name and with a smaller width.
  EXPECT_EQ(v31::kBOLH[48].name, "HPlacardsReg");
  EXPECT_EQ(v31::kBOLH[48].size, 40);
  EXPECT_EQ(v31::kUM[0].size, 3);
  EXPECT_EQ(v6::kUM[0].size, 4);
}

// The other purge tables are their live tables' layouts themselves (references in v5.h and v6.h).
TEST(Layouts, PurgeDetailsDifferFromTheLiveDetailsInDLno) {
  // Guards the shared index in the loop below.
  ASSERT_EQ(v5::kPrgd.size(), v5::kBOLD.size());
  for (std::size_t i = 0; i < v5::kPrgd.size(); ++i) {
    const bool differs = v5::kPrgd[i].type != v5::kBOLD[i].type;
    // Comparing the flag with i == 2 checks both directions: the third column must differ in type
    // and the others must not. Names and sizes are not compared here.
    EXPECT_EQ(differs, i == 2) << v5::kPrgd[i].name;
  }
  EXPECT_EQ(v5::kPrgd[2].type, FieldType::ftInteger);
}

// The eight tables are those the 5.xx plan takes over with bulk copy steps. Such a step is
// described by its column count alone, with no assignments that could make up for a difference in
// layout.
TEST(Layouts, FiveMatchesSixWhereWholeTablesAreCopied) {
  // The first pair names its type so that the element type of the list can be deduced from it; the
  // plain braces after it then convert to Layout views.
  for (const auto& [v5Table, v6Table] : {std::pair{Layout(v5::kDelt), Layout(v6::kDelt)}, {v5::kUM, v6::kUM},
                                         {v5::kDft, v6::kDft}, {v5::kLbls, v6::kLbls}, {v5::kClas, v6::kClas},
                                         {v5::kPlac, v6::kPlac}, {v5::kEacc, v6::kEacc}, {v5::kThir, v6::kThir}}) {
    EXPECT_TRUE(SameColumns(v5Table, v6Table)) << v6Table.front().name;
  }
}

TEST(Layouts, FourIsFiveWithAShorterControlTable) {
  ASSERT_EQ(v4::kCtrl.size(), 53u);
  // The first 53 of the 55 columns in 5.xx must equal the whole 4.xx table. The two left over, at
  // indexes 53 and 54, are named below; the 4.xx plan has to fill them with constants.
  EXPECT_TRUE(SameColumns(v4::kCtrl, Layout(v5::kCtrl).first(53)));
  EXPECT_EQ(v5::kCtrl[53].name, "CShowSec7Sig");
  EXPECT_EQ(v5::kCtrl[54].name, "cShowEmerResp");
}

TEST(Layouts, ThreeZeroDescriptionsLackTwoColumnsAndAreNarrower) {
  std::vector<std::string_view> expected = Names(v31::kDesc);
  // The end of the range is excluded, so indexes 1 and 2 go and nine names become seven.
  expected.erase(expected.begin() + 1, expected.begin() + 3);  // DDesc2, DProdId
  EXPECT_EQ(Names(v30::kDesc), expected);
  EXPECT_EQ(v30::kDesc[0].size, 60);
  EXPECT_EQ(v31::kDesc[0].size, 75);
  // With two columns gone before it, index 5 in 3.0x is the same column as index 7 in 3.1x.
  EXPECT_EQ(v30::kDesc[5].size, 5);
  EXPECT_EQ(v31::kDesc[7].size, 10);
}

TEST(Layouts, TwoElevenDiffersFromTwoFiveTwoAsListed) {
  EXPECT_TRUE(SameColumns(v211::kConsignedTo, Layout(v252::kConsignedTo).first(4)));
  // Both control tables have 18 columns according to the counts above, so one index serves for
  // both.
  for (std::size_t i = 0; i < v211::kCtl.size(); ++i) {
    const Column& a = v211::kCtl[i];
    const Column& b = v252::kCtl[i];
    const bool differs = a.name != b.name || a.type != b.type || a.size != b.size;
    // Columns 1 and 10 must differ in name, type or size, and the rest must agree in all three. A
    // difference that disappears fails just as a new one does.
    EXPECT_EQ(differs, i == 0 || i == 9) << a.name;
  }
  EXPECT_EQ(v211::kCtl[0].name, "Regno");
  EXPECT_EQ(v211::kCtl[0].size, 15);
  EXPECT_EQ(v211::kCtl[9].type, FieldType::ftSmallint);
}

TEST(Layouts, TwoFiveTwoTablesHoldTheLeadingSixColumnNames) {
  for (const auto& [old, current] : {std::pair{Layout(v252::kCarrier), Layout(v6::kCarr)},
                                     {v252::kConsignedTo, v6::kCons}, {v252::kDelTo, v6::kDelt},
                                     {v252::kCtl, v6::kCtrl}, {v252::kThirdP, v6::kThir}}) {
    for (std::size_t i = 0; i < old.size(); ++i) {
      // A Layout is a view, so equal data pointers identify the control table among the pairs.
      // Only its columns 10 and 11 have other names in 6.xx.
      const bool renamed = old.data() == v252::kCtl.data() && (i == 9 || i == 10);  // NxtBolNo, NoCopies
      // Equality is expected to be the opposite of renamed, so the two renamed columns must really
      // differ. The older table sets the loop bound, since it is never the longer one of these
      // pairs.
      EXPECT_EQ(old[i].name == current[i].name, !renamed) << old[i].name << " / " << current[i].name;
    }
  }
}

}  // namespace
}  // namespace layouts
