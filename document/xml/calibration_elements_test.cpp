#include "document/xml/calibration_elements.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/xml/xml_io.h"

namespace omb {
namespace {

// Written under a parent, stored as text and parsed again.
XmlElementPtr throughText(const Calibration& c, const DocumentVersion& version)
{
    auto root = XmlElement::create("root");
    writeCalibration(root.get(), c, version);
    return parseXml(writeXml(*root->findChild("calibration")));
}

std::string childText(const XmlElement& e, const char* name)
{
    const XmlElement* child = e.findChild(name);
    return child ? child->text() : "<none>";
}

TEST(CalibrationElements, SensorTypeTexts)
{
    struct Case {
        int32_t code;
        const char* text;
        int32_t readsAs; // -1: refused
    };
    for (const Case c : {Case{0, "frame", 1}, Case{1, "frame", 1}, Case{2, "fisheye", 2}, Case{3, "equidistant_fisheye", 3},
                         Case{4, "spherical", 4}, Case{5, "transverse_spherical", 5}, Case{6, "cylindrical", 6},
                         Case{7, "transverse_cylindrical", 7}, Case{8, "rpc", 8}, Case{9, "", -1},
                         Case{10, "equisolid_fisheye", 10}, Case{11, "", -1}}) {
        EXPECT_EQ(sensorTypeToString(c.code), c.text);
        int32_t code = 99;
        EXPECT_EQ(sensorTypeFromString(c.text, code), c.readsAs >= 0) << c.code;
        EXPECT_EQ(code, c.readsAs >= 0 ? c.readsAs : 99);
    }
    int32_t code = 99;
    EXPECT_FALSE(sensorTypeFromString("Frame", code));
}

TEST(CalibrationElements, CurrentFormRoundTrips)
{
    Calibration c(SensorTypeFisheye, 6000, 4000);
    c.f = 4000.5;
    c.cx = -3.25;
    c.b1 = 0.5;
    c.b3 = NAN;
    c.k1 = -0.1;
    c.k4 = 1e-9;
    c.p1 = 0.001;
    c.p4 = 2;
    c.s3 = 3;
    c.corrections.coefficients = {1, 2, 3};
    c.corrections.extent.min = {-1, -2};
    c.corrections.extent.max = {3, 4};
    const auto e = throughText(c, {2, 3, 0});
    EXPECT_EQ(e->attribute("type", std::string()), "fisheye");
    EXPECT_EQ(childText(*e, "cy"), "<none>");
    EXPECT_EQ(childText(*e, "b3"), "nan");
    Calibration back = readCalibration(e.get());
    EXPECT_TRUE(std::isnan(back.b3));
    back.b3 = c.b3 = 0;
    EXPECT_EQ(back, c);

    // An empty extent is not written; without coefficients nothing is.
    Calibration plain(SensorTypeFrame, 100, 80);
    plain.corrections.extent.min = {0, 0};
    plain.corrections.extent.max = {1, 1};
    EXPECT_EQ(throughText(plain, {2, 3, 0})->findChild("corrections"), nullptr);
    plain.corrections.coefficients = {5};
    plain.corrections.extent = {};
    const auto pe = throughText(plain, {2, 3, 0});
    EXPECT_EQ(pe->findChild("corrections")->findChild("extent"), nullptr);
    EXPECT_EQ(readCalibration(pe.get()), plain);
}

TEST(CalibrationElements, DefaultFocalLengthsAndTypes)
{
    const auto frame = parseXml("<calibration type='frame'><resolution width='6000' height='4000'/></calibration>");
    EXPECT_NEAR(readCalibration(frame.get()).f, 50 * std::sqrt(52000000.0 / 1872), 1e-9);
    EXPECT_NEAR(readCalibration(frame.get()).f, 8333.3, 0.1);

    Calibration rpc(SensorTypeRpc, 10, 10);
    EXPECT_EQ(rpc.f, 1);
    const auto re = throughText(rpc, {2, 3, 0});
    EXPECT_EQ(re->findChild("f"), nullptr);
    EXPECT_NE(re->findChild("object_scale"), nullptr);
    EXPECT_EQ(re->findChild("object_offset"), nullptr);
    EXPECT_EQ(readCalibration(re.get()).f, 1);

    Calibration zeroF(SensorTypeFrame, 6000, 4000);
    zeroF.f = 0;
    EXPECT_NEAR(readCalibration(throughText(zeroF, {2, 3, 0}).get()).f, 8333.3, 0.1);

    Calibration type0;
    type0.type = 0;
    EXPECT_EQ(throughText(type0, {2, 3, 0})->attribute("type", std::string()), "frame");
    EXPECT_EQ(readCalibration(throughText(type0, {2, 3, 0}).get()).type, 1);
    Calibration type9;
    type9.type = 9;
    EXPECT_FALSE(throughText(type9, {2, 3, 0})->hasAttribute("type"));
    EXPECT_EQ(readCalibration(throughText(type9, {2, 3, 0}).get()).type, 1);

    const auto both = parseXml("<calibration type='rpc'><type>spherical</type><width>5</width><height>6</height>"
                               "<resolution width='8' height='2'/></calibration>");
    const Calibration b = readCalibration(both.get());
    EXPECT_EQ(b.type, SensorTypeSpherical);
    EXPECT_EQ(b.width, 8u);
    EXPECT_EQ(b.height, 2u);
    EXPECT_EQ(readCalibration(nullptr), Calibration());
}

TEST(CalibrationElements, RationalPolynomialModel)
{
    Calibration c(SensorTypeRpc, 20000, 30000);
    RpcModel& rpc = c.rpc.emplace();
    rpc.imageOffset = {10000, 15000};
    rpc.setImageScale({10001, 15001});
    rpc.objectOffset = {30.5, 50.25, 120};
    rpc.setObjectScale({0.1, 0.2, 500});
    for (int i = 0; i < 20; ++i) {
        rpc.lineNumerator[i] = i;
        rpc.lineDenominator[i] = -i;
        rpc.sampleNumerator[i] = i * 0.5;
        rpc.sampleDenominator[i] = 1.0 / (i + 1);
    }
    const Calibration back = readCalibration(throughText(c, {2, 3, 0}).get());
    ASSERT_TRUE(back.rpc);
    EXPECT_EQ(back, c);
    EXPECT_DOUBLE_EQ(back.rpc->inverseObjectScale[2], 1.0 / 500);
}

TEST(CalibrationElements, OlderForms)
{
    Calibration c(SensorTypeFrame, 100, 80);
    c.f = 1000;
    c.b1 = 2;
    c.cx = 3;
    c.cy = -4;
    c.p1 = 0.001;
    const auto e = throughText(c, {1, 2, 0});
    EXPECT_EQ(childText(*e, "fx"), "1002");
    EXPECT_EQ(childText(*e, "fy"), "1000");
    EXPECT_EQ(childText(*e, "cx"), "53");
    EXPECT_EQ(childText(*e, "cy"), "36");
    EXPECT_EQ(childText(*e, "p2"), "0.001");
    EXPECT_EQ(e->findChild("p1"), nullptr);
    EXPECT_EQ(readCalibration(e.get()), c);

    const auto onlyFy = parseXml("<calibration><fy>700</fy></calibration>");
    EXPECT_EQ(readCalibration(onlyFy.get()).b1, -700);

    const auto v090 = throughText(c, {0, 9, 0});
    EXPECT_FALSE(v090->hasAttribute("type"));
    EXPECT_EQ(childText(*v090, "width"), "100");
    EXPECT_EQ(childText(*v090, "height"), "80");
    EXPECT_EQ(readCalibration(v090.get()), c);
}

TEST(CalibrationElements, ParameterListsAndMasks)
{
    EXPECT_EQ(formatCalibrationParamMask(kFullParamMask), "f cx cy b1 b2 k1 k2 k3 k4 p1 p2");
    EXPECT_EQ(formatCalibrationParamMask(0), "");
    EXPECT_EQ(formatCalibrationParamMask((1 << 18) | (1 << 19) | (1 << 20) | 1), "f");
    int32_t mask = 0;
    EXPECT_TRUE(parseCalibrationParamMask("f cx  s4", mask));
    EXPECT_EQ(mask, (1 << 0) | (1 << 1) | (1 << 17));
    EXPECT_FALSE(parseCalibrationParamMask("f fx", mask));
    EXPECT_EQ(mask, (1 << 0) | (1 << 1) | (1 << 17));
    std::vector<int32_t> params{9};
    EXPECT_TRUE(parseCalibrationParams("", params));
    EXPECT_TRUE(params.empty());
    EXPECT_TRUE(parseCalibrationParams("k1 f k1", params));
    EXPECT_EQ(params, (std::vector<int32_t>{6, 0, 6}));
    EXPECT_EQ(formatCalibrationParams({2, 18, 0}), "cy f");
}

TEST(CalibrationElements, Covariances)
{
    CalibrationCovariance c;
    c.params = {0, 1};
    c.coefficients = {1, 0.5, 0.5, 2};
    auto root = XmlElement::create("root");
    EXPECT_EQ(writeCalibrationCovariance(root.get(), CalibrationCovariance()), nullptr);
    writeCalibrationCovariance(root.get(), c);
    EXPECT_EQ(readCalibrationCovariance(parseXml(writeXml(*root->findChild("covariance"))).get()), c);

    ::testing::internal::CaptureStderr();
    const auto shortOne = parseXml("<covariance><params>f cx cy</params><coeffs>1 2 3 4 5 6 7 8</coeffs></covariance>");
    const CalibrationCovariance repaired = readCalibrationCovariance(shortOne.get());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: wrong covariance matrix size\n");
    ASSERT_EQ(repaired.coefficients.size(), 9u);
    EXPECT_EQ(repaired.coefficients[8], 0);

    for (const char* xml : {"<covariance><params>f zz</params><coeffs>1</coeffs></covariance>",
                            "<covariance><params>f</params></covariance>", "<covariance><coeffs>1</coeffs></covariance>"})
        EXPECT_TRUE(readCalibrationCovariance(parseXml(xml).get()).empty()) << xml;
}

TEST(CalibrationElements, VignettingAndRanges)
{
    Vignetting one;
    one.bands.push_back({});
    one.bands[0][5] = 0.5; // c(1, 1)
    one.flags = {true, true};
    auto root = XmlElement::create("root");
    EXPECT_EQ(writeVignetting(root.get(), Vignetting()), nullptr);
    const XmlElement* e = writeVignetting(root.get(), one);
    ASSERT_EQ(e->childCount(), 1u);
    EXPECT_EQ(writeXml(*e).find("<band"), std::string::npos);
    EXPECT_EQ(e->child(0)->text(), "0.5");
    EXPECT_EQ(e->child(0)->attribute("i", std::string()), "1");
    Vignetting back = readVignetting(parseXml(writeXml(*e)).get());
    EXPECT_EQ(back.flags, (std::array<bool, 2>{false, false}));
    back.flags = one.flags;
    EXPECT_EQ(back, one);

    Vignetting three;
    three.bands.resize(3);
    three.bands[2][9] = -1; // c(1, 2)
    auto r3 = XmlElement::create("root");
    const auto parsed = parseXml(writeXml(*writeVignetting(r3.get(), three)));
    EXPECT_EQ(parsed->findChildren("band").size(), 3u);
    EXPECT_EQ(readVignetting(parsed.get()), three);

    const auto odd = parseXml("<vignetting><coeff i='2' j='2'>7</coeff><coeff>3</coeff><coeff>4</coeff></vignetting>");
    const Vignetting o = readVignetting(odd.get());
    ASSERT_EQ(o.bands.size(), 1u);
    EXPECT_EQ(o.bands[0][0], 4);

    auto range = XmlElement::create("range");
    writeRange(range.get(), {10, 250});
    ASSERT_EQ(range->childCount(), 2u);
    EXPECT_EQ(range->child(0)->name() + "=" + range->child(0)->text(), "min=10");
    EXPECT_EQ(range->child(1)->name() + "=" + range->child(1)->text(), "max=250");
    EXPECT_EQ(readRange(parseXml(writeXml(*range)).get()), (ValueRange{10, 250}));
    const ValueRange onlyMax = readRange(parseXml("<range><max>3</max></range>").get());
    EXPECT_EQ(onlyMax.min, DBL_MAX);
    EXPECT_EQ(onlyMax.max, 3);
    EXPECT_EQ(readRange(nullptr), ValueRange());
}

} // namespace
} // namespace omb
