#include "command_line.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

namespace {

constexpr const char* kProgram = "kormel-obstacle";

constexpr const char* kUsage =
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
    "Qt's own options (-platform, -style, ...) are passed to Qt.\n";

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

CommandLineAnswer UsageError(const std::string& what)
{
    return Exit(kUsageError, {}, std::string(kProgram) + ": " + what + " (try --help)");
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

std::string ProcessEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

CommandLineAnswer ReadCommandLine(const std::vector<std::string>& arguments, const Environment& environment)
{
    bool platformChosen = !environment("QT_QPA_PLATFORM").empty();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h")
            return Exit(0, kUsage);
        if (argument == "--version")
            return Exit(0, std::string(kProgram) + " " + KORMEL_VERSION + "\n");
        bool valueAttached = false;
        const QtOption* option = FindQtOption(argument, valueAttached);
        if (!option)
            return UsageError(argument.starts_with('-') ? "unknown option '" + argument + "'"
                                                         : "unexpected argument '" + argument + "'");
        if (option->takesValue && !valueAttached && ++i == arguments.size())
            return UsageError("option '" + argument + "' needs a value");
        platformChosen = platformChosen || option->name == "platform";
    }
    // Where the user chose a platform, Qt says whether it can start there.
    if (!platformChosen && environment("DISPLAY").empty() && environment("WAYLAND_DISPLAY").empty())
        return Exit(kNoDesktop, {},
                    std::string(kProgram) +
                        ": no display: start it in a desktop session (X11 or Wayland), "
                        "or set DISPLAY or WAYLAND_DISPLAY to the display to show it on");
    return {};
}
