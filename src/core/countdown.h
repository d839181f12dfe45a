// The countdown message: days until the memorial date, the on-day text, days since.
#pragma once

#include <string>

// The message for a memorial date and a moment (date values). Only the text of the
// branch in use is formatted with the day count; formatting errors are raised.
std::string CountdownMessage(double memorial, double now, const std::string& before, const std::string& on,
                             const std::string& after);

// The message for the settings holder's date and texts at the current moment.
std::string CurrentMessage();
