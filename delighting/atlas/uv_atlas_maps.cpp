#include "delighting/atlas/uv_atlas_maps.h"

#include <deque>
#include <sstream>
#include <stdexcept>

#include "base/failure.h"
#include "base/geom/kd_tree.h"
#include "delighting/atlas/atlas_parallel.h"
#include "delighting/atlas/atlas_log.h"
#include "delighting/atlas/atlas_resample.h"
#include "delighting/atlas/valid_neighbours.h"
#include "dense/teleport_map.h"
#include "image/resample.h"

namespace omb {

namespace {

std::string sizeText(uint64_t w, uint64_t h)
{
    std::ostringstream s;
    s << w << "x" << h;
    return s.str();
}

uint64_t imageBytes(const any_image& image)
{
    return image.width() * image.height() * image.channels() * image.sampleSize();
}

} // namespace

UVAtlasMaps::UVAtlasMaps(const any_image& basePositions) : base_(basePositions)
{
    if (!base_.empty() && base_.channels() != 4) throw std::runtime_error("Position map must have 4 channels");
    checkTexelIndexRange(base_.width(), base_.height());
    labels_ = labelCharts(base_);
    budget_ = 32 * base_.width() * base_.height();
}

void UVAtlasMaps::setCacheBudget(uint64_t bytes)
{
    budget_ = bytes;
    trim(nullptr);
}

void UVAtlasMaps::touch(Entry& entry) { entry.lastUse = ++clock_; }

uint64_t UVAtlasMaps::memoryUsage() const
{
    uint64_t bytes = imageBytes(labels_);
    for (const auto& [size, e] : positions_) bytes += imageBytes(e.image);
    for (const auto& [size, e] : teleports_) bytes += imageBytes(e.image);
    for (const auto& [key, e] : nnMaps_) bytes += imageBytes(e.image);
    for (const auto& [name, n] : named_)
        for (const auto& [size, e] : n.images)
            if (size != n.baseSize) bytes += imageBytes(e.image);
    for (const auto& [size, list] : chartPoints_) bytes += list.capacity() * sizeof(vector2<int>);
    return bytes;
}

void UVAtlasMaps::trim(const any_image* keep)
{
    auto evictable = [&](const Size& size) { return !isBase(size.first, size.second); };
    for (;;) {
        uint64_t held = 0;
        Entry* oldest = nullptr;
        auto consider = [&](Entry& e, bool canDrop) {
            const uint64_t b = imageBytes(e.image);
            if (b == 0 || !canDrop) return;
            held += b;
            if (&e.image == keep) return;
            if (!oldest || e.lastUse < oldest->lastUse) oldest = &e;
        };
        for (auto& [size, e] : positions_) consider(e, evictable(size));
        for (auto& [size, e] : teleports_) consider(e, evictable(size));
        for (auto& [key, e] : nnMaps_) consider(e, true);
        for (auto& [name, n] : named_)
            for (auto& [size, e] : n.images) consider(e, size != n.baseSize);
        if (held <= budget_ || !oldest) return;
        oldest->image = any_image();
    }
}

typed_image<float> UVAtlasMaps::positionMap(uint64_t width, uint64_t height)
{
    if (isBase(width, height)) return base_;
    Entry& entry = positions_[{width, height}];
    touch(entry);
    if (!entry.image.empty()) return typed_image<float>(entry.image);

    checkTexelIndexRange(width, height);
    TimedStep step("Calculating position map (" + sizeText(width, height) + ")...");
    typed_image<float> resized = image_resize_nearest(base_, width, height);
    typed_image<int32_t> labels = image_resize_nearest(labels_, width, height);
    if (!resized.empty()) invalidateChartBorders(resized, labels);
    entry.image = resized;
    step.close("Position map calculated in ");
    trim(&entry.image);
    return resized;
}

const ChartPoints& UVAtlasMaps::chartPoints(uint64_t width, uint64_t height)
{
    ChartPoints& list = chartPoints_[{width, height}];
    if (!list.empty()) return list;
    TimedStep step("Calculating chart points (" + sizeText(width, height) + ")...");
    const typed_image<float> positions = positionMap(width, height);
    // Rows counted in parallel, then filled at their offsets: row-major order
    // whatever the thread count, and one allocation.
    const uint64_t w = positions.width(), h = positions.height();
    std::vector<uint64_t> offsets(h + 1, 0);
    const auto rows = static_cast<int64_t>(h);
#pragma omp parallel for schedule(static) if (useTeamFor(positions))
    for (int64_t yy = 0; yy < rows; ++yy) {
        const float* row = positions.row(uint64_t(yy));
        uint64_t n = 0;
        for (uint64_t x = 0; x < w; ++x) n += row[x * 4 + 3] == 1.0f;
        offsets[uint64_t(yy) + 1] = n;
    }
    for (uint64_t y = 0; y < h; ++y) offsets[y + 1] += offsets[y];
    list.resize(offsets[h]);
#pragma omp parallel for schedule(static) if (useTeamFor(positions))
    for (int64_t yy = 0; yy < rows; ++yy) {
        const float* row = positions.row(uint64_t(yy));
        vector2<int>* out = list.data() + offsets[uint64_t(yy)];
        for (uint64_t x = 0; x < w; ++x)
            if (row[x * 4 + 3] == 1.0f) *out++ = {static_cast<int>(x), static_cast<int>(yy)};
    }
    step.close("Chart points calculated in ");
    return list;
}

typed_image<int32_t> UVAtlasMaps::teleportMap(uint64_t width, uint64_t height)
{
    Entry& entry = teleports_[{width, height}];
    touch(entry);
    if (!entry.image.empty()) return typed_image<int32_t>(entry.image);
    TimedStep step("Calculating teleport map (" + sizeText(width, height) + ")...");
    const typed_image<int32_t> map = omb::teleportMap(positionMap(width, height));
    entry.image = map;
    step.close("Teleport map calculated in ");
    trim(&entry.image);
    return map;
}

typed_image<int32_t> UVAtlasMaps::nnMap(const typed_image<float>& source, const typed_image<float>& target)
{
    const uint64_t ws = source.width(), hs = source.height(), wt = target.width(), ht = target.height();
    Entry& entry = nnMaps_[{ws, hs, wt, ht}];
    touch(entry);
    if (!entry.image.empty()) return typed_image<int32_t>(entry.image);

    checkTexelIndexRange(ws, hs);
    TimedStep step("calculating nn map (" + sizeText(ws, hs) + "->" + sizeText(wt, ht) + ")...");
    typed_image<int32_t> map(wt, ht, 1);
    map.fill(-1, useTeamFor(map));

    const ChartPoints& from = chartPoints(ws, hs);
    std::vector<float> points;
    points.reserve(from.size() * 3);
    for (const auto& p : from) {
        const float* v = &source.at(static_cast<uint64_t>(p.x), static_cast<uint64_t>(p.y));
        points.insert(points.end(), v, v + 3);
    }
    geom::KdTree<float, unsigned long long> tree;
    tree.build(points.data(), from.size(), 16, 64);

    const ChartPoints& to = chartPoints(wt, ht);
    ExceptionSlot slot;
    const auto n = static_cast<int64_t>(to.size());
    if (!from.empty()) {
#pragma omp parallel if (useTeamForTexels(uint64_t(n), 32))
        {
            std::vector<geom::KdTree<float, unsigned long long>::Neighbour> found;
            std::vector<geom::KdTree<float, unsigned long long>::QueueEntry> queue;
#pragma omp for schedule(static)
            for (int64_t i = 0; i < n; ++i) {
                if (slot.failed.load(std::memory_order_relaxed)) continue;
                try {
                    const auto& t = to[static_cast<size_t>(i)];
                    const float* q = &target.at(static_cast<uint64_t>(t.x), static_cast<uint64_t>(t.y));
                    tree.findNearest(q, found, queue, 1, 0.0f);
                    if (found.empty()) continue;
                    const auto& s = from[found.front().second];
                    map.at(static_cast<uint64_t>(t.x), static_cast<uint64_t>(t.y)) =
                        static_cast<int32_t>(int64_t(s.y) * int64_t(ws) + s.x);
                } catch (...) {
                    slot.capture(std::current_exception());
                }
            }
        }
    }
    slot.rethrowIfSet();
    entry.image = map;
    step.close("nn map calculated in ");
    trim(&entry.image);
    return map;
}

std::vector<ChartPoints> UVAtlasMaps::coloring(uint64_t width, uint64_t height)
{
    TimedStep step("Calculating coloring (" + sizeText(width, height) + ")...");
    const typed_image<float> positions = positionMap(width, height);
    const typed_image<int32_t> teleport = teleportMap(width, height);
    const ChartPoints& points = chartPoints(width, height);

    typed_image<int32_t> colours(width, height, 1);
    colours.fill(-1, useTeamFor(colours));
    std::vector<ChartPoints> groups;
    std::vector<char> taken;
    ChartPoints neighbours;
    neighbours.reserve(10);
    for (const auto& p : points) {
        std::fill(taken.begin(), taken.end(), 0);
        collectValidNeighbours(neighbours, p, positions, teleport, 8);
        for (const auto& q : neighbours) {
            const int32_t c = colours.at(static_cast<uint64_t>(q.x), static_cast<uint64_t>(q.y));
            if (c != -1) taken[static_cast<size_t>(c)] = 1;
        }
        size_t colour = 0;
        while (colour < taken.size() && taken[colour]) ++colour;
        if (colour == taken.size()) {
            taken.push_back(0);
            groups.emplace_back();
        }
        colours.at(static_cast<uint64_t>(p.x), static_cast<uint64_t>(p.y)) = static_cast<int32_t>(colour);
        groups[colour].push_back(p);
    }
    step.close("Coloring calculated in ");
    return groups;
}

void UVAtlasMaps::setNamedImage(const std::string& name, const any_image& image)
{
    Named& named = named_[name];
    named.baseSize = {image.width(), image.height()};
    named.images[named.baseSize].image = image;
}

any_image UVAtlasMaps::namedImage(const std::string& name, uint64_t width, uint64_t height)
{
    Named& named = named_[name];
    const auto registered = named.images.find(named.baseSize);
    if (registered == named.images.end() || registered->second.image.empty())
        throw std::runtime_error("Null " + name);
    const any_image source = registered->second.image;
    Entry& entry = named.images[{width, height}];
    touch(entry);
    if (!entry.image.empty()) return entry.image;

    TimedStep step("calculating " + name + " (" + sizeText(width, height) + ")...");
    const typed_image<float> from = positionMap(source.width(), source.height());
    const typed_image<float> to = positionMap(width, height);
    const typed_image<int32_t> nn = nnMap(from, to);
    entry.image = image_resample_atlas_with_maps(source, from, to, nn);
    step.close(name + " calculated in ");
    const any_image result = entry.image;
    trim(&entry.image);
    return result;
}

any_image image_alpha_mask(const any_image& positions)
{
    const typed_image<float> p(positions);
    if (p.empty()) return typed_image<uint8_t>();
    if (p.channels() < 4) throw std::runtime_error("Position map must have 4 channels");
    typed_image<uint8_t> mask(p.width(), p.height(), 1);
    const auto rows = static_cast<int64_t>(p.height());
    const uint64_t channels = p.channels();
#pragma omp parallel for schedule(static) if (useTeamFor(mask))
    for (int64_t yy = 0; yy < rows; ++yy) {
        const auto y = static_cast<uint64_t>(yy);
        const float* in = p.row(y);
        uint8_t* out = mask.row(y);
        for (uint64_t x = 0; x < p.width(); ++x) out[x] = in[x * channels + 3] > 0.0f ? 255 : 0;
    }
    return mask;
}

typed_image<int32_t> labelCharts(const typed_image<float>& positions)
{
    const uint64_t w = positions.width(), h = positions.height();
    typed_image<int32_t> labels(w, h, 1);
    if (labels.empty()) return labels;
    labels.fill(-1, useTeamFor(labels));
    int32_t next = 0;
    std::deque<vector2<int>> queue;
    for (uint64_t y = 0; y < h; ++y)
        for (uint64_t x = 0; x < w; ++x) {
            if (positions.at(x, y, 3) != 1.0f || labels.at(x, y) != -1) continue;
            labels.at(x, y) = next;
            queue.push_back({static_cast<int>(x), static_cast<int>(y)});
            while (!queue.empty()) {
                const vector2<int> t = queue.front();
                queue.pop_front();
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int64_t nx = int64_t(t.x) + dx, ny = int64_t(t.y) + dy;
                        if (!isValidTexel(positions, nx, ny)) continue;
                        int32_t& l = labels.at(static_cast<uint64_t>(nx), static_cast<uint64_t>(ny));
                        if (l != -1) continue;
                        l = next;
                        queue.push_back({static_cast<int>(nx), static_cast<int>(ny)});
                    }
            }
            ++next;
        }
    return labels;
}

void invalidateChartBorders(typed_image<float>& positions, typed_image<int32_t>& labels)
{
    const auto w = static_cast<int64_t>(labels.width()), h = static_cast<int64_t>(labels.height());
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) {
            int32_t& l = labels.at(static_cast<uint64_t>(x), static_cast<uint64_t>(y));
            if (l == -1) continue;
            bool seam = false;
            for (int64_t dy = -1; dy <= 1 && !seam; ++dy)
                for (int64_t dx = -1; dx <= 1; ++dx) {
                    const int64_t nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const int32_t o = labels.at(static_cast<uint64_t>(nx), static_cast<uint64_t>(ny));
                    if (o != -1 && o != l) {
                        seam = true;
                        break;
                    }
                }
            if (!seam) continue;
            l = -1;
            float* p = &positions.at(static_cast<uint64_t>(x), static_cast<uint64_t>(y));
            p[0] = p[1] = p[2] = p[3] = 0.0f;
        }
}

} // namespace omb
