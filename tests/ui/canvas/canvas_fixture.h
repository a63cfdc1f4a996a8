#pragma once
// A controller holding a small parameter record for the canvas tests, a canvas
// built the way the owners build one, pixel probes and screenshots.

#include "JxCore/JxKYRController.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/canvas/CustomWidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QtTest>

#include <cmath>
#include <memory>

namespace canvastest {

// Wrap the interface font the way start-up does, so text has a real face.
inline void useInterfaceFont()
{
    QFont::insertSubstitution(QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"));
}

// The base controller reports no live signals (5008). Until the fourth
// family's controller is in the tree, this one answers from the records the
// way that family does: a crop's size with its source's rate, else the
// source's live values. INTERIM: switch to the fourth-family controller.
class SignalController : public JxKYRController
{
public:
    using JxKYRController::GetWinSignal;
    bool ReportsSignals = true;

    int GetWinSignal(uint16_t index, bool &present, SignalInfo &info) override
    {
        if (!ReportsSignals)
            return JxKYRController::GetWinSignal(index, present, info);
        present = false;
        info = SignalInfo();
        const JxKYRWindow *w = CurrentMode->GetWindow(index);
        if (!w)
            return RC_WINDOW_INDEX;
        if (w->ShowsCrop())
            return CurrentMode->GetCropSignalInfo(w->Window_Source, present, info);
        uint16_t s = 0;
        if (!CurrentMode->FindSourceIndex(w->Window_Source, s))
            return RC_SOURCE_NOT_FOUND;
        present = CurrentMode->GetSource(s)->GetSignal(info);
        return RC_OK;
    }
};

struct Processor
{
    SignalController controller;

    Processor(int ledW, int ledH, int winCount = 16)
    {
        JxKYRModeParas &m = mode();
        m.LED_X = 0;
        m.LED_Y = 0;
        m.LED_W = static_cast<uint16_t>(ledW);
        m.LED_H = static_cast<uint16_t>(ledH);
        m.m_vecWindow.clear();
        m.m_vecOutput.clear();
        m.m_vecSource.clear();
        m.m_vecCrop.clear();
        m.m_pOCH.reset();
        controller.DeviceCaps->Range_Win_Count = static_cast<uint16_t>(winCount);
    }

    JxKYRModeParas &mode() { return *controller.CurrentMode; }

    JxKYRWindow &addWindow(int x, int y, int w, int h, int level, uint16_t source = 0)
    {
        const uint16_t id = static_cast<uint16_t>(mode().m_vecWindow.size());
        auto win = std::make_unique<JxKYRWindow>(id, source, x, y, w, h);
        win->Window_Status = 1;
        win->Window_Level = static_cast<uint16_t>(level);
        mode().m_vecWindow.push_back(std::move(win));
        return *mode().m_vecWindow.back();
    }

    JxKYRSource &addSource(uint16_t id, uint16_t type)
    {
        mode().m_vecSource.push_back(std::make_unique<JxKYRSource>(id, type));
        return *mode().m_vecSource.back();
    }
};

// A canvas built as the main window builds one: flags, LED size, one record
// per window, then one fill per window.
inline std::unique_ptr<CustomWidget> makeCanvas(Processor &p, float percent, bool editable = true)
{
    auto canvas = std::make_unique<CustomWidget>(&p.controller, 256, 256);
    canvas->setEditable(editable);
    canvas->setLedSize(p.mode().LED_W, p.mode().LED_H, percent);
    for (std::size_t i = 0; i < p.mode().m_vecWindow.size(); ++i)
        canvas->addWindow(0, 0, 0, 0, 0, 0, QColor(), QString());
    for (std::size_t i = 0; i < p.mode().m_vecWindow.size(); ++i)
        canvas->picdata(int(i), p.mode().m_vecWindow[i]->Window_Status == 1, false, false);
    return canvas;
}

inline QImage grabImage(QWidget &w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Saves a screenshot under build/test-artifacts/ for a reviewer to look at.
inline void saveArtifact(const QImage &image, const QString &name)
{
    QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/../test-artifacts"));
    dir.mkpath(QStringLiteral("."));
    image.save(dir.filePath(name + QStringLiteral(".png")));
}

// `over` painted with alpha `alpha` on top of `under`, as source-over does.
inline QColor blend(const QColor &under, const QColor &over, int alpha)
{
    const double a = alpha / 255.0;
    auto mix = [a](int u, int o) { return int(std::lround(o * a + u * (1 - a))); };
    return QColor(mix(under.red(), over.red()), mix(under.green(), over.green()), mix(under.blue(), over.blue()));
}

inline bool near(const QColor &a, const QColor &b, int tolerance = 4)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

inline QString describe(const QColor &c)
{
    return QStringLiteral("(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace canvastest
