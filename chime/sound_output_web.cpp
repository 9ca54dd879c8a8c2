// libchime on the web: the sounds played through the page's Web Audio.

#include "sound_output.h"

#include <emscripten.h>

namespace chime {

namespace {

/* Each WAV file is decoded once, on its first play, and kept by its address
   (the files stay in memory for the run). A sound still playing is stopped
   when the next one starts; a sound whose decoding ends after a later
   sound was asked for is not played. The audio context is made at the
   first sound, which a key press asks for: browsers let a page sound only
   after the player has done something there. */
EM_JS(void, PlayThroughWebAudio, (const std::uint8_t* bytes, std::size_t size), {
    const audio = Module.chimeAudio || (Module.chimeAudio = {
        context: null, decoded: new Map(), playing: null, asked: 0
    });
    if (!audio.context) {
        const Context = globalThis.AudioContext || globalThis.webkitAudioContext;
        if (!Context)
            return;
        audio.context = new Context();
    }
    if (audio.context.state === "suspended")
        audio.context.resume();
    let decoding = audio.decoded.get(bytes);
    if (!decoding) {
        const file = HEAPU8.slice(bytes, bytes + size).buffer;
        decoding = audio.context.decodeAudioData(file);
        audio.decoded.set(bytes, decoding);
    }
    const asked = ++audio.asked;
    if (audio.playing) {
        try {
            audio.playing.stop();
        } catch (error) {
            // Stopped already: nothing to cut off.
        }
        audio.playing = null;
    }
    decoding.then((buffer) => {
        if (asked !== audio.asked)
            return;
        const source = audio.context.createBufferSource();
        source.buffer = buffer;
        source.connect(audio.context.destination);
        source.onended = () => { if (audio.playing === source) audio.playing = null; };
        audio.playing = source;
        source.start();
    }, (error) => console.error("chime: cannot decode a sound: " + error));
});

} // namespace

void PlayReplacing(std::span<const std::uint8_t> waveFile)
{
    PlayThroughWebAudio(waveFile.data(), waveFile.size());
}

} // namespace chime
