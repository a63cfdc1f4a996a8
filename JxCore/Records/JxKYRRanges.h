#pragma once
// Small value records shared by the parameter rules, the controller's
// capability readers and the user interface. Plain data, no behaviour, so any
// part of the core can include this without pulling in the records.

#include <cstdint>

// Width, height and frame rate of a live input signal (0 when there is none).
struct SignalInfo
{
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint16_t Freq = 0;
};

// One splice range of the model: the limits that apply to an LED size. The
// parameter rules use only the two output steps; the controller fills and
// adjusts the rest.
struct SplicRange
{
    uint16_t Splic_Type = 0;            // bit n allows splice mode n+1
    uint32_t Splic_LED_Area_Max = 0;
    uint16_t Splic_LED_OutCount = 0;
    uint16_t Splic_WinCount = 0;
    uint16_t Splic_LED_W_Min = 0;
    uint16_t Splic_LED_W_Max = 0;
    uint16_t Splic_LED_H_Min = 0;
    uint16_t Splic_LED_H_Max = 0;
    uint16_t Splic_LED_W_Increment = 0;
    uint16_t Splic_LED_H_Increment = 0;
    uint16_t Splic_Out_W_Min = 0;
    uint16_t Splic_Out_W_Max = 0;
    uint16_t Splic_Out_H_Min = 0;
    uint16_t Splic_Out_H_Max = 0;
    uint16_t Splic_Out_W_Increment = 0; // output width step (0 acts as 1)
    uint16_t Splic_Out_H_Increment = 0; // output height step (0 acts as 1)
    uint16_t Splic_List_Type = 0;       // list type the range came from (1: list in force)
};
