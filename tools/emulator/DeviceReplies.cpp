/*
 * Turns one received frame or text request into the plan of what a link sends back, and logs the
 * request. handleFrame checks the frame step by step (start bytes, length, unstuffing, check byte,
 * unit), takes the faults that match it, runs the command's handler and builds the reply packet
 * with the header-level faults applied. planFor then shapes the framed bytes into timed pieces.
 * handleText follows the same route without framing. Both run under the device lock, bump the one
 * running index shared by both logs, call the observer with the stored record and wake
 * waitForRequests.
 */
#include "emulator/Device.h"
#include "emulator/Wire.h"

#include <algorithm>
#include <chrono>
#include <exception>

// How the emulated processor answers a request: the handler's reply, and the
// faults a test asked for (silence, delay, a wrong sequence number, a broken
// frame ...) applied to it.

namespace emu {

namespace {

// Names written into a record's note, one per applied fault; "?" is reached only for a value
// outside the enum.
const char *faultName(Fault::Kind kind)
{
    switch (kind) {
    case Fault::Silence: return "silence";
    case Fault::Delay: return "delay";
    case Fault::WrongSequence: return "wrong-sequence";
    case Fault::WrongDestination: return "wrong-destination";
    case Fault::WrongSource: return "wrong-source";
    case Fault::WrongPort: return "wrong-port";
    case Fault::WrongCommand: return "wrong-command";
    case Fault::Status: return "status";
    case Fault::ShortBody: return "short-body";
    case Fault::TruncatePacket: return "truncate-packet";
    case Fault::Split: return "split";
    case Fault::TwoFrames: return "two-frames";
    case Fault::NoLeadingStart: return "no-leading-start";
    case Fault::DropConnection: return "drop-connection";
    case Fault::RawReply: return "raw-reply";
    case Fault::DuplicateReply: return "duplicate-reply";
    case Fault::Stray: return "stray";
    case Fault::Dribble: return "dribble";
    }
    return "?";
}

// Applies the faults that shape what goes on the wire once the frame bytes
// are known: a raw replacement, a second frame, pieces, a dribble, a delay,
// and stray bytes at their own times. Without bytes (or silenced) only the
// strays go out.
ReplyPlan planFor(std::vector<uint8_t> bytes, const std::vector<Fault> &faults)
{
    // Faults are read in list order, so a RawReply after TwoFrames replaces the doubled bytes,
    // while a TwoFrames after RawReply doubles the raw bytes.
    ReplyPlan plan;
    int delayMs = 0;
    int pieces = 1;
    int gapMs = 0;
    int duplicateAfterMs = -1;
    bool silent = false;
    const Fault *dribble = nullptr;
    // The dribble is found first because it overrides Split wherever either stands in the list;
    // with several Dribble faults the last one wins.
    for (const Fault &f : faults) {
        if (f.kind == Fault::Dribble)
            dribble = &f;
    }
    // Delays add up (100 plus a default Delay gives 200); for Split and DuplicateReply the last
    // one wins.
    for (const Fault &f : faults) {
        switch (f.kind) {
        case Fault::Silence:
            silent = true;
            break;
        case Fault::DropConnection:
            plan.dropConnection = true;
            // Returns before strays are added, so a dropped connection sends nothing at all.
            return plan;
        case Fault::RawReply:
            bytes = f.bytes;
            break;
        case Fault::TwoFrames: {
            const std::vector<uint8_t> second = f.bytes.empty() ? bytes : f.bytes;
            bytes.insert(bytes.end(), second.begin(), second.end());
            break;
        }
        case Fault::Delay:
            delayMs += f.value >= 0 ? f.value : 100;
            break;
        case Fault::Split:
            pieces = f.value > 0 ? f.value : 3;
            gapMs = std::max(0, f.gapMs);
            break;
        case Fault::DuplicateReply:
            duplicateAfterMs = f.value >= 0 ? f.value : 50;
            break;
        default:
            break;
        }
    }
    // A dribble under Silence is ignored, leaving only the strays.
    if (dribble && !silent) {
        // One byte a piece, whatever Split asked for.
        plan.untilInput = true;
        gapMs = std::max(0, dribble->gapMs);
        if (!dribble->bytes.empty()) {
            if (dribble->value < 0) {
                // Without end: nothing of it is timed here, the link goes on
                // sending until the host speaks again.
                plan.endless = dribble->bytes;
                plan.endlessDelayMs = delayMs;
                plan.endlessGapMs = gapMs;
                bytes.clear();
            } else {
                // A finite dribble repeats the given bytes up to `value` of them: bytes {1,2} with
                // value 5 give 1 2 1 2 1. Value 0 leaves nothing, so no answer piece is planned.
                std::vector<uint8_t> cycled(size_t(dribble->value));
                for (size_t i = 0; i < cycled.size(); ++i)
                    cycled[i] = dribble->bytes[i % dribble->bytes.size()];
                bytes = std::move(cycled);
            }
        }
        // One piece per byte makes the split below cut single bytes; the floor of 1 keeps the
        // piece count positive when the bytes are empty.
        pieces = int(std::max<size_t>(bytes.size(), 1));
    }
    // Every piece at its time after the request: the answer's pieces from
    // its delay on, the strays each at its own time (ahead of an answer
    // piece due at the same moment).
    std::vector<std::pair<int, ReplyPlan::Piece>> timed;
    // Times here are absolute, counted from the request; they become gaps between pieces at the
    // end.
    for (const Fault &f : faults)
        if (f.kind == Fault::Stray)
            timed.push_back({std::max(0, f.value), ReplyPlan::Piece{0, f.bytes, true}});
    if (!silent && !bytes.empty()) {
        // The piece count is capped at the byte count. Every piece gets `step` bytes and the last
        // one takes the rest: 25 bytes in 3 pieces give 8, 8 and 9 bytes, due at delay, delay +
        // gap and delay + 2 × gap.
        pieces = int(std::min<size_t>(size_t(pieces), bytes.size()));
        const size_t step = bytes.size() / size_t(pieces);
        size_t at = 0;
        int time = delayMs;
        for (int i = 0; i < pieces; ++i) {
            const size_t end = i + 1 == pieces ? bytes.size() : at + step;
            if (i > 0)
                time += gapMs;
            timed.push_back({time, ReplyPlan::Piece{0, std::vector<uint8_t>(bytes.begin() + long(at),
                                                                             bytes.begin() + long(end))}});
            at = end;
        }
        // The duplicate is the whole answer again, due `duplicateAfterMs` after the last piece.
        if (duplicateAfterMs >= 0)
            timed.push_back({time + duplicateAfterMs, ReplyPlan::Piece{0, std::move(bytes)}});
    }
    // stable_sort keeps the insertion order of pieces due at the same time, apart from putting
    // strays first.
    std::stable_sort(timed.begin(), timed.end(), [](const auto &a, const auto &b) {
        return a.first < b.first || (a.first == b.first && a.second.stray && !b.second.stray);
    });
    int previous = 0;
    // Absolute times become delays relative to the previous piece: times 0 (a stray), 100 and 120
    // give delays 0, 100 and 20.
    for (auto &[time, piece] : timed) {
        piece.delayMs = time - previous;
        previous = time;
        plan.pieces.push_back(std::move(piece));
    }
    return plan;
}

// The logged reply bytes: strays and the endless dribble bytes are left out.
std::vector<uint8_t> joined(const ReplyPlan &plan)
{
    std::vector<uint8_t> all;
    for (const auto &p : plan.pieces)
        if (!p.stray)
            all.insert(all.end(), p.bytes.begin(), p.bytes.end());
    return all;
}

} // namespace

// A fault matches when its text flag equals `text` and its command and unit filters, if set, equal
// the request's.
std::vector<Fault> Device::takeFaults(bool text, int command, int unit)
{
    std::vector<Fault> hit;
    for (auto it = m_faults.begin(); it != m_faults.end();) {
        Fault &f = *it;
        const bool matches = f.text == text && (!f.command || int(*f.command) == command)
                             && (!f.unit || *f.unit == unit);
        if (!matches) {
            ++it;
            continue;
        }
        // A matching request consumed by `skip` passes untouched: after(2).times(1) lets two
        // requests through, hits the third and is then erased.
        if (f.skip > 0) {
            --f.skip;
            ++it;
            continue;
        }
        hit.push_back(f);
        // A fault with count 0 or -1 is never erased here and stays until clearFaults.
        if (f.count > 0 && --f.count == 0)
            it = m_faults.erase(it);
        else
            ++it;
    }
    return hit;
}

ReplyPlan Device::handleFrame(int linkId, const std::string &link, const uint8_t *data, size_t size,
                              const Sender &sender)
{
    // The lock is held for the whole call, handler included; it is recursive, so a handler may
    // call back into Device.
    auto guard = lock();
    RequestRecord rec;
    rec.index = m_nextIndex++;
    rec.linkId = linkId;
    rec.link = link;
    rec.sender = sender;
    rec.frame.assign(data, data + size);

    ReplyPlan plan;
    // Every return below goes through finish, so each frame is logged, counted and reported once.
    // The record index goes into the plan so that noteUnsent can find the entry later.
    auto finish = [&](ReplyPlan result) {
        rec.answered = result.answers();
        rec.replyBytes = joined(result);
        result.record = rec.index;
        m_requests.push(std::move(rec));
        ++m_frameCount;
        if (m_observer)
            m_observer(m_requests.newest());
        m_logChanged.notify_all();
        return result;
    };

    // Tolerate noise before the frame; a frame needs at least one 0xA5.
    size_t i = 0;
    // Bytes before the first 0xA5 are counted as junk; the run of 0xA5 that follows is the frame
    // start.
    while (i < size && data[i] != wire::kFrameStart)
        ++i;
    rec.junkBytes = i;
    const size_t startRun = i;
    while (i < size && data[i] == wire::kFrameStart)
        ++i;
    rec.leadingStarts = i - startRun;
    size_t end = size;
    // All trailing 0x5A bytes are stripped, but never back into the start run.
    while (end > i && data[end - 1] == wire::kFrameEnd)
        --end;
    // Rejected frames get an empty plan, so the host sees no answer, only a time-out.
    if (rec.leadingStarts == 0) {
        rec.note = "no frame start";
        return finish(plan);
    }
    // A packet and its stuffed form must each fit 65536 bytes; a processor
    // takes no longer frame.
    if (end - i > wire::kMaxPacket) {
        rec.note = "frame too long";
        return finish(plan);
    }
    std::vector<uint8_t> packet;
    if (!wire::unstuff(data + i, end - i, packet)) {
        rec.note = "bad escape";
        return finish(plan);
    }
    // The packet needs at least the header plus the check byte; the payload is whatever lies
    // between them.
    if (packet.size() < wire::kHeaderSize + 1) {
        rec.note = "packet too short";
        return finish(plan);
    }
    const uint8_t *p = packet.data();
    rec.destination = wire::le16(p);
    rec.source = wire::le16(p + 2);
    rec.hostByte = p[4];
    rec.seq = p[5];
    rec.type = p[6];
    rec.port = p[7];
    rec.reserved = p[8];
    rec.command = p[9];
    rec.payload.assign(packet.begin() + wire::kHeaderSize, packet.end() - 1);
    // The check byte is the XOR of every byte before it.
    rec.checksumOk = wire::xorOf(p, packet.size() - 1) == packet.back();
    if (!rec.checksumOk) {
        // A device drops a packet whose check byte is wrong; the host then
        // sees a time-out, which is how a wrong check byte should surface.
        rec.note = "bad check byte";
        return finish(plan);
    }
    rec.unit = resolveUnit(rec.destination, rec.type, rec.port);
    if (rec.unit == UnitNone) {
        rec.note = "no unit at this address";
        return finish(plan);
    }
    rec.accepted = true;

    // Faults are taken only for accepted frames, so a rejected frame uses up no skip or count.
    const std::vector<Fault> faults = takeFaults(false, rec.command, rec.unit);
    for (const Fault &f : faults)
        rec.note += std::string(rec.note.empty() ? "" : " ") + faultName(f.kind);
    // Under Silence or DropConnection the handler never runs, so its side effects do not happen
    // either.
    for (const Fault &f : faults)
        if (f.kind == Fault::Silence || f.kind == Fault::DropConnection)
            return finish(planFor({}, faults));

    Reply reply;
    auto handler = m_handlers.find(rec.command);
    if (handler == m_handlers.end()) {
        reply = Reply::failed(m_unknownCommandStatus);
    } else {
        try {
            reply = handler->second(*this, rec);
        } catch (const std::exception &e) {
            reply = Reply::failed(kStatusHandlerFailed);
            rec.note += std::string(rec.note.empty() ? "" : " ") + "handler threw: " + e.what();
        } catch (...) {
            reply = Reply::failed(kStatusHandlerFailed);
            rec.note += std::string(rec.note.empty() ? "" : " ") + "handler threw";
        }
    }
    // With Reply::none nothing is sent, not even strays, although the matching faults were already
    // used up.
    if (!reply.send)
        return finish(plan);
    // Data that would not fit one packet turns into a bad-request status with no data.
    if (reply.data.size() > kMaxReplyData)
        reply = Reply::failed(kStatusBadRequest);

    // The reply comes from the address the request went to, on its port and
    // type, so the host's source and port checks hold for every addressing.
    uint16_t destination = kHostAddress;
    uint16_t source = rec.destination;
    uint8_t seq = rec.seq;
    uint8_t port = rec.port;
    uint8_t command = rec.command;
    uint8_t status = reply.status;
    std::vector<uint8_t> body = std::move(reply.data);
    int truncateTo = -1;
    bool withStart = true;
    // Defaults wrap within the byte: a sequence of 0xFF with WrongSequence goes out as 0x00.
    for (const Fault &f : faults) {
        switch (f.kind) {
        case Fault::WrongSequence: seq = f.value >= 0 ? uint8_t(f.value) : uint8_t(seq + 1); break;
        case Fault::WrongDestination: destination = f.value >= 0 ? uint16_t(f.value) : 0xF011; break;
        case Fault::WrongSource: source = f.value >= 0 ? uint16_t(f.value) : uint16_t(source + 1); break;
        case Fault::WrongPort: port = f.value >= 0 ? uint8_t(f.value) : uint8_t(port + 1); break;
        case Fault::WrongCommand: command = f.value >= 0 ? uint8_t(f.value) : uint8_t(command + 1); break;
        case Fault::Status: status = f.value >= 0 ? uint8_t(f.value) : 1; break;
        case Fault::ShortBody:
            // A ShortBody value larger than the body keeps the body whole.
            body.resize(f.value >= 0 ? std::min(body.size(), size_t(f.value)) : (body.empty() ? 0 : body.size() - 1));
            break;
        case Fault::TruncatePacket: truncateTo = f.value >= 0 ? f.value : 10; break;
        case Fault::NoLeadingStart: withStart = false; break;
        default: break;
        }
    }

    // Reply layout: destination, source, 0x10, sequence, type, port, 0, command, status, data,
    // then the XOR check byte over all of them.
    std::vector<uint8_t> out;
    out.reserve(wire::kHeaderSize + 2 + body.size());
    wire::putLe16(out, destination);
    wire::putLe16(out, source);
    out.push_back(0x10);
    out.push_back(seq);
    out.push_back(rec.type);
    out.push_back(port);
    out.push_back(0);
    out.push_back(command);
    out.push_back(status);
    out.insert(out.end(), body.begin(), body.end());
    out.push_back(wire::xorOf(out.data(), out.size()));
    // Truncation comes after the check byte is computed, so a cut packet loses its tail check
    // byte; a length at or above the packet size changes nothing.
    if (truncateTo >= 0 && size_t(truncateTo) < out.size())
        out.resize(size_t(truncateTo));

    // With `withStart` false, wire::frame leaves out the leading start bytes, as NoLeadingStart
    // describes.
    return finish(planFor(wire::frame(out, withStart), faults));
}

ReplyPlan Device::handleText(int linkId, const std::string &link, const uint8_t *data, size_t size,
                             const Sender &sender)
{
    auto guard = lock();
    TextRecord rec;
    rec.index = m_nextIndex++;
    rec.linkId = linkId;
    rec.link = link;
    rec.sender = sender;
    rec.data.assign(data, data + size);

    ReplyPlan plan;
    // Command -1 and UnitNone are passed here, so a text fault given a command or unit filter
    // never matches.
    const std::vector<Fault> faults = takeFaults(true, -1, UnitNone);
    bool silent = false;
    for (const Fault &f : faults)
        silent = silent || f.kind == Fault::Silence || f.kind == Fault::DropConnection;
    // A throwing text handler gives no answer, like one returning nothing. Without a handler and
    // without silence the plan stays empty.
    if (!silent && m_textHandler) {
        std::optional<std::vector<uint8_t>> answer;
        try {
            answer = m_textHandler(*this, rec);
        } catch (...) {
            answer.reset();
        }
        if (answer)
            plan = planFor(std::move(*answer), faults);
    } else if (silent) {
        plan = planFor({}, faults);
    }
    rec.answered = plan.answers();
    rec.replyBytes = joined(plan);
    plan.record = rec.index;
    // The plan carries the record index and the text flag, so a later noteUnsent can find this
    // entry among the text records.
    plan.text = true;
    m_textRequests.push(std::move(rec));
    if (m_textObserver)
        m_textObserver(m_textRequests.newest());
    m_logChanged.notify_all();
    return plan;
}

// Fixture loading lives in Fixture.cpp.
} // namespace emu
