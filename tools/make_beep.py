#!/usr/bin/env python3
"""Writes the count-in beep shipped with the application: resources/sounds/beep.wav.

A 1 kHz tone of 120 ms at 60 % of full scale, 16-bit mono at 44.1 kHz, with 5 ms raised-cosine edges
so that it starts and ends without a click. Run once from the repository root; the file is committed.
"""
import math
import struct
import sys
import wave

RATE = 44_100
FREQUENCY = 1_000.0
SECONDS = 0.120
EDGE = 0.005
AMPLITUDE = 0.6


def samples():
    frames = int(SECONDS * RATE)
    edge = int(EDGE * RATE)
    for i in range(frames):
        gain = 1.0
        if i < edge:
            gain = 0.5 - 0.5 * math.cos(math.pi * i / edge)
        elif i >= frames - edge:
            gain = 0.5 - 0.5 * math.cos(math.pi * (frames - 1 - i) / edge)
        yield int(round(AMPLITUDE * gain * 32767 * math.sin(2 * math.pi * FREQUENCY * i / RATE)))


def main(path="resources/sounds/beep.wav"):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", s) for s in samples()))


if __name__ == "__main__":
    main(*sys.argv[1:])
