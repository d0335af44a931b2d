/*
 * Checks the parts of a TrueType file that stb_truetype will read, since that library does not
 * test offsets against the file's length. CheckFontFile runs once per file: it tests the
 * directory, the required tables and the character map, rewrites the map's search fields, and
 * fills the layout. CheckGlyph then tests one outline at a time and relies on a layout made from
 * the same bytes. A fault in a required table refuses the file, while a fault in the kerning
 * tables only leaves their usable flags unset.
 */
#include "engine/ui/FontFileCheck.h"

#include <algorithm>
#include <cstring>

namespace eng {
namespace {

// A window on the file; every read is checked against the window's end.
struct Span {
    const unsigned char* data = nullptr;
    size_t size = 0;

    // Compares by subtraction so that a huge offset plus length cannot wrap round. With size 100
    // and offset 90, a length of 10 fits and 11 does not.
    bool Has(size_t offset, size_t length) const { return offset <= size && length <= size - offset; }
    // The readers do not test the range themselves; a matching Has must come first. Values are
    // big-endian.
    uint16_t U16(size_t at) const { return static_cast<uint16_t>((data[at] << 8) | data[at + 1]); }
    int16_t S16(size_t at) const { return static_cast<int16_t>(U16(at)); }
    uint32_t U32(size_t at) const {
        return (static_cast<uint32_t>(U16(at)) << 16) | static_cast<uint32_t>(U16(at + 2));
    }
    // An offset past the end gives an empty window, so the next Has for even one byte fails.
    Span From(size_t offset) const { return offset <= size ? Span{data + offset, size - offset} : Span{}; }
};

struct Table {
    size_t offset = 0, length = 0;
    bool found = false;
};

// The first directory entry with `tag`, as the rasteriser looks it up.
Table FindTable(Span file, const char* tag) {
    const uint16_t count = file.U16(4);
    for (size_t i = 0; i < count; ++i) {
        const size_t record = 12 + 16 * i;
        if (std::memcmp(file.data + record, tag, 4) == 0)
            return {file.U32(record + 8), file.U32(record + 12), true};
    }
    return {};
}

// The highest coverage index a coverage table can give, or -1 when it gives none (or is of a
// format the rasteriser does not read).
long MaxCoverageIndex(Span coverage, bool& ok) {
    // Two results: ok says whether the table fits in its window, and -1 with ok set means that it
    // fits but covers nothing.
    ok = false;
    if (!coverage.Has(0, 4)) return -1;
    const uint16_t count = coverage.U16(2);
    switch (coverage.U16(0)) {
        case 1:
            if (!coverage.Has(4, size_t{2} * count)) return -1;
            ok = true;
            return static_cast<long>(count) - 1;
        case 2: {
            if (!coverage.Has(4, size_t{6} * count)) return -1;
            ok = true;
            long highest = -1;
            for (size_t r = 0; r < count; ++r) {
                const size_t at = 4 + 6 * r;
                const uint16_t start = coverage.U16(at), end = coverage.U16(at + 2);
                // A range of glyphs 10 to 14 whose first index is 5 reaches 5 + 14 - 10 = 9. A
                // range that ends before it starts covers nothing.
                if (end >= start)
                    highest = std::max(highest, static_cast<long>(coverage.U16(at + 4)) + end - start);
            }
            return highest;
        }
        default:
            ok = true;
            return -1;
    }
}

bool ClassDefFits(Span def) {
    if (!def.Has(0, 2)) return false;
    switch (def.U16(0)) {
        case 1:
            // Has runs first in each of these tests, so the count is read only once it is known to
            // be there.
            return def.Has(0, 6) && def.Has(6, size_t{2} * def.U16(4));
        case 2:
            return def.Has(0, 4) && def.Has(4, size_t{6} * def.U16(2));
        default:
            return true;  // read as "no class", nothing further
    }
}

// One pair-adjustment subtable, read the way the rasteriser's kerning lookup reads it: the
// coverage table and the pair set offsets before it compares the index with the set count.
bool PairSubtableFits(Span table) {
    if (!table.Has(0, 8)) return false;
    bool ok = false;
    const long maxIndex = MaxCoverageIndex(table.From(table.U16(2)), ok);
    if (!ok) return false;
    // With nothing covered, or with value formats other than 4 and 0, the tables behind this
    // header are not examined.
    if (maxIndex < 0 || table.U16(4) != 4 || table.U16(6) != 0) return true;
    if (table.U16(0) == 1) {
        if (!table.Has(0, 10)) return false;
        const uint16_t sets = table.U16(8);
        // One two-byte offset for each coverage index: a highest index of 9 needs 20 bytes after
        // the first 10.
        if (!table.Has(10, 2 * static_cast<size_t>(maxIndex + 1))) return false;
        for (long i = 0; i <= maxIndex; ++i) {
            const Span set = table.From(table.U16(10 + 2 * static_cast<size_t>(i)));
            if (!set.Has(0, 2)) return false;
            // Indexes past the set count still need a readable count, but only real sets need
            // their four-byte pair records.
            if (i < sets && !set.Has(2, size_t{4} * set.U16(0))) return false;
        }
    } else if (table.U16(0) == 2) {
        if (!table.Has(0, 16)) return false;
        if (!ClassDefFits(table.From(table.U16(8))) || !ClassDefFits(table.From(table.U16(10)))) return false;
        // Two bytes for each pair of classes, so 3 by 4 classes take 24. Starting from size_t
        // keeps the product out of int, which two large counts would overflow.
        if (!table.Has(16, size_t{2} * table.U16(12) * table.U16(14))) return false;
    }
    return true;
}

bool GposFits(Span gpos) {
    if (!gpos.Has(0, 10)) return false;
    if (gpos.U16(0) != 1 || gpos.U16(2) != 0) return true;  // a version the rasteriser skips
    const Span lookups = gpos.From(gpos.U16(8));
    if (!lookups.Has(0, 2) || !lookups.Has(2, size_t{2} * lookups.U16(0))) return false;
    for (size_t i = 0; i < lookups.U16(0); ++i) {
        const Span lookup = lookups.From(lookups.U16(2 + 2 * i));
        if (!lookup.Has(0, 6)) return false;
        const uint16_t subtables = lookup.U16(4);
        // Only lookups of type 2 hold the pair adjustments tested below; others pass once their
        // header fits.
        if (lookup.U16(0) != 2) continue;
        if (!lookup.Has(6, size_t{2} * subtables)) return false;
        for (size_t s = 0; s < subtables; ++s)
            if (!PairSubtableFits(lookup.From(lookup.U16(6 + 2 * s)))) return false;
    }
    return true;
}

bool KernFits(Span kern) {
    // Six bytes per pair after an 18-byte header, so 100 pairs need 618 bytes.
    return kern.Has(0, 18) && kern.Has(18, size_t{6} * kern.U16(10));
}

// The character map subtable the rasteriser settles on: the last Unicode one in the list.
std::string CheckCharacterMap(std::vector<unsigned char>& bytes, Table cmapTable) {
    const Span cmap{bytes.data() + cmapTable.offset, cmapTable.length};
    if (!cmap.Has(0, 4) || !cmap.Has(4, size_t{8} * cmap.U16(2))) return "character map directory cut short";
    size_t chosen = 0;
    for (size_t i = 0; i < cmap.U16(2); ++i) {
        const size_t record = 4 + 8 * i;
        const uint16_t platform = cmap.U16(record), encoding = cmap.U16(record + 2);
        // No break here: a later match replaces an earlier one, and the subtable tested must be
        // the one used later.
        if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10)))
            chosen = cmap.U32(record + 4);
    }
    if (chosen == 0) return "no Unicode character map";
    const Span sub = cmap.From(chosen);
    if (!sub.Has(0, 4)) return "character map outside its table";
    switch (sub.U16(0)) {
        case 0:
            return sub.Has(0, std::max<size_t>(6, sub.U16(2))) ? "" : "character map cut short";
        case 6:
            return sub.Has(0, 10) && sub.Has(10, size_t{2} * sub.U16(8)) ? "" : "character map cut short";
        case 12:
        case 13:
            return sub.Has(0, 16) && sub.Has(16, size_t{12} * sub.U32(12)) ? "" : "character map cut short";
        case 4:
            break;
        default:
            return "character map of format " + std::to_string(sub.U16(0)) + " is not read";
    }
    if (!sub.Has(0, 14)) return "character map cut short";
    const size_t segments = sub.U16(6) / 2;
    // Four arrays of two bytes per segment, plus 16 bytes of header and padding. The file stores
    // twice the segment count, hence the halving above.
    if (segments == 0 || !sub.Has(0, 16 + 8 * segments)) return "character map cut short";
    for (size_t s = 0; s < segments; ++s) {
        const uint16_t end = sub.U16(14 + 2 * s), start = sub.U16(16 + 2 * segments + 2 * s);
        const size_t rangeAt = 16 + 6 * segments + 2 * s;
        const uint16_t rangeOffset = sub.U16(rangeAt);
        // The offset counts from its own field. With 2 segments, the second one's field is at 30;
        // an offset of 4 and characters 0x41 to 0x43 need the 6 bytes from 34 to 39.
        if (rangeOffset != 0 && start <= end &&
            !sub.Has(rangeAt + rangeOffset, 2 * (size_t{end} - start + 1)))
            return "character map points past its table";
    }
    // The binary search steps by these fields; put back the values the segment count gives.
    size_t range = 1;
    uint16_t selector = 0;
    while (range * 2 <= segments) range *= 2, ++selector;
    // A position in the whole file, as the values are written back into the caller's buffer.
    const size_t fields = cmapTable.offset + chosen + 8;
    const auto put = [&](size_t at, size_t value) {
        bytes[fields + at] = static_cast<unsigned char>(value >> 8);
        bytes[fields + at + 1] = static_cast<unsigned char>(value & 0xFF);
    };
    // For 39 segments the largest power of two is 32, so the fields become 64, 5 and 14. Wrong
    // values could send the search outside the segment arrays.
    put(0, 2 * range);
    put(2, selector);
    put(4, 2 * (segments - range));
    return "";
}

