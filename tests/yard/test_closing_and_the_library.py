"""How KAKERU ends and which sound library it loads:
- closing the window, as a window manager's close box does, while a sound
  plays ends KAKERU cleanly: status 0, without hanging, and under the
  sanitizers with no leak or error reported on the way out;
- a libchime.so in the folder KAKERU is started from is never loaded: the
  planted library leaves a mark file when its load-time code runs, and
  after a question is answered from a copy of KAKERU with no libchime of
  its own, there must be no mark. The same library beside the program must
  leave one, or the mark proves nothing."""
import os
import shutil
import time

# Closing waits for the audio device to stop, about a tenth of a second;
# only a hang takes this long, however busy the machine.
CLOSE_SECONDS = 30


def test_closes_while_a_sound_plays(kakeru):
    # The disk driver at its own pace: the sound plays in real time.
    kakeru.sound_goes_to_disk()
    kakeru.shows_its_title()
    kakeru.answers(1)
    kakeru.audio_thread_starts()
    sent = time.monotonic()
    kakeru.close()
    status = kakeru.ends_within(CLOSE_SECONDS)
    print(f"KAKERU ended {round((time.monotonic() - sent) * 1000)} ms after the close request, status {status}")
    assert status is not None, f"KAKERU did not end within {CLOSE_SECONDS} s of the close request"
    assert status == 0, f"KAKERU ended with status {status}"


def test_never_loads_a_planted_chime(kakeru, work):
    planted = os.environ["KAKERU_CHIME_PLANTED"]
    mark = os.path.join(work, "mark")
    kakeru.env["KAKERU_PLANTED_MARK"] = mark
    working_folder = os.path.join(work, "cwd")
    os.mkdir(working_folder)
    shutil.copy(planted, os.path.join(working_folder, "libchime.so"))

    def answers_one_question():
        kakeru.shows_its_title(cwd=working_folder)
        kakeru.answers(1)
        kakeru.closes_cleanly()

    kakeru.alone(os.path.join(work, "alone"))
    answers_one_question()
    assert not os.path.exists(mark), "the libchime.so in the working folder was loaded"
    assert any(line.startswith("KAKERU: cannot load the sound library libchime.so")
               for line in kakeru.output().splitlines()), "no message about the missing library"

    beside = kakeru.alone(os.path.join(work, "beside"))
    shutil.copy(planted, os.path.join(beside, "libchime.so"))
    answers_one_question()
    assert os.path.exists(mark), "the planted library leaves no mark even when loaded beside KAKERU"
