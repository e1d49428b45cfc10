#include "ui/chart/PointTree.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <new>
#include <stdexcept>

namespace chart {

namespace {

// First index in [low, high) whose element's X is greater than x, or high,
// assuming ascending X. Plain bisection: it terminates on any input, NaN
// included. Each step picks its half by a conditional move, not a branch:
// with points in random order the branch is a coin toss, and its
// mispredictions cost more than the reads.
template <typename XAt>
std::size_t UpperBound(std::size_t low, std::size_t high, double x, XAt xAt) {
    if (low >= high) return low;
    // The answer lies in [low, low + length].
    std::size_t length = high - low;
    while (length > 1) {
        const std::size_t half = length / 2;
        low = x < xAt(low + half) ? low : low + half;
        length -= half;
    }
    return x < xAt(low) ? low : low + 1;
}

// The same over a leaf's points, whose X lie in [lowest, highest], starting
// from where x lies between the two: with X spread evenly, as when points
// come in random order, the answer is a few points from there, so steps
// widening outward from it, then a bisection between the last two, read a
// few cache lines where a bisection of the whole leaf reads ten far apart.
// Never more than about twice a bisection's reads.
std::size_t LeafUpperBound(std::span<const ChartPoint> points, double x, double lowest, double highest) {
    const std::size_t count = points.size();
    const auto xAt = [points](std::size_t i) { return points[i].x; };
    if (count < 2 || !(lowest <= x && x < highest)) return UpperBound(0, count, x, xAt);
    const double share = (x - lowest) / (highest - lowest);
    if (!(share >= 0.0 && share < 1.0)) return UpperBound(0, count, x, xAt);  // infinite ends
    const auto guess = std::min(count - 1, static_cast<std::size_t>(share * static_cast<double>(count - 1)));
    std::size_t step = 1;
    if (x < points[guess].x) {
        std::size_t high = guess;  // x < X[high]
        while (step <= high && x < points[high - step].x) {
            high -= step;
            step *= 2;
        }
        return UpperBound(step <= high ? high - step + 1 : 0, high, x, xAt);
    }
    std::size_t low = guess + 1;  // X[low - 1] <= x
    while (low + step - 1 < count && !(x < points[low + step - 1].x)) {
        low += step;
        step *= 2;
    }
    return UpperBound(low, std::min(count, low + step - 1), x, xAt);
}

// How many of the first `count` elements, in ascending X, have an X not
// above x: UpperBound(0, count, ...) for few elements, counted in one pass,
// whose reads do not wait on each other as a bisection's do.
template <typename XAt>
std::size_t NotAbove(std::size_t count, double x, XAt xAt) {
    std::size_t notAbove = 0;
    for (std::size_t i = 0; i < count; ++i) notAbove += static_cast<std::size_t>(!(x < xAt(i)));
    return notAbove;
}

template <typename T>
void InsertAt(std::vector<T>& items, std::size_t offset, T item) {
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(offset), std::move(item));
}

// Room for `room` items, growing as a vector's insertion would.
template <typename T>
void Reserve(std::vector<T>& items, std::size_t room) {
    if (items.capacity() < room) items.reserve(std::max(room, 2 * items.capacity()));
}

// Moves the items from `from` on to the end of `tail`, which has room for them.
template <typename T>
void MoveTail(std::vector<T>& items, std::size_t from, std::vector<T>& tail) noexcept {
    tail.insert(tail.end(),
                std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(from)),
                std::make_move_iterator(items.end()));
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(from), items.end());
}

// Leaves grow by this many points at a time, so that a leaf filled by
// insertions in the middle holds little unused room; one filled by appends
// at the end of the list takes its whole capacity at once.
constexpr std::size_t GrowthStep = 16;

// A full leaf passes up to this many of its points on to the next leaf:
// two growth steps, so that the next leaf, which must often grow to take
// them, grows half as often, and leaves fewer freed pieces of memory behind
// (16.95 against 16.76 resident MB per million points, Shuffled at 10^6).
constexpr std::size_t PassStep = 2 * GrowthStep;

// Appends at the end of the list start a new leaf this many points short of
// a full one, so that the first insertions among appended points wait in
// the room left instead of each splitting a full leaf: copying 32 KB that
// is, among many points, in no cache. It costs 0.8 % more memory.
constexpr std::size_t AppendRoom = 16;

// The room a leaf of `points` gets: whole steps, so that the memory leaves
// give back comes in few sizes, which other leaves growing can take again.
std::size_t RoomFor(std::size_t points) {
    return std::min(PointTree::LeafCapacity, (points + GrowthStep - 1) / GrowthStep * GrowthStep);
}

}  // namespace

PointTree::PointTree() = default;
PointTree::~PointTree() = default;

std::size_t PointTree::Size() const { return root_ ? root_->count : 0; }

