#pragma once
// Shared by the parameter check and layout edit tests: the models of
// tests/fixtures/checks, base controllers of them, and parameter sets with
// outputs laid out for a splice mode.

#include "JxCore/JxKYRController.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace checks {

// Device types of the test catalogue.
constexpr uint16_t kPlain = 31001;    // no splice list, area 1920 x 1080, steps 2 and 1
constexpr uint16_t kCards = 31002;    // transmitter cards, area 1 000 000
constexpr uint16_t kSplice = 31003;   // one splice range: rows and columns, outputs 64..1920 x 64..1080 on 8
constexpr uint16_t kBaseFamily = 0xFFFF;

inline std::unique_ptr<JxKYRController> makeController(uint16_t type)
{
    return std::make_unique<JxKYRController>(type, 0, kBaseFamily, true);
}

inline QString rect(uint16_t x, uint16_t y, uint16_t w, uint16_t h)
{
    return QString("%1,%2 %3x%4").arg(x).arg(y).arg(w).arg(h);
}

inline QString outputs(const JxKYRModeParas &p)
{
    QStringList out;
    for (const auto &o : p.m_vecOutput)
        out << rect(o->Output_X, o->Output_Y, o->Output_W, o->Output_H);
    return out.join("; ");
}

// Two side-by-side outputs of a 1920 x 1080 screen (splice mode 3).
inline void columnsOn1920(JxKYRModeParas &p)
{
    p.LED_W = 1920;
    p.LED_H = 1080;
    p.LED_Mode = 3;
    p.m_vecOutput.clear();
    p.m_vecOutput.push_back(std::make_unique<JxKYROutput>(0, 0, 0, 960, 1080));
    p.m_vecOutput.push_back(std::make_unique<JxKYROutput>(1, 960, 0, 960, 1080));
}

} // namespace checks