// A glyph of n outlines: its contour ends rise, and its flags and deltas lie within it.
bool CheckSimpleGlyph(const Span& g, size_t n, int& points) {
    if (!g.Has(10, 2 * n + 2)) return false;
    // Each contour must end after the one before it, so the last end plus one is the point count.
    for (size_t c = 1; c < n; ++c)
        if (g.U16(10 + 2 * c) <= g.U16(8 + 2 * c)) return false;
    const size_t count = size_t{g.U16(8 + 2 * n)} + 1;
    // The total runs across all parts of a compound glyph, so the limit holds for the whole
    // drawing and not for each part.
    points += static_cast<int>(count);
    if (points > FontFileLimits::MAX_GLYPH_POINTS) return false;
    size_t p = 12 + 2 * n + g.U16(10 + 2 * n);
    // Flags first (a flag may repeat), then the x and the y deltas whose sizes they give.
    std::vector<unsigned char> flags(count);
    unsigned char flag = 0, repeat = 0;
    for (size_t i = 0; i < count; ++i) {
        if (repeat == 0) {
            if (!g.Has(p, 1)) return false;
            flag = g.data[p++];
            if (flag & 8) {
                if (!g.Has(p, 1)) return false;
                repeat = g.data[p++];
            }
        } else {
            --repeat;
        }
        flags[i] = flag;
    }
    for (const unsigned char shortBit : {2, 4}) {
        const unsigned char sameBit = static_cast<unsigned char>(shortBit << 3);
        // A short delta takes 1 byte, one marked as unchanged takes none and any other takes 2.
        // Four points with two short, one unchanged and one full delta take 4 bytes on that axis.
        // Only the sizes are added up; no delta is read.
        for (const unsigned char f : flags) p += (f & shortBit) ? 1 : (f & sameBit) ? 0 : 2;
    }
    if (p > g.size) return false;
    // A last contour of one off-curve point makes the rasteriser look one point further.
    const size_t lastStart = n == 1 ? 0 : size_t{g.U16(8 + 2 * (n - 1))} + 1;
    return !(lastStart == count - 1 && !(flags.back() & 1));
}

