#pragma once
// Shared set-up of the screen editor tests: the emulated fourth-family
// processor behind a connected controller (the bench of the controller
// tests), operator input into the real widgets, and the top-level windows a
// dialog left open.

#include "controller/zcontroller_fixture.h"

#include "support/PrivateNetwork.h"
#include "ui/canvas/CustomWidget.h"
#include "ui/support/Artifacts.h"
#include "ui/support/ConnectedProcessor.h"

#include "Protocol/Common/Sleep.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include <string>

namespace editorstest {

// The catalogue below fixtureDir ("" for the shipped Configuration/).
inline bool loadCatalogue(const std::string &fixtureDir)
{
    return testsupport::loadCatalogueCopy(fixtureDir.empty() ? testsupport::sourcePath("")
                                                             : testsupport::fixturePath(fixtureDir));
}

// Every test program of the editors: a network of its own (nothing but lo),
// no protocol pauses, the interface font as start-up maps it, and the
// catalogue below fixtureDir.
inline bool prepare(const std::string &fixtureDir)
{
    std::string why;
    // TCP to 127.0.0.1 stays on this machine anyway; the namespace keeps the
    // emulator's ports apart from other test programs.
    testsupport::enterPrivateNetwork({}, &why);
    SetSleepScalePercent(0);
    QFont::insertSubstitution(QStringLiteral("微软雅黑"), QStringLiteral("WenQuanYi Micro Hei"));
    QFont::insertSubstitution(QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"));
    return loadCatalogue(fixtureDir);
}

// The emulated processor, changed by `setup`, behind a controller of the
// model the catalogue below fixtureDir names for it ("" for the shipped
// KYR-T32), with its parameters, user modes and names read from it; the
// request log starts empty.
template <class Setup>
bool startBench(zfixture::Bench &bench, const std::string &fixtureDir, Setup setup)
{
    if (!bench.start())
        return false;
    if (!fixtureDir.empty()) {
        // The bench loads the shipped catalogue; the model comes from ours.
        if (!loadCatalogue(fixtureDir))
            return false;
        auto own = std::make_unique<JxZController>(zfixture::kT32Type, 0, true);
        own->CopyConnection(bench.controller.get());
        own->Connected = true;
        bench.controller = std::move(own);
    }
    setup(bench.dev());
    if (bench.ctrl().QueryKYRParas() != RC_OK)
        return false;
    bench.dev().clearLog();
    return true;
}

inline bool startBench(zfixture::Bench &bench, const std::string &fixtureDir = "")
{
    return startBench(bench, fixtureDir, [](emu::Device &) {});
}

// The operator types a number into a spin box and presses Return, which
// ends the edit like leaving the field.
inline void typeInto(QSpinBox *spin, int value)
{
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(value));
    QTest::keyClick(spin, Qt::Key_Return);
}

// Top-level windows of a class that are open (not closed and deleted).
template <class T>
QList<T *> openWindows()
{
    QList<T *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            out << t;
    return out;
}

inline QString Utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// The argument lists a signal spy caught, comparable as one value.
inline QList<QVariantList> Calls(const QSignalSpy &spy)
{
    QList<QVariantList> calls;
    for (const QVariantList &c : spy)
        calls << c;
    return calls;
}

inline QStringList ComboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// The areas the LED-out preview shows: "OUT1 0,0 960x1080" each.
inline QStringList outputAreas(const CustomWidget *canvas)
{
    QStringList out;
    if (canvas)
        for (const OutShow_Info &a : canvas->outputAreas())
            out << QString("%1 %2,%3 %4x%5").arg(a.name).arg(a.x).arg(a.y).arg(a.w).arg(a.h);
    return out;
}

} // namespace editorstest
