#!/usr/bin/env bash
# Usage: includes_go_one_way.sh SOURCE_DIR
# The order of the house, checked from the includes: each folder of src/ and tools/ includes only itself
# and the folders it may use (docs/architecture.md), so no arrow runs back up; and only the program's start
# takes the real file system. Fails naming each line that breaks the order.
set -euo pipefail
cd "$1"

# folder  the folders it may include besides itself ("shell" is the files beside the shell's wings)
rules=(
  "src/store          "
  "src/digest         "
  "src/layouts        "
  "src/plans          layouts"
  "src/entry          store"
  "src/shell/tables   layouts plans store"
  "src/shell/values   plans store shell/tables"
  "src/shell/backup   digest plans store shell shell/tables"
  "src/shell/run      digest plans store shell shell/tables shell/values shell/backup"
  "src/shell/verify   plans store shell/tables shell/values"
  "src/shell/check    plans store shell shell/tables shell/values shell/backup shell/run"
  "src/shell/setting  entry plans store shell/tables shell/run"
  "src/shell/console  entry plans store shell shell/tables shell/backup shell/run shell/check shell/verify shell/setting"
  "src/shell/qt       plans store shell shell/run shell/setting shell/console"
  "src/shell/win32    plans store shell shell/run shell/setting shell/console"
  "src/launch         entry plans store shell/console shell/qt shell/win32"
  "src/apps           launch plans"
  "tools              digest entry layouts store"
)

broken=0
for rule in "${rules[@]}"; do
  read -r folder allowed <<<"$rule"
  own=${folder#src/}
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    included=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"${rest#*:}")
    target=$(dirname "$included")
    ok=0
    if [[ "$target" == "$own" || "$target" == "$own/"* ]]; then ok=1; fi
    for a in $allowed; do
      [[ "$target" == "$a" ]] && ok=1
    done
    # Headers beside the source (no folder) and the system's own are not the house's.
    [[ "$target" == "." ]] && ok=1
    if [[ $ok == 0 ]]; then
      echo "$file:$line: $folder may not include $included"
      broken=1
    fi
  done < <(grep -rnE '^#include "[^"]+"' "$folder" --include='*.h' --include='*.cpp' || true)
done

# The shell's own files beside its wings: the window's look, the words and sizes both windows show.
while IFS= read -r hit; do
  included=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$hit")
  case "$(dirname "$included")" in
    plans | shell | shell/run) ;;
    *) echo "$hit: the files beside the shell's wings may not include $included"; broken=1 ;;
  esac
done < <(grep -nE '^#include "[^"]+"' src/shell/*.h src/shell/*.cpp || true)

# The real disk is taken once, where a program starts (src/launch/), and handed down from there; the
# store's own two file systems define it. Anywhere else it would slip past the doubles the tests use.
while IFS= read -r hit; do
  code=${hit#*:*:}
  [[ "${code%%//*}" == *"FileSystem::System()"* ]] || continue
  echo "$hit: only the program's start takes the real file system; take the one you are given"
  broken=1
done < <(grep -rn "FileSystem::System()" src --include='*.h' --include='*.cpp' |
         grep -vE '^src/(launch/|store/(posix|win32)_file_system\.cpp)' || true)

if [[ $broken == 1 ]]; then
  echo "A line runs against the order of the house (docs/architecture.md): move the code, or the type it needs, down."
  exit 1
fi
echo "every include goes one way"
