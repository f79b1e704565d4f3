/*
 * Models one process's MIDI ports in memory. A device side adds Sources and Sinks to the system's
 * lists, and the program opens them as VirtualInputPort and VirtualOutputPort objects that share
 * one SharedState. A Source delivers under the shared callback lock to each VirtualConnection,
 * which passes the message on only when it is started, not closed, and the modelled input thread
 * is alive. Outputs count the sends in flight, and overlapping sends record a violation and hand
 * the sink a torn frame. Opening and deleting ports take the same lock as deliveries, so deleting
 * an input waits for a delivery running on another thread.
 */
#include "simulator/VirtualMidiPortSystem.h"

#include <algorithm>
#include <thread>

using Clock = std::chrono::steady_clock;

/** What every port of one system shares, as JUCE's ALSA client is shared by every
    port of a process. */
struct VirtualMidiPortSystem::SharedState
{
    // Held by every delivery, and by opening and deleting ports (JUCE's callbackLock).
    std::recursive_mutex callbackLock;

    // The input thread: it stops once no input is started, and an input started
    // before it has finished stopping does not restart it.
    std::mutex threadMutex;
    // Connections started across every source; the thread's state is decided only on the first
    // start after zero and the last stop.
    int startedInputs = 0;
    // The time by which the modelled thread will have finished stopping after the last input
    // stopped.
    Clock::time_point threadStopsAt {};
    // While this is true, every delivery is dropped.
    std::atomic<bool> threadDead { false };

    // Sends: one at a time, or both frames tear.
    std::atomic<int> sendsInFlight { 0 };
    // A cumulative count of sends that found another send in flight; transmit compares it before
    // and after its sleep.
    std::atomic<int> overlappingSends { 0 };
    // How long each transmit sleeps; zero means no sleep.
    std::atomic<juce::int64> transmitMicros { 0 };

    mutable std::mutex violationMutex;
    std::vector<juce::String> violations;

    void addViolation (const juce::String& text)
    {
        const std::lock_guard<std::mutex> lock (violationMutex);

        // At most 20 texts are kept; later ones are dropped, though overlappingSends still counts
        // every overlap.
        if (violations.size() < 20)
            violations.push_back (text);
    }

    void inputStarted()
    {
        const std::lock_guard<std::mutex> lock (threadMutex);

        // Only the first start after zero decides: an input started before threadStopsAt leaves
        // the thread dead until every input stops and one starts again later.
        if (startedInputs++ == 0)
            threadDead = Clock::now() < threadStopsAt;
    }

    void inputStopped()
    {
        const std::lock_guard<std::mutex> lock (threadMutex);

        if (--startedInputs == 0)
        {
            // A dead thread counts as stopped at once, while a live one takes inputThreadStopMs;
            // std::max keeps a later deadline that is already set.
            const auto stoppedBy = threadDead ? Clock::now()
                                              : Clock::now() + std::chrono::milliseconds (inputThreadStopMs);
            threadStopsAt = std::max (threadStopsAt, stoppedBy);
        }
    }
};

namespace
{
    // The connection whose delivery runs on this thread, if any.
    thread_local const VirtualConnection* connectionDeliveringHere = nullptr;

    /** What the other end gets of a frame whose send overlapped another: its first
        half, then the end of the SysEx (a short message is lost whole). */
    std::optional<juce::MidiMessage> tear (const juce::MidiMessage& message)
    {
        // Non-SysEx messages, and SysEx messages under 4 bytes, are lost whole. Example: a 10-byte
        // SysEx keeps its first 5 bytes and gets 0xF7 appended, 6 bytes in all.
        if (! message.isSysEx() || message.getRawDataSize() < 4)
            return std::nullopt;

        std::vector<juce::uint8> bytes (message.getRawData(), message.getRawData() + message.getRawDataSize() / 2);
        bytes.push_back (0xF7);
        return juce::MidiMessage (bytes.data(), (int) bytes.size(), 0.0);
    }

    class VirtualInputPort : public MidiInputPort
    {
    public:
        VirtualInputPort (std::shared_ptr<VirtualMidiPortSystem::SharedState> sharedState,
                          std::shared_ptr<VirtualMidiPortSystem::Source> src, MidiPortReceiver& receiver)
            : state (std::move (sharedState)),
              source (std::move (src)),
              connection (std::make_shared<VirtualConnection> (state, source->getName(), receiver))
        {
            // Attached when the port opens, but messages reach the connection only after start().
            source->attach (connection);
        }

