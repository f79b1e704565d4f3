/*
 * Keeps a keyboard's settings model and its link to the keyboard, and turns the keyboard's
 * incoming MIDI into listener events. A search opens every input, then probes the listed outputs
 * one per timer tick with an identity request, over two passes; an identity reply taken while
 * answers are awaited links the keyboard through the input it came on and an output paired with
 * it. Once linked, that input's messages feed the model, or registered answer captures, and the
 * listeners. linkLock guards link, search and listener state, modelLock the model, and ports are
 * opened and deleted only outside linkLock.
 */
#include "device/LumManager49.h"

#include "device/DeviceFrames.h"
#include "device/KeyboardProbe.h"
#include "device/FramePacing.h"
#include "device/LumMidiMessage49.h"

namespace
{
    // A search's timer period: each accepted tick moves the probe on to the next output.
    constexpr int scanPeriodMs = 2000;
    // Added to the clock when a search starts, so ticks come no sooner than 500 + 200 ms after the
    // first probe.
    constexpr int firstTickDelayMs = 500;
    // Ticks within 200 ms of the last accepted one are dropped by timerCallback.
    constexpr int tickDebounceMs = 200;

    /** Data byte i of a short message, 0 when the message is shorter. */
    int dataByte (const juce::MidiMessage& message, int index)
    {
        // Index 0 is the status byte, so index 1 is the first data byte; a two-byte message
        // answers 0 for index 2.
        return index < message.getRawDataSize() ? (int) message.getRawData()[index] : 0;
    }

    /** The live-control events that have an event code of their own. */
    int eventForControlItem (ItemId item)
    {
        // Items outside these five cases all report ControlMoved, with their item id as the first
        // argument.
        switch (item)
        {
            case 64: return ManagerEvent::ModulationWheel;
            case 80: return ManagerEvent::SustainPedal;
            case 81: return ManagerEvent::ExpressionPedal;
            case 82: return ManagerEvent::BreathControl;
            case 83: return ManagerEvent::AuxPedal;
            default: return ManagerEvent::ControlMoved;
        }
    }

    /** Calls each listener of a list guarded by `lock`, copied out of it first: no listener
        is called under the lock. A flood of controller messages comes here thousands of
        times a second, so the usual one or two are copied without allocating. */
    template <typename Listener, typename Call>
    void callCopiedOut (const std::vector<Listener*>& list, juce::CriticalSection& lock, Call&& call)
    {
        // The count is read under the lock together with the copy, so the walk below matches what
        // was copied even if the list changes meanwhile; more than four listeners are copied into
        // a vector instead.
        constexpr size_t onTheStack = 4;
        std::array<Listener*, onTheStack> few {};
        std::vector<Listener*> many;
        size_t count = 0;
        {
            const juce::ScopedLock sl (lock);
            count = list.size();

            if (count <= onTheStack)
                std::copy (list.begin(), list.end(), few.begin());
            else
                many = list;
        }

        // Both branches point at a buffer holding exactly count listeners in list order.
        auto* const receivers = count <= onTheStack ? few.data() : many.data();

        for (size_t i = 0; i < count; ++i)
            call (receivers[i]);
    }

    // Any note other than these three answers -1, which dispatchNoteOn ignores, so the zone of the
    // last recognized note stays.
    int aftertouchZoneForNote (int note)
    {
        switch (note)
        {
            case 36: return 0x80;
            case 68: return 0x81;
            case 84: return 0x82;
            default: return -1;
        }
    }
}

// The clock defaults to JUCE's millisecond counter; setMillisecondClock can replace it, for
// instance for a test that controls time.
LumManager49::LumManager49 (MidiPortSystem& portSystem)
    : knownItemIds (knownItemIdsFromCatalogue()),
      ports (portSystem),
      millisecondClock ([] { return juce::Time::getMillisecondCounter(); })
{
    // Item parameters start at the catalogue defaults, and globals and curves at zero, until
    // answers or setModel replace them.
    resetItemDefaults();
    globals.fill (0);
    curves.fill (0);
}

LumManager49::~LumManager49()
{
    // The inputs go first, so that nothing arriving now finds a half-destroyed manager.
    inputs.deleteAll();
    // The timer stops before the probe output closes, so no tick opens a new probe once teardown
    // has begun.
    stopTimer();
    closeProbeOutput();
    releaseDeviceOutput();
}

//==============================================================================
// The model.

