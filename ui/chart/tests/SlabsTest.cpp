// The slabs the point store's nodes come from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include "ui/chart/Slabs.h"

using chart::Slabs;

namespace {

constexpr std::size_t ObjectSize = 400;

std::uintptr_t SlabOf(const void* object) { return reinterpret_cast<std::uintptr_t>(object) & ~(Slabs::SlabBytes - 1); }

// Objects made one after another lie side by side; each keeps its own bytes
// while the others are written; a slab is handed back once all of its
// objects are, and the last one in use keeps its slab.
TEST(Slabs, KeepObjectsApartAndTogetherAndGiveSlabsBack) {
    Slabs slabs(ObjectSize);
    std::vector<void*> objects;
    for (int i = 0; i < 2000; ++i) {
        objects.push_back(slabs.Allocate());
        std::memset(objects.back(), i % 251, ObjectSize);
    }
    const std::size_t perSlab = Slabs::SlabBytes / ObjectSize;
    EXPECT_LE(slabs.SlabsHeld(), 2000 / (perSlab - 2) + 1);
    std::set<std::uintptr_t> distinct;
    for (void* object : objects) distinct.insert(SlabOf(object));
    EXPECT_EQ(distinct.size(), slabs.SlabsHeld());
    EXPECT_EQ(static_cast<char*>(objects[1]) - static_cast<char*>(objects[0]), static_cast<std::ptrdiff_t>(ObjectSize));
    for (std::size_t i = 0; i < objects.size(); ++i) ASSERT_EQ(*static_cast<unsigned char*>(objects[i]), i % 251) << i;

    // Half given back in a random order, then as many taken again: the freed
    // places are used first, no new slab is needed.
    std::mt19937 random(3);
    std::shuffle(objects.begin(), objects.end(), random);
    const std::size_t held = slabs.SlabsHeld();
    for (std::size_t i = 0; i < 1000; ++i) slabs.Free(objects[i]);
    for (std::size_t i = 0; i < 1000; ++i) objects[i] = slabs.Allocate();
    EXPECT_LE(slabs.SlabsHeld(), held);
    EXPECT_EQ(std::set<void*>(objects.begin(), objects.end()).size(), objects.size());

    for (void* object : objects) slabs.Free(object);
    EXPECT_LE(slabs.SlabsHeld(), 1u);
}

// Past the plain slabs, slabs come from regions; objects there keep their
// bytes like any others, and once all are given back, so are the regions
// but the one the slab for new objects lies in.
TEST(Slabs, TakeRegionsPastThePlainSlabsAndGiveThemBack) {
    Slabs slabs(ObjectSize);
    const std::size_t perSlab = (Slabs::SlabBytes - 64) / ObjectSize;
    std::vector<void*> objects((Slabs::PlainSlabs + 100) * perSlab);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        objects[i] = slabs.Allocate();
        std::memset(objects[i], static_cast<int>(i % 251), ObjectSize);
    }
    EXPECT_EQ(slabs.SlabsHeld(), Slabs::PlainSlabs + 100);
    const std::size_t slabsPerRegion = Slabs::RegionBytes / Slabs::SlabBytes - 1;
    EXPECT_EQ(slabs.RegionsHeld(), (100 + slabsPerRegion - 1) / slabsPerRegion);
    std::set<std::uintptr_t> distinct;
    for (void* object : objects) distinct.insert(SlabOf(object));
    EXPECT_EQ(distinct.size(), slabs.SlabsHeld());
    for (std::size_t i = 0; i < objects.size(); ++i) ASSERT_EQ(*static_cast<unsigned char*>(objects[i]), i % 251) << i;

    std::mt19937 random(5);
    std::shuffle(objects.begin(), objects.end(), random);
    for (void* object : objects) slabs.Free(object);
    EXPECT_LE(slabs.SlabsHeld(), 1u);
    EXPECT_LE(slabs.RegionsHeld(), 1u);
}

TEST(Slabs, RefuseObjectsThatDoNotFitInASlab) {
    EXPECT_THROW(Slabs(Slabs::SlabBytes), std::invalid_argument);
    EXPECT_NO_THROW(Slabs(Slabs::SlabBytes / 2));
}

}  // namespace