std::size_t PointTree::Insert(double x, double y, const std::string& label, core::TColor color) {
    if (!root_) root_ = std::make_unique<Node>();
    const bool atEnd = root_->count == 0 || !(x < root_->lastX);
    if (!atEnd) ++pointMoves_;
    Path path = Descend(x, atEnd);
    std::size_t position = path.Offset();
    for (std::size_t level = 0; level < path.depth; ++level) {
        const Step& step = path.steps[level];
        for (std::size_t c = 0; c < step.child; ++c) position += step.node->children[c].count;
        ++step.node->count;
        step.node->dirty = true;
    }
    const bool wasXOrdered = xOrdered_;
    const Bounds oldBounds = bounds_;
    if (std::isnan(x)) xOrdered_ = false;
    if (std::isfinite(x) && std::isfinite(y)) bounds_.Include(Bounds{true, x, x, y, y});

    // Everything below that allocates does so before the point goes in: when
    // memory runs out, the list is as it was, only some points passed to a
    // neighbouring leaf.
    try {
        const Point point{x, y};
        const bool plain = label.empty() && color == core::NoPointColor;
        if (!atEnd && xOrdered_ && plain && WaitAmongPending(path, point)) {
            SyncPath(path, path.depth);
            return position;
        }
        Settle(*path.leaf);
        MakeRoom(path, atEnd);
        auto [added, after] = PlaceOrSplit(path, point, label, color, atEnd);
        SyncPath(path, path.depth);
        if (added) AddSibling(path, path.depth, std::move(added), after);
    } catch (...) {
        for (std::size_t level = 0; level < path.depth; ++level) --path.steps[level].node->count;
        SyncPath(path, path.depth);
        xOrdered_ = wasXOrdered;
        bounds_ = oldBounds;
        throw;
    }
    return position;
}

PointTree::Path PointTree::Descend(double x, bool atEnd) {
    Path path;
    Node* node = root_.get();
    // The X of the last point before the node reached, known once the way
    // down has turned right of a first child: the leaf's X lie above it.
    const double* lastXBefore = nullptr;
    while (!node->leaf) {
        const auto& children = node->children;
        std::size_t child = children.size() - 1;
        // The children whose last X is not above x, but for the last one.
        if (!atEnd) child = NotAbove(child, x, [&children](std::size_t c) { return children[c].lastX; });
        if (child > 0) lastXBefore = &children[child - 1].lastX;
        path.steps[path.depth++] = {node, child};
        node = children[child].node.get();
    }
    path.leaf = node;
    path.settled = node->points.size();
    if (!atEnd) {
        const std::size_t settled = node->points.size() - node->pending;
        // The ends of its X come from the nodes, already read: the leaf's
        // first and last points would each be a miss of the cache.
        const double low = lastXBefore != nullptr ? *lastXBefore : node->points.front().x;
        path.settled = LeafUpperBound({node->points.data(), settled}, x, low, node->lastX);
        path.pending =
            UpperBound(settled, node->points.size(), x, [node](std::size_t i) { return node->points[i].x; }) - settled;
    }
    // At the front of a leaf is also at the end of the one before: fill that first.
    if (path.Offset() == 0 && path.depth > 0 && path.Last().child > 0) {
        Node& before = *path.Last().node->children[path.Last().child - 1].node;
        if (before.points.size() < LeafCapacity) {
            --path.Last().child;
            path.MoveTo(before, before.points.size());
        }
    }
    return path;
}

bool PointTree::WaitAmongPending(Path& path, const Point& point) {
    Node& leaf = *path.leaf;
    if (leaf.extras || path.Offset() >= leaf.points.size() || leaf.pending >= MaxPending ||
        leaf.points.size() >= LeafCapacity)
        return false;
    PutPending(leaf, path.settled, path.pending, point);
    return true;
}

void PointTree::MakeRoom(Path& path, bool atEnd) {
    Node& leaf = *path.leaf;
    if (leaf.points.size() < LeafCapacity || leaf.extras || path.depth == 0) return;
    Step& step = path.Last();
    auto& siblings = step.node->children;
    const auto withRoom = [](Node& neighbour) {
        return neighbour.points.size() < LeafCapacity && !neighbour.extras ? &neighbour : nullptr;
    };
    std::size_t offset = path.Offset();
    // Some of the points after the new one go on to the next leaf.
    Node* const next = step.child + 1 < siblings.size() ? withRoom(*siblings[step.child + 1].node) : nullptr;
    if (next != nullptr && offset < leaf.points.size()) {
        PassOn(leaf, *next, std::min({LeafCapacity - next->points.size(), leaf.points.size() - offset, PassStep}));
        siblings[step.child + 1].Sync();
    }
    if (leaf.points.size() < LeafCapacity || atEnd || offset == 0) return;
    if (Node* const before = step.child > 0 ? withRoom(*siblings[step.child - 1].node) : nullptr) {
        const std::size_t count = std::min({LeafCapacity - before->points.size(), offset, GrowthStep});
        PassBack(leaf, *before, count);
        siblings[step.child - 1].Sync();
        offset -= count;
    }
    path.MoveTo(leaf, offset);
}

