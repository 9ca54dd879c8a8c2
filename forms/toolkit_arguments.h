#pragma once
// What KAKERU hands the toolkit for a command line: its own name, nothing
// else. Qt reads options such as -reverse, -style, -platform or
// -qwindowgeometry from the arguments, and the program takes no command
// line, so nothing passed to it can change how it looks or behaves. The
// platform's environment variables (QT_QPA_PLATFORM, QT_SCALE_FACTOR, ...)
// are the desktop's settings and still apply.

namespace kakeru {

struct ToolkitArguments {
    /* The name keeps naming the window to the desktop (the X11 window
       class). A program started with no arguments at all has none. */
    explicit ToolkitArguments(char* programName)
        : argv{programName ? programName : ownName, nullptr}
    {
    }

    // QApplication keeps references to both for as long as it lives.
    char ownName[7] = "KAKERU";
    int argc = 1;
    char* argv[2];
};

} // namespace kakeru
