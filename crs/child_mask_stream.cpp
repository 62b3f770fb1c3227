#include "crs/child_mask_stream.h"

namespace omb {
namespace {

constexpr const auto& kCounts = kChildMaskBitCount;
constexpr const auto& kLowest = kChildMaskLowestBit;

// Walks one subtree from `position`: the position just past it, or `size`
// when the stream ends first. A skip value of 0xFFFF (or none) walks into
// the node's children.
uint64_t endOfSubtree(const uint8_t* nodes, const uint16_t* skips, uint64_t size, uint64_t position)
{
    uint64_t pending = 1;
    while (pending != 0) {
        if (position >= size) return size;
        if (skips && skips[position] != 0xFFFF) {
            position += uint64_t(skips[position]) + 1;
            --pending;
        } else {
            pending += kCounts[nodes[position]];
            --pending;
            ++position;
        }
    }
    return position < size ? position : size;
}

} // namespace

ChildMaskIterator::ChildMaskIterator(const uint8_t* nodes, uint64_t size, const uint16_t* skips, uint64_t skipCount)
    : nodes_(nodes), skips_(skips && skipCount == size ? skips : nullptr), size_(nodes ? size : 0), valid_(size_ != 0)
{
}

void ChildMaskIterator::stepToNextSibling()
{
    while (!path_.empty() && path_.back().remaining == 0) path_.pop_back();
    if (path_.empty()) {
        valid_ = false;
        return;
    }
    ChildMaskLevel& top = path_.back();
    const uint8_t c = kLowest[top.remaining];
    top.remaining = uint8_t(top.remaining & ~(1u << c));
    top.child = c;
}

void ChildMaskIterator::advance()
{
    if (!valid_) return;
    const uint8_t b = nodes_[position_];
    if (b != 0) {
        const uint8_t c = kLowest[b];
        path_.push_back({uint8_t(b & ~(1u << c)), c});
        if (++position_ >= size_) valid_ = false;
        return;
    }
    stepToNextSibling();
    if (++position_ >= size_) valid_ = false;
}

void ChildMaskIterator::skipSubtree()
{
    if (!valid_) return;
    position_ = endOfSubtree(nodes_, skips_, size_, position_);
    stepToNextSibling();
    if (position_ >= size_) valid_ = false;
}

void rebuildSkipTable(const std::vector<uint8_t>& nodes, std::vector<uint16_t>& skips)
{
    const uint64_t n = nodes.size();
    skips.assign(n, 0);
    for (uint64_t p = n; p-- > 0;) {
        if (nodes[p] == 0) continue;
        skips[p] = 0xFFFF;
        const uint64_t end = endOfSubtree(nodes.data(), skips.data(), n, p);
        skips[p] = end - p - 1 < 0xFFFF ? uint16_t(end - p - 1) : uint16_t(0xFFFF);
    }
}

} // namespace omb
