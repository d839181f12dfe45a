/*
 * Builds the options dialog from a table of controls and lets the user edit copies of the settings
 * held by MainForm. The copies are loaded once, by the timer's tick or by the first show,
 * whichever comes first. Closing with OK writes them back and has ImageForm apply them; any other
 * close leaves MainForm as it was. Loading and storing reach the dialog through the global
 * ToolForm, not through a parameter, so ToolForm must point to this dialog, and MainForm must be
 * set, before the tick comes.
 */
#include "ui/formTool.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>
#include <variant>

#include "base/convert.h"
#include "base/cp932.h"
#include "core/unitCommon.h"
#include "gui/application.h"
#include "gui/common_dialogs.h"
#include "gui/date_picker.h"
#include "gui/font.h"
#include "gui/message_box.h"
#include "gui/text.h"
#include "gui/timer.h"
#include "gui/up_down.h"
#include "settings/formMain.h"
#include "ui/formAbout.h"
#include "ui/formImage.h"

using base::sj;
using gui::qstr;

// The dialog that LoadOptions and StoreOptions work on, and the owner of the folder chooser. The
// constructor does not set it; the destructor clears it.
TToolForm* ToolForm = nullptr;

namespace {

// The chooser's first entry follows the picture-type rule of the moment.
std::string PictureFilter() {
  // Builds the same list twice, once to read and once to match. For the extensions bmp and jpg,
  // shown becomes "*.bmp; *.jpg" and patterns becomes "*.bmp;*.jpg".
  std::string shown, patterns;
  for (const std::string_view ext : picture_extensions()) {
    shown.append(shown.empty() ? "*." : "; *.").append(ext);
    patterns.append(patterns.empty() ? "*." : ";*.").append(ext);
  }
  // Bars separate the parts: caption, patterns, caption, patterns. The second entry lets the user
  // pick a file of any extension.
  return sj("画像ﾌｧｲﾙ (") + shown + ")|" + patterns + sj("|すべてのﾌｧｲﾙ (*.*)|*.*");
}

// A label whose mnemonic focuses the control, or with none is only drawn.
struct Label {
  QLabel** label;
  // Read when the label is made, so the row of the edit must stand before the row of its label.
  QLineEdit** focus = nullptr;
};
// An explanation that wraps within its width.
struct Note {
  QLabel** label;
};
// Spin buttons that step the number in their edit.
struct Spin {
  gui::UpDown** up_down;
  // Read when the buttons are made, so here too the edit's row must come first.
  QLineEdit** edit;
  std::int32_t min, max;
};

// Which control a row makes, named by the member that receives it: by address, because
// the rows are written before any control exists.
using Control = std::variant<QPushButton**, QCheckBox**, QLineEdit**, QLabel**, gui::GroupBox**, gui::DatePicker**,
                             Label, Note, Spin>;

struct Row {
  Control control;
  // The address of the member, not its value: the group box does not exist yet when the table is
  // written. Its row must stand before the rows of the controls inside it.
  gui::GroupBox** group;  // where it sits; nullptr: on the dialog itself
  int left, top, width, height;
  // The date picker and the spin buttons leave this null, which is allowed because their overloads
  // in Make never read it. A row of any other kind needs a caption.
  const char* caption = nullptr;  // an edit's design-time text
};

// Makes the control of one row, stores it in its member and gives it back.
struct Make {
  QWidget* parent;
  const char* caption;

  // With autoDefault, Enter presses the button that has the focus; elsewhere in the dialog it
  // presses OK, the default button.
  QWidget* operator()(QPushButton** b) const {
    *b = new QPushButton(text(), parent);
    (*b)->setAutoDefault(true);
    return *b;
  }
  // The assignment stores the new control in its member and yields the same pointer as the result.
  QWidget* operator()(QCheckBox** c) const { return *c = new QCheckBox(text(), parent); }
  QWidget* operator()(QLineEdit** e) const { return *e = new QLineEdit(text(), parent); }
  QWidget* operator()(QLabel** l) const { return *l = new QLabel(text(), parent); }
  QWidget* operator()(gui::GroupBox** g) const { return *g = new gui::GroupBox(parent, sj(caption)); }
  QWidget* operator()(gui::DatePicker** d) const {
    *d = new gui::DatePicker(parent);
    (*d)->set_range(TMemorialDate::kFirstDay, TMemorialDate::kLastDay);
    (*d)->SetDate(36281);  // 1 May 1999
    return *d;
  }
  QWidget* operator()(const Label& l) const {
    return *l.label = gui::mnemonic_label(parent, sj(caption), l.focus ? *l.focus : nullptr);
  }
  QWidget* operator()(const Note& n) const {
    *n.label = new QLabel(text(), parent);
    (*n.label)->setWordWrap(true);
    (*n.label)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return *n.label;
  }
  QWidget* operator()(const Spin& s) const { return *s.up_down = new gui::UpDown(parent, *s.edit, s.min, s.max); }