void LumManager49::resetItemDefaults()
{
    const juce::ScopedLock sl (modelLock);
    // Clears the firmware revision too, under the same lock, so getFirmwareRevision never sees new
    // defaults with an old revision.
    applyCatalogueDefaults (itemParams);
    firmwareRevision.fill (0);
}

void LumManager49::rebuildNumberToItem()
{
    const juce::ScopedLock sl (modelLock);
    // Rebuilt in full from the Number parameter: a number no item has any more leaves no stale
    // entry.
    numberToItem.clear();

    // Ascending ItemIds: when items share a number the highest ItemId wins.
    for (const auto& [item, number] : itemParams[ItemParam::Number])
        numberToItem[number] = item;
}

std::array<juce::uint8, 4> LumManager49::getFirmwareRevision() const
{
    const juce::ScopedLock sl (modelLock);
    return firmwareRevision;
}

SettingsModel LumManager49::getModel() const
{
    const juce::ScopedLock sl (modelLock);
    // A copy taken under modelLock, so callers read a consistent model without holding the lock.
    SettingsModel model;
    model.itemParams = itemParams;
    model.globals = globals;
    model.curves = curves;
    model.unknown = unknownValues;
    return model;
}

void LumManager49::setModel (const SettingsModel& model)
{
    const juce::ScopedLock sl (modelLock);
    // Replaces the manager's own model only; answer captures registered at the time are not
    // touched.
    itemParams = model.itemParams;
    globals = model.globals;
    curves = model.curves;
    unknownValues = model.unknown;
}

std::optional<int> LumManager49::getValue (const ModelField& field) const
{
    return valueOf (getModel(), field);
}

void LumManager49::setValue (const ModelField& field, std::optional<int> value, bool known)
{
    // Held across the read, change and write, so an answer stored by the input thread cannot land
    // in between and be overwritten; getModel and setModel take this same lock again, which JUCE's
    // CriticalSection allows on one thread.
    const juce::ScopedLock sl (modelLock);
    auto model = getModel();
    ::setValue (model, field, value);

    // Only the unknown flag is added here; a known value leaves the unknown set as ::setValue left
    // it.
    if (! known)
        model.unknown.insert (field);

    setModel (model);
}

//==============================================================================
// Sending.

SendAllPlan LumManager49::planSendAll() const
{
    return ::planSendAll (getModel());
}

SendAllReport LumManager49::sendAllToKeyboard (const SendProgress& progress)
{
    return sendModel (getModel(), progress);
}

SendAllReport LumManager49::sendModel (const SettingsModel& model, const SendProgress& progress)
{
    // The report starts with the planned frame count and what the plan left out, whether or not
    // anything is sent.
    const auto plan = ::planSendAll (model);
    SendAllReport report;
    report.framesPlanned = (int) plan.frames.size();
    report.leftOut = plan.leftOut;

    const auto output = currentDeviceOutput();

    // With no device output nothing is sent and framesSent stays 0.
    if (output == nullptr)
    {
        report.noKeyboardOutput = true;
        return report;
    }

    // A port whose device has gone takes frames without a word; looking at the port
    // list every so often (about every 50 ms) finds out. Frames handed over since the last
    // look that still found it may never have crossed the cable: they do not count as sent.
    constexpr int framesBetweenPresenceChecks = 25;
    int framesSentWhilePresent = 0;

    for (const auto& frame : plan.frames)
    {
        // Checks before frames 0, 25, 50 and so on. With 60 planned frames and the keyboard
        // unplugged after frame 30, the look at 25 still succeeds, the look at 50 fails, and the
        // report says 25 frames were sent.
        if (report.framesSent % framesBetweenPresenceChecks == 0)
        {
            if (! keyboardOutputIsListed())
            {
                report.framesSent = framesSentWhilePresent;
                return report;
            }

            framesSentWhilePresent = report.framesSent;
        }

        output->sendMessageNow (frame);
        pauseAfterFrame();
        ++report.framesSent;

        // A progress callback answering false stops the send; framesSent then counts every frame
        // handed over, checked or not.
        if (progress && ! progress (report.framesSent, report.framesPlanned))
        {
            report.stopped = true;
            return report;
        }
    }

    // A last look after the final frame decides completion; if the port has gone, frames after the
    // previous look are discounted as above.
    report.completed = keyboardOutputIsListed();

    if (! report.completed)
        report.framesSent = framesSentWhilePresent;

    return report;
}

bool LumManager49::keyboardOutputIsListed()
{
    // Compared by name only, so another device listed under the same name counts as present.
    return ports.getOutputNames().contains (getOutputPortName());
}

