#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Series.h"
#include "ui/chart/PointSummary.h"

namespace chart {

// The points of one series, kept in ascending X, in a tree of leaves of up
// to LeafCapacity points. Inner nodes know how many points they hold and the
// X of their last point, so an insertion anywhere and a lookup by position
// cost O(log n); every node keeps a summary of its points (see PointSummary)
// and every leaf one per SubBlock points, so drawing takes runs that fall
// into one pixel column whole. Summaries are brought up to date when the
// points are next read for drawing, so a burst of insertions pays once.
// Likewise a point inserted inside a leaf waits, in order, in the leaf's
// spare room behind its other points until the leaf is next read or full,
// so that the leaf's points move once for many insertions. Appended points
// leave room for a few of them in every leaf.
// Labels and point colours are almost always empty: a leaf holds them only
// once one of its points has one.
class PointTree {
    struct Node;
    struct SharedReads;

public:
    using Point = ChartPoint;

    // Smallest and largest finite X and Y; valid only when `any` is set.
    struct Bounds {
        bool any = false;
        double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;

        void Include(const Bounds& other);
    };

    PointTree();
    ~PointTree();
    PointTree(const PointTree&) = delete;
    PointTree& operator=(const PointTree&) = delete;

    // Inserts after the last point whose X is not greater than `x` (at the end
    // when `x` is not smaller than the last X); returns the new position.
    // When memory runs out, it throws std::bad_alloc and the points are as
    // they were.
    std::size_t Insert(double x, double y, const std::string& label, core::TColor color);
    // Removes the point at `position`, if any, without allocating.
    void Remove(std::size_t position) noexcept;
    void Clear();

    std::size_t Size() const;
    Point At(std::size_t position) const;
    std::string LabelAt(std::size_t position) const;
    core::TColor ColorAt(std::size_t position) const;
    const Bounds& FiniteBounds() const { return bounds_; }

    // What a walk's `whole` answers for a run of points it is offered.
    enum class Offer {
        Taken,    // it took the run's summary
        InParts,  // offer the run's parts
        // hand over the run's points at once, when they are a leaf's; else
        // offer its parts
        AsPoints,
    };
    // Offers `whole(const PointSummary&, std::size_t start)` the summaries of
    // runs of consecutive points, largest first; a run it does not take is
    // offered in parts, down to runs of SubBlock points, whose points go to
    // `each(std::span<const Point>, std::size_t position, const LeafExtremes*)`,
    // in order, as runs of consecutive points with the first one's position;
    // a whole leaf's points come with what finds extremes among them.
    template <typename Whole, typename Each>
    void Walk(Whole&& whole, Each&& each) const {
        WalkRange(0, Size(), whole, each);
    }
    // The same for the points at positions [begin, end) only.
    template <typename Whole, typename Each>
    void WalkRange(std::size_t begin, std::size_t end, Whole&& whole, Each&& each) const {
        WalkRange(begin, end, whole, each, NoSections{});
    }
    // The same, where X falls into sections one unit wide (pixel columns):
    // `sectionOf(double x)` is where X lies, which never goes back as X
    // grows, and its floor names the section. The parts of a run that
    // `whole` declines may then come as fewer, larger runs, each within one
    // section.
    template <typename Whole, typename Each, typename SectionOf>
    void WalkRange(std::size_t begin, std::size_t end, Whole&& whole, Each&& each, const SectionOf& sectionOf) const {
        if (!root_ || begin >= end) return;
        Refresh(*root_);
        Tally tally(reads_);
        const Walker<std::remove_reference_t<Whole>, std::remove_reference_t<Each>, SectionOf> walker{
            *this, whole, each, sectionOf, tally.reads};
        walker.NodeRange(*root_, 0, begin, end);
    }
    // Brings the summaries up to date: walks may then run on several
    // threads at once, while the list does not change.
    void PrepareWalks() const {
        if (root_) Refresh(*root_);
    }
    // The position of the first point whose X is not below `x`, while the
    // X ascend; some position in the list otherwise.
    std::size_t PositionOfX(double x) const;

