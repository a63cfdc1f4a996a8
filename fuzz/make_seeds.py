#!/usr/bin/env python3
"""Fills fuzz/corpus/<name>/ with the starting inputs of each fuzz harness.

Each seed is a small, well-formed conversation or file that takes its
harness down one of its main paths (device information, a block read, a
file transfer with the right MD5, a firmware upgrade that programs a
transmitter card, a custom-name document, ...), so the fuzzer starts from
inputs that pass the checks and mutates them from there. The inputs that
once crashed a harness (or took it seconds) live beside these under names
starting "crash-" (or "slow-") and are never rewritten.

The layouts follow the harnesses (fuzz/*_fuzz.cpp) and the fake transport
(fuzz/FuzzPeer.h). Run it again after changing either: python3 fuzz/make_seeds.py
"""

import hashlib
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, 'corpus')
ROOT = os.path.dirname(HERE)


def u16(v):
    return struct.pack('<H', v & 0xFFFF)


def u32(v):
    return struct.pack('<I', v & 0xFFFFFFFF)


def crc(data):
    """The firmware file's CRC-32: reflected 0xEDB88320 from 0, no final inversion."""
    return ~zlib.crc32(data, 0xFFFFFFFF) & 0xFFFFFFFF


# ---- the fake transport's answers -------------------------------------------------

def reply(body=b'', echo=False, mutate=None, nostart=False):
    """A reply frame to the request: header echoed, then body."""
    control = (4 if echo else 0) | (8 if mutate else 0) | (16 if nostart else 0)
    out = bytes([control]) + u16(len(body)) + body
    if mutate:
        out += bytes(mutate)
    return out


def ok(data=b''):
    """Status 0, then data."""
    return reply(b'\x00' + data)


def echoed(data=b''):
    """Status 0, the echo of the request's first payload byte, then data."""
    return reply(data, echo=True)


def raw(data):
    return bytes([1]) + u16(len(data)) + data


def timeout():
    return b'\x02'


def system_error(code):
    return b'\x03' + bytes([code])


def setup(operation, packet_length=512, address=1, flags=0):
    return bytes([operation]) + u16(packet_length) + u16(address) + bytes([flags])


def pieces(data, size):
    return [data[i:i + size] for i in range(0, len(data), size)] or [b'']


def pattern(n, seed=1):
    return bytes((seed + i * 7 + (i >> 8)) & 0xFF for i in range(n))


INFO = bytes([0x01, 0x00, 0x34, 0x12, 0x05, 0x02, 0x15, 0x06, 0x24, 0x03]) + bytes(6)


# ---- harness seeds ----------------------------------------------------------------

def packet_seeds():
    params = u16(0xF101) + u16(0xF101) + bytes([8, 0, 0, 0x82, 1]) + bytes(7)
    reply_packet = u16(0xF010) + u16(0xF101) + bytes([0x10, 1, 8, 0, 0, 0x82, 0]) + INFO
    reply_packet += bytes([xor(reply_packet)])
    yield 'reply', params + frame(reply_packet)
    escapes = bytes([0x10, 0x5A, 0x5B, 0xA5, 0xA6, 0x20])
    yield 'escapes', params + frame(escapes)
    yield 'type1-mode1', u16(0x0101) + u16(0x2101) + bytes([1, 2, 1, 0x61, 1]) + bytes(7) + frame(
        u16(0xF010) + u16(0x1101) + bytes([0x10, 1, 1, 3, 0, 0x61, 0, 9, 9]))
    yield 'broken-escape', params + bytes([0xA5] * 8) + bytes([0x5B, 0x07, 0xA6, 0x5A, 0x5A])


def xor(data):
    x = 0
    for b in data:
        x ^= b
    return x


def frame(packet):
    out = bytearray([0xA5] * 8)
    table = {0x5A: b'\x5B\x02', 0x5B: b'\x5B\x01', 0xA5: b'\xA6\x02', 0xA6: b'\xA6\x01'}
    for b in packet:
        out += table.get(b, bytes([b]))
    out.append(0x5A)
    return bytes(out)


