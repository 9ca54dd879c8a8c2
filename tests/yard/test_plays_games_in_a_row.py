"""Whole games in a row, with a sound at every answer, typed with XTest at a
fixed rate for part of each game; the questions left time out. No key may
be missed: one lost digit would pair every later digit with the wrong
question, so each result must show exactly as many correct answers as were
typed. RSS must not grow from the end of the first game to the end of the
last (only reported under AddressSanitizer, whose leak check at the
window's close stands in for the bound).

Which keys answer which questions, and how many questions the time-outs
draw before the next game, come from the probe, which plays the same games
on paper."""
import pytest

# A few times what the allocator's bookkeeping moves; one leaked byte per
# key would be 20 KiB a game.
GROWTH_LIMIT_KIB = 256

# case: games, keys a second, seconds of keys in each game, every how many
# answers one is wrong (0: none).
CASES = {
    # A minute of keys at 1,000 presses a second: three games of 20 s of
    # right answers each. The keys stop 10 s before the game does, so a slow
    # machine (two cores, a sanitizer build) that falls behind the keys for
    # a while still takes every one of them within the game.
    "fast": (3, 1000, 20, 0),
    # Ten games, each answering for 27 s at 50 keys a second, one answer in
    # four wrong. The keys end less than a question's time before the game
    # does, so no question times out after them.
    "ten": (10, 50, 27, 4),
}


@pytest.mark.parametrize("case", CASES)
def test_plays_games_in_a_row(kakeru, probe, sanitized, case):
    games, keys_per_second, typing_seconds, every_wrong = CASES[case]
    plan = [line.split() for line in probe("games", games, keys_per_second, typing_seconds,
                                           every_wrong).output.splitlines()]
    assert len(plan) == games, f"the probe planned {len(plan)} games, not {games}"
    kakeru.shows_its_title()
    print(f"RSS on the title screen: {kakeru.rss_kib()} KiB")

    rss, typed = [], 0
    for game, (right, keys) in enumerate(plan, start=1):
        kakeru.type(0, " ")
        typing = kakeru.type(keys_per_second, keys)
        typed += len(keys)
        # The game ends some seconds after the last key, later when a busy
        # machine delays the clock's ticks.
        kakeru.waits_for(f"result:{right}", 60,
                         f"game {game}: the result does not show {right} correct answers; a key was missed")
        rss.append(kakeru.rss_kib())
        print(f"game {game}: {right} of {len(keys) // 2} right, RSS {rss[-1]} KiB; {typing.strip()}")
        kakeru.returns_to_title()

    growth = rss[-1] - rss[0]
    print(f"RSS in KiB at the end of each game: {' '.join(map(str, rss))}")
    print(f"RSS grew by {growth} KiB from the end of the first game to the last's")
    if sanitized:
        print("(not checked: built with AddressSanitizer, which leak-checks at the exit instead)")
    else:
        assert growth < GROWTH_LIMIT_KIB, f"RSS grew by {growth} KiB"
    kakeru.closes_cleanly()
    print(f"{games} whole games in a row, {typed} keys at {keys_per_second} a second, none missed")
