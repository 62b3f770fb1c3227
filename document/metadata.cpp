#include "document/metadata.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace omb {

namespace {

bool inGroup(const std::string& key, const std::string& groupPrefix)
{
    return key.compare(0, groupPrefix.size(), groupPrefix) == 0;
}

} // namespace

const std::map<std::string, std::string>& MetaData::map()
{
    if (!data_) data_ = std::make_shared<Data>();
    return data_->map;
}

std::map<std::string, std::string>& MetaData::mutableMap()
{
    if (!data_)
        data_ = std::make_shared<Data>();
    else
        detach();
    return data_->map;
}

void MetaData::detach()
{
    if (!data_ || data_.use_count() <= 1) return;
    // Make the copy first: when it fails the shared block stays in place.
    auto copy = std::make_shared<Data>(*data_);
    data_ = std::move(copy);
}

size_t MetaData::size() { return map().size(); }

bool MetaData::contains(const std::string& key) { return map().count(key) != 0; }

bool MetaData::hasGroup(const std::string& prefix)
{
    const std::string group = prefix + "/";
    for (const auto& kv : map())
        if (inGroup(kv.first, group)) return true;
    return false;
}

std::string MetaData::get(const std::string& key, const std::string& defaultValue)
{
    const auto& m = map();
    auto it = m.find(key);
    return it == m.end() ? defaultValue : it->second;
}

std::pair<std::string, std::string> MetaData::entry(size_t index)
{
    const auto& m = map();
    auto it = m.begin();
    for (size_t i = 0; i < index && it != m.end(); ++i) ++it;
    if (it == m.end()) return {};
    return *it;
}

std::set<std::string> MetaData::keys()
{
    std::set<std::string> result;
    for (const auto& kv : map()) result.insert(result.end(), kv.first);
    return result;
}

void MetaData::set(const std::string& key, const std::string& value) { mutableMap()[key] = value; }

void MetaData::remove(const std::string& key) { mutableMap().erase(key); }

void MetaData::clear() { mutableMap().clear(); }

void MetaData::removeGroup(const std::string& prefix)
{
    const std::string group = prefix + "/";
    auto& m = mutableMap();
    for (auto it = m.begin(); it != m.end();) {
        if (inGroup(it->first, group))
            it = m.erase(it);
        else
            ++it;
    }
}

void MetaData::renameKey(const std::string& oldKey, const std::string& newKey)
{
    auto& m = mutableMap();
    auto it = m.find(oldKey);
    if (it == m.end()) return;
    std::string value = it->second;
    m[newKey] = std::move(value);
    m.erase(oldKey);
}

void MetaData::renameGroup(const std::string& oldPrefix, const std::string& newPrefix)
{
    const std::string group = oldPrefix + "/";
    auto& m = mutableMap();
    for (auto it = m.begin(); it != m.end();) {
        auto next = std::next(it);
        if (inGroup(it->first, group)) {
            std::string newKey = newPrefix + "/" + it->first.substr(group.size());
            std::string value = it->second;
            m.erase(it);
            m[newKey] = std::move(value);
        }
        it = next;
    }
}

void MetaData::merge(MetaData& other)
{
    if (&other == this) return;
    const auto& src = other.map();
    auto& m = mutableMap();
    for (const auto& kv : src) m[kv.first] = kv.second;
}

void MetaData::copyGroup(MetaData& other, const std::string& prefix)
{
    if (&other == this) return;
    const std::string group = prefix + "/";
    const auto& src = other.map();
    auto& m = mutableMap();
    for (const auto& kv : src)
        if (inGroup(kv.first, group)) m[kv.first] = kv.second;
}

void MetaData::copyKey(MetaData& other, const std::string& key)
{
    if (&other == this) return;
    const auto& src = other.map();
    auto it = src.find(key);
    if (it == src.end()) return;
    mutableMap()[key] = it->second;
}

// ---- camera values ----

double parseMetaFloat(const std::string& text)
{
    const size_t slash = text.find('/');
    if (slash != std::string::npos) {
        const double a = parseMetaFloat(text.substr(0, slash));
        const double b = parseMetaFloat(text.substr(slash + 1));
        return a / b;
    }
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double v = 0;
    if (!(in >> v)) return 0;
    return v;
}

double MetaData::focalLength()
{
    return contains("Exif/FocalLength") ? parseMetaFloat(get("Exif/FocalLength")) : 0;
}

std::pair<double, double> MetaData::pixelSize()
{
    double zoom = contains("Exif/DigitalZoomRatio") ? parseMetaFloat(get("Exif/DigitalZoomRatio")) : 0;
    if (!(zoom > 0)) zoom = 1;
    const double xres = parseMetaFloat(get("Exif/FocalPlaneXResolution"));
    const double yres = parseMetaFloat(get("Exif/FocalPlaneYResolution"));
    if (xres > 0 && yres > 0) {
        double unit = 25.4; // inch
        const std::string u = get("Exif/FocalPlaneResolutionUnit");
        if (u == "3") unit = 10;
        else if (u == "4") unit = 1;
        else if (u == "5") unit = 0.001;
        const double px = unit / xres / zoom, py = unit / yres / zoom;
        const double mean = (px + py) / 2;
        if (std::fabs(px - py) < 0.05 * mean) return {mean, mean};
    }
    const double f = focalLength();
    const double f35 = parseMetaFloat(get("Exif/FocalLengthIn35mmFilm"));
    const double w = parseMetaFloat(get("File/ImageWidth")), h = parseMetaFloat(get("File/ImageHeight"));
    if (f > 0 && f35 > 0 && w > 0 && h > 0) {
        double p = std::sqrt(36.0 * 36.0 + 24.0 * 24.0) * f / f35 / std::sqrt(w * w + h * h);
        if (get("Exif/Make") != "Apple") p /= zoom;
        return {p, p};
    }
    return {0, 0};
}

void MetaData::setImageWidth(uint64_t width)
{
    set("File/ImageWidth", std::to_string(width));
}

void MetaData::setImageHeight(uint64_t height)
{
    set("File/ImageHeight", std::to_string(height));
}

} // namespace omb