    // Where a visit last found its leaf, so that the next visit near it
    // needs no descent. It points into the leaf's points, and holds while
    // the list's count of point moves is what it was when it was taken.
    // Points move, and the count changes, on:
    // - an insertion anywhere but at the end of the list: the points after
    //   it move on by one position, and within and between leaves (merged
    //   from the pending ones, passed to a neighbour, split off);
    // - an insertion at the end when the last leaf has no room left: its
    //   points move to a larger block of memory;
    // - Clear.
    // Nothing else moves a point: reading merges only pending points, which
    // an insertion that changed the count put there; an append into room
    // already there leaves every point where it was.
    class Hint {
        friend class PointTree;
        const Point* points_ = nullptr;  // of the leaf
        std::size_t count_ = 0;          // then; only the last leaf grows
        std::size_t start_ = 0;          // the position of the leaf's first point
        std::uint64_t pointMoves_ = 0;

        bool Holds(std::size_t position, std::uint64_t pointMoves) const {
            return pointMoves_ == pointMoves && position >= start_ && position - start_ < count_;
        }
    };

    // Finds the earliest lowest and highest of a run of a leaf's points from
    // its blocks' extremes, reading only the points of the blocks at the
    // run's ends. Only for leaves whose every point is placeable. Holds
    // while the list does not change.
    class LeafExtremes {
    public:
        // Of the leaf's points [from, to), from < to, over those at the
        // offsets given.
        void Find(std::size_t from, std::size_t to, std::size_t* lowest, std::size_t* highest) const;

    private:
        friend class PointTree;
        LeafExtremes(const Node& leaf, SharedReads& reads) : leaf_(&leaf), reads_(&reads) {}
        const Node* leaf_;
        SharedReads* reads_;
    };

    // Calls visit(const Point&) for the points from `position` on, in list
    // order, until it returns false or the list ends; backwards from
    // `position` down to the first point with VisitBackFrom.
    template <typename Visit>
    void VisitFrom(std::size_t position, Visit&& visit, Hint* hint = nullptr) const {
        Tally tally(reads_);
        while (position < Size()) {
            std::size_t offset = 0;
            const std::span<const Point> leaf = LeafOf(position, offset, hint);
            for (; offset < leaf.size(); ++offset, ++position) {
                ++tally.reads.points;
                if (!visit(leaf[offset])) return;
            }
        }
    }
    template <typename Visit>
    void VisitBackFrom(std::size_t position, Visit&& visit, Hint* hint = nullptr) const {
        // Past the first point, position wraps round to beyond the end.
        Tally tally(reads_);
        while (position < Size()) {
            std::size_t offset = 0;
            const std::span<const Point> leaf = LeafOf(position, offset, hint);
            for (std::size_t left = offset + 1; left > 0; --left, --position) {
                ++tally.reads.points;
                if (!visit(leaf[left - 1])) return;
            }
        }
    }

    // What reading for drawing has looked at so far: points read one by one
    // and summaries read, also to bring summaries up to date. Of a leaf's
    // points handed over whole, those that finding one column edge among
    // them reads at most.
    struct Reads {
        std::size_t points = 0;
        std::size_t summaries = 0;
    };
    Reads ReadsSoFar() const { return reads_.Load(); }
    // Memory held for the points, their labels and colours, and the tree.
    std::size_t BytesHeld() const;

    static constexpr std::size_t LeafCapacity = 2048;
    static constexpr std::size_t SubBlock = 128;
    static constexpr std::size_t Fanout = 16;
    static constexpr std::size_t MaxPending = 32;

private:
    // Offsets within a block and within a leaf, and counts of a leaf's
    // blocks and pending points: small, as every leaf keeps them.
    using BlockOffset = std::uint8_t;
    using LeafOffset = std::uint16_t;
    using SmallCount = std::uint8_t;

    // A summary of the points of one leaf, as offsets from `Offset` on:
    // kept small because every leaf has them.
    template <typename Offset>
    struct Compact {
        std::array<Offset, 8> at;  // head first, lowest, highest, last; then the rest's
        std::uint8_t flags;

