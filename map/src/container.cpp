// The six load entry points and the chunk loop over an FMP container.
#include <algorithm>
#include <cstring>
#include <optional>

#include <cerrno>

#include "file.h"
#include "internal.h"

using namespace tilemap;
using namespace fmp::layout;
using fmp::core::begins_a_map;
using fmp::core::Bound;
using fmp::core::ends_before_header;
using fmp::core::form_total;
using fmp::core::MemoryChunks;
using fmp::core::tag_is;

namespace {

// As long long: they take part in file offsets.
constexpr long long kFormHeader = kFormHeaderSize;
constexpr long long kChunkHeader = kChunkHeaderSize;
// Bodies up to this size are read with one allocation and one read; larger
// ones grow with the data actually read, so that a length field alone never
// obtains more memory than the file holds.  Growing doubles the buffer, and
// glibc moves large blocks by remapping their pages, so a big body costs
// little more than one allocation.
constexpr uint32_t kDirectRead = 64u << 10;

// Hands one whole chunk to its decoder: 0, or -1 with maperror set.
int decode_chunk(const unsigned char *chunk) {
    static constexpr struct {
        const char *tag;
        int (*decode)(const unsigned char *);
    } kDecoders[] = {
        {kChunkTags[kHeaderChunk], MapDecodeMPHD},    {kChunkTags[kPaletteChunk], MapDecodeCMAP},
        {kChunkTags[kBlockChunk], MapDecodeBKDT},     {kChunkTags[kAnimChunk], MapDecodeANDT},
        {kChunkTags[kGraphics8Chunk], MapDecodeAGFX}, {kChunkTags[kGraphicsChunk], MapDecodeBGFX},
        {kChunkTags[kTextChunk], MapDecodeNOVC}};
    static_assert(kLayers == MAP_LAYERS);
    for (const auto &d : kDecoders)
        if (tag_is(chunk, d.tag)) return d.decode(chunk);
    for (int layer = 0; layer < MAP_LAYERS; ++layer)
        if (tag_is(chunk, kLayerTags[layer])) return MapDecodeLayer(chunk, layer);
    return MapDecodeNULL(chunk);
}

// Reads a chunk's body from the file behind its 8 header bytes.
Owned<unsigned char> read_chunk(PACKFILE *file, const unsigned char header[kChunkHeaderSize]) {
    const uint32_t size = uint32_t(MapGetchksz(header + kChunkLengthAt));
    uint32_t capacity = size <= kDirectRead ? size : kDirectRead;
    Owned<unsigned char> chunk(allocate<unsigned char>(kChunkHeader + capacity));
    if (!chunk) {
        fail(MAPERR_OUTOFMEM, "a body of %u bytes", size);
        return nullptr;
    }
    std::memcpy(chunk.get(), header, kChunkHeader);
    uint32_t got = 0;
    while (got < size) {
        if (got == capacity) {
            capacity = size - capacity > capacity ? 2 * capacity : size;
            void *grown = std::realloc(chunk.get(), kChunkHeader + capacity);
            if (!grown) {
                fail(MAPERR_OUTOFMEM, "a body of %u bytes", size);
                return nullptr;
            }
            chunk.release();
            chunk.reset(static_cast<unsigned char *>(grown));
        }
        const long want = long(capacity - got);
        const long read = pack_fread(chunk.get() + kChunkHeader + got, want, file);
        if (read > 0) got += uint32_t(read);
        if (read != want) {
            fmp::core::body_cut_short(size, got, state.errors);
            failed();
            return nullptr;
        }
    }
    return chunk;
}

// Chunks read one at a time from an Allegro packed file, each into a buffer
// of its own that goes once it is decoded (see fmp::core::MemoryChunks for
// what next and drop do).
class PackedChunks {
  public:
    static constexpr bool kLends = false;
    explicit PackedChunks(PACKFILE *file) : file_(file) {}
    const unsigned char *next(long long offset) {
        unsigned char header[kChunkHeader];
        const long got = pack_fread(header, kChunkHeader, file_);
        if (got != kChunkHeader) {
            ends_before_header(got, offset, state.errors);
            return nullptr;
        }
        state.errors.set_chunk(header, offset);
        chunk_ = read_chunk(file_, header);
        return chunk_.get();
    }
    void drop() { chunk_.reset(); }

