#!/usr/bin/env bash
# Through the real accessibility stack (AT-SPI on its own D-Bus), as a
# screen reader sees KAKERU: the about box opened from the Ver item is
# announced as a dialog with an OK button.
#
# usage: about_box_reads_as_a_dialog.sh KAKERU kakeru_probe
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/accessibility_bus.sh"

session_begin "$1" "$2"
accessibility_bus_start
kakeru_start
/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/at_spi_about_box.py" "$("$probe" caption)" \
  || fail "the about box is not announced as a dialog (AT-SPI log: $(cat "$work/at-spi.log"))"
kakeru_closes_cleanly
