#include "document/xml/chunk_settings_elements.h"

#include <gtest/gtest.h>

#include "base/xml/xml_io.h"
#include "document/chunk.h"
#include "document/image_settings.h"

namespace omb {
namespace {

// The chunk's CIR calibration travels in its "settings" element.
TEST(ChunkSettingsElements, CirCalibrationRoundTrips)
{
    auto chunk = makeChunk();
    CirCalibration cir;
    cir.coefficients = {0.5, 0.25, 0, 0, 1, 0, 0.125, 0, 2};
    cir.enabled = false;
    chunk->setCirCalibration(std::make_shared<CirCalibration>(cir));
    auto parent = XmlElement::create("chunk");
    XmlElement* settings = writeChunkSettingsElement(*parent, *chunk, {2, 3, 0});
    const XmlElement* element = settings->findChild("cir_calibration");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->attribute("enabled", std::string()), "false");
    EXPECT_EQ(element->findChild("coeffs")->text(), "0.5 0.25 0 0 1 0 0.125 0 2");

    auto other = makeChunk();
    readChunkSettingsElement(*parseXml(writeXml(*settings)), *other);
    ASSERT_NE(other->cirCalibration(), nullptr);
    EXPECT_EQ(other->cirCalibration()->coefficients, cir.coefficients);
    EXPECT_FALSE(other->cirCalibration()->enabled);

    // Without a calibration the element is left out.
    auto plain = XmlElement::create("chunk");
    EXPECT_EQ(writeChunkSettingsElement(*plain, *makeChunk(), {2, 3, 0})->findChild("cir_calibration"), nullptr);
}

TEST(ChunkSettingsElements, CirCalibrationDefaults)
{
    const CirCalibration identity;
    struct Case {
        const char* xml;
        bool enabled;
    };
    for (const Case c : {Case{"<cir_calibration/>", true}, Case{"<cir_calibration enabled=\"yes\"/>", true},
                         Case{"<cir_calibration enabled=\"True\"/>", false},
                         Case{"<cir_calibration><coeffs>1 2 3</coeffs></cir_calibration>", true}}) {
        SCOPED_TRACE(c.xml);
        const auto read = readCirCalibration(*parseXml(c.xml));
        EXPECT_EQ(read->enabled, c.enabled);
        EXPECT_EQ(read->coefficients, identity.coefficients);
    }
}

} // namespace
} // namespace omb