        ~VirtualInputPort() override
        {
            // Stopped, then closed under the callback lock, which waits out a delivery on another
            // thread, then detached, so no delivery reaches a receiver that is being destroyed.
            connection->stop();
            connection->close();
            source->detach (connection);
        }

        void start() override
        {
            // Started first, so anyStarted is true and the kept messages are delivered rather than
            // kept again.
            connection->start();
            source->deliverKept();
        }

        void stop() override                    { connection->stop(); }
        juce::String getName() const override   { return source->getName(); }
        // Reports the removal even after a source is added again under the same name and
        // identifier, because this port holds the old Source.
        bool isStillConnected() const override  { return ! source->isRemoved(); }

    private:
        std::shared_ptr<VirtualMidiPortSystem::SharedState> state;
        std::shared_ptr<VirtualMidiPortSystem::Source> source;
        std::shared_ptr<VirtualConnection> connection;
    };

    class VirtualOutputPort : public MidiOutputPort
    {
    public:
        VirtualOutputPort (std::shared_ptr<VirtualMidiPortSystem::SharedState> sharedState,
                           std::shared_ptr<VirtualMidiPortSystem::Sink> s)
            : state (std::move (sharedState)), sink (std::move (s))
        {
            // The lock is only taken and released, so opening an output waits for any delivery in
            // progress.
            const std::lock_guard<std::recursive_mutex> lock (state->callbackLock);   // as JUCE creates its port
        }

        ~VirtualOutputPort() override
        {
            const std::lock_guard<std::recursive_mutex> lock (state->callbackLock);   // as JUCE deletes its port
        }

        juce::String getName() const override   { return sink->getName(); }

    private:
        void transmit (const juce::MidiMessage& message) override
        {
            // fetch_add returns the count before this send, so any value above zero means another
            // send is running.
            const bool overlapping = state->sendsInFlight.fetch_add (1) > 0;
            const auto overlapsAtStart = state->overlappingSends.load();

            if (overlapping)
            {
                ++state->overlappingSends;
                state->addViolation ("two sends overlapped on the sequencer");
            }

            if (const auto micros = state->transmitMicros.load(); micros > 0)
                std::this_thread::sleep_for (std::chrono::microseconds (micros));

            // Torn if this send overlapped at its start, or if another send began overlapping
            // during its sleep. Example: A sleeps, B starts and bumps overlappingSends, so both A
            // and B tear.
            const bool torn = overlapping || state->overlappingSends.load() != overlapsAtStart;

            if (! torn)
                sink->receive (message);
            else if (const auto remains = tear (message))
                sink->receive (*remains);

            --state->sendsInFlight;
        }

        std::shared_ptr<VirtualMidiPortSystem::SharedState> state;
        std::shared_ptr<VirtualMidiPortSystem::Sink> sink;
    };

    template <typename Port>
    juce::Array<juce::MidiDeviceInfo> devicesOf (const std::vector<std::shared_ptr<Port>>& ports)
    {
        juce::Array<juce::MidiDeviceInfo> devices;

        for (const auto& port : ports)
            devices.add ({ port->getName(), port->getIdentifier() });

        return devices;
    }

    template <typename Port>
    void erase (std::vector<std::shared_ptr<Port>>& ports, const std::shared_ptr<Port>& port)
    {
        // Removes every entry equal to this pointer; a missing one leaves the list unchanged.
        ports.erase (std::remove (ports.begin(), ports.end(), port), ports.end());
    }
}

//==============================================================================
VirtualConnection::VirtualConnection (std::shared_ptr<VirtualMidiPortSystem::SharedState> s, juce::String name,
                                      MidiPortReceiver& r)
    : state (std::move (s)), portName (std::move (name)), receiver (r)
{
}

void VirtualConnection::start()
{
    // exchange makes repeated start or stop calls count only once in startedInputs.
    if (! started.exchange (true))
        state->inputStarted();
}

void VirtualConnection::stop()
{
    if (started.exchange (false))
        state->inputStopped();
}

