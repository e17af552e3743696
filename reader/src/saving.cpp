// The reader's saving calls (fmp.h, "Saving"): a map made into FMP bytes,
// checked by opening them, then handed over or put into a file whole.
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core.h"
#include "file.h"
#include "map.h"
#include "save.h"

using fmp::core::Error;

namespace {

// Hands the caller the failure, or no failure (an Error no step failed
// into holds FMP_ERR_NONE and "").
int report(int result, const Error &error, fmp_error *out) {
    // Callers may pass no error struct. The copy relies on both text arrays having the same size.
    if (out) {
        out->code = error.code;
        std::memcpy(out->text, error.text, sizeof out->text);
    }
    return result;
}

// The form a save asks for: each choice, or the map's own.
int form_of(const fmp_map &map, const fmp_save_options *options, fmp::save::Form &form,
            Error &error) {
    // Starts from the map's own type and byte order, so null options, or a field of -1, leave that
    // choice as it was.
    form = {map.header.type, map.header.lsb};
    if (!options) return 0;
    if (options->map_type != -1) {
        if (options->map_type < 0 || options->map_type > 3)
            return error.fail(FMP_ERR_READ, "map type %d asked for; the format has 0 to 3",
                              options->map_type);
        form.map_type = options->map_type;
    }
    if (options->little_endian != -1) {
        if (options->little_endian != 0 && options->little_endian != 1)
            return error.fail(FMP_ERR_READ, "byte order %d asked for; 0 (big-endian) or 1",
                              options->little_endian);
        form.lsb = options->little_endian == 1;
    }
    return 0;
}

// The saved bytes of `map`, which must open as a map again.
int saved_bytes(const fmp_map *map, const fmp_save_options *options, std::vector<uint8_t> &out,
                Error &error) {
    // Checked before anything else because the next steps dereference the handle.
    if (!map) return error.fail(FMP_ERR_READ, "no map to save (a null handle)");
    fmp::save::Form form;
    if (form_of(*map, options, form, error) != 0) return -1;
    if (fmp::save::serialize(*map, form, out, error) != 0) return -1;
    fmp_error check;
    // Opening the result catches a save the reader would refuse, before the caller or the disk
    // gets it. Only the opening is tested; the contents are not compared with `map`.
    fmp_map *again = fmp_open_memory(out.data(), out.size(), &check);
    if (!again) {
        out.clear();
        // A lack of memory keeps its own code, as it says nothing about the bytes; every other
        // cause is reported as a read failure.
        return error.fail(check.code == FMP_ERR_OUTOFMEM ? FMP_ERR_OUTOFMEM : FMP_ERR_READ,
                          "the saved map would not open again: %s", check.text);
    }
    fmp_close(again);
    return 0;
}

}  // namespace

int fmp_save_memory(const fmp_map *map, const fmp_save_options *options, void **data, size_t *size,
                    fmp_error *out) {
    Error error;
    // Cleared before any step can fail, so the caller finds null and 0 after every failure.
    if (data) *data = nullptr;
    if (size) *size = 0;
    if (!data || !size)
        return report(error.fail(FMP_ERR_READ, "no place for the bytes"), error, out);
    try {
        std::vector<uint8_t> bytes;
        if (saved_bytes(map, options, bytes, error) != 0) return report(-1, error, out);
        // malloc(0) may return null, so at least one byte is requested and null can only mean that
        // memory ran out.
        void *copy = std::malloc(bytes.empty() ? 1 : bytes.size());
        if (!copy)
            return report(error.fail(FMP_ERR_OUTOFMEM, "%zu bytes", bytes.size()), error, out);
        std::memcpy(copy, bytes.data(), bytes.size());
        *data = copy;
        *size = bytes.size();
        return report(0, error, out);
    } catch (const std::bad_alloc &) {
        // The vectors may throw, and the exception is turned into an error code here instead of
        // reaching the caller.
        return report(error.fail(FMP_ERR_OUTOFMEM, nullptr), error, out);
    }
}

// The bytes are built and checked in memory first, so a map that cannot be saved fails before
// write_whole is given the path.
int fmp_save_file(const fmp_map *map, const char *path, const fmp_save_options *options,
                  fmp_error *out) {
    Error error;
    if (!path) return report(error.fail(FMP_ERR_WRITE, "no file named (a null path)"), error, out);
    try {
        std::vector<uint8_t> bytes;
        if (saved_bytes(map, options, bytes, error) != 0) return report(-1, error, out);
        return report(fmp::file::write_whole(path, bytes, error), error, out);
    } catch (const std::bad_alloc &) {
        return report(error.fail(FMP_ERR_OUTOFMEM, nullptr), error, out);
    }
}

// Pairs with the malloc in fmp_save_memory; a null pointer does nothing.
void fmp_free(void *data) {
    std::free(data);
}
