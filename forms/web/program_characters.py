#!/usr/bin/env python3
"""Writes every character that KAKERU can show: printable ASCII, and every
other character in its sources (the captions, menus and messages are
written there). The web build's fonts are cut down to these."""
import sys


def main():
    output, sources = sys.argv[1], sys.argv[2:]
    characters = {chr(c) for c in range(0x20, 0x7F)}
    for source in sources:
        with open(source, encoding="utf-8") as file:
            characters.update(c for c in file.read() if ord(c) > 0x7F)
    with open(output, "w", encoding="utf-8") as file:
        file.write("".join(sorted(characters)) + "\n")


if __name__ == "__main__":
    main()
