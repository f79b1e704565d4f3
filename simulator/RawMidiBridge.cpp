/*
 * Runs one bridge thread whose run() loop, on each pass, checks whether the keyboard's input port
 * has changed and mirrors that onto the USB gadget, reopens a cable that vanished from outside,
 * and reads the cable for up to pollMs. The parser cuts the bytes read into messages, and its
 * callback logs each one and sends it to the keyboard's output port. What the keyboard sends
 * arrives on its own thread through handleIncomingPortMessage and is written to the cable under
 * cableMutex. Only the bridge thread replaces or closes the cable, so it reads the cable without
 * holding the lock, while the keyboard's thread writes under it.
 */
#include "simulator/RawMidiBridge.h"

namespace
{
    constexpr int pollMs = 5;                 // how soon a change of the keyboard's ports is seen
    constexpr int cableOpenWaitMs = 3000;     // the gadget's raw MIDI device comes a little after the plug
    constexpr int writeWaitMs = 1000;
    constexpr double lateReadMs = 10.0;       // later than this, a keyboard reading at read time would have lost frames
    const juce::String portNumberSuffix (" MIDI 1");

    // Seconds since the steady clock's epoch, as a double; this becomes the time stamp of every
    // message parsed from the chunk.
    double stampOf (RawMidiPort::Clock::time_point arrival)
    {
        return std::chrono::duration<double> (arrival.time_since_epoch()).count();
    }
}

RawMidiBridge::RawMidiBridge (VirtualMidiPortSystem& p, SimulatedKeyboard& k, UsbGadget& g, juce::String device,
                              FrameLog& l)
    : ports (p), keyboard (k), gadget (g), rawMidiDevice (std::move (device)), log (l),
      parser ([this] (const juce::MidiMessage& message) { deliverToKeyboard (message); })
{
    // Called before any message is parsed, so every message the parser hands over already carries
    // the crossing time from stampOf.
    keyboard.takeArrivalFromTimeStamps();
}

RawMidiBridge::~RawMidiBridge()
{
    stop();
}

juce::String RawMidiBridge::productFor (const juce::String& portName)
{
    // Example: "Vantor 49 MIDI 1" loses its 7-character suffix and gives "Vantor 49"; a name
    // without the suffix is returned unchanged.
    return portName.endsWith (portNumberSuffix) ? portName.dropLastCharacters (portNumberSuffix.length()) : portName;
}

void RawMidiBridge::start()
{
    stopping = false;
    // stop() must have joined any earlier thread first, because assigning over a joinable
    // std::thread terminates the program.
    thread = std::thread ([this] { run(); });
}

void RawMidiBridge::stop()
{
    stopping = true;

    // The thread is joined before the cable and ports are closed, so it is no longer reading from
    // them or replacing them.
    if (thread.joinable())
        thread.join();

    closeCable();
    fromKeyboard.reset();
    toKeyboard.reset();

    if (chunksRead > 0)
        log.note ("read " + juce::String ((int) chunksRead) + " stamped chunks, " + juce::String ((int) chunksReadLate)
                  + " of them more than " + juce::String (lateReadMs, 0) + " ms after they arrived, the latest "
                  + juce::String (latestReadMs, 1) + " ms");

    // Only the two counts are cleared here; latestReadMs carries over to a later run.
    chunksRead = chunksReadLate = 0;
}

bool RawMidiBridge::isMirrored() const   { return mirroredNow; }

void RawMidiBridge::run()
{
    while (! stopping)
    {
        const auto now = keyboardPortsNow();
        // True on the first pass regardless, when the ports appear or vanish, or when the
        // identifier differs even though the name is the same (the port was removed and added
        // again).
        const bool changed = firstLook || now.has_value() != mirrored.has_value()
                             || (now.has_value() && now->identifier != mirrored->identifier);

        if (changed)
            mirror (now);

        // pumpFromCable sets this when the raw device reports that it is gone, and the reopen is
        // retried on every pass until the gadget is back.
        if (cableWentUnasked)
            reopenCableAfterOutsideReplug();

        // Blocks for up to pollMs in the read, or sleeps pollMs when there is no cable, and this
        // is what paces the loop.
        pumpFromCable();
    }
}