std::pair<std::unique_ptr<PointTree::Node>, bool> PointTree::PlaceOrSplit(
    Path& path, const Point& point, const std::string& label, core::TColor color, bool atEnd) {
    Node& leaf = *path.leaf;
    const std::size_t offset = path.Offset();
    const bool full = leaf.points.size() >= (atEnd ? LeafCapacity - AppendRoom : LeafCapacity);
    if (!full) {
        PutIntoLeaf(leaf, offset, point, label, color, atEnd);
        return {nullptr, true};
    }
    SpareInnerNodes(path);
    if (offset == leaf.points.size() || offset == 0) {
        // A full leaf stays whole: the point starts a leaf of its own beside it.
        auto added = std::make_unique<Node>();
        PutIntoLeaf(*added, 0, point, label, color, atEnd);
        return {std::move(added), offset != 0};
    }
    // Split where the point goes, so that neither part is left with room
    // it will never use; the point ends the first part.
    MakeRoomForExtras(leaf, offset + 1, label, color);
    std::string ownLabel = label;
    auto upper = SplitLeaf(leaf, offset);
    PutIntoLeaf(leaf, offset, point, std::move(ownLabel), color, false);
    return {std::move(upper), true};
}

void PointTree::SpareInnerNodes(const Path& path) {
    // A new sibling splits every full node on the way up, and the root too
    // when that is full.
    std::size_t needed = 0;
    std::size_t level = path.depth;
    for (; level > 0 && path.steps[level - 1].node->children.size() >= Fanout; --level) ++needed;
    if (level == 0) ++needed;
    spareInner_.reserve(MaxDepth + 1);
    while (spareInner_.size() < needed) spareInner_.push_back(NewInner());
}

std::unique_ptr<PointTree::Node> PointTree::TakeInner() {
    if (spareInner_.empty()) return NewInner();
    auto node = std::move(spareInner_.back());
    spareInner_.pop_back();
    return node;
}

std::unique_ptr<PointTree::Node> PointTree::NewInner() {
    auto node = std::make_unique<Node>(Node::Inner{});
    node->children.reserve(Fanout + 1);
    return node;
}

void PointTree::SyncPath(Path& path, std::size_t levels) {
    for (std::size_t level = levels; level-- > 0;) {
        Node& node = *path.steps[level].node;
        node.children[path.steps[level].child].Sync();
        node.lastX = node.children.back().lastX;
    }
}

void PointTree::PutPending(Node& leaf, std::size_t settledOffset, std::size_t pendingOffset, const Point& point) {
    std::vector<Point>& points = leaf.points;
    if (points.size() == points.capacity()) {
        // The leaf must grow, and its pending points are merged in on the way.
        settledOffset += pendingOffset;
        pendingOffset = 0;
        Settle(leaf, RoomFor(points.size() + 1));
    }
    points.insert(points.end() - leaf.pending + static_cast<std::ptrdiff_t>(pendingOffset), point);
    ++leaf.pending;
    ++leaf.count;
    leaf.dirty = true;
    leaf.KeepCleanBlocks(settledOffset / SubBlock);
}

void PointTree::PutIntoLeaf(
    Node& leaf, std::size_t offset, const Point& point, std::string label, core::TColor color, bool atListEnd) {
    Settle(leaf);
    std::vector<Point>& points = leaf.points;
    if (points.size() == points.capacity()) {
        ++pointMoves_;
        points.reserve(atListEnd ? LeafCapacity : RoomFor(points.size() + 1));
    }
    MakeRoomForExtras(leaf, points.size() + 1, label, color);
    // One label per point once any point has one; the same for colours.
    const bool labelled = leaf.extras && (!label.empty() || !leaf.extras->labels.empty());
    const bool coloured = leaf.extras && (color != core::NoPointColor || !leaf.extras->colors.empty());
    // Nothing from here on allocates.
    InsertAt(points, offset, point);
    if (offset + 1 == points.size()) leaf.lastX = point.x;
    ++leaf.count;
    leaf.dirty = true;
    leaf.KeepCleanBlocks(offset / SubBlock);
    if (labelled) InsertAt(leaf.extras->labels, offset, std::move(label));
    if (coloured) InsertAt(leaf.extras->colors, offset, color);
}

