// The six load entry points and the chunk loop over an FMP container.
#include <algorithm>
#include <cstring>
#include <optional>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "internal.h"

using namespace tilemap;
using namespace fmp::layout;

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

bool tag_is(const unsigned char *chunk, const char *tag) {
    return std::memcmp(chunk, tag, kTagSize) == 0;
}

// Read-only, never handed to child processes, and in binary mode where the
// C library has a text mode (Windows), which would alter the bytes.
#if defined(_WIN32)
constexpr int kOpenFlags = O_RDONLY | O_BINARY | O_NOINHERIT;
#else
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC;
#endif

// Whether 12 bytes are "FORM", a length and "FMAP".
bool begins_a_map(const unsigned char *head) {
    return tag_is(head, kFormTag) && tag_is(head + kFormTypeAt, kFormType);
}

// Hands one whole chunk to its decoder; the result is left in maperror.
void decode_chunk(const unsigned char *chunk, long long offset) {
    static constexpr struct {
        const char *tag;
        int (*decode)(const unsigned char *);
    } kDecoders[] = {
        {kChunkTags[kHeaderChunk], MapDecodeMPHD},    {kChunkTags[kPaletteChunk], MapDecodeCMAP},
        {kChunkTags[kBlockChunk], MapDecodeBKDT},     {kChunkTags[kAnimChunk], MapDecodeANDT},
        {kChunkTags[kGraphics8Chunk], MapDecodeAGFX}, {kChunkTags[kGraphicsChunk], MapDecodeBGFX},
        {kChunkTags[kTextChunk], MapDecodeNOVC}};
    static_assert(kLayers == MAP_LAYERS);
    set_chunk_context(chunk, offset);
    bool known = false;
    for (const auto &d : kDecoders)
        if (tag_is(chunk, d.tag)) d.decode(chunk), known = true;
    for (int layer = 0; layer < MAP_LAYERS; ++layer)
        if (tag_is(chunk, kLayerTags[layer])) MapDecodeLayer(chunk, layer), known = true;
    if (!known) MapDecodeNULL(chunk);
    set_chunk_context(nullptr, -1);
}

// A file that ends `got` bytes into the chunk header at `offset`: cut there,
// or cut exactly at the end of the chunk before.
void ends_before_header(long long got, long long offset) {
    if (got <= 0)
        fail(MAPERR_READ,
             "the file ends at byte %lld, where the form length announces another chunk", offset);
    else
        fail(MAPERR_READ, "the file ends inside the chunk header at byte %lld", offset);
}

// Reads a chunk's body from the file behind its 8 header bytes.
Owned<unsigned char> read_chunk(PACKFILE *file, const unsigned char header[kChunkHeaderSize]) {
    const uint32_t size = uint32_t(MapGetchksz(header + kChunkLengthAt));
    uint32_t capacity = size <= kDirectRead ? size : kDirectRead;
    Owned<unsigned char> chunk(allocate<unsigned char>(kChunkHeader + capacity));
    if (!chunk) {
        fail(MAPERR_OUTOFMEM, "no memory for a body of %u bytes", size);
        return nullptr;
    }
    std::memcpy(chunk.get(), header, kChunkHeader);
    uint32_t got = 0;
    while (got < size) {
        if (got == capacity) {
            capacity = size - capacity > capacity ? 2 * capacity : size;
            void *grown = std::realloc(chunk.get(), kChunkHeader + capacity);
            if (!grown) {
                fail(MAPERR_OUTOFMEM, "no memory for a body of %u bytes", size);
                return nullptr;
            }
            chunk.release();
            chunk.reset(static_cast<unsigned char *>(grown));
        }
        const long want = long(capacity - got);
        const long read = pack_fread(chunk.get() + kChunkHeader + got, want, file);
        if (read > 0) got += uint32_t(read);
        if (read != want) {
            fail(MAPERR_READ, "the file ends inside the body: %u bytes announced, %u present", size,
                 got);
            return nullptr;
        }
    }
    return chunk;
}

// Where the chunks of an image in memory may reach: the end of the form
// (a caller's buffer, whose size only the form length tells), or the end of
// the bytes a file held (a chunk may then carry the form past its length, as
// when the file is read chunk by chunk).
enum class Bound { kForm, kFile };

