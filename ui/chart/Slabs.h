#pragma once

#include <cstddef>
#include <mutex>

namespace chart {

// Memory for many objects of one size, carved from slabs of 2 MiB in the
// order it is asked for: objects made one after another lie side by side,
// not each beside whatever else was allocated meanwhile. A slab goes back
// to the system once none of its objects is in use; only the pages used of
// it are ever taken.
// Past PlainSlabs slabs, the system is asked to back each slab with one
// huge page: objects spread over that much memory lie on more pages than
// the TLB holds, and every miss of it walks page tables that by then no
// cache holds either. The first slabs it is asked not to, so that a few
// objects never take 2 MiB.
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
    static constexpr std::size_t SlabBytes = 2 * 1024 * 1024;
    static constexpr std::size_t PlainSlabs = 8;

private:
    struct Slab;
    void Unlink(Slab& slab) noexcept;

    std::size_t objectSize_;
    std::size_t perSlab_;
    Slab* current_ = nullptr;  // where new objects go
    Slab* roomy_ = nullptr;    // others with a free place, linked
    std::size_t held_ = 0;
    mutable std::mutex mutex_;
};

}  // namespace chart
