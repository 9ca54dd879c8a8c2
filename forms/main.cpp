// KAKERU: the window, the game and the sounds, wired together.

#include <QApplication>

#include "chime_binding.h"
#include "program.h"

/* SIGINT and SIGTERM keep their default action and end the program at once,
   reported as ended by that signal: it holds nothing to save. libchime keeps
   SDL from taking them over. */
int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    kakeru::SetUpApplication();

    kakeru::ChimeBinding chime;
    kakeru::Program program(chime);
    program.Show();
    return QApplication::exec();
}
