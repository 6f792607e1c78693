#!/usr/bin/env bash
# Checks that every include in src/ follows the layer table of docs/ARCHITECTURE.md: a file in
# src/<folder>/ includes "<other>/…" only where the table lets <folder> include <other>, a bare
# include names a file beside the including one, and no include climbs out with "../".
# Exits 1 and prints each offending include; run by the test command (CTest "architecture_layers").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
table="$root/docs/ARCHITECTURE.md"

# Table rows look like: | `folder` | `target` | `a` `b` `c` |
declare -A allowed
while IFS='|' read -r _ folder _ includes _; do
  folder=$(tr -d '` ' <<<"$folder")
  [[ -n "$folder" ]] || continue
  allowed[$folder]=" $(tr -d '`' <<<"$includes" | xargs) "
done < <(sed -n '/<!-- layers -->/,/<!-- \/layers -->/p' "$table" | grep -E '^\| `[a-z0-9_]+` \|')

if [[ ${#allowed[@]} -eq 0 ]]; then
  echo "check-layers: no layer table found in docs/ARCHITECTURE.md" >&2
  exit 1
fi

status=0
while IFS= read -r -d '' file; do
  rel=${file#"$root"/src/}
  folder=${rel%%/*}
  if [[ -z "${allowed[$folder]+x}" ]]; then
    echo "src/$rel: folder '$folder' is not in the layer table"
    status=1
    continue
  fi
  while IFS=: read -r line target; do
    if [[ "$target" == *.moc ]]; then
      continue
    elif [[ "$target" == *../* ]]; then
      echo "src/$rel:$line: \"$target\" climbs out of its folder"
      status=1
    elif [[ "$target" == */* ]]; then
      other=${target%%/*}
      if [[ "${allowed[$folder]}" != *" $other "* ]]; then
        echo "src/$rel:$line: $folder may not include \"$target\" (allowed:${allowed[$folder]% })"
        status=1
      fi
    elif [[ ! -e "$(dirname "$file")/$target" ]]; then
      echo "src/$rel:$line: \"$target\" is not beside the including file; name its folder"
      status=1
    fi
  done < <(grep -noE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+"' "$file" | sed -E 's/^([0-9]+):.*"([^"]+)"$/\1:\2/')
done < <(find "$root/src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

[[ $status -eq 0 ]] && echo "check-layers: every include in src/ follows docs/ARCHITECTURE.md"
exit $status
