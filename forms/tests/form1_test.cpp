// The main window as the player sees it: its frame, labels, menus, keys and
// clock, driven through the real game.

#include <QAccessible>
#include <QAction>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <utility>

#include "announcer.h"
#include "caption_label.h"
#include "form1_harness.h"

using kakeru::Label;
using kakeru::LevelItem;

namespace {

const QColor kGreen(0, 128, 0);
const QColor kWhite(255, 255, 255);

/* The announcements a screen reader would meet, in order, each time the
   event loop has ended the event at hand, as it does between two keys. */
struct Announcements {
    // The connection holds this object's address and has no context object to end it, so the
    // object must stay in place for as long as the announcer may still show something.
    explicit Announcements(kakeru::Announcer* announcer)
    {
        QObject::connect(announcer, &kakeru::Announcer::Shown, [this](const QString& words) { shown << words; });
    }
    // Lets the event loop deliver what is pending, then hands over the words and empties the list
    // in one step, so each call returns what came since the last.
    QStringList now()
    {
        QCoreApplication::processEvents();
        return std::exchange(shown, {});
    }
    QStringList shown;
};

} // namespace

class Form1Test : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { kakeru::SetUpApplication(); }

    void windowIsFixedAndPlaced();
    void labelsAreLaidOutAsDesigned_data();
    void labelsAreLaidOutAsDesigned();
    void menusCarryTheirItemsAndOnlyLevel1IsChecked();
    void screensShowTheirLabelsThroughAWholeGame();
    void digitsCountWithAutoRepeatButKeypadDigitsDoNot();
    void timer1TicksEverySecondFromTheSpace();
    void levelClickDuringAGameMovesTheCheckAndKeepsTheClock();
    void hidingAndShowingAgainKeepsTheGameTheLevelAndTheClock();
    void oneLineCaptionsFitTheirBoxes();
    void titleWrapsBetweenItsTwoWords();
    void wordsWiderThanTheBoxBreakAnywhere();
    void screenReadersHearWhatIsShownAndStillReadTheCaptions();
    void wordsWaitUntilTheWindowIsFirstActive();
};

void Form1Test::windowIsFixedAndPlaced()
{
    Form1Harness h;
    const int menuHeight = h.form.menuBar()->height();
    QVERIFY(menuHeight > 0);
    QCOMPARE(h.form.objectName(), QStringLiteral("Form1"));
    QCOMPARE(h.form.windowTitle(), QStringLiteral("モグタロウの　カケルドン"));
    // The design places the area below the menu at (245, 113) with 301 x 106 pixels. Qt counts the
    // menu bar as part of the window, so the window starts higher and is taller by the bar: with a
    // bar of 22 pixels it would be at y 91 and 128 high.
    QCOMPARE(h.form.geometry(), QRect(245, 113 - menuHeight, 301, menuHeight + 106));
    QCOMPARE(h.form.centralWidget()->geometry(), QRect(0, menuHeight, 301, 106));
    // Window position and content offset add up to the designed point whatever the height of the
    // menu bar.
    QCOMPARE(h.form.geometry().topLeft() + h.form.centralWidget()->pos(), QPoint(245, 113));
    // Equal limits are what keep the window from being resized.
    QCOMPARE(h.form.minimumSize(), h.form.maximumSize());
    QCOMPARE(h.form.centralWidget()->palette().color(QPalette::Window), kGreen);
    QVERIFY(h.form.centralWidget()->autoFillBackground());

    const Qt::WindowFlags flags = h.form.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // With an input method on, a Japanese one could take digits and Space for its own composition
    // before they arrive as key presses.
    QVERIFY(!h.form.testAttribute(Qt::WA_InputMethodEnabled));

    // No child takes the keyboard away from the window.
    for (QWidget* child : h.form.findChildren<QWidget*>())
        QVERIFY2(child->focusPolicy() == Qt::NoFocus, qPrintable(child->objectName()));
}

