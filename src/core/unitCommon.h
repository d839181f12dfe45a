// unitCommon: the settings file, the picture file choice and long file names. Every
// routine acts on the one settings holder through MainForm.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/error.h"

// --- Settings file (unitCommon.cpp) ---

// The executable's path with its extension replaced by ".INI".
std::string GetIniFileName();
// Where the settings live. Beside the executable (GetIniFileName) while its folder can be
// written; otherwise, as in a system-wide install, <user_config_folder>/<name>.INI, where
// a file beside the executable, if any, is read as the starting point until the user's own
// file exists. A settings folder that another user could change is refused: nothing is
// read from it or saved to it. All CP932.
struct SettingsLocation {
  std::string file;            // the file read and written
  std::string seed;            // beside the executable, read while file does not exist; empty when file is beside it
  std::string picture_folder;  // the picture folder while the settings name none
  std::string refused;         // the user's settings folder when it is refused, else empty
};
SettingsLocation FindSettingsLocation();
// Reads the nineteen keys and the view settings ("表示", all off when absent) into the
// settings holder; raises on an unreadable date. A refused settings folder is named in a
// warning, and only the file beside the executable is read.
void LoadSettings();
// Writes the nineteen keys, and the view settings once one is on or the file has them;
// raises SaveSettingsError when a write fails. Writes nothing to the settings folder that
// LoadSettings warned about; one refused since then fails the save (EPERM).
void SaveSettings();
// The report "%s に書き込めません", and why the file could not be written (the causes of
// platform::Profile::save), for whoever catches it to tell more than the report.
class SaveSettingsError : public base::Error {
 public:
  SaveSettingsError(std::string message_cp932, std::error_code cause)
      : base::Error(std::move(message_cp932)), cause_(cause) {}
  const std::error_code& cause() const noexcept { return cause_; }

 private:
  std::error_code cause_;
};

// --- Picture file choice (unitCommon_pictures.cpp) ---

// The picture-type rule: the extension, lower-cased in A to Z only, is ".jpg" or ".bmp"; with
// the view setting "formats" on, any of the format table's (picture/formats.h).
bool IsPictureFileName(std::string_view name);
// The extensions the rule takes at the moment, without their dots: ".jpg" and ".bmp" first, then
// the rest of the table's in its order.
std::vector<std::string_view> picture_extensions();
// The extension of a name: from its last "." after the last path separator, else empty.
std::string ExtractFileExt(std::string_view name);

// Replaces ImageFileList with the picture files of folder, in directory order. With the view
// setting subfolders on, those of its subfolders too, as paths relative to folder
// ("sub/a.jpg"), by the rules and bounds of platform::walk_tree.
void ListImageFiles(const std::string& folder);
// With RandomImage set: lists ImageFolder and makes a random picture of it the
// current ImageFileName; warns "読み込む画像がありません。" when there is none.
void ChooseRandomImage();
// Pictures whose load or decoding failed. The random choice passes a remembered file by while
// its size and modification time stay as they were, unless every picture of the folder is one.
void RememberBrokenPicture(const std::string& path);
bool IsKnownBrokenPicture(const std::string& path);

// Rebuilds path with the stored name of each component.
std::string ExpandLongFileName(const std::string& path);

// The random generator: one 32-bit state, seeded at start-up from the tick count.
extern std::uint32_t RandSeed;
// A draw uniform over 0 .. n-1.
std::int32_t Random(std::int32_t n);