        static Compact Of(const PointSummary& summary);
        // pointAt(slot, offset): the point at `offset`, named in slot `slot` of `at`.
        template <typename PointAt>
        PointSummary Expand(std::size_t count, PointAt&& pointAt) const;
    };
    using BlockSummary = Compact<BlockOffset>;
    // A leaf's summary also keeps the points of its first piece: drawing
    // reads many leaves' summaries, and their points would each be a miss of
    // the cache. Those after a break, rare, are read from the leaf.
    struct LeafSummary {
        Compact<LeafOffset> offsets{};
        std::array<ChartPoint, 4> head{};
    };
    struct Extras {
        std::vector<std::string> labels;   // empty, or one per point
        std::vector<core::TColor> colors;  // empty, or one per point
    };
    struct Child;
    // Of a node over leaves whose points are all placeable and in ascending
    // X: the extremes of its first leaves and of its last ones, so that a
    // walk where one section edge falls into the node reads only the leaf it
    // falls into (the node keeps where its leaves end).
    struct ChildEnds {
        struct Placed {
            ChartPoint point;
            std::uint32_t offset;  // in the node

            PointSummary::At At(std::size_t shift) const { return {point, offset - shift}; }
        };
        struct Run {
            Placed lowest, highest;
            Placed end;  // the last point of the first leaves, the first of the last
        };
        bool valid = false;
        std::array<const Point*, Fanout> points{};  // of each leaf
        std::array<Run, Fanout> upTo{};             // of leaves [0, k]
        std::array<Run, Fanout> from{};             // of leaves [k, end)

        // One piece of `count` points, with no break.
        static PointSummary Summary(std::size_t count,
                                    const PointSummary::At& first,
                                    const PointSummary::At& lowest,
                                    const PointSummary::At& highest,
                                    const PointSummary::At& last) {
            return {count, false, false, true, {true, first, lowest, highest, last}, {}};
        }
    };
    // The walks of the tree that name no sections.
    struct NoSections {};
    // The offsets of the lowest and highest point (the earliest of equal
    // ones) of a leaf's first k blocks, or of its blocks from k on.
    struct BlockExtremes {
        std::array<LeafOffset, LeafCapacity / SubBlock + 1> lowest{}, highest{};
    };
    // What only an inner node keeps.
    struct InnerTables {
        PointSummary summary;
        // Of a node over leaves, for its ChildEnds: read first by a walk
        // that one edge falls into, so kept right after its summary.
        std::array<double, Fanout> lastX;
        std::array<std::uint32_t, Fanout> begin;  // of each leaf, in the node
    };
    // What only a leaf keeps beside its points.
    struct LeafTables {
        LeafSummary summary{};
        std::array<BlockSummary, LeafCapacity / SubBlock> blocks{};
        BlockExtremes before{}, from{};
    };
    struct Node {
        struct Inner {};
        Node() {}  // a leaf
        explicit Node(Inner) : leaf(false), inner{} {}

        bool leaf = true;
        mutable bool dirty = true;
        mutable SmallCount cleanBlocks = 0;  // leading block summaries that are up to date
        mutable SmallCount pending = 0;      // points at the end of `points` still to be merged in
        // What an insertion reads of a leaf comes first, in few cache lines.
        std::size_t count = 0;
        double lastX = 0.0;                            // X of its last point
        mutable std::vector<Point> points;             // leaves; merged with the pending on first read
        std::unique_ptr<Extras> extras;                // leaves
        std::vector<Child> children;                   // inner nodes
        mutable std::unique_ptr<ChildEnds> childEnds;  // nodes over leaves, once refreshed
        // Right after the above, so that a walk finds it in the next lines.
        union {
            mutable LeafTables tables{};  // leaves
            mutable InnerTables inner;    // inner nodes
        };

        // Keeps at most the first `atMost` block summaries as up to date.
        void KeepCleanBlocks(std::size_t atMost) const {
            cleanBlocks = static_cast<SmallCount>(std::min<std::size_t>(cleanBlocks, atMost));
        }
    };
    static_assert(LeafCapacity % SubBlock == 0, "a leaf holds whole blocks");
    static_assert(SubBlock - 1 <= std::numeric_limits<BlockOffset>::max(), "block summaries hold offsets in a block");
    static_assert(LeafCapacity - 1 <= std::numeric_limits<LeafOffset>::max(), "leaf summaries hold offsets in a leaf");
    static_assert(LeafCapacity / SubBlock <= std::numeric_limits<SmallCount>::max(), "a leaf counts its blocks");
    static_assert(MaxPending <= std::numeric_limits<SmallCount>::max(), "a leaf counts its pending points");
    static_assert(MaxPending < LeafCapacity, "pending points wait in a leaf's room");
    // A child as its parent sees it: its count and last X kept beside its
    // pointer, so that the way down reads one array per level instead of a
    // cache line of every child, which lie apart in memory. Likewise a
    // leaf's summary, as drawing takes most leaves whole.
    struct Child {
        std::unique_ptr<Node> node;
        std::size_t count = 0;
        double lastX = 0.0;
        bool leaf;
        // A leaf's, as of its parent's last refresh: with them a walk asks for
        // the leaf's points and for its tables at once, not one after the other.
        mutable LeafSummary summary{};
        mutable const Point* points = nullptr;

