#include "image/conversions/image_read.h"

#include "image/io/image_format.h"

namespace omb {

typed_image<uint8_t> image_read_uint8(const std::string& path, const ChannelLayout& layout, int page)
{
    return typed_image<uint8_t>(readImageFile(path, layout, DataType8u, static_cast<size_t>(page)));
}

typed_image<uint8_t> image_read_uint8_option4(const std::string& path, const ChannelLayout& layout, int page)
{
    MetadataMap options;
    options[4] = Variant(int32_t(8));
    return typed_image<uint8_t>(readImageFile(path, layout, DataType8u, static_cast<size_t>(page), options));
}

} // namespace omb
