#pragma once
// Names of the worker's operations and of the stages that a running device
// operation reports in its progress record, as the progress line shows them.
// The tables are read by the code and the tests alike.

#include "Protocol/Common/ResultCodes.h"

#include <QString>

#include <cstdint>

// The operations a worker thread runs (KYRThread's send type).
enum KYRSendType : uint16_t {
    SENDTYPE_SEARCH_DEVICES = 0,   // connect and identify (the project's current controller)
    SENDTYPE_UPGRADE_FIRMWARE = 1,
    SENDTYPE_SET_LED_SCREEN = 2,
    SENDTYPE_QUERY_PARAMS = 3,
    SENDTYPE_SET_PARAMS = 4,
};

struct CodeText
{
    int code;
    const char *text;   // UTF-8
};

constexpr CodeText kSendTypeLabels[] = {
    {SENDTYPE_SEARCH_DEVICES, "检索视频处理器"},
    {SENDTYPE_UPGRADE_FIRMWARE, "升级固件程序"},
    {SENDTYPE_SET_LED_SCREEN, "设置LED屏参"},
    {SENDTYPE_QUERY_PARAMS, "查询视频处理器参数"},
    {SENDTYPE_SET_PARAMS, "设置视频处理器参数"},
};

// Stages with a fixed text. Stage 0 is the send type's label; the user-mode
// and firmware stages are built from their step argument.
constexpr CodeText kStageTexts[] = {
    {STEP_WRITE_LOGO, "写入LOGO图片文件"},
    {STEP_READ_NET_INFO, "读取当前设备网口信息"},
    {STEP_READ_LCD_IMAGE, "读取LCD屏幕图片"},
    {STEP_READ_LIMITS, "读取当前设备限值条件"},
    {STEP_SET_CUSTOM_NAMES, "设置自定义名称"},
    {STEP_READ_CUSTOM_NAMES, "读取自定义名称"},
    {STEP_SET_MODE_PARAMS, "设置当前模式参数"},
    {STEP_READ_MODE_PARAMS, "读取当前模式参数"},
    {STEP_SET_LED_SCREEN, "设置LED屏参"},
    {STEP_SET_WINDOW_PARAMS, "设置画面参数"},
    {STEP_READ_WINDOW_PARAMS, "读取画面参数"},
    {STEP_READ_CROP_PARAMS, "读取截取参数"},
};

// "写入用户模式" + n + "参数"; without the number when n is 0.
constexpr CodeText kUserModeStagePrefixes[] = {
    {STEP_WRITE_USER_MODE, "写入用户模式"},
    {STEP_READ_USER_MODE, "读取用户模式"},
};
constexpr const char *kUserModeStageSuffix = "参数";

// Text + the firmware part's suffix.
constexpr CodeText kFirmwareStagePrefixes[] = {
    {STEP_QUERY_VERSION, "查询版本号"},
    {STEP_UPGRADE_PART, "升级固件程序"},
};

// Suffix per firmware part, indexed by the part number; parts beyond have none.
constexpr const char *kFirmwarePartSuffixes[] = {
    "(MCU)",  "(LCD)",   "(DSP1)",   "(DSP2)",  "(FPGA1)",      "(FPGA2)",  "(FPGA3)",
    "(TXC1)", "(TXC2)",  "(Font字库)", "(MCU文件)", "(Kernel文件)", "(BOOT文件)",
};

// Appended to a non-empty stage text while the worker runs.
constexpr const char *kProgressWaitSuffix = "中，请等待...";

// The label of a send type; empty for codes outside the table.
QString OperationShortName(uint16_t sendType);
// The text of a stage (stage 0: the send type's label); empty for stages
// without a text, negative ones included.
QString OperationName(uint16_t sendType, int stage, uint16_t stepArg);
// The suffix of a firmware part; empty from 13 on.
QString FirmwarePartSuffix(uint16_t part);
// The progress line: the stage text followed by "中，请等待...", or empty.
QString ProgressLineText(uint16_t sendType, int stage, uint16_t stepArg);
