/*
 * Builds the link a terminal command works through. That is either a virtual studio with a
 * simulated keyboard, its saved state and an optional fault, or else the system's MIDI ports. On
 * those ports sits a manager, and on the manager a reader. connect probes the ports for a keyboard
 * and links the manager to it. Every wait, probe, read and send polls the one shared interrupted
 * flag and ends early once it is set.
 */
#include "cli/KeyboardSession.h"

#include "cli/CliExitCode.h"
#include "cli/PortNameMatch.h"
#include "device/ForwardingPortSystem.h"
#include "device/InputsNotOpened.h"
#include "device/JuceMidiPortSystem.h"
#include "documents/SettingsFile.h"
#include "simulator/VirtualStudio.h"

namespace
{
    // Each call starts from a default fault set and applies it at the end, so an empty or unknown
    // name still replaces any earlier set with the fault-free one.
    void applyFault (SimulatedKeyboard& keyboard, const juce::String& fault)
    {
        SimulatedKeyboard::Faults faults;

        if (fault == "absent")
            keyboard.vanish();
        else if (fault == "drop-answer")
            faults.dropAnswers = { 3 };              // the identity, the numbers, then the modes are lost
        else if (fault == "update-mode")
            keyboard.restartInUpdateMode();          // left in its bootloader by an update that did not finish
        else if (fault == "no-return")
            keyboard.setReturnsAfterUpdate (false);  // its new firmware does not start
        else if (fault == "busy")
            keyboard.holdInputElsewhere (true);      // another program holds the keyboard's input
        else if (fault == "vanish-mid-send")
            faults.vanishAfterReceiving = 200;        // the cable goes a third of the way into a send
        else if (fault == "refuse-block")
        {
            SimulatedBootloader::Faults refuse;
            refuse.rejectBlock[2] = 4;               // the third block is refused every time
            keyboard.setBootloaderFaults (refuse);
        }

        keyboard.setFaults (faults);
    }
}

std::atomic<bool> KeyboardSession::interrupted { false };

// The manager is built on the ports and the reader on the manager; the session listens to the
// manager so that its events reach the reader.
KeyboardSession::KeyboardSession (const CliOptions& o) : options (o)
{
    if (options.simulate)
    {
        studio = std::make_unique<VirtualStudio>();
        loadSimulatedState();
        applyFault (studio->getKeyboard(), options.simulatedFault);
        ports = std::make_unique<ForwardingPortSystem> (studio->getPorts());   // the studio outlives the manager
    }
    else
    {
        ports = std::make_unique<JuceMidiPortSystem>();
    }

    manager = std::make_unique<LumManager49> (*ports);
    reader = std::make_unique<KeyboardReader> (*manager);
    manager->addListener (this);
}

KeyboardSession::~KeyboardSession()
{
    // Nothing reaches this session once it goes: the search stops and the inputs close first.
    manager->stopScan();
    // The link is dropped before the simulated state is saved. The owners then go in reverse order
    // of building: reader, manager, ports, and last the studio whose ports the forwarder used.
    manager->dropLink();
    saveSimulatedState();
    reader.reset();
    manager.reset();
    ports.reset();
    studio.reset();
}

SimulatedKeyboard* KeyboardSession::getSimulatedKeyboard() const noexcept
{
    return studio != nullptr ? &studio->getKeyboard() : nullptr;
}

void KeyboardSession::loadSimulatedState()
{
    // No state file, or one not yet written, leaves the keyboard as the studio made it.
    if (options.keyboardState == juce::File() || ! options.keyboardState.existsAsFile())
        return;

    auto configuration = studio->getKeyboard().getConfiguration();
    auto model = configuration.toModel();

    // The file is loaded over the current configuration's model and copied back only when the load
    // succeeds, so a bad file leaves the configuration unchanged.
    if (loadSettingsFile (options.keyboardState, model).wasOk())
    {
        configuration.takeValuesOf (model);
        studio->getKeyboard().setConfiguration (configuration);
    }
}

void KeyboardSession::saveSimulatedState()
{
    // Saved only for a simulated session with a state file; a failed save is ignored.
    if (studio != nullptr && options.keyboardState != juce::File())
        saveSettingsFile (studio->getKeyboard().getConfiguration().toModel(), options.keyboardState);
}

