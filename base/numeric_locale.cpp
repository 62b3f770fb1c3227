#include "base/numeric_locale.h"

#include <new>

namespace omb {

locale_t cNumericLocale()
{
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
        if (!l) throw std::bad_alloc();
        return l;
    }();
    return locale;
}

} // namespace omb