  QString text() const { return qstr(sj(caption)); }
};

constexpr const char* kLabelTextNote =
    "上のﾃｷｽﾄがｶｳﾝﾀｰの当日まで、および、当日後のﾒｯｾｰｼﾞにそのままなります。"
    "「%d」としたところが、残り日数と置換されます。";
constexpr const char* kReachMessageNote =
    "当日になった時に表示する、ﾒｯｾｰｼﾞを指定します。ここには、上の「%d」指定は使えません。";

}  // namespace

// Makes and arranges the controls but reads no setting: until TimerTimer has run, they hold the
// design's texts and states.
TToolForm::TToolForm(QWidget* owner) : gui::Dialog(owner, sj("ｵﾌﾟｼｮﾝ設定"), 506, 406) {
  setObjectName(QStringLiteral("ToolForm"));

  // The design at 96 dpi, in the order the controls are made, which is the order they stack in.
  gui::GroupBox** const dialog = nullptr;
  // clang-format off
  const Row design[] = {
    // control                                 in            left top width height caption
    {&btnOK,                                   dialog,       416,   8,  81,  25, "OK"},
    {&btnCancel,                               dialog,       416,  40,  81,  25, "ｷｬﾝｾﾙ"},
    {&btnAbout,                                dialog,       416, 368,  81,  25, "情報(&A)..."},
    {&FontOptionLabel,                         dialog,       408, 144,  83,  12, "FontOptionLabel"},
    {&ImageOption,                             dialog,         8,  64, 393,  97, "ｲﾒｰｼﾞ設定(&I)"},
    {&LabelOption,                             dialog,         8, 240, 393, 153, "ﾒｯｾｰｼﾞ設定(&L)"},
    {&Options,                                 dialog,         8,   8, 393,  49, "設定(&O)"},
    {&TimerOption,                             dialog,         8, 168, 393,  65, "ﾀｲﾏｰ設定(&T)"},
    // The date.
    {&MemorialDate,                            &Options,      72,  16, 177,  20},
    {Label{&labelMemorialDate},                &Options,       8,  20,  51,  12, "指定日(&X)"},
    {&checkRealtime,                           &Options,     264,  18, 113,  17, "ﾘｱﾙﾀｲﾑ監視する。"},
    // The picture.
    {&ImageFolder,                             &ImageOption,  56,  18, 241,  20, "ImageFolder"},
    {Label{&labelImageFolder, &ImageFolder},   &ImageOption,   8,  22,  46,  12, "ﾌｫﾙﾀﾞ(&D)"},
    {&btnBrowse,                               &ImageOption, 304,  16,  81,  25, "参照..."},
    {&checkRandomFile,                         &ImageOption,  56,  72, 225,  17, "ﾌｫﾙﾀﾞ内の画像ﾌｧｲﾙを自分で指定する。"},
    {&ImageFileName,                           &ImageOption,  56,  50, 241,  20, "ImageFileName"},
    {Label{&labelFileName, &ImageFileName},    &ImageOption,   8,  54,  43,  12, "ﾌｧｲﾙ(&F)"},
    {&btnFile,                                 &ImageOption, 304,  48,  81,  25, "ﾌｧｲﾙ指定..."},
    // The automatic change.
    {Label{&labelTimerInterval},               &TimerOption,   8,  20,  35,  12, "間隔(&I)"},
    {&checkTimer,                              &TimerOption,  64,  40, 129,  17, "ﾀｲﾏｰを有効にする。"},
    {&TimerInterval,                           &TimerOption,  64,  16, 137,  20, "0"},
    {Spin{&UpDown, &TimerInterval, 0, 13000},  &TimerOption, 201,  16,  15,  20},
    // The message.
    {&LabelText,                               &LabelOption,  64,  16, 321,  20, "LabelText"},
    {Label{&labelLabelText, &LabelText},       &LabelOption,   8,  20,  46,  12, "ﾃｷｽﾄ(&M)"},
    {&PastMessage,                             &LabelOption,  64,  40, 321,  20, "PastMessage"},
    {Label{&labelPastMessage},                 &LabelOption,   8,  44,  51,  12, "経過後(&P)"},
    {Note{&lableLabelTextExamine},             &LabelOption,  64,  64, 321,  25, kLabelTextNote},
    {&ReachMessage,                            &LabelOption,  64,  96, 321,  20, "ReachMessage"},
    {Label{&labelReachMessage, &ReachMessage}, &LabelOption,   8, 100,  40,  12, "当日(&R)"},
    {Note{&labelReachMessageExamine},          &LabelOption,  64, 120, 233,  25, kReachMessageNote},
    {&btnFont,                                 &LabelOption, 304, 120,  81,  25, "ﾌｫﾝﾄ設定..."},
  };
  // clang-format on
  for (const Row& r : design) {
    // By now the group's own row has been handled, so its member points to a real group box.
    QWidget* const parent = r.group ? static_cast<QWidget*>(*r.group) : this;
    // The type held in the row's variant picks the overload of Make, so a new kind of control
    // needs both an alternative in Control and an overload there.
    place(std::visit(Make{parent, r.caption}, r.control), r.left, r.top, r.width, r.height);
  }
  btnOK->setDefault(true);
  FontOptionLabel->setVisible(false);
  // These three start disabled to match checkRandomFile, which starts unchecked; from then on
  // checkRandomFileClick keeps them in step.
  labelFileName->setEnabled(false);
  ImageFileName->setEnabled(false);
  btnFile->setEnabled(false);

  // What the mouse pointer shows over a control.
  const std::pair<QWidget*, const char*> hints[] = {
      {MemorialDate, "ｶｳﾝﾄ用の日付の指定"},
      {checkRealtime, "常に日付が変わったかどうかを監視"},
      {ImageFolder, "画像ﾌｫﾙﾀﾞを指定"},
      {ImageFileName, "画像ﾌｧｲﾙを指定"},
      {LabelText, "ﾒｯｾｰｼﾞのﾃｷｽﾄを指定"},
      {PastMessage, "経過後のﾒｯｾｰｼﾞを指定"},
      {ReachMessage, "当日におけるﾒｯｾｰｼﾞのﾃｷｽﾄを指定"},
  };
  for (const auto& [control, hint] : hints) control->setToolTip(qstr(sj(hint)));

  // Captions take the room their text needs in the font actually installed: labels
  // and check boxes size to their text, wrapped texts grow downwards.
  for (QLabel* l : {labelMemorialDate, labelImageFolder, labelFileName, labelTimerInterval, labelLabelText,
                    labelPastMessage, labelReachMessage})
    l->resize(l->sizeHint());
  // Unlike the labels, a check box never gets smaller than its design size: checkRealtime, 113
  // wide, becomes 130 wide if its text needs 130, and stays at 113 if it needs 100.
  for (QCheckBox* c : {checkRealtime, checkRandomFile, checkTimer})
    c->resize(std::max(c->width(), c->sizeHint().width()), std::max(c->height(), c->sizeHint().height()));
  // The width stays as designed and only the height may grow: an edit 20 high whose minimum is 24
  // becomes 24 high.
  for (QWidget* w : std::initializer_list<QWidget*>{btnOK, btnCancel, btnAbout, btnBrowse, btnFile, btnFont,
                                                    ImageFolder, ImageFileName, LabelText, PastMessage, ReachMessage,
                                                    TimerInterval, MemorialDate})
    w->resize(w->width(), std::max(w->height(), w->minimumSizeHint().height()));
  // The height depends on how the text wraps at the fixed width: a note of 321 by 25 that needs 40
  // becomes 321 by 40.
  for (QLabel* l : {lableLabelTextExamine, labelReachMessageExamine})
    l->resize(l->width(), std::max(l->height(), l->heightForWidth(l->width())));

  // The keyboard order: OK, Cancel, About, then the picture, message, date and timer groups.
  const QWidget* order[] = {btnOK,         btnCancel,     btnAbout,   ImageFolder,  btnBrowse,    checkRandomFile,
                            ImageFileName, btnFile,       LabelText,  btnFont,      ReachMessage, PastMessage,
                            MemorialDate,  checkRealtime, checkTimer, TimerInterval};
  // Links each control to the next, so 16 controls give 15 links; the test on i + 1 keeps the last
  // pair inside the array.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i)
    setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));

  // OK and Cancel only end the dialog with a result. Storing and applying happen in FormClose,
  // which gets that result through OnClose.
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnAbout, &QPushButton::clicked, this, [this] { gui::guarded([this] { btnAboutClick(); }); });
  connect(btnBrowse, &QPushButton::clicked, this, [this] { gui::guarded([this] { btnBrowseClick(); }); });
  connect(btnFile, &QPushButton::clicked, this, [this] { gui::guarded([this] { btnFileClick(); }); });
  connect(btnFont, &QPushButton::clicked, this, [this] { gui::guarded([this] { btnFontClick(); }); });
  // A check box's handler runs whenever its state changes, also when the program sets it.
  connect(checkRandomFile, &QCheckBox::toggled, this, [this] { gui::guarded([this] { checkRandomFileClick(); }); });
  connect(checkTimer, &QCheckBox::toggled, this, [this] { gui::guarded([this] { checkTimerClick(); }); });
  OnClose = [this](int modal_result) { FormClose(modal_result); };

  OpenDialog = std::make_unique<gui::OpenDialog>(this, sj("画像ﾌｧｲﾙの指定"), PictureFilter());
  ShowEditedFont();
  btnOK->setFocus();
  // The timer starts enabled, and its first tick loads the settings unless showEvent has done so
  // already.
  Timer = new gui::Timer(this, 1, true);
  Timer->OnTimer = [this] { TimerTimer(); };
}

