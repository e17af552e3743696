// The C interface: each call runs its work inside one catch that turns
// the bridge's Error (and memory running out) into an fmp_tiled_error.
#include "fmp_tiled.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "error.h"
#include "export.h"
#include "import.h"
#include "pending_files.h"

namespace {

using fmp::tiled::Error;

// A null `error` means the caller wants no details, so nothing is written. Longer text is cut to
// leave room for the terminating zero, which keeps the buffer a proper C string.
void set_error(fmp_tiled_error *error, int code, const std::string &text) {
    if (!error) return;
    error->code = code;
    const std::size_t length = std::min(text.size(), sizeof error->text - 1);
    std::memcpy(error->text, text.data(), length);
    error->text[length] = '\0';
}

// Runs `work`: 0, or -1 with its failure in *error.
template <class Work>
int guarded(fmp_tiled_error *error, Work &&work) {
    // Clears the caller's struct first, so one reused after an earlier failure doesn't still show
    // that failure when this call succeeds.
    set_error(error, FMP_TILED_ERR_NONE, "");
    try {
        work();
        return 0;
    } catch (const Error &e) {
        set_error(error, e.code(), e.what());
    } catch (const std::bad_alloc &) {
        // std::bad_alloc is itself a std::exception, so its catch has to stand before the general
        // one; otherwise memory running out would be reported as bad content.
        set_error(error, FMP_TILED_ERR_OUTOFMEM, "memory ran out");
    } catch (const std::exception &e) {
        set_error(error, FMP_TILED_ERR_CONTENT, e.what());
    }
    return -1;
}

// Throws rather than returning a code, so it belongs inside the work given to guarded(), which
// turns the throw into -1 and a message such as "the map is NULL".
void require(bool given, const char *what) {
    if (!given) throw Error(FMP_TILED_ERR_USAGE, std::string(what) + " is NULL");
}

// `member` picks which callback of the report is called, warning or summary. A null report or an
// unset callback drops the text. The pointer handed over belongs to a string of this library, so a
// callback that needs the text later must copy it.
void give(const fmp_tiled_report *report, void (*fmp_tiled_report::*member)(void *, const char *),
          const std::string &text) {
    if (report && report->*member) (report->*member)(report->context, text.c_str());
}

// The import's choices from its flags; an Error of FMP_TILED_ERR_USAGE for
// a flag this library does not know, so that a caller built for a later one is not
// silently given something else.
fmp::tiled::ReadOptions read_options(unsigned flags) {
    constexpr unsigned kKnown = FMP_TILED_KEEP_HIDDEN | FMP_TILED_EXACT;
    // Clearing the known bits leaves only the unknown ones, so a single unknown bit refuses the
    // whole set, even beside valid flags.
    if (flags & ~kKnown)
        throw Error(FMP_TILED_ERR_USAGE, "the import flags " + std::to_string(flags) +
                                             " hold one that this library does not know");
    return {.keep_hidden = (flags & FMP_TILED_KEEP_HIDDEN) != 0,
            .exact = (flags & FMP_TILED_EXACT) != 0};
}

// The Tiled map at `tiled_path` as an FMP map, handed to `use`, which
// returns the summary; its warnings are given to `report` after the work,
// on success and failure alike.  `output_given`: whether the caller's
// place for the result, `output`, is there.
template <class Use>
int import_with(const char *tiled_path, unsigned flags, bool output_given, const char *output,
                const fmp_tiled_report *report, fmp_tiled_error *error, Use &&use) {
    // Declared outside the guarded work, so the warnings gathered before a failure are still there
    // to be reported once the exception has been caught.
    fmp::tiled::Warnings warnings;
    std::string summary;
    const int result = guarded(error, [&] {
        // The arguments are checked before the map is read, so a missing output place costs no
        // import work.
        require(tiled_path, "the Tiled map's path");
        require(output_given, output);
        const fmp::tiled::ReadOptions options = read_options(flags);
        try {
            summary = use(fmp::tiled::import_map(tiled_path, options, warnings));
        } catch (const Error &e) {
            // A map refused as a whole is refused alone.
            if (e.refuses_the_map()) warnings.clear();
            // Rethrown unchanged, so guarded() still records the code and the text; this inner
            // catch only decides whether the warnings are kept.
            throw;
        }
    });
    for (const std::string &w : warnings.all()) give(report, &fmp_tiled_report::warning, w);
    if (result == 0) give(report, &fmp_tiled_report::summary, summary);
    return result;
}

}  // namespace

