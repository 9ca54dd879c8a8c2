#!/usr/bin/python3
"""The web figures, KAKERU's page beside the floor page (the barest Qt
Widgets page built the same way), in headless Chromium, runs interleaved:

  web.load.*          page load to the title, ready for Space (the floor:
                      its window up), from the start of navigation
  web.key_to_sound.*  a key's keydown to the start of its sound in Web Audio;
                      KAKERU's first sound also fetches the sound library
  web.wasm_gzip.*     the program's .wasm, gzipped (-9)

  web_bench.py PAGE_DIR FLOOR_DIR RUNS   (Debian's python3: selenium)"""

import gzip
import statistics
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "web"))
from conftest import chromium, serve, wait_until  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402

TIMES = """
window.kakeruKeys = []; window.kakeruSounds = [];
window.addEventListener("keydown", () => window.kakeruKeys.push(performance.now()), true);
const start = AudioBufferSourceNode.prototype.start;
AudioBufferSourceNode.prototype.start = function (...args) {
  window.kakeruSounds.push(performance.now());
  return start.apply(this, args);
};
"""
LOAD_TARGET_MS = 2000
WASM_TARGET_MB = 6


def product_digits(question):
    a, b = (int(n) for n in question.split(" かける "))
    return f"{a * b:02d}"


def one_run(folder, kakeru, work):
    group, url = serve(folder, work, "http-server")
    try:
        with chromium(work, None) as page:
            page.driver.execute("cdp", {"cmd": "Page.addScriptToEvaluateOnNewDocument",
                                        "params": {"source": TIMES}})
            page.driver.get(url + ("index.html" if kakeru else "floor.html"))
            said = wait_until(lambda: page.driver.execute_script(
                "const r = document.getElementById('announcer');"
                "return r && r.textContent ? performance.now() : 0"), 30, "the title")
            sounds = []
            if kakeru:
                page.keys(" ")
                for answer in range(4):
                    question = wait_until(lambda: [w for w in page.said() if " かける " in w],
                                          10, "a question")[-1]
                    page.keys(*product_digits(question))
                    wait_until(lambda: len(page.driver.execute_script(
                        "return window.kakeruSounds")) > answer, 10, "the sound")
            else:
                # Qt's own page leaves its canvas without the keys: a click
                # on the window gives them to it.
                canvas = page.driver.find_element(By.TAG_NAME, "canvas")
                rect = canvas.rect
                ActionChains(page.driver).move_to_element_with_offset(
                    canvas, 395 - rect["width"] / 2, 166 - rect["height"] / 2).click().perform()
                for answer in range(4):
                    page.keys("1")
                    wait_until(lambda: len(page.driver.execute_script(
                        "return window.kakeruSounds")) > answer, 10, "the tone")
            keys = page.driver.execute_script("return window.kakeruKeys")
            for at in page.driver.execute_script("return window.kakeruSounds"):
                sounds.append(at - max(k for k in keys if k <= at))
            return said, sounds
    finally:
        group.end()


def line(name, values, unit, floor=None, target=""):
    median = statistics.median(values)
    text = f"{name}  {median:.1f}  {unit}  ({min(values):.1f}–{max(values):.1f}, {len(values)})"
    if floor:
        text += f"  {median / statistics.median(floor):.2f} × floor"
    if target:
        text += f"  [target {target}]"
    print(text, flush=True)


def main():
    page_dir, floor_dir, runs = Path(sys.argv[1]), Path(sys.argv[2]), int(sys.argv[3])
    loads = {True: [], False: []}
    first, later, floor_sounds = [], [], []
    with tempfile.TemporaryDirectory() as scratch:
        for run in range(runs):
            for kakeru, folder in ((False, floor_dir), (True, page_dir)):
                work = Path(scratch) / f"{run}-{kakeru}"
                work.mkdir()
                said, sounds = one_run(folder, kakeru, work)
                loads[kakeru].append(said)
                if kakeru:
                    first.append(sounds[0])
                    later.extend(sounds[1:])
                else:
                    floor_sounds.extend(sounds[1:])
    line("web.load.floor", loads[False], "ms")
    line("web.load.kakeru", loads[True], "ms", loads[False], f"< {LOAD_TARGET_MS} ms")
    line("web.key_to_sound.floor", floor_sounds, "ms")
    line("web.key_to_sound.kakeru.first", first, "ms", floor_sounds)
    line("web.key_to_sound.kakeru", later, "ms", floor_sounds)
    sizes = {}
    for name, wasm in (("floor", floor_dir / "floor.wasm"), ("kakeru", page_dir / "KAKERU.wasm")):
        sizes[name] = len(gzip.compress(wasm.read_bytes(), 9)) / 1e6
    line("web.wasm_gzip.floor", [sizes["floor"]], "MB")
    line("web.wasm_gzip.kakeru", [sizes["kakeru"]], "MB", [sizes["floor"]], f"< {WASM_TARGET_MB} MB")
    print(f"web.wasm.kakeru  {(page_dir / 'KAKERU.wasm').stat().st_size / 1e6:.1f}  MB  "
          f"(chime.wasm {(page_dir / 'chime.wasm').stat().st_size / 1e3:.0f} kB)")


if __name__ == "__main__":
    main()
