// The reader's handles: a map decoded chunk by chunk with fmp::core, as the
// Allegro module decodes one, checked whole, then read through fmp.h.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "core.h"
#include "file.h"
#include "map.h"

using namespace fmp::core;
using namespace fmp::layout;

namespace {

// Decodes each chunk into a map as the module's chunk decoders do: a header
// replaces the one before and the later chunks are read by it, and so on.
class Builder {
  public:
    // Keeps references to both, so the map and the error have to outlive the builder; failures are
    // reported through the caller's error.
    Builder(fmp_map &map, Error &error) : map_(map), error_(error) {}

    // Returns 0 to go on and nonzero on failure. The tags of kChunkTags are tried first, then the
    // layer tags.
    int decode(const unsigned char *chunk) {
        const Body c = body_of(chunk);
        for (int kind = 0; kind < kChunkKinds; ++kind)
            if (tag_is(chunk, kChunkTags[kind])) return decode_known(ChunkKind(kind), c);
        for (int layer = 0; layer < kLayers; ++layer)
            if (tag_is(chunk, kLayerTags[layer])) return decode_layer(layer, c);
        // A chunk with an unknown tag counts as success, and its place is already in map.chunks by
        // now.
        return 0;
    }

    // The checks the module runs before it makes a map drawable.
    int finish() {
        // These checks wait for the last chunk because a later header may replace the one that the
        // blocks, animations or layers were decoded by. What the vectors hold is therefore
        // compared with the header that finally counts.
        const Header &h = map_.header;
        if (check_block_count(h, int(map_.blocks.size()), error_) != 0 ||
            check_anims(map_.anims.data(), int(map_.anims.size()), map_.sequence.data(),
                        int(map_.sequence.size()), h.blocks, error_) != 0)
            return -1;
        for (int layer = 0; layer < kLayers; ++layer) {
            // A layer without a chunk has an empty vector, which is no error, so it is passed over
            // before its size is compared.
            if (!map_.has_layer[layer]) continue;
            const auto &cells = map_.layers[layer];
            if (check_layer_size(layer, cells.size(), h, error_) != 0 ||
                check_cells(cells.data(), cells.size(), layer, int(map_.blocks.size()),
                            map_.animation_count(), false, error_) != 0)
                return -1;
        }
        // The graphics at the header's depth; "AGFX" serves 8-bit screens only.
        if (check_graphics_size(h, h.depth, graphics_.size, error_) != 0) return -1;
        // Pixels at 8 bits are palette indices, so they need colours; a map with 0 graphics passes
        // without a palette.
        if (h.depth == 8 && h.graphics > 0 && !map_.has_palette)
            return error_.fail(FMP_ERR_READ,
                               "8-bit graphics without a palette cannot be shown at %d bits", 32);
        // Indexing by h.blocks relies on check_block_count above having matched that number with
        // the records decoded.
        for (int i = 0; i < h.blocks; ++i) {
            const fmp_block &b = map_.blocks[size_t(i)];
            const long long fields[4] = {b.bg, b.fg, b.fg2, b.fg3};
            if (check_block_graphics(i, fields, h.graphics, error_) != 0) return -1;
        }
        // This points into map_.bytes, so that buffer must not be moved or refilled while the map
        // lives.
        map_.graphics = graphics_.data;
        // The values are matched to the fields of fmp_header by position, so the order here has to
        // follow its declaration.
        map_.public_header = {h.type,        h.lsb ? 1 : 0,  h.width, h.height,
                              h.block_width, h.block_height, h.depth, h.blocks,
                              h.graphics,    h.gap_x,        h.gap_y, h.stagger_x,
                              h.stagger_y,   h.click_mask};
        return 0;
    }