bool LumManager49::sendToKeyboard (const juce::MidiMessage& message)
{
    // A copy of the shared pointer keeps the port alive for this send even if the link releases it
    // on another thread meanwhile.
    const auto output = currentDeviceOutput();

    if (output == nullptr)
        return false;

    output->sendMessageNow (message);
    // Every frame is followed by the frame pause, whether sent singly here or by sendModel.
    pauseAfterFrame();
    return true;
}

namespace
{
    bool sendIfBuilt (LumManager49& manager, const std::optional<juce::MidiMessage>& frame)
    {
        // A builder that answers no frame sends nothing, and the request answers false as if no
        // keyboard were there.
        return frame.has_value() && manager.sendToKeyboard (*frame);
    }
}

bool LumManager49::requestItemNumbers()          { return sendIfBuilt (*this, buildRequestItemNumbers (0)); }
bool LumManager49::requestItemParam (int param)  { return sendIfBuilt (*this, buildRequestItemParam (param)); }
bool LumManager49::requestMidiChannel()          { return sendToKeyboard (buildRequestMidiChannel()); }
bool LumManager49::requestKnobMode()             { return sendToKeyboard (buildRequestKnobMode()); }
bool LumManager49::requestOctaveShift()          { return sendToKeyboard (buildRequestOctaveShift()); }
bool LumManager49::requestGlobal (int index)     { return sendIfBuilt (*this, buildRequestGlobal (index)); }
bool LumManager49::requestCurve (int index)      { return sendIfBuilt (*this, buildRequestCurve (index)); }
bool LumManager49::resetItemValue (ItemId item)  { return sendIfBuilt (*this, buildSetItemValue (item, 0)); }

//==============================================================================
// The search.

void LumManager49::startScan()
{
    // Searches every output listed now; only this startup search reports failure to listeners.
    startSearch (ports.getOutputNames(), true);
}

void LumManager49::searchAgain (const juce::StringArray& outputNames)
{
    // The scan is stopped first because startSearch does nothing while the timer runs; an empty
    // list means every listed output.
    stopScan();
    dropLink();
    startSearch (outputNames.isEmpty() ? ports.getOutputNames() : outputNames, false);
}

void LumManager49::startSearch (const juce::StringArray& outputNames, bool reportFailure)
{
    // A search already under way is left as it is, and its outputs are not replaced.
    if (isTimerRunning())
        return;

    // The outputs as they are now, by their identifiers: one that goes away meanwhile opens
    // nothing, and a device plugged in under its name is not taken for it.
    juce::Array<juce::MidiDeviceInfo> devices;

    // Every device carrying a listed name is kept, so two devices of one name are both probed.
    for (const auto& device : ports.getOutputDevices())
        if (outputNames.contains (device.name))
            devices.add (device);

    {
        const juce::ScopedLock sl (linkLock);
        searchedOutputs = devices;
        outputCount = devices.size();
        connected = false;
        probeIndex = 0;
        // Each output is probed twice: with three outputs, the probes go to outputs 0, 1, 2, 0, 1,
        // 2.
        passesLeft = 2;
        inputsNotOpened.clear();
        // searching is false when no output matched, so no reply can link the keyboard through
        // this search.
        searching = outputCount > 0;
        reportSearchFailure = reportFailure;
    }

    // With nothing to probe the search ends here: no timer starts, and SearchFailed is not sent
    // even for a startup search.
    if (devices.isEmpty())
        return;

    // The first output is probed at once; the timer probes the rest.
    probeOutput (devices[0]);

    {
        const juce::ScopedLock sl (linkLock);
        // Pushed ahead of now: started at t = 1000, lastTickMs is 1500, so a tick at 1600 gives
        // 100 and is dropped, while the tick at 3000 gives 1500 and is taken.
        lastTickMs = now() + (juce::uint32) firstTickDelayMs;
    }

    startTimer (scanPeriodMs);
}

