#include "layer_encode.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <utility>

namespace fmp::encode {

namespace {

constexpr int kLargestSide = 32767;  // a header's width and height are 16-bit

// ---- Suffix array (SA-IS) ----
//
// The longest match at every cell, at any distance up to 32768, must be
// exact: copies cost 4 bytes at any length, so one missed longer match can
// make the parse longer.  A hash chain is exact only by walking every
// earlier cell with the same start, which is quadratic on layers of few
// values.  A suffix array with its LCP array answers it whatever the
// cells: the earlier cell sharing the longest prefix with a cell is its
// nearest neighbour in suffix order among the cells in reach, found in a
// bit tree of those cells, and the prefix they share is the least LCP
// between them, from a range-minimum table.  SA-IS builds the array in
// linear time, and its induced sorting never compares long equal stretches
// (fills) cell by cell; the table makes the whole O(n log n) at worst.  The
// layer is sorted in stretches (longest_matches) to keep the tables small.

// Suffix order of `s`, each value in 0..upper.
std::vector<int> suffix_array(const std::vector<int> &s, int upper) {
    const int n = int(s.size());
    if (n == 0) return {};
    if (n < 8) {
        std::vector<int> sa(size_t(n), 0);
        for (int i = 0; i < n; ++i) sa[size_t(i)] = i;
        std::sort(sa.begin(), sa.end(), [&](int a, int b) {
            return std::lexicographical_compare(s.begin() + a, s.end(), s.begin() + b, s.end());
        });
        return sa;
    }
    // S-type suffixes (smaller than the next) and the bucket bounds.
    std::vector<int> sa(size_t(n), -1);
    std::vector<std::uint8_t> s_type(size_t(n), 0);
    for (int i = n - 2; i >= 0; --i)
        s_type[size_t(i)] = s[size_t(i)] == s[size_t(i) + 1] ? s_type[size_t(i) + 1]
                                                             : s[size_t(i)] < s[size_t(i) + 1];
    std::vector<int> l_start(size_t(upper) + 1, 0), s_start(size_t(upper) + 1, 0);
    for (int i = 0; i < n; ++i) {
        if (!s_type[size_t(i)])
            ++s_start[size_t(s[size_t(i)])];
        else
            ++l_start[size_t(s[size_t(i)]) + 1];
    }
    for (int c = 0; c <= upper; ++c) {
        s_start[size_t(c)] += l_start[size_t(c)];
        if (c < upper) l_start[size_t(c) + 1] += s_start[size_t(c)];
    }
    auto is_lms = [&](int i) { return i > 0 && !s_type[size_t(i) - 1] && s_type[size_t(i)]; };
    auto induce = [&](const std::vector<int> &lms) {
        std::fill(sa.begin(), sa.end(), -1);
        std::vector<int> next(s_start);
        for (int d : lms) sa[size_t(next[size_t(s[size_t(d)])]++)] = d;
        next = l_start;
        sa[size_t(next[size_t(s[size_t(n) - 1])]++)] = n - 1;
        for (int i = 0; i < n; ++i) {
            const int v = sa[size_t(i)];
            if (v >= 1 && !s_type[size_t(v) - 1])
                sa[size_t(next[size_t(s[size_t(v) - 1])]++)] = v - 1;
        }
        next = l_start;
        for (int i = n - 1; i >= 0; --i) {
            const int v = sa[size_t(i)];
            if (v >= 1 && s_type[size_t(v) - 1])
                sa[size_t(--next[size_t(s[size_t(v) - 1]) + 1])] = v - 1;
        }
    };
    std::vector<int> lms_index(size_t(n) + 1, -1), lms;
    for (int i = 1; i < n; ++i)
        if (is_lms(i)) lms_index[size_t(i)] = int(lms.size()), lms.push_back(i);
    const int m = int(lms.size());
    induce(lms);
    if (m == 0) return sa;
    // Name the LMS substrings in their induced order, sort their sequence
    // (recursively) and induce the whole order from it.
    std::vector<int> sorted_lms;
    sorted_lms.reserve(size_t(m));
    for (int v : sa)
        if (v >= 0 && lms_index[size_t(v)] != -1) sorted_lms.push_back(v);
    std::vector<int> names(size_t(m), 0);
    int name = 0;
    names[size_t(lms_index[size_t(sorted_lms[0])])] = 0;
    for (int k = 1; k < m; ++k) {
        int l = sorted_lms[size_t(k) - 1], r = sorted_lms[size_t(k)];
        const int end_l = lms_index[size_t(l)] + 1 < m ? lms[size_t(lms_index[size_t(l)]) + 1] : n;
        const int end_r = lms_index[size_t(r)] + 1 < m ? lms[size_t(lms_index[size_t(r)]) + 1] : n;
        bool same = end_l - l == end_r - r;
        if (same) {
            while (l < end_l && s[size_t(l)] == s[size_t(r)]) ++l, ++r;
            if (l == n || s[size_t(l)] != s[size_t(r)]) same = false;
        }
        if (!same) ++name;
        names[size_t(lms_index[size_t(sorted_lms[size_t(k)])])] = name;
    }
    const std::vector<int> order = suffix_array(names, name);
    for (int k = 0; k < m; ++k) sorted_lms[size_t(k)] = lms[size_t(order[size_t(k)])];
    induce(sorted_lms);
    return sa;
}

// ---- Ranges of the LCP array ----

// The least of any range of numbers in constant time (a sparse table).
class RangeMin {
  public:
    explicit RangeMin(std::vector<std::uint16_t> base) {
        rows_.push_back(std::move(base));
        for (size_t half = 1; 2 * half <= rows_[0].size(); half *= 2) {
            const std::vector<std::uint16_t> &last = rows_.back();
            std::vector<std::uint16_t> row(last.size() - half);
            for (size_t i = 0; i < row.size(); ++i) row[i] = std::min(last[i], last[i + half]);
            rows_.push_back(std::move(row));
        }
    }
    // The least of numbers first..last (first <= last).
    std::uint16_t least(size_t first, size_t last) const {
        const size_t level = size_t(std::bit_width(last - first + 1)) - 1;
        return std::min(rows_[level][first], rows_[level][last + 1 - (size_t(1) << level)]);
    }

