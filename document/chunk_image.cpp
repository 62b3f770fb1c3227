// Rendering images as 8-bit colour under the chunk's image settings.

#include <mutex>

#include "base/failure.h"
#include "document/chunk.h"
#include "document/image_settings.h"
#include "image/channel_ops.h"
#include "image/conversions/tone.h"
#include "image/convert.h"
#include "image/typed_image.h"

namespace omb {

typed_image<uint8_t> Chunk::renderImage(const any_image& image, bool keepNir) const
{
    any_image work = image; // shares the pixels
    if (work.empty()) return typed_image<uint8_t>();
    if (work.dataType() == DataType16f) work = image_convert(work, work.channelLayout(), DataType32f);

    if (auto cir = cirCalibration(); cir && cir->enabled) {
        work = work.clone(); // the calibration writes in place
        cir->apply(work);
    }
    if (auto transform = colorTransform(); transform && transform->enabled) {
        static std::once_flag told;
        std::call_once(told, [] { printWarningText("Colour transforms are not applied to images yet"); });
    }

    ChannelLayout layout = ChannelLayout::fromPreset(ChannelLayout::PresetRGB);
    if (keepNir && work.hasRole(ChannelNearInfrared) && primaryChannel() < 0)
        layout = ChannelLayout::fromPreset(ChannelLayout::PresetRGBNir);

    work = image_brightness_contrast(work, imageBrightness(), imageContrast(), 0.5);
    if (work.dataType() == DataType64f) work = image_convert(work, layout, DataType32f);
    if (work.dataType() == DataType32f) work = image_tone_map(work, 2.2, 0.5);
    return typed_image<uint8_t>(image_convert(work, layout, DataType8u));
}

typed_image<uint8_t> Chunk::adjustImage(const any_image& image) const { return renderImage(image, false); }

typed_image<uint8_t> Chunk::adjustImageWithNir(const any_image& image) const { return renderImage(image, true); }

typed_image<uint8_t> Chunk::adjustImageWithAlpha(const any_image& image) const
{
    if (image.empty()) return typed_image<uint8_t>();
    const typed_image<uint8_t> alpha(
        image_convert(image, ChannelLayout::fromPreset(ChannelLayout::PresetAlpha), DataType8u));
    return image_merge_channels(adjustImage(image), alpha);
}

} // namespace omb