void LumManager49::timerCallback()
{
    enum class Step { probe, end };
    auto step = Step::end;
    juce::MidiDeviceInfo outputToProbe;
    juce::String keyboardInput;
    bool found = false, report = false;

    {
        const juce::ScopedLock sl (linkLock);
        const auto t = now();

        // The signed difference also drops ticks while lastTickMs is still in the future: at t =
        // 1200 it is -300, not a huge unsigned number.
        if ((juce::int32) (t - lastTickMs) <= tickDebounceMs)
            return;

        lastTickMs = t;
        found = connected;

        // With three outputs: ticks raise probeIndex to 1 and 2, then 3 reaches the count,
        // passesLeft falls to 1 and the index restarts at 0; after outputs 1 and 2 again,
        // passesLeft falls to 0 and the search ends. Once connected, the increment is skipped and
        // the search ends on the next tick.
        if (! found && ++probeIndex < outputCount)
        {
            step = Step::probe;
        }
        else if (--passesLeft > 0 && ! found)
        {
            step = Step::probe;
            probeIndex = 0;
        }

        if (step == Step::probe)
        {
            outputToProbe = searchedOutputs[probeIndex];
        }
        else
        {
            // Decided under the lock: an identity reply from now on is not taken, so
            // the search cannot end as failed while a keyboard is being connected.
            searching = false;
            // Read under the same lock as the decision, so the kept input is the one the link was
            // made through.
            keyboardInput = inputPortName;
            report = reportSearchFailure;
        }
    }

    if (step == Step::probe)
    {
        probeOutput (outputToProbe);
        return;
    }

    // Stopped before any port work, so no further tick can probe while inputs are being closed.
    stopTimer();
    closeProbeOutput();

    if (found)
    {
        closeInputsExcept (keyboardInput);   // the keyboard's input stays open for its answers
        return;
    }

    // No keyboard answered: every input opened for the search is closed, and only a startup search
    // tells the listeners it failed.
    closeInputs();

    if (report)
        notifyListeners (ManagerEvent::SearchFailed, 0, 0);
}

void LumManager49::stopScan()
{
    stopTimer();
    // The answer window is cancelled with the scan, before the probe output closes.
    answerWindow.cancel();
    closeProbeOutput();

    const juce::ScopedLock sl (linkLock);
    searching = false;
}

bool LumManager49::isSearching() const
{
    const juce::ScopedLock sl (linkLock);
    return searching;
}

bool LumManager49::isStartupSearchRunning() const
{
    const juce::ScopedLock sl (linkLock);
    // True only for a search started by startScan, since searchAgain passes false.
    return searching && reportSearchFailure;
}

bool LumManager49::isLinkBorrowed()
{
    // The link counts as borrowed while a forward callback is set.
    return forwardReceiver.isSet();
}

void LumManager49::probeOutput (const juce::MidiDeviceInfo& device)
{
    // The previous probe is closed before the next output opens, so one probe is open at a time.
    closeProbeOutput();

    {
        const juce::ScopedLock sl (linkLock);
        // Recorded before the open, so an identity reply pairs with this output; it is recorded
        // even when the open then fails.
        probedOutputName = device.name;
    }

    // Opened by identifier, so a device plugged in meanwhile under the same name is not opened
    // instead.
    auto output = ports.openOutput (device.identifier);

    if (output == nullptr)
        return;   // gone, or cannot be opened: skipped until the next tick

    // Inputs are opened and listening is set before the request goes out, so a fast reply already
    // finds them open and is taken.
    listenForAnswers();
    output->sendMessageNow (buildIdentityRequest());

    // Any probe swapped out here is destroyed when this function returns, after linkLock is
    // released.
    std::unique_ptr<MidiOutputPort> previous;
    {
        const juce::ScopedLock sl (linkLock);
        previous = std::exchange (probe, std::move (output));
    }

    pauseAfterIdentityRequest();
}

void LumManager49::listenForAnswers()
{
    // Inputs are opened only when none are open, so later probes of one search reuse them and add
    // no new failures; after endAnswerWindow closes them, the next probe reopens them.
    const auto notOpened = inputs.countOpen() == 0 ? inputs.openAll (ports, *this) : juce::StringArray();

    {
        const juce::ScopedLock sl (linkLock);
        listening = true;
        // mergeArray adds only names not yet listed, so an input failing on several probes is
        // named once.
        inputsNotOpened.mergeArray (notOpened);
    }

    answerWindow.open (KeyboardProbe::answerWaitMs);
}

void LumManager49::endAnswerWindow()
{
    {
        // Decided under the lock: a reply from now on is not taken, so a keyboard is
        // never linked through an input that is being closed.
        const juce::ScopedLock sl (linkLock);

        // Once a keyboard is linked or the search has ended, the inputs are left for the search
        // tick or the link to handle.
        if (connected || ! searching)
            return;

        listening = false;
    }

    closeInputs();
}

void LumManager49::closeProbeOutput()
{
    // Moved out under linkLock; the port is deleted when this function returns, after the lock is
    // released.
    std::unique_ptr<MidiOutputPort> closing;
    {
        const juce::ScopedLock sl (linkLock);
        closing = std::move (probe);
    }
}

