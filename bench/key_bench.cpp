// From a key press to the repaint of the label it changed, inside KAKERU
// on the X server: Label2 showing the answer just typed, and Label1 the next
// question. The press is either posted to Form1 as the X11 platform would
// deliver it (--via posted) or sent through the X server (--via x11).

#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <optional>

#include <QLabel>

#include "answer_keys.h"
#include "bench_options.h"
#include "figure_report.h"
#include "form1_session.h"
#include "x11_watch.h"

using namespace kakeru;
using namespace kakeru::bench;
using namespace std::chrono_literals;

namespace {

constexpr auto kWaitLimit = 2s;
constexpr auto kBetweenAnswers = 3ms;
constexpr int kAnswersPerWrongOne = 3;

/* Notes when each watched label starts to paint. */
class PaintWatch : public QObject {
public:
    void Watch(QLabel* label) { label->installEventFilter(this); }
    void Clear() { paintedAt_.clear(); }
    // Empty while the label has not painted since the last Clear.
    std::optional<Clock::time_point> PaintedAt(QObject* label) const
    {
        auto found = paintedAt_.find(label);
        return found == paintedAt_.end() ? std::nullopt : std::optional(found->second);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Keeps the first paint after Clear, so later repaints do not move the time.
        if (event->type() == QEvent::Paint && !paintedAt_.count(watched))
            paintedAt_[watched] = Clock::now();
        return false;
    }

private:
    std::map<QObject*, Clock::time_point> paintedAt_;
};

// Plays the game one two-digit answer at a time and times the second digit, the one that gets the
// answer judged. A label gains a sample only when its text changed.
class KeyBench {
public:
    KeyBench(Form1Session& session, X11Watch* x11) : session_(session), x11_(x11)
    {
        for (Label label : {Label::Label1, Label::Label2})
            paints_.Watch(session_.form().label(label));
        // Keys sent through the X server go to the focused window, so Form1 needs the focus before
        // the first press.
        if (x11_)
            x11_->Focus(session_.form().winId());
    }

    void MeasureAnswers(int answers)
    {
        // Counts Label2 samples, not answers: one cut off by the end of the game, or one that
        // leaves the text as it was, adds none and another is played.
        while (static_cast<int>(label2_.samples.size()) < answers)
            MeasureOneAnswer();
    }

    const Figure& Label2Figure() const { return label2_; }
    const Figure& Label1Figure() const { return label1_; }

private:
    void Press(std::uint16_t gameKeyCode)
    {
        if (x11_)
            x11_->PressKey(X11KeyCodeOf(gameKeyCode));
        else
            session_.PostKey(gameKeyCode);
    }

    void Require(bool done, const char* what)
    {
        if (!done)
            throw std::runtime_error(std::string("timed out waiting for ") + what);
    }

    /* From the title or result screen into a running game. */
    void EnsurePlaying()
    {
        // A loop, because the result screen leads back to the title and needs a second Space to
        // start a game.
        while (session_.variables().Phase != kPlayingPhase) {
            const std::int32_t phase = session_.variables().Phase;
            Press(kSpaceKey);
            // Waiting for the phase to change before pressing again keeps one screen from
            // receiving two presses.
            Require(session_.RunUntil([&] { return session_.variables().Phase != phase; }, kWaitLimit),
                    "Space to change the screen");
        }
    }

    void MeasureOneAnswer()
    {
        EnsurePlaying();
        const std::int32_t product = session_.variables().Product;
        // Answers 1 and 2 are the product, answer 3 a wrong one, and so on.
        const std::int32_t answer = ++answers_ % kAnswersPerWrongOne ? product : testing::WrongAnswerTo(product);
        const std::array<std::uint16_t, 2> keys = testing::AnswerKeys(answer);
        Press(keys[0]);
        // FirstKey is nonzero while a first digit is held. The end of the game also ends the wait,
        // as the digit may then not be taken.
        if (!session_.RunUntil([&] { return session_.variables().FirstKey != 0 ||
                                            session_.variables().Phase != kPlayingPhase; }, kWaitLimit))
            throw std::runtime_error("the first digit never arrived");
        session_.RunUntil([] { return false; }, kBetweenAnswers); // lets its own repaint pass
        // The game ran out between the digits: this answer is dropped without a sample, and the
        // next call starts a new game.
        if (session_.variables().Phase != kPlayingPhase)
            return;

        QLabel* question = session_.form().label(Label::Label1);
        QLabel* shownAnswer = session_.form().label(Label::Label2);
        // The old texts tell later which labels have to repaint; waiting for a label that did not
        // change could run into the time limit.
        const QString questionBefore = question->text();
        const QString answerBefore = shownAnswer->text();
        // Must come after the first digit's repaint and before the second press, or an older paint
        // would be taken for the answer's.
        paints_.Clear();
        // Taken before Press, so the cost of posting or sending the key is part of the figure.
        const Clock::time_point pressedAt = Clock::now();
        Press(keys[1]);
        // FirstKey goes back to 0 once the pair is dealt with; the label texts are compared only
        // after that.
        Require(session_.RunUntil([&] { return session_.variables().FirstKey == 0; }, kWaitLimit),
                "the answer to be judged");
        const bool questionChanged = question->text() != questionBefore;
        const bool answerChanged = shownAnswer->text() != answerBefore;
        // A new text merely schedules a paint, so the event loop has to run on until each changed
        // label has painted.
        Require(session_.RunUntil([&] {
            return (!questionChanged || paints_.PaintedAt(question)) &&
                   (!answerChanged || paints_.PaintedAt(shownAnswer));
        }, kWaitLimit), "the labels to repaint");
        // The wait above has made sure that a changed label has a paint time to dereference.
        if (answerChanged)
            label2_.samples.push_back(MillisecondsBetween(pressedAt, *paints_.PaintedAt(shownAnswer)));
        if (questionChanged)
            label1_.samples.push_back(MillisecondsBetween(pressedAt, *paints_.PaintedAt(question)));
    }

    Form1Session& session_;
    // Null when keys are posted; owned by main, which keeps it alive longer than the bench.
    X11Watch* x11_;
    PaintWatch paints_;
    int answers_ = 0;
    Figure label2_{"", "ms", {}};
    Figure label1_{"", "ms", {}};
};

} // namespace

int main(int argc, char* argv[])
{
    return RunForm1Benchmark("key bench", argc, argv, [](const Options& options, Form1Session& session) {
        const std::string via = options.Text("--via", "posted");
        if (via != "posted" && via != "x11")
            throw std::runtime_error("--via is posted or x11");
        const int presses = options.Number("--presses", 1000);
        // Made before the bench, so it is destroyed after it.
        std::unique_ptr<X11Watch> x11 = via == "x11" ? std::make_unique<X11Watch>() : nullptr;
        KeyBench bench(session, x11.get());
        bench.MeasureAnswers(presses);

        Figure label2 = bench.Label2Figure();
        label2.name = "key_to_screen." + via + ".Label2";
        Figure label1 = bench.Label1Figure();
        label1.name = "key_to_screen." + via + ".Label1";
        // The 0.99 adds the p99 that the target speaks of.
        Print(label2, "median < 2 ms, p99 < 16 ms", nullptr, 0.99);
        Print(label1, "median < 2 ms, p99 < 16 ms", nullptr, 0.99);
        return EXIT_SUCCESS;
    });
}
