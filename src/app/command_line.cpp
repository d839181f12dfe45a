/*
 * Answers the informational options from argv[1] alone, before the instance guard, the display or
 * Qt is touched. run_program ends with the status given here and goes on to start only on nullopt.
 */
#include "app/command_line.h"

#include <string_view>

#include "core/about.h"

std::optional<int> answer_info_option(int argc, char** argv, std::ostream& out) {
  if (argc < 2 || argv[1] == nullptr) return std::nullopt;
  const std::string_view arg = argv[1];
  if (arg == "--version") {
    out << "pomurika " << kReleaseVersion << '\n';
  } else if (arg == "--help" || arg == "-h") {
    out << "Usage: pomurika [PICTURE]\n"
           "Shows a picture on the desktop as a borderless window with a message that counts the\n"
           "days to (and then since) a date you choose. PICTURE, a .jpg or .bmp file, is shown in\n"
           "place of a random picture from the folder of the settings. Right-click the picture\n"
           "for the options. The settings are kept in pomurika.INI beside the executable, or in\n"
           "~/.config/pomurika/ when the executable's folder cannot be written.\n"
           "\n"
           "  -h, --help     show this text and end\n"
           "      --version  show the version and end\n";
  } else {
    // A picture's path lands here too, as does an option not known above.
    return std::nullopt;
  }
  out.flush();
  // The flush comes first so that a failed write, as on a full disk, shows in the stream's state
  // and gives status 1.
  return out ? 0 : 1;
}
