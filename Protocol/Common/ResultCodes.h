#pragma once
// Result codes and progress stage codes shared by every layer.
//
// Every device, file and record operation returns an int: 0 is success.
// Negative values come from the transports (no reply, socket error, broken
// frame); 1 to 255 are the device's own status byte and pass through
// unchanged, as do positive system error codes of a failed serial write or
// UDP send. The user interface turns these numbers into its texts.

#include <cstdint>

// ---- result codes -----------------------------------------------------------
constexpr int RC_OK = 0;
constexpr int RC_TRANSPORT_ERROR = -1;           // no reply in time, socket error, closed link, bad frame

constexpr int RC_FILE_MISSING = 1002;            // file to import or device file missing
constexpr int RC_IMPORT_NO_RECORD = 1003;        // nothing to apply from an imported file
constexpr int RC_FILE_OPEN_FAILED = 1004;        // file cannot be opened, read or decoded
constexpr int RC_TYPE_MISMATCH = 1005;           // model or device type mismatch
constexpr int RC_MODEL_UNKNOWN = 1006;           // device type not in the catalogue
// Why a file of ours could not be read whole (besides 1002 and 1004); the
// file is then left as it is on disk.
constexpr int RC_FILE_TOO_LARGE = 1007;          // larger than such a file can be; refused before reading
constexpr int RC_FILE_EMPTY = 1008;
constexpr int RC_FILE_NOT_UTF8 = 1009;           // UTF-16, NUL bytes or ill-formed UTF-8
constexpr int RC_FILE_NOT_XML = 1010;            // not well-formed XML: cut short, random bytes
constexpr int RC_FILE_UNKNOWN_PROTOCOL = 1011;   // a controller file whose Protocol names no family
// The processor's custom-name file cannot be taken whole as the list: not
// JSON, JSON without "filename" or with another one, or larger than the
// reader takes. A read takes the names as none; a write of names does not
// replace the file unless the operator agreed to (ReplaceNameFile).
constexpr int RC_NAME_FILE_UNREADABLE = 1012;
// A file of ours changed on disk by someone else since the program read or
// wrote it: a save moves it aside before it writes its own.
constexpr int RC_FILE_CHANGED_ELSEWHERE = 1013;
constexpr int RC_FILE_BAD_REPORT = 1014;         // a controller file whose processor report does not read

constexpr int RC_NO_INTERFACE = 5000;            // no transport or function object
constexpr int RC_REPLY_TOO_SHORT = 5001;
constexpr int RC_REPLY_INDEX_MISMATCH = 5002;
constexpr int RC_REPLY_SOURCE_MISMATCH = 5003;
constexpr int RC_REPLY_NOT_FOR_HOST = 5004;
constexpr int RC_REPLY_SEQUENCE_MISMATCH = 5005;
constexpr int RC_REPLY_COMMAND_MISMATCH = 5006;
constexpr int RC_NOT_SUPPORTED = 5008;           // not offered by this protocol family
constexpr int RC_AT_ERROR = 5011;                // WiFi module answered "ERR+"
constexpr int RC_AT_UNEXPECTED = 5012;           // WiFi module answered something else
constexpr int RC_BAD_IP_ADDRESS = 5014;
constexpr int RC_BAD_TEXT = 5015;                // text refused before sending: a separator or control
                                                 // character inside a field, or a command over 1023 bytes
constexpr int RC_OPERATION_STOPPED = 5020;       // the operator stopped the operation before this exchange;
                                                 // nothing was sent
constexpr int RC_BLOCK_BAD_MARK = 5100;          // stored block without its 0xAAAA mark
constexpr int RC_REPLY_DATA_SHORT = 5101;        // reply (or device file) length not as required
constexpr int RC_NOTHING_TO_WRITE = 5102;
constexpr int RC_FILE_WRITE_REFUSED = 5103;      // device refused opening a file for writing
constexpr int RC_FILE_WRITE_REFUSED2 = 5104;     // device refused a file chunk
constexpr int RC_FILE_CLOSE_FAILED = 5105;       // device refused the close or its MD5

constexpr int RC_CONFIG_UNREADABLE = 6000;       // model capability file cannot be read

constexpr int RC_NOT_CONTROLLER_FILE = 7000;
constexpr int RC_MAC_MISMATCH = 7001;
constexpr int RC_NOT_CONNECTED = 7002;
constexpr int RC_COMM_MODE_UNSUPPORTED = 7003;

