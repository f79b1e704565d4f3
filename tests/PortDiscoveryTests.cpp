/*
 * Tests the port search in LumManager49, with a fake clock and hand-called timerCallback ticks
 * standing in for its 2 s timer. Each test sets up virtual ports, attaches the fixture's clock and
 * listener, calls startScan, then ticks at chosen offsets from the start time. The checks cover
 * which outputs receive messages and when, what the listener reports and on which thread, and
 * which inputs stay open. ProbedOutput logs arrivals by fake-clock time, so the expected times can
 * be written directly as start plus offsets.
 */
#include "device/LumManager49.h"
#include "device/KeyboardProbe.h"
#include "simulator/VirtualStudio.h"
#include "tests/support/TestSupport.h"

// The search drives its ticks and its clock from the test: no real 2 s waits.

namespace
{
    /** An output that records when (by the fake clock) identity requests reach it. */
    struct ProbedOutput
    {
        // The sink's callback logs every message it receives, not only identity requests, so each
        // entry in probeTimes means something reached this output at that fake time.
        ProbedOutput (VirtualMidiPortSystem& ports, const juce::String& name, FakeClock& clockToUse)
            : clock (clockToUse)
        {
            // The callback may run on the thread that delivers to the sink, so each append is made
            // under the mutex.
            sink = ports.addSink (name, [this] (const juce::MidiMessage&) {
                const std::lock_guard<std::mutex> lock (mutex);
                probeTimes.push_back (clock.now.load());
            });
        }

        // Returns a copy taken under the lock, so the caller can compare it while deliveries
        // continue.
        std::vector<juce::uint32> times()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return probeTimes;
        }

        FakeClock& clock;
        std::mutex mutex;
        std::vector<juce::uint32> probeTimes;
        std::shared_ptr<VirtualMidiPortSystem::Sink> sink;
    };

    struct Search : ::testing::Test
    {
        FakeClock clock;
        RecordingListener listener;

        // Call this before startScan so the manager reads the fake clock and the listener sees
        // every event from the first probe.
        void attach (LumManager49& manager)
        {
            clock.attachTo (manager);
            manager.addListener (&listener);
        }

        // Sets an absolute time, start plus the offset, rather than adding to the last tick, so a
        // test can place each tick wherever it likes.
        void tickAt (LumManager49& manager, juce::uint32 offsetMs, juce::uint32 start)
        {
            clock.now = start + offsetMs;
            manager.timerCallback();
        }
    };
}

TEST_F (Search, OneOutputAndNoKeyboardProbesTwiceThenGivesUpAtFourSeconds)
{
    VirtualMidiPortSystem ports;
    ProbedOutput synth (ports, "Synth", clock);
    LumManager49 manager (ports);
    attach (manager);

    const auto start = clock.now.load();
    manager.startScan();
    ASSERT_TRUE (manager.isTimerRunning());

    tickAt (manager, 2000, start);
    EXPECT_EQ (listener.count (ManagerEvent::SearchFailed), 0);
    tickAt (manager, 4000, start);

    // The only output gets a message at start and one at start + 2000. The failure comes at the
    // tick after the second probe, 1 output × 2 probes × 2000 ms = 4000 ms.
    EXPECT_EQ (synth.times(), (std::vector<juce::uint32> { start, start + 2000 }));
    ASSERT_EQ (listener.count (ManagerEvent::SearchFailed), 1);
    // Failure is reported on the message thread; connection events, seen in the next tests, are
    // not.
    EXPECT_TRUE (listener.events().back().onMessageThread);
    EXPECT_FALSE (manager.isTimerRunning());
    EXPECT_FALSE (manager.isConnected());
}

TEST_F (Search, TicksCloserThan200MsToTheLastOneAreIgnored)
{
    VirtualMidiPortSystem ports;
    ProbedOutput synth (ports, "Synth", clock);
    LumManager49 manager (ports);
    attach (manager);

    const auto start = clock.now.load();
    manager.startScan();
    tickAt (manager, 700, start);    // within 200 ms of start + 500
    tickAt (manager, 2000, start);
    tickAt (manager, 2150, start);   // within 200 ms of the last tick

    // Only the probes at start and start + 2000 arrive, because the 700 and 2150 ticks are
    // dropped. No failure is due yet, so the timer keeps running.
    EXPECT_EQ (synth.times().size(), 2u);
    EXPECT_TRUE (manager.isTimerRunning());
}