  private:
    int decode_known(ChunkKind kind, Body c) {
        switch (kind) {
            case kHeaderChunk:
                return read_header(c, map_.header, error_);
            case kPaletteChunk:
                if (check_palette(c, error_) != 0) return -1;
                // The body may be longer than the palette; the copy takes its first 768 bytes,
                // which check_palette has to have found there.
                std::memcpy(map_.palette, c.data, sizeof map_.palette);
                map_.has_palette = true;
                return 0;
            case kBlockChunk:
                return decode_blocks(c);
            case kAnimChunk:
                return decode_anims(c);
            case kGraphicsChunk:
                // The first graphics chunk counts, as in the module.
                if (!graphics_.data) graphics_ = c;
                return 0;
            case kTextChunk:
                return read_text(c, map_.text, sizeof map_.text, error_);
            // The 8-bit copies are left undecoded, though their chunk stays listed in map.chunks.
            // kChunkKinds is the count that ends the enum, and decode's loop stops before it.
            case kGraphics8Chunk:
            case kChunkKinds:
                return 0;
        }
        return 0;
    }

    int decode_blocks(Body c) {
        const Header &h = map_.header;
        if (check_blocks_chunk(c, h, error_) != 0) return -1;
        // A repeated block chunk replaces the earlier records. Records are found by the header's
        // record size, not by the bytes read from them: at 40 bytes a record, block 2 begins at
        // byte 80 of the body.
        map_.blocks.resize(size_t(h.blocks));
        for (size_t i = 0; i < map_.blocks.size(); ++i)
            read_block(c.data + i * size_t(h.record_size), h, map_.blocks[i]);
        return 0;
    }

    int decode_anims(Body c) {
        const Header &h = map_.header;
        AnimChunk layout;
        // Splits the body into sequence and records; the counts it puts in layout size both
        // vectors, so it has to come before them.
        if (find_anims(c, h, layout, error_) != 0) return -1;
        map_.sequence.resize(size_t(layout.entries));
        map_.anims.resize(size_t(layout.records));
        for (int i = 0; i < layout.entries; ++i)
            map_.sequence[size_t(i)] = read_sequence_entry(c, h, i);
        for (int i = 0; i < layout.records; ++i) read_anim(c, h, layout, i, map_.anims[size_t(i)]);
        // The same reset that fmp_reset_anims runs, so a map just opened and one reset later start
        // alike.
        map_.reset_anims();
        return 0;
    }

    int decode_layer(int layer, Body c) {
        const Header &h = map_.header;
        if (check_layer_chunk(c, h, error_) != 0) return -1;
        // The cells are decoded into a vector of their own and moved into the map once that
        // succeeds; a repeated chunk for the same layer replaces the earlier cells.
        std::vector<int16_t> cells(size_t(h.width) * size_t(h.height));
        // The qualified name is needed, since the member decode_layer hides the one in fmp::core.
        if (fmp::core::decode_layer(c, h, cells.data(), error_) != 0) return -1;
        map_.layers[layer] = std::move(cells);
        map_.has_layer[layer] = true;
        return 0;
    }

