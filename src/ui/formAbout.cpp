#include "ui/formAbout.h"

// Stand-in until the about box itself lands: an empty dialog with its interface.
TAboutForm* AboutForm = nullptr;

TAboutForm::TAboutForm(QWidget* owner) : QDialog(owner) { setObjectName(QStringLiteral("AboutForm")); }

int TAboutForm::ShowModal() { return exec(); }