TEST_F (Search, ThreeOutputsAndNoKeyboardProbeEachTwiceAndFailAtTwelveSeconds)
{
    VirtualMidiPortSystem ports;
    ProbedOutput a (ports, "A", clock), b (ports, "B", clock), c (ports, "C", clock);
    LumManager49 manager (ports);
    attach (manager);

    const auto start = clock.now.load();
    manager.startScan();

    // Outputs are probed in turn, one per tick. Three outputs × 2 rounds × 2000 ms puts the
    // failure at 12000, as the expected times below show: A at 0 and 6000, B at 2000 and 8000, C
    // at 4000 and 10000.
    for (juce::uint32 t = 2000; t <= 10000; t += 2000)
        tickAt (manager, t, start);

    EXPECT_EQ (listener.count (ManagerEvent::SearchFailed), 0);
    tickAt (manager, 12000, start);
    EXPECT_EQ (listener.count (ManagerEvent::SearchFailed), 1);

    EXPECT_EQ (a.times(), (std::vector<juce::uint32> { start, start + 6000 }));
    EXPECT_EQ (b.times(), (std::vector<juce::uint32> { start + 2000, start + 8000 }));
    EXPECT_EQ (c.times(), (std::vector<juce::uint32> { start + 4000, start + 10000 }));
}

TEST_F (Search, TheKeyboardOnTheSecondOfThreeOutputsIsConnectedAtOnce)
{
    VirtualStudio studio;
    LumManager49 manager (studio.getPorts());
    attach (manager);
    ASSERT_EQ (studio.getPorts().getOutputNames().indexOf (SimulatedKeyboard::defaultPortName), 1);

    const auto start = clock.now.load();
    manager.startScan();
    // During the search every input is opened, so any of them can carry a reply.
    EXPECT_EQ (manager.getOpenInputCount(), 3);

    tickAt (manager, 2000, start);
    ASSERT_TRUE (listener.waitFor (ManagerEvent::KeyboardConnected));
    // The connection is reported on the thread that received the reply, not the message thread.
    EXPECT_FALSE (listener.events().front().onMessageThread);
    EXPECT_TRUE (manager.isConnected());
    EXPECT_EQ (manager.getInputPortName(), SimulatedKeyboard::defaultPortName);
    EXPECT_EQ (manager.getOutputPortName(), SimulatedKeyboard::defaultPortName);
    EXPECT_TRUE (manager.hasDeviceOutput());
    EXPECT_EQ (manager.getFirmwareRevision(), (std::array<juce::uint8, 4> { 0, 1, 0, 5 }));

    tickAt (manager, 4000, start);
    EXPECT_FALSE (manager.isTimerRunning());
    // The tick after the connection stops the timer and closes the other inputs.
    EXPECT_EQ (manager.getOpenInputCount(), 1);   // the keyboard's own, for its answers
    EXPECT_EQ (listener.count (ManagerEvent::SearchFailed), 0);
    EXPECT_EQ (listener.count (ManagerEvent::KeyboardConnected), 1);
}

TEST_F (Search, ALateReplyIsPairedWithTheOutputOfItsOwnNameElseWithTheOutputProbedThen)
{
    {
        VirtualStudio studio;
        SimulatedKeyboard::Faults slowIdentity;
        // The delayed answer arrives after the 4000 tick has moved the probe on. It is still
        // paired with the output that shares its input's name.
        slowIdentity.delayAnswersMs[1] = 300;
        studio.getKeyboard().setFaults (slowIdentity);

        LumManager49 manager (studio.getPorts());
        attach (manager);
        const auto start = clock.now.load();
        manager.startScan();
        tickAt (manager, 2000, start);   // probes the keyboard; its answer is late
        tickAt (manager, 4000, start);   // moves on to the synth module

        ASSERT_TRUE (listener.waitFor (ManagerEvent::KeyboardConnected));
        EXPECT_EQ (manager.getInputPortName(), SimulatedKeyboard::defaultPortName);
        EXPECT_EQ (manager.getOutputPortName(), SimulatedKeyboard::defaultPortName);
    }

    // A device whose input and output are named apart: the output probed when the reply came.
    VirtualMidiPortSystem ports;
    ProbedOutput a (ports, "Out A", clock), b (ports, "Out B", clock);
    auto input = ports.addSource ("Keyboard In");
    LumManager49 manager (ports);
    attach (manager);
    const auto start = clock.now.load();
    manager.startScan();
    tickAt (manager, 2000, start);
    input->deliver (keyboardIdentityReply());

    // The fixture's listener outlives the first block's manager, so this count includes the first
    // connection as well as the second.
    ASSERT_EQ (listener.count (ManagerEvent::KeyboardConnected), 2);
    EXPECT_EQ (manager.getInputPortName(), "Keyboard In");
    // No output is named "Keyboard In", so the reply is paired with the output probed last, at the
    // 2000 tick, which is "Out B".
    EXPECT_EQ (manager.getOutputPortName(), "Out B");
}

