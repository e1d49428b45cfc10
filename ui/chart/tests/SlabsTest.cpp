// The slabs the point store's nodes come from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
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

// The flags the kernel shows for the mapping that holds `address`.
std::string MappingFlags(const void* address) {
    std::ifstream maps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t low = 0, high = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> low >> dash >> high && dash == '-') inside = low <= at && at < high;
        if (inside && line.rfind("VmFlags:", 0) == 0) return line;
    }
    return {};
}

// The first slabs are asked to keep small pages, those past them to take a
// huge one; objects in either keep their bytes, and all slabs go back.
TEST(Slabs, AskForHugePagesPastThePlainSlabs) {
    Slabs slabs(ObjectSize);
    const std::size_t perSlab = (Slabs::SlabBytes - 64) / ObjectSize;
    std::vector<void*> objects((Slabs::PlainSlabs + 2) * perSlab);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        objects[i] = slabs.Allocate();
        std::memset(objects[i], static_cast<int>(i % 251), ObjectSize);
    }
    EXPECT_EQ(slabs.SlabsHeld(), Slabs::PlainSlabs + 2);
    for (std::size_t i = 0; i < objects.size(); ++i) ASSERT_EQ(*static_cast<unsigned char*>(objects[i]), i % 251) << i;
    const std::string flags[] = {MappingFlags(objects.front()),
                                 MappingFlags(objects[(Slabs::PlainSlabs - 1) * perSlab]),
                                 MappingFlags(objects[Slabs::PlainSlabs * perSlab]),
                                 MappingFlags(objects.back())};
    for (void* object : objects) slabs.Free(object);
    EXPECT_LE(slabs.SlabsHeld(), 1u);

    if (flags[0].empty() || !std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "no /proc/self/smaps, or no huge pages in this kernel";
    const char* asked[] = {" nh", " nh", " hg", " hg"};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NE(flags[i].find(asked[i]), std::string::npos) << i << ": " << flags[i];
}

TEST(Slabs, RefuseObjectsThatDoNotFitInASlab) {
    EXPECT_THROW(Slabs(Slabs::SlabBytes), std::invalid_argument);
    EXPECT_NO_THROW(Slabs(Slabs::SlabBytes / 2));
}

}  // namespace