void VirtualConnection::deliver (const juce::MidiMessage& message)
{
    // Dropped silently while not started, after close, or while the input thread is dead.
    if (! started || closed || state->threadDead)
        return;

    // Saved and restored, so a nested delivery on the same thread leaves the outer connection
    // marked once it returns.
    const auto* outer = connectionDeliveringHere;
    connectionDeliveringHere = this;
    receiver.handleIncomingPortMessage (portName, message);
    connectionDeliveringHere = outer;
}

void VirtualConnection::close()
{
    // On another thread this recursive lock waits for a delivery in progress; on the delivering
    // thread it is already held and succeeds, hence the check below.
    const std::lock_guard<std::recursive_mutex> lock (state->callbackLock);

    if (connectionDeliveringHere == this)
        state->addViolation ("the input \"" + portName + "\" was deleted from inside its own delivery");

    closed = true;
}

//==============================================================================
VirtualMidiPortSystem::Source::Source (std::shared_ptr<SharedState> s, juce::String n, juce::String id)
    : state (std::move (s)), name (std::move (n)), identifier (std::move (id))
{
}

void VirtualMidiPortSystem::Source::deliver (const juce::MidiMessage& message)
{
    const std::lock_guard<std::recursive_mutex> lock (state->callbackLock);

    // While no receiver is started, a source that keeps unread messages stores them, dropping the
    // oldest beyond keptMessagesAtMost (16).
    if (keepsUnread && ! anyStarted())
    {
        if (kept.size() == keptMessagesAtMost)
            kept.erase (kept.begin());

        kept.push_back (message);
        return;
    }

    const auto receivers = connections;   // a receiver may close its own port meanwhile

    for (auto& connection : receivers)
        connection->deliver (message);
}

bool VirtualMidiPortSystem::Source::anyStarted() const
{
    return std::any_of (connections.begin(), connections.end(), [] (const auto& c) { return c->isStarted(); });
}

void VirtualMidiPortSystem::Source::deliverKept()
{
    std::vector<juce::MidiMessage> due;
    {
        const std::lock_guard<std::recursive_mutex> lock (state->callbackLock);
        // Swapped out under the lock, so each kept message is handed over once even if start runs
        // again.
        due.swap (kept);
    }

    // Delivered from a thread of their own, as any input delivers.
    if (! due.empty())
        std::thread ([self = shared_from_this(), due] {
            for (const auto& message : due)
                self->deliver (message);
        }).detach();
}

void VirtualMidiPortSystem::Source::attach (const std::shared_ptr<VirtualConnection>& connection)
{
    const std::lock_guard<std::recursive_mutex> lock (state->callbackLock);
    connections.push_back (connection);
}

void VirtualMidiPortSystem::Source::detach (const std::shared_ptr<VirtualConnection>& connection)
{
    const std::lock_guard<std::recursive_mutex> lock (state->callbackLock);
    erase (connections, connection);
}

bool VirtualMidiPortSystem::Source::isOpened() const
{
    const std::lock_guard<std::recursive_mutex> lock (state->callbackLock);
    // Counts attached connections whether started or not, so an input that is opened but not
    // started still holds the device.
    return ! connections.empty();
}

//==============================================================================
VirtualMidiPortSystem::Sink::Sink (juce::String n, juce::String id, std::function<void (const juce::MidiMessage&)> r)
    : name (std::move (n)), identifier (std::move (id)), receiver (std::move (r))
{
}

void VirtualMidiPortSystem::Sink::receive (const juce::MidiMessage& message)
{
    const std::lock_guard<std::mutex> lock (mutex);

    // The receiver is called under the sink's mutex, so disconnect waits for a receive in progress
    // and no receive runs after it returns.
    if (receiver)
        receiver (message);
}

void VirtualMidiPortSystem::Sink::disconnect()
{
    const std::lock_guard<std::mutex> lock (mutex);
    receiver = nullptr;
}

//==============================================================================
VirtualMidiPortSystem::VirtualMidiPortSystem() : state (std::make_shared<SharedState>()) {}
VirtualMidiPortSystem::~VirtualMidiPortSystem() = default;

