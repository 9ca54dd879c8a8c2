"""SIGTERM and SIGINT (Ctrl+C) end KAKERU with the status of a program ended
by that signal (128 + its number), at three moments:
  title    on the title screen, before any sound
  playing  while a sound plays: the disk driver's audio thread is live and
           waits a second between buffers, so the sound lasts for minutes
  played   after a sound has been heard to its end, with the device still
           open (the disk driver at its own pace)
How long the exit took is printed; the test fails on a hang only, as a busy
machine can delay even a sound exit by seconds."""
import os
import signal
import time

import pytest

from .waiting import wait_until

HANG_SECONDS = 30
# Longer than either sound: 1 s of 11025 Hz 16-bit mono samples.
SOUND_BYTES = 22050

# moment: the disk driver's delay between buffers (None: no sound at all,
# 0: its own pace) and what must have happened before the signal.
MOMENTS = {"title": None, "playing": 1000, "played": 0}


@pytest.mark.parametrize("signum", [signal.SIGTERM, signal.SIGINT], ids=["TERM", "INT"])
@pytest.mark.parametrize("moment", MOMENTS)
def test_ends_on_signal(kakeru, signum, moment):
    delay = MOMENTS[moment]
    if delay is not None:
        heard = kakeru.sound_goes_to_disk(delay or None)
    kakeru.shows_its_title()
    if moment != "title":
        kakeru.answers(1)
    if moment == "playing":
        kakeru.audio_thread_starts()
    if moment == "played":
        wait_until(30, "sound heard to its end",
                   lambda: os.path.exists(heard) and os.path.getsize(heard) >= SOUND_BYTES,
                   while_runs=kakeru.process)

    assert kakeru.runs(), "KAKERU ended before the signal"
    sent = time.monotonic()
    kakeru.process.send(signum)
    status = kakeru.ends_within(HANG_SECONDS)
    took_ms = round((time.monotonic() - sent) * 1000)
    name = signal.Signals(signum).name
    print(f"{name} at {moment}: KAKERU ended after {took_ms} ms with status {status}")
    assert status is not None, f"KAKERU did not end on {name}; killed after {HANG_SECONDS} s"
    assert status == 128 + signum