bool KeyboardSession::waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    // Turns the message loop in 10 ms slices so timers and MIDI callbacks keep running. The
    // condition is asked once more at the end, so one met at the deadline still counts, and an
    // interrupt returns false unless it was met.
    while (! condition() && ! interrupted && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return condition();
}

void KeyboardSession::managerEvent (int event, int first, int, int)
{
    // Only the event and its first value are passed on; the other two are dropped.
    reader->handleManagerEvent (event, first);
}

std::vector<FoundKeyboard> KeyboardSession::findKeyboards (juce::StringArray& inputsNotOpened)
{
    // Unlike connect, this returns every keyboard found and links none; the names of inputs that
    // could not be opened come back through the argument.
    KeyboardProbe probe (*ports, &interrupted);
    auto found = probe.findAll();
    inputsNotOpened = probe.getInputsNotOpened();
    return found;
}

namespace
{
    /** What the user needs to know when inputs could not be opened: why nothing answered. */
    juce::String heldElsewhereNote (const juce::StringArray& inputs)
    {
        if (inputs.isEmpty())
            return {};

        return "; " + describeInputsNotOpened (inputs) + " (close it and try again)";
    }
}

std::optional<CliFailure> KeyboardSession::connect()
{
    // An input port given on the command line skips the search, and only those ports are asked.
    if (options.inputPort.isNotEmpty())
        return connectToGivenPorts();

    const auto outputs = ports->getOutputNames().size();

    if (outputs == 0)
        return CliFailure { exitNoKeyboard, "there is no MIDI output at all: is the keyboard plugged in?" };

    KeyboardProbe probe (*ports, &interrupted);   // its inputs stay open until the link is made
    const auto found = probe.findFirst();

    // Cancellation is checked before the result, so an interrupted search reports cancelled rather
    // than no keyboard.
    if (interrupted)
        return CliFailure { exitCancelled, "cancelled" };

    if (! found.has_value())
        return CliFailure { exitNoKeyboard, "no keyboard answered the identity request on any of the "
                                                + juce::String (outputs) + " MIDI outputs: is it plugged in and "
                                                  "switched on? (konsolion-cli ports lists the ports)"
                                                + heldElsewhereNote (probe.getInputsNotOpened()) };

    if (! manager->linkToKeyboard (*found))
        return CliFailure { exitNoKeyboard, "the keyboard went away before it could be linked" };

    return std::nullopt;
}

std::optional<CliFailure> KeyboardSession::connectToGivenPorts()
{
    const auto input = matchPortName (ports->getInputNames(), options.inputPort, "input");
    const auto output = matchPortName (ports->getOutputNames(), options.outputPort, "output");

    // The input's failure is reported before the output's.
    for (const auto* match : { &input, &output })
        if (match->failure.has_value())
            return match->failure;

    KeyboardProbe probe (*ports, &interrupted);
    const auto found = probe.askPorts (input.name, output.name);

    if (interrupted)
        return CliFailure { exitCancelled, "cancelled" };

    if (! found.has_value())
        return CliFailure { exitNoKeyboard, "the ports \"" + input.name + "\" and \"" + output.name
                                                + "\" did not answer as a Vantor keyboard"
                                                + heldElsewhereNote (probe.getInputsNotOpened()) };

    if (! manager->linkToKeyboard (*found))
        return CliFailure { exitNoKeyboard, "the keyboard went away before it could be linked" };

    return std::nullopt;
}

KeyboardReader::Result KeyboardSession::read (const std::function<void (double)>& progress)
{
    return reader->read ([] { return interrupted.load(); }, progress);
}

VerifiedSendReport KeyboardSession::sendAndVerify (const SettingsModel& model, const std::function<void (double)>& progress)
{
    // Progress is the sent share of the planned messages, so 150 of 300 shows 0.5. The send goes
    // on only while no interrupt has come, and the second callback lets the read-back stop too.
    return ::sendAndVerify (*manager, *reader, model,
                            [&progress] (int sent, int planned) {
                                progress ((double) sent / (double) planned);
                                return ! interrupted.load();
                            },
                            [] { return interrupted.load(); });
}