TEST_F (Search, ASecondIdentityReplyReconnectsAndKeepsOnlyTheKeyboardsInput)
{
    VirtualStudio studio;
    LumManager49 manager (studio.getPorts());
    attach (manager);
    const auto start = clock.now.load();
    manager.startScan();
    tickAt (manager, 2000, start);
    ASSERT_TRUE (listener.waitFor (ManagerEvent::KeyboardConnected));
    ASSERT_EQ (manager.getOpenInputCount(), 3);

    // A second reply sent raw from the keyboard after the link is made. The revision expected
    // below comes from this reply.
    studio.getKeyboard().sendRaw ({ 0xF0, 0x7E, 0x00, 0x06, 0x02, 0x00, 0x6D, 0x3A, 0x02, 0x00,
                                    0x02, 0x00, 0x02, 0x01, 0x00, 0x07, 0xF7 });

    ASSERT_TRUE (listener.waitFor (ManagerEvent::KeyboardConnected, 2));
    // Polled, because the other two inputs are only shown closed some time after the second
    // connection event.
    EXPECT_TRUE (pumpUntil ([&] { return manager.getOpenInputCount() == 1; }));
    EXPECT_EQ (manager.getFirmwareRevision(), (std::array<juce::uint8, 4> { 2, 1, 0, 7 }));
    EXPECT_EQ (manager.getOutputPortName(), SimulatedKeyboard::defaultPortName);

    // Still heard: the read the reconnection restarts can finish.
    studio.getKeyboard().playControlChange (1, 74, 5);
    EXPECT_TRUE (listener.waitFor (ManagerEvent::ControlMoved));
    EXPECT_TRUE (studio.getPorts().getViolations().empty());
}

TEST_F (Search, RejectedIdentityRepliesAreIgnored)
{
    VirtualStudio studio;
    SimulatedKeyboard::Identity otherFamily;
    otherFamily.family = { 0x03, 0x00 };
    studio.getKeyboard().setIdentity (otherFamily);

    LumManager49 manager (studio.getPorts());
    attach (manager);
    const auto start = clock.now.load();
    manager.startScan();
    tickAt (manager, 2000, start);
    // The request does reach the keyboard, so the test covers a reply that is rejected, not one
    // that never arrives.
    ASSERT_TRUE (studio.getKeyboard().waitForReceivedCount (1, 2000));
    pumpFor (50);

    // With nothing accepted, the search runs its full course over three outputs and fails once, at
    // 12000.
    for (juce::uint32 t = 4000; t <= 12000; t += 2000)
        tickAt (manager, t, start);

    EXPECT_FALSE (manager.isConnected());
    EXPECT_EQ (listener.count (ManagerEvent::KeyboardConnected), 0);
    EXPECT_EQ (listener.count (ManagerEvent::SearchFailed), 1);
}

TEST_F (Search, NoOutputsAtAllStartsNothing)
{
    VirtualMidiPortSystem ports;
    auto lonelyInput = ports.addSource ("Lonely");
    LumManager49 manager (ports);
    attach (manager);

    manager.startScan();

    // With no outputs to probe, no timer starts and no event is sent.
    EXPECT_FALSE (manager.isTimerRunning());
    EXPECT_TRUE (listener.events().empty());
}

