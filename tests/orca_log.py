#!/usr/bin/python3
"""Runs orca with its debug log on a pseudo-terminal, where Python writes
line by line (to a plain file it writes in blocks, seconds late), and copies
each SPEECH OUTPUT line to LOG as it comes, after the wall-clock time it came
at, in milliseconds. Every line of the debug log goes to FULL_LOG.

usage: orca_log.py LOG FULL_LOG [ORCA ARGS...]
Ends when orca ends, with its status."""

import os
import pty
import select
import subprocess
import sys
import time
import tty

MARK = 'SPEECH OUTPUT:'


def main():
    log_path, full_path = sys.argv[1], sys.argv[2]
    main_end, orca_end = pty.openpty()
    tty.setraw(orca_end)  # no echo, no \r added to each line
    orca = subprocess.Popen(['orca', '--debug-file', os.ttyname(orca_end)] + sys.argv[3:])
    # The terminal stays open here too: were it closed before orca opens it,
    # or between its writes, reading would end with a hang-up.
    pending = b''
    with open(log_path, 'a', buffering=1, encoding='utf-8') as log, \
            open(full_path, 'ab', buffering=0) as full:
        while True:
            ended = orca.poll() is not None
            readable, _, _ = select.select([main_end], [], [], 0.2)
            if not readable:
                if ended:
                    break
                continue
            chunk = os.read(main_end, 65536)
            now_ms = time.time_ns() // 1_000_000
            full.write(chunk)
            pending += chunk
            *lines, pending = pending.split(b'\n')
            for line in lines:
                text = line.decode('utf-8', 'replace')
                if MARK in text:
                    log.write(f'{now_ms} {text[text.index(MARK):]}\n')
    sys.exit(orca.wait())


main()
