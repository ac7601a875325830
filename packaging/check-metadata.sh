#!/usr/bin/env bash
# Validates the desktop entries and the AppStream metadata of the package
# from the source tree. Exit 77 (skipped) when a validator is missing.
#   packaging/check-metadata.sh SOURCE_DIR
set -uo pipefail
root=$1
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "$tool missing: skipped"; exit 77; }
done
status=0
for entry in "$root"/qt_tools/sequencer/*.desktop "$root"/dialog_tools/*/*.desktop; do
  desktop-file-validate "$entry" || { echo "invalid: $entry"; status=1; }
done
for metainfo in "$root"/packaging/*.metainfo.xml; do
  # --no-net: nothing leaves this machine.
  appstreamcli validate --no-net "$metainfo" || { echo "invalid: $metainfo"; status=1; }
done
exit $status