// The row names double as the object names of the labels, which the test compares. The point sizes
// are written as 36.0 and not 36 because QTest wants a value of exactly the column's type; a bare
// string literal is stored as a QString.
void Form1Test::labelsAreLaidOutAsDesigned_data()
{
    QTest::addColumn<Label>("which");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("greenBackground");
    QTest::addColumn<QString>("family");
    QTest::addColumn<qreal>("pointSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("underline");

    const QString fixed = QStringLiteral("IPAGothic");
    const QString proportional = QStringLiteral("IPAPGothic");
    QTest::newRow("Label1") << Label::Label1 << QRect(32, 0, 169, 49) << "Label1" << false << fixed << 36.0 << true << false;
    QTest::newRow("Label2") << Label::Label2 << QRect(24, 56, 153, 33) << "答え  " << false << proportional << 24.0 << false << true;
    QTest::newRow("Label3") << Label::Label3 << QRect(176, 72, 89, 25) << "残り60秒" << false << proportional << 15.75 << false << false;
    QTest::newRow("Label4") << Label::Label4 << QRect(16, 8, 257, 89) << "モグタロウの     カケルドン" << true << proportional << 24.0 << true << false;
    QTest::newRow("Label5") << Label::Label5 << QRect(8, 8, 257, 33) << "" << true << proportional << 24.0 << true << false;
    QTest::newRow("Label6") << Label::Label6 << QRect(8, 48, 289, 33) << "Label6" << true << proportional << 24.0 << true << false;
}

void Form1Test::labelsAreLaidOutAsDesigned()
{
    QFETCH(Label, which);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(bool, greenBackground);
    QFETCH(QString, family);
    QFETCH(qreal, pointSize);
    QFETCH(bool, bold);
    QFETCH(bool, underline);

    const kakeru::Form1 form; // as built, before its Load rewrites Label1
    QLabel* label = form.label(which);
    // The row's tag is the expected object name, so renaming a row breaks this check.
    QCOMPARE(label->objectName(), QString::fromLatin1(QTest::currentDataTag()));
    QCOMPARE(label->geometry(), geometry);
    QCOMPARE(label->text(), caption);
    QCOMPARE(label->autoFillBackground(), greenBackground);
    // Holds for the labels that do not fill their background too: the colour is in the palette,
    // and autoFillBackground alone decides whether it is painted.
    QCOMPARE(label->palette().color(QPalette::Window), kGreen);
    QCOMPARE(label->palette().color(QPalette::WindowText), kWhite);
    QVERIFY(label->wordWrap());
    QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
    // QFontInfo tells which family was really found, where the font itself would only repeat the
    // one asked for.
    QCOMPARE(QFontInfo(label->font()).family(), family);
    // Read as a real number, since pointSize() would lose the fraction of 15.75.
    QCOMPARE(label->font().pointSizeF(), pointSize);
    QCOMPARE(label->font().bold(), bold);
    QCOMPARE(label->font().underline(), underline);
}

void Form1Test::menusCarryTheirItemsAndOnlyLevel1IsChecked()
{
    Form1Harness h;
    const QList<QAction*> menus = h.form.menuBar()->actions();
    QCOMPARE(menus.size(), 2);
    QCOMPARE(menus[0]->text(), QStringLiteral("レベル"));
    QCOMPARE(menus[0]->menu()->objectName(), QStringLiteral("LEVEL"));
    QCOMPARE(menus[1]->text(), QStringLiteral("ヘルプ"));
    QCOMPARE(menus[1]->menu()->objectName(), QStringLiteral("HELP"));

    const QList<QAction*> levels = menus[0]->menu()->actions();
    QCOMPARE(levels.size(), 3);
    const QStringList names = {"LEVEL1", "LEVEL2", "LEVEL3"};
    for (int i = 0; i < levels.size(); ++i) {
        QCOMPARE(levels[i]->objectName(), names[i]);
        QCOMPARE(levels[i]->text(), names[i]);
        QVERIFY(levels[i]->isCheckable());
        // LEVEL1 is checked from the start, without a click.
        QCOMPARE(levels[i]->isChecked(), i == 0);
        QVERIFY(levels[i]->shortcut().isEmpty());
    }
    const QList<QAction*> help = menus[1]->menu()->actions();
    QCOMPARE(help.size(), 1);
    QCOMPARE(help[0]->objectName(), QStringLiteral("Ver"));
    QCOMPARE(help[0]->text(), QStringLiteral("バージョン情報"));
    // In a menu text an ampersand turns the next letter into an Alt shortcut instead of being
    // shown.
    for (QAction* action : h.form.findChildren<QAction*>())
        QVERIFY2(!action->text().contains(QLatin1Char('&')), qPrintable(action->text()));
}

void Form1Test::screensShowTheirLabelsThroughAWholeGame()
{
    Form1Harness h;
    QCOMPARE(h.visibleLabels(), QStringList{"Label4"});

    h.press(Qt::Key_Space);
    QCOMPARE(h.visibleLabels(), (QStringList{"Label1", "Label2", "Label3"}));
    QVERIFY(h.caption(Label::Label1).contains(QStringLiteral(" *")));
    QCOMPARE(h.caption(Label::Label2), QStringLiteral("答え  "));
    QCOMPARE(h.caption(Label::Label3), QStringLiteral("残り60秒"));

    // The ticks are emitted by hand, so a whole game passes without waiting; the last of them ends
    // it.
    h.tick(kakeru::kGameTicks);
    // No answer was given, so the result is 0 correct with the lowest rating, and the three labels
    // of the game have made way for the two of the result.
    QCOMPARE(h.visibleLabels(), (QStringList{"Label5", "Label6"}));
    QCOMPARE(h.caption(Label::Label5), QStringLiteral("正解数＝ 0"));
    QCOMPARE(h.caption(Label::Label6), QStringLiteral("ぜんぜんだめだねぇ～"));
    QVERIFY(!h.form.timer1()->isActive());

    // From the result, Space leads back to the title and not straight into another game.
    h.press(Qt::Key_Space);
    QCOMPARE(h.visibleLabels(), QStringList{"Label4"});
}

void Form1Test::digitsCountWithAutoRepeatButKeypadDigitsDoNot()
{
    Form1Harness h;
    h.press(Qt::Key_Space);
    // Key_1 and Key_2 would count as digits by themselves; the keypad modifier is tested first and
    // rules them out. Neither the answer nor a sound may show a trace of them.
    QTest::keyClick(&h.form, Qt::Key_1, Qt::KeypadModifier);
    QTest::keyClick(&h.form, Qt::Key_2, Qt::KeypadModifier);
    QCOMPARE(h.caption(Label::Label2), QStringLiteral("答え  "));
    QVERIFY(h.sound.played.empty());

    // Holding 1 down: the first press and one repeat make the answer 11.
    QTest::keyPress(&h.form, Qt::Key_1);
    // After the first digit alone the caption reads 0; the number appears with the second.
    QCOMPARE(h.caption(Label::Label2), QStringLiteral("答え 0"));
    // Built by hand for its last argument, which marks the press as an auto-repeat. It has no
    // native codes, so it is recognised by Qt's key, as the presses from QTest are.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"), true);
    QApplication::sendEvent(&h.form, &repeat);
    QCOMPARE(h.caption(Label::Label2), QStringLiteral("答え 11"));
    QCOMPARE(h.sound.played, std::vector<std::int32_t>{kakeru::kWrongSound}); // no product is 11

    // On many layouts this is Shift with the 5 key. A real press would be known by its native
    // code; here only Qt's key is left, and Key_Percent lies outside Key_0 to Key_9. Had it
    // counted, FirstKey would not stay 0.
    QTest::keyClick(&h.form, Qt::Key_Percent, Qt::ShiftModifier); // not a digit without a native code
    QCOMPARE(h.game.Variables().FirstKey, 0);
}

void Form1Test::timer1TicksEverySecondFromTheSpace()
{
    Form1Harness h;
    QTimer* timer = h.form.timer1();
    QCOMPARE(timer->objectName(), QStringLiteral("Timer1"));
    QCOMPARE(timer->timerType(), Qt::PreciseTimer);
    QVERIFY(!timer->isActive());

    h.press(Qt::Key_Space);
    // Space starts the clock; on the title, just above, it was still at rest.
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), kakeru::kTickMilliseconds);
    // The one check here that lets the real timer run: the macro turns the event loop until the
    // first tick has written 29, with 5 seconds allowed for a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(h.caption(Label::Label3), QStringLiteral("残り 29秒"), 5000);
}