def kyrfunc_seeds():
    yield 'device-info', setup(0) + b'\x00' + ok(INFO)
    yield 'device-info-retry', setup(0) + b'\x00' + timeout() + ok(INFO)
    yield 'device-info-wrong-seq', setup(0) + b'\x00' + reply(b'\x00' + INFO, mutate=(5, 0x77)) + ok(INFO)
    yield 'device-info-no-start', setup(0) + b'\x00' + reply(b'\x00' + INFO, nostart=True)
    yield 'device-info-status', setup(0) + b'\x00' + reply(b'\x07' + INFO)
    yield 'device-info-short', setup(0) + b'\x00' + ok(b'')
    yield 'device-info-system-error', setup(0) + b'\x00' + system_error(11) + system_error(11)
    yield 'tx-card-info', setup(0) + b'\x01' + u16(2) + ok(INFO)
    yield 'dsp-version', setup(0) + b'\x02' + u16(2) + echoed(bytes([24, 6, 15, 3, 5, 2]))
    yield 'fpga-version', setup(0) + b'\x03' + u16(3) + echoed(bytes([24, 6, 15, 3, 5, 2]))
    yield 'check-type', setup(0) + b'\x04' + u16(0x1234) + ok(INFO)
    yield 'bar-code', setup(1) + b'\x00' + echoed(u16(18) + b'KYR0123456789AB\x00')
    yield 'network', setup(1) + b'\x01' + echoed(
        b'\x00\x00' + bytes([5]) + b'KYR-1' + bytes([0, 1, 2, 3, 4, 5, 192, 168, 1, 10, 255, 255, 255, 0,
                                                     192, 168, 1, 1]) + u16(5005))
    yield 'read-block', setup(2) + b'\x00' + u32(0x300) + u16(1000) + ok(pattern(512)) + ok(pattern(488, 3))
    yield 'read-block-serial', setup(2, 4096, 1, 1) + b'\x00' + u32(0x300) + u16(3000) + ok(pattern(2048)) + ok(
        pattern(952))
    yield 'write-block', setup(2, 512, 1, 2) + b'\x01' + u32(0x300) + u16(600) + ok() + ok()
    yield 'clock-and-network', setup(3) + b'\x00' + u16(2024) + b'\x05\x0e' + ok() + u16(5005) + ok()
    addressing = u16(0xF101) + u16(0xF101) + bytes([8, 0, 0, 1, 1])
    yield 'flash-read', setup(4) + b'\x00' + addressing + u16(300) + u16(128) + u32(0x10000) + ok(
        pattern(128)) + ok(pattern(128, 2)) + ok(pattern(44, 3))
    yield 'erase', setup(4) + b'\x01' + addressing + u32(0x10000) + bytes([20]) + ok() * 5
    yield 'sub-command', setup(4) + b'\x02' + addressing + bytes([0xB0, 0x38, 3, 0, 0, 0]) + echoed(
        bytes([24, 6, 15, 3, 5, 2]))
    yield 'tunnel', setup(4) + b'\x03' + addressing + bytes([0x36, 3, 0, 8, 0]) + echoed(pattern(16))
    raw_request = u16(0xF101) + u16(0xF010) + bytes([0x10, 9, 8, 0, 0, 0x82])
    raw_answer = u16(0xF010) + u16(0xF101) + bytes([0x10, 9, 8, 0, 0, 0x82, 0]) + INFO
    yield 'raw', setup(4) + b'\x04' + addressing + bytes([len(raw_request)]) + raw_request + raw(frame(
        raw_answer + bytes([xor(raw_answer)])))
    yield 'queries', setup(4) + b'\x05' + addressing + ok(INFO) + echoed(u16(18) + b'KYR0123456789AB\x00') + echoed(
        b'\x00\x00\x01A' + bytes(20))
    yield 'read-memory', setup(4) + b'\x06' + addressing + bytes([32]) + u32(0x600000) + ok(pattern(32))
    yield 'write-flash', setup(4) + b'\x07' + addressing + u32(0x1000) + bytes([4]) + b'\x01\x02\x03\x04' + bytes(
        [14, 1, 0, 1]) + ok() + ok() + ok()
    yield 'wifi-restart', setup(5) + b'\x00' + raw(b'OK')


def zfunc_seeds():
    yield 'capabilities', setup(0) + b'\x00' + ok(pattern(42))
    yield 'sources', setup(0) + b'\x01' + ok(bytes([1, 2, 3, 0, 5] + [0] * 35))
    yield 'output-layout', setup(0) + b'\x02' + u16(2) + ok(pattern(48)) + ok(pattern(8, 9))
    lcd_header = b'\xAA\xAA' + bytes(10) + u32(1000)
    picture = b'\xAA\xAA' + pattern(1000)
    yield 'lcd', setup(0, 512, 1, 2) + b'\x03' + u16(100) + ok(lcd_header) + b''.join(
        ok(p) for p in pieces(picture, 512))
    stored = pattern(1760, 4)
    yield 'user-mode-read', setup(1) + b'\x01' + b'\x05' + ok(b'\xAA\xAA') + b''.join(
        ok(p) for p in pieces(stored, 512))
    yield 'user-mode-empty', setup(1) + b'\x01' + b'\x05' + ok(b'\xFF\xFF')
    yield 'user-mode-write', setup(1) + b'\x0e' + b'\x05' + ok() * 4 + ok() + ok()
    yield 'user-mode-clear', setup(1) + b'\x00' + b'\x05' + u16(1) + u32(0) + ok() + ok()
    data = pattern(700, 6)
    digest = hashlib.md5(data).digest()
    read = b''.join(echoed(p) for p in pieces(data, 512))
    yield 'file-read', setup(2) + b'\x00' + b'\x05' + u16(2000) + echoed(b'\x01' + u32(len(data))) + read + echoed(
        digest)
    yield 'file-read-too-large', setup(2) + b'\x00' + b'\x05' + u16(100) + echoed(b'\x01' + u32(700))
    yield 'file-read-missing', setup(2) + b'\x00' + b'\x05' + u16(100) + echoed(b'\x00' + u32(0))
    yield 'file-write', setup(2) + b'\x01' + b'\x05' + u16(600) + b'\x01' + echoed(b'\x00') + echoed() + echoed() + \
        echoed(b'\x00')
    names = ('{"filename":"alias.json","namelist":{"source":[{"id":"1","valid":"on","name":"HDMI 1"}],'
             '"win":[{"id":"0","valid":"on","name":"\\u4e3b\\u7a97\\u53e3"}]}}\n').encode()
    yield 'names-read', setup(3) + b'\x01' + echoed(b'\x01' + u32(len(names))) + echoed(names) + echoed(
        hashlib.md5(names).digest())
    yield 'names-write', setup(3) + b'\x00' + u16(0x0203) + echoed(b'\x00') + echoed() + echoed(b'\x00')
    for which in range(6):
        yield 'write-%d' % which, setup(4) + bytes([which]) + bytes([3, 4]) + u16(1920) + u16(1080) + ok() * 4


