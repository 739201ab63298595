// A folder that ends in a backslash before its closing quote, as Windows hands it to the program: read back
// as the user meant it where that is certain, refused where it is not.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/console/command_line.h"
#include "shell/console/swallowed_quote.h"

namespace {

using Args = std::vector<std::string>;

TEST(SwallowedQuote, ReadBackAsMeant) {
  const struct {
    const char* typed;  // the command line as typed, for the trace
    Args received;      // what CommandLineToArgvW gives for it
    Args meant;
  } cases[] = {
      {R"(--from "C:\old" --to "C:\new")", {"--from", R"(C:\old)", "--to", R"(C:\new)"},
       {"--from", R"(C:\old)", "--to", R"(C:\new)"}},
      {R"(--from "C:\old\" --to "C:\new")", {"--from", R"(C:\old" --to C:\new)"},
       {"--from", R"(C:\old\)", "--to", R"(C:\new)"}},
      {R"(--from "C:\Old Data\" --check --to "C:\new")", {"--from", R"(C:\Old Data" --check --to C:\new)"},
       {"--from", R"(C:\Old Data\)", "--check", "--to", R"(C:\new)"}},
      {R"(--from "C:\" --to "D:\")", {"--from", R"(C:" --to D:")"}, {"--from", R"(C:\)", "--to", R"(D:\)"}},
      {R"(--from "C:\old\" --to "C:\new\" --check)", {"--from", R"(C:\old" --to C:\new")", "--check"},
       {"--from", R"(C:\old\)", "--to", R"(C:\new\)", "--check"}},
      {R"(--from="C:\old\")", {R"(--from=C:\old")"}, {R"(--from=C:\old\)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(shell::SplitSwallowedArguments(c.received), c.meant);
  }
}

TEST(SwallowedQuote, RefusedWhereTheReadingIsNotCertain) {
  const struct {
    const char* typed;
    Args received;
  } cases[] = {
      // A blank inside the second folder ended the argument: "Data" and what follows are out of step.
      {R"(--from "C:\old\" --to "C:\My Data")", {"--from", R"(C:\old" --to C:\My)", "Data"}},
      {R"(--from "C:\old\" --to "C:\My Data\" --check)", {"--from", R"(C:\old" --to C:\My)", R"(Data")", "--check"}},
      // Quotes where no folder ends.
      {R"(--from "C:\old\" --to C:\"new")", {"--from", R"(C:\old" --to C:"new)"}},
      {R"(--from \"C:\old")", {"--from", R"("C:\old)"}},
      {R"(--from "C:\old\" --to C:\new\" x y)", {"--from", R"(C:\old" --to C:\new" x y)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    try {
      shell::SplitSwallowedArguments(c.received);
      ADD_FAILURE() << "not refused";
    } catch (const shell::UsageError& e) {
      EXPECT_NE(std::string(e.what()).find("Type that last backslash twice"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
