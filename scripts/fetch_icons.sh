#!/usr/bin/env bash
# Installs the Material icons the program draws into a build folder:
#   <build>/icon-set/<style>/<name>.svg and LICENSE
# from the npm package @material-design-icons/svg at a pinned version whose
# tarball is checked against a pinned SHA-256 sum and kept as
#   <build>/icon-set/material-design-icons-svg-<version>.tgz
# so that a longer icon list needs no second download. Never committed; the
# build compiles the installed files into the program.
# Usage: scripts/fetch_icons.sh <build folder> [icon list]   installs what is missing
#        scripts/fetch_icons.sh --list <build folder> [icon list]   prints the files it installs
# The icon list (default app/shared/app_icons.txt) has one "<name> <style>" a
# line; a name the package lacks fails the run. Idempotent: when every file is
# in place nothing is read or fetched.
set -euo pipefail

list_only=0
if [ "${1:-}" = "--list" ]; then
  list_only=1
  shift
fi
if [ "$#" -lt 1 ] || [ "$#" -gt 2 ]; then
  echo "usage: $0 [--list] <build folder> [icon list]" >&2
  exit 2
fi
build="$1"
icon_list="${2:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/app/shared/app_icons.txt}"

package="@material-design-icons/svg"
version="0.14.15"
sha256="ad2e66e39dce7fd92a290b5dd8e8268cd0a471baa588f41b184782d6546202ed"
tarball_name="material-design-icons-svg-$version.tgz"

if [ ! -f "$icon_list" ]; then
  echo "fetch_icons: icon list $icon_list not found" >&2
  exit 1
fi
if [ "$list_only" -eq 0 ]; then
  mkdir -p "$build"
  build="$(cd "$build" && pwd)"
fi
target="$build/icon-set"

members=(LICENSE)
while read -r name style rest; do
  case "$name" in ""|\#*) continue ;; esac
  case "$style" in
    filled|outlined|round|sharp|two-tone) ;;
    *) echo "fetch_icons: $icon_list: \"$name\" has no style (filled, outlined, round, sharp or two-tone)" >&2; exit 1 ;;
  esac
  if [ -n "$rest" ]; then
    echo "fetch_icons: $icon_list: the line of \"$name\" has more than a name and a style" >&2
    exit 1
  fi
  members+=("$style/$name.svg")
done <"$icon_list"

missing=()
for member in "${members[@]}"; do
  if [ "$list_only" -eq 1 ]; then
    echo "$target/$member"
  elif [ ! -f "$target/$member" ]; then
    missing+=("$member")
  fi
done
[ "${#missing[@]}" -gt 0 ] || exit 0

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

kept="$target/$tarball_name"
if [ ! -f "$kept" ]; then
  echo "fetch_icons: fetching $package@$version"
  if ! (cd "$work" && npm pack --silent "$package@$version" >/dev/null 2>"$work/npm.log"); then
    echo "fetch_icons: npm pack $package@$version failed ($(tail -n 1 "$work/npm.log")); the build needs this icon set" >&2
    exit 1
  fi
  mkdir -p "$target"
  cp "$work/$tarball_name" "$kept.part"
  kept_new="$kept.part"
else
  kept_new="$kept"
fi
got="$(sha256sum "$kept_new" | cut -d' ' -f1)"
if [ "$got" != "$sha256" ]; then
  rm -f "$kept.part"
  echo "fetch_icons: $tarball_name has SHA-256 $got, expected $sha256; not installed" >&2
  exit 1
fi
[ "$kept_new" = "$kept" ] || mv -f "$kept.part" "$kept"

# A listed name the package lacks fails the run before anything is installed.
absent=()
tar -tzf "$kept" >"$work/contents"
for member in "${missing[@]}"; do
  grep -qxF "package/$member" "$work/contents" || absent+=("$member")
done
if [ "${#absent[@]}" -gt 0 ]; then
  echo "fetch_icons: $package@$version has no ${absent[*]} (named in $icon_list)" >&2
  exit 1
fi
tar -xzf "$kept" -C "$work" "${missing[@]/#/package/}"
for member in "${missing[@]}"; do
  # Copy then rename, so an interrupted run never leaves half a file in place.
  mkdir -p "$(dirname "$target/$member")"
  cp "$work/package/$member" "$target/$member.part"
  mv -f "$target/$member.part" "$target/$member"
done