std::optional<RawMidiBridge::KeyboardPorts> RawMidiBridge::keyboardPortsNow()
{
    // The keyboard is the only device on these ports.
    const auto inputs = ports.getInputDevices();

    // An empty list means the keyboard is gone; otherwise only the first input is looked at.
    if (inputs.isEmpty())
        return std::nullopt;

    return KeyboardPorts { inputs.getFirst().name, inputs.getFirst().identifier };
}

void RawMidiBridge::mirror (const std::optional<KeyboardPorts>& now)
{
    // Cleared for the whole change, so isMirrored reports false until the gadget, ports and cable
    // match the new state.
    mirroredNow = false;

    if (now.has_value())
        adoptOrReplug (*now);
    else
    {
        closeCable();

        // A failed pull is only logged, and the mirroring still completes.
        if (const auto pulled = gadget.pullOut(); pulled.failed())
            log.note ("could not pull the gadget out: " + pulled.getErrorMessage());

        log.note ("pulled out");
    }

    firstLook = false;
    mirrored = now;
    mirroredNow = true;
}

void RawMidiBridge::adoptOrReplug (const KeyboardPorts& now)
{
    const auto product = productFor (now.name);

    // At the start the gadget may already be in as this keyboard: then it stays in.
    if (! (firstLook && gadget.isPluggedIn() && gadget.getProduct() == product))
    {
        // In every other case the gadget is pulled out and plugged in again, even when it is
        // already in, so the host enumerates it afresh under this product.
        closeCable();

        if (const auto pulled = gadget.pullOut(); pulled.failed())
            log.note ("could not pull the gadget out: " + pulled.getErrorMessage());

        if (const auto plugged = gadget.plugIn (product); plugged.failed())
            log.note ("could not plug the gadget in as " + product + ": " + plugged.getErrorMessage());
    }
    else if (const auto hidden = gadget.hideDeviceSideFromSequencer(); hidden.failed())
    {
        log.note (hidden.getErrorMessage());
    }

    // Reached after either branch, so the ports and cable are opened even when a gadget step
    // failed.
    openKeyboardPorts (now);
    openCable();
    log.note ("plugged in as " + product);
}

void RawMidiBridge::openKeyboardPorts (const KeyboardPorts& now)
{
    // The new input starts before the old one goes, so the ports' input thread never stops.
    auto newInput = ports.openInput (ports.inputIdentifierOf (now.name), *this);

    // A null input (not listed, or held elsewhere) leaves the previous input in place.
    if (newInput != nullptr)
    {
        newInput->start();
        fromKeyboard = std::move (newInput);
    }

    // Always replaced; when the new output is null, deliverToKeyboard drops messages.
    toKeyboard = ports.openOutput (ports.outputIdentifierOf (now.name));
}

void RawMidiBridge::openCable()
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) cableOpenWaitMs;
    juce::String problem;
    std::unique_ptr<RawMidiPort> opened;

    // Retries every 10 ms until the device opens, stop is asked, or cableOpenWaitMs (3 s) has
    // passed.
    while ((opened = RawMidiPort::open (rawMidiDevice, problem)) == nullptr && ! stopping
           && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    if (opened == nullptr)
        log.note ("no cable: " + problem);
    else
        overrunsSeen = opened->getOverrunCount();

    // A fresh parser, so bytes of a partial message from the old cable are never joined to the new
    // one.
    parser.reset();
    cableWentUnasked = false;
    // Only the hand-over is locked, so the keyboard's thread sees either no cable or a fully
    // opened one.
    const std::lock_guard<std::mutex> lock (cableMutex);
    cable = std::move (opened);
}

