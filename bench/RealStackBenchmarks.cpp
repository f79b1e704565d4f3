/*
 * Measures the paced link transfers twice in one run: over the system's MIDI ports to the real
 * keyboard, then to a simulated keyboard on in-process ports. Each median is printed against its
 * floor, and then the real figures against the simulated ones. measureTransfers fills a
 * LinkFigures from one KeyboardSession, and each firmware figure comes afterwards from a session
 * of its own, with -1 meaning failed or not measured. Each session lives in its own scope, so its
 * scan, link and ports are closed before the next one is built.
 */
#include "bench/RealStackBenchmarks.h"

#include "bench/BenchSupport.h"
#include "bench/DeviceBenchmarks.h"
#include "cli/KeyboardSession.h"
#include "firmware/FirmwareBurner.h"
#include "device/BootloaderPortName.h"
#include "device/RunningUnderWine.h"
#include "firmware/UpdatePort.h"

#include <cstdio>
#include <fstream>

namespace
{
    // The read's floor is 2 ms for each request the reader sends, plus its wait for the optional
    // answer.
    constexpr double readFloorMs = KeyboardReader::messagesSent * 2.0 + KeyboardReader::optionalAnswerWaitMs;
    const juce::String readFloorText ("24 requests x 2 ms + 100 ms for the options");
    // 64 × 1024 = 65536 bytes, the size the floor is computed for and the printed label names.
    constexpr juce::int64 imageBytes = 64 * 1024;

    struct LinkFigures
    {
        double readMs = 0, sendAllMs = 0, verifiedMs = 0, firmwareMs = 0;
        int frames = 0;
    };

    juce::String keyboardCommandPipe()
    {
        return juce::SystemStats::getEnvironmentVariable ("KONSOLION_KEYBOARD_COMMANDS", {});
    }

    bool bootloaderListed (MidiPortSystem& ports)
    {
        const auto outputs = ports.getOutputNames();
        return std::any_of (outputs.begin(), outputs.end(), [] (const auto& name) { return isUpdatePortName (name); });
    }

    /** Read, send-all and verified send, `runs` times each, on one link. */
    std::optional<LinkFigures> measureTransfers (KeyboardSession& session, int runs)
    {
        // A failed connect is printed and gives no figures; the caller decides whether that ends
        // the run.
        if (const auto failure = session.connect())
        {
            std::printf ("no keyboard: %s\n", failure->message.toRawUTF8());
            return std::nullopt;
        }

        std::vector<double> reads, sends, verified;
        LinkFigures figures;
        SettingsModel model;

        for (int run = 0; run < runs; ++run)
        {
            bool holds = false;
            // Each run reads first and then sends that same model, so both sends carry what the
            // keyboard held a moment before.
            reads.push_back (millisecondsOf ([&] { model = session.read ([] (double) {}).model; }));
            sends.push_back (millisecondsOf ([&] { figures.frames = session.getManager().sendModel (model).framesSent; }));
            verified.push_back (millisecondsOf ([&] { holds = session.sendAndVerify (model, [] (double) {}).keyboardHoldsWhatWasSent(); }));

            // A failed check is only printed; its time still goes into the median.
            if (! holds)
                std::printf ("verified send: the keyboard did not hold what was sent\n");
        }

        figures.readMs = median (reads);
        figures.sendAllMs = median (sends);
        figures.verifiedMs = median (verified);
        return figures;
    }