std::shared_ptr<VirtualMidiPortSystem::Source> VirtualMidiPortSystem::addSource (const juce::String& name,
                                                                                 const juce::String& identifier)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Sources and sinks share one counter. Example: the first source and the first sink added
    // without an identifier get "virtual-in-1" and "virtual-out-2".
    auto source = std::make_shared<Source> (state, name, identifier.isNotEmpty() ? identifier
                                                                                 : "virtual-in-" + juce::String (++nextPortNumber));
    sources.push_back (source);
    return source;
}

std::shared_ptr<VirtualMidiPortSystem::Sink> VirtualMidiPortSystem::addSink (
    const juce::String& name, std::function<void (const juce::MidiMessage&)> receiver, const juce::String& identifier)
{
    const std::lock_guard<std::mutex> lock (mutex);
    auto sink = std::make_shared<Sink> (name, identifier.isNotEmpty() ? identifier
                                                                      : "virtual-out-" + juce::String (++nextPortNumber),
                                        std::move (receiver));
    sinks.push_back (sink);
    return sink;
}

void VirtualMidiPortSystem::removeSource (const std::shared_ptr<Source>& source)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Marked before it leaves the list, so ports already opened on it report isStillConnected
    // false while keeping their connection.
    source->markRemoved();
    erase (sources, source);
}

void VirtualMidiPortSystem::holdSourceElsewhere (const juce::String& name, bool held)
{
    const std::lock_guard<std::mutex> lock (mutex);

    // Every listed source with this name is changed, not only the first.
    for (auto& source : sources)
        if (source->getName() == name)
            source->setHeldElsewhere (held);
}

bool VirtualMidiPortSystem::isSourceOpenHere (const juce::String& name)
{
    std::vector<std::shared_ptr<Source>> listed;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // The list is copied under the lock, and the lock is released before any source is asked.
        listed = sources;
    }

    // Asked outside the list's lock: a delivery holds the callback lock and may list ports.
    return std::any_of (listed.begin(), listed.end(), [&name] (const auto& source) {
        return source->getName() == name && source->isOpened();
    });
}

void VirtualMidiPortSystem::removeSink (const std::shared_ptr<Sink>& sink)
{
    const std::lock_guard<std::mutex> lock (mutex);
    erase (sinks, sink);
}

juce::Array<juce::MidiDeviceInfo> VirtualMidiPortSystem::getInputDevices()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return devicesOf (sources);
}

juce::Array<juce::MidiDeviceInfo> VirtualMidiPortSystem::getOutputDevices()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return devicesOf (sinks);
}

namespace
{
    template <typename Port>
    std::shared_ptr<Port> listedWith (const std::vector<std::shared_ptr<Port>>& ports, const juce::String& identifier)
    {
        for (const auto& port : ports)
            if (port->getIdentifier() == identifier)
                return port;

        return {};
    }
}

std::unique_ptr<MidiInputPort> VirtualMidiPortSystem::openInput (const juce::String& identifier, MidiPortReceiver& receiver)
{
    std::shared_ptr<Source> source;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Looked up by identifier, so an identifier from before a replug that changed it finds
        // nothing.
        source = listedWith (sources, identifier);

        if (source == nullptr)
            return {};
    }

    // Checked after the list lock is released; a source held elsewhere refuses every open.
    if (source->isHeldElsewhere())
        return {};   // as the real system answers: the device is busy

    return std::make_unique<VirtualInputPort> (state, std::move (source), receiver);
}

std::unique_ptr<MidiOutputPort> VirtualMidiPortSystem::openOutput (const juce::String& identifier)
{
    std::shared_ptr<Sink> sink;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        sink = listedWith (sinks, identifier);

        if (sink == nullptr)
            return {};
    }

    // Outputs have no busy check, so any listed sink opens.
    return std::make_unique<VirtualOutputPort> (state, std::move (sink));
}

void VirtualMidiPortSystem::setTransmitTime (std::chrono::microseconds time)
{
    // Read by each transmit as it starts, so the change applies from the next send.
    state->transmitMicros = time.count();
}

std::vector<juce::String> VirtualMidiPortSystem::getViolations() const
{
    const std::lock_guard<std::mutex> lock (state->violationMutex);
    // Returns a copy taken under the lock, so later violations do not change it.
    return state->violations;
}

int VirtualMidiPortSystem::getOverlappingSendCount() const   { return state->overlappingSends.load(); }
bool VirtualMidiPortSystem::isInputThreadDead() const         { return state->threadDead.load(); }
