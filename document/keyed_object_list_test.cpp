#include "document/keyed_object_list.h"

#include <gtest/gtest.h>

#include "document/object.h"

namespace omb {
namespace {

class Item : public Object {
public:
    explicit Item(int key) : Object(50, key) {}
};

std::shared_ptr<Item> item(int key) { return std::make_shared<Item>(key); }

template <class L>
std::vector<int> order(const L& list)
{
    return list.keysInOrder();
}

std::vector<int> keysOf(const std::vector<std::shared_ptr<Item>>& items)
{
    std::vector<int> keys;
    for (const auto& i : items) keys.push_back(i->key());
    return keys;
}

TEST(KeyedObjectList, InsertKeepsNextAndActiveKeys)
{
    KeyedObjectList<Item> list;
    EXPECT_EQ(list.nextKey(), 0);
    EXPECT_EQ(list.activeKey(), -1);
    for (int k : {0, 1, 2}) list.insert(item(k));
    EXPECT_EQ(list.nextKey(), 3);
    EXPECT_EQ(list.activeKey(), 0);
    list.insert(item(7));
    EXPECT_EQ(list.nextKey(), 8);

    try {
        list.insert(item(1));
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Duplicate element keys not allowed");
    }
    EXPECT_EQ(order(list), (std::vector<int>{0, 1, 2, 7}));
    EXPECT_EQ(list.nextKey(), 8);
    EXPECT_EQ(list.activeKey(), 0);

    // A key of -1 leaves the next key; 5, 9, 2 in an empty list.
    KeyedObjectList<Item> other;
    other.insert(item(-1));
    EXPECT_EQ(other.nextKey(), 0);
    KeyedObjectList<Item> third;
    for (int k : {5, 9, 2}) third.insert(item(k));
    EXPECT_EQ(third.nextKey(), 10);
    EXPECT_EQ(third.activeKey(), 5);
}

TEST(KeyedObjectList, DanglingActiveKeyIsRepairedByInsert)
{
    KeyedObjectList<Item> list;
    list.insert(item(1));
    list.setActiveKey(5);
    EXPECT_FALSE(list.active());
    list.insert(item(3));
    EXPECT_EQ(list.activeKey(), 3);
    EXPECT_EQ(list.active()->key(), 3);
}

TEST(KeyedObjectList, RemoveKeepsOrderAndNeverLowersNextKey)
{
    KeyedObjectList<Item> list;
    for (int k : {4, 8, 6, 2}) list.insert(item(k));
    list.remove(8);
    EXPECT_EQ(order(list), (std::vector<int>{4, 6, 2}));
    EXPECT_EQ(list.indexOf(2), 2u);
    list.remove(99);
    EXPECT_EQ(list.size(), 3u);
    list.remove(4); // the active one
    EXPECT_EQ(list.activeKey(), -1);
    EXPECT_EQ(list.nextKey(), 9);
    list.insert(item(10));
    EXPECT_EQ(list.activeKey(), 10);

    KeyedObjectList<Item> many;
    for (int k = 0; k < 8; ++k) many.insert(item(k));
    many.removeKeys({});
    EXPECT_EQ(many.size(), 8u);
    many.removeKeys({0, 3, 4, 7, 42});
    EXPECT_EQ(order(many), (std::vector<int>{1, 2, 5, 6}));
    for (int k : {1, 2, 5, 6}) EXPECT_EQ(many.get(k)->key(), k);
    EXPECT_EQ(many.indexOf(6), 3u);
    EXPECT_EQ(many.activeKey(), -1);
    EXPECT_EQ(many.nextKey(), 8);
}

TEST(KeyedObjectList, QueriesFollowListOrder)
{
    KeyedObjectList<Item> list;
    for (int k : {9, 4, 2}) list.insert(item(k));
    EXPECT_EQ(keysOf(list.objectsWithKeys({2, 9, 17})), (std::vector<int>{9, 2}));
    EXPECT_EQ(list.keys(), (std::set<int>{2, 4, 9}));
    EXPECT_EQ(order(list), (std::vector<int>{9, 4, 2}));
    EXPECT_EQ(list.indexOf(17), 3u);
    EXPECT_FALSE(list.at(3));
    EXPECT_FALSE(list.get(17));
    EXPECT_TRUE(list.contains(4));
}

TEST(KeyedObjectList, ReorderSkipsUnknownAndRepeatedKeys)
{
    KeyedObjectList<Item> list;
    for (int k : {1, 2, 3}) list.insert(item(k));
    list.setActiveKey(2);
    list.reorder({3, 1, 3, 7});
    EXPECT_EQ(order(list), (std::vector<int>{3, 1}));
    EXPECT_EQ(list.activeKey(), 2); // left as it was
    EXPECT_EQ(list.nextKey(), 4);
    EXPECT_EQ(list.indexOf(1), 1u);

    list.clear();
    EXPECT_EQ(list.nextKey(), 0);
    EXPECT_EQ(list.activeKey(), -1);
    EXPECT_TRUE(list.empty());
}

} // namespace
} // namespace omb