    juce::File writeImage()
    {
        juce::MemoryBlock bytes ((size_t) imageBytes);
        // Byte i is i × 7 kept to its low eight bits: i = 40 gives 280, stored as 24.
        for (size_t i = 0; i < bytes.getSize(); ++i)
            bytes[i] = (char) (i * 7);

        auto file = juce::File::createTempFile (".bin");
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    /** One transfer of the image to a bootloader the session's ports list; -1 when it failed. */
    double transferImage (KeyboardSession& session, const juce::File& image)
    {
        auto& manager = session.getManager();
        FirmwareBurner burner (manager, [] (double) {});
        burner.setTraceSink ([] (const juce::String&) {});

        if (! attachUpdatePort (&burner, "USB A", manager))
            return -1.0;

        FirmwareBurnThread worker (burner, image.getFullPathName());
        // The time runs from starting the worker until it ends or 600000 ms pass, whichever comes
        // first.
        const auto ms = millisecondsOf ([&] {
            worker.startThread();
            KeyboardSession::waitUntil ([&] { return ! worker.isThreadRunning(); }, 600000);
        });

        attachUpdatePort (nullptr, "USB A", manager);
        return worker.succeeded ? ms : -1.0;
    }

    /** The real keyboard is told to restart as its bootloader, takes the image and comes back. */
    double transferOverTheCable (const juce::File& image)
    {
        CliOptions options;
        KeyboardSession session (options);
        // A line written to the command pipe asks the keyboard program on the far side to restart
        // as its bootloader.
        std::ofstream (keyboardCommandPipe().toStdString()) << "update-mode\n";

        // Under Wine a program sees only the devices there were when it started.
        if (! KeyboardSession::waitUntil ([&] { return bootloaderListed (session.getPorts()); }, 15000))
        {
            std::printf ("firmware: the bootloader did not appear to this program\n");
            return -1.0;
        }

        const auto ms = transferImage (session, image);
        // Both waits are bounded at 15 s and their results unchecked; they give the keyboard time
        // to leave its bootloader and relink before the session closes.
        KeyboardSession::waitUntil ([&] { return ! bootloaderListed (session.getPorts()); }, 15000);
        KeyboardSession::waitUntil ([&] { return session.connect() == std::nullopt; }, 15000);
        return ms;
    }

    double transferInProcess (const juce::File& image)
    {
        CliOptions options;
        // The update-mode fault starts the simulated keyboard in its bootloader, so its port is
        // listed at once and no restart is asked for or timed.
        options.simulate = true;
        options.simulatedFault = "update-mode";
        KeyboardSession session (options);
        return transferImage (session, image);
    }

    void printFigures (const juce::String& where, int runs, const LinkFigures& f)
    {
        // Send-all's floor is 2 ms per frame (300 frames give 600 ms); the verified send adds the
        // read floor, since it sends and then reads back.
        const auto framesText = juce::String (f.frames) + " frames x 2 ms";
        printResult (where + "configuration read", runs, f.readMs, readFloorMs, readFloorText);
        printResult (where + "send-all (" + juce::String (f.frames) + " frames)", runs, f.sendAllMs, 2.0 * f.frames, framesText);
        printResult (where + "verified send", runs, f.verifiedMs, 2.0 * f.frames + readFloorMs, framesText + " + the read");
        // A negative firmware figure, failed or not measured, prints no firmware line.
        if (f.firmwareMs >= 0)
            printResult (where + "firmware 64 KiB", 1, f.firmwareMs, firmwareTransferFloorMs (imageBytes, 0.0),
                     "start + blocks x max(2 ms, the block's intake)");
    }
}

void benchmarkRealStack (int runs)
{
    // An empty variable stops the whole run before any session is made.
    if (keyboardCommandPipe().isEmpty())
    {
        std::printf ("KONSOLION_KEYBOARD_COMMANDS names no keyboard program: run bench/realstack.sh in the guest\n");
        return;
    }

    const auto image = writeImage();
    LinkFigures real, inProcess;

    {
        CliOptions options;
        KeyboardSession session (options);
        // A real link that cannot be made ends the run, while a failed in-process one below only
        // leaves zeros.
        if (const auto figures = measureTransfers (session, runs))
            real = *figures;
        else
            return;
    }
    {
        CliOptions options;
        options.simulate = true;
        KeyboardSession session (options);
        inProcess = measureTransfers (session, runs).value_or (LinkFigures {});
    }

    // Under Wine a program sees no device plugged in after it started: not the bootloader.
    real.firmwareMs = -1.0;

    if (isRunningUnderWine())
        std::printf ("firmware over the cable: not measured under Wine (the bootloader would not be seen)\n");
    else
        real.firmwareMs = transferOverTheCable (image);

    inProcess.firmwareMs = transferInProcess (image);
    image.deleteFile();

    printFigures ("real stack: ", runs, real);
    printFigures ("in-process: ", runs, inProcess);


    // The in-process median serves as the floor, so the ratio is real over in-process: 900 ms
    // against 300 ms prints 3.000, and an in-process 0 prints ratio 0.
    printResult ("real stack / in-process: read", runs, real.readMs, inProcess.readMs, "the in-process read");
    printResult ("real stack / in-process: send-all", runs, real.sendAllMs, inProcess.sendAllMs, "the in-process send");
    printResult ("real stack / in-process: verified", runs, real.verifiedMs, inProcess.verifiedMs, "the in-process send");
    if (real.firmwareMs >= 0)
        printResult ("real stack / in-process: firmware", 1, real.firmwareMs, inProcess.firmwareMs, "the in-process transfer");
}
