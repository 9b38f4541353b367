#include "command_line.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

namespace {

constexpr const char* kProgram = "kormel-obstacle";
constexpr const char* kContext = "CommandLine";

//: The answer to --help. The program's name, the options and the names of
//: X11, Wayland, PulseAudio and PipeWire stay as they are; the manual page
//: is written from the English one.
constexpr const char* kUsage = QT_TRANSLATE_NOOP("CommandLine",
    "Usage: kormel-obstacle [-h | --help] [--version] [Qt's options...]\n"
    "\n"
    "Kormel obstacle detection system: a simulator of a car's acoustic parking\n"
    "warning, in a window of the desktop session (X11 or Wayland), heard through\n"
    "PulseAudio or PipeWire's pipewire-pulse.\n"
    "\n"
    "Options:\n"
    "  -h, --help  show this help and exit\n"
    "  --version   show the program's name and version and exit\n"
    "\n"
    "Qt's own options (-platform, -style, ...) are passed to Qt.\n");

// Qt's options that the program passes on, and whether a value follows.
struct QtOption {
    std::string_view name;
    bool takesValue;
};

constexpr std::array<QtOption, 17> kQtOptions{{
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true}, {"session", true},
    {"style", true}, {"stylesheet", true}, {"display", true}, {"geometry", true},
    {"reverse", false}, {"widgetcount", false}, {"nograb", false}, {"dograb", false}, {"sync", false},
}};

CommandLineAnswer Exit(int status, std::string out, std::string error = {})
{
    return {CommandLineAnswer::Action::Exit, status, std::move(out), std::move(error)};
}

// One line for standard error, after the program's name: `english` in the
// user's language with `argument` in its %1.
std::string ErrorLine(const Translate& translate, const char* english, const std::string& argument = {})
{
    QString line = QString::fromStdString(translate(kContext, english));
    if (!argument.empty())
        line = line.arg(QString::fromStdString(argument));
    return std::string(kProgram) + ": " + line.toStdString();
}

CommandLineAnswer UsageError(const Translate& translate, const char* english, const std::string& argument)
{
    return Exit(kUsageError, {}, ErrorLine(translate, english, argument));
}

// Qt reads its options with one dash or two, a value after '=' or as the
// next argument.
const QtOption* FindQtOption(std::string_view argument, bool& valueAttached)
{
    if (!argument.starts_with('-'))
        return nullptr;
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    const std::size_t equals = argument.find('=');
    valueAttached = equals != std::string_view::npos;
    const std::string_view name = argument.substr(0, equals);
    const auto found = std::find_if(kQtOptions.begin(), kQtOptions.end(),
                                    [&](const QtOption& option) { return option.name == name; });
    return found == kQtOptions.end() ? nullptr : &*found;
}

}  // namespace

std::string KeepEnglish(const char* /*context*/, const char* english)
{
    return english;
}

std::string ProcessEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

CommandLineAnswer ReadCommandLine(const std::vector<std::string>& arguments, const Environment& environment,
                                  const Translate& translate)
{
    bool platformChosen = !environment("QT_QPA_PLATFORM").empty();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h")
            return Exit(0, translate(kContext, kUsage));
        if (argument == "--version")
            return Exit(0, std::string(kProgram) + " " + KORMEL_VERSION + "\n");
        bool valueAttached = false;
        const QtOption* option = FindQtOption(argument, valueAttached);
        if (!option && argument.starts_with('-'))
            //: After the program's name on standard error. %1 is the option as the user typed it.
            return UsageError(translate, QT_TRANSLATE_NOOP("CommandLine", "unknown option '%1' (try --help)"),
                              argument);
        if (!option)
            //: After the program's name on standard error. %1 is what the user typed, such as a file name.
            return UsageError(translate, QT_TRANSLATE_NOOP("CommandLine", "unexpected argument '%1' (try --help)"),
                              argument);
        if (option->takesValue && !valueAttached && ++i == arguments.size())
            //: After the program's name on standard error. %1 is one of Qt's options, such as -style.
            return UsageError(translate, QT_TRANSLATE_NOOP("CommandLine", "option '%1' needs a value (try --help)"),
                              argument);
        platformChosen = platformChosen || option->name == "platform";
    }
    // Where the user chose a platform, Qt says whether it can start there.
    if (!platformChosen && environment("DISPLAY").empty() && environment("WAYLAND_DISPLAY").empty())
        return Exit(kNoDesktop, {},
                    //: After the program's name on standard error, started where there is no desktop
                    //: session. DISPLAY and WAYLAND_DISPLAY are the names of environment variables.
                    ErrorLine(translate, QT_TRANSLATE_NOOP("CommandLine",
                                                           "no display: start it in a desktop session (X11 or "
                                                           "Wayland), or set DISPLAY or WAYLAND_DISPLAY to the "
                                                           "display to show it on")));
    return {};
}
