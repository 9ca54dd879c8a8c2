/*
 * Keeps a small model of the game, moved on by the same events, and compares the game's variables,
 * the form and the sounds with it. Each After method updates the model, works out which sound and
 * new question the event owes, and ends in Check, which compares, keeps the current product for
 * judging the next answer and empties the recordings. The game must have handled the event
 * already, and each event must be reported once, or the two drift apart.
 */
#include "rule_checker.h"

#include <algorithm>
#include <vector>

#include "expected_texts.h"

namespace kakeru::stress {

namespace {

using testing::NameOf;

constexpr std::int32_t kLowestFactor = 1;
constexpr std::int32_t kHighestFactor = 9;
constexpr int kNoDigit = -1;
constexpr int kDigits = 10;

/* The labels each phase shows, Label1 to Label6 in turn. */
constexpr const char* kScreenOf[kPhases] = {"Label4", "Label1 Label2 Label3", "Label5 Label6"};

// Counted in ticks since the question appeared: at LEVEL1 the fifth tick times it out.
int QuestionLimitOf(LevelItem item)
{
    switch (item) {
    case LevelItem::LEVEL1: return 5;
    case LevelItem::LEVEL2: return 4;
    case LevelItem::LEVEL3: return 3;
    }
    return 0;
}

std::string Text(long n)
{
    return std::to_string(n);
}

std::string SoundList(const std::vector<std::int32_t>& sounds)
{
    std::string list;
    for (std::int32_t n : sounds)
        list += (list.empty() ? "" : " ") + Text(n);
    return "[" + list + "]";
}

// The space that ends the entry keeps Label1 from matching a longer name that starts the same way.
int CaptionsWritten(const std::vector<std::string>& log, Label label)
{
    const std::string entry = std::string("caption ") + NameOf(label) + " ";
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&entry](const std::string& line) {
        return line.compare(0, entry.size(), entry) == 0;
    }));
}

bool IsFactor(std::int32_t n)
{
    return n >= kLowestFactor && n <= kHighestFactor;
}

} // namespace

RuleChecker::RuleChecker(const Game& game, testing::FakeForm1& form, testing::FakeSound& sound)
    : game_(game), form_(form), sound_(sound)
{
}

std::string RuleChecker::AfterLoad()
{
    level_ = LevelItem::LEVEL1;
    BackToTitle();
    // Loading owes one question, drawn while the title is showing, and no sound.
    return Check(Due{0, 1});
}

std::string RuleChecker::AfterKeyDown(std::uint16_t keyCode)
{
    Count(EventKind::KeyDown);
    Due due;
    // Space during a game and digits outside one match no branch, so due stays empty and any sound
    // or new question breaks a rule.
    if (keyCode == kSpaceKey && phase_ == kTitlePhase)
        phase_ = kPlayingPhase;
    else if (keyCode == kSpaceKey && phase_ == kResultPhase)
        BackToTitle();
    else if (phase_ == kPlayingPhase && keyCode >= kDigit0Key && keyCode <= kDigit9Key)
        due = EnterDigit(keyCode - kDigit0Key);
    return Check(due);
}

std::string RuleChecker::AfterTick()
{
    Count(EventKind::SecondPasses);
    gameTicks_ += 1;
    // The end of the game does not cancel a time-out on the same tick: the wrong sound and a new
    // question are still owed, and the phase set here is how that case is recognised below.
    if (gameTicks_ == kGameTicks)
        EndGame();
    Due due;
    questionTicks_ += 1;
    // Only an exact match times out. If the level changes from LEVEL1 to LEVEL3 after four ticks,
    // the next tick makes five, not three, and nothing is due.
    if (questionTicks_ == QuestionLimitOf(level_)) {
        due = TimeOut();
        if (phase_ == kResultPhase)
            record_.timeOutsOnLastTick += 1;
    }
    return Check(due);
}

std::string RuleChecker::AfterQuietSecond()
{
    Count(EventKind::SecondPasses);
    return Check(Due{});
}

std::string RuleChecker::AfterLevelClick(LevelItem item)
{
    Count(EventKind::LevelClick);
    // The question keeps the ticks it has had; only the limit they are compared with changes.
    level_ = item;
    return Check(Due{});
}

// Call this before the event changes phase_, or the Space that starts a game would be counted
// under the game instead of the title.
void RuleChecker::Count(EventKind kind)
{
    record_.eventsInPhase[phase_][static_cast<int>(kind)] += 1;
}

// level_ and productBefore_ are left alone: the level lasts from game to game, and the question
// already drawn is the first of the next one.
void RuleChecker::BackToTitle()
{
    phase_ = kTitlePhase;
    gameTicks_ = 0;
    questionTicks_ = 0;
    firstDigit_ = kNoDigit;
    answersThisGame_ = 0;
    correctThisGame_ = 0;
}

RuleChecker::Due RuleChecker::EnterDigit(int digit)
{
    if (firstDigit_ == kNoDigit) {
        firstDigit_ = digit;
        return Due{};
    }
    // Tens come first: 5 then 6 makes 56, right for 7 x 8. A product below ten needs its zero, so
    // 8 is typed as 0 then 8.
    const int answer = firstDigit_ * kDigits + digit;
    // The game has drawn its next question by now, so its own Product no longer belongs to this
    // answer.
    const bool right = answer == productBefore_;
    firstDigit_ = kNoDigit;
    questionTicks_ = 0;
    answersThisGame_ += 1;
    record_.answers += 1;
    if (right) {
        correctThisGame_ += 1;
        record_.correctAnswers += 1;
    }
    return Due{right ? kCorrectSound : kWrongSound, 1};
}