    fmp_map &map_;
    Error &error_;
    // Null data means that no graphics chunk has been met; finish then checks a size of 0.
    Body graphics_{nullptr, 0};
};

// Decodes the form at the start of map.bytes: `bound` says whether chunks
// end at the form's length (an image given whole) or at the bytes there are
// (a file, which may be cut short).  `source` names the bytes in a failure
// ("the file", "the data").
int decode(fmp_map &map, Bound bound, Error &error, const char *source) {
    const unsigned char *data = map.bytes.data();
    // The size is tested first, because begins_a_map and the form length below read from the 12
    // bytes of the form's header.
    if (map.size < size_t(kFormHeaderSize) || !begins_a_map(data))
        return not_a_map(source, map.size == 0, error);
    const long long total = form_total(data + kFormLengthAt);
    // Bytes left for chunks after the 12-byte form header. With a form of 500 bytes in all, kForm
    // gives 488; a file cut off at 300 bytes gives 288.
    const long long available =
        (bound == Bound::kForm ? total : static_cast<long long>(map.size)) - kFormHeaderSize;
    MemoryChunks chunks(data + kFormHeaderSize, available, bound, error);
    Builder builder(map, error);
    const auto each = [&](const unsigned char *chunk) {
        // Recorded before decoding, so chunks the builder skips are listed too. Offsets count from
        // the start of the form: the first chunk is at 12, and with a 6-byte body its size is 14.
        map.chunks.push_back({size_t(chunk - data), size_t(form_total(chunk + kChunkLengthAt))});
        return builder.decode(chunk);
    };
    if (chunk_loop(chunks, total, error, each) != 0) return -1;
    return builder.finish();
}

// Takes `size` bytes for the map's image.
bool take_bytes(fmp_map &map, size_t size) {
    const bool taken = map.bytes.reserve(size);
    // On failure the size is set to 0, so that it does not promise bytes the buffer lacks.
    map.size = taken ? size : 0;
    return taken;
}

// Reads a whole file into the map's image.
int read_file(fmp_map &map, const char *path, Error &error) {
    const fmp::file::Descriptor file(path);
    if (file.get() < 0) return fmp::file::cannot_open(errno, error);
    const long long got = fmp::file::read_whole(file.get(), {}, map.bytes, error);
    if (got < 0) return -1;
    map.size = size_t(got);
    return 0;
}

// Ends an open call: hands the map over when result is 0, otherwise deletes it and returns null,
// so callers must not touch the map afterwards. A null map is fine with a failing result. The
// error is copied out on success too, and its text must be at least as large as out->text.
fmp_map *opened(fmp_map *map, int result, const Error &error, fmp_error *out) {
    if (out) {
        out->code = error.code;
        std::memcpy(out->text, error.text, sizeof out->text);
    }
    if (result == 0) return map;
    delete map;
    return nullptr;
}

// A cell's block record, animations resolved; -1 outside the map.
int block_of(const fmp_map &map, int layer, int x, int y) {
    if (layer < 0 || layer >= FMP_LAYERS || !map.has_layer[size_t(layer)]) return -1;
    if (x < 0 || y < 0 || x >= map.header.width || y >= map.header.height) return -1;
    // Cells lie row by row: in a map 10 cells wide, x 3 and y 2 is cell 23.
    const int cell = map.layers[size_t(layer)][size_t(y) * size_t(map.header.width) + size_t(x)];
    if (cell >= 0) return cell;
    // Animations count back from the end. With 5 records, cell -1 is record 4 and cell -4 is
    // record 1; record 0 is the terminator, which check_cells in finish has to keep cells from
    // naming. The record's cur is an index into the sequence, whose entry is the block.
    return map.sequence[size_t(map.anims[map.anims.size() - size_t(-cell)].cur)];
}

}  // namespace

