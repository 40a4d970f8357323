#!/usr/bin/env bash
# check_includes.sh ALLOWED SRC: every `#include "folder/..."` of a file in SRC/<dir>/ names a
# folder that ALLOWED lists for <dir>. Each line of ALLOWED is a folder followed by the folders
# it may include (itself first). Prints each include that points the wrong way.
set -euo pipefail
allowed_file=$1
src=$2
status=0
checked=0
while read -r folder allowed; do
  [ -n "$folder" ] || continue
  for file in "$src/$folder"/*.h "$src/$folder"/*.cpp; do
    [ -e "$file" ] || continue
    while IFS= read -r target; do
      checked=$((checked + 1))
      if [ ! -d "$src/$target" ]; then
        continue  # not a src/ folder: the standard library, sim/, a generated header
      fi
      if [[ " $folder $allowed " != *" $target "* ]]; then
        echo "$file includes $target/, which $folder may not use (it may use: $folder $allowed)"
        status=1
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([A-Za-z0-9_]*\)\/.*/\1/p' "$file")
  done
done < "$allowed_file"
# A check that saw no include at all would pass for the wrong reason.
if [ "$checked" -eq 0 ]; then
  echo "no include checked: is $src the source folder?"
  exit 1
fi
echo "$checked includes checked"
exit $status