extern "C" {

// The number returned is what fmp_tiled_export takes as its `encoding`, which casts it back to the
// same enum. A null name and an unknown one both give -1, which that function refuses.
int fmp_tiled_encoding_named(const char *name) {
    if (!name) return -1;
    const auto encoding = fmp::tiled::layer_encoding_named(name);
    return encoding ? int(*encoding) : -1;
}

// Lets a caller test the name before doing any work; fmp_tiled_export makes the same check itself.
int fmp_tiled_check_tmx_path(const char *tmx_path, fmp_tiled_error *error) {
    return guarded(error, [&] {
        require(tmx_path, "the TMX file's path");
        fmp::tiled::check_tmx_name(tmx_path);
    });
}

int fmp_tiled_export(const fmp_map *map, const char *tmx_path, int encoding,
                     const fmp_tiled_report *report, fmp_tiled_error *error) {
    std::string summary;
    const int result = guarded(error, [&] {
        require(tmx_path, "the TMX file's path");
        fmp::tiled::check_tmx_name(tmx_path);
        require(map, "the map");
        // Must come before the cast to LayerEncoding below. The test relies on the FMP_TILED_
        // encoding constants running without gaps from CSV to ZSTD, in the enum's own numbering.
        if (encoding < FMP_TILED_CSV || encoding > FMP_TILED_ZSTD)
            throw Error(FMP_TILED_ERR_USAGE, "the layer encoding " + std::to_string(encoding) +
                                                 " is none of csv, "
                                                 "base64, zlib, gzip, zstd");
        // Warnings reach the report while the export runs, unlike the import's, which are held
        // back until its end. Those given before a failure therefore stand, and only the summary
        // depends on success.
        summary = fmp::tiled::export_map(
            *map, tmx_path, fmp::tiled::LayerEncoding(encoding),
            [&](const std::string &w) { give(report, &fmp_tiled_report::warning, w); });
    });
    if (result == 0) give(report, &fmp_tiled_report::summary, summary);
    return result;
}

int fmp_tiled_import_file(const char *tiled_path, const char *fmp_path,
                          const fmp_tiled_report *report, fmp_tiled_error *error) {
    // Flags of 0 ask for neither keeping hidden layers nor exactness.
    return fmp_tiled_import_file_with(tiled_path, fmp_path, 0, report, error);
}

int fmp_tiled_import_file_with(const char *tiled_path, const char *fmp_path, unsigned flags,
                               const fmp_tiled_report *report, fmp_tiled_error *error) {
    return import_with(
        tiled_path, flags, fmp_path, "the FMP map's path", report, error, [&](const fmp::Map &map) {
            fmp::tiled::PendingFiles files;
            // The bytes go to the path that add() returns, and commit() is reached only once they
            // are written in full. A failed build or write throws past it.
            if (!fmp::write_file(files.add(fmp_path), map.build()))
                throw Error(FMP_TILED_ERR_WRITE, std::string(fmp_path) + ": cannot be written");
            files.commit();
            return fmp::tiled::import_summary(fmp_path, map);
        });
}

int fmp_tiled_import_memory(const char *tiled_path, void **data, size_t *size,
                            const fmp_tiled_report *report, fmp_tiled_error *error) {
    return fmp_tiled_import_memory_with(tiled_path, 0, data, size, report, error);
}

int fmp_tiled_import_memory_with(const char *tiled_path, unsigned flags, void **data, size_t *size,
                                 const fmp_tiled_report *report, fmp_tiled_error *error) {
    // Cleared before any check, so a call refused for its arguments leaves a null pointer and a
    // size of 0, which fmp_tiled_free takes without harm.
    if (data) *data = nullptr;
    if (size) *size = 0;
    return import_with(tiled_path, flags, data && size, "the place for the bytes", report, error,
                       [&](const fmp::Map &map) {
                           const fmp::Bytes bytes = map.build();
                           // malloc(0) may return null, which the next line would take for memory
                           // running out, so an empty result still asks for one byte.
                           void *copy = std::malloc(bytes.empty() ? 1 : bytes.size());
                           if (!copy) throw std::bad_alloc();
                           std::memcpy(copy, bytes.data(), bytes.size());
                           *data = copy;
                           *size = bytes.size();
                           return fmp::tiled::import_summary(tiled_path, map);
                       });
}

// Counterpart of the malloc in fmp_tiled_import_memory_with. Callers should release the bytes here
// and not with their own free, which may belong to another C runtime.
void fmp_tiled_free(void *data) {
    std::free(data);
}

}  // extern "C"
