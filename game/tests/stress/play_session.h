#pragma once
// A game wired to the stand-ins and watched by the rule checker: feed it
// events, and it says which rule the game broke, if any.

#include <string>

#include "event_stream.h"
#include "fake_form1.h"
#include "game.h"
#include "rule_checker.h"

namespace kakeru::stress {

class PlaySession {
public:
    /* Each returns the first rule broken, or "" when all hold. */
    std::string Load();
    std::string Play(const Event& event);
    std::string PlayNext(ByteSource& bytes) { return Play(NextEvent(bytes, game_.Variables())); }

    const GameVariables& Variables() const { return game_.Variables(); }
    const PlayRecord& Record() const { return checker_.Record(); }

private:
    std::string Deliver(const Event& event);

    testing::FakeForm1 form_;
    testing::FakeSound sound_;
    Game game_{form_, sound_};
    RuleChecker checker_{game_, form_, sound_};
};

} // namespace kakeru::stress
