#pragma once
// The "C" numeric locale, for parsing and formatting numbers that are stored
// in files, independent of the user's regional settings.

#include <locale.h>

namespace omb {

// Created on first use and kept for the life of the process; never changed.
locale_t cNumericLocale();

} // namespace omb