def rwdn_seeds():
    for op in (0, 1):
        yield 'capabilities-%d' % op, setup(op) + b'\x00' + ok(pattern(42))
    for op in (2, 3):
        family = 'rw' if op == 2 else 'dn'
        yield family + '-read-params', setup(op) + b'\x00' + u16(10) + u16(8) + echoed(pattern(16))
        yield family + '-read-block', setup(op) + b'\x01' + b'\x03' + echoed(b'\x03' + pattern(20))
        yield family + '-write-param', setup(op) + b'\x02' + u16(300) + u16(7) + echoed()
        yield family + '-page-trigger', setup(op) + b'\x03' + u16(2) + echoed() + echoed()
        yield family + '-list', setup(op) + b'\x04' + bytes([3]) + u16(1) + u16(10) + u16(260) + u16(20) + u16(
            700) + u16(30) + b'\x01' + echoed()
        yield family + '-version', setup(op) + b'\x05' + b'\xB0' + echoed(bytes([24, 6, 15, 3, 5, 2]))


def wifi_seeds():
    answers = [
        b'OK+CHECKDATA=2,JX-WiFi,0,12345678,1,192.168.4.1,5005,,115200',
        b'OK+CHECKDATA=1,home,secret,1,a,b,c,3',
        b'OK+CHECKDATA=3,JX-WiFi,4,pw,6,10.0.0.1,5005,x,st1,st2,1,a,b,c,7,y,57600',
        b'ERR+CHECKDATA=1',
        b'OK+CHECKDATA=2,Zone',
    ]
    for i, answer in enumerate(answers):
        yield 'settings-%d' % i, setup(0) + b'\x00' + raw(answer)
    yield 'version', setup(0) + b'\x01' + raw(b'OK+GETVER=1,1A,ESP8266,3,10,7,abc,def')
    yield 'restore', setup(0) + b'\x02' + raw(b'OK')
    yield 'write', setup(0) + b'\x03' + u16(7) + b'JX-WiFi' + u16(8) + b'12345678' + raw(b'OK+SETDATA')
    yield 'write-refused', setup(0) + b'\x03' + u16(5) + b'a,b=c' + u16(2) + b'pw'
    text = b'2,JX-WiFi,0,12345678,1,192.168.4.1,5005,,115200'
    yield 'parse', bytes([0x80]) + bytes(5) + u16(len(text)) + text + u16(4) + b'ssid' + u16(8) + b'password' + \
        u32(0) + u32(6) + u32(5005)
    ip = b'192.168.4.1'
    yield 'build', bytes([0x80]) + bytes(5) + u16(len(ip)) + ip + u16(6) + b'\xe5\xae\xa2\xe5\x8e\x85' + u16(
        8) + b'password' + u32(3) + u32(11) + u32(5005)


def firmware_file(segments, flags=0, device_type=0x1234, with_crc=True, trailing=b''):
    header = bytes([2, 0x10, flags]) + bytes(15) + u16(device_type) + b'V1.0.0\x00\x00' + \
        b'2024-06-15 13:45:30' + u16(len(segments))
    offset = len(header) + 21 * len(segments)
    records = b''
    data = b''
    for part, payload, version in segments:
        records += bytes([part]) + u32(len(payload)) + u32(offset) + bytes(version) + bytes(6)
        offset += len(payload)
        data += payload
    out = header + records + data
    if with_crc:
        out += u32(crc(out))
    return out + trailing


SAME = [24, 6, 15, 5, 3, 2]
NEWER = [24, 7, 1, 5, 3, 2]


def caps(txc=1, check=1, fcg_header=1, send_unit=1024, para1=None, para1_sectors=1, app0=0x10000, app0_sectors=1):
    flags = txc | (check << 1) | (fcg_header << 2) | (8 if para1 is not None else 0)
    out = bytes([flags]) + u16(send_unit)
    if para1 is not None:
        out += u32(para1)
    return out + bytes([para1_sectors]) + u32(app0) + bytes([app0_sectors])


def file_transfer(size, packet_length=512):
    return echoed(b'\x00') + b''.join(echoed() for _ in pieces(bytes(size), packet_length)) + echoed(b'\x00')


def firmware_seeds():
    fmcu, fkrn = pattern(100, 1), pattern(50, 2)
    files = firmware_file([(10, fmcu, NEWER), (11, fkrn, NEWER)])
    yield 'main-files', setup(1) + caps() + u16(0x1234) + u16(len(files)) + files + ok(INFO) + file_transfer(
        100) + file_transfer(50) + ok()
    same = firmware_file([(10, fmcu, SAME), (11, fkrn, SAME)], flags=0x80)
    yield 'compare-skips', setup(1) + caps() + u16(0x1234) + u16(len(same)) + same + ok(INFO)
    image = pattern(300, 5)
    tx = firmware_file([(7, image, NEWER)])
    yield 'tx-card', setup(1) + caps() + u16(0x1234) + u16(len(tx)) + tx + ok(INFO) + ok() + ok() + ok() + ok(
        image) + ok() + ok() + ok()
    with_header = bytes(31) + u32(len(image)) + bytes(29) + image
    tx2 = firmware_file([(8, with_header, NEWER)], flags=0x80)
    yield 'tx-card-2-header', setup(1) + caps(fcg_header=0, para1=0x1000) + u16(0x1234) + u16(
        len(tx2)) + tx2 + ok(INFO) + ok(INFO) + ok() + ok() + ok() + ok() + ok(image) + ok() + ok() + ok()
    yield 'no-segments', setup(0) + caps() + u16(0x1234) + u16(49) + firmware_file([])[:49] + ok(INFO)
    broken = bytearray(files)
    broken[120] ^= 0x40
    yield 'bad-crc', setup(1) + caps() + u16(0x1234) + u16(len(broken)) + bytes(broken) + ok(INFO)
    other = INFO[:2] + u16(0x4321) + INFO[4:]
    yield 'other-type', setup(1) + caps() + u16(0x4321) + u16(len(files)) + files + ok(other)
    yield 'no-tx-settings', setup(1) + caps(txc=0) + u16(0x1234) + u16(len(tx)) + tx + ok(INFO)