juce::uint32 LumManager49::now() const
{
    // Called under linkLock in timerCallback, which is why setMillisecondClock replaces the clock
    // under the same lock.
    return millisecondClock();
}

void LumManager49::setMillisecondClock (std::function<juce::uint32()> clock)
{
    const juce::ScopedLock sl (linkLock);
    millisecondClock = std::move (clock);
}

//==============================================================================
// The link. No port is opened or deleted while linkLock is held: JUCE takes its
// own callback lock there, which its MIDI thread holds while it calls us.

bool LumManager49::isConnected() const
{
    const juce::ScopedLock sl (linkLock);
    return connected;
}

void LumManager49::dropLink()
{
    {
        const juce::ScopedLock sl (linkLock);
        // Cleared first, so from now on receive treats messages as unlinked before the ports go;
        // the port names stay recorded.
        connected = false;
    }

    releaseDeviceOutput();
    closeInputs();
}

bool LumManager49::connectDirectly (const juce::String& inputName, const juce::String& outputName)
{
    stopScan();
    dropLink();

    // An unlisted input name gives an empty identifier and fails before any port is opened.
    const auto inputIdentifier = ports.inputIdentifierOf (inputName);

    if (inputIdentifier.isEmpty() || ! ports.getOutputNames().contains (outputName))
        return false;

    // Only the named input is opened; when it fails, the link stays dropped and nothing else is
    // opened.
    if (! inputs.openOne (ports, inputIdentifier, *this))
        return false;

    {
        const juce::ScopedLock sl (linkLock);
        connected = true;
        inputPortName = inputName;
        outputPortName = outputName;
    }

    openDeviceOutput (outputName);
    // When the output cannot be opened this answers false, yet connected stays true with the input
    // open.
    return hasDeviceOutput();
}

bool LumManager49::linkToKeyboard (const FoundKeyboard& keyboard)
{
    if (! connectDirectly (keyboard.inputName, keyboard.outputName))
        return false;

    // The firmware revision is stored only after the link succeeds.
    const juce::ScopedLock sl (modelLock);
    firmwareRevision = keyboard.revision;
    return true;
}

void LumManager49::openInputs()
{
    // The names of inputs that could not be opened are discarded here.
    inputs.openAll (ports, *this);
}

juce::StringArray LumManager49::getInputsNotOpenedInSearch() const
{
    const juce::ScopedLock sl (linkLock);
    return inputsNotOpened;
}

void LumManager49::closeInputs()
{
    inputs.closeAll();
}

void LumManager49::closeInputsExcept (const juce::String& keptInputName)
{
    inputs.closeAllExcept (keptInputName);
}

bool LumManager49::connectPorts (const juce::String& inputName, const juce::String& outputName)
{
    {
        // Both names are recorded even when the output is not listed and false is answered;
        // connected and the inputs are not touched.
        const juce::ScopedLock sl (linkLock);
        inputPortName = inputName;
        outputPortName = outputName;
    }

    if (! ports.getOutputNames().contains (outputName))
        return false;

    openDeviceOutput (outputName);
    return hasDeviceOutput();
}

void LumManager49::openDeviceOutput (const juce::String& outputName)
{
    // The old output is released before the new one opens, so the same device is never open twice
    // at once.
    releaseDeviceOutput();
    // An output that cannot be opened gives no port, which leaves hasDeviceOutput false.
    std::shared_ptr<MidiOutputPort> opened = ports.openOutput (ports.outputIdentifierOf (outputName));

    // Declared before the lock, so the replaced port is destroyed after the lock is released.
    std::shared_ptr<MidiOutputPort> previous;
    const juce::ScopedLock sl (linkLock);
    previous = std::exchange (deviceOutput, opened);
}

void LumManager49::releaseDeviceOutput()
{
    // Declared before the lock, so the port is deleted after linkLock is released, or later by a
    // sender still holding a copy.
    std::shared_ptr<MidiOutputPort> released;
    const juce::ScopedLock sl (linkLock);
    released.swap (deviceOutput);
}

std::shared_ptr<MidiOutputPort> LumManager49::currentDeviceOutput() const
{
    const juce::ScopedLock sl (linkLock);
    return deviceOutput;
}

bool LumManager49::hasDeviceOutput() const          { return currentDeviceOutput() != nullptr; }

juce::String LumManager49::getInputPortName() const
{
    const juce::ScopedLock sl (linkLock);
    return inputPortName;
}