void PointTree::MakeRoomForExtras(Node& leaf, std::size_t room, const std::string& label, core::TColor color) {
    const bool hasOwn = !label.empty() || color != core::NoPointColor;
    if (hasOwn && !leaf.extras) leaf.extras = std::make_unique<Extras>();
    if (!leaf.extras) return;
    Extras& extras = *leaf.extras;
    const std::size_t count = leaf.points.size();
    // Filled only once they are whole, so that they hold one per point or none.
    if (!label.empty() && extras.labels.empty()) {
        std::vector<std::string> labels;
        labels.reserve(std::max(count, room));
        labels.resize(count);
        extras.labels = std::move(labels);
    }
    if (!extras.labels.empty()) Reserve(extras.labels, room);
    if (color != core::NoPointColor && extras.colors.empty()) {
        std::vector<core::TColor> colors;
        colors.reserve(std::max(count, room));
        colors.resize(count, core::NoPointColor);
        extras.colors = std::move(colors);
    }
    if (!extras.colors.empty()) Reserve(extras.colors, room);
}

void PointTree::PassOn(Node& leaf, Node& next, std::size_t count) {
    // The points come before all of `next`'s, pending or not: they may go
    // in front of them as they are.
    const auto from = leaf.points.end() - static_cast<std::ptrdiff_t>(count);
    if (next.points.size() + count > next.points.capacity()) {
        // `next` must grow: its points move once, straight to their places.
        std::vector<Point> joined;
        joined.reserve(RoomFor(next.points.size() + count));
        joined.insert(joined.end(), from, leaf.points.end());
        joined.insert(joined.end(), next.points.begin(), next.points.end());
        next.points = std::move(joined);
    } else {
        next.points.insert(next.points.begin(), from, leaf.points.end());
    }
    leaf.points.erase(from, leaf.points.end());
    leaf.count -= count;
    next.count += count;
    leaf.lastX = leaf.points.back().x;
    leaf.dirty = next.dirty = true;
    leaf.KeepCleanBlocks(leaf.points.size() / SubBlock);
    next.cleanBlocks = 0;
}

void PointTree::PassBack(Node& leaf, Node& before, std::size_t count) {
    // `before`'s pending points come before these, equal X included.
    Settle(before);
    const auto to = leaf.points.begin() + static_cast<std::ptrdiff_t>(count);
    if (before.points.size() + count > before.points.capacity())
        before.points.reserve(RoomFor(before.points.size() + count));
    before.KeepCleanBlocks(before.points.size() / SubBlock);
    before.points.insert(before.points.end(), leaf.points.begin(), to);
    leaf.points.erase(leaf.points.begin(), to);
    leaf.count -= count;
    before.count += count;
    before.lastX = before.points.back().x;
    leaf.dirty = before.dirty = true;
    leaf.cleanBlocks = 0;
}

std::unique_ptr<PointTree::Node> PointTree::SplitLeaf(Node& leaf, std::size_t offset) {
    auto upper = std::make_unique<Node>();
    const auto split = leaf.points.begin() + static_cast<std::ptrdiff_t>(offset);
    upper->points.reserve(RoomFor(leaf.points.size() - offset));
    // The lower part keeps only the room of the point to come.
    std::vector<Point> lower;
    lower.reserve(RoomFor(offset + 1));
    if (leaf.extras) {
        upper->extras = std::make_unique<Extras>();
        upper->extras->labels.reserve(leaf.extras->labels.empty() ? 0 : leaf.points.size() - offset);
        upper->extras->colors.reserve(leaf.extras->colors.empty() ? 0 : leaf.points.size() - offset);
    }
    // Nothing from here on allocates.
    upper->points.assign(split, leaf.points.end());
    upper->count = upper->points.size();
    upper->lastX = leaf.lastX;
    lower.assign(leaf.points.begin(), split);
    leaf.points = std::move(lower);
    leaf.count = offset;
    leaf.lastX = leaf.points.back().x;
    leaf.dirty = true;
    leaf.cleanBlocks = 0;
    if (leaf.extras) {
        if (!leaf.extras->labels.empty()) MoveTail(leaf.extras->labels, offset, upper->extras->labels);
        if (!leaf.extras->colors.empty()) MoveTail(leaf.extras->colors, offset, upper->extras->colors);
    }
    return upper;
}