void Form1Test::levelClickDuringAGameMovesTheCheckAndKeepsTheClock()
{
    Form1Harness h;
    h.press(Qt::Key_Space);
    QTimer* timer = h.form.timer1();
    // A restarted timer would have its full interval before it again, so the time left, taken
    // before the click, shows whether the click let the running second go on.
    const int remainingBefore = timer->remainingTime();

    // trigger() does what a click on the menu item does, including the change of its check mark.
    h.form.levelItem(LevelItem::LEVEL3)->trigger();
    QVERIFY(timer->isActive());
    QVERIFY(timer->remainingTime() <= remainingBefore); // not restarted
    // The limit follows the level at once, in the middle of a game: 3 for LEVEL3, where LEVEL2
    // gives 4 in the next test.
    QCOMPARE(h.game.Variables().QuestionLimit, 3);
    QVERIFY(!h.form.levelItem(LevelItem::LEVEL1)->isChecked());
    QVERIFY(!h.form.levelItem(LevelItem::LEVEL2)->isChecked());
    QVERIFY(h.form.levelItem(LevelItem::LEVEL3)->isChecked());

    // Clicking the checked item again leaves it checked.
    h.form.levelItem(LevelItem::LEVEL3)->trigger();
    // A checkable action flips its own mark on a click, so this second click would clear it if
    // nothing held it on.
    QVERIFY(h.form.levelItem(LevelItem::LEVEL3)->isChecked());
}

