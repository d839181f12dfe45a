#include "gui/common_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>

#include "base/cp932.h"
#include "gui/application.h"
#include "gui/font.h"
#include "gui/text.h"

namespace gui {

namespace {

// A file chooser writes its history when it goes, into the program's folder of the user's
// settings (gui/application.cpp). Made here first, that folder is the user's alone like
// every settings folder; Qt would make it readable by all. A failure leaves it to Qt. The
// folder is looked at again now: another user may have made it since the start.
void make_history_folder() { place_qt_settings(true); }

}  // namespace

OpenDialog::OpenDialog(QWidget* owner, const std::string& title_cp932, const std::string& filter_cp932)
    : dialog_(new QFileDialog(owner)) {
  make_history_folder();
  dialog_->setOption(QFileDialog::DontUseNativeDialog);
  dialog_->setWindowTitle(qstr(title_cp932));
  dialog_->setAcceptMode(QFileDialog::AcceptOpen);
  dialog_->setFileMode(QFileDialog::AnyFile);  // a typed name need not exist
  const QStringList parts = qstr(filter_cp932).split(QLatin1Char('|'));
  QStringList names;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    names << parts[i];
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      // "*.*" is every name, those without a dot too.
      const QString pattern = p.trimmed();
      patterns << (pattern == QStringLiteral("*.*") ? QStringLiteral("*") : pattern);
    }
    patterns_.push_back(patterns);
  }
  dialog_->setNameFilters(names);
  // Qt reads the patterns out of the description, where "(*.jpg; *.bmp)" would give
  // "*.jpg;": the patterns of the filter itself replace them.
  QObject::connect(dialog_, &QFileDialog::filterSelected, dialog_,
                   [this](const QString& name) { use_filter(static_cast<int>(dialog_->nameFilters().indexOf(name))); });
  if (!names.isEmpty()) {
    dialog_->selectNameFilter(names.first());
    use_filter(0);
  }
}

void OpenDialog::use_filter(int index) {
  if (index < 0 || index >= static_cast<int>(patterns_.size())) return;
  if (auto* model = dialog_->findChild<QFileSystemModel*>()) model->setNameFilters(patterns_[index]);
}

bool OpenDialog::Execute() {
  dialog_->setDirectory(qstr(InitialDir));
  if (auto* name_box = dialog_->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
    name_box->setText(qstr(FileName));
  if (dialog_->exec() != QDialog::Accepted) return false;
  const QStringList files = dialog_->selectedFiles();
  if (files.isEmpty() || files.first().isEmpty()) return false;
  FileName = file_name(files.first());
  return true;
}

namespace {

// The colours of the font dialog, as 0x00BBGGRR, with their names.
struct NamedColor {
  std::uint32_t value;
  const char* name;
};
constexpr NamedColor kColors[] = {
    {0x000000, "黒"},   {0x000080, "栗色"}, {0x008000, "緑"},   {0x008080, "オリーブ"},
    {0x800000, "濃紺"}, {0x800080, "紫"},   {0x808000, "青緑"}, {0x808080, "灰色"},
    {0xC0C0C0, "銀色"}, {0x0000FF, "赤"},   {0x00FF00, "黄緑"}, {0x00FFFF, "黄"},
    {0xFF0000, "青"},   {0xFF00FF, "赤紫"}, {0xFFFF00, "水色"}, {0xFFFFFF, "白"},
};

void add_color_item(QComboBox* box, std::int32_t value, const QString& name) {
  QPixmap swatch(16, 12);
  swatch.fill(to_qcolor(value));
  box->addItem(QIcon(swatch), name, QVariant::fromValue(static_cast<qint32>(value)));
}

}  // namespace

std::optional<FontChoice> ChooseFont(QWidget* owner, const FontChoice& start) {
  // The dialog lists installed faces only: it opens on the face the message is drawn with.
  QFont font(drawn_family(start.face));
  font.setPointSize(std::max(1, start.size));
  font.setBold(start.style & 1);
  font.setItalic(start.style & 2);
  font.setUnderline(start.style & 4);
  font.setStrikeOut(start.style & 8);

  QFontDialog dialog(font, owner);
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  dialog.setCurrentFont(font);
  // The stored face may be a name that only substitution knows; untouched, it stays.
  const QString shown_family = dialog.currentFont().family();

  // Qt's dialog has no colour: a colour box joins its effects.
  auto* colors = new QComboBox(&dialog);
  colors->setObjectName(QStringLiteral("fontColor"));
  bool known = false;
  for (const NamedColor& c : kColors) known = known || static_cast<std::int32_t>(c.value) == start.color;
  if (!known) add_color_item(colors, start.color, qstr(base::sj("現在の色")));
  for (const NamedColor& c : kColors)
    add_color_item(colors, static_cast<std::int32_t>(c.value), qstr(base::sj(c.name)));
  colors->setCurrentIndex(colors->findData(QVariant::fromValue(static_cast<qint32>(start.color))));
  auto* label = new QLabel(qstr(base::sj("色(&C):")), &dialog);
  label->setBuddy(colors);
  QGroupBox* effects = nullptr;
  if (auto* check = dialog.findChild<QCheckBox*>()) effects = qobject_cast<QGroupBox*>(check->parentWidget());
  if (effects && effects->layout()) {
    effects->layout()->addWidget(label);
    effects->layout()->addWidget(colors);
  } else if (dialog.layout()) {
    dialog.layout()->addWidget(label);
    dialog.layout()->addWidget(colors);
  }

  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QFont chosen = dialog.selectedFont();
  FontChoice out;
  out.face = chosen.family() == shown_family ? start.face : chosen.family();
  out.size = chosen.pointSize() > 0 ? chosen.pointSize() : start.size;
  out.color = colors->currentData().value<qint32>();
  out.style = static_cast<std::uint8_t>((chosen.bold() ? 1 : 0) | (chosen.italic() ? 2 : 0) |
                                        (chosen.underline() ? 4 : 0) | (chosen.strikeOut() ? 8 : 0));
  return out;
}

FolderChoice BrowseForFolder(QWidget* owner, const std::string& title_cp932, const std::string& start_cp932) {
  make_history_folder();
  QFileDialog dialog(owner, qstr(title_cp932));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (!start_cp932.empty()) dialog.setDirectory(qstr(start_cp932));
  if (dialog.exec() != QDialog::Accepted) return {FolderOutcome::Cancelled, {}};
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return {FolderOutcome::NoPath, {}};
  return {FolderOutcome::Chosen, chosen.first()};
}

}  // namespace gui
