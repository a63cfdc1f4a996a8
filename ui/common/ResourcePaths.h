#pragma once

// Every file compiled into the program from resources/ (resources.qrc), by the
// path the windows open it with. Windows name a picture through these
// constants, never through a literal of their own, so a renamed or missing
// file shows up in one place (tests/ui/resources_test.cpp loads each of them).
//
// The pictures are drawn by tools/artwork, which draws exactly the entries of
// AllImages and fails on any it has no drawing for. The sizes noted below are
// the sizes the files are drawn at, chosen for the place they are shown in.
//
// Several file names are odd ("nornalno.png", "source  (1).png" with two
// blanks, "tianqwa.png"): they are the names the forms and style sheets use,
// so they stay as they are.

#include <cstddef>

namespace ResourcePaths {

inline constexpr char StyleSheet[] = ":/Qss/style.qss";
inline constexpr char IconFolder[] = ":/Qss/KYR ICO/";
inline constexpr char PatternFolder[] = ":/Qss/colortest/";

// --- Program --------------------------------------------------------------
// Window icon: a small LED wall of coloured tiles (16 to 256 px in one file).
inline constexpr char AppIcon[] = ":/Qss/KYR ICO/favicon.ico";
// Version box picture, 150 x 150: the same LED wall mark, large.
inline constexpr char VersionPicture[] = ":/Qss/KYR ICO/version.png";

// --- Main window: top tool row, 24 x 24 ------------------------------------
inline constexpr char ToolConfigFile[] = ":/Qss/KYR ICO/37.png";  // document with a gear
inline constexpr char ToolConnection[] = ":/Qss/KYR ICO/7.png";   // plug and socket
inline constexpr char ToolPresetMode[] = ":/Qss/KYR ICO/45.png";  // stacked layout cards (button hidden)
inline constexpr char ToolAdvanced[] = ":/Qss/KYR ICO/29.png";    // three slider controls

// --- Main window: connection state box --------------------------------------
inline constexpr char DeviceConnected[] = ":/Qss/KYR ICO/16.png";  // 32 x 32 processor, blue, green light
inline constexpr char DeviceMissing[] = ":/Qss/KYR ICO/333.png";   // 32 x 32 processor, grey, dashed
inline constexpr char GoConnect[] = ":/Qss/KYR ICO/qulianjie.png"; // 24 x 24 two chain links
inline constexpr char LinkIp[] = ":/Qss/KYR ICO/IP.png";           // 16 x 16 "IP" address tag
// 32 x 32 WiFi arcs; also the icon of the WiFi page button of the WiFi dialog.
inline constexpr char LinkWifi[] = ":/Qss/KYR ICO/wifi.png";
// 16 x 16 chevrons: closed (pointing right) and open (pointing down). The
// closed one also sits in the connection box; both are the source tree's
// branch images.
inline constexpr char BranchClosed[] = ":/Qss/KYR ICO/treeclose.png";
inline constexpr char BranchOpen[] = ":/Qss/KYR ICO/treeopen.png";

// --- Main window: left column -------------------------------------------------
inline constexpr char SourceHeading[] = ":/Qss/KYR ICO/source  (1).png"; // 24 x 24 arrow entering a device
// 130 x 30 background of the read-back button, which has no text of its own:
// a blue button with a download arrow and "回读参数".
inline constexpr char ReadBackButton[] = ":/Qss/KYR ICO/readback.png";
// The same button greyed, while it cannot be pressed (not connected).
inline constexpr char ReadBackButtonDisabled[] = ":/Qss/KYR ICO/readback_disabled.png";

// --- Main window: info bar, 16 x 16 unless stated --------------------------------
inline constexpr char Edit[] = ":/Qss/KYR ICO/15.png";            // pencil (LED size; edit in the schedule rows)
inline constexpr char PictureQuality[] = ":/Qss/KYR ICO/34.png";  // framed landscape
inline constexpr char Brightness[] = ":/Qss/KYR ICO/36.png";      // sun
inline constexpr char SoundOn[] = ":/Qss/KYR ICO/21.png";         // speaker with waves
inline constexpr char SoundOff[] = ":/Qss/KYR ICO/222.png";       // speaker with a cross
inline constexpr char SwitchOn[] = ":/Qss/KYR ICO/52.png";        // 32 x 16 toggle switch, on (blue)
inline constexpr char SwitchOff[] = ":/Qss/KYR ICO/51.png";       // 32 x 16 toggle switch, off (grey)
inline constexpr char AddWindow[] = ":/Qss/KYR ICO/5.png";        // 24 x 24 window frame with a plus

// --- Main window: zoom buttons beside the canvas, 32 x 32 (hidden) ----------------
inline constexpr char ZoomIn[] = ":/Qss/KYR ICO/444.png";   // magnifier with a plus (upper button)
inline constexpr char ZoomOut[] = ":/Qss/KYR ICO/555.png";  // magnifier with a minus (lower button)

// --- Main window: window list and attribute panel ----------------------------
inline constexpr char WindowListHandle[] = ":/Qss/KYR ICO/winl.png";  // 16 x 40 tab with a chevron
// Mirror buttons, 24 x 24: an asymmetric flag flipped as the mode flips the
// picture; the plain name is the chosen mode (blue), "...no" the others (grey).
inline constexpr char MirrorNormal[] = ":/Qss/KYR ICO/normal.png";
inline constexpr char MirrorNormalOff[] = ":/Qss/KYR ICO/nornalno.png";
inline constexpr char MirrorHor[] = ":/Qss/KYR ICO/hor.png";
inline constexpr char MirrorHorOff[] = ":/Qss/KYR ICO/horno.png";
inline constexpr char MirrorVer[] = ":/Qss/KYR ICO/ver.png";
inline constexpr char MirrorVerOff[] = ":/Qss/KYR ICO/verno.png";
inline constexpr char MirrorHorVer[] = ":/Qss/KYR ICO/hor_ver.png";
inline constexpr char MirrorHorVerOff[] = ":/Qss/KYR ICO/hor_verno.png";
// Layer buttons, 24 x 24: a stack of sheets with an arrow; the "...1" files
// are the greyed forms for a window that cannot move further that way.
inline constexpr char LayerUp[] = ":/Qss/KYR ICO/38.png";
inline constexpr char LayerUpOff[] = ":/Qss/KYR ICO/381.png";
inline constexpr char LayerDown[] = ":/Qss/KYR ICO/44.png";
inline constexpr char LayerDownOff[] = ":/Qss/KYR ICO/441.png";
inline constexpr char LayerTop[] = ":/Qss/KYR ICO/46.png";
inline constexpr char LayerTopOff[] = ":/Qss/KYR ICO/461.png";
inline constexpr char LayerBottom[] = ":/Qss/KYR ICO/47.png";
inline constexpr char LayerBottomOff[] = ":/Qss/KYR ICO/471.png";
// Black screen and freeze, 24 x 24: a monitor with a dark screen and with a
// snowflake. The "on" files are blue and also mark a window on the canvas and
// in the preview; the "off" files are grey.
inline constexpr char BlackOn[] = ":/Qss/KYR ICO/hei.png";
inline constexpr char BlackOff[] = ":/Qss/KYR ICO/heipin.png";
inline constexpr char FreezeOn[] = ":/Qss/KYR ICO/jingzhen.png";
inline constexpr char FreezeOff[] = ":/Qss/KYR ICO/jing.png";

// --- Canvas: title-bar buttons of a window, 24 x 24 ---------------------------
inline constexpr char WindowSettings[] = ":/Qss/KYR ICO/24.png";  // gear (also the user-mode list menu)
inline constexpr char WindowEdit[] = ":/Qss/KYR ICO/32.png";      // pencil over a window frame
inline constexpr char FullScreen[] = ":/Qss/KYR ICO/25.png";      // four corner arrows
inline constexpr char CloseWindow[] = ":/Qss/KYR ICO/31.png";     // cross
inline constexpr char Locked[] = ":/Qss/KYR ICO/40.png";          // closed padlock (blue)
inline constexpr char Unlocked[] = ":/Qss/KYR ICO/lock.png";      // open padlock (grey)
// Window icons 1 to 6, 24 x 24: a tile in the window's palette colour with its
// number; huamian1 is also the placeholder item of the user-mode preview.
inline constexpr char WindowIcon1[] = ":/Qss/KYR ICO/huamian1.png";
inline constexpr char WindowIcon2[] = ":/Qss/KYR ICO/huamian2.png";
inline constexpr char WindowIcon3[] = ":/Qss/KYR ICO/huamian3.png";
inline constexpr char WindowIcon4[] = ":/Qss/KYR ICO/huamian4.png";
inline constexpr char WindowIcon5[] = ":/Qss/KYR ICO/huamian5.png";
inline constexpr char WindowIcon6[] = ":/Qss/KYR ICO/huamian6.png";
inline constexpr const char *WindowIcons[6] = {WindowIcon1, WindowIcon2, WindowIcon3,
                                               WindowIcon4, WindowIcon5, WindowIcon6};

// --- Main window: user-mode list --------------------------------------------
inline constexpr char UserModeHeading[] = ":/Qss/KYR ICO/user.png";  // 16 x 16 person
inline constexpr char ListCollapse[] = ":/Qss/KYR ICO/48.png";       // 16 x 16 chevron down: hide the list
inline constexpr char ListExpand[] = ":/Qss/KYR ICO/usert.png";      // 16 x 16 chevron up: show the list
inline constexpr char ScrollLeft[] = ":/Qss/KYR ICO/55.png";         // 14 x 14 triangle pointing left
inline constexpr char ScrollRight[] = ":/Qss/KYR ICO/56.png";        // 14 x 14 triangle pointing right
// 102 x 72 slot pictures (the number square is painted over the top left
// corner by the list): a screen with windows, and an empty dashed screen.
inline constexpr char UserModeUsed[] = ":/Qss/KYR ICO/userback.png";
inline constexpr char UserModeEmpty[] = ":/Qss/KYR ICO/userkong.png";

// --- Source tree --------------------------------------------------------------
// 56 x 36 connector pictures with the interface's name; the "hong" files are
// the red forms for a source without a signal. Types 2 and 9 share HDMI 1.3.
inline constexpr char SourceDp[] = ":/Qss/KYR ICO/dp1.2.png";
inline constexpr char SourceDpNoSignal[] = ":/Qss/KYR ICO/dp1.2hong.png";
inline constexpr char SourceHdmi13[] = ":/Qss/KYR ICO/HDMI1.3.png";
inline constexpr char SourceHdmi13NoSignal[] = ":/Qss/KYR ICO/HDMI1.3hong.png";
inline constexpr char SourceDvi[] = ":/Qss/KYR ICO/dvi.png";
inline constexpr char SourceDviNoSignal[] = ":/Qss/KYR ICO/dvi_hong.png";
inline constexpr char SourceVga[] = ":/Qss/KYR ICO/vga.png";
inline constexpr char SourceVgaNoSignal[] = ":/Qss/KYR ICO/vga_hong.png";
inline constexpr char SourceCv[] = ":/Qss/KYR ICO/cv.png";
inline constexpr char SourceCvNoSignal[] = ":/Qss/KYR ICO/cv_hong.png";
inline constexpr char SourceExt[] = ":/Qss/KYR ICO/ext.png";
inline constexpr char SourceExtNoSignal[] = ":/Qss/KYR ICO/ext_hong.png";
inline constexpr char SourceUsb[] = ":/Qss/KYR ICO/usb.png";
inline constexpr char SourceUsbNoSignal[] = ":/Qss/KYR ICO/usb_hong.png";
inline constexpr char SourceHdmi20[] = ":/Qss/KYR ICO/HDMI2.0.png";
inline constexpr char SourceHdmi20NoSignal[] = ":/Qss/KYR ICO/HDMI2.0hong.png";
// Crop rows, 8 x 8 dots: green with a live signal, grey without.
inline constexpr char CropLive[] = ":/Qss/KYR ICO/67.png";
inline constexpr char CropNoSignal[] = ":/Qss/KYR ICO/66.png";

struct SourceIconPair {
    const char *live;
    const char *noSignal;
};
// Source icons by `Source_Type` 1 to 9 (index = type - 1); other types have none.
inline constexpr SourceIconPair SourceIcons[9] = {
    {SourceDp, SourceDpNoSignal},         {SourceHdmi13, SourceHdmi13NoSignal},
    {SourceDvi, SourceDviNoSignal},       {SourceVga, SourceVgaNoSignal},
    {SourceCv, SourceCvNoSignal},         {SourceExt, SourceExtNoSignal},
    {SourceUsb, SourceUsbNoSignal},       {SourceHdmi20, SourceHdmi20NoSignal},
    {SourceHdmi13, SourceHdmi13NoSignal},
};

// --- Shared prompts -----------------------------------------------------------
inline constexpr char Warning[] = ":/Qss/KYR ICO/warn.png";       // 40 x 40 orange triangle with "!"
inline constexpr char Question[] = ":/Qss/KYR ICO/wenhao.png";    // 40 x 40 blue disc with "?"
inline constexpr char LoadConfig[] = ":/Qss/KYR ICO/62.png";      // 32 x 32 document with an arrow into a tray
// 16 x 16 slider handles of the style sheet: white disc with a blue ring, and
// the blue disc shown under the pointer.
inline constexpr char SliderHandle[] = ":/Qss/KYR ICO/42.png";
inline constexpr char SliderHandleHover[] = ":/Qss/KYR ICO/68.png";

// --- Screen editors -------------------------------------------------------------
// 580 x 600 explanation of the channel limit of window layouts.
inline constexpr char LayoutLimits[] = ":/Qss/KYR ICO/picline.png";
// 240 x 135 splice pictures by `LED_Mode` 1 to 4: two by two, one above the
// other, side by side, copy.
inline constexpr char SpliceTwoByTwo[] = ":/Qss/KYR ICO/tianqwa.png";
inline constexpr char SpliceVertical[] = ":/Qss/KYR ICO/chuizhi.png";
inline constexpr char SpliceHorizontal[] = ":/Qss/KYR ICO/shuiping.png";
inline constexpr char SpliceCopy[] = ":/Qss/KYR ICO/copy.png";
// Index = `LED_Mode` - 1.
inline constexpr const char *SplicePictures[4] = {SpliceTwoByTwo, SpliceVertical,
                                                  SpliceHorizontal, SpliceCopy};

// --- Connection and maintenance dialogs -----------------------------------------
inline constexpr char ModeSerial[] = ":/Qss/KYR ICO/18.png";   // 16 x 16 D-sub serial plug
inline constexpr char ModeNetwork[] = ":/Qss/KYR ICO/59.png";  // 16 x 16 RJ45 socket
inline constexpr char ModeWifi[] = ":/Qss/KYR ICO/22.png";     // 16 x 16 WiFi arcs
inline constexpr char RestartModule[] = ":/Qss/KYR ICO/turn_on.png";  // 32 x 32 power symbol
inline constexpr char FactoryReset[] = ":/Qss/KYR ICO/refresh.png";   // 32 x 32 circular arrows
inline constexpr char OpenFile[] = ":/Qss/KYR ICO/41.png";            // 16 x 16 open folder

// --- Test pattern dialog -------------------------------------------------------------
inline constexpr char PatternUnselected[] = ":/Qss/KYR ICO/63.png";  // 16 x 16 empty radio ring
inline constexpr char PatternSelected[] = ":/Qss/KYR ICO/64.png";    // 16 x 16 filled radio ring
// 100 x 60 pictures of the eight patterns, by button id 0 to 7.
inline constexpr char PatternRed[] = ":/Qss/colortest/红.png";
inline constexpr char PatternGreen[] = ":/Qss/colortest/绿.png";
inline constexpr char PatternBlue[] = ":/Qss/colortest/蓝.png";
inline constexpr char PatternWhite[] = ":/Qss/colortest/白.png";
inline constexpr char PatternBlack[] = ":/Qss/colortest/黑.png";
inline constexpr char PatternColourBars[] = ":/Qss/colortest/色带.png";
inline constexpr char PatternVerticalLines[] = ":/Qss/colortest/竖线.png";
inline constexpr char PatternHorizontalLines[] = ":/Qss/colortest/横线.png";
inline constexpr const char *TestPatterns[8] = {
    PatternRed,   PatternGreen,      PatternBlue,          PatternWhite,
    PatternBlack, PatternColourBars, PatternVerticalLines, PatternHorizontalLines};

// --- Schedule forms, 16 x 16 ------------------------------------------------------
inline constexpr char TimerList[] = ":/Qss/KYR ICO/0.png";   // list with a clock
inline constexpr char SyncClock[] = ":/Qss/KYR ICO/8.png";   // clock face
inline constexpr char Add[] = ":/Qss/KYR ICO/57.png";        // plus in a circle
inline constexpr char AddList[] = ":/Qss/KYR ICO/58.png";    // list lines with a plus
inline constexpr char Delete[] = ":/Qss/KYR ICO/10.png";     // waste bin
inline constexpr char MoveUp[] = ":/Qss/KYR ICO/60.png";     // arrow up
inline constexpr char MoveDown[] = ":/Qss/KYR ICO/61.png";   // arrow down

// Every picture above, once. The style sheet is the only other file.
inline constexpr const char *AllImages[] = {
    AppIcon, VersionPicture,
    ToolConfigFile, ToolConnection, ToolPresetMode, ToolAdvanced,
    DeviceConnected, DeviceMissing, GoConnect, LinkIp, LinkWifi, BranchClosed, BranchOpen,
    SourceHeading, ReadBackButton, ReadBackButtonDisabled,
    Edit, PictureQuality, Brightness, SoundOn, SoundOff, SwitchOn, SwitchOff, AddWindow,
    ZoomIn, ZoomOut,
    WindowListHandle,
    MirrorNormal, MirrorNormalOff, MirrorHor, MirrorHorOff, MirrorVer, MirrorVerOff,
    MirrorHorVer, MirrorHorVerOff,
    LayerUp, LayerUpOff, LayerDown, LayerDownOff, LayerTop, LayerTopOff, LayerBottom,
    LayerBottomOff,
    BlackOn, BlackOff, FreezeOn, FreezeOff,
    WindowSettings, WindowEdit, FullScreen, CloseWindow, Locked, Unlocked,
    WindowIcon1, WindowIcon2, WindowIcon3, WindowIcon4, WindowIcon5, WindowIcon6,
    UserModeHeading, ListCollapse, ListExpand, ScrollLeft, ScrollRight, UserModeUsed,
    UserModeEmpty,
    SourceDp, SourceDpNoSignal, SourceHdmi13, SourceHdmi13NoSignal, SourceDvi,
    SourceDviNoSignal, SourceVga, SourceVgaNoSignal, SourceCv, SourceCvNoSignal, SourceExt,
    SourceExtNoSignal, SourceUsb, SourceUsbNoSignal, SourceHdmi20, SourceHdmi20NoSignal,
    CropLive, CropNoSignal,
    Warning, Question, LoadConfig, SliderHandle, SliderHandleHover,
    LayoutLimits, SpliceTwoByTwo, SpliceVertical, SpliceHorizontal, SpliceCopy,
    ModeSerial, ModeNetwork, ModeWifi, RestartModule, FactoryReset, OpenFile,
    PatternUnselected, PatternSelected,
    PatternRed, PatternGreen, PatternBlue, PatternWhite, PatternBlack, PatternColourBars,
    PatternVerticalLines, PatternHorizontalLines,
    TimerList, SyncClock, Add, AddList, Delete, MoveUp, MoveDown,
};
inline constexpr std::size_t AllImageCount = sizeof(AllImages) / sizeof(AllImages[0]);

}  // namespace ResourcePaths
