// KAKERU's side of the sound library on the web. There the library is a
// WebAssembly module of its own (chime.js and chime.wasm beside the page),
// with its own memory: the page fetches it by name at the first sound
// request, and the program asks it for each sound through the page. A sound
// asked for while it loads is played once it is there, if no other was
// asked for since.

#include "chime_binding.h"

#include <emscripten.h>

namespace kakeru {

namespace {

/* The message is the desktop's, in the browser's console: the module is
   fetched after the request returns, so only the page learns that it is
   missing. */
EM_JS(void, PlayThroughChimeModule, (std::int32_t n, const char* name), {
    const chime = Module.kakeruChime || (Module.kakeruChime = {
        state: "unbound", module: null, pending: null
    });
    if (chime.state === "bound") {
        chime.module._P_PlayWave(n);
        return;
    }
    if (chime.state === "failed")
        return;
    chime.pending = n;
    if (chime.state === "loading")
        return;
    chime.state = "loading";
    const library = UTF8ToString(name);
    const script = library + ".js";
    const fail = (why) => {
        if (chime.state === "failed")
            return;
        chime.state = "failed";
        console.error("KAKERU: cannot load the sound library " + script + " (" + why +
                      "); the game goes on without sound.");
    };
    const element = document.createElement("script");
    element.src = script;
    element.onerror = () => fail("not found beside the page");
    element.onload = () => {
        const create = globalThis[library];
        if (typeof create !== "function") {
            fail("it is not the sound library");
            return;
        }
        create({ onAbort: (what) => fail(String(what)), printErr: (text) => console.error(text) })
            .then((module) => {
                if (typeof module._P_PlayWave !== "function") {
                    fail("it has no entry P_PlayWave");
                    return;
                }
                chime.module = module;
                chime.state = "bound";
                if (chime.pending !== null)
                    module._P_PlayWave(chime.pending);
                chime.pending = null;
            }, (error) => fail(String(error)));
    };
    document.head.appendChild(element);
});

} // namespace

ChimeSearchPlan ChimeSearchPlan::ForThisProgram()
{
    return {{}, false};
}

void ChimeBinding::P_PlayWave(std::int32_t n)
{
    PlayThroughChimeModule(n, kChimeLibraryName);
}

} // namespace kakeru
