// The about box: what it shows, one copy at a time, OK, Return and Escape
// hide it, its close box destroys it, it reads as a dialog to a screen
// reader, it keeps keys from the game, and it never keeps the program alive
// after Form1 closes.

#include <QAccessible>
#include <QAction>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <set>

#include "Form2.h"
#include "form1_harness.h"
#include "icon.h"

using kakeru::Form2;
using kakeru::Label;

namespace {

// Triggers the action and returns the box Form1 now holds, whether just made or raised again. The
// action is found by its object name "Ver", so it has to keep that name.
Form2* ClickVer(Form1Harness& h)
{
    h.form.findChild<QAction*>(QStringLiteral("Ver"))->trigger();
    return h.form.form2();
}

/* Ver in the middle of a game. */
Form2* ClickVerInAGame(Form1Harness& h)
{
    h.press(Qt::Key_Space);
    return ClickVer(h);
}

/* The game as Space left it: no digit taken, no answer shown, no sound, and
   the clock going on. */
void VerifyNoKeyReachedTheGame(Form1Harness& h)
{
    QCOMPARE(h.game.Variables().FirstKey, 0);
    QCOMPARE(h.caption(Label::Label2), QStringLiteral("答え  "));
    QVERIFY(h.sound.played.empty());
    QVERIFY(h.form.timer1()->isActive());
}

template <typename T>
T* Element(Form2* form2, const char* name)
{
    T* element = form2->findChild<T*>(QLatin1String(name));
    // A missing element ends the whole run here: QCOMPARE and QVERIFY leave with a plain return,
    // which a function with a result can't use.
    if (!element)
        qFatal("Form2 has no element %s", name);
    return element;
}

} // namespace

class Form2Test : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests below, which look at the font substitutes and the application
    // icon it sets.
    void initTestCase() { kakeru::SetUpApplication(); }

    void iconIsTwoRedNinesOnWhite();
    void showsIconTitleVersionAndOk();
    void verRaisesTheOneCopyOkHidesCloseBoxDestroys();
    void keysGoToTheAboutBoxNotTheGameWhileTheClockGoesOn();
    void keysTypedIntoTheBoxHideItOrNotButNeverReachTheGame_data();
    void keysTypedIntoTheBoxHideItOrNotButNeverReachTheGame();
    void okIsTheDefaultButtonAndTheBoxIsModeless();
    void screenReadersMeetADialogNamedByItsCaptionWithAnOkButton();
    void iconsAreDrawnForTheScreensScale();
    void closingForm1EndsTheProgramWithTheAboutBoxOpenOrHidden_data();
    void closingForm1EndsTheProgramWithTheAboutBoxOpenOrHidden();
};

void Form2Test::iconIsTwoRedNinesOnWhite()
{
    const QImage icon = kakeru::ProgramIcon().toImage();
    // The size must hold before the loop: a picture larger than 32 by 32 would index beyond the
    // two-by-two counters.
    QCOMPARE(icon.size(), QSize(32, 32));

    std::set<QRgb> colours;
    int redIn[2][2] = {};
    int darkRedIn[2][2] = {};
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QColor pixel = icon.pixelColor(x, y);
            QCOMPARE(pixel.alpha(), 255);
            colours.insert(pixel.rgb());
            // Dividing by 16 picks the quadrant: the pixel at x 20, y 5 is counted in [0][1], top
            // right.
            if (pixel == QColor(Qt::red))
                ++redIn[y / 16][x / 16];
            else if (pixel == QColor(128, 0, 0))
                ++darkRedIn[y / 16][x / 16];
            else
                QCOMPARE(pixel, QColor(Qt::white));
        }
    }
    QVERIFY(colours.size() <= 16);
    // The top-left and bottom-right quadrants hold the nines; the others are blank.
    QVERIFY(redIn[0][0] > 0 && darkRedIn[0][0] > 0);
    QVERIFY(redIn[1][1] > 0 && darkRedIn[1][1] > 0);
    QCOMPARE(redIn[0][1] + darkRedIn[0][1] + redIn[1][0] + darkRedIn[1][0], 0);
}

