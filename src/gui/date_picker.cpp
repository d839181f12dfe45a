#include "gui/date_picker.h"

#include <QRegularExpression>
#include <cmath>

namespace gui {

namespace {
const QDate kDayZero(1899, 12, 30);

// Qt edits a year of two or four digits; a lone "y" means the whole year.
QString whole_year(QString format) {
  static const QRegularExpression year(QStringLiteral("y+"));
  return format.replace(year, QStringLiteral("yyyy"));
}
}  // namespace

DatePicker::DatePicker(QWidget* parent, const QLocale& locale) : QDateEdit(parent) {
  setLocale(locale);
  setCalendarPopup(false);
  setDisplayFormat(long_date_format(locale));
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setWrapping(false);
  setKeyboardTracking(true);
}

QString DatePicker::long_date_format(const QLocale& locale) {
  QString f = locale.dateFormat(QLocale::LongFormat);
  // The weekday, with the separators that lead into it ("dddd, " or "、dddd").
  static const QRegularExpression weekday(QStringLiteral("[\\s,、]*dddd?[\\s,、]*"));
  f.replace(weekday, QStringLiteral(" "));
  f = f.trimmed();
  return whole_year(f);
}

QString DatePicker::short_date_format(const QLocale& locale) { return whole_year(locale.dateFormat(QLocale::ShortFormat)); }

QDate DatePicker::to_qdate(base::TDateTime day) { return kDayZero.addDays(static_cast<qint64>(std::trunc(day))); }

base::TDateTime DatePicker::from_qdate(QDate date) { return static_cast<base::TDateTime>(kDayZero.daysTo(date)); }

base::TDateTime DatePicker::Date() const { return from_qdate(date()); }

void DatePicker::SetDate(base::TDateTime day) { setDate(to_qdate(day)); }

void DatePicker::set_range(base::TDateTime first, base::TDateTime last) {
  setDateRange(to_qdate(first), to_qdate(last));
}

// QDateTimeEdit moves Tab between its own fields; here Tab leaves the control, as in every
// other control of the dialog.
bool DatePicker::focusNextPrevChild(bool next) {
  return QWidget::focusNextPrevChild(next);  // NOLINT(bugprone-parent-virtual-call)
}

}  // namespace gui
