#pragma once
// Helpers of the image-file tests beyond the shared ones of
// base/io/io_test_support.h: Python modules as oracles and small synthetic
// images.

#include <cstdlib>
#include <string>

#include "base/io/io_test_support.h"
#include "image/any_image.h"
#include "image/typed_image.h"

namespace omb::testing_io {

inline bool pythonModuleAvailable(const std::string& module) {
    return std::system(("/usr/bin/python3 -c 'import " + module + "' >/dev/null 2>&1").c_str()) == 0;
}

// A w x h image of c channels whose samples follow a fixed pattern.
template <class T>
typed_image<T> patternImage(uint64_t w, uint64_t h, uint64_t c, const ChannelLayout* layout = nullptr) {
    typed_image<T> image(w, h, c);
    for (uint64_t y = 0; y < h; ++y)
        for (uint64_t x = 0; x < w; ++x)
            for (uint64_t k = 0; k < c; ++k) image.at(x, y, k) = static_cast<T>((x * 37 + y * 101 + k * 53) % 251);
    if (layout) image.setChannelLayout(*layout);
    return image;
}

} // namespace omb::testing_io
