// maptool info: what a map file holds, chunk by chunk, and whether it loads.
#include <iostream>
#include <optional>

#include "commands.h"
#include "headless.h"
#include "survey.h"
#include "json.h"
#include "loaded.h"
#include "mapfile.h"
#include "table.h"

namespace maptool {

namespace {

using fmp::survey::Container;
using fmp::survey::Header;
using ChunkEntry = fmp::survey::Chunk;

// What the module made of the map, when it loads.
struct Contents {
    // The numbers of the layers present, which need not be consecutive.
    std::vector<int> layers;
    int blocks = 0, graphics = 0, animations = 0;
    std::string novc;
};

// All that the two printers need, held by value, so that neither the module nor Allegro is needed
// once gather has returned. Two rules tie the fields together: no_header matters only while header
// is empty, and contents is set exactly when load.ok is true.
struct Report {
    std::string path;
    MapFile file;
    Container container;
    std::optional<Header> header;
    std::string no_header;  // why there is no header
    int depth = 32;
    LoadResult load;
    std::optional<Contents> contents;
};

// Copies the module's globals in the order of Contents' members. Call it only after a load that
// succeeded and while the Headless object still lives, as its destructor frees the map.
Contents loaded_contents() {
    return {present_layers(), mapnumblockstr, mapnumblockgfx, animation_count(), mapnovctext};
}

// Looks at the file twice, independently: the survey walks the raw bytes, then the module loads
// the map by its path. That is why a map the module refuses can still be described chunk by chunk.
Report gather(const std::string &path, int depth) {
    Headless allegro;
    // Must come before load_map, since it frees whatever map is loaded and makes the screen of the
    // depth asked for.
    allegro.use_depth(depth);
    Report r;
    r.path = path;
    r.file = read_map_file(path);
    r.container = fmp::survey::walk(r.file.bytes);
    r.header = fmp::survey::header(r.file.bytes, r.container, &r.no_header);
    r.depth = depth;
    r.load = load_map(path);
    // Left empty after a failed load, when the module's globals describe no map.
    if (r.load.ok) r.contents = loaded_contents();
    return r;
}

// ---- Text -------------------------------------------------------------

std::string pair(int a, int b, const char *unit) {
    // The unit brings its own leading space: 16, 8 and " pixels" give "16 x 8 pixels".
    return std::to_string(a) + " x " + std::to_string(b) + unit;
}

// The form length is shown only for an FMP container. Problems and notes follow in either case,
// one to a line, so a file that is something else still gets its explanation.
void print_container(std::ostream &out, const Report &r) {
    out << "file: " << r.path << "\n  " << r.file.bytes.size() << " bytes"
        << (r.file.packed ? " after unpacking (an Allegro packed file)" : "") << "\n";
    out << "container: ";
    if (r.container.is_fmp)
        out << "\"FORM\", form length " << r.container.form_length << ", \"FMAP\"\n";
    else
        out << "not an FMP container\n";
    for (const std::string &p : r.container.problems) out << "  problem: " << p << "\n";
    for (const std::string &n : r.container.notes) out << "  note: " << n << "\n";
}

void print_chunks(std::ostream &out, const Report &r) {
    out << "chunks: " << r.container.chunks.size() << "\n";
    // The count above is printed even when it is 0; only the table is skipped, which would be a
    // lone heading row.
    if (r.container.chunks.empty()) return;
    Table table({Align::kLeft, Align::kRight, Align::kRight, Align::kLeft});
    table.add_row({"tag", "offset", "length", ""});
    // Tags are raw bytes from the file and go through printable before they reach the terminal.
    // The last column has no heading and stays blank unless the chunk was cut short.
    for (const ChunkEntry &c : r.container.chunks)
        table.add_row({printable(c.tag), std::to_string(c.offset), std::to_string(c.length),
                       c.whole ? "" : "cut short"});
    table.print(out, 2);
}

void print_header(std::ostream &out, const Report &r) {
    // Without a header there are no fields to show, so the survey's reason takes the place of the
    // table.
    if (!r.header) {
        out << "header: none: " << r.no_header << "\n";
        return;
    }
    const Header &h = *r.header;
    out << "header: \"" << h.tag << "\", " << h.size << " bytes\n";
    // The word is the survey's reading of the flag; the flag's own number is printed beside it, so
    // an unusual value stays visible.
    const std::string order = h.little_endian() ? "little-endian" : "big-endian";
    Table t({Align::kLeft, Align::kLeft});
    t.add_row({"version", std::to_string(h.version)});
    t.add_row({"byte order", order + " (flag " + std::to_string(h.byte_order_flag) + ")"});
    t.add_row({"map type", std::to_string(h.map_type)});
    t.add_row({"size", pair(h.width, h.height, " blocks")});
    t.add_row({"block size", pair(h.block_width, h.block_height, " pixels")});
    t.add_row({"depth", std::to_string(h.depth) + " bits"});
    t.add_row({"record size", std::to_string(h.record_size) + " bytes"});
    t.add_row({"block records", std::to_string(h.blocks)});
    t.add_row({"graphics", std::to_string(h.graphics)});
    // Gaps that the file lacks still have values, those of the block size: a map of 32 x 32 blocks
    // then shows "32 x 32 pixels (not in the file: the block size)".
    const char *from_size = h.gaps_in_file ? "" : " (not in the file: the block size)";
    t.add_row({"gaps", pair(h.gap_x, h.gap_y, " pixels") + from_size});
    t.add_row({"staggers", pair(h.stagger_x, h.stagger_y, " pixels") +
                               (h.gaps_in_file ? "" : " (not in the file)")});
    t.add_row({"click mask",
               std::to_string(h.click_mask) + (h.click_mask_in_file ? "" : " (not in the file)")});
    t.print(out, 2);
    // Comes after the table because a header with a problem is still decoded and shown.
    if (!h.problem.empty()) out << "  problem: " << h.problem << "\n";
}

// How many layers the map has, and their numbers: "2 (0, 3)".
std::string layer_count(const std::vector<int> &layers) {
    // An empty list gives plain "0", without the "none" that layer_list would put in brackets.
    const std::string count = std::to_string(layers.size());
    return layers.empty() ? count : count + " (" + layer_list(layers) + ")";
}

// The heading names the depth because the load was tried at that one only. Below it stand either
// the error or the counts, never both.
void print_load(std::ostream &out, const Report &r) {
    out << "load at " << r.depth << " bits: " << (r.load.ok ? "ok" : "fails") << "\n";
    Table t({Align::kLeft, Align::kLeft});
    if (!r.load.ok) {
        t.add_row({"error", error_name(r.load.code) + " (" + std::to_string(r.load.code) + ")"});
        t.add_row({"text", r.load.text});
    } else {
        // Holds a value here, because gather fills contents whenever the load succeeds.
        const Contents &c = *r.contents;
        t.add_row({"layers", layer_count(c.layers)});
        t.add_row({"blocks", std::to_string(c.blocks)});
        t.add_row({"graphics", std::to_string(c.graphics)});
        t.add_row({"animations", std::to_string(c.animations)});
        t.add_row({"novc", c.novc.empty() ? "none" : "\"" + printable(c.novc) + "\""});
    }
    t.print(out, 2);
}

void print_text(std::ostream &out, const Report &r) {
    print_container(out, r);
    print_chunks(out, r);
    print_header(out, r);
    print_load(out, r);
}

// ---- JSON -------------------------------------------------------------

Json json_container(const Report &r) {
    Json container;
    container["fmp"] = r.container.is_fmp;
    container["form_length"] = r.container.is_fmp ? Json(r.container.form_length) : Json();
    container["problems"] = r.container.problems;
    container["notes"] = r.container.notes;
    return container;
}

Json json_chunks(const Report &r) {
    // Started as an array so that a file without chunks gives [] and not null.
    Json chunks = Json::array();
    // The tag goes in as raw bytes, not through printable: print_json makes every string UTF-8 at
    // the end.
    for (const ChunkEntry &c : r.container.chunks)
        chunks.push_back(
            {{"tag", c.tag}, {"offset", c.offset}, {"length", c.length}, {"whole", c.whole}});
    return chunks;
}

// The fields come out in the order written here, as Json keeps insertion order. Values the file
// lacks are still given, so a reader has to look at gaps_in_file and click_mask_in_file to tell
// them from stored ones.
Json json_header(const Header &h) {
    return {
        {"size", h.size},
        {"version", h.version},
        {"byte_order", h.little_endian() ? "little-endian" : "big-endian"},
        {"byte_order_flag", h.byte_order_flag},
        {"map_type", h.map_type},
        {"width", h.width},
        {"height", h.height},
        {"block_width", h.block_width},
        {"block_height", h.block_height},
        {"depth", h.depth},
        {"record_size", h.record_size},
        {"blocks", h.blocks},
        {"graphics", h.graphics},
        {"gaps_in_file", h.gaps_in_file},
        {"gap_x", h.gap_x},
        {"gap_y", h.gap_y},
        {"stagger_x", h.stagger_x},
        {"stagger_y", h.stagger_y},
        {"click_mask_in_file", h.click_mask_in_file},
        {"click_mask", h.click_mask},
        {"problem", h.problem.empty() ? Json() : Json(h.problem)},
    };
}

// Gives the module's text as it stands, possibly empty; the fallback sentence of describe_failure
// goes only to the error stream.
Json json_load(const Report &r) {
    return {{"depth", r.depth},
            {"ok", r.load.ok},
            {"error", r.load.code},
            {"error_name", error_name(r.load.code)},
            {"message", r.load.text}};
}

Json json_contents(const Contents &c) {
    return {{"layers", c.layers},
            {"blocks", c.blocks},
            {"graphics", c.graphics},
            {"animations", c.animations},
            {"novc", c.novc}};
}

// "header" and "map" are present in every document, null when there is nothing to tell, whereas
// "header_missing" appears only beside a null header.
Json json_report(const Report &r) {
    Json doc;
    doc["file"] = r.path;
    doc["bytes"] = r.file.bytes.size();
    doc["packed"] = r.file.packed;
    doc["container"] = json_container(r);
    doc["chunks"] = json_chunks(r);
    doc["header"] = r.header ? json_header(*r.header) : Json();
    if (!r.header) doc["header_missing"] = r.no_header;
    doc["load"] = json_load(r);
    doc["map"] = r.contents ? json_contents(*r.contents) : Json();
    return doc;
}

// Maps is a list although one map is allowed, so that run_info can answer a wrong count in its own
// words.
struct InfoArgs {
    std::vector<std::string> maps;
    bool json = false;
    int depth = 32;
};

void add_info_args(CLI::App &app, InfoArgs &args) {
    app.add_option("MAP", args.maps);
    add_flag(app, "--json", args.json, "one JSON document instead of text");
    add_depth(app, args.depth);
}

int run_info(const InfoArgs &args) {
    if (args.maps.size() != 1) throw UsageError("info takes exactly one map");
    // Everything is gathered before the first byte is printed, so an exception on the way leaves
    // no half report on standard output.
    const Report report = gather(args.maps[0], args.depth);
    if (args.json)
        print_json(std::cout, json_report(report));
    else
        print_text(std::cout, report);
    // Pushes the report out before the error line, so that the two keep their order when both
    // streams go to one place.
    std::cout.flush();
    // The status follows the load alone: problems found in the container or header are printed but
    // do not change it.
    if (report.load.ok) return 0;
    std::cerr << "maptool info: " << report.path << ": " << describe_failure(report.load) << "\n";
    return 1;
}

}  // namespace

const Command kInfoCommand = {
    "info",
    "what a map file holds, chunk by chunk, and whether it loads",
    "maptool info MAP [--json] [--depth D]",
    "Reports the container (its form length and every chunk with its tag, offset\n"
    "and length; a container that is cut short or malformed is described, not\n"
    "trusted), the header's fields, and whether the map loads.  The header is the\n"
    "last \"MPHD\" chunk: the loader decodes each one over the one before, and a\n"
    "note says so when there are several.  A map that loads is described by its\n"
    "layers (how many, then their numbers: \"2 (0, 3)\"; in JSON the numbers), its\n"
    "block, graphic and animation counts and its \"NOVC\" text; one that does not\n"
    "by its error code, the code's name and the loader's sentence about it.\n",
    "Exit status: 0 when the map loads, 1 when it does not (the report is printed\n"
    "all the same) or the file cannot be read, 2 for a usage error.\n",
    declared(add_info_args, run_info),
};

}  // namespace maptool
