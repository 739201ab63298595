/*
 * Spells out the expected steps of six conversions as plain data, built afresh on each call and
 * returned by value. Small helpers make single rules, the Add functions append one rule per column
 * name, and the record functions gather the rules of one table, which Step then ties to its files,
 * status text and progress. Facts4x starts from the result of Facts5x and Facts30x from that of
 * Facts31x, then each edits its copy, so a change to either base reaches the plan derived from it.
 * Facts252 and Facts211 share only the control record of Control2x.
 */
#include "facts.h"

#include <cstdio>

namespace e2e {
namespace {

using Rules = std::vector<Rule>;

// The destination column comes first and the source column second, the reverse of the order in
// which the data flows.
Rule From(std::string dest, std::string source) { return {std::move(dest), Rule::kFrom, std::move(source)}; }
Rule Text(std::string dest, std::string text) { return {std::move(dest), Rule::kText, std::move(text)}; }
Rule Empty(std::string dest) { return {std::move(dest), Rule::kEmpty}; }
Rule Unassigned(std::string dest) { return {std::move(dest), Rule::kUnassigned}; }
Rule LineNumber(std::string dest) { return {std::move(dest), Rule::kLineNumber}; }

// Numbered column names: Numbered("CFlag", 6, 10, 2) is CFlag06 .. CFlag10.
std::vector<std::string> Numbered(const std::string& stem, int first, int last, int digits = 1) {
  // Both ends are included, and a first above last gives an empty list.
  std::vector<std::string> names;
  for (int i = first; i <= last; ++i) {
    char buf[8];
    // The width is a minimum taken from digits: with 2, 6 becomes 06 and 10 stays 10; with 1, 6 to
    // 15 come out unpadded. The buffer holds seven characters and the terminating zero.
    std::snprintf(buf, sizeof buf, "%0*d", digits, i);
    names.push_back(stem + buf);
  }
  return names;
}

void AddText(Rules& rules, const std::vector<std::string>& names, const std::string& text) {
  for (const auto& n : names) rules.push_back(Text(n, text));
}
void AddLogical(Rules& rules, const std::vector<std::string>& names, bool value) {
  // The empty braces fill arg, so that value lands in the fourth field, logical.
  for (const auto& n : names) rules.push_back({n, Rule::kLogical, {}, value});
}
void AddEmpty(Rules& rules, const std::vector<std::string>& names) {
  for (const auto& n : names) rules.push_back(Empty(n));
}

Rules DetailLines() { return {LineNumber("DLno")}; }

Rules SystemRecord() {
  Rules r{Text("qversion", "6.00")};
  // The forty flags fall into four runs of ten that meet without overlapping: 6 to 15 and 16 to 25
  // are the texts N and Y, 26 to 35 and 36 to 45 the logical constants false and true. Moving one
  // boundary means moving its neighbour too, or a column gets two rules or none.
  AddText(r, Numbered("qflag", 6, 15), "N");
  AddText(r, Numbered("qflag", 16, 25), "Y");
  AddLogical(r, Numbered("qflag", 26, 35), false);
  AddLogical(r, Numbered("qflag", 36, 45), true);
  return r;
}

Rules Control5x() {
  Rules r{Text("cShowLblCarrier", "N"), Text("cShowLblPieces", "Y")};
  AddText(r, Numbered("CFlag", 6, 10, 2), "N");
  return r;  // cdftBillToCD .. cdftBillToAdd3 have no source column: no value
}

// The text for CFlag06 to CFlag10 is the one thing in which the two callers differ: Facts31x
// passes N, Facts30x passes Y.
Rules Control3x(const std::string& flags6to10) {
  Rules r{Empty("CDOTHazmatRegNo"), Text("CShowPro", "Y"),         Text("CShowSec7Sig", "N"),
          Text("cShowEmerResp", "N"), Text("cShowLblCarrier", "N"), Text("cShowLblPieces", "Y")};
  AddText(r, Numbered("CFlag", 6, 10, 2), flags6to10);
  return r;
}

// The control record of 2.52 and 2.11: a few columns copied, the rest constants.
Rules Control2x() {
  Rules r{From("CNxtBolNo", "NxtBolNo"), From("CNoCopies", "NoCopies")};
  AddEmpty(r, {"CDftShipper", "CDftPrepaid"});
  r.push_back(Text("CShipLabelType", "L"));
  AddEmpty(r, {"CShipLabelCopies", "CEmergencyContact", "CEmergencyPhone", "CDOTHazmatRegNo", "CDftMessage"});
  // CFlag takes two digits, CFlag01 to CFlag05 here and CFlag06 to CFlag10 near the end, while
  // CShowFlag takes one, CShowFlag1 to CShowFlag5.
  AddText(r, Numbered("CFlag", 1, 5, 2), "N");
  r.push_back(Text("CLabelPrinterType", "L"));
  AddText(r,
          {"CShowHazzard", "CShowPro", "CShowSCAC", "CShowCarrierNo", "CShowTrailer", "CShowSeal", "CShowCOD",
           "CShowDOTReg", "CShowPlacards", "CShowUM", "CShowNMFC", "CShowPDF"},
          "Y");
  r.push_back(Text("CShowBOLNo", "1"));
  AddText(r, Numbered("CShowFlag", 1, 5), "Y");
  r.push_back(Text("CModBOLno", "N"));
  r.push_back(Empty("Cdclvalue"));
  r.push_back(Text("CdclPer", "LBS"));
  AddText(r, {"CShowSec7Sig", "cShowEmerResp", "cShowLblCarrier"}, "N");
  r.push_back(Text("cShowLblPieces", "Y"));
  AddText(r, Numbered("CFlag", 6, 10, 2), "N");
  return r;
}

StepFacts Step(std::string source, std::string destination, std::string status, int progress, Rules rules = {}) {
  // The initializers follow the field order of StepFacts: the two false values are singleRecord
  // and bulk. A step that needs either one has it set afterwards, by Bulk or by the caller.
  return {std::move(source), std::move(destination), std::move(status), progress, false, false, std::move(rules)};
}

// Works on its own copy of the step and hands that back, so it can wrap a Step call inside a list.
StepFacts Bulk(StepFacts step) {
  step.bulk = true;
  return step;
}

}  // namespace

PlanFacts Facts5x() {
  // Steps stand in running order with rising progress, and the final empty braces are the closing
  // message. Facts4x picks steps out of this list by their exact destination text, so respelling a
  // destination here also means changing it there.
  return {"Quarrow BOL Data Conversion Program v 5.xx - 6.xx",
          {
              Step("BOLH.ADT", "BOLH.ADT", "BOLH File Converted", 10),
              Step("cons.ADT", "cons.ADT", "Consigned To File Converted", 20),
              Bulk(Step("delt.ADT", "delt.ADT", "Deliver To File Converted", 30)),
              Bulk(Step("um.ADT", "um.ADT", "UM File Converted", 35)),
              Bulk(Step("dft.ADT", "dft.adt", "Defaults File Converted", 40)),
              Step("ctrl.ADT", "ctrl.ADT", "Control File Converted", 50, Control5x()),
              Bulk(Step("lbls.adt", "lbls.adt", "Labels File Converted", 55)),
              Step("desc.ADT", "desc.ADT", "Descriptions File Converted", 60),
              Step("BOLD.ADT", "BOLD.ADT", "BOL Detail File Converted", 70, DetailLines()),
              Step("carr.ADT", "carr.ADT", "Carrier File Converted", 75),
              Bulk(Step("clas.ADT", "clas.ADT", "Class File Converted", 80)),
              Bulk(Step("plac.adt", "plac.adt", "Placards File Converted", 85)),
              Bulk(Step("eacc.ADT", "eacc.ADT", "Email System File Converted", 87)),
              Step("prgd.adt", "prgd.adt", "Purge Detail File Converted", 90, DetailLines()),
              Step("prgh.adt", "prgh.adt", "Purge Header File Converted", 95),
              Step("sys.adt", "sys.adt", "System File Converted", 96, SystemRecord()),
              Bulk(Step("thir.ADT", "thir.ADT", "Third Party Billing File Converted", 99)),
          },
          {}};
}

PlanFacts Facts4x() {
  PlanFacts f = Facts5x();
  f.title = "Quarrow BOL Data Conversion Program v 4.xx - 6.xx";
  // The other steps keep their progress values, so here the sequence goes from 85 straight to 90.
  std::erase_if(f.steps, [](const StepFacts& s) { return s.destination == "eacc.ADT"; });
  // Delivery addresses, units, defaults and labels go record by record here, column into namesake.
  for (StepFacts& s : f.steps) {
    // The comparison heeds case: the defaults table matches as dft.adt, its destination spelling,
    // and would not match as dft.ADT, its source spelling. The class, placards and third party
    // steps are not named, so they stay bulk copies.
    if (s.destination == "delt.ADT" || s.destination == "um.ADT" || s.destination == "dft.adt" ||
        s.destination == "lbls.adt") {
      s.bulk = false;
    }
    if (s.destination == "ctrl.ADT") {
      // These two are added to the rules from Control5x, which has none for either column, so each
      // column still has a single rule.
      s.rules.push_back(Text("CShowSec7Sig", "N"));
      s.rules.push_back(Text("cShowEmerResp", "N"));
    }
  }
  return f;
}

PlanFacts Facts31x() {
  Rules bolh{From("HPlacardsReg1", "HPlacardsReg")};
  AddEmpty(bolh, {"HConsContact", "HConsPhone", "HDelContact", "HDelPhone", "HPlacardsReg1UM", "HPlacardsReg2UM",
                  "HPlacardsReg3UM", "HPlacardsReg2", "HPlacardsReg3", "HDept"});
  // Starts from the line number rule and adds two empty columns, so the detail table has three
  // rules in all.
  Rules bold = DetailLines();
  AddEmpty(bold, {"DNMFCSub", "DProdID"});
  return {"Quarrow BOL Data Conversion Program v 3.1x - 6.xx",
          {
              Step("BOLH.ADT", "BOLH.ADT", "BOLH File Converted", 20, bolh),
              Step("cons.ADT", "cons.ADT", "Consigned To File Converted", 40,
                   {Empty("BConsContact"), Empty("BConsPhone"), Empty("BConsID")}),
              Step("delt.ADT", "delt.ADT", "Deliver To File Converted", 60, {Empty("mContact"), Empty("mPhone")}),
              Step("um.ADT", "um.ADT", "UM File Converted", 65),
              Step("dft.ADT", "dft.adt", "Defaults File Converted", 70, {Empty("vdftshipper")}),
              Step("ctrl.ADT", "ctrl.ADT", "Control File Converted", 75, Control3x("N")),
              Step("desc.ADT", "desc.ADT", "Descriptions File Converted", 80, {Empty("DSub")}),
              Step("BOLD.ADT", "BOLD.ADT", "BOL Detail File Converted", 95, bold),
          },
          "All Files have been Converted !!"};
}

PlanFacts Facts30x() {
  PlanFacts f = Facts31x();
  f.title = "Quarrow BOL Data Conversion Program v 3.0x - 6.x";
  f.closingMessage = "All Files Converted !!";
  // Dropping the defaults step leaves the other progress values alone: 65 for the units is
  // followed by 75 for the control file.
  std::erase_if(f.steps, [](const StepFacts& s) { return s.destination == "dft.adt"; });
  for (StepFacts& s : f.steps) {
    // The rules are replaced whole, not appended to. Appending would leave CFlag06 to CFlag10 with
    // both N and Y, and for the descriptions it would list DSub twice, which is why DSub is
    // repeated in the new list.
    if (s.destination == "ctrl.ADT") s.rules = Control3x("Y");
    if (s.destination == "desc.ADT") s.rules = {Empty("DDesc2"), Empty("DProdId"), Empty("DSub")};
  }
  return f;
}

// Here most source files have other names than their destinations, such as consignedto.ADT for
// cons.ADT, so the two arguments of Step can't be taken as interchangeable.
PlanFacts Facts252() {
  return {"Quarrow BOL Data Conversion Program v2.52 - 6.xx",
          {
              Step("carrier.ADT", "carr.ADT", "Carrier File Converted", 20),
              Step("consignedto.ADT", "cons.ADT", "Consigned To File Converted", 40),
              Step("delto.ADT", "delt.ADT", "Deliver To File Converted", 60),
              Step("ctl.ADT", "ctrl.ADT", "Control File Converted", 70, Control2x()),
              Step("desc.ADT", "desc.ADT", "Descriptions File Converted", 80, {Unassigned("DCode")}),
              Step("thirdp.ADT", "thir.ADT", "Third Party File Converted", 95),
          },
          "All Files have been Converted!"};
}

PlanFacts Facts211() {
  Rules control = Control2x();
  // Added to this plan's own copy of the control rules, so the control step of Facts252 has no
  // rule for this column.
  control.push_back(Text("Cshpno", "01"));
  StepFacts update = Step("ctl.ADT", "ctrl.ADT", "Control File Converted", 80, control);
  // Step leaves this false, so it has to be set before the step is copied into the list below. It
  // marks the control table as one whose first record is rewritten, where the other three steps
  // empty and refill theirs.
  update.singleRecord = true;
  return {"Quarrow BOL Data Conversion Program v2.11 - 6.x",
          {
              Step("carrier.ADT", "carr.ADT", "Carrier File Converted", 20),
              // Only the first four consignee columns: a 2.52 table's instructions and route stay behind.
              Step("consignedto.ADT", "cons.ADT", "Consigned To File Converted", 40,
                   {Unassigned("BSpecInst"), Unassigned("BRoute")}),
              Step("desc.ADT", "desc.ADT", "Descriptions File Converted", 60, {Unassigned("DCode")}),
              update,
          },
          "All Files have been Converted!"};
}

}  // namespace e2e
