#pragma once
// Form1 wired to the game exactly as the program wires it, with the sounds
// only written down.

#include <QLabel>
#include <QTest>
#include <vector>

#include "Form1.h"
#include "fonts.h"
#include "form1_events.h"
#include "form1_widgets.h"
#include "game.h"

struct SoundLog : kakeru::SoundPort {
    std::vector<std::int32_t> played;
    void P_PlayWave(std::int32_t n) override { played.push_back(n); }
};

struct Form1Harness {
    SoundLog sound;
    kakeru::Form1 form;
    kakeru::Form1Widgets elements{form};
    kakeru::Game game{elements, sound};

    Form1Harness()
    {
        kakeru::ConnectGame(form, game);
        form.show();
    }

    QLabel* label(kakeru::Label which) const { return form.label(which); }
    QString caption(kakeru::Label which) const { return label(which)->text(); }

    /* The labels the player can see, by name. */
    QStringList visibleLabels() const
    {
        QStringList names;
        for (kakeru::Label which : kakeru::kAllLabels)
            if (label(which)->isVisible())
                names << label(which)->objectName();
        return names;
    }

    void press(Qt::Key key) { QTest::keyClick(&form, key); }
    void tick(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            emit form.Timer1_Timer();
    }
};

inline void InstallFontsOnce()
{
    static const bool installed = (kakeru::InstallFontFallbacks(), true);
    (void)installed;
}
