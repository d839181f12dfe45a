// The common dialogs of the forms on Qt's own (non-native) dialogs, so that they run
// as modal children of their owner and end with the session like every other dialog.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QFileDialog;
class QWidget;

namespace gui {

// The file-open dialog, kept by its owner for as long as the owner lives: it offers
// the name accepted last again at the next use.
class OpenDialog {
 public:
  // filter_cp932: "description|patterns|description|patterns...", patterns separated by
  // ";"; the first entry is selected.
  OpenDialog(QWidget* owner, const std::string& title_cp932, const std::string& filter_cp932);

  std::string InitialDir;  // CP932; where the dialog opens
  std::string FileName;    // CP932; the full path accepted last

  // Runs the dialog; on accept FileName takes the chosen full path, which need not exist.
  bool Execute();

  QFileDialog* widget() const { return dialog_; }

 private:
  void use_filter(int index);

  QFileDialog* dialog_;
  std::vector<QStringList> patterns_;
};

// The font dialog's part of the message font.
struct FontChoice {
  QString face;
  std::int32_t size = 9;  // points
  std::int32_t color = 0;
  std::uint8_t style = 0;  // bold 1, italic 2, underline 4, strike-out 8
};

// Runs the font dialog on start, with the effects strike-out, underline and colour and
// any size; nullopt when cancelled. It opens on the face start's face is drawn with
// (gui/font.h); a face or colour the user leaves alone comes back as given.
std::optional<FontChoice> ChooseFont(QWidget* owner, const FontChoice& start);

enum class FolderOutcome { Chosen, Cancelled, NoPath };

struct FolderChoice {
  FolderOutcome outcome;
  QString path;  // the chosen folder as the file system names it
};

// A folders-only chooser modal to owner. A start folder that is not empty is shown
// selected, passed on exactly as typed.
FolderChoice BrowseForFolder(QWidget* owner, const std::string& title_cp932, const std::string& start_cp932);

}  // namespace gui
