#include "ui/formTool.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/convert.h"
#include "base/cp932.h"
#include "gui/application.h"
#include "gui/common_dialogs.h"
#include "gui/date_picker.h"
#include "gui/font.h"
#include "gui/message_box.h"
#include "gui/text.h"
#include "gui/timer.h"
#include "gui/up_down.h"
#include "ui/formAbout.h"
#include "ui/formImage.h"

using base::sj;
using gui::qstr;

TToolForm* ToolForm = nullptr;

namespace {

QPushButton* button(QWidget* parent, const char* caption) {
  auto* b = new QPushButton(qstr(sj(caption)), parent);
  b->setAutoDefault(true);
  return b;
}

QLineEdit* edit(QWidget* parent, const char* design_text, const char* hint) {
  auto* e = new QLineEdit(qstr(sj(design_text)), parent);
  if (hint) e->setToolTip(qstr(sj(hint)));
  return e;
}

QCheckBox* check(QWidget* parent, const char* caption, const char* hint) {
  auto* c = new QCheckBox(qstr(sj(caption)), parent);
  if (hint) c->setToolTip(qstr(sj(hint)));
  return c;
}

QLabel* wrapped_label(QWidget* parent, const char* caption) {
  auto* l = new QLabel(qstr(sj(caption)), parent);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return l;
}

}  // namespace