  private:
    std::vector<std::vector<std::uint16_t>> rows_;
};

// A set of numbers below a bound with the nearest member either side of a
// number in a few word operations: a bit a number, and above each level a
// bit for each non-empty word of the one below.
class NearestSet {
  public:
    explicit NearestSet(size_t bound) {
        size_t words = bound;
        do {
            words = (words + 63) / 64;
            levels_.emplace_back(words, 0);
        } while (words > 1);
    }
    void insert(size_t v) {
        for (auto &level : levels_) level[v / 64] |= bit(v % 64), v /= 64;
    }
    void erase(size_t v) {
        for (auto &level : levels_) {
            level[v / 64] &= ~bit(v % 64);
            if (level[v / 64] != 0) return;
            v /= 64;
        }
    }
    // The largest member below v, or -1.
    long long before(size_t v) const {
        for (size_t at = 0; at < levels_.size(); ++at, v /= 64) {
            const std::uint64_t below = levels_[at][v / 64] & (bit(v % 64) - 1);
            if (below == 0) continue;
            size_t found = v / 64 * 64 + 63 - size_t(std::countl_zero(below));
            while (at-- > 0) found = found * 64 + 63 - size_t(std::countl_zero(levels_[at][found]));
            return static_cast<long long>(found);
        }
        return -1;
    }
    // The smallest member above v, or -1.
    long long after(size_t v) const {
        for (size_t at = 0; at < levels_.size(); ++at, v /= 64) {
            const std::uint64_t above = levels_[at][v / 64] & ~((bit(v % 64) << 1) - 1);
            if (above == 0) continue;
            size_t found = v / 64 * 64 + size_t(std::countr_zero(above));
            while (at-- > 0) found = found * 64 + size_t(std::countr_zero(levels_[at][found]));
            return static_cast<long long>(found);
        }
        return -1;
    }

