#pragma once
// The main() of the benchmarks that drive the main window against the
// emulated processor: in a network namespace of their own (the start-up
// connect broadcasts), offscreen unless told otherwise, styled and in the
// interface's locale as the program's start makes them, without the
// protocol's own pauses (its time-outs stay) and without a notice that
// would wait for an operator.
// Header only: every .cpp of this folder becomes a program of its own.

#include "Protocol/Common/Sleep.h"
#include "RunBenchmarks.h"
#include "ui/program/AppStartup.h"
#include "ui/support/ServiceDoubles.h"

#include "support/PrivateNetwork.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <string>

namespace bench {

inline int RunWindowBenchmarks(int argc, char **argv)
{
    // Broadcasts go to the emulated processor only: in a network of our own.
    std::string why;
    if (!testsupport::onlyLoopback() && !testsupport::enterPrivateNetwork({}, &why)) {
        std::fprintf(stderr, "needs a network namespace of its own: %s\n", why.c_str());
        return 1;
    }
    PrepareProcess();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UseInterfaceLocale();
    SetLocaleCodecUtf8();
    ApplyFontSubstitutions();
    ApplyStyleSheet(app, QStringLiteral(":/Qss/style.qss"));
    // The protocol's own pauses are not what is measured; its time-outs are.
    SetSleepScalePercent(0);
    RecordingInformation boxes;   // no notice waits for an operator
    return RunBenchmarks(argc, argv);
}

} // namespace bench
