#!/usr/bin/env bash
# Checks of the tree that no compiler makes, for CI:
#   scripts/check-tree.sh markers       no merge-conflict markers in any tracked file
#   scripts/check-tree.sh man BUILD     the configured manual pages lint clean
#   scripts/check-tree.sh clean         the tests left no change and no new file behind
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
markers)
  if git grep -n -I -E '^(<<<<<<<|>>>>>>>)( |$)|^=======$' -- . ; then
    echo "check-tree: merge-conflict markers in the files above" >&2
    exit 1
  fi
  ;;
man)
  BUILD=${2:?usage: check-tree.sh man BUILD_DIR}
  status=0
  for page in "$BUILD"/packaging/man/*.1; do
    # groff prints nothing for a clean page; every warning is a fault here.
    out=$(LC_ALL=C.UTF-8 groff -man -ww -z "$page" 2>&1)
    if [ -n "$out" ]; then
      echo "check-tree: $page:" >&2
      echo "$out" >&2
      status=1
    fi
  done
  exit $status
  ;;
clean)
  out=$(git status --porcelain --untracked-files=all)
  if [ -n "$out" ]; then
    echo "check-tree: the run left the tree changed:" >&2
    echo "$out" >&2
    exit 1
  fi
  ;;
*)
  echo "usage: scripts/check-tree.sh markers | man BUILD_DIR | clean" >&2
  exit 2
  ;;
esac