  private:
    static constexpr std::uint64_t bit(size_t b) { return std::uint64_t(1) << b; }
    std::vector<std::vector<std::uint64_t>> levels_;
};

// The cells as 0..distinct - 1 in the same order, and `distinct`: by a
// table of every 16-bit value, or for a few cells by sorting them.
std::pair<std::vector<int>, int> dense_values(std::span<const std::int16_t> cells) {
    constexpr size_t kFewCells = 4096;
    std::vector<int> values(cells.size());
    if (cells.size() < kFewCells) {
        std::vector<std::int16_t> sorted(cells.begin(), cells.end());
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        for (size_t i = 0; i < cells.size(); ++i)
            values[i] =
                int(std::lower_bound(sorted.begin(), sorted.end(), cells[i]) - sorted.begin());
        return {std::move(values), int(sorted.size())};
    }
    std::vector<int> dense(65536, 0);
    for (const std::int16_t c : cells) dense[size_t(c + 32768)] = 1;
    int distinct = 0;
    for (int &d : dense) d = d ? distinct++ : 0;
    for (size_t i = 0; i < cells.size(); ++i) values[i] = dense[size_t(cells[i] + 32768)];
    return {std::move(values), distinct};
}

// The suffixes of one stretch of cells, in order, with their common
// prefixes (at most kLongestRun counted: no match is longer).
struct SuffixOrder {
    std::vector<int> sa, rank;
    std::vector<std::uint16_t> lcp;  // lcp[r]: of suffixes sa[r - 1] and sa[r]

    explicit SuffixOrder(std::span<const std::int16_t> cells) {
        // Dense values keep the buckets of SA-IS as few as the values.
        const auto [values, distinct] = dense_values(cells);
        sa = suffix_array(values, std::max(distinct - 1, 0));
        rank.assign(sa.size(), 0);
        for (size_t r = 0; r < sa.size(); ++r) rank[size_t(sa[r])] = int(r);
        lcp.assign(sa.size(), 0);
        // Kasai's walk: the prefix shared with the suffix before shrinks by
        // at most one from a suffix to the next.
        const size_t n = values.size();
        size_t h = 0;
        for (size_t i = 0; i < n; ++i) {
            if (rank[i] == 0) {
                h = 0;
                continue;
            }
            const size_t j = size_t(sa[size_t(rank[i]) - 1]);
            while (i + h < n && j + h < n && values[i + h] == values[j + h]) ++h;
            lcp[size_t(rank[i])] = std::uint16_t(std::min<size_t>(h, kLongestRun));
            if (h > 0) --h;
        }
    }
};

// The matches of cells first..last - 1 of a layer.  Every cell they can
// match lies from first - 32768 to last + 32767, so the suffix order of
// that stretch alone decides them.
void block_matches(std::span<const std::int16_t> cells, int width, size_t first, size_t last,
                   std::vector<Match> &out) {
    constexpr size_t kReach = kFarthestCopy;
    const size_t begin = first > kReach ? first - kReach : 0;
    const size_t end = std::min(cells.size(), last + kReach);
    const SuffixOrder order(cells.subspan(begin, end - begin));
    const RangeMin common(order.lcp);
    NearestSet reach(end - begin);
    for (size_t j = begin; j < first; ++j) reach.insert(size_t(order.rank[j - begin]));
    for (size_t i = first; i < last; ++i) {
        const size_t r = size_t(order.rank[i - begin]);
        const size_t row_left = size_t(width) - i % size_t(width);
        const size_t cap = std::min<size_t>(row_left, kLongestRun);
        Match best;
        auto consider = [&](long long other, size_t shared) {
            if (other < 0) return;
            const size_t j = begin + size_t(order.sa[size_t(other)]);
            shared = std::min(shared, cap);
            const size_t distance = i - j;
            if (shared > best.length ||
                (shared == best.length && shared > 0 && distance < best.distance))
                best = {std::uint16_t(shared), std::uint16_t(distance)};
        };
        if (const long long above = reach.before(r); above >= 0)
            consider(above, common.least(size_t(above) + 1, r));
        if (const long long below = reach.after(r); below >= 0)
            consider(below, common.least(r + 1, size_t(below)));
        out[i] = best;
        reach.insert(r);
        if (i >= kReach) reach.erase(size_t(order.rank[i - kReach - begin]));
    }
}

// ---- Output ----

// Writes 16-bit numbers in the map's byte order into room made beforehand.
class ShortWriter {
  public:
    ShortWriter(std::uint8_t *to, bool lsb) : at_(to), lsb_(lsb) {}
    void put(int value) {
        const auto v = std::uint16_t(value);
        at_[lsb_ ? 0 : 1] = std::uint8_t(v & 0xFF);
        at_[lsb_ ? 1 : 0] = std::uint8_t(v >> 8);
        at_ += 2;
    }
    std::uint8_t *at() const { return at_; }