def custname_seeds():
    yield 'names', ('{"filename":"alias.json","namelist":{"source":[{"id":"1","valid":"on","name":"HDMI 1"},'
                    '{"id":"2","valid":"off","name":""}],"usermode":[{"id":"0","valid":"on","name":"Mode"}],'
                    '"win":[{"id":"3","valid":"on","name":"\\u4e3b\\u7a97\\u53e3"}],'
                    '"crop":[{"id":"63","valid":"on","name":"\\ud83d\\ude00 crop"}]}}\n').encode()
    yield 'other-file', b'{"filename":"other.json","namelist":{}}'
    yield 'no-filename', b'{"namelist":{"source":[]}}'
    yield 'utf8', '{"filename":"alias.json","namelist":{"source":[{"id":"7","valid":"on","name":"视频"}]}}'.encode()
    yield 'padded', b'{"filename":"alias.json"}\n' + bytes(40)
    yield 'nested', b'[' * 70 + b']' * 70
    yield 'values', b'{"a":[1,true,null,"x",{"":"y"}],"b":{}}'


def xml_seeds():
    for name in ('DeviceList.xml', 'KYR-T12.xml', 'KYR-R20.xml'):
        with open(os.path.join(ROOT, 'Configuration', name), 'rb') as f:
            yield name.replace('.xml', ''), f.read()
    yield 'mixed', b'<r><a>text<b>1</b></a><c k="v">  two words <!--note--></c><d> 3 </d></r>'
    yield 'odd', b'\xef\xbb\xbf<?xml version="1.0"?><!DOCTYPE r><r a="&lt;&amp;&quot;" b=\'x\'><![CDATA[<q>]]>' \
                 b'&#x4e2d;&#10;<e/><f>\xff\xfe</f></r>'
    yield 'deep', b'<a>' * 40 + b'x' + b'</a>' * 40


def records_seeds():
    mode = ('<ModeParas LED_W="1920" LED_H="1080" LED_X="0" LED_Y="0" LED_Freq="60" Window_Mode="1" '
            'Audio_Status="true"><OCH OCH_H_Count="2" OCH_V_Count="1" OCH_W="960" OCH_H="1080"/>'
            '<Output Output_ID="0" Output_X="0" Output_Y="0" Output_W="960" Output_H="1080"/>'
            '<Window Window_ID="0" Window_Source="1" Window_X="0" Window_Y="0" Window_W="640" Window_H="480" '
            'Window_BlackScreen="1" Window_CustName="主窗口"/>'
            '<Source Source_ID="1" Source_Type="2" Source_CustName="HDMI" Source_EDIDW="1920" Source_EDIDH="1080"/>'
            '<Crop Crop_ID="0" Crop_Status="true" Source_ID="1" Crop_W="100" Crop_H="100"/></ModeParas>')
    data = bytes([0xAA, 0xAA, 1, 2, 3])
    data_text = ' '.join('%02X' % b for b in data)
    user_mode = ('<UserMode UserMode_ID="3" UserMode_CustName="Mode" UserMode_Status="true" UserMode_DataCRC32="%d" '
                 'UserMode_RAMAddr="896"><UserMode_Data>%s</UserMode_Data></UserMode>' % (crc(data), data_text))
    task = ('<Task Task_ID="1" Task_State="1" Task_RepeatCycle="2" Task_DateTime="2024-06-15 08:00:00" '
            'Task_Week="127" Task_Mode="1" Task_Content="3"/>')
    cycle = '<Cycle><CycleList CycleItem_Type="1" CycleItem_Index="2" CycleItem_Blank="5"/></Cycle>'
    net = ('<net><socketmode>1</socketmode><macaddress>AA-BB-CC-DD-EE-FF</macaddress><ip>192.168.1.10</ip>'
           '<subnetmask>255.255.255.0</subnetmask><gateway>192.168.1.1</gateway><port>5005</port>'
           '<customip>10.0.0.2</customip><customport>6000</customport></net>')
    ap = ('<ap><apssid>JX-WiFi</apssid><apsecret>4</apsecret><appassword>12345678</appassword>'
          '<apchannel>6</apchannel><apip>192.168.4.1</apip><apport>5005</apport><baudrate>57600</baudrate>'
          '<apenable>1</apenable></ap>')
    serial = '<serial><serialport>/dev/ttyUSB0</serialport><baudrate>115200</baudrate><screenno>2</screenno></serial>'
    items = [mode, user_mode, task, cycle, cycle.replace('<Cycle>', '').replace('</Cycle>', ''),
             '<Output Output_ID="1" Output_W="960"/>', '<Window Window_ID="2" Window_Level="3"/>',
             '<Source Source_ID="4" Source_Type="1"/>', '<Crop Crop_Status="1" Crop_X="10"/>',
             '<OCH OCH_H_Count="4"/>', net, ap, serial]
    for kind, item in enumerate(items):
        yield 'kind-%02d' % kind, bytes([kind]) + ('<kyr>%s</kyr>' % item).encode()


