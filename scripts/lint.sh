#!/usr/bin/env bash
# Style checks of the C and C++ files a change touches.
#   scripts/lint.sh format   clang-format --dry-run --Werror on every changed file
#   scripts/lint.sh tidy     clang-tidy (.clang-tidy, warnings as errors) on every changed source,
#                            and the source beside each changed header, with the compile commands
#                            of build/normal (build it first)
# The change is the branch against its merge base with main, uncommitted edits included; on main
# itself or where there is no main (a CI clone) it is the last commit. A clone without the parent
# commit formats every file and leaves clang-tidy out, which takes minutes over the whole tree.
set -euo pipefail
cd "$(dirname "$0")/.."

head=$(git rev-parse HEAD)
whole_tree=false
if base=$(git merge-base HEAD main 2>/dev/null) && [ "$base" != "$head" ]; then
  changed=$( (git diff --name-only --diff-filter=d "$base"; git ls-files --others --exclude-standard) | sort -u)
elif git rev-parse -q --verify HEAD~1 >/dev/null; then
  changed=$(git diff --name-only --diff-filter=d HEAD~1 HEAD)
else
  changed=$(git ls-files)
  whole_tree=true
fi
mapfile -t files < <(grep -E '\.(c|cpp|h)$' <<<"$changed" || true)

case "${1:-}" in
  format)
    [ ${#files[@]} -eq 0 ] && exit 0
    clang-format --dry-run --Werror "${files[@]}"
    ;;
  tidy)
    if $whole_tree; then
      echo "lint: no parent commit to compare with; clang-tidy left out" >&2
      exit 0
    fi
    database=build/normal/compile_commands.json
    [ -f "$database" ] || { echo "lint: $database is missing; build the normal flavour first" >&2; exit 2; }
    sources=()
    for file in "${files[@]}"; do
      case "$file" in
        *.h) for source in "${file%.h}.cpp" "${file%.h}.c"; do [ -f "$source" ] && file=$source; done ;;
      esac
      # Only what the normal build compiles has a command line (the fuzz harnesses do not).
      if [[ "$file" != *.h ]] && grep -q "\"file\": \"$PWD/$file\"" "$database"; then
        sources+=("$file")
      fi
    done
    [ ${#sources[@]} -eq 0 ] && exit 0
    printf '%s\n' "${sources[@]}" | sort -u |
      xargs -P "$(nproc)" -n 1 clang-tidy -p build/normal --quiet --warnings-as-errors='*' \
        2> >(grep -v ' warnings\? generated\.$' >&2)
    ;;
  *)
    echo "usage: scripts/lint.sh format|tidy" >&2
    exit 2
    ;;
esac