TToolForm::~TToolForm() {
  // Clears the global only when it still names this dialog, so that a newer dialog keeps its
  // place.
  if (ToolForm == this) ToolForm = nullptr;
}

// Call this after every change to EditedFont; the label does not follow it by itself.
void TToolForm::ShowEditedFont() {
  gui::FontSettings f{EditedFont.Name(), EditedFont.Size, EditedFont.Color, EditedFont.Style};
  FontOptionLabel->setFont(gui::to_qfont(f));
}

// The tick is posted work, which waits while a decoding holds the thread and behind any loop
// nested in it; the dialog may be on screen by then. Shown, it holds the settings already,
// so neither the user nor OK ever sees the design values.
void TToolForm::showEvent(QShowEvent* e) {
  // LoadOptions fills the dialog that ToolForm names, so loading from here makes sense only when
  // that is this one.
  if (!loaded_ && ToolForm == this) TimerTimer();
  gui::Dialog::showEvent(e);
}

void TToolForm::TimerTimer() {
  // One load is enough, so the timer stops at its first tick, or before it when showEvent calls
  // this.
  Timer->SetEnabled(false);
  if (loaded_) return;
  // Set before the load, so that a call arriving while it runs returns at once instead of loading
  // again.
  loaded_ = true;
  LoadOptions();
  // Both handlers are called directly because setChecked emits toggled only on a change. With
  // AutoChange off, the box is unchecked before and after the load, no signal comes, and the
  // interval would stay enabled.
  checkRandomFileClick();
  checkTimerClick();
}

