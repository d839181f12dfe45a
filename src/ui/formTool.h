// TToolForm: the options dialog. It edits a copy of the settings: LoadOptions at its
// first tick, or as it is shown when that tick still waits, StoreOptions and the apply
// cycle when it closes with OK.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gui/dialog.h"
#include "settings/formMain.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace gui {
struct FontChoice;
class DatePicker;
class GroupBox;
class OpenDialog;
class Timer;
class UpDown;
}  // namespace gui

class TToolForm : public gui::Dialog {
  Q_OBJECT

 public:
  explicit TToolForm(QWidget* owner);
  ~TToolForm() override;

  // Event handlers.
  void TimerTimer();
  void checkRandomFileClick();
  void checkTimerClick();
  void btnBrowseClick();
  void btnFileClick();
  void btnFontClick();
  void btnAboutClick();
  // On OK: StoreOptions, then the picture window's apply cycle. An error keeps the
  // dialog open.
  void FormClose(int modal_result);

  // Controls directly on the form.
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnAbout;
  QLabel* FontOptionLabel;  // invisible; holds the message font being edited
  gui::GroupBox* ImageOption;
  gui::GroupBox* LabelOption;
  gui::GroupBox* Options;
  gui::GroupBox* TimerOption;
  // Options.
  QLabel* labelMemorialDate;
  gui::DatePicker* MemorialDate;
  QCheckBox* checkRealtime;
  // ImageOption.
  QLabel* labelImageFolder;
  QLineEdit* ImageFolder;
  QPushButton* btnBrowse;
  QCheckBox* checkRandomFile;
  QLabel* labelFileName;
  QLineEdit* ImageFileName;
  QPushButton* btnFile;
  // TimerOption.
  QLabel* labelTimerInterval;
  QCheckBox* checkTimer;
  gui::UpDown* UpDown;
  QLineEdit* TimerInterval;
  // LabelOption.
  QLabel* labelLabelText;
  QLineEdit* LabelText;
  QLabel* labelPastMessage;
  QLineEdit* PastMessage;
  QLabel* lableLabelTextExamine;
  QLabel* labelReachMessage;
  QLineEdit* ReachMessage;
  QLabel* labelReachMessageExamine;
  QPushButton* btnFont;
  // Components.
  std::unique_ptr<gui::OpenDialog> OpenDialog;
  gui::Timer* Timer;

  // The message font being edited (the font of FontOptionLabel).
  TFont EditedFont;
  // LabelPosition, carried through unchanged.
  std::int32_t CarriedLabelPosition = 0;

  // Gives FontOptionLabel the edited font.
  void ShowEditedFont();
  // Whether the controls hold the settings yet (LoadOptions has run).
  bool loaded() const { return loaded_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  bool loaded_ = false;
};

extern TToolForm* ToolForm;

// Holder -> dialog.
void LoadOptions();
// Dialog -> holder; raises "'%s' は整数ではありません" when the interval is no integer,
// after every other value is stored.
void StoreOptions();

// The font dialog's answer into the edited font. A new face follows the holder's rule
// (an empty one keeps the current face, a longer one keeps its first 31 bytes); the
// character set stays.
void TakeFontChoice(TFont& font, const gui::FontChoice& chosen);

// The folder chooser over the options dialog: the chosen folder, or start_folder when
// cancelled or when no path can be had (then with an error box).
std::string SelectFolder(const std::string& start_folder);