void PointTree::AddSibling(Path& path, std::size_t level, std::unique_ptr<Node> sibling, bool after) {
    if (level == 0) {
        GrowRoot(std::move(sibling), after);
        return;
    }
    const Step& step = path.steps[level - 1];
    Node& parent = *step.node;
    parent.children.emplace(parent.children.begin() + static_cast<std::ptrdiff_t>(step.child + (after ? 1 : 0)),
                            std::move(sibling));
    parent.dirty = true;
    if (parent.children.size() <= Fanout) {
        SyncPath(path, level);  // a new last child moves the last X
        return;
    }
    auto upper = TakeInner();
    const auto half = parent.children.begin() + static_cast<std::ptrdiff_t>(parent.children.size() / 2);
    upper->children.assign(std::make_move_iterator(half), std::make_move_iterator(parent.children.end()));
    parent.children.erase(half, parent.children.end());
    for (Node* node : {&parent, upper.get()}) {
        node->count = 0;
        for (const Child& c : node->children) node->count += c.count;
        node->lastX = node->children.back().lastX;
    }
    if (level > 1) path.steps[level - 2].node->children[path.steps[level - 2].child].Sync();
    AddSibling(path, level - 1, std::move(upper), true);
}

void PointTree::GrowRoot(std::unique_ptr<Node> sibling, bool after) {
    auto root = TakeInner();
    root->children.emplace_back(after ? std::move(root_) : std::move(sibling));
    root->children.emplace_back(after ? std::move(sibling) : std::move(root_));
    root->count = root->children[0].count + root->children[1].count;
    root->lastX = root->children[1].lastX;
    root_ = std::move(root);
}

void PointTree::Clear() {
    root_.reset();
    spareInner_.clear();
    ++pointMoves_;
    xOrdered_ = true;
    bounds_ = Bounds{};
}

void PointTree::Remove(std::size_t position) noexcept {
    if (position >= Size()) return;
    Path path;
    Node* node = root_.get();
    while (!node->leaf) {
        std::size_t child = 0;
        for (; position >= node->children[child].count; ++child) position -= node->children[child].count;
        path.steps[path.depth++] = {node, child};
        node = node->children[child].node.get();
    }
    Settle(*node);  // in place: without room asked for, it allocates nothing
    const Point removed = node->points[position];
    const auto at = static_cast<std::ptrdiff_t>(position);
    node->points.erase(node->points.begin() + at);
    if (node->extras && !node->extras->labels.empty()) node->extras->labels.erase(node->extras->labels.begin() + at);
    if (node->extras && !node->extras->colors.empty()) node->extras->colors.erase(node->extras->colors.begin() + at);
    --node->count;
    if (!node->points.empty()) node->lastX = node->points.back().x;
    node->dirty = true;
    node->KeepCleanBlocks(position / SubBlock);
    ++pointMoves_;
    // Bottom up: a node left empty leaves its parent.
    for (std::size_t level = path.depth; level-- > 0;) {
        Node& parent = *path.steps[level].node;
        const auto child = parent.children.begin() + static_cast<std::ptrdiff_t>(path.steps[level].child);
        --parent.count;
        parent.dirty = true;
        if (child->node->count == 0)
            parent.children.erase(child);
        else
            child->Sync();
        if (!parent.children.empty()) parent.lastX = parent.children.back().lastX;
    }
    if (root_->count == 0) {
        Clear();
        return;
    }
    const bool onEdge = std::isfinite(removed.x) && std::isfinite(removed.y) &&
                        (removed.x == bounds_.minX || removed.x == bounds_.maxX || removed.y == bounds_.minY ||
                         removed.y == bounds_.maxY);
    if (onEdge) {
        bounds_ = Bounds{};
        IncludeBounds(*root_);
    }
}

void PointTree::IncludeBounds(const Node& node) noexcept {
    for (const Child& child : node.children) IncludeBounds(*child.node);
    for (const Point& point : node.points)
        if (std::isfinite(point.x) && std::isfinite(point.y))
            bounds_.Include(Bounds{true, point.x, point.x, point.y, point.y});
}

const PointTree::Node* PointTree::Locate(std::size_t position, std::size_t& offset) const {
    if (position >= Size()) throw std::out_of_range("point position out of range");
    const Node* node = root_.get();
    while (!node->leaf) {
        for (const Child& child : node->children) {
            if (position < child.count) {
                node = child.node.get();
                break;
            }
            position -= child.count;
        }
    }
    offset = position;
    Settle(*node);
    return node;
}

