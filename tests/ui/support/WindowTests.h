#pragma once
// What the tests of the main window and its source dialogs share: their
// start (a network of their own, no protocol waits, the program's fonts and
// style sheet, the catalogue of tests/fixtures/mainwindow), typing into a
// spin box, and a bench of an emulated processor with the real main window
// showing a controller that has read it.

#include "ui/mainwindow/MainWindow.h"
#include "ui/program/AppStartup.h"
#include "ui/support/EmulatedProcessor.h"
#include "ui/support/ServiceDoubles.h"
#include "ui/support/ShownMainWindow.h"

#include <QApplication>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace uitest {

inline QString T(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// For initTestCase; false with the reason when the test cannot run here.
inline bool prepareWindowTests(std::string *why)
{
    if (!enterOwnNetwork(why))
        return false;
    SetSleepScalePercent(0);
    ApplyFontSubstitutions();
    ApplyStyleSheet(*qApp, QStringLiteral(":/Qss/style.qss"));
    if (loadCatalogue("mainwindow"))
        return true;
    *why = "the catalogue of tests/fixtures/mainwindow did not load";
    return false;
}

// Types a number into a spin box as an operator does and leaves it with Enter.
inline void typeInto(QSpinBox *box, int value)
{
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QString::number(value));
    QTest::keyClick(box, Qt::Key_Return);
}

class MainWindowBench
{
public:
    EmulatedProcessor processor;
    std::unique_ptr<JxZController> controller;
    std::unique_ptr<MainWindow> window;
    // Every notice a window would have shown; none blocks a test.
    std::unique_ptr<RecordingInformation> boxes;

    // The processor of a fixture (registers then overwritten), a controller
    // that has read it, and the main window at its minimum size showing that
    // controller. The request log starts empty.
    bool open(const std::string &fixture, uint16_t type,
              const std::vector<std::pair<uint32_t, const char *>> &registers = {})
    {
        boxes = std::make_unique<RecordingInformation>();
        m_dir = std::make_unique<QTemporaryDir>();
        if (!processor.start(fixture))
            return false;
        for (const auto &[address, bytes] : registers)
            processor.dev().writeRegisters(address, testsupport::hex(bytes));
        controller = processor.connect(type);
        if (!controller)
            return false;
        window = ShowMainWindow(m_dir->path(), false);
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        window->showController(controller.get());
        processor.dev().clearLog();
        return true;
    }

    void close()
    {
        window.reset();
        CloseTopLevelWindows();
        controller.reset();
        processor.stop();
        boxes.reset();
        m_dir.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace uitest
