#include "crs/child_mask_stream.h"

#include <gtest/gtest.h>

#include <random>

using namespace omb;

namespace {

struct Visit {
    uint64_t position;
    std::vector<int> path;
};

std::vector<int> pathOf(const ChildMaskIterator& it)
{
    std::vector<int> path;
    for (const ChildMaskLevel& l : it.path()) path.push_back(l.child);
    return path;
}

std::vector<Visit> preorder(const std::vector<uint8_t>& nodes)
{
    std::vector<Visit> visits;
    for (ChildMaskIterator it(nodes.data(), nodes.size()); it.valid(); it.advance())
        visits.push_back({it.position(), pathOf(it)});
    return visits;
}

} // namespace

TEST(ChildMaskStream, WalksAndSkipTables)
{
    const struct {
        std::vector<uint8_t> nodes;
        std::vector<uint16_t> skips;
        std::vector<std::vector<int>> paths; // in preorder
    } cases[] = {
        {{}, {}, {}},
        {{0x00}, {0}, {{}}},
        {{0x81, 0x00, 0x00}, {2, 0, 0}, {{}, {0}, {7}}},
        {{0x03, 0x01, 0x00, 0x00}, {3, 1, 0, 0}, {{}, {0}, {0, 0}, {1}}},
        {{0xA5, 0, 0, 0, 0}, {4, 0, 0, 0, 0}, {{}, {0}, {2}, {5}, {7}}},
    };
    for (const auto& c : cases) {
        std::vector<uint16_t> skips;
        rebuildSkipTable(c.nodes, skips);
        EXPECT_EQ(skips, c.skips);
        const std::vector<Visit> visits = preorder(c.nodes);
        ASSERT_EQ(visits.size(), c.paths.size());
        for (size_t i = 0; i < visits.size(); ++i) {
            EXPECT_EQ(visits[i].position, i);
            EXPECT_EQ(visits[i].path, c.paths[i]);
        }
        // Past the last leaf: position at the size, empty path, not valid; further steps do nothing.
        ChildMaskIterator it(c.nodes.data(), c.nodes.size());
        while (it.valid()) it.advance();
        EXPECT_EQ(it.position(), c.nodes.size());
        EXPECT_EQ(it.depth(), 0u);
        it.advance();
        it.skipSubtree();
        EXPECT_EQ(it.position(), c.nodes.size());
        EXPECT_EQ(it.current(), 0);
    }

    // Skipping a subtree, with the skip table, without it, and with one of the wrong length.
    const std::vector<uint8_t> nodes = {0x03, 0x01, 0x00, 0x00};
    std::vector<uint16_t> skips;
    rebuildSkipTable(nodes, skips);
    const std::vector<uint16_t> shortTable = {3};
    const std::vector<const std::vector<uint16_t>*> tables = {&skips, nullptr, &shortTable};
    for (const std::vector<uint16_t>* table : tables) {
        ChildMaskIterator it(nodes.data(), nodes.size(), table ? table->data() : nullptr, table ? table->size() : 0);
        it.advance();
        ASSERT_EQ(it.position(), 1u);
        it.skipSubtree();
        EXPECT_EQ(it.position(), 3u);
        EXPECT_EQ(pathOf(it), (std::vector<int>{1}));
        EXPECT_EQ(it.path().back().remaining, 0);
        ChildMaskIterator root(nodes.data(), nodes.size(), table ? table->data() : nullptr, table ? table->size() : 0);
        root.skipSubtree();
        EXPECT_FALSE(root.valid());
        EXPECT_EQ(root.position(), 4u);
    }
    EXPECT_EQ(kChildMaskBitCount[0xFF], 8);
    EXPECT_EQ(kChildMaskLowestBit[0], 255);
    EXPECT_EQ(kChildMaskLowestBit[0xA0], 5);
}

// A chain of single-child nodes: the first stores 0xFFFE while that many bytes
// follow it in its subtree, 0xFFFF beyond; skipping it ends past the chain.
TEST(ChildMaskStream, LongSubtrees)
{
    for (size_t following : {size_t(0xFFFE), size_t(0xFFFF), size_t(0x10005)}) {
        // The root with children 0 (the chain, then its leaf) and 1 (a leaf).
        std::vector<uint8_t> nodes(following, 0x01);
        nodes[0] = 0x03;
        nodes.push_back(0x00);
        nodes.push_back(0x00);
        std::vector<uint16_t> skips;
        rebuildSkipTable(nodes, skips);
        const uint64_t chainBytes = following; // positions 1 .. following
        EXPECT_EQ(skips[1], chainBytes - 1 < 0xFFFF ? chainBytes - 1 : 0xFFFF);
        ChildMaskIterator it(nodes.data(), nodes.size(), skips.data(), skips.size());
        it.advance();
        it.skipSubtree();
        EXPECT_EQ(it.position(), following + 1);
        EXPECT_EQ(pathOf(it), (std::vector<int>{1}));
    }
}

// Malformed streams: every walk stops at the end and never reads past it
// (the buffers are exactly the stream's size).
TEST(ChildMaskStream, MalformedStreamsStopAtTheEnd)
{
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> nodes(random() % 12);
        for (uint8_t& b : nodes) b = uint8_t(random() % 4 == 0 ? 0 : random());
        std::vector<uint16_t> skips;
        rebuildSkipTable(nodes, skips);
        if (!skips.empty() && round % 3 == 0) skips[random() % skips.size()] = uint16_t(random());
        for (int mode = 0; mode < 3; ++mode) {
            ChildMaskIterator it(nodes.data(), nodes.size(), mode == 1 ? skips.data() : nullptr, skips.size());
            for (int step = 0; step < 64 && it.valid(); ++step) {
                EXPECT_LT(it.position(), nodes.size());
                (void)it.current();
                if ((step + mode) % 2) it.advance();
                else it.skipSubtree();
            }
            EXPECT_LE(it.position(), nodes.size());
        }
    }
}
