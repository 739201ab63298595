#pragma once
// Which sources a program was built from. The values are written at every build by
// cmake/source_version.cmake, so an incremental build after a commit or an edit never reports an older
// state.

#include <string>
#include <string_view>

namespace shell {

struct SourceVersion {
  std::string_view version;  // the project's version, "1.0.0"
  std::string_view commit;   // the commit's first 12 hex digits; empty when built outside a git checkout
  std::string_view date;     // the commit's date, "2026-12-16"
  bool modified;             // the checkout held changes not yet committed
};

extern const SourceVersion kBuiltFrom;

// The line --version prints, the same on every system:
//   "upgrade5x 1.0.0, commit 21d04e0a1b2c of 2026-12-16"
//   "upgrade5x 1.0.0, commit 21d04e0a1b2c of 2026-12-16, with changes not yet committed"
//   "upgrade5x 1.0.0, commit unknown (built outside a git checkout)"
std::string VersionLine(std::string_view program, const SourceVersion& source = kBuiltFrom);

}  // namespace shell
