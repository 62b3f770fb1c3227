#include "image/convert.h"

#include "image/detail/dispatch.h"

namespace omb {
namespace {

any_image convert(const any_image& source, const ChannelLayout& layout, DataType type, bool rescale)
{
    if (source.empty()) return any_image();
    // Nothing to convert: still a copy, so that writing into the result never
    // changes the source.
    if (type == source.dataType() && layout == source.channelLayout()) return source.clone();
    return dispatchPixelType(type, [&](auto tag) -> any_image {
        using T = typename decltype(tag)::type;
        return image_convert_to<T>(source, layout, rescale);
    });
}

} // namespace

any_image image_convert(const any_image& source, const ChannelLayout& layout, DataType type)
{
    return convert(source, layout, type, true);
}

any_image image_convert_plain(const any_image& source, const ChannelLayout& layout, DataType type)
{
    return convert(source, layout, type, false);
}

void image_convert_into(const any_image& source, any_image& destination)
{
    if (source.width() != destination.width() || source.height() != destination.height())
        destination.create(source.width(), source.height(), destination.channels(), destination.dataType());
    if (source.empty()) {
        destination.assign(any_image());
        return;
    }
    dispatchPixelType(destination.dataType(), [&](auto tag) {
        using T = typename decltype(tag)::type;
        // The typed conversion may replace the view's buffer (the copy of an
        // equal image); hand every outcome back to the caller's object.
        typed_image<T> view(destination);
        image_convert_into<T>(source, view, true);
        destination.assign(view);
    });
}

any_image image_add_alpha(const any_image& image)
{
    ChannelLayout layout = image.channelLayout();
    if (layout.has(ChannelAlpha)) return image.clone();
    layout.addAlpha();
    return image_convert(image, layout, image.dataType());
}

any_image image_remove_alpha(const any_image& image)
{
    ChannelLayout layout = image.channelLayout();
    if (!layout.has(ChannelAlpha)) return image.clone();
    layout.removeAlpha();
    return image_convert(image, layout, image.dataType());
}

} // namespace omb