void PointTree::Settle(const Node& leaf, std::size_t room) {
    std::vector<Point>& points = leaf.points;
    if (leaf.pending == 0) {
        if (room > points.capacity()) points.reserve(room);
        return;
    }
    std::array<Point, MaxPending> held;
    const std::size_t settled = points.size() - leaf.pending;
    std::copy(points.begin() + static_cast<std::ptrdiff_t>(settled), points.end(), held.begin());
    // Where a pending point goes among the settled points [0, end): after
    // those not greater than it, since it came later.
    const auto place = [&points](std::size_t end, double x) -> std::size_t {
        if (end == 0 || !(x < points[end - 1].x)) return end;
        return LeafUpperBound({points.data(), end}, x, points.front().x, points[end - 1].x);
    };
    const auto at = [&points](std::size_t offset) { return points.begin() + static_cast<std::ptrdiff_t>(offset); };
    if (room > points.capacity()) {
        // The leaf moves anyway: merge on the way, the settled points in runs.
        std::vector<Point> merged;
        merged.reserve(room);
        std::size_t from = 0;
        for (std::size_t i = 0; i < leaf.pending; ++i) {
            const std::size_t to = place(settled, held[i].x);
            merged.insert(merged.end(), at(from), at(to));
            merged.push_back(held[i]);
            from = to;
        }
        merged.insert(merged.end(), at(from), at(settled));
        points = std::move(merged);
    } else {
        // From the back, so that the points after the first one's place move
        // once, in runs; what lies above `from` is already overwritten.
        std::size_t from = settled;
        auto write = points.end();
        for (std::size_t left = leaf.pending; left > 0; --left) {
            const Point& point = held[left - 1];
            const std::size_t to = place(from, point.x);
            write = std::move_backward(at(to), at(from), write);
            *--write = point;
            from = to;
        }
    }
    leaf.pending = 0;
}

std::span<const PointTree::Point> PointTree::LeafOf(std::size_t position, std::size_t& offset, Hint* hint) const {
    if (hint != nullptr && hint->Holds(position, pointMoves_)) {
        offset = position - hint->start_;
        return {hint->points_, hint->count_};
    }
    const Node* leaf = Locate(position, offset);
    if (hint != nullptr) {
        hint->points_ = leaf->points.data();
        hint->count_ = leaf->points.size();
        hint->start_ = position - offset;
        hint->pointMoves_ = pointMoves_;
    }
    return {leaf->points.data(), leaf->points.size()};
}

std::size_t PointTree::PositionOfX(double x) const {
    if (!root_) return 0;
    std::size_t position = 0;
    const Node* node = root_.get();
    while (!node->leaf) {
        const auto child =
            std::find_if(node->children.begin(), node->children.end(), [x](const Child& c) { return !(c.lastX < x); });
        if (child == node->children.end()) return position + node->count;
        for (auto before = node->children.begin(); before != child; ++before) position += before->count;
        node = child->node.get();
    }
    Settle(*node);
    const auto at = std::lower_bound(
        node->points.begin(), node->points.end(), x, [](const Point& p, double value) { return p.x < value; });
    return position + static_cast<std::size_t>(at - node->points.begin());
}

PointTree::Point PointTree::At(std::size_t position) const {
    std::size_t offset = 0;
    return Locate(position, offset)->points[offset];
}

std::string PointTree::LabelAt(std::size_t position) const {
    std::size_t offset = 0;
    const Node* leaf = Locate(position, offset);
    return leaf->extras && !leaf->extras->labels.empty() ? leaf->extras->labels[offset] : std::string();
}

core::TColor PointTree::ColorAt(std::size_t position) const {
    std::size_t offset = 0;
    const Node* leaf = Locate(position, offset);
    return leaf->extras && !leaf->extras->colors.empty() ? leaf->extras->colors[offset] : core::NoPointColor;
}

template <typename Offset>
PointTree::Compact<Offset> PointTree::Compact<Offset>::Of(const PointSummary& summary) {
    Compact compact{};
    const PointSummary::Piece* pieces[] = {&summary.head, &summary.rest};
    for (std::size_t p = 0; p < 2; ++p) {
        const PointSummary::At* ats[] = {&pieces[p]->first, &pieces[p]->lowest, &pieces[p]->highest, &pieces[p]->last};
        for (std::size_t i = 0; i < 4; ++i) compact.at[4 * p + i] = static_cast<Offset>(ats[i]->position);
    }
    compact.flags = static_cast<std::uint8_t>((summary.head.any ? HeadAny : 0) | (summary.rest.any ? RestAny : 0) |
                                              (summary.broken ? Broken : 0) | (summary.endsBroken ? EndsBroken : 0) |
                                              (summary.ascending ? Ascending : 0));
    return compact;
}

template struct PointTree::Compact<PointTree::BlockOffset>;
template struct PointTree::Compact<PointTree::LeafOffset>;

void PointTree::RefreshBlock(const Node& leaf, std::size_t block) const {
    const std::size_t begin = block * SubBlock;
    const std::size_t end = std::min(begin + SubBlock, leaf.points.size());
    PointSummary summary;
    for (std::size_t i = begin; i < end; ++i) summary.Add(leaf.points[i], i - begin);
    reads_.Add({end - begin, 0});
    leaf.tables.blocks[block] = BlockSummary::Of(summary);
}

namespace {

// Whether a point of Y `y` replaces the kept one of Y `kept` as the lowest
// (or highest): only when strictly beyond, so that of equal values the
// earliest stays when candidates come in the order of the points.
bool Beats(double y, double kept, bool lowest) { return lowest ? y < kept : y > kept; }

}  // namespace

