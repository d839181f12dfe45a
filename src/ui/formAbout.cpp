/*
 * Builds the fixed-size about box and runs it as an application-modal dialog. The constructor
 * places the children at fixed pixel positions and ends with FormCreate, which puts in the
 * platform and memory lines as read at that moment. ShowModal then turns the way the box was
 * closed into mrOk or mrCancel.
 */
#include "ui/formAbout.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "base/cp932.h"
#include "core/about.h"
#include "gui/application.h"
#include "gui/font.h"
#include "gui/icon.h"
#include "gui/screens.h"
#include "gui/text.h"
#include "platform/machine.h"
#include "settings/formMain.h"

using base::sj;
using gui::qstr;

TAboutForm* AboutForm = nullptr;

namespace {

// A rule across the box: only the top edge of the bevel, drawn lowered (etched).
class TopLineBevel : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, 0, width() - 1, 0);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, 1, width() - 1, 1);
  }
};

// The label is sized once, for this caption in the font inherited from the parent. A caller that
// changes the text or font later must call adjustSize again.
QLabel* NewLabel(QWidget* parent, const char* name, int left, int top, const std::string& caption_cp932) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setText(qstr(caption_cp932));
  label->move(left, top);
  label->adjustSize();
  return label;
}

}  // namespace

TAboutForm::TAboutForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("AboutForm"));
  setWindowTitle(qstr(sj("ﾊﾞｰｼﾞｮﾝ情報")));
  setFont(gui::to_qfont({TFont::DefaultName(), 9}));  // 12 pixels
  setFixedSize(281, 186);

  imageIcon = new QLabel(this);
  imageIcon->setObjectName(QStringLiteral("imageIcon"));
  imageIcon->setPixmap(gui::application_icon().pixmap(32, 32));
  imageIcon->move(8, 8);
  imageIcon->adjustSize();

  labelApplicationName = NewLabel(this, "labelApplicationName", 48, 8, {});
  labelApplicationName->setFont(gui::to_qfont({TFont::DefaultName(), 24}));  // 32 pixels
  labelApplicationName->setText(qstr(sj("ポムリカ")));
  labelApplicationName->adjustSize();

  labelVersion = NewLabel(this, "labelVersion", 48, 48, VersionCaption());

  labelCopyrights = NewLabel(this, "labelCopyrights", 48, 64, sj("Copyright (C) 2026 ポムリカ project"));
  labelCopyrights->setWordWrap(true);
  labelCopyrights->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  labelCopyrights->setGeometry(48, 64, 217, 25);

  bevel = new TopLineBevel(this);
  bevel->setObjectName(QStringLiteral("bevel"));
  bevel->setGeometry(40, 96, 233, 9);

  // These two captions are placeholders that FormCreate overwrites before the constructor returns.
  labelPlatform = NewLabel(this, "labelPlatform", 48, 104, sj("labelPlatform"));
  labelMemory = NewLabel(this, "labelMemory", 48, 120, sj("labelMemory"));

  btnOK = new QPushButton(qstr(sj("OK")), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  // The right edge, 192 + 81 = 273, lines up with the bevel's, 40 + 233, leaving 8 of the 281
  // pixels as margin.
  btnOK->setGeometry(192, 152, 81, 25);
  btnOK->setDefault(true);
  btnOK->setFocus();
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

  gui::center_on_owner_screen(this);

  FormCreate();
}

TAboutForm::~TAboutForm() {
  // The global may already point at another box, so it is cleared only when it still names this
  // one.
  if (AboutForm == this) AboutForm = nullptr;
}

void TAboutForm::FormCreate() {
  labelPlatform->setText(qstr(PlatformLine(platform::machine().os_version())));
  labelPlatform->adjustSize();
  labelMemory->setText(qstr(MemoryLine(platform::machine().available_memory())));
  labelMemory->adjustSize();
}

int TAboutForm::ShowModal() {
  setWindowModality(Qt::ApplicationModal);
  // Clears the result of an earlier run, so that a stale Accepted cannot be read as OK below.
  setResult(gui::mrNone);
  if (gui::Application::instance().run_modal(this) == gui::mrCancel) return gui::mrCancel;
  // Only the OK button's accept() gives mrOk; a run that ends with any other result counts as
  // cancelled.
  return result() == QDialog::Accepted ? gui::mrOk : gui::mrCancel;
}

void TAboutForm::keyPressEvent(QKeyEvent* e) {
  // The box has no cancel button, so Esc does not close it; the close box does.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) return e->accept();
  // Other keys keep QDialog's handling, such as Enter pressing the default button.
  QDialog::keyPressEvent(e);
}
