"""The one way the yard waits: for a condition, with a deadline.

A deadline is there for a hang only. On two busy cores what is waited for
may come seconds late, so a wait looks again and again until its deadline,
never sleeps a fixed time and looks once.
"""
import time


class Ended(AssertionError):
    """What was waited for cannot come any more: its process has ended."""


def wait_until(seconds, what, condition, *, every=0.05, while_runs=None):
    """Calls condition() every `every` seconds until it gives something true,
    and returns that. Fails the test, naming `what`, once `seconds` have
    passed, or as soon as the process `while_runs` (if given) has ended."""
    deadline = time.monotonic() + seconds
    while True:
        found = condition()
        if found:
            return found
        if while_runs is not None and not while_runs.runs():
            raise Ended(f"{while_runs.name} ended while waiting for {what}")
        if time.monotonic() >= deadline:
            raise AssertionError(f"no {what} within {seconds} s")
        time.sleep(every)
