/*
 * Turns the keyboard program's command-line arguments into a KeyboardProgramOptions and writes its
 * usage text. Two static tables drive both. valueTable holds the "--name VALUE" options, each
 * setting one field. faultTable holds the NAME[=VALUE] forms accepted after --fault, each with a
 * parser that fills the fault settings. parse walks the arguments and looks each one up in these
 * tables, and usage prints the same tables, so the help lists exactly what parse accepts.
 */
#include "simulator/KeyboardProgramOptions.h"

namespace
{
    /** A whole non-negative decimal number, nothing else. */
    std::optional<int> numberOf (const juce::String& text)
    {
        // At most 9 digits keeps the value under 1,000,000,000, inside int, so getIntValue cannot
        // overflow; "12a", "-3" and "1234567890" all give nullopt.
        if (text.isEmpty() || text.length() > 9 || ! text.containsOnly ("0123456789"))
            return std::nullopt;

        return text.getIntValue();
    }

    /** "A:B" as two numbers. */
    std::optional<std::pair<int, int>> pairOf (const juce::String& text)
    {
        // Both halves are parsed before the colon check, so "2:300" gives (2, 300), "5" fails on
        // the missing colon and "5:" on its empty second half; only the first colon splits, so
        // "1:2:3" fails because "2:3" is not a number.
        const auto first = numberOf (text.upToFirstOccurrenceOf (":", false, false));
        const auto second = numberOf (text.fromFirstOccurrenceOf (":", false, false));

        if (! text.contains (":") || ! first.has_value() || ! second.has_value())
            return std::nullopt;

        return std::make_pair (*first, *second);
    }

    /** "3" or "3,7,9". */
    template <typename Number>
    bool addNumbers (const juce::String& text, std::set<Number>& numbers)
    {
        // Numbers gather in a local set first, so one bad token leaves the caller's set untouched:
        // "3,x" adds nothing and fails, while "3,3" adds a single 3.
        std::set<Number> parsed;

        for (const auto& part : juce::StringArray::fromTokens (text, ",", {}))
        {
            const auto number = numberOf (part);

            if (! number.has_value())
                return false;

            parsed.insert ((Number) *number);
        }

        numbers.insert (parsed.begin(), parsed.end());
        // Text with no tokens adds nothing and fails, so "drop-answer=" is refused.
        return ! parsed.empty();
    }

    struct FaultOption
    {
        const char* name;
        const char* value;   // what it takes, empty when nothing
        const char* help;
        // Returns false when the value does not parse, which parse reports as an unknown fault.
        std::function<bool (KeyboardProgramOptions&, const juce::String&)> apply;
    };

    const std::vector<FaultOption>& faultTable()
    {
        using O = KeyboardProgramOptions;
        // Built once on first use; its order is the order usage lists the faults, and entries with
        // an empty value field are flags that ignore their argument.
        static const std::vector<FaultOption> table {
            { "drop-answer", "N[,N...]", "these answers (1 = the first) are never sent",
              [] (O& o, const juce::String& v) { return addNumbers (v, o.faults.dropAnswers); } },
            { "delay-answer", "N:MS", "answer N goes MS milliseconds late",
              [] (O& o, const juce::String& v) {
                  const auto p = pairOf (v);
                  // The comma expression stores MS under N and then yields true, so apply succeeds
                  // only when the pair parsed.
                  return p.has_value() && (o.faults.delayAnswersMs[p->first] = p->second, true); } },
            { "foreign-manufacturer", "", "answers carry another maker's identifier",
              [] (O& o, const juce::String&) { return o.faults.foreignManufacturer = true; } },
            { "truncate-answers", "BYTES", "answers are cut to this many bytes, then F7",
              [] (O& o, const juce::String& v) {
                  const auto n = numberOf (v);
                  // Same pattern for a single number: assign, then yield true.
                  return n.has_value() && (o.faults.truncateAnswersTo = *n, true); } },
            { "vanish-after-answers", "N", "the keyboard goes from the bus after N answers",
              [] (O& o, const juce::String& v) {
                  const auto n = numberOf (v);
                  return n.has_value() && (o.faults.vanishAfterAnswers = *n, true); } },
            { "vanish-after-receiving", "N", "the keyboard goes from the bus once N messages came in",
              [] (O& o, const juce::String& v) {
                  const auto n = numberOf (v);
                  // Stored as size_t, the type this counter uses.
                  return n.has_value() && (o.faults.vanishAfterReceiving = (size_t) *n, true); } },
            { "ignore-received", "N[,N...]", "these received messages (1 = the first) are lost inside",
              [] (O& o, const juce::String& v) { return addNumbers (v, o.faults.ignoreReceived); } },
            { "reject-block", "INDEX:TIMES", "the bootloader refuses block INDEX (0 = the first) TIMES times",
              [] (O& o, const juce::String& v) {
                  const auto p = pairOf (v);
                  // INDEX counts blocks from 0, unlike the 1-based answer and message numbers
                  // above.
                  return p.has_value() && (o.bootloaderFaults.rejectBlock[p->first] = p->second, true); } },
            { "bootloader-silent", "", "the bootloader never answers",
              [] (O& o, const juce::String&) { return o.bootloaderFaults.neverAnswer = true; } },
            { "vanish-at-block", "INDEX", "the keyboard goes from the bus when block INDEX comes",
              [] (O& o, const juce::String& v) {
                  const auto n = numberOf (v);
                  return n.has_value() && (o.bootloaderFaults.vanishAtBlock = *n, true); } },
            { "late-first-answer", "INDEX:MS", "the answer to block INDEX's first frame comes MS late",
              [] (O& o, const juce::String& v) {
                  const auto p = pairOf (v);
                  return p.has_value() && (o.bootloaderFaults.lateFirstAnswerMs[p->first] = p->second, true); } },
            { "bootloader-delay", "MS", "every bootloader answer comes MS late",
              [] (O& o, const juce::String& v) {
                  const auto n = numberOf (v);
                  return n.has_value() && (o.bootloaderAnswerDelayMs = *n, true); } },
        };
        return table;
    }