constexpr int RC_SOURCE_NOT_FOUND = 7100;
constexpr int RC_SOURCE_IN_USE = 7101;           // source already feeds as many windows as it may
constexpr int RC_CROP_INDEX = 7103;              // crop index out of range or no free crop
constexpr int RC_CROP_NOT_SUPPORTED = 7105;      // source type cannot be cropped
constexpr int RC_CROP_NOT_ACTIVE = 7106;
constexpr int RC_WINDOW_INDEX = 7107;
constexpr int RC_USERMODE_INDEX = 7110;
constexpr int RC_USERMODE_IMAGE = 7111;
constexpr int RC_REGISTER_IMAGE = 7112;          // register image empty, or no parameter record to encode
constexpr int RC_USERMODE_NOT_STORED = 7113;     // the processor did not store the user mode
constexpr int RC_USERMODE_EMPTY = 7114;          // recall of a user-mode slot that holds no setup
constexpr int RC_LOGO_TYPE = 7115;
constexpr int RC_LOGO_SIZE = 7116;
constexpr int RC_LCD_LANGUAGE = 7117;            // LCD language not offered by the model
constexpr int RC_NAME_KIND = 7118;               // custom-name kind other than 0 to 3

constexpr int RC_FW_HEADER_KIND = 7200;
constexpr int RC_FW_HEADER_VERSION = 7201;
constexpr int RC_FW_SEGMENT = 7202;
constexpr int RC_FW_CHECKSUM = 7203;
constexpr int RC_FW_VERIFY = 7204;

// ---- the link to the processor ----------------------------------------------
// Results that say the processor cannot be reached any more: no answer in
// time, a link refused, closed or broken (the transports' codes below 0), a
// request whose deadline passed with nothing but answers to earlier requests
// (5005: a processor that answers too late), no link that could be opened
// (5000), not connected (7002), not found (7000), and another model
// answering at its address (1005). Nothing more is learned from such a link:
// an operation of several requests ends at the first of them (the command
// engine sends nothing more to a unit that went silent), and a window shows
// the processor not connected.
constexpr int kLinkGoneResults[] = {RC_TYPE_MISMATCH, RC_NO_INTERFACE, RC_REPLY_SEQUENCE_MISMATCH,
                                    RC_NOT_CONTROLLER_FILE, RC_NOT_CONNECTED};

constexpr bool IsLinkGoneResult(int result)
{
    if (result < 0)
        return true;
    for (int code : kLinkGoneResults)
        if (code == result)
            return true;
    return false;
}

// ---- progress stage codes ---------------------------------------------------
// Written into the controller's progress record by the running function object;
// the user interface turns them into label texts.
constexpr int STEP_OPERATION = 0;
constexpr int STEP_WRITE_LOGO = 2;
constexpr int STEP_READ_NET_INFO = 3;
constexpr int STEP_READ_LCD_IMAGE = 4;
constexpr int STEP_READ_LIMITS = 5;
constexpr int STEP_SET_CUSTOM_NAMES = 6;
constexpr int STEP_READ_CUSTOM_NAMES = 7;
constexpr int STEP_SET_MODE_PARAMS = 8;
constexpr int STEP_READ_MODE_PARAMS = 9;
constexpr int STEP_SET_LED_SCREEN = 10;
constexpr int STEP_SET_WINDOW_PARAMS = 11;
constexpr int STEP_READ_WINDOW_PARAMS = 12;
constexpr int STEP_READ_CROP_PARAMS = 13;
constexpr int STEP_SET_WINDOW_LEVELS = 14;       // no label text
constexpr int STEP_SET_WINDOW_RECT = 15;         // no label text
constexpr int STEP_WRITE_USER_MODE = 0x803;      // step argument: user mode number
constexpr int STEP_READ_USER_MODE = 0x804;       // step argument: user mode number
constexpr int STEP_QUERY_VERSION = 0x8001;       // step argument: firmware part
constexpr int STEP_UPGRADE_PART = 0x8002;        // step argument: firmware part
// Actions of the fourth family that run in the GUI thread; no label text.
constexpr int STEP_ACTION_VGA_ADC = 256;         // VGA ADC calibration
constexpr int STEP_ACTION_VGA_DDC = 257;         // VGA DDC write
constexpr int STEP_ACTION_RESET = 258;           // EDID reset, picture-quality defaults
constexpr int STEP_ACTION_FACTORY_RESET = 259;
