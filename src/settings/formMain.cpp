/*
 * Defines the settings holder's global pointer and the setters that keep the old font name or date
 * when given an unusable one.
 */
#include "settings/formMain.h"

#include <cmath>

#include "base/cp932.h"
#include "base/error.h"

TMainForm* MainForm = nullptr;

std::string TFont::DefaultName() { return base::sj("ＭＳ Ｐゴシック"); }

void TFont::SetName(std::string_view name) {
  if (name.empty()) return;
  name_ = std::string(name.substr(0, 31));
}

void TMemorialDate::SetDate(base::TDateTime v) {
  const double day = std::trunc(v);
  // NaN fails both range comparisons below, so without this test it would be stored.
  if (std::isnan(day) || day == std::trunc(date_)) return;
  const double value = day + (date_ - std::trunc(date_));
  if (value == 0) throw base::Error(base::sj("この日付を設定するには ShowCheckbox ﾓｰﾄﾞになっている必要があります。"));
  if (day < kFirstDay || day > kLastDay) return;
  date_ = value;
}
