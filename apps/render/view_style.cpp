#include "apps/render/view_style.h"

namespace omb {

namespace {

ViewStyle& record()
{
    static ViewStyle style;
    return style;
}

} // namespace

const ViewStyle& viewStyle() { return record(); }
void setViewStyle(const ViewStyle& style) { record() = style; }

} // namespace omb
