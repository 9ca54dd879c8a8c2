#pragma once
// Holding a program as a busy desktop does, while watching how late the
// machine lets the holder itself run.

namespace probe {

/* Stops `pid` (SIGSTOP) for `holdMs` every `periodMs`, or never if
   `holdMs` is 0, for `seconds` or until `pid` ends or this process gets
   SIGTERM; `pid` is always left running. Prints "stall_ms N": how late, at
   worst, the holder's own wake-ups came, every 5 ms. A machine that stalls
   the holder longer than the hold stalls the sound server too. */
int Hold(int pid, int periodMs, int holdMs, int seconds);

} // namespace probe