RuleChecker::Due RuleChecker::TimeOut()
{
    questionTicks_ = 0;
    // A lone digit dies with its question; the next one typed is the tens of the new answer.
    firstDigit_ = kNoDigit;
    record_.timeOuts += 1;
    return Due{kWrongSound, 1};
}

void RuleChecker::EndGame()
{
    phase_ = kResultPhase;
    record_.gamesEnded += 1;
    // The first game sets both extremes; otherwise the initial zero would remain the lowest score
    // whatever was played.
    const bool first = record_.gamesEnded == 1;
    record_.lowestScore = first ? correctThisGame_ : std::min<long>(record_.lowestScore, correctThisGame_);
    record_.highestScore = first ? correctThisGame_ : std::max<long>(record_.highestScore, correctThisGame_);
}

std::string RuleChecker::Check(const Due& due)
{
    std::string broken = CheckScreen();
    if (broken.empty())
        broken = CheckQuestion(due);
    if (broken.empty())
        broken = CheckAnswersAndSounds(due);
    // Saved only after the checks, and even when one fails, because AfterKeyDown has to judge an
    // answer by the question that stood before the event.
    productBefore_ = game_.Variables().Product;
    // The checks count whole recordings, so anything left over would be charged to the next event.
    Forget();
    return broken;
}

std::string RuleChecker::CheckScreen() const
{
    const GameVariables& vars = game_.Variables();
    if (vars.Phase < kTitlePhase || vars.Phase > kResultPhase)
        return "Phase is " + Text(vars.Phase) + ", not 0, 1 or 2";
    if (vars.Phase != phase_)
        return "Phase is " + Text(vars.Phase) + " where it must be " + Text(phase_) + " (game tick " +
               Text(gameTicks_) + ")";
    const bool playing = vars.Phase == kPlayingPhase;
    if (form_.TimerRunning() != playing)
        return playing ? "Timer1 is stopped during a game" : "Timer1 runs while Phase is " + Text(vars.Phase);
    if (playing && form_.timerInterval != kTickMilliseconds)
        return "Timer1 ticks every " + Text(form_.timerInterval) + " ms";
    if (form_.VisibleLabels() != kScreenOf[vars.Phase])
        return "Phase " + Text(vars.Phase) + " shows \"" + form_.VisibleLabels() + "\", not \"" +
               kScreenOf[vars.Phase] + "\"";
    for (LevelItem item : kAllLevelItems)
        if (form_.Checked(item) != (item == level_))
            return std::string("the check marks do not show ") + NameOf(level_) + " alone";
    return "";
}

std::string RuleChecker::CheckQuestion(const Due& due) const
{
    const GameVariables& vars = game_.Variables();
    if (!IsFactor(vars.FactorA) || !IsFactor(vars.FactorB))
        return "the question " + Text(vars.FactorA) + " x " + Text(vars.FactorB) + " has a factor outside 1-9";
    // Later answers are judged against Product, so it has to agree with the factors on show.
    if (vars.Product != vars.FactorA * vars.FactorB)
        return "Product is " + Text(vars.Product) + " for " + Text(vars.FactorA) + " x " + Text(vars.FactorB);
    const std::string question = testing::ExpectedQuestion(vars.FactorA, vars.FactorB);
    if (form_.Caption(Label::Label1) != question)
        return "Label1 shows \"" + form_.Caption(Label::Label1) + "\", not \"" + question + "\"";
    // The caption alone cannot tell whether a question was drawn twice, or not at all, so the
    // writes to it are counted.
    const int asked = CaptionsWritten(form_.log, Label::Label1);
    if (asked != due.newQuestions)
        return "drew " + Text(asked) + " new questions where " + Text(due.newQuestions) + " were due";
    return "";
}

std::string RuleChecker::CheckAnswersAndSounds(const Due& due) const
{
    const GameVariables& vars = game_.Variables();
    if (vars.CorrectCount > answersThisGame_)
        return "CorrectCount " + Text(vars.CorrectCount) + " exceeds the " + Text(answersThisGame_) +
               " answers typed in this game";
    if (vars.CorrectCount != correctThisGame_)
        return "CorrectCount is " + Text(vars.CorrectCount) + " where " + Text(correctThisGame_) +
               " answers were right";
    for (std::int32_t n : sound_.played)
        if (n != kCorrectSound && n != kWrongSound)
            return "sound " + Text(n) + " was requested";
    // The lists must match in full, so a sound played twice is as wrong as a missing one.
    const std::vector<std::int32_t> expected =
        due.sound == 0 ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{due.sound};
    if (sound_.played != expected)
        return "sounds " + SoundList(sound_.played) + " requested where " + SoundList(expected) + " was due";
    return "";
}

void RuleChecker::Forget()
{
    form_.log.clear();
    form_.spoken.clear();
    sound_.played.clear();
}

} // namespace kakeru::stress