void TToolForm::checkRandomFileClick() {
  const bool by_hand = checkRandomFile->isChecked();
  labelFileName->setEnabled(by_hand);
  ImageFileName->setEnabled(by_hand);
  btnFile->setEnabled(by_hand);
}

void TToolForm::checkTimerClick() {
  const bool on = checkTimer->isChecked();
  labelTimerInterval->setEnabled(on);
  TimerInterval->setEnabled(on);
  UpDown->setEnabled(on);
}

void TToolForm::btnBrowseClick() {
  const std::string start = gui::sjstr(ImageFolder->text());
  const std::string folder = SelectFolder(start);
  // SelectFolder gives back the start folder on cancel or failure. Setting the same text again
  // would still clear the edit's undo history and move its cursor.
  if (folder != start) ImageFolder->setText(qstr(folder));
}

void TToolForm::btnFileClick() {
  // Starts from the folder as edited here, which may not be stored yet.
  OpenDialog->InitialDir = gui::sjstr(ImageFolder->text());
  if (OpenDialog->Execute()) ImageFileName->setText(qstr(OpenDialog->FileName));
}

void TToolForm::btnFontClick() {
  gui::FontChoice start{qstr(EditedFont.Name()), EditedFont.Size, EditedFont.Color, EditedFont.Style};
  const auto chosen = gui::ChooseFont(this, start);
  // Cancelled: EditedFont stays as it is. A chosen font also stays in this copy until OK stores
  // it.
  if (!chosen) return;
  TakeFontChoice(EditedFont, *chosen);
  ShowEditedFont();
}

