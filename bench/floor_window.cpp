// The floor the program is measured against: the least a Qt 6 Widgets
// program with a main window, a menu bar and one label costs to start and
// to keep. It carries KAKERU's caption so that the same probe finds it.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

#include "window_caption.h"

namespace {
constexpr int kClientWidth = 301;
constexpr int kClientHeight = 106;
} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QString::fromUtf8(kakeru::kWindowCaption));
    window.menuBar()->addMenu(QString::fromUtf8("レベル"))->addAction(QStringLiteral("LEVEL1"));
    window.setCentralWidget(new QLabel(QStringLiteral("floor")));
    window.centralWidget()->setFixedSize(kClientWidth, kClientHeight);
    window.show();
    return application.exec();
}
