// konsolion-keyboard: the simulated Vantor 49 at the far end of a USB cable, on the raw
// MIDI device of a USB MIDI gadget, for checks of the program over the real MIDI stack.

#include "device/SendAllPlan.h"
#include "documents/SettingsFile.h"
#include "simulator/KeyboardCommandPipe.h"
#include "simulator/KeyboardProgramOptions.h"
#include "simulator/KeyboardStateFile.h"
#include "simulator/RawMidiBridge.h"

#include <alsa/asoundlib.h>

#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace
{
    /** SIGINT and SIGTERM end the program; blocked in every thread, taken by sigwait. */
    sigset_t endingSignals()
    {
        // main blocks this set with pthread_sigmask and later waits on it with sigwait, so both
        // calls must get the same two signals.
        sigset_t signals;
        sigemptyset (&signals);
        sigaddset (&signals, SIGINT);
        sigaddset (&signals, SIGTERM);
        return signals;
    }

    // A pulled cable makes alsa-lib print its failed calls; the log says what happened.
    void ignoreAlsaErrors (const char*, int, const char*, int, const char*, ...) {}

    // Prints the text on standard error and returns the status unchanged, so callers write return
    // failWith (...): 2 for bad arguments, 3 for a missing gadget directory, 4 for files that
    // cannot be read or written.
    int failWith (int status, const juce::String& text)
    {
        std::fprintf (stderr, "konsolion-keyboard: %s\n", text.toRawUTF8());
        return status;
    }

    /** The frames "Send to Keyboard" sends for a settings file, as the frame log writes them. */
    int printSendPlan (const juce::File& file)
    {
        // Starts from the catalogue defaults, so settings the file leaves out still have values
        // before planSendAll reads the model.
        auto model = SettingsModel::catalogueDefaults();

        if (const auto loaded = loadSettingsFile (file, model); loaded.failed())
            return failWith (4, file.getFullPathName() + ": " + loaded.getErrorMessage());

        // One hex line per frame in planSendAll's order; no ALSA, gadget or signal setup happens
        // on this path, which is why it runs without --gadget.
        for (const auto& frame : planSendAll (model).frames)
            std::printf ("%s\n", FrameLog::hexOf (frame).toRawUTF8());

        return 0;
    }

    void saveFirmware (const SimulatedKeyboard& keyboard, const juce::File& file, FrameLog& log)
    {
        // bootloader is a local copy and image refers into it, so image stays valid only until
        // this function returns.
        const auto bootloader = keyboard.getBootloaderState();
        const auto& image = bootloader.getImage();

        // Nothing is written without --firmware-out or without a whole image; a failed write is
        // only noted in the log, and main still returns 0.
        if (file == juce::File() || ! image.has_value())
            return;

        if (! file.replaceWithData (image->data(), image->size()))
            log.note ("the firmware image was not written to " + file.getFullPathName());
    }

    void applyFaults (SimulatedKeyboard& keyboard, const KeyboardProgramOptions& options)
    {
        keyboard.setFaults (options.faults);
        keyboard.setBootloaderFaults (options.bootloaderFaults, options.bootloaderAnswerDelayMs);
    }
}

int main (int argc, char* argv[])
{
    // argv[0] is skipped, so the parser sees options only.
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    KeyboardProgramOptions options;

    if (const auto problem = KeyboardProgramOptions::parse (arguments, options))
        return failWith (2, *problem + "\n" + KeyboardProgramOptions::usage());

    if (options.help)
    {
        std::printf ("%s", KeyboardProgramOptions::usage().toRawUTF8());
        return 0;
    }

    // --print-send-plan ends the program here, before signals, ALSA or the gadget are set up.
    if (options.sendPlanOf != juce::File())
        return printSendPlan (options.sendPlanOf);

    if (! options.gadgetDirectory.isDirectory())
        return failWith (3, "no gadget at " + options.gadgetDirectory.getFullPathName());

    snd_lib_error_set_handler (ignoreAlsaErrors);
    const auto signals = endingSignals();
    // While blocked, SIGINT and SIGTERM stay pending for the sigwait below instead of ending the
    // process at once, so the shutdown steps after it always run.
    pthread_sigmask (SIG_BLOCK, &signals, nullptr);   // before any thread starts, so every one inherits it

    VirtualMidiPortSystem ports;
    SimulatedKeyboard keyboard (ports);

    // A state file that fails to load exits with 4 before the gadget or bridge exists.
    if (options.stateFile != juce::File())
        if (const auto loaded = loadKeyboardState (options.stateFile, keyboard); loaded.failed())
            return failWith (4, options.stateFile.getFullPathName() + ": " + loaded.getErrorMessage());

    applyFaults (keyboard, options);

    FrameLog log (options.logPath);

    // A log is optional, but a named log that does not open stops the program.
    if (options.logPath.isNotEmpty() && ! log.isOpen())
        return failWith (4, "cannot write the log " + options.logPath);

    FrameLog sentLog (options.sentLogPath);

    if (options.sentLogPath.isNotEmpty() && ! sentLog.isOpen())
        return failWith (4, "cannot write the log " + options.sentLogPath);

    UsbGadget gadget (options.gadgetDirectory, options.controller);
    RawMidiBridge bridge (ports, keyboard, gadget, options.rawMidiDevice, log);
    bridge.setSentLog (&sentLog);
    // Captured by reference, it runs both from the command pipe's save action and at shutdown; a
    // failed save is only logged.
    const auto saveState = [&] {
        if (options.stateFile != juce::File())
            if (const auto saved = saveKeyboardState (keyboard, options.stateFile); saved.failed())
                log.note ("the state was not saved: " + saved.getErrorMessage());
    };

    std::unique_ptr<KeyboardCommandPipe> commands;

    if (options.commandFifo.isNotEmpty())
    {
        // The quit action raises SIGTERM at this process; with it blocked, the sigwait below takes
        // it, so a command and an outside signal end the program the same way.
        commands = std::make_unique<KeyboardCommandPipe> (options.commandFifo, keyboard,
            KeyboardCommands::Actions { saveState, [] { kill (getpid(), SIGTERM); } },
            [&log] (const juce::String& problem) { log.note (problem); });

        if (! commands->isOpen())
            return failWith (4, "cannot read commands from " + options.commandFifo);
    }

    bridge.start();

    int signal = 0;
    // Returns after SIGINT or SIGTERM; which signal came is not used.
    sigwait (&signals, &signal);

    // The command reader is closed first and the bridge stopped next, so neither can change the
    // keyboard while its state and firmware are written.
    commands.reset();
    bridge.stop();
    saveState();
    saveFirmware (keyboard, options.firmwareOut, log);
    log.note ("stopped");
    return 0;
}
