#pragma once
// What each program is known to do, written down by table file and column NAME, independently of the plan
// data the programs run: the steps with their status texts and progress values, the completion, and for
// every destination column that does not simply receive the source column of the same name, what it
// receives instead. A destination column without a rule receives its same-named source column when the
// source table has one, and nothing otherwise.

#include <string>
#include <vector>

namespace e2e {

struct Rule {
  enum Kind {
    kFrom,        // the source column named `arg` (another name than the destination's)
    kText,        // the text constant `arg` (never empty; the empty text is kEmpty)
    kLogical,     // the logical constant `logical`
    kEmpty,       // the empty text: no value
    kUnassigned,  // never written, although the source may have a column of that name
    kLineNumber,  // an autoincrement column: 1..n in the order of the source records
  };
  std::string dest;
  Kind kind;
  std::string arg = {};
  bool logical = false;
};

struct StepFacts {
  std::string source;       // file in the source folder
  std::string destination;  // file in the 6.xx folder
  std::string status;
  int progress;
  bool singleRecord = false;  // rewrites the first destination record instead of emptying and refilling
  bool bulk = false;          // copies whole records: a text of blanks only stays blanks
  std::vector<Rule> rules;
};

struct PlanFacts {
  std::string title;           // the application title, the title of the standard error report
  std::vector<StepFacts> steps;
  std::string closingMessage;  // empty: completion without a message (the Convert button disappears)
};

PlanFacts Facts4x();
PlanFacts Facts5x();
PlanFacts Facts31x();
PlanFacts Facts30x();
PlanFacts Facts252();
PlanFacts Facts211();

}  // namespace e2e