void PointTree::RefreshBlockExtremes(const Node& leaf) {
    const std::size_t blocks = BlockCount(leaf);
    const auto y = [&](std::size_t offset) { return leaf.points[offset].y; };
    // The earlier of two, unless the later beats it.
    const auto earliest = [&](std::size_t earlier, std::size_t later, bool lowest) {
        return static_cast<LeafOffset>(Beats(y(later), y(earlier), lowest) ? later : earlier);
    };
    for (std::size_t block = 0; block < blocks; ++block)
        for (const bool lowest : {true, false}) {
            auto& before = lowest ? leaf.tables.before.lowest : leaf.tables.before.highest;
            const std::size_t own = BlockExtreme(leaf, block, lowest);
            before[block + 1] = block == 0 ? static_cast<LeafOffset>(own) : earliest(before[block], own, lowest);
        }
    for (std::size_t block = blocks; block-- > 0;)
        for (const bool lowest : {true, false}) {
            auto& from = lowest ? leaf.tables.from.lowest : leaf.tables.from.highest;
            const std::size_t own = BlockExtreme(leaf, block, lowest);
            from[block] = block + 1 == blocks ? static_cast<LeafOffset>(own) : earliest(own, from[block + 1], lowest);
        }
}

void PointTree::LeafExtremes::Find(std::size_t from, std::size_t to, std::size_t* lowest, std::size_t* highest) const {
    const Node& leaf = *leaf_;
    // Goes over where the extremes may lie, in the order of the points:
    // single points, `point(candidate, kept, low)`, and runs of points,
    // `run(begin, end, kept, low)`.
    const auto visit = [&](const auto& point, const auto& run) {
        // A block's own extreme is that of a part of it that holds it; other
        // parts are scanned.
        const auto partOfBlock = [&](std::size_t begin, std::size_t end) {
            const auto find = [&](std::size_t* kept, bool low) {
                if (kept == nullptr) return;
                const std::size_t own = BlockExtreme(leaf, begin / SubBlock, low);
                if (own >= begin && own < end)
                    point(own, kept, low);
                else
                    run(begin, end, kept, low);
            };
            find(lowest, true);
            find(highest, false);
        };
        const std::size_t blocks = BlockCount(leaf);
        const std::size_t firstWhole = (from + SubBlock - 1) / SubBlock;
        const std::size_t endWhole = to == leaf.points.size() ? blocks : to / SubBlock;
        if (firstWhole >= endWhole) {
            for (std::size_t begin = from; begin < to;) {
                const std::size_t end = std::min(to, (begin / SubBlock + 1) * SubBlock);
                partOfBlock(begin, end);
                begin = end;
            }
            return;
        }
        if (from < firstWhole * SubBlock) partOfBlock(from, firstWhole * SubBlock);
        // The whole blocks between: the leaf's first blocks, or its last,
        // or block by block.
        const auto whole = [&](std::size_t low, std::size_t high) {
            if (lowest != nullptr) point(low, lowest, true);
            if (highest != nullptr) point(high, highest, false);
        };
        if (firstWhole == 0)
            whole(leaf.tables.before.lowest[endWhole], leaf.tables.before.highest[endWhole]);
        else if (endWhole == blocks)
            whole(leaf.tables.from.lowest[firstWhole], leaf.tables.from.highest[firstWhole]);
        else
            for (std::size_t block = firstWhole; block < endWhole; ++block)
                whole(BlockExtreme(leaf, block, true), BlockExtreme(leaf, block, false));
        if (endWhole * SubBlock < to) partOfBlock(endWhole * SubBlock, to);
    };
    const Point* const points = leaf.points.data();
    // They lie anywhere in the leaf: asked for first, they come from memory together.
    visit([&](std::size_t candidate, std::size_t*, bool) { __builtin_prefetch(points + candidate); },
          [&](std::size_t begin, std::size_t end, std::size_t*, bool) { Prefetch(points + begin, points + end); });
    std::size_t read = 0;
    visit(
        [&](std::size_t candidate, std::size_t* kept, bool low) {
            ++read;
            if (Beats(points[candidate].y, points[*kept].y, low)) *kept = candidate;
        },
        [&](std::size_t begin, std::size_t end, std::size_t* kept, bool low) {
            read += end - begin;
            if (low)
                FindExtreme(leaf.points, begin, end, *kept, std::less<>{});
            else
                FindExtreme(leaf.points, begin, end, *kept, std::greater<>{});
        });
    reads_->Add({read, 0});
}

