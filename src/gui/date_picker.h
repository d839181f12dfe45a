// The date picker: date only, in the user's long date format, changed with spin
// buttons and the arrow keys (no drop-down calendar). Typing edits the fields in place;
// no free text is parsed.
#pragma once

#include <QDateEdit>

#include "base/date.h"

namespace gui {

class DatePicker : public QDateEdit {
  Q_OBJECT

 public:
  explicit DatePicker(QWidget* parent, const QLocale& locale = QLocale());

  // Dates as day counts (30 December 1899 is 0).
  base::TDateTime Date() const;
  void SetDate(base::TDateTime day);
  // The days offered, first and last included.
  void set_range(base::TDateTime first, base::TDateTime last);

  // The locale's long date format without the weekday, which is no field to edit.
  static QString long_date_format(const QLocale& locale);
  // The locale's short date format with the whole year ("yyyy/MM/dd" in Japanese).
  static QString short_date_format(const QLocale& locale);

  static QDate to_qdate(base::TDateTime day);
  static base::TDateTime from_qdate(QDate date);

 protected:
  // Tab leaves the control as in every other one; the arrow keys move between fields.
  bool focusNextPrevChild(bool next) override;
};

}  // namespace gui
