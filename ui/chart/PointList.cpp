#include "ui/chart/PointList.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>

namespace chart {

namespace {

// First index in [low, high) whose element's X is greater than x, or high,
// assuming ascending X. Plain bisection: it terminates on any input, NaN
// included.
template <typename XAt>
std::size_t UpperBound(std::size_t low, std::size_t high, double x, XAt xAt) {
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (x < xAt(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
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

template <typename T>
void InsertAt(std::vector<T>& items, std::size_t offset, T item) {
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(offset), std::move(item));
}

template <typename T>
std::vector<T> Tail(std::vector<T>& items, std::size_t from) {
    std::vector<T> tail(std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(from)),
                        std::make_move_iterator(items.end()));
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(from), items.end());
    return tail;
}

// Leaves grow by this many points at a time, so that a leaf filled by
// insertions in the middle holds little unused room; one filled by appends
// at the end of the list takes its whole capacity at once.
constexpr std::size_t GrowthStep = 16;

// Appends at the end of the list start a new leaf this many points short of
// a full one, so that the first insertions among appended points wait in
// the room left instead of each splitting a full leaf: copying 16 KB that
// is, among many points, in no cache. It costs 1.6 % more memory.
constexpr std::size_t AppendRoom = 16;

// The room a leaf of `points` gets: whole steps, so that the memory leaves
// give back comes in few sizes, which other leaves growing can take again.
std::size_t RoomFor(std::size_t points) {
    return std::min(PointList::LeafCapacity, (points + GrowthStep - 1) / GrowthStep * GrowthStep);
}

}  // namespace

PointList::PointList() = default;
PointList::~PointList() = default;

std::size_t PointList::Size() const { return root_ ? root_->count : 0; }

std::size_t PointList::Insert(double x, double y, const std::string& label, core::TColor color) {
    if (!root_) root_ = std::make_unique<Node>();
    path_.clear();
    Node* node = root_.get();
    std::size_t position = 0;
    const bool atEnd = node->count == 0 || !(x < node->lastX);
    if (!atEnd) ++layout_;
    // The X of the last point before the node reached, known once the way
    // down has turned right of a first child: the leaf's X lie above it.
    const double* lastXBefore = nullptr;
    while (!node->leaf) {
        const auto& children = node->children;
        std::size_t child = children.size() - 1;
        if (!atEnd) {
            child = std::min(
                child, UpperBound(0, children.size(), x, [&children](std::size_t c) { return children[c].lastX; }));
        }
        for (std::size_t c = 0; c < child; ++c) position += children[c].count;
        if (child > 0) lastXBefore = &children[child - 1].lastX;
        path_.push_back({node, child});
        node = children[child].node.get();
    }
    // Where the point goes among the leaf's settled points, and among its pending ones.
    std::size_t settledOffset = node->points.size();
    std::size_t pendingOffset = 0;
    if (!atEnd) {
        const std::size_t settled = node->points.size() - node->pending;
        // The ends of its X come from the nodes, already read: the leaf's
        // first and last points would each be a miss of the cache.
        const double low = lastXBefore != nullptr ? *lastXBefore : node->points.front().x;
        settledOffset = LeafUpperBound({node->points.data(), settled}, x, low, node->lastX);
        pendingOffset =
            UpperBound(settled, node->points.size(), x, [node](std::size_t i) { return node->points[i].x; }) - settled;
    }
    std::size_t offset = settledOffset + pendingOffset;
    // At the front of a leaf is also at the end of the one before: fill that first.
    if (offset == 0 && !path_.empty() && path_.back().child > 0) {
        Node& before = *path_.back().node->children[path_.back().child - 1].node;
        if (before.points.size() < LeafCapacity) {
            --path_.back().child;
            position -= before.count;
            node = &before;
            offset = before.points.size();
        }
    }
    position += offset;

    for (const Step& step : path_) {
        ++step.node->count;
        step.node->dirty = true;
    }
    if (std::isnan(x)) xOrdered_ = false;
    if (std::isfinite(x) && std::isfinite(y)) bounds_.Include(Bounds{true, x, x, y, y});

    // A plain point inside a leaf waits with the pending ones, in the spare
    // room, grown once for many points where there is none.
    const bool plain = label.empty() && color == core::NoPointColor && !node->extras;
    if (!atEnd && xOrdered_ && plain && offset < node->points.size() && node->pending < MaxPending &&
        node->points.size() < LeafCapacity) {
        PutPending(*node, settledOffset, pendingOffset, Point{x, y});
        SyncPath(path_.size());
        return position;
    }
    Settle(*node);
    // A full leaf passes a few of its last points on to the next leaf, or
    // its first ones back to the leaf before, when that has room, so leaves
    // split only once their neighbours are full too.
    const auto neighbourWithRoom = [this](bool after) -> Node* {
        const Step& step = path_.back();
        if (after ? step.child + 1 == step.node->children.size() : step.child == 0) return nullptr;
        Node& leaf = *step.node->children[after ? step.child + 1 : step.child - 1].node;
        return leaf.points.size() < LeafCapacity && !leaf.extras ? &leaf : nullptr;
    };
    if (node->points.size() == LeafCapacity && !node->extras && !path_.empty()) {
        if (Node* const next = neighbourWithRoom(true)) {
            if (offset == node->points.size()) {
                ++path_.back().child;
                node = next;
                offset = 0;
            } else {
                PassOn(*node,
                       *next,
                       std::min({LeafCapacity - next->points.size(), node->points.size() - offset, GrowthStep}));
                path_.back().node->children[path_.back().child + 1].Sync();
            }
        }
    }
    if (node->points.size() == LeafCapacity && !node->extras && !atEnd && offset > 0 && !path_.empty()) {
        if (Node* const before = neighbourWithRoom(false)) {
            const std::size_t count = std::min({LeafCapacity - before->points.size(), offset, GrowthStep});
            PassBack(*node, *before, count);
            path_.back().node->children[path_.back().child - 1].Sync();
            offset -= count;
        }
    }
    const Point point{x, y};
    const bool atLeafEnd = offset == node->points.size();
    const bool leafFull = node->points.size() >= (atEnd ? LeafCapacity - AppendRoom : LeafCapacity);
    std::unique_ptr<Node> added;  // a new leaf beside this one
    bool addedAfter = true;
    if (!leafFull) {
        PutIntoLeaf(*node, offset, point, label, color, atEnd);
    } else if (atLeafEnd || offset == 0) {
        // A full leaf stays whole: the point starts a leaf of its own beside it.
        added = std::make_unique<Node>();
        PutIntoLeaf(*added, 0, point, label, color, atEnd);
        addedAfter = atLeafEnd;
    } else {
        // Split where the point goes, so that neither part is left with room
        // it will never use; the point ends the first part.
        added = SplitLeaf(*node, offset);
        PutIntoLeaf(*node, offset, point, label, color, false);
    }
    SyncPath(path_.size());
    if (!added) return position;
    if (path_.empty()) {
        auto root = NewInner();
        root->count = root_->count + added->count;
        root->children.emplace_back(std::move(root_));
        root_ = std::move(root);
        ++height_;
        path_.push_back({root_.get(), 0});
    }
    AddChild(path_.size() - 1, path_.back().child + (addedAfter ? 1 : 0), std::move(added));
    return position;
}

std::unique_ptr<PointList::Node> PointList::NewInner() {
    auto node = std::make_unique<Node>();
    node->leaf = false;
    node->children.reserve(Fanout + 1);
    return node;
}

void PointList::SyncPath(std::size_t levels) {
    for (std::size_t level = levels; level-- > 0;) {
        Node& node = *path_[level].node;
        node.children[path_[level].child].Sync();
        node.lastX = node.children.back().lastX;
    }
}

void PointList::PutPending(Node& leaf, std::size_t settledOffset, std::size_t pendingOffset, const Point& point) {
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

void PointList::PutIntoLeaf(
    Node& leaf, std::size_t offset, const Point& point, const std::string& label, core::TColor color, bool atListEnd) {
    Settle(leaf);
    std::vector<Point>& points = leaf.points;
    if (points.size() == points.capacity()) {
        ++layout_;  // the points move
        points.reserve(atListEnd ? LeafCapacity : RoomFor(points.size() + 1));
    }
    InsertAt(points, offset, point);
    if (offset + 1 == points.size()) leaf.lastX = point.x;
    ++leaf.count;
    leaf.dirty = true;
    leaf.KeepCleanBlocks(offset / SubBlock);

    const bool hasOwn = !label.empty() || color != core::NoPointColor;
    if (hasOwn && !leaf.extras) leaf.extras = std::make_unique<Extras>();
    if (!leaf.extras) return;
    Extras& extras = *leaf.extras;
    if (!label.empty() && extras.labels.empty()) extras.labels.resize(points.size() - 1);
    if (!extras.labels.empty()) InsertAt(extras.labels, offset, label);
    if (color != core::NoPointColor && extras.colors.empty())
        extras.colors.resize(points.size() - 1, core::NoPointColor);
    if (!extras.colors.empty()) InsertAt(extras.colors, offset, color);
}

void PointList::PassOn(Node& leaf, Node& next, std::size_t count) {
    // The points come before all of `next`'s, pending or not: they may go
    // in front of them as they are.
    const auto from = leaf.points.end() - static_cast<std::ptrdiff_t>(count);
    if (next.points.size() + count > next.points.capacity()) next.points.reserve(RoomFor(next.points.size() + count));
    next.points.insert(next.points.begin(), from, leaf.points.end());
    leaf.points.erase(from, leaf.points.end());
    leaf.count -= count;
    next.count += count;
    leaf.lastX = leaf.points.back().x;
    leaf.dirty = next.dirty = true;
    leaf.KeepCleanBlocks(leaf.points.size() / SubBlock);
    next.cleanBlocks = 0;
}

void PointList::PassBack(Node& leaf, Node& before, std::size_t count) {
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

std::unique_ptr<PointList::Node> PointList::SplitLeaf(Node& leaf, std::size_t offset) {
    auto upper = std::make_unique<Node>();
    const auto split = leaf.points.begin() + static_cast<std::ptrdiff_t>(offset);
    upper->points.reserve(RoomFor(leaf.points.size() - offset));
    upper->points.assign(split, leaf.points.end());
    upper->count = upper->points.size();
    upper->lastX = leaf.lastX;
    // The lower part keeps only the room of the point to come.
    std::vector<Point> lower;
    lower.reserve(RoomFor(offset + 1));
    lower.assign(leaf.points.begin(), split);
    leaf.points = std::move(lower);
    leaf.count = offset;
    leaf.lastX = leaf.points.back().x;
    leaf.dirty = true;
    leaf.cleanBlocks = 0;
    if (leaf.extras) {
        upper->extras = std::make_unique<Extras>();
        if (!leaf.extras->labels.empty()) upper->extras->labels = Tail(leaf.extras->labels, offset);
        if (!leaf.extras->colors.empty()) upper->extras->colors = Tail(leaf.extras->colors, offset);
    }
    return upper;
}

// Puts `child` at `index` among the children of the node at `depth` of the
// path, splitting full nodes on the way up.
void PointList::AddChild(std::size_t depth, std::size_t index, std::unique_ptr<Node> child) {
    Node& parent = *path_[depth].node;
    parent.children.emplace(parent.children.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
    parent.dirty = true;
    if (parent.children.size() <= Fanout) {
        SyncPath(depth + 1);  // a new last child moves the last X
        return;
    }

    auto upper = NewInner();
    const auto half = parent.children.begin() + static_cast<std::ptrdiff_t>(parent.children.size() / 2);
    upper->children.assign(std::make_move_iterator(half), std::make_move_iterator(parent.children.end()));
    parent.children.erase(half, parent.children.end());
    const auto total = [](const Node& node) {
        std::size_t count = 0;
        for (const Child& c : node.children) count += c.count;
        return count;
    };
    parent.count = total(parent);
    upper->count = total(*upper);
    parent.lastX = parent.children.back().lastX;
    upper->lastX = upper->children.back().lastX;
    if (depth == 0) {
        auto root = NewInner();
        root->count = parent.count + upper->count;
        root->lastX = upper->lastX;
        root->children.emplace_back(std::move(root_));
        root->children.emplace_back(std::move(upper));
        root_ = std::move(root);
        ++height_;
        return;
    }
    path_[depth - 1].node->children[path_[depth - 1].child].Sync();
    AddChild(depth - 1, path_[depth - 1].child + 1, std::move(upper));
}

void PointList::Clear() {
    root_.reset();
    height_ = 0;
    ++layout_;
    xOrdered_ = true;
    bounds_ = Bounds{};
}

const PointList::Node* PointList::Locate(std::size_t position, std::size_t& offset) const {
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

void PointList::Settle(const Node& leaf, std::size_t room) {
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

std::span<const PointList::Point> PointList::LeafOf(std::size_t position, std::size_t& offset, Hint* hint) const {
    if (hint != nullptr && hint->Holds(position, layout_)) {
        offset = position - hint->start_;
        return {hint->points_, hint->count_};
    }
    const Node* leaf = Locate(position, offset);
    if (hint != nullptr) {
        hint->points_ = leaf->points.data();
        hint->count_ = leaf->points.size();
        hint->start_ = position - offset;
        hint->layout_ = layout_;
    }
    return {leaf->points.data(), leaf->points.size()};
}

PointList::Point PointList::At(std::size_t position) const {
    std::size_t offset = 0;
    return Locate(position, offset)->points[offset];
}

std::string PointList::LabelAt(std::size_t position) const {
    std::size_t offset = 0;
    const Node* leaf = Locate(position, offset);
    return leaf->extras && !leaf->extras->labels.empty() ? leaf->extras->labels[offset] : std::string();
}

core::TColor PointList::ColorAt(std::size_t position) const {
    std::size_t offset = 0;
    const Node* leaf = Locate(position, offset);
    return leaf->extras && !leaf->extras->colors.empty() ? leaf->extras->colors[offset] : core::NoPointColor;
}

template <typename Offset>
PointList::Compact<Offset> PointList::Compact<Offset>::Of(const PointSummary& summary) {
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

template struct PointList::Compact<std::uint8_t>;
template struct PointList::Compact<std::uint16_t>;

void PointList::RefreshBlock(const Node& leaf, std::size_t block) const {
    const std::size_t begin = block * SubBlock;
    const std::size_t end = std::min(begin + SubBlock, leaf.points.size());
    PointSummary summary;
    for (std::size_t i = begin; i < end; ++i) summary.Add(leaf.points[i], i - begin);
    reads_.points += end - begin;
    leaf.blocks[block] = BlockSummary::Of(summary);
}

void PointList::Refresh(const Node& node) const {
    if (!node.dirty) return;
    PointSummary summary;
    if (node.leaf) {
        Settle(node);
        const std::size_t blocks = BlockCount(node);
        for (std::size_t block = node.cleanBlocks; block < blocks; ++block) RefreshBlock(node, block);
        node.cleanBlocks = static_cast<std::uint8_t>(blocks);
        reads_.summaries += blocks;
        for (std::size_t block = 0; block < blocks; ++block) summary.Append(Expand(node, block), block * SubBlock);
        node.leafSummary.offsets = Compact<std::uint16_t>::Of(summary);
        const PointSummary::Piece& head = summary.head;
        node.leafSummary.head = {head.first.point, head.lowest.point, head.highest.point, head.last.point};
    } else {
        std::size_t start = 0;
        reads_.summaries += node.children.size();
        for (const Child& child : node.children) {
            Refresh(*child.node);
            if (child.node->leaf)
                summary.Append(SummaryOf(*child.node), start);
            else
                summary.Append(*child.node->summary, start);
            start += child.count;
        }
        if (node.summary)
            *node.summary = summary;
        else
            node.summary = std::make_unique<PointSummary>(summary);
    }
    node.dirty = false;
}

std::size_t PointList::BytesHeld() const {
    const auto held = [](const auto& self, const Node& node) -> std::size_t {
        std::size_t bytes = sizeof(Node) + (node.summary ? sizeof(PointSummary) : 0) +
                            node.points.capacity() * sizeof(Point) + node.children.capacity() * sizeof(Child);
        if (node.extras) {
            bytes += sizeof(Extras) + node.extras->labels.capacity() * sizeof(std::string) +
                     node.extras->colors.capacity() * sizeof(core::TColor);
            for (const std::string& label : node.extras->labels)
                if (label.capacity() > std::string().capacity()) bytes += label.capacity() + 1;
        }
        for (const Child& child : node.children) bytes += self(self, *child.node);
        return bytes;
    };
    return sizeof(PointList) + path_.capacity() * sizeof(Step) + (root_ ? held(held, *root_) : 0);
}

void PointList::Bounds::Include(const Bounds& other) {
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