juce::String LumManager49::getOutputPortName() const
{
    const juce::ScopedLock sl (linkLock);
    return outputPortName;
}

int LumManager49::getOpenInputCount() const
{
    return inputs.countOpen();
}

bool LumManager49::keyboardInputIsDead() const
{
    // Checked only while linked, by the input name the link was made through.
    return isConnected() && inputs.hasDeadInput (getInputPortName());
}

void LumManager49::setForwardCallback (juce::MidiInputCallback* callback)
{
    forwardReceiver.set (callback);
}

void LumManager49::addListener (LumManagerListener* listener)
{
    const juce::ScopedLock sl (linkLock);
    // Not checked for duplicates: a listener added twice is called twice per event.
    listeners.push_back (listener);
}

void LumManager49::notifyListeners (int event, int first, int second)
{
    // Listeners always receive 0 as the fourth argument.
    callCopiedOut (listeners, linkLock, [&] (LumManagerListener* l) { l->managerEvent (event, first, second, 0); });
}

//==============================================================================
// Incoming messages (MIDI input thread).

void LumManager49::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    // Messages from an input without a source get the name "unknown".
    receive (source, source != nullptr ? source->getName() : juce::String ("unknown"), message);
}

void LumManager49::handleIncomingPortMessage (const juce::String& sourceName, const juce::MidiMessage& message)
{
    // No JUCE input stands behind these messages, so the forward receiver gets a null source.
    receive (nullptr, sourceName, message);
}

void LumManager49::receive (juce::MidiInput* source, const juce::String& sourceName, const juce::MidiMessage& message)
{
    // Every message from every open input reaches the forward receiver first, linked or not,
    // identity replies included.
    forwardReceiver.deliver (source, message);

    bool isLinked = false;
    juce::String keyboardInput;
    {
        const juce::ScopedLock sl (linkLock);
        isLinked = connected;
        keyboardInput = inputPortName;
    }

    if (! isLinked)
    {
        // While unlinked, identity replies are the only messages considered; identify decides
        // whether the search is waiting for one.
        if (isIdentityReply (message))
            identify (sourceName, message, false);

        return;
    }

    // Once linked, messages from any other input are ignored.
    if (sourceName != keyboardInput)
        return;

    if (message.isSysEx() && ! isOwnSysEx (message))
    {
        // A foreign SysEx is used only when it is an identity reply, which relinks through the
        // same input and may pair a different output.
        if (isIdentityReply (message))
            identify (sourceName, message, true);

        return;
    }

    dispatch (message);
}

juce::String LumManager49::outputPairedWith (const juce::String& inputName, const juce::String& probedName)
{
    // A late reply must not pair the keyboard's input with whatever output is probed by
    // then: an output named exactly as the input is the keyboard's own.
    const auto outputs = ports.getOutputNames();
    // Input "X" with an output also named "X" listed pairs with "X"; otherwise with the output
    // named by the caller.
    return outputs.contains (inputName) ? inputName : probedName;
}

void LumManager49::storeRevision (const juce::MidiMessage& identityReply)
{
    // A reply that yields no revision leaves the stored revision as it was.
    if (const auto revision = identityRevision (identityReply))
    {
        const juce::ScopedLock sl (modelLock);
        firmwareRevision = *revision;
    }
}

void LumManager49::identify (const juce::String& sourceName, const juce::MidiMessage& message, bool again)
{
    juce::String probedName;
    {
        // Claimed before anything else: a search tick from now on ends the search with
        // the keyboard, and closes every input but this one.
        const juce::ScopedLock sl (linkLock);

        // A first reply is taken only while a search waits for answers and nothing is linked yet,
        // so of several replies the first one wins.
        if (! again && (connected || ! searching || ! listening))
            return;

        connected = true;
        inputPortName = sourceName;

        // Again, from the keyboard already linked: its output stays, unless its input's
        // name says otherwise.
        probedName = again && outputPortName.isNotEmpty() ? outputPortName : probedOutputName;
    }

    const auto outputName = outputPairedWith (sourceName, probedName);

    {
        const juce::ScopedLock sl (linkLock);
        // Set after pairing, outside the lock, since outputPairedWith reads the port list.
        outputPortName = outputName;
    }

    storeRevision (message);
    // Opened outside linkLock, as this section requires, before listeners hear of the connection.
    openDeviceOutput (outputName);
    notifyListeners (ManagerEvent::KeyboardConnected, 0, 0);

    // A first link leaves the other inputs open until the search tick closes them; a relink closes
    // them here.
    if (again)
        closeInputsExcept (sourceName);
}

