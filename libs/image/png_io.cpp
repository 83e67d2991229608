// PNG reading and writing over libpng.
//
// libpng reports errors by longjmp back to the setjmp of the calling function. The functions that
// call setjmp (read_header, read_rows, write_all) hold no C++ objects with destructors, and every
// buffer they touch is owned by the caller, so a jump never skips a destructor and never leaks.
// The caller turns the recorded message into an exception once the C frames are gone.

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

#include "base/read_file.h"
#include "image/image.h"

namespace lximage {

namespace {

// Deflate cannot shrink data by more than about 1:1032; an image whose rows cannot fit in the
// file even at that ratio is refused before its pixel memory is allocated.
constexpr uint64_t MAX_DEFLATE_RATIO = 1032;
// 8 MiB (8 << 20 bytes), the most libpng may allocate for one chunk; read_png passes it to
// png_set_chunk_malloc_max, so an oversized ancillary chunk ends in the error handler rather than
// a large allocation.
constexpr size_t MAX_ANCILLARY_CHUNK = 8u << 20;

// A fixed char array, so recording a message allocates nothing and the struct has no destructor
// for a longjmp to skip; snprintf cuts longer messages to 255 characters.
struct ErrorSlot {
    char message[256] = "";
};

// A reader over a byte span: pos moves forward by each read and never passes size. The whole
// struct is libpng's I/O pointer, its error member libpng's error pointer.
struct ReadSource {
    ErrorSlot error;
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
};

// Records the message and jumps back to the setjmp of whichever of read_header, read_rows or
// write_all is running; it never returns to libpng.
void on_error(png_structp png, png_const_charp message) {
    auto* slot = static_cast<ErrorSlot*>(png_get_error_ptr(png));
    std::snprintf(slot->message, sizeof slot->message, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

// Warnings are dropped; only errors stop reading or writing.
void on_warning(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep out, size_t length) {
    auto* source = static_cast<ReadSource*>(png_get_io_ptr(png));
    // Compared as a subtraction so a huge length cannot overflow pos + length; png_error reaches
    // on_error, so truncated data ends with this message in the slot.
    if (length > source->size - source->pos) png_error(png, "data ends early");
    std::memcpy(out, source->data + source->pos, length);
    source->pos += length;
}

struct Header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    int color_type = 0;
    size_t rowbytes_raw = 0;  // bytes of one row as stored, before our transforms
};

// Reads everything up to the pixel data and sets the transforms that give 8-bit indices for
// palette images and 8-bit RGBA for everything else.
bool read_header(png_structp png, png_infop info, Header* header) {
    // setjmp returns nonzero when on_error jumps back here; false tells read_png to report the
    // recorded message.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    int interlace = 0;
    png_get_IHDR(png, info, &header->width, &header->height, &header->bit_depth, &header->color_type, &interlace,
                 nullptr, nullptr);
    // Taken before png_read_update_info, so it is the stored row size that read_png's
    // deflate-ratio check needs.
    header->rowbytes_raw = png_get_rowbytes(png, info);
    if (header->color_type == PNG_COLOR_TYPE_PALETTE) {
        // Palette images below 8 bits are unpacked to one index a byte; 8-bit palette images need
        // no transform.
        if (header->bit_depth < 8) png_set_packing(png);
    } else {
        // Each non-palette type is brought to four 8-bit channels: 16-bit scaled down, low-depth
        // grey widened, a tRNS colour turned into alpha, grey copied to RGB, and an opaque alpha
        // byte added when no alpha exists.
        if (header->bit_depth == 16) png_set_scale_16(png);
        if (header->color_type == PNG_COLOR_TYPE_GRAY && header->bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
        if (!(header->color_type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
        if (!(header->color_type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        }
    }
    // Lets png_read_image deliver finished rows for interlaced files too, so read_rows needs one
    // call either way.
    png_set_interlace_handling(png);
    // Applies the transforms set above, so png_get_rowbytes afterwards reports the transformed row
    // size that read_png compares with its own row stride.
    png_read_update_info(png, info);
    return true;
}

bool read_rows(png_structp png, png_infop info, png_bytepp rows) {
    // rows point into the Image owned by read_png, so a jump from here leaves nothing to free.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

struct ReadGuard {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // info may be null when png_create_info_struct failed; the destructor runs in read_png, after
    // every setjmp frame has returned.
    ~ReadGuard() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

struct WriteSink {
    ErrorSlot error;
    std::vector<uint8_t>* out = nullptr;
    // Set when growing the output vector throws; later writes are skipped and to_png throws
    // bad_alloc once write_all has returned.
    bool out_of_memory = false;
};

void write_bytes(png_structp png, png_bytep data, size_t length) {
    auto* sink = static_cast<WriteSink*>(png_get_io_ptr(png));
    if (sink->out_of_memory) return;
    try {
        sink->out->insert(sink->out->end(), data, data + length);
    } catch (...) {
        // Never unwind through libpng's C frames; the caller reports it.
        sink->out_of_memory = true;
    }
}

// The output is a vector in memory, so there is nothing to flush.
void flush_bytes(png_structp) {}

// Everything write_all needs, in plain arrays, so the setjmp function owns no C++ object; the row
// pointer array belongs to to_png.
struct WriteJob {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 8;
    int color_type = PNG_COLOR_TYPE_RGBA;
    png_color palette[256] = {};
    png_byte alpha[256] = {};
    int palette_size = 0;
    // Count of tRNS entries: up to and including the last palette entry that is not opaque.
    int alpha_size = 0;
    png_bytepp rows = nullptr;
};

bool write_all(png_structp png, png_infop info, const WriteJob* job) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, job->width, job->height, job->bit_depth, job->color_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (job->color_type == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, job->palette, job->palette_size);
        // Palette entries past the tRNS count are opaque in PNG, so only the leading part up to
        // the last transparent entry is stored.
        if (job->alpha_size > 0) png_set_tRNS(png, info, job->alpha, job->alpha_size, nullptr);
    }
    png_write_info(png, info);
    // Set after png_write_info so libpng packs the one-byte indices into 1, 2 or 4 bits a pixel.
    if (job->bit_depth < 8) png_set_packing(png);
    png_write_image(png, job->rows);
    png_write_end(png, nullptr);
    return true;
}

struct WriteGuard {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteGuard() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// Only called after the setjmp functions have returned, so the exception never unwinds through
// libpng's frames.
[[noreturn]] void format_error(const std::string& message) {
    throw lxbase::FormatError("PNG", message);
}

}  // namespace

Image Image::read_png(std::span<const uint8_t> bytes) {
    // The 8-byte signature is checked first, so data that is not a PNG fails before libpng is set
    // up.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) format_error("not a PNG file");
    ReadSource source;
    source.data = bytes.data();
    source.size = bytes.size();

    ReadGuard guard;
    // source is declared before guard, so the libpng structs are destroyed before the buffer and
    // error slot they point to.
    guard.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source.error, on_error, on_warning);
    if (!guard.png) throw std::bad_alloc();
    guard.info = png_create_info_struct(guard.png);
    if (!guard.info) throw std::bad_alloc();
    png_set_read_fn(guard.png, &source, read_bytes);
    // A header wider or higher than MAX_PNG_SIDE makes png_read_info fail through on_error.
    png_set_user_limits(guard.png, MAX_PNG_SIDE, MAX_PNG_SIDE);
    png_set_chunk_malloc_max(guard.png, MAX_ANCILLARY_CHUNK);

    Header header;
    if (!read_header(guard.png, guard.info, &header)) format_error(source.error.message);
    const bool indexed = header.color_type == PNG_COLOR_TYPE_PALETTE;
    // Each stored row has one filter byte before its data. E.g. a 10000x10000 RGBA file needs
    // 10000 * 40001 = 400010000 bytes inflated, while a 1000-byte file allows at most 1000 * 1032
    // + 4096 = 1036096, so it is refused.
    const uint64_t raw_size = uint64_t{header.height} * (header.rowbytes_raw + 1);
    if (raw_size > uint64_t{bytes.size()} * MAX_DEFLATE_RATIO + 4096) {
        format_error("a " + std::to_string(header.width) + "x" + std::to_string(header.height) +
                     " image cannot fit in " + std::to_string(bytes.size()) + " bytes");
    }
    const size_t bpp = indexed ? 1 : 4;
    // Rows are pointed into the image at a stride of width * bpp, so any transformed row size
    // other than that is refused before it could overrun the buffer.
    if (png_get_rowbytes(guard.png, guard.info) != size_t{header.width} * bpp) {
        format_error("unsupported pixel layout");
    }

    // The indexed image starts with an empty palette; the palette is built after the rows, once
    // tRNS is known.
    Image img = indexed ? new_indexed(static_cast<int>(header.width), static_cast<int>(header.height), {})
                        : new_rgba(static_cast<int>(header.width), static_cast<int>(header.height));
    std::vector<png_bytep> rows(header.height);
    for (png_uint_32 y = 0; y < header.height; ++y) rows[y] = img.pixels.data() + size_t{y} * header.width * bpp;
    if (!read_rows(guard.png, guard.info, rows.data())) format_error(source.error.message);

    if (indexed) {
        png_colorp colors = nullptr;
        int count = 0;
        // A palette image without a palette, or with an empty one, is malformed.
        if (!png_get_PLTE(guard.png, guard.info, &colors, &count) || count <= 0) format_error("palette missing");
        png_bytep alpha = nullptr;
        int alpha_count = 0;
        png_color_16p unused = nullptr;
        if (png_get_valid(guard.png, guard.info, PNG_INFO_tRNS)) {
            png_get_tRNS(guard.png, guard.info, &alpha, &alpha_count, &unused);
        }
        std::vector<Rgba> palette(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            // tRNS may be shorter than the palette; entries past its end are opaque.
            const uint8_t a = (alpha && i < alpha_count) ? alpha[i] : 255;
            palette[static_cast<size_t>(i)] = {colors[i].red, colors[i].green, colors[i].blue, a};
        }
        // A file can store indices past its palette, e.g. 10 to 15 in a 4-bit image with a
        // 10-colour palette; they are refused here, so every index read is below the palette size.
        for (uint8_t index : img.pixels) {
            if (index >= palette.size()) {
                format_error("pixel index " + std::to_string(index) + " is past the " + std::to_string(count) +
                             "-colour palette");
            }
        }
        img.pal = std::move(palette);
    }
    return img;
}

Image Image::read_png_file(const std::filesystem::path& path) {
    // The whole file is read into memory before decoding.
    return read_png(lxbase::read_file(path));
}

std::vector<uint8_t> Image::to_png() const {
    // PNG has no image with a zero width or height, and larger sides would exceed what read_png
    // accepts.
    if (empty()) throw ImageError("an empty image cannot be written as PNG");
    if (w > MAX_PNG_SIDE || h > MAX_PNG_SIDE) {
        throw ImageError("images over " + std::to_string(MAX_PNG_SIDE) + " pixels on a side cannot be written as PNG");
    }
    WriteJob job;
    job.width = static_cast<png_uint_32>(w);
    job.height = static_cast<png_uint_32>(h);
    const size_t bpp = image_mode == Mode::INDEXED ? 1 : 4;
    if (image_mode == Mode::INDEXED) {
        // At least one entry, and enough for the highest index used. E.g. 3 colours with index 5
        // present: 6 entries, bit depth 4, entries 3 to 5 written as transparent black.
        size_t entries = std::max<size_t>(pal.size(), 1);
        for (uint8_t index : pixels) entries = std::max<size_t>(entries, size_t{index} + 1);
        job.color_type = PNG_COLOR_TYPE_PALETTE;
        job.bit_depth = entries <= 2 ? 1 : entries <= 4 ? 2 : entries <= 16 ? 4 : 8;
        job.palette_size = static_cast<int>(entries);
        for (size_t i = 0; i < entries; ++i) {
            const Rgba c = i < pal.size() ? pal[i] : Rgba{0, 0, 0, 0};
            job.palette[i] = {c.r, c.g, c.b};
            job.alpha[i] = c.a;
            // alpha_size ends as one past the last entry that is not opaque, or 0 when all are
            // opaque.
            if (c.a != 255) job.alpha_size = static_cast<int>(i) + 1;
        }
    }
    // libpng takes non-const row pointers but only reads them when writing.
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    auto* base = const_cast<uint8_t*>(pixels.data());
    for (int y = 0; y < h; ++y)
        rows[static_cast<size_t>(y)] = base + static_cast<size_t>(y) * static_cast<size_t>(w) * bpp;
    job.rows = rows.data();

    std::vector<uint8_t> out;
    WriteSink sink;
    sink.out = &out;
    WriteGuard guard;
    // The error slot lives in sink, which outlives guard, so on_error always writes to valid
    // memory.
    guard.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink.error, on_error, on_warning);
    if (!guard.png) throw std::bad_alloc();
    guard.info = png_create_info_struct(guard.png);
    if (!guard.info) throw std::bad_alloc();
    png_set_write_fn(guard.png, &sink, write_bytes, flush_bytes);
    if (!write_all(guard.png, guard.info, &job))
        throw ImageError(std::string("PNG writing failed: ") + sink.error.message);
    // Checked after a successful write: a failed insert leaves the output incomplete even though
    // libpng saw no error.
    if (sink.out_of_memory) throw std::bad_alloc();
    return out;
}

void Image::save_png(const std::filesystem::path& path) const {
    // Encoding happens before the file is opened, so an image that cannot be encoded leaves any
    // existing file untouched.
    const std::vector<uint8_t> bytes = to_png();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        // errno may be 0 after a failed open, so EACCES is given instead.
        throw std::filesystem::filesystem_error("cannot create image file", path,
                                                std::error_code(errno ? errno : EACCES, std::generic_category()));
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the stream, so write errors from the buffer show in its state before the
    // check.
    out.close();
    if (!out) {
        throw std::filesystem::filesystem_error("cannot write image file", path,
                                                std::make_error_code(std::errc::io_error));
    }
}

}  // namespace lximage
