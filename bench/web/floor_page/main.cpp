// The floor page: a window, a label, and a tone on each key.

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include <emscripten.h>

namespace {

/* A tenth of a second of a tone, made once, played on each key. */
EM_JS(void, PlayTone, (), {
    const floor = Module.floorAudio || (Module.floorAudio = {context: new AudioContext()});
    if (!floor.buffer) {
        const rate = floor.context.sampleRate;
        floor.buffer = floor.context.createBuffer(1, rate / 10, rate);
        const samples = floor.buffer.getChannelData(0);
        for (let i = 0; i < samples.length; ++i)
            samples[i] = 0.5 * Math.sin(2 * Math.PI * 880 * i / rate);
    }
    const source = floor.context.createBufferSource();
    source.buffer = floor.buffer;
    source.connect(floor.context.destination);
    source.start();
});

/* Said when the window is up, as KAKERU says its title. */
EM_JS(void, SayReady, (), {
    const region = document.getElementById("announcer") || document.body.appendChild(
        Object.assign(document.createElement("div"), {id: "announcer"}));
    region.textContent = "ready";
});

class FloorWindow : public QLabel {
public:
    FloorWindow() : QLabel(QStringLiteral("floor")) { setGeometry(245, 113, 301, 106); }

protected:
    void keyPressEvent(QKeyEvent*) override { PlayTone(); }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    FloorWindow window;
    window.showNormal();
    QTimer::singleShot(0, [] { SayReady(); });
    return QApplication::exec();
}
