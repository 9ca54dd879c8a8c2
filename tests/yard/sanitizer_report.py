"""What KAKERU's sanitizers said on its way out.

LeakSanitizer's suppressions (cmake/lsan-suppressions.txt) name the system
libraries whose leaks are not KAKERU's, by a frame of the leak's stack in
that library. Debian's Qt is built without frame pointers, so the stack of
a block that Qt allocates for itself (its D-Bus thread's, left at the exit
now and then) can stop inside libQt6Core after two frames, where no
suppression can tell Qt's own leak from one that KAKERU's code made through
Qt. A report whose every frame lies in a system library or the sanitizers'
own runtime is such a leak; a single frame in KAKERU's build or source tree
makes it KAKERU's."""
import re

LEAK_REPORT = "ERROR: LeakSanitizer: detected memory leaks"
# The whole report: from the blank line and the rule of "=" before it to
# its summary.
WHOLE_LEAK_REPORT = re.compile(r"\n?(^=+\n)?^==\d+==ERROR: LeakSanitizer: detected memory leaks\n.*?"
                               r"^SUMMARY: AddressSanitizer: [^\n]*\n?", re.MULTILINE | re.DOTALL)
FRAME = re.compile(r"^\s*#\d+ 0x[0-9a-f]+ (.*)$", re.MULTILINE)
# Where system libraries and the sanitizers' runtime sit.
SYSTEM = re.compile(r"\((/usr)?/lib/[^)]*\)$|\(<unknown module>\)$|/libsanitizer/|^in __(interceptor|libc)_")


def only_system_leaks(output):
    """Whether output holds a leak report, and no other sanitizer report,
    whose every stack frame lies outside KAKERU's own code."""
    if LEAK_REPORT not in output or "ERROR: AddressSanitizer" in output or "runtime error:" in output:
        return False
    report = output[output.index(LEAK_REPORT):]
    frames = FRAME.findall(report)
    return bool(frames) and all(SYSTEM.search(frame.strip()) for frame in frames)


def without_system_leaks(output):
    """output without its leak report if that is a system library's only:
    what KAKERU itself printed."""
    if not only_system_leaks(output):
        return output
    return WHOLE_LEAK_REPORT.sub("", output)