void TToolForm::btnAboutClick() {
  auto* box = new TAboutForm(this);
  AboutForm = box;
  box->ShowModal();
  // Cleared before the box is given up for deletion, so the global never points to a deleted box.
  // deleteLater puts the deletion off until control is back in an event loop.
  AboutForm = nullptr;
  box->deleteLater();
}

void TToolForm::FormClose(int modal_result) {
  // Controls that never held the settings hold nothing of the user's to store.
  if (modal_result != gui::mrOk || !loaded_) return;
  // Storing comes first because the apply works from the stored settings. It returns once the
  // apply is over, and a failure of it is raised out of here.
  StoreOptions();
  if (ImageForm) ImageForm->apply_and_wait();
}

void TakeFontChoice(TFont& font, const gui::FontChoice& chosen) {
  // An unchanged face keeps its stored name, rather than being replaced by one that went through
  // QString and back.
  if (chosen.face != qstr(font.Name())) font.SetName(gui::sjstr(chosen.face));
  font.Size = chosen.size;
  font.Color = chosen.color;
  font.Style = chosen.style;
}

// Copies each setting into the dialog. StoreOptions is its mirror, so a setting added to one
// belongs in the other too.
void LoadOptions() {
  TToolForm& f = *ToolForm;
  const TMainForm& m = *MainForm;
  f.EditedFont = m.FontOptionLabel.Font;
  f.ShowEditedFont();
  f.MemorialDate->SetDate(m.MemorialDate.Date());
  f.ImageFolder->setText(qstr(m.ImageFolder));
  f.ImageFileName->setText(qstr(m.ImageFileName));
  f.LabelText->setText(qstr(m.LabelText));
  // The names differ here: MessageText is the message for the day itself, edited in ReachMessage.
  f.ReachMessage->setText(qstr(m.MessageText));
  f.PastMessage->setText(qstr(m.PastMessageText));
  // No control shows the position; it is carried along so that StoreOptions writes back the value
  // read here.
  f.CarriedLabelPosition = m.LabelPosition;
  // The box means that the user names the file, the opposite of RandomImage, so the value is
  // inverted here and again in StoreOptions.
  f.checkRandomFile->setChecked(!m.RandomImage);
  f.checkRealtime->setChecked(m.RealtimeWatch);
  f.checkTimer->setChecked(m.AutoChange);
  f.TimerInterval->setText(QString::number(m.AutoChangeInterval));
}

void StoreOptions() {
  const TToolForm& f = *ToolForm;
  TMainForm& m = *MainForm;
  m.FontOptionLabel.Font = f.EditedFont;
  m.MemorialDate.SetDate(f.MemorialDate->Date());
  m.ImageFolder = gui::sjstr(f.ImageFolder->text());
  m.ImageFileName = gui::sjstr(f.ImageFileName->text());
  m.LabelText = gui::sjstr(f.LabelText->text());
  m.MessageText = gui::sjstr(f.ReachMessage->text());
  m.PastMessageText = gui::sjstr(f.PastMessage->text());
  m.LabelPosition = f.CarriedLabelPosition;
  m.RealtimeWatch = f.checkRealtime->isChecked();
  m.RandomImage = !f.checkRandomFile->isChecked();
  m.AutoChange = f.checkTimer->isChecked();
  m.AutoChangeInterval = base::str_to_int(gui::sjstr(f.TimerInterval->text()));
}

std::string SelectFolder(const std::string& start_folder) {
  const gui::FolderChoice choice =
      gui::BrowseForFolder(ToolForm, sj("ｲﾒｰｼﾞを読み込むﾌｫﾙﾀﾞを指定してください。"), start_folder);
  // Cancelling keeps the start folder silently. NoPath leaves the switch for the error box and
  // then keeps the start folder too, so the caller gets a usable value in each case.
  switch (choice.outcome) {
    case gui::FolderOutcome::Chosen:
      return gui::file_name(choice.path);
    case gui::FolderOutcome::Cancelled:
      return start_folder;
    case gui::FolderOutcome::NoPath:
      break;
  }
  gui::error_box(sj("ﾌｫﾙﾀﾞの取得に失敗しました。"));
  return start_folder;
}