    struct ValueOption
    {
        const char* name;
        const char* value;
        const char* help;
        std::function<void (KeyboardProgramOptions&, const juce::String&)> apply;
    };

    const std::vector<ValueOption>& valueTable()
    {
        using O = KeyboardProgramOptions;
        // Each entry sets one field with no check of its own; the file-valued ones resolve against
        // the working directory, so a relative path means relative to where the program was
        // started.
        static const std::vector<ValueOption> table {
            { "--device", "DEVICE", "the gadget's raw MIDI device (default hw:Gadget,0)",
              [] (O& o, const juce::String& v) { o.rawMidiDevice = v; } },
            { "--gadget", "DIR", "the gadget's configfs directory (/sys/kernel/config/usb_gadget/NAME)",
              [] (O& o, const juce::String& v) { o.gadgetDirectory = juce::File::getCurrentWorkingDirectory().getChildFile (v); } },
            { "--controller", "UDC", "the USB device controller to plug into (default: the gadget's, else the first)",
              [] (O& o, const juce::String& v) { o.controller = v; } },
            { "--log", "FILE", "every frame received, one a line in hex; '# ' lines say what the cable did",
              [] (O& o, const juce::String& v) { o.logPath = v; } },
            { "--sent-log", "FILE", "every message sent to the host, one a line in hex",
              [] (O& o, const juce::String& v) { o.sentLogPath = v; } },
            { "--state-file", "FILE", "what the keyboard holds, read at the start and written at the end (.vr49)",
              [] (O& o, const juce::String& v) { o.stateFile = juce::File::getCurrentWorkingDirectory().getChildFile (v); } },
            { "--commands", "FIFO", "a FIFO it reads commands from, one a line ('help' lists them on its log)",
              [] (O& o, const juce::String& v) { o.commandFifo = v; } },
            { "--firmware-out", "FILE", "at the end, the last whole firmware image the bootloader took",
              [] (O& o, const juce::String& v) { o.firmwareOut = juce::File::getCurrentWorkingDirectory().getChildFile (v); } },
            { "--print-send-plan", "FILE", "only print the frames \"Send to Keyboard\" sends for a settings file, in hex",
              [] (O& o, const juce::String& v) { o.sendPlanOf = juce::File::getCurrentWorkingDirectory().getChildFile (v); } },
        };
        return table;
    }
}

bool KeyboardProgramOptions::addFault (const juce::String& fault)
{
    // "drop-answer=2,5" splits at the first '='; without '=' the name is the whole text and the
    // value is empty.
    const auto name = fault.upToFirstOccurrenceOf ("=", false, false);
    const auto value = fault.fromFirstOccurrenceOf ("=", false, false);

    for (const auto& option : faultTable())
        if (name == option.name)
            return (juce::String (option.value).isEmpty() == ! fault.contains ("=")) && option.apply (*this, value);

    return false;
}

std::optional<juce::String> KeyboardProgramOptions::parse (const juce::StringArray& arguments, KeyboardProgramOptions& options)
{
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // --help may appear anywhere and does not end the loop, so a later bad option is still
        // reported.
        if (argument == "--help" || argument == "-h")
        {
            options.help = true;
            continue;
        }

        const bool isFault = argument == "--fault";
        const auto value = std::find_if (valueTable().begin(), valueTable().end(),
                                         [&] (const ValueOption& o) { return argument == o.name; });

        if (! isFault && value == valueTable().end())
            return "unknown option " + argument;

        // Every option except help consumes the next argument as its value, even one starting with
        // "--": "--log --help" writes the log to a file named "--help".
        if (i + 1 >= arguments.size())
            return argument + " needs a value";

        const auto& given = arguments[++i];

        // Faults accepted before a failing one stay in options, but main exits on the returned
        // problem anyway.
        if (isFault && ! options.addFault (given))
            return "no fault \"" + given + "\" (--help lists them)";

        if (! isFault)
            value->apply (options, given);
    }

    // Checked after the loop so option order does not matter; --gadget can be left out only for
    // help or --print-send-plan, which never touch the gadget.
    if (! options.help && options.sendPlanOf == juce::File() && options.gadgetDirectory == juce::File())
        return juce::String ("--gadget is needed");

    return std::nullopt;
}

juce::String KeyboardProgramOptions::usage()
{
    juce::String text ("konsolion-keyboard --gadget DIR [options]\n"
                       "The simulated Vantor 49 and its bootloader on the raw MIDI device of a USB MIDI gadget:\n"
                       "the keyboard at the far end of a real USB cable. It runs until SIGINT or SIGTERM.\n\n");

    for (const auto& option : valueTable())
        text << "  " << juce::String (option.name + juce::String (" ") + option.value).paddedRight (' ', 26) << option.help << "\n";

    // Written by hand to line up with the padded lines above: 2 spaces plus 26 columns.
    text << "  --fault NAME[=VALUE]      misbehave (more than one may be given):\n";

    for (const auto& fault : faultTable())
    {
        // A fault with a value shows as "NAME=VALUE", for example "delay-answer=N:MS"; a flag
        // shows its name alone.
        const auto name = juce::String (fault.name) + (juce::String (fault.value).isEmpty() ? "" : "=" + juce::String (fault.value));
        // Fault lines are indented 6 and padded to 30, so their help starts at column 36, past the
        // longest form, "vanish-after-receiving=N".
        text << "      " << name.paddedRight (' ', 30) << fault.help << "\n";
    }

    return text;
}
