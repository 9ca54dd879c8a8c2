#pragma once
// The program's own assembly, shown, with the sounds only written down.

#include <QLabel>
#include <QTest>

#include "fake_form1.h"
#include "program_with_sound.h"

struct Form1Harness : kakeru::testing::ProgramWith<kakeru::testing::FakeSound> {
    kakeru::Form1& form = program.form1();
    kakeru::Form1ElementsOnWidgets& elements = program.elements();

    Form1Harness() { program.Show(); }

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
