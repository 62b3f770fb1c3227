#pragma once
// Image files read as 8-bit images, as the de-lighting tasks load the image
// files named in their parameters.

#include <string>

#include "image/io/channel_layout.h"
#include "image/typed_image.h"

namespace omb {

// Page `page` of the file converted to uint8 and to the layout (an empty
// layout keeps the file's channels); the format is detected from the content.
// An empty image when no reader fits or the page is refused; a file that
// cannot be opened throws file_io_error.
typed_image<uint8_t> image_read_uint8(const std::string& path, const ChannelLayout& layout, int page = 0);
// The same with reading option 4 (downscale factor of the readers that decode
// at reduced size) set to 8.
typed_image<uint8_t> image_read_uint8_option4(const std::string& path, const ChannelLayout& layout, int page = 0);

} // namespace omb
