/*
 * Decides, before Qt starts, whether the program answers on the console or opens its window. It
 * reads the arguments left to right. The first --help, -h or --version found prints its text and
 * ends the program with 0. Known Qt options, with their values, are skipped. Anything else stops
 * the program with status 2 and a short usage. Arguments after the first answer are not checked:
 * "--help --bogus" prints the help, while "--bogus --help" is refused.
 */
#include "shell/logic/commandline.h"

#include <array>
#include <string_view>

namespace CommandLine {

namespace {

constexpr std::string_view Usage = "Usage: vantrel [--help | --version] [Qt options]\n";

constexpr std::string_view Help = "Keeps a checkbook register, prints blank register booklets and keeps card\n"
                                  "numbers safe in encrypted files.\n"
                                  "\n"
                                  "  -h, --help     print this help and exit\n"
                                  "      --version  print the version and exit\n"
                                  "\n"
                                  "Qt's own options (-platform, -style, -display, -geometry, ...) are\n"
                                  "accepted too. Without options the program opens its window.\n";

struct QtOption {
    std::string_view name;
    bool takesValue;
};

// The options QApplication and its platform plugins take out of the argument
// list. Qt also accepts each of them with two leading dashes.
constexpr std::array QtOptions{
    QtOption{"-platform", true},
    QtOption{"-platformpluginpath", true},
    QtOption{"-platformtheme", true},
    QtOption{"-plugin", true},
    QtOption{"-qwindowgeometry", true},
    QtOption{"-qwindowicon", true},
    QtOption{"-qwindowtitle", true},
    QtOption{"-reverse", false},
    QtOption{"-session", true},
    QtOption{"-style", true},
    QtOption{"-stylesheet", true},
    QtOption{"-widgetcount", false},
    QtOption{"-testability", false},
    // X11 (the xcb plugin).
    QtOption{"-display", true},
    QtOption{"-geometry", true},
    QtOption{"-title", true},
    QtOption{"-icon", true},
    QtOption{"-name", true},
    QtOption{"-visual", true},
    QtOption{"-sync", false},
    QtOption{"-nograb", false},
    QtOption{"-dograb", false},
};

// The Qt option `argument` names, or nothing. Options that take a value may
// also be written -option=value; `joined` tells whether it was.
const QtOption *qtOption(std::string_view argument, bool &joined)
{
    // "--style" becomes "-style", so one table serves both spellings. A lone "--" becomes "-",
    // which is not in the table.
    if (argument.starts_with("--"))
        argument.remove_prefix(1);
    // Example: "-style=fusion" gives the name "-style" and joined is true. "-reverse=1" matches a
    // flag that takes no value, so it returns nullptr and is refused.
    const std::string_view::size_type equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    for (const QtOption &option : QtOptions) {
        if (option.name != name)
            continue;
        joined = equals != std::string_view::npos;
        if (joined && !option.takesValue)
            return nullptr;
        return &option;
    }
    return nullptr;
}

int refuse(std::ostream &err, std::string_view what, std::string_view argument)
{
    err << "vantrel: " << what << " '" << argument << "'\n" << Usage << "Try 'vantrel --help' for more information.\n";
    // Status 2 marks a usage error, apart from the 0 of an answer.
    return 2;
}

} // namespace

std::optional<int> answer(int argc, const char *const *argv, std::ostream &out, std::ostream &err)
{
    // Starts at 1 to skip the program's own name.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            out << Usage << '\n' << Help;
            return 0;
        }
        if (argument == "--version") {
            out << "Vantrel " << VANTREL_VERSION << '\n';
            return 0;
        }
        bool joined = false;
        if (const QtOption *option = qtOption(argument, joined)) {
            // Its value is Qt's to judge, whatever it looks like.
            if (option->takesValue && !joined)
                ++i;
            continue;
        }
        // Anything starting with '-', a lone "-" included, is an unknown option; anything else is
        // an unexpected argument.
        return refuse(err, argument.starts_with('-') ? "unknown option" : "unexpected argument", argument);
    }
    return std::nullopt;
}

} // namespace CommandLine