extern "C" {

fmp_map *fmp_open_memory(const void *data, size_t size, fmp_error *out) {
    Error error;
    if (!data)
        return opened(nullptr,
                      error.fail_as(FMP_ERR_READ, lead::kNotAMap, "no data (a null pointer)"),
                      error, out);
    auto *map = new (std::nothrow) fmp_map;
    const auto *bytes = static_cast<const unsigned char *>(data);
    // Only the form is kept: bytes after it are the caller's.
    size_t keep = size;
    // The size test guards the reads after it. With 1000 bytes given and a form of 500, 500 are
    // kept; with 300 given, all 300 are.
    if (size >= size_t(kFormHeaderSize) && begins_a_map(bytes))
        keep = size_t(
            std::min<long long>(static_cast<long long>(size), form_total(bytes + kFormLengthAt)));
    if (!map || !take_bytes(*map, keep))
        return opened(map, error.fail(FMP_ERR_OUTOFMEM, "the map's %zu bytes", keep), error, out);
    std::memcpy(map->bytes.data(), bytes, keep);
    // A form longer than the bytes given is cut short, as a file would be.
    const bool whole = keep < size_t(kFormHeaderSize) || !begins_a_map(bytes) ||
                       form_total(bytes + kFormLengthAt) <= static_cast<long long>(keep);
    // Running out of memory while vectors grow must not leave this C function as an exception; the
    // map is still owned here, so the handler passes it to opened to be deleted.
    try {
        return opened(map, decode(*map, whole ? Bound::kForm : Bound::kFile, error, "the data"),
                      error, out);
    } catch (const std::bad_alloc &) {
        return opened(map, error.fail(FMP_ERR_OUTOFMEM, "the map's records and layers"), error,
                      out);
    }
}

fmp_map *fmp_open_file(const char *path, fmp_error *out) {
    Error error;
    if (!path)
        return opened(nullptr, error.fail(FMP_ERR_OPEN, "no file name (a null pointer)"), error,
                      out);
    auto *map = new (std::nothrow) fmp_map;
    if (!map) return opened(nullptr, error.fail(FMP_ERR_OUTOFMEM, "a map"), error, out);
    // Covers reading as well as decoding, with the same handling of bad_alloc as in
    // fmp_open_memory.
    try {
        if (read_file(*map, path, error) != 0) return opened(map, -1, error, out);
        return opened(map, decode(*map, Bound::kFile, error, "the file"), error, out);
    } catch (const std::bad_alloc &) {
        return opened(map, error.fail(FMP_ERR_OUTOFMEM, "the map's records and layers"), error,
                      out);
    }
}

// Null is allowed. Pointers that the getters returned for this map point into it and are invalid
// after this call.
void fmp_close(fmp_map *map) {
    delete map;
}

const fmp_header *fmp_get_header(const fmp_map *map) {
    return map ? &map->public_header : nullptr;
}

const uint8_t *fmp_get_palette(const fmp_map *map) {
    return map && map->has_palette ? map->palette : nullptr;
}

const fmp_block *fmp_get_blocks(const fmp_map *map, int *count) {
    if (count) *count = map ? int(map->blocks.size()) : 0;
    // With no blocks the pointer may or may not be null, so callers should go by the count.
    return map ? map->blocks.data() : nullptr;
}

const fmp_anim *fmp_get_anims(const fmp_map *map, int *count) {
    if (count) *count = map ? map->animation_count() : 0;
    // Skips the terminator, which the count leaves out as well. Cell -n is thus entry count - n:
    // of 4 animations, -1 is entry 3.
    return !map || map->anims.empty() ? nullptr : map->anims.data() + 1;
}

const int32_t *fmp_get_sequence(const fmp_map *map, int *count) {
    if (count) *count = map ? int(map->sequence.size()) : 0;
    return map ? map->sequence.data() : nullptr;
}

const int16_t *fmp_get_layer(const fmp_map *map, int layer) {
    if (!map || layer < 0 || layer >= FMP_LAYERS || !map->has_layer[size_t(layer)]) return nullptr;
    // A layer of a map 0 cells wide is there, with no cells.
    static constexpr int16_t kNoCells = 0;
    const auto &cells = map->layers[size_t(layer)];
    // An empty vector's data may be null, which a caller would take for a missing layer; the
    // address of a static cell keeps the two apart.
    return cells.empty() ? &kNoCells : cells.data();
}

const char *fmp_get_text(const fmp_map *map) {
    return map ? map->text : "";
}

int fmp_get_cell(const fmp_map *map, int layer, int x, int y) {
    // Outside the map or on a missing layer the answer is 0, which is also a valid cell;
    // fmp_get_shown_block tells them apart by returning -1.
    if (!map || block_of(*map, layer, x, y) < 0) return 0;
    return map->layers[size_t(layer)][size_t(y) * size_t(map->header.width) + size_t(x)];
}

int fmp_get_shown_block(const fmp_map *map, int layer, int x, int y) {
    return map ? block_of(*map, layer, x, y) : -1;
}

void fmp_tick_anims(fmp_map *map) {
    if (!map) return;
    // Updates the records in place, so block_of and pointers from fmp_get_anims see the new state
    // without another call. The range includes the terminator at its front.
    fmp::core::update_anims(map->anims.data(), map->anims.data() + map->anims.size());
}

void fmp_reset_anims(fmp_map *map) {
    if (map) map->reset_anims();
}

}  // extern "C"