void RawMidiBridge::closeCable()
{
    std::unique_ptr<RawMidiPort> old;
    {
        const std::lock_guard<std::mutex> lock (cableMutex);
        old = std::move (cable);
    }
    old.reset();   // outside the lock: a write in flight on the keyboard's thread is never waited for with it held
    parser.reset();
}

void RawMidiBridge::pumpFromCable()
{
    RawMidiPort* port = nullptr;
    {
        const std::lock_guard<std::mutex> lock (cableMutex);
        port = cable.get();   // only this thread replaces or closes it
    }

    if (port == nullptr)
    {
        // Sleeps when there is no cable, so the loop does not spin.
        std::this_thread::sleep_for (std::chrono::milliseconds (pollMs));
        return;
    }

    std::vector<RawMidiPort::Chunk> chunks;
    const auto status = port->read (chunks, pollMs);

    for (const auto& chunk : chunks)
    {
        // Measured before parsing, so the lateness reflects the moment the bytes were read.
        noteReadLateness (chunk.arrival);
        parser.push (chunk.bytes.data(), chunk.bytes.size(), stampOf (chunk.arrival));
    }

    // Chunks read before the device went are still parsed above; then the cable is dropped, and
    // run() tries to reopen it.
    if (status == RawMidiPort::ReadStatus::gone)
    {
        log.note ("the cable was pulled out from outside");
        closeCable();
        cableWentUnasked = true;
        return;
    }

    // The port's overrun count is cumulative. Example: with 10 seen and 14 now, the log reports 4
    // bytes lost.
    if (const auto overruns = port->getOverrunCount(); overruns != overrunsSeen)
    {
        log.note ("the raw MIDI buffer overflowed: " + juce::String ((int) (overruns - overrunsSeen)) + " bytes lost");
        overrunsSeen = overruns;
    }
}

void RawMidiBridge::noteReadLateness (RawMidiPort::Clock::time_point arrival)
{
    // Example: a chunk that arrived 12.5 ms ago counts as late (over 10 ms) and raises
    // latestReadMs to 12.5 if it was lower.
    const auto lateMs = std::chrono::duration<double, std::milli> (RawMidiPort::Clock::now() - arrival).count();
    ++chunksRead;
    chunksReadLate += lateMs > lateReadMs ? 1 : 0;
    latestReadMs = std::max (latestReadMs, lateMs);
}

void RawMidiBridge::reopenCableAfterOutsideReplug()
{
    // Returns at once; run() calls it again on the next pass.
    if (! gadget.isPluggedIn())
        return;

    if (const auto hidden = gadget.hideDeviceSideFromSequencer(); hidden.failed())
        return;   // not back yet

    openCable();
    log.note ("plugged in again from outside as " + gadget.getProduct());
}

void RawMidiBridge::deliverToKeyboard (const juce::MidiMessage& message)
{
    // Logged before it is handed over, so the lost-frame note below follows the frame it refers
    // to.
    log.frame (message);

    if (toKeyboard != nullptr)
        toKeyboard->sendMessageNow (message);

    // The keyboard takes a frame in (or loses it) while it is handed over.
    if (const auto lost = keyboard.getLostFrameCount(); lost != lostFramesSeen)
    {
        log.note ("the keyboard's receive buffer was full: the frame above was lost");
        lostFramesSeen = lost;
    }
}

void RawMidiBridge::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    // Sent down the same path as port messages.
    handleIncomingPortMessage ({}, message);
}

void RawMidiBridge::handleIncomingPortMessage (const juce::String&, const juce::MidiMessage& message)
{
    // Held through the write, so closeCable cannot take the port away mid-write; each write waits
    // at most writeWaitMs (1 s).
    const std::lock_guard<std::mutex> lock (cableMutex);

    if (cable == nullptr)
        return;

    if (! cable->write (message.getRawData(), (size_t) message.getRawDataSize(), writeWaitMs))
        log.note ("could not send " + FrameLog::hexOf (message) + " to the host");
    else if (sentLog != nullptr)
        sentLog->frame (message);
}