  private:
    std::uint8_t *at_;
    bool lsb_;
};

// ---- Shortest runs of a row ----
//
// The cheapest encoding of the row from cell i to its end, cost(i), never
// rises with i: drop or shorten the first run of one for i and it encodes
// the rest.  So of the fills or copies at i, the longest is always as good
// as any, and a literal from i to j costs 2 + 2(j - i) + cost(j), least at
// the j after i with the least 2j + cost(j).  A row holds at most 32767
// cells, so a literal may always run to the row's end.
static_assert(kLargestSide <= kLongestRun);

struct RowParse {
    std::vector<long long> cost;
    std::vector<int> step;  // > 0: a literal of that many cells; < 0: a run of -step

    // `reach[i]` cells (0 or more) from cell i can be one 4-byte run.
    void solve(std::span<const int> reach) {
        const size_t n = reach.size();
        cost.assign(n + 1, 0);
        step.assign(n, 0);
        size_t literal_end = n;  // the j > i of the least 2j + cost(j), the nearest of equals
        for (size_t i = n; i-- > 0;) {
            const size_t j = i + 1;
            if (weight(j) <= weight(literal_end)) literal_end = j;
            long long best = 2 + weight(literal_end) - 2 * static_cast<long long>(i);
            step[i] = int(literal_end - i);
            if (reach[i] > 0 && 4 + cost[i + size_t(reach[i])] <= best) {
                best = 4 + cost[i + size_t(reach[i])];
                step[i] = -reach[i];
            }
            cost[i] = best;
        }
    }

