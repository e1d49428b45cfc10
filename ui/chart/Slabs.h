#pragma once

#include <cstddef>
#include <mutex>

namespace chart {

// Memory for many objects of one size, carved from slabs of 64 KiB in the
// order it is asked for: objects made one after another lie side by side,
// not each beside whatever else was allocated meanwhile. A slab goes back
// to the system once none of its objects is in use.
// Past PlainSlabs slabs, slabs come from regions of 2 MiB that the system is
// asked to back with one huge page each: objects spread over that much
// memory lie on more pages than the TLB holds, and every miss of it walks
// page tables that by then no cache holds either. A region goes back to the
// system once none of its slabs is in use.
class Slabs {
public:
    explicit Slabs(std::size_t objectSize);
    // Every object must have been given back.
    ~Slabs();
    Slabs(const Slabs&) = delete;
    Slabs& operator=(const Slabs&) = delete;

    void* Allocate();
    void Free(void* object) noexcept;

    std::size_t SlabsHeld() const;
    std::size_t RegionsHeld() const;
    static constexpr std::size_t SlabBytes = 64 * 1024;
    static constexpr std::size_t RegionBytes = 2 * 1024 * 1024;
    static constexpr std::size_t PlainSlabs = 256;  // 16 MiB

private:
    struct Slab;
    struct Region;
    void Unlink(Slab& slab) noexcept;
    void* NewSlab();
    void DropSlab(Slab* slab) noexcept;

    std::size_t objectSize_;
    std::size_t perSlab_;
    Slab* current_ = nullptr;  // where new objects go
    Slab* roomy_ = nullptr;    // others with a free place, linked
    std::size_t held_ = 0;
    Region* roomyRegions_ = nullptr;  // regions with a slab to give, linked
    std::size_t regions_ = 0;
    mutable std::mutex mutex_;
};

}  // namespace chart
