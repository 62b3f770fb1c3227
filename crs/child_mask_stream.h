#pragma once
// A set of cells of a regular octree as a stream of child masks, one byte per
// node in depth-first preorder (0: the whole cell is in the set; otherwise
// bit i tells that child i holds part of it and the children's subtrees
// follow, lowest index first), with an optional table of 16-bit skip values
// (the bytes that follow a node within its subtree, 0xFFFF when too many to
// store) that lets a reader jump over whole subtrees. Iterators walk forward
// only; on a malformed stream they stop at its end and never read past it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace omb {

namespace child_mask_detail {
constexpr std::array<uint8_t, 256> bitCounts()
{
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        for (int b = 0; b < 8; ++b) t[i] = uint8_t(t[i] + ((i >> b) & 1));
    return t;
}
constexpr std::array<uint8_t, 256> lowestBits()
{
    std::array<uint8_t, 256> t{};
    t[0] = 255;
    for (int i = 1; i < 256; ++i)
        for (int b = 7; b >= 0; --b)
            if ((i >> b) & 1) t[i] = uint8_t(b);
    return t;
}
} // namespace child_mask_detail

// The number of set bits and the index of the lowest set bit (255 for 0) of a mask.
inline constexpr std::array<uint8_t, 256> kChildMaskBitCount = child_mask_detail::bitCounts();
inline constexpr std::array<uint8_t, 256> kChildMaskLowestBit = child_mask_detail::lowestBits();

struct ChildMaskLevel {
    uint8_t remaining = 0; // child bits of the parent still to visit after `child`
    uint8_t child = 0;     // the child being visited at this level
};

class ChildMaskIterator {
public:
    ChildMaskIterator() = default;
    // An iterator on the root; the skip table is used only when its length is the stream's.
    ChildMaskIterator(const uint8_t* nodes, uint64_t size, const uint16_t* skips = nullptr, uint64_t skipCount = 0);

    // The next node in preorder.
    void advance();
    // The node that follows the current node's subtree in preorder.
    void skipSubtree();

    bool valid() const { return valid_; }
    uint64_t position() const { return position_; }
    // The current node's byte; 0 when not valid.
    uint8_t current() const { return valid_ ? nodes_[position_] : 0; }
    size_t depth() const { return path_.size(); }
    const std::vector<ChildMaskLevel>& path() const { return path_; }

private:
    void stepToNextSibling();

    const uint8_t* nodes_ = nullptr;
    const uint16_t* skips_ = nullptr;
    uint64_t size_ = 0;
    uint64_t position_ = 0;
    bool valid_ = false;
    std::vector<ChildMaskLevel> path_;
};

// Sizes the skip table to the stream and fills it.
void rebuildSkipTable(const std::vector<uint8_t>& nodes, std::vector<uint16_t>& skips);

} // namespace omb