        explicit Child(std::unique_ptr<Node> child) : node(std::move(child)), leaf(node->leaf) { Sync(); }
        void Sync() {
            count = node->count;
            lastX = node->lastX;
        }
    };
    struct Step {
        Node* node;
        std::size_t child;
    };
    // Every inner node but the root holds at least Fanout / 2 children, as
    // nodes split in halves and never shrink, so no list of up to SIZE_MAX
    // points is deeper than this.
    static constexpr std::size_t MaxDepth = 24;
    // The way down to the leaf a new point goes into, root first, and where
    // in that leaf it goes: `settled` of its points before it, and
    // `pending` of its pending points.
    struct Path {
        std::array<Step, MaxDepth> steps;  // the first `depth` only: set on the way down
        std::size_t depth = 0;
        Node* leaf = nullptr;
        std::size_t settled = 0;
        std::size_t pending = 0;

        Step& Last() { return steps[depth - 1]; }
        std::size_t Offset() const { return settled + pending; }
        void MoveTo(Node& other, std::size_t offset) {
            leaf = &other;
            settled = offset;
            pending = 0;
        }
    };
    enum BlockFlags : std::uint8_t { HeadAny = 1, RestAny = 2, Broken = 4, EndsBroken = 8, Ascending = 16 };

    void Refresh(const Node& node) const;
    // From the leaves' summaries, as their parent keeps them.
    static void RefreshChildEnds(const Node& node);
    void RefreshBlock(const Node& leaf, std::size_t block) const;
    // From the block summaries, which must be up to date.
    static void RefreshBlockExtremes(const Node& leaf);
    // Merges a leaf's pending points in among the others, and gives the leaf
    // room for `room` points; both in one move when the leaf must grow.
    static void Settle(const Node& leaf, std::size_t room = 0);
    static PointSummary Expand(const Node& leaf, std::size_t block) {
        const std::size_t begin = block * SubBlock;
        return leaf.tables.blocks[block].Expand(
            std::min(SubBlock, leaf.points.size() - begin),
            [&](std::size_t, std::size_t offset) { return leaf.points[begin + offset]; });
    }
    static PointSummary SummaryOf(const Node& node) {
        return node.leaf ? SummaryOf(node, node.tables.summary, node.points.size()) : node.inner.summary;
    }
    // A leaf's of `count` points from `summary`, its own or its parent's
    // copy: from the copy, the leaf is read only after a break.
    static PointSummary SummaryOf(const Node& leaf, const LeafSummary& summary, std::size_t count) {
        return summary.offsets.Expand(count, [&](std::size_t slot, std::size_t offset) {
            return slot < summary.head.size() ? summary.head[slot] : leaf.points[offset];
        });
    }
    // The offset in the leaf of a block's lowest (or highest) point, as its
    // summary names it.
    static std::size_t BlockExtreme(const Node& leaf, std::size_t block, bool lowest) {
        return block * SubBlock + leaf.tables.blocks[block].at[lowest ? 1 : 2];
    }
    static std::size_t BlockCount(const Node& leaf) { return (leaf.points.size() + SubBlock - 1) / SubBlock; }
    // What a walk reads of an inner node first: its kind, its count and its summary.
    static void PrefetchInner(const Node& node) { Prefetch(&node, &node.inner.summary + 1); }
    // The bytes [begin, end), asked for from memory.
    static void Prefetch(const void* begin, const void* end) {
        const char* const last = static_cast<const char*>(end) - 1;
        for (const char* line = static_cast<const char*>(begin); line < last; line += 64) __builtin_prefetch(line);
        __builtin_prefetch(last);
    }
    // What finding extremes in a leaf handed over whole reads besides its
    // points: its first lines, its block summaries and the tables of its
    // blocks' extremes.
    static void PrefetchExtremes(const Node& leaf) { Prefetch(&leaf, &leaf.tables + 1); }
    // The points a block's summary names, asked for from memory.
    static constexpr std::size_t PrefetchAhead = 2;
    static void Prefetch(const Node& leaf, std::size_t block) {
        const Point* begin = leaf.points.data() + block * SubBlock;
        for (const BlockOffset at : leaf.tables.blocks[block].at) __builtin_prefetch(begin + at);
    }