  private:
    PACKFILE *file_;
    Owned<unsigned char> chunk_;
};

// Chunks of an image in memory, which stay where they lie while the loop
// runs: the graphics are lent, not copied.
struct LendingChunks : MemoryChunks {
    static constexpr bool kLends = true;
    using MemoryChunks::MemoryChunks;
};

// The one chunk loop of every load: releases the map, hands each chunk of
// the form (`total` bytes, the container header included) to its decoder,
// then finishes the map.
template <class Chunks>
int chunk_loop(Chunks &chunks, long long total) {
    release_map();
    std::optional<LendGraphics> lend;
    if constexpr (Chunks::kLends) lend.emplace();
    if (fmp::core::chunk_loop(chunks, total, state.errors, decode_chunk) != 0) {
        release_map();
        return failed();
    }
    // The chunks are used up: MapRelocate checks the map and makes it drawable.
    return MapRelocate();
}

// `got` bytes of `source` ("the file", "the data") that do not begin like
// an FMP map.
int no_map_in(const char *source, long long got) {
    fmp::core::not_a_map(source, got == 0, state.errors);
    return failed();
}

// A plain file read whole into the file buffer, so that its chunks are decoded
// in place (see file.h for why it is read, not mapped).
class PlainFile {
  public:
    enum Outcome {
        kRead,      // bytes() holds the file, which begins like an FMP map
        kNotPlain,  // an Allegro packed file or no regular file: Allegro opens it
        kFailed,    // no such file, no FMP map, a failed read, no memory; the reason is set
    };
    explicit PlainFile(const char *name) {
        fd_ = fmp::file::open_for_reading(name);
        if (fd_ < 0) {
            // Allegro also opens objects inside datafiles ("file.dat#name");
            // any other name that does not open is no file at all.
            if (!std::strchr(name, '#')) {
                fmp::file::cannot_open(errno, state.errors);
                failed();
                outcome_ = kFailed;
            }
            return;
        }
        outcome_ = read_file();
        fmp::file::close_file(fd_);
        fd_ = -1;
    }
    PlainFile(const PlainFile &) = delete;
    PlainFile &operator=(const PlainFile &) = delete;
    Outcome outcome() const { return outcome_; }
    const unsigned char *bytes() const { return state.file.data(); }
    long long size() const { return size_; }

  private:
    Outcome read_file() {
        if (fmp::file::regular_size(fd_) < 0) return kNotPlain;
        unsigned char head[kFormHeader];
        const long long got = fmp::file::read_all(fd_, head, sizeof head);
        // Allegro's packed files begin with its magic numbers: Allegro reads
        // them.  Any other file is read here only, since Allegro's reads of a
        // plain file that shrinks meanwhile never end.
        if (got >= 4) {
            const long magic = long(uint32_t(MapGetchksz(head)));
            if (magic == F_PACK_MAGIC || magic == F_NOPACK_MAGIC) return kNotPlain;
        }
        if (got < 0) {
            fmp::file::cannot_read(errno, state.errors);
            failed();
            return kFailed;
        }
        if (got != kFormHeader || !begins_a_map(head)) {
            no_map_in("the file", got);
            return kFailed;
        }
        size_ = fmp::file::read_whole(fd_, head, state.file, state.errors);
        if (size_ < 0) {
            failed();
            return kFailed;
        }
        return kRead;
    }

    int fd_ = -1;
    Outcome outcome_ = kNotPlain;
    long long size_ = 0;
};

int load_file(const char *name, int mode) {
    clear_error();
    if (name) {
        const PlainFile file(name);
        if (file.outcome() == PlainFile::kFailed) return -1;
        if (file.outcome() == PlainFile::kRead) {
            mapgfxinbitmaps = mode;
            mapfilept = nullptr;
            const unsigned char *data = file.bytes();
            LendingChunks chunks(data + kFormHeader, file.size() - kFormHeader, Bound::kFile,
                                 state.errors);
            return chunk_loop(chunks, form_total(data + kFormLengthAt));
        }
    }
    if (!name) return fail(MAPERR_OPEN, "no file name (a null pointer)");
    errno = 0;
    PACKFILE *file = pack_fopen(name, "rp");
    if (!file) file = pack_fopen(name, "r");
    mapfilept = file;
    if (!file) {
        if (!errno) return fail(MAPERR_OPEN, "Allegro finds no such file or datafile object");
        fmp::file::cannot_open(errno, state.errors);
        return failed();
    }

    unsigned char head[kFormHeader];
    long long got = 0;
    while (got < kFormHeader && pack_fread(head + got, 1, file) == 1) ++got;
    if (got < kFormHeader || !begins_a_map(head)) {
        pack_fclose(file);
        mapfilept = nullptr;
        // The previous map stays loaded, and so it keeps its graphics mode.
        return no_map_in("the file", got);
    }
    mapgfxinbitmaps = mode;
    PackedChunks chunks(file);
    const int result = chunk_loop(chunks, form_total(head + kFormLengthAt));
    pack_fclose(file);
    mapfilept = nullptr;
    return result;
}

int decode_image(const unsigned char *data, int mode) {
    mapgfxinbitmaps = mode;
    release_map();
    clear_error();
    if (!data) {
        state.errors.fail_as(FMP_ERR_READ, fmp::core::lead::kNotAMap, "no data (a null pointer)");
        return failed();
    }
    if (!begins_a_map(data)) return no_map_in("the data", kFormHeader);
    const long long total = form_total(data + kFormLengthAt);
    LendingChunks chunks(data + kFormHeader, total - kFormHeader, Bound::kForm, state.errors);
    return chunk_loop(chunks, total);
}

}  // namespace

int MapLoad(const char *name) {
    return load_file(name, 2);
}
int MapLoadVRAM(const char *name) {
    return load_file(name, 1);
}
int MapLoadABM(const char *name) {
    return load_file(name, 2);
}
int MapDecode(const unsigned char *data) {
    return decode_image(data, 2);
}
int MapDecodeVRAM(const unsigned char *data) {
    return decode_image(data, 1);
}
int MapDecodeABM(const unsigned char *data) {
    return decode_image(data, 2);
}