void LumManager49::addLiveListener (LiveMessageListener* listener)
{
    const juce::ScopedLock sl (linkLock);
    liveListeners.push_back (listener);
}

void LumManager49::removeLiveListener (LiveMessageListener* listener)
{
    const juce::ScopedLock sl (linkLock);
    // Removes every entry of this listener, however many times it was added.
    liveListeners.erase (std::remove (liveListeners.begin(), liveListeners.end(), listener), liveListeners.end());
}

void LumManager49::notifyLiveListeners (const juce::MidiMessage& message)
{
    callCopiedOut (liveListeners, linkLock, [&] (LiveMessageListener* l) { l->liveMessageArrived (message); });
}

void LumManager49::dispatch (const juce::MidiMessage& message)
{
    // Live listeners see every non-SysEx message before it is classified, including kinds the
    // chain below ignores.
    if (! message.isSysEx())
        notifyLiveListeners (message);

    if (message.isSysEx())
        dispatchOwnFrame (message);
    else if (message.isController())
        dispatchControlChange (message);
    else if (message.isPitchWheel())
        notifyListeners (ManagerEvent::PitchBend, pitchWheelItem, dataByte (message, 1) + 128 * dataByte (message, 2));
    else if (message.isNoteOn (false))
        dispatchNoteOn (message);
    else if (message.isChannelPressure())
        dispatchChannelPressure (message);
}

void LumManager49::dispatchOwnFrame (const juce::MidiMessage& message)
{
    const LumMidiMessage49 frame (message);
    // Both bytes are read before the kind is known; each branch below uses them in its own way.
    const auto b = frameByte9 (message);
    const auto v = frameByte10 (message);

    // Number and parameter lists are checked before the length test, since their frames carry
    // pairs rather than a single value.
    if (frame.isItemConfigResponse())
        dispatchNumbers (frame);
    else if (isItemParamResponse (message))
        dispatchParameterList (frame);
    else if (message.getRawDataSize() <= FrameLayout::valueByte + 1)
        return;   // a single-value answer cut short carries no value: it changes nothing
    else if (frame.isItemValueResponse())
    {
        // An item value above 127 is not reported.
        if (v <= 127)
            notifyListeners (ManagerEvent::ItemValue, b, v);
    }
    else if (frame.isMidiChannelResponse())
    {
        storeGlobalAnswer (b, v);
        notifyListeners (ManagerEvent::MidiChannelAnswer, v, 0);
    }
    else if (frame.isKnobModeResponse())
    {
        storeGlobalAnswer (b, v);
        notifyListeners (ManagerEvent::KnobModeAnswer, v, 0);
    }
    else if (frame.isOctaveShiftResponse())
    {
        // Decoded from seven-bit signed form, so the model and listeners get the signed shift,
        // unlike the raw values of other globals.
        const auto shift = decodeSevenBitSigned (frame.getOctaveShift());
        storeGlobalAnswer (b, shift);
        notifyListeners (ManagerEvent::OctaveShiftAnswer, shift, 0);
    }
    else if (isGlobalResponse (message))
    {
        storeGlobalAnswer (b, v);
        notifyListeners (ManagerEvent::GlobalAnswer, b, v);
    }
    else if (isCurveResponse (message))
    {
        // A curve index out of range is not stored, yet listeners are still told of the answer.
        if (juce::isPositiveAndBelow (b, curveCount))
            storeAnswer ([b, v] (AnswerTarget& target) {
                target.curves[(size_t) b] = (juce::int16) v;
                target.unknown.erase (ModelField::curve (b));
            });

        notifyListeners (ManagerEvent::CurveAnswer, b, v);
    }
}

void LumManager49::storeAnswer (const std::function<void (AnswerTarget&)>& store)
{
    const juce::ScopedLock sl (modelLock);

    // With no capture registered the answer goes into the manager's own model.
    if (answerCaptures.empty())
    {
        AnswerTarget own { itemParams, globals, curves, unknownValues };
        store (own);
        return;
    }

    // With captures registered, each capture receives the answer and the manager's own model does
    // not.
    for (auto* capture : answerCaptures)
    {
        AnswerTarget target { capture->itemParams, capture->globals, capture->curves, capture->unknown };
        store (target);
    }
}