    // What walks have read, counted by each walk on its own and added when it
    // ends, so that walks on several threads share no counter.
    struct SharedReads {
        std::atomic<std::size_t> points{0}, summaries{0};

        void Add(const Reads& reads) {
            points.fetch_add(reads.points, std::memory_order_relaxed);
            summaries.fetch_add(reads.summaries, std::memory_order_relaxed);
        }
        Reads Load() const {
            return {points.load(std::memory_order_relaxed), summaries.load(std::memory_order_relaxed)};
        }
    };
    struct Tally {
        SharedReads& into;
        Reads reads;

        explicit Tally(SharedReads& shared) : into(shared) {}
        Tally(const Tally&) = delete;
        Tally& operator=(const Tally&) = delete;
        ~Tally() { into.Add(reads); }
    };

    // A walk's callbacks and what it has read, for one walk.
    template <typename Whole, typename Each, typename SectionOf>
    struct Walker {
        const PointTree& tree;
        Whole& whole;
        Each& each;
        const SectionOf& sectionOf;
        Reads& reads;

        void WholeNode(const Node& node, std::size_t start) const {
            ++reads.summaries;
            if (!node.leaf) {
                // Where its leaves end and lie, should `whole` decline it, comes meanwhile.
                if (const ChildEnds* ends = node.childEnds.get()) {
                    Prefetch(&node.inner.lastX, &node.inner.begin + 1);
                    Prefetch(&ends->points, &ends->points + 1);
                }
                if (whole(node.inner.summary, start) == Offer::Taken) return;
                if (node.children.front().leaf) {
                    if (AroundOneEdge(node, start)) return;
                    // Only the leaves not taken whole are read.
                    LeafChildren(node, 0, node.children.size(), start);
                    return;
                }
                // The children lie apart in memory: asked for together, they
                // come in about the time of one.
                for (const Child& child : node.children) PrefetchInner(*child.node);
                for (const Child& child : node.children) {
                    WholeNode(*child.node, start);
                    start += child.count;
                }
                return;
            }
            const Offer offer = whole(SummaryOf(node), start);
            if (offer != Offer::Taken) Leaf(node, node.points, start, offer);
        }

        // The leaves [from, to) of a node over leaves, the first at `start`.
        void LeafChildren(const Node& node, std::size_t from, std::size_t to, std::size_t start) const {
            for (std::size_t c = from; c < to; ++c) {
                const Child& child = node.children[c];
                LeafChild(child, start);
                start += child.count;
            }
        }

