"""A leak report of the sanitizers is KAKERU's unless every frame of it lies
in a system library."""
import pytest

from .sanitizer_report import only_system_leaks, without_system_leaks

QT_DBUS_AT_EXIT = """\
==31129==ERROR: LeakSanitizer: detected memory leaks

Direct leak of 152 byte(s) in 1 object(s) allocated from:
    #0 0x7f5f898b94c8 in operator new(unsigned long) ../../../../src/libsanitizer/asan/asan_new_delete.cpp:95
    #1 0x7f5f883f3481  (/lib/x86_64-linux-gnu/libQt6Core.so.6+0x1f3481)

Indirect leak of 66 byte(s) in 1 object(s) allocated from:
    #0 0x7f5f898b89cf in __interceptor_malloc ../../../../src/libsanitizer/asan/asan_malloc_linux.cpp:69
    #1 0x7f5f883f72b2 in QArrayData::allocate(QArrayData**, long long, long long, long long, QArrayData::AllocationOption) (/lib/x86_64-linux-gnu/libQt6Core.so.6+0x1f72b2)
    #2 0xe81ec674dfd5a3ff  (<unknown module>)
    #3 0x7f5f88ffe9ff  (/lib/x86_64-linux-gnu/libQt6DBus.so.6+0xb19ff)

SUMMARY: AddressSanitizer: 252 byte(s) leaked in 3 allocation(s).
"""

OURS = QT_DBUS_AT_EXIT.replace(
    "    #1 0x7f5f883f3481  (/lib/x86_64-linux-gnu/libQt6Core.so.6+0x1f3481)",
    "    #1 0x55d0c0a1b2c3 in kakeru::Form1::Form1(QWidget*) /src/forms/Form1.cpp:42\n"
    "    #2 0x7f5f883f3481  (/lib/x86_64-linux-gnu/libQt6Core.so.6+0x1f3481)")


@pytest.mark.parametrize("output,system", [
    (QT_DBUS_AT_EXIT, True),
    (OURS, False),
    (QT_DBUS_AT_EXIT + "==1==ERROR: AddressSanitizer: heap-use-after-free\n", False),
    ("KAKERU: cannot load the sound library\n", False),
], ids=["qt_only", "a_frame_of_ours", "with_another_report", "no_report"])
def test_a_leak_is_ours_unless_every_frame_is_a_system_library(output, system):
    assert only_system_leaks(output) is system


@pytest.mark.parametrize("output,left", [
    ("\n" + "=" * 65 + "\n" + QT_DBUS_AT_EXIT, ""),
    ("KAKERU: cannot load the sound library\n\n" + "=" * 65 + "\n" + QT_DBUS_AT_EXIT,
     "KAKERU: cannot load the sound library\n"),
    (OURS, OURS),
], ids=["qt_only", "a_line_of_its_own_before", "a_frame_of_ours"])
def test_what_kakeru_printed_is_without_a_system_leak_report(output, left):
    assert without_system_leaks(output) == left