// Declared ahead because compound glyphs and this function call each other.
bool CheckGlyphAt(Span file, const FontFileLayout& layout, int glyph, int depth, int& points, int& parts);

// A glyph made of other glyphs, each placed by an offset and checked in turn.
bool CheckCompoundGlyph(Span file, const FontFileLayout& layout, const Span& g, int depth, int& points,
                        int& parts) {
    // Stops a glyph that contains itself, directly or through others. The shared parts count below
    // limits wide nesting that stays shallow.
    if (depth >= FontFileLimits::MAX_COMPONENT_DEPTH) return false;
    size_t p = 10;
    for (bool more = true; more;) {
        if (!g.Has(p, 4)) return false;
        const uint16_t flags = g.U16(p), part = g.U16(p + 2);
        p += 4;
        if (!(flags & 2)) return false;  // parts placed by matching points are not read
        p += (flags & 1) ? 4 : 2;
        // The record's length depends on its flags: flags of 43 (1, 2, 8 and 32) mean 4 bytes of
        // head, 4 of offsets and 2 of scale, with another part following.
        p += (flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0;
        if (p > g.size) return false;
        if (++parts > FontFileLimits::MAX_COMPONENTS) return false;
        if (!CheckGlyphAt(file, layout, part, depth + 1, points, parts)) return false;
        more = (flags & 32) != 0;
    }
    return true;
}

bool CheckGlyphAt(Span file, const FontFileLayout& layout, int glyph, int depth, int& points, int& parts) {
    if (glyph < 0 || glyph >= layout.numGlyphs) return true;  // the rasteriser draws nothing for it
    const Span loca = file.From(layout.loca);
    const auto at = static_cast<size_t>(glyph);
    // The short form stores half the offset, so 50 means byte 100. The entry after the glyph's own
    // marks its end; CheckFontFile has made sure that the last glyph has one too.
    const size_t start = layout.longLoca ? loca.U32(4 * at) : size_t{loca.U16(2 * at)} * 2;
    const size_t end = layout.longLoca ? loca.U32(4 * at + 4) : size_t{loca.U16(2 * at + 2)} * 2;
    if (start == end) return true;  // no outline
    if (end < start || end > layout.glyfLength) return false;
    const Span g{file.data + layout.glyf + start, end - start};
    if (!g.Has(0, 10)) return false;
    const int contours = g.S16(0);
    if (contours > 0) return CheckSimpleGlyph(g, static_cast<size_t>(contours), points);
    if (contours == 0) return true;
    // A negative contour count marks a compound glyph.
    return CheckCompoundGlyph(file, layout, g, depth, points, parts);
}

}  // namespace