  private:
    long long weight(size_t j) const { return 2 * static_cast<long long>(j) + cost[j]; }
};

// Types 2 and 3: each row as its shortest runs.
void encode_runs(std::span<const std::int16_t> cells, const LayerForm &form, ShortWriter &out) {
    const size_t width = size_t(form.width);
    const bool copies = form.map_type == 3;
    std::vector<Match> matches;
    if (copies && !cells.empty()) matches = longest_matches(cells, form.width);
    RowParse parse;
    std::vector<int> reach(width), value(width);
    for (size_t row = 0; row < size_t(form.height); ++row) {
        const std::span<const std::int16_t> line = cells.subspan(row * width, width);
        for (size_t x = width; x-- > 0;) {
            if (copies) {
                reach[x] = matches[row * width + x].length;
                value[x] = -int(matches[row * width + x].distance);
            } else {
                // A fill to the end of the cell's stretch of equal cells (no
                // row is longer than a run).
                const bool same = x + 1 < width && line[x] == line[x + 1];
                reach[x] = same ? reach[x + 1] + 1 : 1;
                value[x] = line[x];
            }
        }
        parse.solve(reach);
        for (size_t x = 0; x < width;) {
            const int step = parse.step[x];
            if (step < 0) {
                out.put(step);
                out.put(value[x]);
                x += size_t(-step);
            } else {
                out.put(step);
                for (int k = 0; k < step; ++k) out.put(line[x + size_t(k)]);
                x += size_t(step);
            }
        }
    }
}

// Type 0 stores offsets into the block records or the animation records.
// Worked in 16 bits, where every offset checked fits.
std::uint16_t stored_offset(std::int16_t cell, std::uint16_t record_size) {
    return std::uint16_t(std::uint16_t(cell) * (cell >= 0 ? record_size : kAnimOffsetUnit));
}

__attribute__((format(printf, 3, 4))) bool refuse(std::vector<std::uint8_t> &out, std::string &why,
                                                  const char *format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    why = text;
    out.clear();
    return false;
}

// Types 0 and 1: a number a cell, the byte order fixed at compile time so
// that the loop is a few vector instructions.
template <bool kLittleEndian>
std::pair<std::int16_t, std::int16_t> put_plain(std::span<const std::int16_t> cells, bool offsets,
                                                std::uint16_t record_size, std::uint8_t *to) {
    auto put = [&](std::uint16_t v) {
        to[kLittleEndian ? 0 : 1] = std::uint8_t(v & 0xFF);
        to[kLittleEndian ? 1 : 0] = std::uint8_t(v >> 8);
        to += 2;
    };
    if (!offsets) {
        for (const std::int16_t cell : cells) put(std::uint16_t(cell));
        return {0, 0};
    }
    // The cells that reach furthest either way, found on the way, decide
    // afterwards whether every offset fitted.
    std::int16_t least = 0, most = 0;
    for (const std::int16_t cell : cells) {
        least = std::min(least, cell);
        most = std::max(most, cell);
        put(stored_offset(cell, record_size));
    }
    return {least, most};
}

// Map type 0: the cell, among the least and the most, whose offset 16 bits
// cannot hold, refused; or true.
bool check_offsets(std::int16_t least, std::int16_t most, int record_size,
                   std::vector<std::uint8_t> &out, std::string &why) {
    for (const int cell : {int(least), int(most)}) {
        const long long offset =
            static_cast<long long>(cell) * (cell >= 0 ? record_size : kAnimOffsetUnit);
        if (offset > std::numeric_limits<std::int16_t>::max() ||
            offset < std::numeric_limits<std::int16_t>::min())
            return refuse(out, why,
                          "cell %d is stored as offset %lld on map type 0, which 16 bits "
                          "cannot hold (record size %d)",
                          cell, offset, record_size);
    }
    return true;
}

bool check_form(std::span<const std::int16_t> cells, const LayerForm &form,
                std::vector<std::uint8_t> &out, std::string &why) {
    if (form.width < 0 || form.width > kLargestSide || form.height < 0 ||
        form.height > kLargestSide)
        return refuse(out, why, "a layer of %d x %d cells: each side must be 0 to %d", form.width,
                      form.height, kLargestSide);
    if (cells.size() != size_t(form.width) * size_t(form.height))
        return refuse(out, why, "%zu cells given for a layer of %d x %d", cells.size(), form.width,
                      form.height);
    if (form.map_type < 0 || form.map_type > 3)
        return refuse(out, why, "map type %d: it must be 0 to 3", form.map_type);
    if (form.map_type != 0) return true;
    if (form.record_size <= 0)
        return refuse(out, why,
                      "map type 0 stores offsets, which need a record size above 0, "
                      "not %d",
                      form.record_size);
    return true;
}

}  // namespace

std::vector<Match> longest_matches(std::span<const std::int16_t> cells, int width) {
    std::vector<Match> out(cells.size());
    // Blocks of four times the farthest copy: each stretch sorted is the
    // block and the reach either side, 1.5 times the cells, so the work
    // stays linear in the layer and its tables a few megabytes.
    constexpr size_t kBlock = 4 * size_t(kFarthestCopy);
    for (size_t first = 0; first < cells.size(); first += kBlock)
        block_matches(cells, width, first, std::min(cells.size(), first + kBlock), out);
    return out;
}

bool encode_layer(std::span<const std::int16_t> cells, const LayerForm &form,
                  std::vector<std::uint8_t> &out, std::string &why) {
    out.clear();
    if (!check_form(cells, form, out, why)) return false;
    why.clear();
    // Room for a literal of every cell: no shortest encoding is longer.
    const size_t width = size_t(form.width);
    const size_t runs_a_row = form.map_type >= 2 ? (width + kLongestRun - 1) / kLongestRun : 0;
    out.resize(size_t(form.height) * 2 * (width + runs_a_row));
    if (form.map_type <= 1) {
        const auto record_size = std::uint16_t(form.record_size);
        const bool offsets = form.map_type == 0;
        const auto [least, most] = form.lsb
                                       ? put_plain<true>(cells, offsets, record_size, out.data())
                                       : put_plain<false>(cells, offsets, record_size, out.data());
        return !offsets || check_offsets(least, most, form.record_size, out, why);
    }
    ShortWriter writer(out.data(), form.lsb);
    encode_runs(cells, form, writer);
    out.resize(size_t(writer.at() - out.data()));
    return true;
}

}  // namespace fmp::encode