TToolForm::TToolForm(QWidget* owner) : gui::Dialog(owner, sj("ｵﾌﾟｼｮﾝ設定"), 506, 406) {
  setObjectName(QStringLiteral("ToolForm"));

  btnOK = button(this, "OK");
  btnOK->setDefault(true);
  btnCancel = button(this, "ｷｬﾝｾﾙ");
  btnAbout = button(this, "情報(&A)...");
  FontOptionLabel = new QLabel(QStringLiteral("FontOptionLabel"), this);
  FontOptionLabel->setVisible(false);
  ImageOption = new gui::GroupBox(this, sj("ｲﾒｰｼﾞ設定(&I)"));
  LabelOption = new gui::GroupBox(this, sj("ﾒｯｾｰｼﾞ設定(&L)"));
  Options = new gui::GroupBox(this, sj("設定(&O)"));
  TimerOption = new gui::GroupBox(this, sj("ﾀｲﾏｰ設定(&T)"));
  place(btnOK, 416, 8, 81, 25);
  place(btnCancel, 416, 40, 81, 25);
  place(btnAbout, 416, 368, 81, 25);
  place(FontOptionLabel, 408, 144, 83, 12);
  place(ImageOption, 8, 64, 393, 97);
  place(LabelOption, 8, 240, 393, 153);
  place(Options, 8, 8, 393, 49);
  place(TimerOption, 8, 168, 393, 65);

  // The date.
  MemorialDate = new gui::DatePicker(Options);
  MemorialDate->set_range(TMemorialDate::kFirstDay, TMemorialDate::kLastDay);
  MemorialDate->SetDate(36281);  // 1 May 1999
  MemorialDate->setToolTip(qstr(sj("ｶｳﾝﾄ用の日付の指定")));
  labelMemorialDate = gui::mnemonic_label(Options, sj("指定日(&X)"), nullptr);
  checkRealtime = check(Options, "ﾘｱﾙﾀｲﾑ監視する。", "常に日付が変わったかどうかを監視");
  place(labelMemorialDate, 8, 20, 51, 12);
  place(MemorialDate, 72, 16, 177, 20);
  place(checkRealtime, 264, 18, 113, 17);

  // The picture.
  ImageFolder = edit(ImageOption, "ImageFolder", "画像ﾌｫﾙﾀﾞを指定");
  labelImageFolder = gui::mnemonic_label(ImageOption, sj("ﾌｫﾙﾀﾞ(&D)"), ImageFolder);
  btnBrowse = button(ImageOption, "参照...");
  checkRandomFile = check(ImageOption, "ﾌｫﾙﾀﾞ内の画像ﾌｧｲﾙを自分で指定する。", nullptr);
  ImageFileName = edit(ImageOption, "ImageFileName", "画像ﾌｧｲﾙを指定");
  labelFileName = gui::mnemonic_label(ImageOption, sj("ﾌｧｲﾙ(&F)"), ImageFileName);
  btnFile = button(ImageOption, "ﾌｧｲﾙ指定...");
  place(labelImageFolder, 8, 22, 46, 12);
  place(ImageFolder, 56, 18, 241, 20);
  place(btnBrowse, 304, 16, 81, 25);
  place(checkRandomFile, 56, 72, 225, 17);
  place(labelFileName, 8, 54, 43, 12);
  place(ImageFileName, 56, 50, 241, 20);
  place(btnFile, 304, 48, 81, 25);
  labelFileName->setEnabled(false);
  ImageFileName->setEnabled(false);
  btnFile->setEnabled(false);

  // The automatic change.
  labelTimerInterval = gui::mnemonic_label(TimerOption, sj("間隔(&I)"), nullptr);
  checkTimer = check(TimerOption, "ﾀｲﾏｰを有効にする。", nullptr);
  TimerInterval = edit(TimerOption, "0", nullptr);
  UpDown = new gui::UpDown(TimerOption, TimerInterval, 0, 13000);
  place(labelTimerInterval, 8, 20, 35, 12);
  place(checkTimer, 64, 40, 129, 17);
  place(TimerInterval, 64, 16, 137, 20);
  place(UpDown, 201, 16, 15, 20);

  // The message.
  LabelText = edit(LabelOption, "LabelText", "ﾒｯｾｰｼﾞのﾃｷｽﾄを指定");
  labelLabelText = gui::mnemonic_label(LabelOption, sj("ﾃｷｽﾄ(&M)"), LabelText);
  PastMessage = edit(LabelOption, "PastMessage", "経過後のﾒｯｾｰｼﾞを指定");
  labelPastMessage = gui::mnemonic_label(LabelOption, sj("経過後(&P)"), nullptr);
  lableLabelTextExamine = wrapped_label(LabelOption,
                                        "上のﾃｷｽﾄがｶｳﾝﾀｰの当日まで、および、当日後のﾒｯｾｰｼﾞにそのままなります。"
                                        "「%d」としたところが、残り日数と置換されます。");
  ReachMessage = edit(LabelOption, "ReachMessage", "当日におけるﾒｯｾｰｼﾞのﾃｷｽﾄを指定");
  labelReachMessage = gui::mnemonic_label(LabelOption, sj("当日(&R)"), ReachMessage);
  labelReachMessageExamine = wrapped_label(
      LabelOption, "当日になった時に表示する、ﾒｯｾｰｼﾞを指定します。ここには、上の「%d」指定は使えません。");
  btnFont = button(LabelOption, "ﾌｫﾝﾄ設定...");
  place(labelLabelText, 8, 20, 46, 12);
  place(LabelText, 64, 16, 321, 20);
  place(labelPastMessage, 8, 44, 51, 12);
  place(PastMessage, 64, 40, 321, 20);
  place(lableLabelTextExamine, 64, 64, 321, 25);
  place(labelReachMessage, 8, 100, 40, 12);
  place(ReachMessage, 64, 96, 321, 20);
  place(labelReachMessageExamine, 64, 120, 233, 25);
  place(btnFont, 304, 120, 81, 25);

  // Captions take the room their text needs in the font actually installed: labels
  // and check boxes size to their text, wrapped texts grow downwards.
  for (QLabel* l : {labelMemorialDate, labelImageFolder, labelFileName, labelTimerInterval, labelLabelText,
                    labelPastMessage, labelReachMessage})
    l->resize(l->sizeHint());
  for (QCheckBox* c : {checkRealtime, checkRandomFile, checkTimer})
    c->resize(std::max(c->width(), c->sizeHint().width()), std::max(c->height(), c->sizeHint().height()));
  for (QWidget* w : std::initializer_list<QWidget*>{btnOK, btnCancel, btnAbout, btnBrowse, btnFile, btnFont,
                                                    ImageFolder, ImageFileName, LabelText, PastMessage, ReachMessage,
                                                    TimerInterval, MemorialDate})
    w->resize(w->width(), std::max(w->height(), w->minimumSizeHint().height()));
  for (QLabel* l : {lableLabelTextExamine, labelReachMessageExamine})
    l->resize(l->width(), std::max(l->height(), l->heightForWidth(l->width())));

  // The keyboard order: OK, Cancel, About, then the picture, message, date and timer groups.
  const QWidget* order[] = {btnOK,         btnCancel,     btnAbout,   ImageFolder,  btnBrowse,    checkRandomFile,
                            ImageFileName, btnFile,       LabelText,  btnFont,      ReachMessage, PastMessage,
                            MemorialDate,  checkRealtime, checkTimer, TimerInterval};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i)
    setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));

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

  OpenDialog = std::make_unique<gui::OpenDialog>(this, sj("画像ﾌｧｲﾙの指定"),
                                                 sj("画像ﾌｧｲﾙ (*.jpg; *.bmp)|*.jpg;*.bmp|すべてのﾌｧｲﾙ (*.*)|*.*"));
  ShowEditedFont();
  btnOK->setFocus();
  Timer = new gui::Timer(this, 1, true);
  Timer->OnTimer = [this] { TimerTimer(); };
}