std::string CheckFontFile(std::vector<unsigned char>& bytes, FontFileLayout& layout) {
    if (bytes.empty()) return "the file is empty";
    if (bytes.size() > FontFileLimits::MAX_FILE_BYTES) return "larger than 64 MiB";
    const Span file{bytes.data(), bytes.size()};
    if (!file.Has(0, 12)) return "shorter than a font header";
    const uint32_t version = file.U32(0);
    if (version != 0x00010000 && version != 0x74727565 /* 'true' */)
        return "not a TrueType font with outlines (collections and CFF outlines are not read)";
    const uint16_t tableCount = file.U16(4);
    if (!file.Has(12, size_t{16} * tableCount)) return "table directory cut short";
    // Covers every table in the directory, so the windows made from FindTable results below need
    // no further test against the file.
    for (size_t i = 0; i < tableCount; ++i) {
        const size_t record = 12 + 16 * i;
        if (!file.Has(file.U32(record + 8), file.U32(record + 12)))
            return "a table lies past the end of the file (" + std::to_string(bytes.size()) + " bytes)";
    }
    // The code below picks tables by their position in this list, so its order must match those
    // indexes.
    struct Need {
        const char* tag;
        size_t minLength;
        Table table;
    } need[] = {{"head", 54, {}}, {"hhea", 36, {}}, {"maxp", 6, {}}, {"hmtx", 4, {}},
                {"loca", 4, {}},  {"glyf", 0, {}},  {"cmap", 4, {}}};
    for (Need& n : need) {
        n.table = FindTable(file, n.tag);
        if (!n.table.found) return std::string("no ") + n.tag + " table";
        if (n.table.length < n.minLength) return std::string(n.tag) + " table cut short";
    }
    const auto span = [&](const Table& t) { return Span{bytes.data() + t.offset, t.length}; };
    const Span head = span(need[0].table), hhea = span(need[1].table), maxp = span(need[2].table);
    const Span hmtx = span(need[3].table), loca = span(need[4].table);
    const uint16_t unitsPerEm = head.U16(18);
    // The em size is a divisor when glyphs are scaled to it, so 0 must not get through.
    if (unitsPerEm < 16 || unitsPerEm > 16384) return "units per em outside 16..16384";
    const uint16_t locaFormat = head.U16(50);
    if (locaFormat > 1) return "unknown glyph location format";
    // Scaling to a pixel height divides by ascent less descent, which therefore has to be
    // positive.
    if (hhea.S16(4) <= hhea.S16(6)) return "ascent not above descent";
    const int glyphs = maxp.U16(4);
    const int longMetrics = hhea.U16(34);
    if (glyphs == 0) return "no glyphs";
    if (longMetrics == 0 || longMetrics > glyphs) return "horizontal metrics count outside 1..glyph count";
    // Four bytes for each full metric and two for each remaining glyph: 300 glyphs with 200 full
    // metrics need 800 + 200 = 1000 bytes.
    if (!hmtx.Has(
            0, size_t{4} * static_cast<size_t>(longMetrics) + 2 * static_cast<size_t>(glyphs - longMetrics)))
        return "hmtx table cut short";
    // One entry more than there are glyphs, for the last one's end: 300 glyphs in the short form
    // need 602 bytes.
    if (!loca.Has(0, (locaFormat ? 4 : 2) * (static_cast<size_t>(glyphs) + 1))) return "loca table cut short";
    // Comes after the other required checks because it writes to the buffer; a file refused before
    // this point is left unchanged.
    if (std::string why = CheckCharacterMap(bytes, need[6].table); !why.empty()) return why;

    // Filled only once the required tables have passed, so a refused file leaves the caller's
    // layout as it was.
    layout = {};
    layout.glyf = need[5].table.offset;
    layout.glyfLength = need[5].table.length;
    layout.loca = need[4].table.offset;
    layout.longLoca = locaFormat == 1;
    layout.numGlyphs = glyphs;
    if (const Table kern = FindTable(file, "kern"); kern.found) layout.kernUsable = KernFits(span(kern));
    if (const Table gpos = FindTable(file, "GPOS"); gpos.found) layout.gposUsable = GposFits(span(gpos));
    return "";
}

bool CheckGlyph(const std::vector<unsigned char>& bytes, const FontFileLayout& layout, int glyph) {
    // The counts start afresh for each glyph asked about, so the limits apply to one glyph with
    // its parts, not to the whole file.
    int points = 0, parts = 0;
    return CheckGlyphAt(Span{bytes.data(), bytes.size()}, layout, glyph, 0, points, parts);
}

}  // namespace eng