// The chunk loop's two sources.  next(offset) gives the whole chunk at
// `offset`, or null after failing with the reason; drop() lets go of the
// chunk once it is decoded.

// Chunks of an image in memory: `first` is the first chunk, and `available`
// bytes lie from there on (with Bound::kForm: the form's).  They stay where
// they lie while the loop runs, so the graphics are lent, not copied.
class MemoryChunks {
  public:
    static constexpr bool kLends = true;
    MemoryChunks(const unsigned char *first, long long available, Bound bound)
        : at_(first), available_(available), bound_(bound) {}
    const unsigned char *next(long long offset) {
        if (available_ < kChunkHeader) {
            if (bound_ == Bound::kForm)
                fail(MAPERR_READ, "the chunk header at byte %lld reaches past the end of the form",
                     offset);
            else
                ends_before_header(available_, offset);
            return nullptr;
        }
        set_chunk_context(at_, offset);
        const long long length = kChunkHeader + uint32_t(MapGetchksz(at_ + kChunkLengthAt));
        if (length > available_) {
            if (bound_ == Bound::kForm)
                fail(MAPERR_READ,
                     "%lld body bytes announced, but the form ends %lld bytes after the "
                     "chunk's header",
                     length - kChunkHeader, available_ - kChunkHeader);
            else
                fail(MAPERR_READ,
                     "the file ends inside the body: %lld bytes announced, %lld present",
                     length - kChunkHeader, available_ - kChunkHeader);
            return nullptr;
        }
        const unsigned char *chunk = at_;
        at_ += length;
        available_ -= length;
        return chunk;
    }
    void drop() {}

  private:
    const unsigned char *at_;
    long long available_;
    Bound bound_;
};

// Chunks read one at a time from an Allegro packed file, each into a buffer
// of its own that goes once it is decoded.
class PackedChunks {
  public:
    static constexpr bool kLends = false;
    explicit PackedChunks(PACKFILE *file) : file_(file) {}
    const unsigned char *next(long long offset) {
        unsigned char header[kChunkHeader];
        const long got = pack_fread(header, kChunkHeader, file_);
        if (got != kChunkHeader) {
            ends_before_header(got, offset);
            return nullptr;
        }
        set_chunk_context(header, offset);
        chunk_ = read_chunk(file_, header);
        return chunk_.get();
    }
    void drop() { chunk_.reset(); }

  private:
    PACKFILE *file_;
    Owned<unsigned char> chunk_;
};

// The one chunk loop of every load: releases the map, hands each chunk of
// the form (`total` bytes, the container header included) to its decoder,
// then finishes the map.
template <class Chunks>
int chunk_loop(Chunks &chunks, long long total) {
    release_map();
    std::optional<LendGraphics> lend;
    if constexpr (Chunks::kLends) lend.emplace();
    long long offset = kFormHeader;
    for (long long remaining = total - kFormHeader; remaining > 0;) {
        const unsigned char *chunk = chunks.next(offset);
        if (!chunk) {
            release_map();
            return -1;
        }
        decode_chunk(chunk, offset);
        const long long length = kChunkHeader + uint32_t(MapGetchksz(chunk + kChunkLengthAt));
        chunks.drop();
        remaining -= length;
        offset += length;
        if (maperror != MAPERR_NONE) {
            release_map();
            return -1;
        }
    }
    // The chunks are used up: MapRelocate checks the map and makes it drawable.
    return MapRelocate();
}

long long form_total(const unsigned char length[4]) {
    return kChunkHeader + uint32_t(MapGetchksz(length));
}

int no_map_in(const char *name) {
    return fail(MAPERR_READ,
                "\"%s\" is no FMP file: it does not begin with \"FORM\", a length and \"FMAP\"",
                name);
}

