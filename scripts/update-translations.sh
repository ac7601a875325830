#!/usr/bin/env bash
# Refreshes the translation sources (translations/*.ts) from the code: every
# text marked for translation (tr(), QT_TRANSLATE_NOOP, the .ui forms, the
# dialog programs' string tables) of each program goes into its German and
# English catalogue. New texts come in marked unfinished; translate them in
# Qt Linguist (linguist translations/vexo_sequencer_de.ts) or by hand, then
# commit the .ts files. Texts no longer in the code are dropped.
#   scripts/update-translations.sh           update translations/*.ts in place
#   scripts/update-translations.sh --check   change nothing; fail when a text in the code has no
#                                            finished German translation (the test suite runs this)
# LUPDATE=<path> picks the lupdate program (default: Qt 5's).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
check=false
[ "${1:-}" = "--check" ] && check=true

lupdate=${LUPDATE:-}
if [ -z "$lupdate" ]; then
  for candidate in /usr/lib/qt5/bin/lupdate "$(command -v lupdate-qt5 || true)" "$(command -v lupdate || true)"; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then lupdate=$candidate; break; fi
  done
fi
[ -n "$lupdate" ] || { echo "lupdate not found: run scripts/install-deps.sh (qttools5-dev-tools)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The program's own sources: no tests, no test support, no drawing tools.
sources() {
  (cd "$root" && find "$@" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.ui' \) \
     -not -path '*/tests/*' -not -path '*/testsupport/*' -not -path '*/tools/*' \
     -not -path '*/images/*' | sort | sed "s|^|$root/|")
}

# A string table (resources/strings.txt, "<id><TAB><text>" per line) as C++
# that lupdate reads: the dialogs translate these texts in the context
# "StringTable".
string_table_source() {
  local table=$1 out=$2
  while IFS=$'\t' read -r _ text; do
    [ -n "$text" ] || continue
    text=${text//\\/\\\\}
    text=${text//\"/\\\"}
    printf 'QT_TRANSLATE_NOOP("StringTable", "%s");\n' "$text"
  done <"$table" >"$out"
}

string_table_source "$root/dialog_tools/pixel_peek/resources/strings.txt" "$work/pixel_peek_strings.cpp"
string_table_source "$root/dialog_tools/camera_scan/resources/strings.txt" "$work/camera_scan_strings.cpp"

sources qt_tools/sequencer >"$work/vexo_sequencer.list"
{ sources dialog_tools/common dialog_tools/pixel_peek; echo "$work/pixel_peek_strings.cpp"; } \
  >"$work/vexo_pixel_peek.list"
{ sources dialog_tools/common dialog_tools/camera_scan; echo "$work/camera_scan_strings.cpp"; } \
  >"$work/vexo_camera_scan.list"

failed=0
for catalogue in vexo_sequencer vexo_pixel_peek vexo_camera_scan; do
  for language in de en; do
    ts="$root/translations/${catalogue}_${language}.ts"
    target=$ts
    if $check; then
      target="$work/${catalogue}_${language}.ts"
      [ -f "$ts" ] && cp "$ts" "$target"
    fi
    # English is the language of the code: its catalogue holds plural forms
    # only. No line numbers, so that a change elsewhere leaves the file alone.
    extra=()
    [ "$language" = en ] && extra=(-pluralonly)
    "$lupdate" -silent -locations none -no-obsolete -source-language en \
      -target-language "$language" "${extra[@]}" "@$work/$catalogue.list" -ts "$target"
    if $check; then
      # lupdate marks a text new to the catalogue, and one whose source
      # changed, unfinished; an empty translation counts as missing too.
      missing=$(awk '
        /<context>/ { context = "" }
        /<name>/ && context == "" { context = $0; gsub(/.*<name>|<\/name>.*/, "", context) }
        /<source>/ { source = $0; gsub(/.*<source>|<\/source>.*/, "", source) }
        /<translation type="unfinished"|<translation\/>|<translation><\/translation>/ {
          print "  " context ": " source }' "$target")
      if [ -n "$missing" ]; then
        echo "translations/${catalogue}_${language}.ts: texts without a finished translation:" >&2
        echo "$missing" >&2
        failed=1
      fi
      if [ -f "$ts" ] && ! diff -q "$ts" "$target" >/dev/null; then
        echo "translations/${catalogue}_${language}.ts is out of date with the code" \
             "(run scripts/update-translations.sh):" >&2
        diff -u "$ts" "$target" | head -40 >&2 || true
        failed=1
      fi
    fi
  done
done
if $check; then
  [ "$failed" -eq 0 ] && echo "every text has its translation"
  exit "$failed"
fi
echo "updated translations/*.ts; translate the entries marked unfinished"