        // A node over leaves that one section edge falls into: the leaves
        // before the leaf it falls into, and those after it, come as one run
        // each, from the node's tables; only that leaf is read. False when
        // the node has no tables, or more edges fall into it.
        bool AroundOneEdge(const Node& node, std::size_t start) const {
            if constexpr (std::is_same_v<SectionOf, NoSections>) {
                return false;
            } else {
                const ChildEnds* ends = node.childEnds.get();
                if (ends == nullptr || !ends->valid) return false;
                const std::size_t count = node.children.size();
                const PointSummary::Piece& all = node.inner.summary.head;
                const auto section = [this](double x) { return std::floor(sectionOf(x)); };
                const double first = section(all.first.point.x);
                std::size_t edge = 0;  // the leaf the first section ends in
                for (std::size_t c = 0; c + 1 < count; ++c)
                    edge += static_cast<std::size_t>(section(node.inner.lastX[c]) == first);
                if (edge + 1 == count && section(node.inner.lastX[edge]) == first) return false;
                if (section(node.inner.lastX[edge]) != section(all.last.point.x)) return false;
                // What the walk reads next, asked for at once: where the edge
                // lies among the leaf's points, were they spread evenly
                // (between the X before the leaf and its last X), the
                // leaf's copies and the two runs.
                const std::size_t points =
                    (edge + 1 < count ? node.inner.begin[edge + 1] : node.count) - node.inner.begin[edge];
                const double from = sectionOf(edge > 0 ? node.inner.lastX[edge - 1] : all.first.point.x);
                const double share = (first + 1 - from) / (sectionOf(node.inner.lastX[edge]) - from);
                if (share >= 0 && share <= 1)
                    __builtin_prefetch(ends->points[edge] +
                                       static_cast<std::size_t>(share * static_cast<double>(points - 1)));
                const Child& split = node.children[edge];
                __builtin_prefetch(&split);
                __builtin_prefetch(&split.summary.head);
                if (edge > 0) __builtin_prefetch(&ends->upTo[edge - 1]);
                if (edge + 1 < count) Prefetch(&ends->from[edge + 1], &ends->from[edge + 1] + 1);
                if (edge > 0) {
                    const ChildEnds::Run& before = ends->upTo[edge - 1];
                    const PointSummary run = ChildEnds::Summary(
                        node.inner.begin[edge], all.first, before.lowest.At(0), before.highest.At(0), before.end.At(0));
                    ++reads.summaries;
                    if (whole(run, start) != Offer::Taken) LeafChildren(node, 0, edge, start);
                }
                LeafChild(split, start + node.inner.begin[edge]);
                if (edge + 1 < count) {
                    const std::size_t shift = node.inner.begin[edge + 1];
                    const ChildEnds::Run& after = ends->from[edge + 1];
                    const PointSummary::At last{all.last.point, all.last.position - shift};
                    const PointSummary run = ChildEnds::Summary(
                        node.count - shift, after.end.At(shift), after.lowest.At(shift), after.highest.At(shift), last);
                    ++reads.summaries;
                    if (whole(run, start + shift) != Offer::Taken) LeafChildren(node, edge + 1, count, start + shift);
                }
                return true;
            }
        }

        // A leaf from its parent's copies of its summary and of where its points lie.
        void LeafChild(const Child& child, std::size_t start) const {
            ++reads.summaries;
            const Offer offer = whole(SummaryOf(*child.node, child.summary, child.count), start);
            if (offer != Offer::Taken) Leaf(*child.node, {child.points, child.count}, start, offer);
        }

        // The points of a leaf whose summary `whole` answered with `offer`.
        void Leaf(const Node& node, std::span<const Point> points, std::size_t start, Offer offer) const {
            if (offer == Offer::AsPoints) {
                PrefetchExtremes(node);
                // What finding a column edge among them reads, at most: its
                // extremes count as they are found.
                reads.points += 2 * (std::bit_width(points.size()) + 4);
                const LeafExtremes extremes(node, tree.reads_);
                each(points, start, &extremes);
                return;
            }
            for (std::size_t block = 0; block < BlockCount(node); ++block) {
                // Each summary read names points anywhere in its block: asked
                // for ahead, they come from memory together.
                if (block + PrefetchAhead < BlockCount(node)) Prefetch(node, block + PrefetchAhead);
                const std::size_t begin = block * SubBlock;
                ++reads.summaries;
                if (whole(Expand(node, block), start + begin) == Offer::Taken) continue;
                const std::size_t end = std::min(begin + SubBlock, node.points.size());
                reads.points += end - begin;
                each(std::span<const Point>(node.points.data() + begin, end - begin), start + begin, nullptr);
            }
        }

        void NodeRange(const Node& node, std::size_t start, std::size_t begin, std::size_t end) const {
            if (start >= end || start + node.count <= begin) return;
            if (begin <= start && start + node.count <= end) {
                WholeNode(node, start);
                return;
            }
            if (!node.leaf) {
                // Children out of range are passed by their counts here: each
                // lies elsewhere in memory.
                for (const Child& child : node.children) {
                    if (start >= end) return;
                    if (child.leaf && begin <= start && start + child.count <= end)
                        LeafChild(child, start);
                    else if (start + child.count > begin)
                        NodeRange(*child.node, start, begin, end);
                    start += child.count;
                }
                return;
            }
            for (std::size_t block = 0; block < BlockCount(node); ++block) {
                const std::size_t blockBegin = block * SubBlock;
                const std::size_t blockEnd = std::min(blockBegin + SubBlock, node.points.size());
                if (start + blockEnd <= begin || start + blockBegin >= end) continue;
                if (begin <= start + blockBegin && start + blockEnd <= end) {
                    ++reads.summaries;
                    if (whole(Expand(node, block), start + blockBegin) == Offer::Taken) continue;
                }
                const std::size_t from = std::max(blockBegin, begin > start ? begin - start : 0);
                const std::size_t to = std::min(blockEnd, end - start);
                reads.points += to - from;
                each(std::span<const Point>(node.points.data() + from, to - from), start + from, nullptr);
            }
        }
    };