TEST_F (Search, AnOutputThatVanishedIsSkippedAndOnePluggedInUnderItsNameIsNotTakenForIt)
{
    VirtualStudio studio;
    LumManager49 manager (studio.getPorts());
    attach (manager);
    const auto start = clock.now.load();
    manager.startScan();

    // After the start, the second of the three outputs names nothing, so the ticks that reach it
    // probe nothing.
    studio.getKeyboard().vanish();   // output 2 of the three counted at the start names nothing now
    tickAt (manager, 2000, start);
    tickAt (manager, 4000, start);

    // Plugged in again it has new ports under the old names: the search opens ports by
    // the identifiers it took at its start, so the new ones are not probed (the
    // hot-plug watcher starts a search of its own for them).
    studio.getKeyboard().reappear();
    for (juce::uint32 t = 6000; t <= 10000; t += 2000)
        tickAt (manager, t, start);
    pumpFor (50);
    // Zero messages received shows that none of the ticks from 6000 to 10000 reached the
    // keyboard's new ports.
    EXPECT_EQ (studio.getKeyboard().getReceivedCount(), 0u);
    tickAt (manager, 12000, start);

    EXPECT_FALSE (manager.isTimerRunning());
    EXPECT_FALSE (manager.isConnected());
    EXPECT_EQ (listener.count (ManagerEvent::SearchFailed), 1);
}

TEST_F (Search, ConnectPortsMatchesTheOutputNameExactly)
{
    VirtualStudio studio;
    LumManager49 manager (studio.getPorts());

    // The output name must match exactly. A call that fails still stores the input name.
    EXPECT_FALSE (manager.connectPorts ("in", "vantor 49 midi 1"));
    EXPECT_FALSE (manager.hasDeviceOutput());
    EXPECT_EQ (manager.getInputPortName(), "in");

    EXPECT_TRUE (manager.connectPorts ("in", SimulatedKeyboard::defaultPortName));
    EXPECT_TRUE (manager.hasDeviceOutput());

    // A failed call keeps the output that is already open.
    EXPECT_FALSE (manager.connectPorts ("in", "Nowhere"));
    EXPECT_TRUE (manager.hasDeviceOutput());   // left as it was

    manager.releaseDeviceOutput();
    EXPECT_FALSE (manager.hasDeviceOutput());
    // With no output held, asking for the MIDI channel fails.
    EXPECT_FALSE (manager.requestMidiChannel());
}

TEST_F (Search, HoldsTheInputsOnlyWhileAProbeWaitsForItsAnswer)
{
    // An open input holds its device: while it is open, other programs are told it is busy.
    VirtualStudio studio;
    auto& ports = studio.getPorts();
    const juce::String keyboard = SimulatedKeyboard::defaultPortName;
    // True when this process has the named input open, the state that makes other programs see it
    // as busy.
    const auto heldHere = [&] (const juce::String& name) { return ports.isSourceOpenHere (name); };
    const auto noneHeld = [&] {
        const auto inputs = ports.getInputDevices();
        return std::none_of (inputs.begin(), inputs.end(), [&] (const auto& d) { return heldHere (d.name); });
    };

    LumManager49 manager (ports);
    attach (manager);
    const auto start = clock.now.load();
    manager.startScan();   // the first output is not the keyboard's
    EXPECT_TRUE (heldHere (keyboard));

    // Measured in real time, not the fake clock. Once the first probe's answer window closes,
    // every input is released while the search goes on.
    EXPECT_TRUE (pumpUntil (noneHeld, 2000));   // its answer window has closed
    EXPECT_TRUE (manager.isSearching());
    EXPECT_FALSE (manager.isConnected());

    tickAt (manager, 2000, start);   // the keyboard's output: it answers inside the window
    ASSERT_TRUE (listener.waitFor (ManagerEvent::KeyboardConnected));
    // Waits past the answer window to show that, once linked, the keyboard's input is not released
    // with the others.
    pumpFor (KeyboardProbe::answerWaitMs + 200);
    EXPECT_TRUE (heldHere (keyboard));   // linked: its input stays open

    tickAt (manager, 4000, start);
    EXPECT_FALSE (manager.isSearching());
    // After the search ends, only the keyboard's input is held; every other input is closed.
    for (const auto& device : ports.getInputDevices())
        EXPECT_EQ (heldHere (device.name), device.name == keyboard) << device.name;
    EXPECT_TRUE (ports.getViolations().empty());
}