TToolForm::~TToolForm() {
  if (ToolForm == this) ToolForm = nullptr;
}

void TToolForm::ShowEditedFont() {
  gui::FontSettings f{EditedFont.Name(), EditedFont.Size, EditedFont.Color, EditedFont.Style};
  FontOptionLabel->setFont(gui::to_qfont(f));
}

void TToolForm::TimerTimer() {
  Timer->SetEnabled(false);
  LoadOptions();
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
  if (folder != start) ImageFolder->setText(qstr(folder));
}

void TToolForm::btnFileClick() {
  OpenDialog->InitialDir = gui::sjstr(ImageFolder->text());
  if (OpenDialog->Execute()) ImageFileName->setText(qstr(OpenDialog->FileName));
}

void TToolForm::btnFontClick() {
  gui::FontChoice start{qstr(EditedFont.Name()), EditedFont.Size, EditedFont.Color, EditedFont.Style};
  const auto chosen = gui::ChooseFont(this, start);
  if (!chosen) return;
  TakeFontChoice(EditedFont, *chosen);
  ShowEditedFont();
}

void TToolForm::btnAboutClick() {
  auto* box = new TAboutForm(this);
  AboutForm = box;
  box->ShowModal();
  AboutForm = nullptr;
  box->deleteLater();
}

void TToolForm::FormClose(int modal_result) {
  if (modal_result != gui::mrOk) return;
  StoreOptions();
  if (ImageForm) ImageForm->ApplyImage();
}

void TakeFontChoice(TFont& font, const gui::FontChoice& chosen) {
  if (chosen.face != qstr(font.Name())) font.SetName(gui::sjstr(chosen.face));
  font.Size = chosen.size;
  font.Color = chosen.color;
  font.Style = chosen.style;
}

void LoadOptions() {
  TToolForm& f = *ToolForm;
  const TMainForm& m = *MainForm;
  f.EditedFont = m.FontOptionLabel.Font;
  f.ShowEditedFont();
  f.MemorialDate->SetDate(m.MemorialDate.Date());
  f.ImageFolder->setText(qstr(m.ImageFolder));
  f.ImageFileName->setText(qstr(m.ImageFileName));
  f.LabelText->setText(qstr(m.LabelText));
  f.ReachMessage->setText(qstr(m.MessageText));
  f.PastMessage->setText(qstr(m.PastMessageText));
  f.CarriedLabelPosition = m.LabelPosition;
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