void Form1Test::hidingAndShowingAgainKeepsTheGameTheLevelAndTheClock()
{
    // As a minimise and a restore do: the window is shown a second time.
    Form1Harness h;
    // Chosen on the title, before the game starts, so that a level other than the initial one has
    // to survive the second show.
    h.form.levelItem(LevelItem::LEVEL2)->trigger();
    h.press(Qt::Key_Space);
    h.tick(3);
    // The question on display is compared later, to show that no new one was drawn in between.
    const QString question = h.caption(Label::Label1);
    QTimer* timer = h.form.timer1();
    const int remainingBefore = timer->remainingTime();

    h.form.hide();
    // The first show is the form's Load, which starts the program at its title. If this one ran
    // Load again, the title would be back and the game lost.
    h.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&h.form));

    QCOMPARE(h.visibleLabels(), (QStringList{"Label1", "Label2", "Label3"}));
    QCOMPARE(h.caption(Label::Label1), question);
    QCOMPARE(h.caption(Label::Label3), QStringLiteral("残り 27秒"));
    QVERIFY(h.form.levelItem(LevelItem::LEVEL2)->isChecked());
    QVERIFY(!h.form.levelItem(LevelItem::LEVEL1)->isChecked());
    QCOMPARE(h.game.Variables().QuestionLimit, 4);
    QVERIFY(timer->isActive());
    QVERIFY(timer->remainingTime() <= remainingBefore); // not restarted
    // One more tick goes from 27 to 26: the game still hears the clock, and counts the tick once.
    h.tick();
    QCOMPARE(h.caption(Label::Label3), QStringLiteral("残り 26秒"));
}

