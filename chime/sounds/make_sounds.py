#!/usr/bin/env python3
"""Writes the two sounds of libchime: WAVE01.wav (right answer) and WAVE02.wav
(wrong answer or time-out). These files are generated; change the sounds here
and run this script again (python3 make_sounds.py [output folder]).

Both are PCM, mono, 16-bit, 11025 Hz, with fixed lengths, because the game's
players know them by their length as much as by their tone."""

import math
import os
import struct
import sys
import wave

SAMPLE_RATE = 11025
SAMPLE_BYTES = 2
RIGHT_ANSWER_SAMPLES = 8320  # 16640 data bytes, about 0.755 s
WRONG_ANSWER_SAMPLES = 4616  # 9232 data bytes, about 0.419 s

PEAK_DBFS = -3.0
FULL_SCALE = 32767
FADE_IN_SECONDS = 0.004   # long enough that no sound starts with a click
FADE_OUT_SECONDS = 0.008
HIGHEST_PARTIAL_HZ = 5000.0  # stay clear of the 5512 Hz limit of the format


def bell_note(frequency, start, length, decay_per_second):
    """A struck bell: a few inharmonic partials, each fading on its own."""
    partials = ((1.0, 1.0), (2.0, 0.35), (2.76, 0.18), (4.07, 0.08))
    note = [0.0] * length
    for i in range(max(0, start), length):
        t = (i - start) / SAMPLE_RATE
        value = 0.0
        for ratio, weight in partials:
            if frequency * ratio >= HIGHEST_PARTIAL_HZ:
                continue
            fade = math.exp(-decay_per_second * ratio * t)
            value += weight * fade * math.sin(2 * math.pi * frequency * ratio * t)
        note[i] = value
    return note


def right_answer():
    """Two bright bell notes, the second a fourth above the first."""
    length = RIGHT_ANSWER_SAMPLES
    second_note_at = int(0.14 * SAMPLE_RATE)
    first = bell_note(987.77, 0, length, decay_per_second=9.0)           # B5
    second = bell_note(1318.51, second_note_at, length, decay_per_second=5.5)  # E6
    return [a * 0.8 + b for a, b in zip(first, second)]


def wrong_answer():
    """A low buzz that sags in pitch: a band-limited sawtooth gliding down."""
    length = WRONG_ANSWER_SAMPLES
    start_hz, end_hz = 196.0, 110.0
    samples = []
    phase = 0.0
    for i in range(length):
        progress = i / length
        frequency = start_hz * (end_hz / start_hz) ** progress
        phase += 2 * math.pi * frequency / SAMPLE_RATE
        value = 0.0
        harmonic = 1
        while harmonic * frequency < HIGHEST_PARTIAL_HZ * 0.6 and harmonic <= 14:
            value += math.sin(harmonic * phase) / harmonic
            harmonic += 1
        swell = min(1.0, progress / 0.05, (1.0 - progress) / 0.2)
        samples.append(value * swell)
    return samples


def with_fades(samples):
    fade_in = int(FADE_IN_SECONDS * SAMPLE_RATE)
    fade_out = int(FADE_OUT_SECONDS * SAMPLE_RATE)
    shaped = list(samples)
    for i in range(fade_in):
        shaped[i] *= i / fade_in
    for i in range(fade_out):
        shaped[-1 - i] *= i / fade_out
    return shaped


def to_pcm(samples):
    peak = max(abs(s) for s in samples)
    target = FULL_SCALE * 10 ** (PEAK_DBFS / 20)
    scale = target / peak
    return b"".join(struct.pack("<h", round(s * scale)) for s in samples)


def write_wave(path, samples):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(SAMPLE_BYTES)
        out.setframerate(SAMPLE_RATE)
        out.writeframes(to_pcm(with_fades(samples)))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    write_wave(os.path.join(folder, "WAVE01.wav"), right_answer())
    write_wave(os.path.join(folder, "WAVE02.wav"), wrong_answer())


if __name__ == "__main__":
    main()