void Form2Test::showsIconTitleVersionAndOk()
{
    Form1Harness h;
    Form2* form2 = ClickVer(h);
    QVERIFY(form2 && form2->isVisible());
    QCOMPARE(form2->objectName(), QStringLiteral("Form2"));
    QCOMPARE(form2->windowTitle(), QStringLiteral("モグタロウの　カケルドン"));
    QCOMPARE(form2->geometry(), QRect(249, 251, 329, 73));
    QCOMPARE(form2->minimumSize(), form2->maximumSize());
    QCOMPARE(form2->windowType(), Qt::Tool);
    QVERIFY(!form2->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!form2->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(form2->windowFlags().testFlag(Qt::WindowCloseButtonHint));

    auto* picture1 = Element<QLabel>(form2, "Picture1");
    QCOMPARE(picture1->geometry(), QRect(8, 16, 41, 41));
    QCOMPARE(picture1->alignment() & (Qt::AlignLeft | Qt::AlignTop), Qt::AlignLeft | Qt::AlignTop);
    QCOMPARE(picture1->pixmap().toImage(), kakeru::ProgramIcon().toImage());
    QCOMPARE(picture1->backgroundRole(), QPalette::Base);
    QCOMPARE(picture1->foregroundRole(), QPalette::Text);
    // Without this a label leaves its background to the parent, and the Base role above wouldn't
    // show.
    QVERIFY(picture1->autoFillBackground());

    auto* label1 = Element<QLabel>(form2, "Label1");
    QCOMPARE(label1->text(), QStringLiteral("モグタロウのカケルドン"));
    QCOMPARE(label1->geometry(), QRect(56, 8, 225, 25));
    // QFontInfo tells the face really used after substitution; font().family() would give just the
    // name asked for.
    QCOMPARE(QFontInfo(label1->font()).family(), QStringLiteral("IPAPGothic"));
    QCOMPARE(label1->font().pointSizeF(), 11.25);

    auto* label2 = Element<QLabel>(form2, "Label2");
    QCOMPARE(label2->text(), QStringLiteral("2026  Version 1.00"));
    QCOMPARE(label2->geometry(), QRect(56, 32, 209, 25));

    auto* command1 = Element<QPushButton>(form2, "Command1");
    QCOMPARE(command1->text(), QStringLiteral("OK"));
    QCOMPARE(command1->geometry(), QRect(272, 56, 49, 17));
    // The two share the pixel row at y 56, as the label covers 32 to 56, so they stay apart by
    // their columns alone: the label ends at x 264 and the button begins at 272.
    QVERIFY(!label2->geometry().intersects(command1->geometry()));
}

void Form2Test::verRaisesTheOneCopyOkHidesCloseBoxDestroys()
{
    Form1Harness h;
    // QPointer turns null when the box is destroyed, which tells a hidden box from a deleted one
    // in the steps below.
    QPointer<Form2> first = ClickVer(h);
    QCOMPARE(ClickVer(h), first.data());
    QCOMPARE(h.form.findChildren<Form2*>().size(), 1);

    QTest::mouseClick(Element<QPushButton>(first, "Command1"), Qt::LeftButton);
    QVERIFY(first && !first->isVisible());
    QCOMPARE(ClickVer(h), first.data());
    QVERIFY(first->isVisible());

    first->close();
    // Deletion may wait for the event loop, as it does with Qt's delete-on-close, so this keeps
    // processing events until the pointer clears or the wait times out.
    QTRY_VERIFY(first.isNull());
    // Form1 must forget the destroyed box, or the next Ver would raise a dangling pointer.
    QVERIFY(h.form.form2() == nullptr);
    Form2* second = ClickVer(h);
    QVERIFY(second && second->isVisible());
    QCOMPARE(h.form.findChildren<Form2*>().size(), 1);
}

void Form2Test::keysGoToTheAboutBoxNotTheGameWhileTheClockGoesOn()
{
    Form1Harness h;
    Form2* form2 = ClickVerInAGame(h);
    QVERIFY(QTest::qWaitForWindowActive(form2));
    QVERIFY(h.form.timer1()->isActive());

    QTest::keyClick(form2, Qt::Key_4);
    QTest::keyClick(form2, Qt::Key_2);
    // A push button doesn't use digits, so Qt passes this one up to the box; the 4 and the 2 went
    // to the box directly.
    QTest::keyClick(Element<QPushButton>(form2, "Command1"), Qt::Key_7);
    VerifyNoKeyReachedTheGame(h);
}

void Form2Test::keysTypedIntoTheBoxHideItOrNotButNeverReachTheGame_data()
{
    QTest::addColumn<QList<int>>("keys");
    // A key that hides the box stands last in its row, so no later key is typed into a hidden
    // window.
    QTest::addColumn<bool>("hidesTheBox");
    // Typed as the player types: into the active window, where the focused
    // OK button takes them first.
    QTest::newRow("an answer") << QList<int>{Qt::Key_5, Qt::Key_6} << false;
    QTest::newRow("one digit") << QList<int>{Qt::Key_0} << false;
    QTest::newRow("letters") << QList<int>{Qt::Key_A, Qt::Key_Z} << false;
    QTest::newRow("Return") << QList<int>{Qt::Key_Return} << true;
    QTest::newRow("keypad Enter") << QList<int>{Qt::Key_Enter} << true;
    QTest::newRow("Escape") << QList<int>{Qt::Key_Escape} << true;
    // Space starts a game in Form1 but clicks a focused button here, and the game must not see it.
    QTest::newRow("Space on OK") << QList<int>{Qt::Key_Space} << true;
    QTest::newRow("a digit, then Return") << QList<int>{Qt::Key_4, Qt::Key_Return} << true;
}

void Form2Test::keysTypedIntoTheBoxHideItOrNotButNeverReachTheGame()
{
    QFETCH(QList<int>, keys);
    QFETCH(bool, hidesTheBox);
    Form1Harness h;
    QPointer<Form2> form2 = ClickVerInAGame(h);
    // Kept before typing and compared afterwards, so the test works with whatever question the
    // game put.
    const QString question = h.caption(Label::Label1);
    QVERIFY(QTest::qWaitForWindowActive(form2));

    // Sent to the native window rather than to a widget, so Qt itself chooses the receiver by
    // focus. Sending to form2 would skip the OK button.
    for (int key : keys)
        QTest::keyClick(form2->windowHandle(), Qt::Key(key));

    QVERIFY(form2); // whatever the key, only the close box destroys the box
    QCOMPARE(form2->isVisible(), !hidesTheBox);
    QCOMPARE(h.game.Variables().Phase, 1);
    QCOMPARE(h.caption(Label::Label1), question);
    VerifyNoKeyReachedTheGame(h);
    // A failed check in the helper returns from the helper only, so this stops the test from going
    // on after one.
    if (QTest::currentTestFailed())
        return;

    // The next Ver shows the very same box again.
    QCOMPARE(ClickVer(h), form2.data());
    QVERIFY(form2->isVisible());
}

void Form2Test::okIsTheDefaultButtonAndTheBoxIsModeless()
{
    Form1Harness h;
    Form2* form2 = ClickVerInAGame(h);
    QVERIFY(Element<QPushButton>(form2, "Command1")->isDefault());
    QVERIFY(!form2->isModal());
    QCOMPARE(form2->windowModality(), Qt::NonModal);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // Form1 still takes the player's answer while the box is open.
    const std::int32_t product = h.game.Variables().Product;
    // The tens are typed before the units: 56 gives 5 and 6, and 6 gives 0 and 6. This holds for
    // products up to 99.
    h.press(Qt::Key(Qt::Key_0 + product / 10));
    h.press(Qt::Key(Qt::Key_0 + product % 10));
    QCOMPARE(h.game.Variables().CorrectCount, 1);
    QCOMPARE(h.sound.played, std::vector<std::int32_t>{1});
    QVERIFY(form2->isVisible());
}

void Form2Test::screenReadersMeetADialogNamedByItsCaptionWithAnOkButton()
{
    Form1Harness h;
    Form2* form2 = ClickVer(h);
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(form2);
    QVERIFY(box && box->isValid());
    QCOMPARE(box->role(), QAccessible::Dialog);
    QCOMPARE(box->text(QAccessible::Name), QStringLiteral("モグタロウの　カケルドン"));

    QAccessibleInterface* ok =
        QAccessible::queryAccessibleInterface(Element<QPushButton>(form2, "Command1"));
    QVERIFY(ok);
    QCOMPARE(ok->role(), QAccessible::Button);
    QCOMPARE(ok->text(QAccessible::Name), QStringLiteral("OK"));
    // The button must hang directly under the dialog, with no container between them for a reader
    // to step through.
    QCOMPARE(ok->parent()->object(), form2);

    QAccessibleInterface* icon =
        QAccessible::queryAccessibleInterface(Element<QLabel>(form2, "Picture1"));
    QVERIFY(icon);
    // A label with a picture has no text to read out, so its name has to be set on its own.
    QCOMPARE(icon->text(QAccessible::Name), QStringLiteral("カケルドンのアイコン"));
}

/* Run at QT_SCALE_FACTOR 1, 1.5 and 2 (see CMakeLists.txt). The about box's
   picture keeps its logical place and size and is drawn from as many
   pixels as the screen has there; at 2 that is finer than the 32-pixel
   picture doubled. The window icon offers the platform the larger pictures. */
void Form2Test::iconsAreDrawnForTheScreensScale()
{
    Form1Harness h;
    Form2* form2 = ClickVer(h);
    auto* picture1 = Element<QLabel>(form2, "Picture1");
    const qreal ratio = form2->devicePixelRatioF();
    qInfo("device pixel ratio %g", ratio);
    QCOMPARE(picture1->geometry(), QRect(8, 16, 41, 41));

    const QPixmap drawnFrom = picture1->pixmap();
    // Logical size times ratio, so 32 gives 48 pixels at 1.5 and 64 at 2. The geometry above stays
    // in logical pixels.
    const int devicePixels = qRound(kakeru::kIconSize * ratio);
    QCOMPARE(drawnFrom.devicePixelRatio(), ratio);
    QCOMPARE(drawnFrom.size(), QSize(devicePixels, devicePixels));

    // What the screen gets at the picture's place, in device pixels.
    const QImage shown = form2->grab().toImage().copy(qRound(8 * ratio), qRound(16 * ratio), devicePixels,
                                                      devicePixels);
    // Images of different formats never compare equal, so both sides are brought to one format
    // first.
    QCOMPARE(shown.convertToFormat(QImage::Format_RGB32), drawnFrom.toImage().convertToFormat(QImage::Format_RGB32));
    // The plain enlargement is there to differ from: if it equalled what is shown, the small
    // picture was merely stretched. At ratio 1 the two would rightly be equal, hence the
    // condition.
    if (ratio >= 2) {
        const QImage doubled = kakeru::ProgramIcon().toImage().scaled(devicePixels, devicePixels);
        QVERIFY2(shown.convertToFormat(QImage::Format_RGB32) != doubled.convertToFormat(QImage::Format_RGB32),
                 "the about box's picture is the 32-pixel one scaled up");
    }

    int largest = 0;
    for (const QSize& size : QApplication::windowIcon().availableSizes())
        largest = std::max(largest, size.width());
    QVERIFY2(largest >= 2 * kakeru::kIconSize, "the window icon has no picture of twice its size");
    if (ratio >= 2)
        QVERIFY2(h.form.windowIcon().pixmap(QSize(kakeru::kIconSize, kakeru::kIconSize), ratio).toImage() !=
                     kakeru::ProgramIcon().toImage().scaled(devicePixels, devicePixels),
                 "the window icon is the 32-pixel one scaled up");
}

void Form2Test::closingForm1EndsTheProgramWithTheAboutBoxOpenOrHidden_data()
{
    QTest::addColumn<bool>("hideFirst");
    QTest::newRow("open") << false;
    QTest::newRow("hidden") << true;
}

void Form2Test::closingForm1EndsTheProgramWithTheAboutBoxOpenOrHidden()
{
    QFETCH(bool, hideFirst);
    Form1Harness h;
    Form2* form2 = ClickVer(h);
    if (hideFirst)
        form2->hide();
    // The program's event loop must end by itself once Form1 is closed.
    constexpr int kStillRunning = 1;
    // Posted rather than called, so that the close happens inside exec(); a quit asked for before
    // the loop starts would be lost.
    QTimer::singleShot(0, &h.form, &QWidget::close);
    // Ends a loop that doesn't stop by itself, so a box that keeps the program alive shows as exit
    // code 1 against 0 and not as a test that hangs.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(kStillRunning); });
    QCOMPARE(QCoreApplication::exec(), 0);
}

// QTEST_MAIN makes the QApplication that windows need. The .moc include has to follow since the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(Form2Test)
#include "form2_test.moc"