void Form1Test::oneLineCaptionsFitTheirBoxes()
{
    Form1Harness h;
    // Sets the caption the way the game does, then measures it. DrawnFont() belongs to the text
    // set last, so the caption must come first; the width is taken in that font because a long
    // caption may be drawn narrower than the label's own font.
    auto fits = [&h](Label which, const QString& text) {
        h.elements.SetCaption(which, text.toStdString());
        auto* label = qobject_cast<kakeru::CaptionLabel*>(h.label(which));
        return QFontMetricsF(label->DrawnFont()).horizontalAdvance(label->text()) <= label->width();
    };
    // Runs through each number of seconds from 0 to a whole game, since digits and their count
    // change the width.
    for (int left = 0; left <= kakeru::kGameTicks; ++left) {
        const QString text = QStringLiteral("残り %1秒").arg(left);
        QVERIFY2(fits(Label::Label3, text), qPrintable(text));
    }
    for (const char* rating : {"ぜんぜんだめだねぇ～", "まだまだ修行が足りぬ", "まぁまぁ、だね",
                               "なかなかの腕前！？", "す、すばらしい！！"})
        QVERIFY2(fits(Label::Label6, QString::fromUtf8(rating)), rating);
    QVERIFY(fits(Label::Label5, QStringLiteral("正解数＝ 99")));
    QVERIFY(fits(Label::Label2, QStringLiteral("答え 99")));

    // A caption that fits is drawn in the label's own font; the title wraps.
    h.elements.SetCaption(Label::Label6, "まぁまぁ、だね");
    // Two different reasons for an unchanged font: this rating is short enough for its box, and
    // the title is broken into lines instead of being narrowed.
    for (Label which : {Label::Label6, Label::Label4}) {
        auto* label = qobject_cast<kakeru::CaptionLabel*>(h.label(which));
        QCOMPARE(label->DrawnFont(), label->font());
    }
    h.elements.SetCaption(Label::Label6, "ぜんぜんだめだねぇ～");
    auto* rating = qobject_cast<kakeru::CaptionLabel*>(h.label(Label::Label6));
    // Stretch is a percentage of the normal letter width. This longer rating is the case that has
    // to be condensed to fit its box of 289 pixels.
    QVERIFY(rating->DrawnFont().stretch() < 100);
}

void Form1Test::titleWrapsBetweenItsTwoWords()
{
    Form1Harness h;
    auto* title = qobject_cast<kakeru::CaptionLabel*>(h.label(Label::Label4));
    QVERIFY(title);
    // The break comes after the five spaces, which stay at the end of the first line, so the lines
    // joined together are the caption again.
    QCOMPARE(title->DrawnLines(), (QStringList{QStringLiteral("モグタロウの     "),
                                               QStringLiteral("カケルドン")}));
    // The wrapping is a matter of drawing: no line break is written into the text, which others
    // read as it was set.
    QCOMPARE(title->text(), QStringLiteral("モグタロウの     カケルドン"));
}

void Form1Test::wordsWiderThanTheBoxBreakAnywhere()
{
    const QFontMetricsF metrics(QFont(QStringLiteral("DejaVu Sans"), 12));
    // The box is measured from four letters of the same font, so the expected breaks do not depend
    // on the font's actual pixel sizes.
    const qreal wide = metrics.horizontalAdvance(QStringLiteral("ABCD"));
    // With its space this is wider than "ABCD", so it breaks, and it does so after the space
    // although single letters of the next word would still fit.
    QCOMPARE(kakeru::CaptionLines(QStringLiteral("AB CD"), metrics, wide),
             (QStringList{QStringLiteral("AB "), QStringLiteral("CD")}));
    // Without a space to break at, the word is cut where the box is full: four letters and four
    // letters.
    QCOMPARE(kakeru::CaptionLines(QStringLiteral("ABCDEFGH"), metrics, wide),
             (QStringList{QStringLiteral("ABCD"), QStringLiteral("EFGH")}));
    // In a box with room to spare, the three spaces are kept as they are.
    QCOMPARE(kakeru::CaptionLines(QStringLiteral("AB   CD"), metrics, 10 * wide),
             QStringList{QStringLiteral("AB   CD")});
    // An empty caption gives one empty line, not an empty list.
    QCOMPARE(kakeru::CaptionLines(QString(), metrics, wide), QStringList{QString()});
}