def devicecaps_seeds():
    for name, protocol in (('KYR-T32.xml', 5), ('KYR-T12.xml', 5), ('KYR-R20.xml', 3), ('KYR-D30.xml', 4)):
        with open(os.path.join(ROOT, 'Configuration', name), 'rb') as f:
            yield 'caps-' + name.replace('.xml', ''), b'\x00' + bytes([protocol]) + u16(0x0A) + f.read()
    with open(os.path.join(ROOT, 'Configuration', 'DeviceList.xml'), 'rb') as f:
        catalogue = f.read()
    yield 'catalogue', b'\x01' + u16(27730) + catalogue
    yield 'catalogue-escape', b'\x01' + u16(7) + (
        b'<Device_List><jxkyr><Device Controller_Type="7" Controller_Name="../../etc/passwd"/></jxkyr>'
        b'<other><Device Controller_Type="7" Controller_Name="KYR-T32"/></other></Device_List>')


def texts_seeds():
    yield 'hex', b'\x00' + u16(16) + b'12 34,,AB\xff0x12 zz'
    yield 'hex-utf8', b'\x80' + u16(4096) + '12，34 5'.encode()
    yield 'list', b'\x01' + u16(0) + b'1,2.3 -1 +7'
    yield 'list-bad', b'\x01' + u16(0) + b'1, 2,70000'
    yield 'ipv4', b'\x02' + u16(0) + b'192.168.001.255'
    yield 'ipv4-bad', b'\x02' + u16(0) + b'1.2.3.4abc'
    yield 'codec', b'\x03' + u16(0) + 'A中😀'.encode() + b'\xed\xa0\x80\xc0\xaf\xf4\x90\x80\x80\x00tail'
    yield 'small', b'\x04' + u16(0) + b'C:/dir.old/logo.bmp' + bytes(range(16))


# ---- fourth-family register images ------------------------------------------------

def z_parameter_block():
    """The 2432-byte parameter block at 0x100 of the emulated KYR-T32 of the
    device tests (tests/fixtures/emulator/zprocessor.txt): its registers and
    live signals, every other byte 0."""
    block = bytearray(2432)
    base = 0x100
    with open(os.path.join(ROOT, 'tests', 'fixtures', 'emulator', 'zprocessor.txt')) as f:
        for line in f:
            words = line.split()
            if not words or words[0].startswith('#'):
                continue
            if words[0] == 'reg':
                at = int(words[1], 16) - base
                data = bytes.fromhex(''.join(words[2:]))
                if 0 <= at and at + len(data) <= len(block):
                    block[at:at + len(data)] = data
            elif words[0] == 'signal':
                source, w, h, rate = (int(v) for v in words[1:5])
                at = 6 * source
                block[at:at + 6] = u16(w) + u16(h) + u16(rate)
    return bytes(block)


def zimage_seeds():
    block = z_parameter_block()
    whole = b'\xff\xff\xff'
    yield 'parameter-block', b'\x00' + whole + u16(0x100) + block
    # The parts the single-record operations read back.
    yield 'windows', b'\x00' + whole + u16(0x8E0) + block[0x8E0 - 0x100:]
    yield 'crops', b'\x00' + whole + u16(0x5C0) + block[0x5C0 - 0x100:0x5C0 - 0x100 + 640]
    yield 'screen-cut', b'\x00' + whole + u16(0x560) + block[0x560 - 0x100:0x560 - 0x100 + 12]
    yield 'few-records', b'\x00' + bytes([3, 2, 4]) + u16(0x100) + block
    yield 'source-ids', b'\x02' + bytes([4, 8, 16]) + bytes([0, 79, 84, 200]) + u16(0x100) + block
    yield 'past-the-top', b'\x00' + whole + u16(0xFFF0) + pattern(64)
    # A stored user mode mirrors the registers from 0x380 on.
    stored = block[0x380 - 0x100:0x380 - 0x100 + 1760]
    yield 'user-mode', b'\x01' + whole + bytes([2]) + u32(0x380) + stored
    yield 'user-mode-elsewhere', b'\x01' + whole + bytes([5]) + u32(0x8E0) + stored[:400]
    yield 'user-mode-far', b'\x01' + whole + bytes([1]) + u32(0x10000) + stored[:100]


# ---- controller and project files -------------------------------------------------

def hex_text(data):
    return ' '.join('%02X' % b for b in data)


def user_mode_element(mode_id, data, ram):
    return ('<UserMode UserMode_ID="%d" UserMode_CustName="Mode %d" UserMode_Status="true" '
            'UserMode_DataCRC32="%d" UserMode_RAMAddr="%d"><UserMode_Data>%s</UserMode_Data></UserMode>'
            % (mode_id, mode_id, crc(data), ram, hex_text(data)))


def controller_file(name, protocol, device_type, kyr_inner='', net=True):
    """A controller file in the layout the program writes."""
    out = ('<?xml version="1.0" encoding="utf-8"?>\n<jxkyr><Controller_Name>%s</Controller_Name><Address>1</Address>'
           '<Protocol>%d</Protocol><Controller_Type>%d</Controller_Type><BarCode>KYR0123456789AB</BarCode>'
           '<PID>1</PID><CommMode>1</CommMode><NetMode>1</NetMode><NetLocalIP>0.0.0.0</NetLocalIP>'
           '<APLocalIP>0.0.0.0</APLocalIP>' % (name, protocol, device_type))
    if net:
        out += ('<net><socketmode>1</socketmode><macaddress>AA-BB-CC-DD-EE-FF</macaddress><ip>192.168.1.10</ip>'
                '<subnetmask>255.255.255.0</subnetmask><gateway>192.168.1.1</gateway><port>5005</port>'
                '<customip>10.0.0.2</customip><customport>6000</customport><BroadUsable>true</BroadUsable>'
                '<TcpUsable>false</TcpUsable></net>'
                '<serial><serialport>/dev/ttyUSB0</serialport><baudrate>115200</baudrate><screenno>1</screenno>'
                '</serial><ap><apssid>JX-WiFi</apssid><apsecret>4</apsecret><appassword>12345678</appassword>'
                '<apchannel>6</apchannel><apip>192.168.4.1</apip><apport>5005</apport><baudrate>57600</baudrate>'
                '<apenable>1</apenable></ap>')
    out += ('<kyr USB_PicTime="5" CycleList_State="0" TestPattern="0" LCDLanguage="1" LCDBrightness="50" '
            'LOGO_Type="0" Keyboard_Lock="false" WIFI_Hide="false" UserMode_Ord="1" VGA_X="0" VGA_Y="0">%s</kyr>'
            '</jxkyr>\n' % kyr_inner)
    return out.encode()


