"""kakeru_probe, the C++ tool that knows the game on paper: the answers, the
screens expected, the keys typed by X keycode."""
from .processes import run


class Probe:
    def __init__(self, path, env):
        self.path = path
        self.env = env

    def __call__(self, *args, input=None, check=True, seconds=120):
        return run([self.path, *args], seconds, env=self.env, input=input, check=check,
                   what="kakeru_probe")

    def caption(self):
        return self("caption").output.rstrip("\n")

    def game_ms(self):
        return int(self("game_ms").output)

    def answers(self, count, after=0):
        """The two digits of each of `count` right answers, after the first
        `after` questions of the run."""
        return self("answers", count, after).output.split()

    def answer_keys(self, count, after=0):
        return "".join(self.answers(count, after))

    def wrong(self, after):
        return self("wrong", after).output.strip()

    def matches(self, picture, screen):
        """The probe's words if the picture shows `screen`, else None."""
        found = self("matches", picture, screen, check=False)
        return (found.output.strip() or True) if found else None
