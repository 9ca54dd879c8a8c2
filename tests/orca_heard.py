#!/usr/bin/python3
"""Judges what orca said during a game of KAKERU, from the SPEECH OUTPUT
lines that orca_log.py kept and the keys the test typed, each after the
wall-clock time in milliseconds:

  SPEECH_LOG  MS SPEECH OUTPUT: '...'
  EVENTS      MS title | MS space | MS answer DIGITS | MS about

The events are one game: the title, Space, right answers, then Space again
on the result screen, and at last the about box opened. Prints what was heard and how soon; exits 1 with
the reasons when something was not said, said late, or said too often.

usage: orca_heard.py SPEECH_LOG EVENTS"""

import re
import sys

SOON_MS = 2000       # a question is said this soon after the key that brings it
MOST_TIME_LEFT = 3   # the time left is said a few times a game, never every second
QUESTION = re.compile(r'(\d) かける (\d)')
RESULT = re.compile(r'正解数\s*(\d+)\S*\s*(\S.*)?$')


def read(path):
    with open(path, encoding='utf-8') as lines:
        return [(int(line.split(' ', 1)[0]), line.split(' ', 1)[1].rstrip('\n')) for line in lines if line.strip()]


def spoken(line):
    """The words of a SPEECH OUTPUT line, without orca's quotes and voice."""
    match = re.search(r"SPEECH OUTPUT: '(.*?)' ?\{", line)
    return match.group(1) if match else line


def main():
    said = [(ms, spoken(line)) for ms, line in read(sys.argv[1])]
    events = [(ms, event.split()) for ms, event in read(sys.argv[2])]
    faults = []
    for ms, words in said:
        print(f'{ms} {words}')

    # An event is noted once what came before it was heard, so words heard
    # in the same millisecond as an event came before it, not after.
    def first(pattern, since):
        return next(((ms, words) for ms, words in said if ms > since and re.search(pattern, words)), None)

    title_ms = events[0][0]
    start_ms = next(ms for ms, event in events if event[0] == 'space')
    answers = [(ms, event[1]) for ms, event in events if event[0] == 'answer']
    back_ms = [ms for ms, event in events if event[0] == 'space'][-1]

    if not first('スペースキー', title_ms):
        faults.append('the title did not say which key starts a game')
    if not first('スペースキー', back_ms):
        faults.append('the title did not say which key starts a game when it came back')

    delays = []
    for key_ms, what in [(start_ms, 'Space')] + [(ms, f'the answer {digits}') for ms, digits in answers]:
        heard = first(QUESTION.pattern, key_ms)
        if not heard:
            faults.append(f'no question was said after {what}')
            continue
        delays.append(heard[0] - key_ms)
        print(f'{what}: the next question, "{heard[1]}", {heard[0] - key_ms} ms later')
        if heard[0] - key_ms > SOON_MS:
            faults.append(f'the question came {heard[0] - key_ms} ms after {what}, over {SOON_MS} ms')

    # Each answer typed was right for the question just said.
    for key_ms, digits in answers:
        asked = [words for ms, words in said if ms <= key_ms and QUESTION.search(words)]
        if not asked:
            continue
        a, b = map(int, QUESTION.search(asked[-1]).groups())
        if a * b != int(digits):
            faults.append(f'"{asked[-1]}" was said where the question answered {digits} was asked')

    result = first('正解数', answers[-1][0] if answers else start_ms)
    if not result:
        faults.append('the result was not said')
    else:
        match = RESULT.search(result[1])
        if not match or int(match.group(1)) != len(answers) or not match.group(2):
            faults.append(f'the result was said "{result[1]}", not {len(answers)} right with a rating')
        time_left = [words for ms, words in said if start_ms <= ms <= result[0] and '残り' in words]
        print(f'the time left was said {len(time_left)} times: {time_left}')
        if not 1 <= len(time_left) <= MOST_TIME_LEFT:
            faults.append(f'the time left was said {len(time_left)} times in a game, '
                          f'not once to {MOST_TIME_LEFT} times')

    about = [ms for ms, event in events if event[0] == 'about']
    if about:
        box = first('Version', about[0])
        if not box or 'カケルドン' not in box[1] or 'Version 1.00' not in box[1]:
            faults.append(f'the about box was said "{box[1] if box else ""}", not its name and version')

    read_as_symbols = [words for ms, words in said if '*' in words or 'star' in words]
    if read_as_symbols:
        faults.append(f'the question was read as symbols: {read_as_symbols}')

    if delays:
        print(f'questions said {min(delays)}-{max(delays)} ms after their key')
    for fault in faults:
        print(f'FAIL: {fault}', file=sys.stderr)
    sys.exit(1 if faults else 0)


main()
