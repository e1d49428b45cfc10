#include "ui/chart/Slabs.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include <sys/mman.h>

namespace chart {

// A slab begins with this; its objects follow. Slabs are aligned to their
// size, so an object finds its slab by rounding its address down.
struct Slabs::Slab {
    std::size_t live = 0;      // objects in use
    std::size_t carved = 0;    // objects ever handed out from fresh room
    void* free = nullptr;      // places given back, linked through themselves
    Slab* previous = nullptr;  // in the list of roomy slabs
    Slab* next = nullptr;
    bool listed = false;
    bool inRegion = false;

    char* Place(std::size_t index, std::size_t size) { return reinterpret_cast<char*>(this) + Header() + index * size; }
    // A whole cache line, so that objects of whole lines each begin one: what
    // is read first of an object is then one miss of the cache, not two.
    static constexpr std::size_t Header() {
        constexpr std::size_t line = 64;
        static_assert(sizeof(Slab) <= line);
        return line;
    }
};

// A region begins with this, in a slab of its own; its slabs follow.
// Regions are aligned to their size, so a slab finds its region by
// rounding its address down.
struct Slabs::Region {
    std::size_t used = 0;        // slabs in use
    std::size_t carved = 0;      // slabs ever handed out from fresh room
    void* free = nullptr;        // slabs given back, linked through themselves
    Region* previous = nullptr;  // in the list of regions with room
    Region* next = nullptr;

    static constexpr std::size_t Capacity = RegionBytes / SlabBytes - 1;
    bool HasRoom() const { return free != nullptr || carved < Capacity; }
    static Region& Of(void* slab) {
        return *reinterpret_cast<Region*>(reinterpret_cast<std::uintptr_t>(slab) & ~(RegionBytes - 1));
    }
};

Slabs::Slabs(std::size_t objectSize)
    : objectSize_((std::max(objectSize, sizeof(void*)) + alignof(std::max_align_t) - 1) &
                  ~(alignof(std::max_align_t) - 1)),
      perSlab_((SlabBytes - Slab::Header()) / objectSize_) {
    if (perSlab_ == 0) throw std::invalid_argument("objects too large for a slab");
}

Slabs::~Slabs() {
    // Only the slab new objects go to can be empty and still held.
    if (current_ != nullptr && current_->live == 0) DropSlab(current_);
}

void* Slabs::NewSlab() {
    if (held_ < PlainSlabs) {
        void* memory = std::aligned_alloc(SlabBytes, SlabBytes);
        if (memory == nullptr) throw std::bad_alloc();
        return new (memory) Slab;
    }
    if (roomyRegions_ == nullptr) {
        // Twice the size, so that an aligned region lies within; the rest goes back.
        void* mapped = mmap(nullptr, 2 * RegionBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (start + RegionBytes - 1) & ~(RegionBytes - 1);
        if (aligned > start) munmap(mapped, aligned - start);
        munmap(reinterpret_cast<void*>(aligned + RegionBytes), start + RegionBytes - aligned);
#ifdef MADV_HUGEPAGE
        madvise(reinterpret_cast<void*>(aligned), RegionBytes, MADV_HUGEPAGE);  // a wish: small pages serve too
#endif
        roomyRegions_ = new (reinterpret_cast<void*>(aligned)) Region;
        ++regions_;
    }
    Region& region = *roomyRegions_;
    void* memory = region.free;
    if (memory != nullptr)
        region.free = *static_cast<void**>(memory);
    else
        memory = reinterpret_cast<char*>(&region) + SlabBytes * ++region.carved;
    ++region.used;
    if (!region.HasRoom()) {
        roomyRegions_ = region.next;
        if (roomyRegions_ != nullptr) roomyRegions_->previous = nullptr;
        region.next = nullptr;
    }
    Slab* slab = new (memory) Slab;
    slab->inRegion = true;
    return slab;
}

void Slabs::DropSlab(Slab* slab) noexcept {
    --held_;
    if (!slab->inRegion) {
        slab->~Slab();
        std::free(slab);
        return;
    }
    slab->~Slab();
    Region& region = Region::Of(slab);
    const bool wasFull = !region.HasRoom();
    *reinterpret_cast<void**>(slab) = region.free;
    region.free = slab;
    --region.used;
    if (wasFull) {
        region.previous = nullptr;
        region.next = roomyRegions_;
        if (roomyRegions_ != nullptr) roomyRegions_->previous = &region;
        roomyRegions_ = &region;
    }
    if (region.used > 0) return;
    if (region.previous != nullptr) region.previous->next = region.next;
    if (region.next != nullptr) region.next->previous = region.previous;
    if (roomyRegions_ == &region) roomyRegions_ = region.next;
    region.~Region();
    munmap(&region, RegionBytes);
    --regions_;
}

void* Slabs::Allocate() {
    const std::lock_guard lock(mutex_);
    const auto hasRoom = [&](const Slab* slab) { return slab->free != nullptr || slab->carved < perSlab_; };
    if (current_ == nullptr || !hasRoom(current_)) {
        if (roomy_ != nullptr) {
            current_ = roomy_;
            Unlink(*current_);
        } else {
            current_ = static_cast<Slab*>(NewSlab());
            ++held_;
        }
    }
    Slab& slab = *current_;
    ++slab.live;
    if (slab.free != nullptr) {
        void* object = slab.free;
        slab.free = *static_cast<void**>(object);
        return object;
    }
    return slab.Place(slab.carved++, objectSize_);
}

void Slabs::Free(void* object) noexcept {
    if (object == nullptr) return;
    const std::lock_guard lock(mutex_);
    auto* slab = reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(object) & ~(SlabBytes - 1));
    *static_cast<void**>(object) = slab->free;
    slab->free = object;
    --slab->live;
    if (slab == current_) return;
    if (slab->live == 0) {
        if (slab->listed) Unlink(*slab);
        DropSlab(slab);
        return;
    }
    if (!slab->listed) {
        slab->next = roomy_;
        if (roomy_ != nullptr) roomy_->previous = slab;
        roomy_ = slab;
        slab->listed = true;
    }
}

void Slabs::Unlink(Slab& slab) noexcept {
    if (slab.previous != nullptr) slab.previous->next = slab.next;
    if (slab.next != nullptr) slab.next->previous = slab.previous;
    if (roomy_ == &slab) roomy_ = slab.next;
    slab.previous = slab.next = nullptr;
    slab.listed = false;
}

std::size_t Slabs::SlabsHeld() const {
    const std::lock_guard lock(mutex_);
    return held_;
}

std::size_t Slabs::RegionsHeld() const {
    const std::lock_guard lock(mutex_);
    return regions_;
}

}  // namespace chart
