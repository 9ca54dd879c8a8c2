"""The ways the sound takes on a desktop, and what KAKERU's stream must
carry on each: the cases of the sound tests name them."""
import contextlib

import pytest

from .sound_servers import SoundSession

# path: SDL's driver (None: the one KAKERU picks itself), the server, ALSA's
# default through the pulse plugin, and what its stream must say.
PATHS = {
    # SDL's PulseAudio driver, through pipewire-pulse.
    "pulseaudio": dict(driver="pulseaudio", server="pipewire", alsa=False, role=False, native=False),
    # SDL's PipeWire driver.
    "pipewire": dict(driver="pipewire", server="pipewire", alsa=False, role=True, native=False),
    # The driver KAKERU picks itself on a PipeWire desktop: PipeWire's own.
    "default": dict(driver=None, server="pipewire", alsa=False, role=True, native=True),
    # SDL's ALSA driver, through ALSA's pulse plugin and pipewire-pulse.
    "alsa": dict(driver="alsa", server="pipewire", alsa=True, role=False, native=False),
    # The driver KAKERU picks itself on a PulseAudio desktop, with a real
    # PulseAudio server.
    "pulse_server": dict(driver=None, server="pulseaudio", alsa=False, role=False, native=False),
}


@contextlib.contextmanager
def sound_session(kakeru, path, started=True):
    """The sound server of path, with KAKERU's environment sent to it; with
    started=False the servers are left for the test to start."""
    chosen = PATHS[path]
    kakeru.env.pop("SDL_AUDIODRIVER", None)
    if chosen["driver"]:
        kakeru.env["SDL_AUDIODRIVER"] = chosen["driver"]
    session = SoundSession(kakeru.env, chosen["server"])
    try:
        if chosen["alsa"]:
            session.alsa_through_pulse()
        if started:
            session.start()
        yield session
    finally:
        # KAKERU first: it may hang in a server held stopped.
        kakeru.end()
        session.end()


def paths(*names):
    return [pytest.param(name, id=name) for name in names]
