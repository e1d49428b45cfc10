#include "ui/chart/Slabs.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>

#ifdef _WIN32
#include <malloc.h>
#else
#include <sys/mman.h>
#endif

namespace chart {

namespace {

#ifdef _WIN32
// Windows cannot give back part of a mapping: the C runtime aligns instead.
void* MapSlab() {
    void* slab = _aligned_malloc(Slabs::SlabBytes, Slabs::SlabBytes);
    if (slab == nullptr) throw std::bad_alloc();
    return slab;
}
void UnmapSlab(void* slab) { _aligned_free(slab); }
void AdviseHugePages(void*, bool) {}
#else
// Slabs are mapped whole, aligned to their size: a mapping of twice that
// holds one, and the rest goes back.
void* MapSlab() {
    void* mapped = mmap(nullptr, 2 * Slabs::SlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t slab = (start + Slabs::SlabBytes - 1) & ~(Slabs::SlabBytes - 1);
    if (slab > start) munmap(mapped, slab - start);
    munmap(reinterpret_cast<void*>(slab + Slabs::SlabBytes), start + Slabs::SlabBytes - slab);
    return reinterpret_cast<void*>(slab);
}
void UnmapSlab(void* slab) { munmap(slab, Slabs::SlabBytes); }
// A wish either way: where the system has no huge pages, small ones serve.
void AdviseHugePages(void* slab, bool huge) { madvise(slab, Slabs::SlabBytes, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE); }
#endif

}  // namespace

// A slab begins with this; its objects follow. Slabs are aligned to their
// size, so an object finds its slab by rounding its address down.
struct Slabs::Slab {
    std::size_t live = 0;      // objects in use
    std::size_t carved = 0;    // objects ever handed out from fresh room
    void* free = nullptr;      // places given back, linked through themselves
    Slab* previous = nullptr;  // in the list of roomy slabs
    Slab* next = nullptr;
    bool listed = false;

    char* Place(std::size_t index, std::size_t size) { return reinterpret_cast<char*>(this) + Header() + index * size; }
    // A whole cache line, so that objects of whole lines each begin one: what
    // is read first of an object is then one miss of the cache, not two.
    static constexpr std::size_t Header() {
        constexpr std::size_t line = 64;
        static_assert(sizeof(Slab) <= line);
        return line;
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
    if (current_ != nullptr && current_->live == 0) {
        current_->~Slab();
        UnmapSlab(current_);
    }
}

void* Slabs::Allocate() {
    const std::lock_guard lock(mutex_);
    const auto hasRoom = [&](const Slab* slab) { return slab->free != nullptr || slab->carved < perSlab_; };
    if (current_ == nullptr || !hasRoom(current_)) {
        if (roomy_ != nullptr) {
            current_ = roomy_;
            Unlink(*current_);
        } else {
            void* memory = MapSlab();
            AdviseHugePages(memory, held_ >= PlainSlabs);
            current_ = new (memory) Slab;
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
        slab->~Slab();
        UnmapSlab(slab);
        --held_;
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

}  // namespace chart