def current_mode(windows=2, crops=1):
    out = ('<CurrentMode LED_X="0" LED_Y="0" LED_W="1920" LED_H="1080" LED_Freq="60" LED_Mode="2" Window_Mode="0" '
           'Birghtness="60" Contrast="55" Output_Status="1" Audio_Status="true" Audio_Volume="40" Audio_Output="1">'
           '<OCH OCH_H_Count="4" OCH_V_Count="2" OCH_W="480" OCH_H="540"/>'
           '<Output Output_ID="0" Output_X="0" Output_Y="0" Output_W="1920" Output_H="540"/>'
           '<Output Output_ID="1" Output_X="0" Output_Y="540" Output_W="1920" Output_H="540"/>')
    for source, kind in enumerate((2, 2, 3, 3, 4, 8, 1, 5)):
        out += ('<Source Source_ID="%d" Source_Type="%d" Source_CustName="In %d" Source_EDIDW="1920" '
                'Source_EDIDH="1080" Source_EDIDFreq="60"/>' % (source, kind, source))
    for w in range(windows):
        out += ('<Window Window_ID="%d" Window_Status="1" Window_Source="%d" Window_X="%d" Window_Y="0" '
                'Window_W="960" Window_H="540" Window_Level="%d" Window_CropStatus="%d" Window_CustName="W%d"/>'
                % (w, 0 if w % 2 == 0 else 0, 960 * (w % 2), w, 1 if w == 1 and crops else 0, w))
    for c in range(crops):
        out += ('<Crop Crop_ID="%d" Crop_Status="true" Source_ID="%d" SourceCrop_ID="1" Crop_X="0" Crop_Y="0" '
                'Crop_W="640" Crop_H="360"/>' % (c, c))
    return out + '</CurrentMode>'


def lists():
    return ('<Tasks><Task Task_ID="1" Task_State="1" Task_RepeatCycle="2" Task_DateTime="2024-06-15 08:00:00" '
            'Task_Week="127" Task_Mode="1" Task_Content="3"/></Tasks>'
            '<CycleLists><CycleList CycleItem_Type="1" CycleItem_Index="2" CycleItem_Blank="5"/></CycleLists>')


def controller_files():
    """Controller files to start from, one per family and shipped model; the
    fourth family's holds stored user-mode images."""
    block = z_parameter_block()
    image = b"\xaa\xaa" + block[0x380 - 0x100:0x380 - 0x100 + 1760]
    z_modes = '<UserModes>%s%s%s</UserModes>' % (
        user_mode_element(0, image, 0x380), user_mode_element(1, b'\xff\xff', 0x380),
        user_mode_element(2, image[:300], 0x8E0))
    yield 't32', controller_file('KYR-T32', 4, 27730, current_mode(4, 2) + z_modes + lists())
    yield 't12', controller_file('KYR-T12', 4, 27714, current_mode(2, 1), net=False)
    yield 'r20', controller_file('KYR-R20', 2, 20752, current_mode(2, 0) + lists())
    yield 'd30', controller_file('KYR-D30', 3, 21008, current_mode(3, 0))
    yield 'base', controller_file('Unknown', -1, 0)
    yield 'no-kyr', (b'<jxkyr><Protocol>4</Protocol><Controller_Type>27730</Controller_Type>'
                     b'<Controller_Name>../KYR-T32</Controller_Name></jxkyr>')


def controllerfile_seeds():
    for name, data in controller_files():
        yield 'open-' + name, b'\x00' + data
    files = dict(controller_files())
    yield 'import-t32', b'\x01' + files['t32']
    yield 'import-t12', b'\x01' + files['t12']


PROJECT_IDS = ['00000000-0000-4000-8000-00000000000%d' % n for n in (1, 2, 3)]


def project_file(entries):
    out = '<?xml version="1.0" encoding="utf-8"?>\n<project><kyritems>'
    for custname, item in entries:
        out += '<kyrdevice custname="%s" id="%s"/>' % (custname, item)
    return (out + '</kyritems></project>\n').encode()


def project_seeds():
    files = dict(controller_files())

    def project(entries, controllers):
        p = project_file(entries)
        out = u16(len(p)) + p
        for c in controllers:
            out += u16(len(c)) + c
        return out

    ids = PROJECT_IDS
    yield 'three', project([('Hall', ids[0]), ('Stage', ids[1]), ('Lobby', ids[2])],
                           [files['t32'], files['r20'], files['d30']])
    yield 'missing-file', project([('A', ids[0]), ('B', ids[1])], [files['t12']])
    yield 'foreign-id', project([('Escape', '../../etc/passwd'), ('Kept', ids[2])],
                                [files['t32'], files['t32'], files['base']])
    yield 'same-id-twice', project([('One', ids[0]), ('Two', ids[0])], [files['t12']])
    yield 'long-name', project([('N' * 300, ids[1])], [b'', files['r20']])
    yield 'not-xml', u16(9) + b'<project>' + u16(len(files['t32'])) + files['t32']


