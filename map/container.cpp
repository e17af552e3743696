// The six load entry points and the chunk loop over an FMP container.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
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

// The chunks are used up: check the map and make it drawable.
int finish_load() {
    mapdepth = short(mapaltdepth);
    if (check_map() != 0) {
        MapFreeMem();
        return -1;
    }
    return MapRelocate();
}

int fail_and_free(int code, const char *detail, ...) __attribute__((format(printf, 2, 3)));
int fail_and_free(int code, const char *detail, ...) {
    char text[256];
    va_list args;
    va_start(args, detail);
    std::vsnprintf(text, sizeof text, detail, args);
    va_end(args);
    MapFreeMem();
    return fail(code, "%s", text);
}

// Reads a chunk's body from the file behind its 8 header bytes.
Owned<unsigned char> read_chunk(PACKFILE *file, const unsigned char header[kChunkHeaderSize]) {
    const uint32_t size = uint32_t(MapGetchksz(header + kChunkLengthAt));
    uint32_t capacity = size <= kDirectRead ? size : kDirectRead;
    Owned<unsigned char> chunk(allocate<unsigned char>(kChunkHeader + capacity));
    if (!chunk) {
        fail_and_free(MAPERR_OUTOFMEM, "no memory for a body of %u bytes", size);
        return nullptr;
    }
    std::memcpy(chunk.get(), header, kChunkHeader);
    uint32_t got = 0;
    while (got < size) {
        if (got == capacity) {
            capacity = size - capacity > capacity ? 2 * capacity : size;
            void *grown = std::realloc(chunk.get(), kChunkHeader + capacity);
            if (!grown) {
                fail_and_free(MAPERR_OUTOFMEM, "no memory for a body of %u bytes", size);
                return nullptr;
            }
            chunk.release();
            chunk.reset(static_cast<unsigned char *>(grown));
        }
        const long want = long(capacity - got);
        const long read = pack_fread(chunk.get() + kChunkHeader + got, want, file);
        if (read > 0) got += uint32_t(read);
        if (read != want) {
            fail_and_free(MAPERR_READ,
                          "the file ends inside the body: %u bytes announced, %u present", size,
                          got);
            return nullptr;
        }
    }
    return chunk;
}

int decode_file(PACKFILE *file, long long total) {
    MapFreeMem();
    long long offset = kFormHeader;
    for (long long remaining = total - kFormHeader; remaining > 0;) {
        unsigned char header[kChunkHeader];
        if (pack_fread(header, kChunkHeader, file) != kChunkHeader)
            return fail_and_free(MAPERR_READ, "the file ends inside the chunk header at byte %lld",
                                 offset);
        set_chunk_context(header, offset);
        Owned<unsigned char> chunk = read_chunk(file, header);
        if (!chunk) return -1;
        decode_chunk(chunk.get(), offset);
        const long long length = kChunkHeader + uint32_t(MapGetchksz(header + kChunkLengthAt));
        remaining -= length;
        offset += length;
        if (maperror != MAPERR_NONE) {
            MapFreeMem();
            return -1;
        }
    }
    return finish_load();
}

// Where the chunks of an image in memory may reach: the end of the form
// (a caller's buffer, whose size only the form length tells), or the end of
// the bytes a file held (a chunk may then carry the form past its length, as
// when the file is read chunk by chunk).
enum class Bound { kForm, kFile };

// The chunk loop over an image in memory: `chunk` is the first chunk, and
// `available` bytes lie from there on (with Bound::kForm: the form's).
int decode_chunks(const unsigned char *chunk, long long total, long long available, Bound bound) {
    MapFreeMem();
    const LendGraphics lend;
    long long offset = kFormHeader;
    for (long long remaining = total - kFormHeader; remaining > 0;) {
        if (available < kChunkHeader)
            return fail_and_free(MAPERR_READ,
                                 bound == Bound::kForm
                                     ? "the chunk header at byte %lld reaches past the end of the "
                                       "form"
                                     : "the file ends inside the chunk header at byte %lld",
                                 offset);
        set_chunk_context(chunk, offset);
        const long long length = kChunkHeader + uint32_t(MapGetchksz(chunk + kChunkLengthAt));
        if (length > available)
            return fail_and_free(MAPERR_READ,
                                 bound == Bound::kForm
                                     ? "%lld body bytes announced, but the form ends %lld bytes "
                                       "after the chunk's header"
                                     : "the file ends inside the body: %lld bytes announced, "
                                       "%lld present",
                                 length - kChunkHeader, available - kChunkHeader);
        decode_chunk(chunk, offset);
        chunk += length;
        available -= length;
        remaining -= length;
        offset += length;
        if (maperror != MAPERR_NONE) {
            MapFreeMem();
            return -1;
        }
    }
    return finish_load();
}