// A plain file read whole into the file buffer, so that its chunks are decoded
// in place.  Reading, not mapping, keeps a load safe from a file that another
// program shortens or rewrites meanwhile: the load sees the bytes that the
// reads returned, which either pass every check or fail it.
class PlainFile {
  public:
    enum Outcome {
        kRead,      // bytes() holds the file, which begins like an FMP map
        kNotPlain,  // an Allegro packed file or no regular file: Allegro opens it
        kFailed,    // no such file, no FMP map, a failed read, no memory; the reason is set
    };
    explicit PlainFile(const char *name) {
        fd_ = open(name, kOpenFlags);
        if (fd_ < 0) {
            // Allegro also opens objects inside datafiles ("file.dat#name");
            // any other name that does not open is no file at all.
            if (!std::strchr(name, '#')) {
                fail(MAPERR_OPEN, "cannot open \"%s\": %s", name, std::strerror(errno));
                outcome_ = kFailed;
            }
            return;
        }
        outcome_ = read_file(name);
        close(fd_);
        fd_ = -1;
    }
    PlainFile(const PlainFile &) = delete;
    PlainFile &operator=(const PlainFile &) = delete;
    Outcome outcome() const { return outcome_; }
    const unsigned char *bytes() const { return state.file.data; }
    long long size() const { return size_; }

  private:
    Outcome read_file(const char *name) {
        struct stat info;
        if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return kNotPlain;
        unsigned char head[kFormHeader];
        const long long got = read_all(head, sizeof head);
        // Allegro's packed files begin with its magic numbers: Allegro reads
        // them.  Any other file is read here only, since Allegro's reads of a
        // plain file that shrinks meanwhile never end.
        if (got >= 4) {
            const long magic = long(uint32_t(MapGetchksz(head)));
            if (magic == F_PACK_MAGIC || magic == F_NOPACK_MAGIC) return kNotPlain;
        }
        if (got != kFormHeader || !begins_a_map(head)) {
            no_map_in(name);
            return kFailed;
        }
        const auto size = size_t(std::max<off_t>(info.st_size, kFormHeader));
        if (!reserve(size)) {
            fail(MAPERR_OUTOFMEM, "no memory to read the %zu bytes of \"%s\"", size, name);
            return kFailed;
        }
        std::memcpy(state.file.data, head, sizeof head);
        // A file shortened meanwhile ends the reads early; one that grew is
        // read as far as it reached when the load began.
        const long long rest = read_all(state.file.data + kFormHeader, size - kFormHeader);
        if (rest < 0) {
            fail(MAPERR_READ, "cannot read \"%s\": %s", name, std::strerror(errno));
            return kFailed;
        }
        size_ = kFormHeader + rest;
        return kRead;
    }
    // Reads until `size` bytes or the end of the file; -1 on an error.
    long long read_all(unsigned char *to, size_t size) {
        size_t got = 0;
        while (got < size) {
            const ssize_t n = read(fd_, to + got, size - got);
            if (n == 0) break;
            if (n < 0) {
                if (errno == EINTR) continue;
                return -1;
            }
            got += size_t(n);
        }
        return static_cast<long long>(got);
    }
    // Grows the file buffer to at least `size` bytes; what it held is not kept.
    static bool reserve(size_t size) {
        if (state.file.capacity >= size) return true;
        std::free(state.file.data);
        state.file.data = static_cast<unsigned char *>(std::malloc(size));
        state.file.capacity = state.file.data ? size : 0;
        return state.file.data != nullptr;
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
            MemoryChunks chunks(data + kFormHeader, file.size() - kFormHeader, Bound::kFile);
            return chunk_loop(chunks, form_total(data + kFormLengthAt));
        }
    }
    PACKFILE *file = name ? pack_fopen(name, "rp") : nullptr;
    if (!file && name) file = pack_fopen(name, "r");
    mapfilept = file;
    if (!file) return fail(MAPERR_OPEN, "cannot open \"%s\"", name ? name : "(null)");

    unsigned char head[kFormHeader];
    bool complete = true;
    for (auto &byte : head) complete = complete && pack_fread(&byte, 1, file) == 1;
    if (!complete || !begins_a_map(head)) {
        pack_fclose(file);
        mapfilept = nullptr;
        // The previous map stays loaded, and so it keeps its graphics mode.
        return no_map_in(name);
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
    if (!data || !begins_a_map(data))
        return fail(MAPERR_READ, "the data does not begin with \"FORM\", a length and \"FMAP\"");
    const long long total = form_total(data + kFormLengthAt);
    MemoryChunks chunks(data + kFormHeader, total - kFormHeader, Bound::kForm);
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