void LumManager49::storeGlobalAnswer (int index, int value)
{
    // A global index out of range is dropped silently here, though the caller still notifies
    // listeners.
    if (juce::isPositiveAndBelow (index, globalCount))
        storeAnswer ([index, value] (AnswerTarget& target) {
            target.globals[(size_t) index] = (juce::int16) value;
            target.unknown.erase (ModelField::global (index));
        });
}

void LumManager49::addAnswerCapture (SettingsModel* capture)
{
    const juce::ScopedLock sl (modelLock);

    // A capture added twice is kept once; it is written under modelLock until removed, so it must
    // outlive its registration.
    if (std::find (answerCaptures.begin(), answerCaptures.end(), capture) == answerCaptures.end())
        answerCaptures.push_back (capture);
}

void LumManager49::removeAnswerCapture (SettingsModel* capture)
{
    const juce::ScopedLock sl (modelLock);
    answerCaptures.erase (std::remove (answerCaptures.begin(), answerCaptures.end(), capture), answerCaptures.end());
}

void LumManager49::dispatchNumbers (const LumMidiMessage49& frame)
{
    const auto pairs = frame.getItemConfigPairs();
    bool intoOwnModel = false;

    storeAnswer ([this, &pairs, &intoOwnModel] (AnswerTarget& target) {
        // Pairs are item and number; an odd trailing byte is ignored, and unknown item ids are
        // skipped.
        for (size_t i = 0; i + 1 < pairs.size(); i += 2)
            if (knownItemIds.count (pairs[i]) != 0)
            {
                target.itemParams[ItemParam::Number][pairs[i]] = pairs[i + 1];
                target.unknown.erase (ModelField::item (pairs[i], ItemParam::Number));
            }

        // Records whether the numbers landed in the own model; only then is the number-to-item map
        // rebuilt.
        intoOwnModel = &target.itemParams == &itemParams;
    });

    if (intoOwnModel)
        rebuildNumberToItem();

    // One pair reports its item and number; several report 0 and 0; an empty list reports nothing.
    if (pairs.size() == 2)
        notifyListeners (ManagerEvent::NumbersArrived, pairs[0], pairs[1]);
    else if (pairs.size() > 2)
        notifyListeners (ManagerEvent::NumbersArrived, 0, 0);
}

void LumManager49::dispatchParameterList (const LumMidiMessage49& frame)
{
    // The parameter is read from the frame's group byte and used directly as an index into
    // itemParams.
    const auto param = dataByte (frame, FrameLayout::groupByte);
    const auto pairs = frame.getItemConfigPairs();

    storeAnswer ([this, param, &pairs] (AnswerTarget& target) {
        for (size_t i = 0; i + 1 < pairs.size(); i += 2)
            if (knownItemIds.count (pairs[i]) != 0)
            {
                target.itemParams[(size_t) param][pairs[i]] = pairs[i + 1];
                target.unknown.erase (ModelField::item (pairs[i], param));
            }
    });

    // Listeners are told whether the answer went to the model or to captures.
    notifyListeners (ManagerEvent::ParameterListArrived, param, 0);
}

void LumManager49::dispatchControlChange (const juce::MidiMessage& message)
{
    ItemId item = 0;
    {
        const juce::ScopedLock sl (modelLock);

        // Built on first use; while no item has a number it is rebuilt for each controller
        // message.
        if (numberToItem.empty())
            rebuildNumberToItem();

        const auto found = numberToItem.find (dataByte (message, 1));

        // A controller number no item uses is ignored.
        if (found == numberToItem.end())
            return;

        item = found->second;
    }

    auto value = dataByte (message, 2);
    // Chosen by item id before any decoding, so pedals and the wheel report their raw value.
    const auto event = eventForControlItem (item);

    // The two endless encoders send sign and magnitude.
    if (event == ManagerEvent::ControlMoved && (item == 49 || item == 51))
        value = decodeSignMagnitude (value);

    notifyListeners (event, item, value);
}

void LumManager49::dispatchNoteOn (const juce::MidiMessage& message)
{
    const auto zone = aftertouchZoneForNote (dataByte (message, 1));

    // Kept atomically as the zone of the last recognized note; other notes leave it unchanged.
    if (zone > 0)
        aftertouchZone.store ((juce::int16) zone);
}

void LumManager49::dispatchChannelPressure (const juce::MidiMessage& message)
{
    const auto zone = aftertouchZone.load();

    // Channel pressure is reported only after a zone is set, with the zone as first argument and
    // the pressure as second.
    if (zone > 0)
        notifyListeners (ManagerEvent::Aftertouch, zone, dataByte (message, 1));
}