long long form_total(const unsigned char length[4]) {
    return kChunkHeader + uint32_t(MapGetchksz(length));
}

// A plain file mapped into memory whole, so that its chunks are decoded in
// place without reading them into buffers first; empty when `name` is no
// plain file beginning like an FMP map (an Allegro packed file, a datafile
// object, a missing file), which then takes Allegro's packed-file path.
class MappedFile {
  public:
    explicit MappedFile(const char *name) {
        const int fd = open(name, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat info;
        unsigned char head[kFormHeader];
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= kFormHeader &&
            pread(fd, head, sizeof head, 0) == kFormHeader &&
            std::memcmp(head, kFormTag, kTagSize) == 0 &&
            std::memcmp(head + kFormTypeAt, kFormType, kTagSize) == 0) {
            // Populated at once: one call instead of a fault per page.
            void *p =
                mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (p != MAP_FAILED)
                data_ = static_cast<const unsigned char *>(p), size_ = info.st_size;
        }
        close(fd);
    }
    ~MappedFile() {
        if (data_) munmap(const_cast<unsigned char *>(data_), size_t(size_));
    }
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;
    const unsigned char *data() const { return data_; }
    long long size() const { return size_; }

  private:
    const unsigned char *data_ = nullptr;
    long long size_ = 0;
};

int load_file(const char *name, int mode) {
    clear_error();
    if (name) {
        if (const MappedFile file(name); file.data()) {
            mapgfxinbitmaps = mode;
            mapfilept = nullptr;
            const unsigned char *data = file.data();
            return decode_chunks(data + kFormHeader, form_total(data + kFormLengthAt),
                                 file.size() - kFormHeader, Bound::kFile);
        }
    }
    PACKFILE *file = name ? pack_fopen(name, "rp") : nullptr;
    if (!file && name) file = pack_fopen(name, "r");
    mapfilept = file;
    if (!file) return fail(MAPERR_OPEN, "cannot open \"%s\"", name ? name : "(null)");

    unsigned char head[kFormHeader];
    bool complete = true;
    for (auto &byte : head) complete = complete && pack_fread(&byte, 1, file) == 1;
    if (!complete || std::memcmp(head, kFormTag, kTagSize) != 0 ||
        std::memcmp(head + kFormTypeAt, kFormType, kTagSize) != 0) {
        pack_fclose(file);
        mapfilept = nullptr;
        // The previous map stays loaded, and so it keeps its graphics mode.
        return fail(MAPERR_READ,
                    "\"%s\" is no FMP file: it does not begin with \"FORM\", a length "
                    "and \"FMAP\"",
                    name);
    }
    mapgfxinbitmaps = mode;
    const int result = decode_file(file, form_total(head + kFormLengthAt));
    pack_fclose(file);
    mapfilept = nullptr;
    return result;
}

int decode_image(const unsigned char *data, int mode) {
    mapgfxinbitmaps = mode;
    MapFreeMem();
    clear_error();
    if (!data || std::memcmp(data, kFormTag, kTagSize) != 0 ||
        std::memcmp(data + kFormTypeAt, kFormType, kTagSize) != 0)
        return fail(MAPERR_READ, "the data does not begin with \"FORM\", a length and \"FMAP\"");
    const long long total = form_total(data + kFormLengthAt);
    return decode_chunks(data + kFormHeader, total, total - kFormHeader, Bound::kForm);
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
