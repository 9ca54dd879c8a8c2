// The program's one-time set-up: what the desktop and the windows learn from it.

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QTest>

#include "icon.h"
#include "program.h"

namespace {

QString FaceShownFor(const QString& family)
{
    return QFontInfo(QFont(family)).family();
}

} // namespace

class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void setUpNamesTheProgramAndGivesItsIconAndFaces();
};

void ProgramTest::setUpNamesTheProgramAndGivesItsIconAndFaces()
{
    kakeru::SetUpApplication();
    QCOMPARE(QApplication::applicationName(), QStringLiteral("カケルドン"));
    QCOMPARE(QApplication::applicationVersion(), QStringLiteral("1.00"));
    // The installed desktop entry is io.github.kakeru.KAKERU.desktop.
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("io.github.kakeru.KAKERU"));
    const QIcon icon = QApplication::windowIcon();
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
             kakeru::ProgramIcon().toImage().convertToFormat(QImage::Format_ARGB32));
    // A task bar of 64 pixels on a screen scaled by 2 gets the 128-pixel
    // picture, not the 64-pixel one scaled up.
    QVERIFY(icon.availableSizes().contains(QSize(128, 128)));
    QImage taskBar = icon.pixmap(QSize(64, 64), 2).toImage().convertToFormat(QImage::Format_ARGB32);
    taskBar.setDevicePixelRatio(1);
    QCOMPARE(taskBar, QImage(QStringLiteral(":/kakeru/KAKERU-128.png")).convertToFormat(QImage::Format_ARGB32));
    QCOMPARE(FaceShownFor(QStringLiteral("ＭＳ ゴシック")), QStringLiteral("IPAGothic"));
    QCOMPARE(FaceShownFor(QStringLiteral("ＭＳ Ｐゴシック")), QStringLiteral("IPAPGothic"));

    kakeru::SetUpApplication(); // a second set-up changes nothing
    QCOMPARE(QFont::substitutes(QStringLiteral("ＭＳ ゴシック")).size(), 1);
    QCOMPARE(FaceShownFor(QStringLiteral("ＭＳ ゴシック")), QStringLiteral("IPAGothic"));
}

QTEST_MAIN(ProgramTest)
#include "program_test.moc"