# ---- pictures ---------------------------------------------------------------------

def png(width, height):
    def chunk(kind, data):
        return u32be(len(data)) + kind + data + u32be(zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b''.join(b'\x00' + bytes((x * 16 + y) & 0xFF for x in range(width * 3)) for y in range(height))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', u32be(width) + u32be(height) + bytes([8, 2, 0, 0, 0])) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def u32be(v):
    return struct.pack('>I', v & 0xFFFFFFFF)


def bmp(width, height, bits=24):
    row = (width * bits + 31) // 32 * 4
    data = bytes((i * 5) & 0xFF for i in range(row * height))
    header = b'BM' + u32(54 + len(data)) + u32(0) + u32(54)
    info = u32(40) + u32(width) + u32(height) + u16(1) + u16(bits) + u32(0) + u32(len(data)) + u32(2835) * 2 + \
        u32(0) * 2
    return header + info + data


def gif_1x1():
    return (b'GIF89a' + u16(1) + u16(1) + b'\x80\x00\x00' + b'\x00\x00\x00\xff\xff\xff' +
            b'\x2c' + u16(0) + u16(0) + u16(1) + u16(1) + b'\x00' + b'\x02\x02\x44\x01\x00' + b';')


def picture_seeds():
    def logo(extension, width, height, data):
        return bytes([extension]) + u16(width) + u16(height) + data
    yield 'png', logo(0, 32, 8, png(32, 8))
    yield 'png-other-size', logo(0, 320, 240, png(4, 3))
    yield 'bmp', logo(1, 16, 4, bmp(16, 4))
    yield 'bmp-cut', logo(1, 16, 4, bmp(16, 4)[:100])
    yield 'bmp-8bit', logo(1, 5, 5, bmp(5, 5, 8)[:54] + bytes(1024) + bytes(40))
    yield 'gif', logo(3, 1, 1, gif_1x1())
    yield 'png-named-jpg', logo(2, 32, 8, png(32, 8))
    yield 'text', logo(0, 1, 1, b'not a picture')


def connect_seeds():
    """The project's connect and what it reads (limits, parameter block, user
    modes, names), then a close, a start and a close. The device
    information is answered by the harness unless detail bit 2 is set."""
    words = [3, 32, 3840, 2160, 64, 64, 0x9000, 0x7E, 1, 0, 0, 0, 0, 0, 16, 32, 0, 8, 0x1E, 32, 0]
    limits = b''.join(u16(w) for w in words)
    sources = bytes([2, 2, 3, 3, 4, 8, 1, 5]) + bytes(32)
    block = z_parameter_block()
    params = b''.join(ok(piece) for piece in pieces(block, 1024))
    stored = block[0x380 - 0x100:0x380 - 0x100 + 1760]
    modes = ok(b'\xaa\xaa') + b''.join(ok(piece) for piece in pieces(stored, 1024))
    modes += ok(b'\xff\xff') * 31
    names = ('{"filename":"alias.json","namelist":{"source":[{"id":"1","valid":"on","name":"HDMI 1"}],'
             '"usermode":[{"id":"0","valid":"on","name":"Morning"}],'
             '"win":[{"id":"0","valid":"on","name":"\\u4e3b\\u7a97\\u53e3"}]}}\n').encode()
    read_names = echoed(b'\x01' + u32(len(names))) + echoed(names) + echoed(hashlib.md5(names).digest())
    yield 't32', setup(0, 1024) + b'\x00' + ok(limits) + ok(sources) + params + modes + read_names
    huge = [0xFFFF] * 21
    yield 't32-huge-limits', setup(0, 1024) + b'\x00' + ok(b''.join(u16(w) for w in huge)) + ok(
        bytes(range(1, 41))) + params + modes
    yield 't32-no-limits', setup(0, 1024) + b'\x00' + timeout() * 2 + system_error(5) + params
    yield 'r20', setup(1) + b'\x00' + ok(limits)
    yield 'd30', setup(2) + b'\x01' + ok(limits)

    # More than the model gives: 64 user modes, 64 crops (a start cut them to
    # the model's 32).
    more = list(words)
    more[1], more[15] = 64, 64
    all_modes = ok(b'\xaa\xaa') + b''.join(ok(piece) for piece in pieces(stored, 1024)) + ok(b'\xff\xff') * 63
    yield 't32-64-user-modes-64-crops', setup(0, 1024) + b'\x00' + ok(b''.join(u16(w) for w in more)) + \
        ok(sources) + params + all_modes + read_names
    # A grid of 65535 x 65535 cells of 1 x 1 (the model has 8 output channels).
    grid = bytearray(block)
    grid[0x56A - 0x100:0x572 - 0x100] = u16(0xFFFF) + u16(0xFFFF) + u16(1) + u16(1)
    grid_params = b''.join(ok(piece) for piece in pieces(bytes(grid), 1024))
    yield 't32-grid-65535', setup(0, 1024) + b'\x00' + ok(limits) + ok(sources) + grid_params + modes + read_names
    # The parameter read refused: the constructor's defaults stay unread.
    yield 't32-parameters-refused', setup(0, 1024) + b'\x00' + ok(limits) + ok(sources) + reply(b'\x23') + modes
    # Names holding control characters XML 1.0 cannot hold.
    controls = ('{"filename":"alias.json","namelist":{"source":[{"id":"0","valid":"on","name":"Cam\\u0001"}],'
                '"usermode":[{"id":"0","valid":"on","name":"Show\\u0007"}],'
                '"win":[{"id":"0","valid":"on","name":"Main\\u001b"}]}}\n').encode()
    read_controls = echoed(b'\x01' + u32(len(controls))) + echoed(controls) + echoed(hashlib.md5(controls).digest())
    yield 't32-names-with-controls', setup(0, 1024) + b'\x00' + ok(limits) + ok(sources) + params + modes + \
        read_controls
    # A variant with a bar code to read (variant bit 3).
    bar_code = ok(u16(18) + b'KYR-BC-0001'.ljust(16, b'\x00'))
    yield 't32-bar-code', setup(0, 1024) + b'\x08' + bar_code + ok(limits) + ok(sources) + params + modes + \
        read_names
    # KYR-T12 (detail bit 1): no limits of its own, 16 user modes.
    yield 't12', setup(0, 512) + b'\x02' + b''.join(ok(piece) for piece in pieces(block, 512)) + \
        ok(b'\xff\xff') * 16 + read_names
    # The controller the operator added, connected in place; then the start
    # connects again (packet length bit 0) to a processor reporting less.
    fewer = list(words)
    fewer[12], fewer[13] = 2, 1
    yield 'r20-in-place-twice', setup(1, 513) + b'\x01' + ok(limits) + ok(b''.join(u16(w) for w in fewer))
    # A device type the catalogue lacks (detail bit 2: the information from
    # the answers): the controller no processor identified stays as it was.
    yield 'unknown-device', setup(0, 1024) + b'\x04' + ok(bytes([0, 0, 0x99, 0x99]) + bytes(12))


# ---- the receive harness (fuzz/receive_fuzz.cpp) ------------------------------------

RECEIVE_KINDS = {'udp': 0, 'tcp': 1, 'serial': 2, 'text': 3}
RECEIVE_OPS = {'info': 0, 'read': 1, 'write': 2, 'chunked': 3}
PROCESSOR_PORT, OTHER_PORT, OTHER_ADDRESS = 0, 1, 2


def receive(kind, op='info', retries=1, detail=16, requests=()):
    """Head byte, detail byte, then per request the pieces that come before
    the processor's reply: (source, bytes) pairs."""
    out = bytes([RECEIVE_KINDS[kind] | RECEIVE_OPS[op] << 2 | retries << 4, detail])
    for pieces in requests:
        out += bytes([len(pieces)])
        for source, data in pieces:
            out += bytes([source]) + u16(len(data)) + data
    return out


def receive_seeds():
    start = b'\xa5' * 8
    # A device-information reply of sequence 0x30 from the main unit: not
    # the sequence any run's request carries.
    stale_packet = b'\x10\xf0\x01\xf1\x10\x30\x08\x00\x00\x82\x00' + bytes(16)
    stale = frame(stale_packet + bytes([xor(stale_packet)]))
    for kind in ('udp', 'tcp', 'serial'):
        for op in ('info', 'read', 'write', 'chunked'):
            yield '%s-%s' % (kind, op), receive(kind, op)
    yield 'text', receive('text')
    yield 'udp-ping-other-port', receive('udp', requests=[[(OTHER_PORT, b'PING\x5a')]])
    yield 'udp-ping-processor-port', receive('udp', requests=[[(PROCESSOR_PORT, b'PING\x5a')]])
    yield 'udp-no-end-byte', receive('udp', requests=[[(OTHER_ADDRESS, b'\xa5\xa5\x00')]])
    yield 'udp-short-frame', receive('udp', requests=[[(OTHER_ADDRESS, b'\xa5\xa5\xa5\x01\x02\x5a')]])
    yield 'udp-stale-reply', receive('udp', 'chunked', requests=[[(PROCESSOR_PORT, stale)], [(OTHER_PORT, stale)]])
    yield 'tcp-stale-and-junk', receive('tcp', 'read', requests=[[(0, b'OK\r\n' + stale)]])
    yield 'tcp-broken-then-retry', receive('tcp', 'info', requests=[[(0, start + b'\x01\x02\x5a')], []])
    yield 'serial-split', receive('serial', 'chunked', detail=3,
                                  requests=[[(0, start[:5]), (0, start[5:] + b'\x10\xf0')], [(0, stale)]])
    yield 'text-kept-and-replaced', receive('text', requests=[[(PROCESSOR_PORT, b'OK+GET'),
                                                             (OTHER_PORT, b'ERR+GETVER'),
                                                             (PROCESSOR_PORT, b'ERR+GETVER=0')]])


GENERATORS = {
    'packet': packet_seeds,
    'kyrfunc': kyrfunc_seeds,
    'zfunc': zfunc_seeds,
    'rwdn': rwdn_seeds,
    'wifi': wifi_seeds,
    'firmware': firmware_seeds,
    'custname': custname_seeds,
    'xmlfile': xml_seeds,
    'records': records_seeds,
    'devicecaps': devicecaps_seeds,
    'texts': texts_seeds,
    'zimage': zimage_seeds,
    'controllerfile': controllerfile_seeds,
    'project': project_seeds,
    'picture': picture_seeds,
    'connect': connect_seeds,
    'receive': receive_seeds,
}


def main():
    for harness, generate in GENERATORS.items():
        folder = os.path.join(CORPUS, harness)
        os.makedirs(folder, exist_ok=True)
        for name in os.listdir(folder):
            if name.startswith('seed-'):
                os.remove(os.path.join(folder, name))
        seeds = dict(generate())
        for name, data in seeds.items():
            with open(os.path.join(folder, 'seed-' + name), 'wb') as f:
                f.write(data)
        print('%-11s %3d seeds' % (harness, len(seeds)))


if __name__ == '__main__':
    main()