void PointTree::Refresh(const Node& node) const {
    if (!node.dirty) return;
    PointSummary summary;
    if (node.leaf) {
        Settle(node);
        const std::size_t blocks = BlockCount(node);
        for (std::size_t block = node.cleanBlocks; block < blocks; ++block) RefreshBlock(node, block);
        node.cleanBlocks = static_cast<SmallCount>(blocks);
        reads_.Add({0, blocks});
        for (std::size_t block = 0; block < blocks; ++block) summary.Append(Expand(node, block), block * SubBlock);
        RefreshBlockExtremes(node);
        node.tables.summary.offsets = Compact<LeafOffset>::Of(summary);
        const PointSummary::Piece& head = summary.head;
        node.tables.summary.head = {head.first.point, head.lowest.point, head.highest.point, head.last.point};
    } else {
        std::size_t start = 0;
        reads_.Add({0, node.children.size()});
        for (const Child& child : node.children) {
            Refresh(*child.node);
            if (child.leaf) {
                child.summary = child.node->tables.summary;
                child.points = child.node->points.data();
            }
            summary.Append(SummaryOf(*child.node), start);
            start += child.count;
        }
        node.inner.summary = summary;
        if (node.children.front().leaf) RefreshChildEnds(node);
    }
    node.dirty = false;
}

void PointTree::RefreshChildEnds(const Node& node) {
    const PointSummary& all = node.inner.summary;
    const std::size_t count = node.children.size();
    // Every point placeable: each leaf is one piece, which its summary's head names.
    if (all.broken || !all.ascending || !all.head.any || count > Fanout) {
        if (node.childEnds) node.childEnds->valid = false;
        return;
    }
    // Without them, walks read every leaf's summary: no reason to fail a drawing.
    if (!node.childEnds) node.childEnds.reset(new (std::nothrow) ChildEnds);
    if (!node.childEnds) return;
    ChildEnds& ends = *node.childEnds;
    using Placed = ChildEnds::Placed;
    const auto placed = [&](std::size_t c, std::size_t slot) {
        const LeafSummary& summary = node.children[c].summary;
        return Placed{summary.head[slot], static_cast<std::uint32_t>(node.inner.begin[c] + summary.offsets.at[slot])};
    };
    // The earlier of two, unless the later beats it.
    const auto earliest = [](const Placed& earlier, const Placed& later, bool lowest) {
        return Beats(later.point.y, earlier.point.y, lowest) ? later : earlier;
    };
    std::uint32_t begin = 0;
    for (std::size_t c = 0; c < count; ++c) {
        node.inner.begin[c] = begin;
        node.inner.lastX[c] = node.children[c].lastX;
        ends.points[c] = node.children[c].points;
        begin += static_cast<std::uint32_t>(node.children[c].count);
    }
    for (std::size_t c = 0; c < count; ++c) {
        ChildEnds::Run run{placed(c, 1), placed(c, 2), placed(c, 3)};
        if (c > 0) {
            run.lowest = earliest(ends.upTo[c - 1].lowest, run.lowest, true);
            run.highest = earliest(ends.upTo[c - 1].highest, run.highest, false);
        }
        ends.upTo[c] = run;
    }
    for (std::size_t c = count; c-- > 0;) {
        ChildEnds::Run run{placed(c, 1), placed(c, 2), placed(c, 0)};
        if (c + 1 < count) {
            run.lowest = earliest(run.lowest, ends.from[c + 1].lowest, true);
            run.highest = earliest(run.highest, ends.from[c + 1].highest, false);
        }
        ends.from[c] = run;
    }
    ends.valid = true;
}

std::size_t PointTree::BytesHeld() const {
    const auto held = [](const auto& self, const Node& node) -> std::size_t {
        std::size_t bytes =
            sizeof(Node) + node.points.capacity() * sizeof(Point) + node.children.capacity() * sizeof(Child);
        if (node.childEnds) bytes += sizeof(ChildEnds);
        if (node.extras) {
            bytes += sizeof(Extras) + node.extras->labels.capacity() * sizeof(std::string) +
                     node.extras->colors.capacity() * sizeof(core::TColor);
            for (const std::string& label : node.extras->labels)
                if (label.capacity() > std::string().capacity()) bytes += label.capacity() + 1;
        }
        for (const Child& child : node.children) bytes += self(self, *child.node);
        return bytes;
    };
    const std::size_t spares = spareInner_.capacity() * sizeof(std::unique_ptr<Node>) +
                               spareInner_.size() * (sizeof(Node) + (Fanout + 1) * sizeof(Child));
    return sizeof(PointTree) + spares + (root_ ? held(held, *root_) : 0);
}

void PointTree::Bounds::Include(const Bounds& other) {
    if (!other.any) return;
    if (!any) {
        *this = other;
        return;
    }
    minX = std::min(minX, other.minX);
    maxX = std::max(maxX, other.maxX);
    minY = std::min(minY, other.minY);
    maxY = std::max(maxY, other.maxY);
}

}  // namespace chart