void Form1Test::screenReadersHearWhatIsShownAndStillReadTheCaptions()
{
    Form1Harness h;
    kakeru::Announcer* announcer = h.form.announcer();
    Announcements announced(announcer);
    // The interface belongs to Qt's accessibility cache and is not deleted here.
    QAccessibleInterface* notification = QAccessible::queryAccessibleInterface(announcer);
    QCOMPARE(notification->role(), QAccessible::Notification);
    // The announcer has no area and so draws nothing, yet it must count as visible, since hidden
    // widgets are passed over by screen readers.
    QVERIFY2(announcer->isVisible() && announcer->size().isEmpty(), "nothing to see, something to meet");

    // The title's words, once the window is active (they wait for that:
    // orca shows that they do).
    QVERIFY(QTest::qWaitForWindowActive(&h.form));
    QCOMPARE(announced.now(), QStringList{QStringLiteral("スペースキーで スタート")});
    // The words also stay on as the announcer's accessible name, for a reader that looks at it
    // after the signal.
    QCOMPARE(notification->text(QAccessible::Name), QStringLiteral("スペースキーで スタート"));

    h.press(Qt::Key_Space);
    // The question is announced in words, while the caption checked next keeps its digits, its
    // asterisk and its leading space. The test relies on the game asking the same questions in the
    // same order each time.
    QCOMPARE(announced.now(), QStringList{QStringLiteral("8 かける 2")});
    // Screen readers and tools still read the caption as it is shown.
    QCOMPARE(QAccessible::queryAccessibleInterface(h.label(Label::Label1))->text(QAccessible::Name),
             QStringLiteral(" 8 * 2"));

    // Ticks 5, 10 and 15 time the questions out; the 20th also leaves 10
    // seconds, said with the question of the same tick as one.
    for (int tick = 1; tick < 20; ++tick) {
        h.tick();
        // Drops what ticks 1 to 19 announced, so that the list after the loop holds the words of
        // the 20th alone.
        announced.now();
    }
    h.tick();
    QCOMPARE(announced.now(), QStringList{QStringLiteral("残り 10秒。 6 かける 3")});
    QCOMPARE(QAccessible::queryAccessibleInterface(h.label(Label::Label3))->text(QAccessible::Name),
             QStringLiteral("残り 10秒"));
}

void Form1Test::wordsWaitUntilTheWindowIsFirstActive()
{
    QWidget window;
    // The window owns the announcer and deletes it. A bare widget will do: the waiting is the
    // announcer's own and needs neither form nor game.
    auto* announcer = new kakeru::Announcer(&window);
    Announcements announced(announcer);
    const QString title = QStringLiteral("スペースキーで スタート");
    announcer->Announce(title);
    QCOMPARE(announced.now(), QStringList{});
    // The second pass through the event loop shows that the words are held back, not merely one
    // turn late.
    QCOMPARE(announced.now(), QStringList{});

    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Activation and the words may take several passes of the event loop. The list is read
    // directly because now() would empty it at each try.
    QTRY_COMPARE(announced.shown, QStringList{title});
    // Emptied by hand, as now() was not used above.
    announced.shown.clear();

    // Met once, the window is not waited for again.
    QWidget other;
    other.show();
    // With the other window active, the first one no longer is. The next announcement still comes
    // at once, because it is the first activation that counts and not the present state.
    QVERIFY(QTest::qWaitForWindowActive(&other));
    announcer->Announce(QStringLiteral("8 かける 2"));
    QCOMPARE(announced.now(), QStringList{QStringLiteral("8 かける 2")});
}

// Widgets, fonts and window activation need a full QApplication, which this macro builds.
QTEST_MAIN(Form1Test)
#include "form1_test.moc"