    const Node* Locate(std::size_t position, std::size_t& offset) const;
    // The points of the leaf that holds `position`, and its offset there.
    std::span<const Point> LeafOf(std::size_t position, std::size_t& offset, Hint* hint) const;
    // The steps of an insertion.
    // Finds the leaf and the place in it; the list's end when `atEnd`.
    Path Descend(double x, bool atEnd);
    // Puts a plain point among the leaf's pending points when it has room
    // for them; false when the point must go in at once.
    static bool WaitAmongPending(Path& path, const Point& point);
    // A full leaf passes a few of its points to a neighbour with room.
    static void MakeRoom(Path& path, bool atEnd);
    // Puts the point into the leaf, or a new leaf beside it, or splits the
    // leaf; returns the new leaf, if any, and whether it follows.
    std::pair<std::unique_ptr<Node>, bool> PlaceOrSplit(
        Path& path, const Point& point, const std::string& label, core::TColor color, bool atEnd);
    // Puts `sibling` beside the node the path reaches after `level` steps
    // (0: the root), after it or before, splitting full nodes on the way up.
    void AddSibling(Path& path, std::size_t level, std::unique_ptr<Node> sibling, bool after);
    void GrowRoot(std::unique_ptr<Node> sibling, bool after);

    // Puts `point` among a leaf's pending points, `settledOffset` among the
    // settled ones and `pendingOffset` among the pending; the leaf is not full.
    static void PutPending(Node& leaf, std::size_t settledOffset, std::size_t pendingOffset, const Point& point);
    void PutIntoLeaf(
        Node& leaf, std::size_t offset, const Point& point, std::string label, core::TColor color, bool atListEnd);
    static std::unique_ptr<Node> SplitLeaf(Node& leaf, std::size_t offset);
    static void PassOn(Node& leaf, Node& next, std::size_t count);
    static void PassBack(Node& leaf, Node& before, std::size_t count);
    static std::unique_ptr<Node> NewInner();
    // Sets aside the inner nodes that adding a sibling to the path's leaf
    // takes, so that adding it cannot fail; TakeInner takes one of them.
    void SpareInnerNodes(const Path& path);
    std::unique_ptr<Node> TakeInner();
    // Makes the leaf's labels and colours ready to take the point in
    // without allocating, with room for `room` of them.
    static void MakeRoomForExtras(Node& leaf, std::size_t room, const std::string& label, core::TColor color);
    // Widens the bounds to the node's points.
    void IncludeBounds(const Node& node) noexcept;
    // Brings the entries the first `levels` steps of the path went down, and
    // their nodes' last X, up to date with the nodes below, bottom first.
    static void SyncPath(Path& path, std::size_t levels);

    std::unique_ptr<Node> root_;
    std::vector<std::unique_ptr<Node>> spareInner_;
    // How often points may have moved, as Hint tells.
    std::uint64_t pointMoves_ = 1;
    // Pending points are merged in by X, which only holds while every X is
    // ordered: not once some X is NaN.
    bool xOrdered_ = true;
    Bounds bounds_;
    mutable SharedReads reads_;
};

template <typename Offset>
template <typename PointAt>
PointSummary PointTree::Compact<Offset>::Expand(std::size_t count, PointAt&& pointAt) const {
    // Built member by member, not set to zero first and then filled in:
    // drawing builds one for every block and leaf it reads.
    const auto piece = [&](std::size_t p, std::uint8_t any) {
        if ((flags & any) == 0) return PointSummary::Piece{};
        const auto atSlot = [&](std::size_t slot) { return PointSummary::At{pointAt(slot, at[slot]), at[slot]}; };
        return PointSummary::Piece{true, atSlot(4 * p), atSlot(4 * p + 1), atSlot(4 * p + 2), atSlot(4 * p + 3)};
    };
    return PointSummary{count,
                        (flags & Broken) != 0,
                        (flags & EndsBroken) != 0,
                        (flags & Ascending) != 0,
                        piece(0, HeadAny),
                        piece(1, RestAny)};
}

}  // namespace chart
