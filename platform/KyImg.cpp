/*
 * Holds one raster image in memory and moves pictures into it from files, streams and pictures
 * read ahead, and out to a stream form. Reading goes through read, which picks a reader from
 * kPictureTypes by type word and returns a KyImgResult. adopt then takes over that result's
 * pixels, size, borders, palette and cut-short mark, and namePalette or takePicture names the
 * palette after the image path. Every path that replaces the pixels frees the old block first, so
 * m_pixels and m_allocated describe one allocation. The pixel writers bound each access by
 * m_allocated, not by format and size alone.
 */
#include "platform/KyImg.h"

#include "core/KyCore.h"
#include "core/KyLog.h"
#include "core/KyPath.h"
#include "core/KyResourceManager.h"
#include "core/KySingleton.h"
#include "platform/KyBmp.h"
#include "platform/KyImgInput.h"
#include "platform/KyImgPrefetch.h"
#include "platform/KyJpeg.h"
#include "platform/KyPng.h"
#include "platform/KyPvr.h"
#include "platform/KyTga.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Format 13 marks an empty image. m_flag and m_transparent change only here, in their setters and
// in deserialize, because reset leaves them alone.
KyImg::KyImg()
    : m_flag(0), m_transparent(1), m_format(13), m_width(0), m_height(0), m_borderWidth(0), m_borderHeight(0),
      m_pixels(nullptr), m_allocated(0), m_cutShort(false)
{
}

KyImg::~KyImg()
{
    freeData();
}

u32 KyImg::bitsPerPixel(s32 format)
{
    // Bits per pixel by format code, in the order of the header's table. Code 12 counts 1 although
    // its pixels take a byte each, and code 13 has none.
    static const u32 bits[14] = {8, 8, 8, 16, 16, 24, 32, 24, 2, 2, 4, 4, 1, 0};
    return format >= 0 && format < 14 ? bits[format] : 0;
}

u32 KyImg::serialBitsPerPixel(s32 format)
{
    // The stream form always writes whole bytes, so formats 8 to 12 go out as 8 bits, unlike
    // bitsPerPixel.
    return storageBytesPerPixel(format) * 8;
}

u32 KyImg::storageBytesPerPixel(s32 format)
{
    // The default covers the palette, grey and PVRTC codes and any unknown code, so no format gets
    // zero bytes a pixel.
    switch (format) {
    case 3:
    case 4: return 2;
    case 5:
    case 7: return 3;
    case 6: return 4;
    default: return 1;
    }
}

u32 KyImg::byteSize() const
{
    // Every image is held to the size caps, so this fits; saturate anyway
    // rather than wrap.
    u64 bytes = u64(bitsPerPixel()) * m_width * m_height / 8;
    // Example: format 8 (2 bits) at 5 x 3 gives 30 / 8 = 3 bytes, with the partial byte dropped.
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(bytes);
}

void KyImg::freeData()
{
    delete[] m_pixels;
    // Nulled so that a later freeData or the destructor does not delete the same block twice.
    m_pixels = nullptr;
    m_allocated = 0;
    m_palette.reset();
}

void KyImg::reset()
{
    freeData();
    m_format = 13;
    m_width = 0;
    m_height = 0;
    m_borderWidth = 0;
    m_borderHeight = 0;
    m_cutShort = false;
}

u8* KyImg::create(s32 format, u32 width, u32 height, const KyIntrusivePtr<KyPalette>& palette)
{
    // The copy is taken first because reset empties m_palette, which may be the very pointer the
    // caller passed.
    KyIntrusivePtr<KyPalette> kept(palette);   // may be our own palette
    reset();
    m_palette = kept;
    u64 bytes = 0;
    // The size is reckoned from storage bytes, not bitsPerPixel, so grey and PVRTC codes get one
    // byte a pixel. When madePixelBytes refuses the size, the image stays at format 13 and size 0
    // from reset but keeps the palette.
    if (!KyImgInput::madePixelBytes(width, height, storageBytesPerPixel(format) * 8, bytes))
        return nullptr;
    // A zero width or height allocates nothing and returns null, even though the image then has a
    // format and size.
    if (bytes > 0)
        m_pixels = new u8[bytes]();
    m_allocated = bytes;
    m_format = format;
    m_width = width;
    m_height = height;
    return m_pixels;
}

void KyImg::setPalette(const KyIntrusivePtr<KyPalette>& palette)
{
    if (&palette == &m_palette)
        return;
    m_palette = palette;
}

void KyImg::adopt(KyImgResult& result)
{
    u64 bytes = result.pixelBytes();
    u8* pixels = result.takePixels();
    // A result without pixels empties the image entirely, palette and borders included.
    if (pixels == nullptr) {
        reset();
        return;
    }
    // The result's block now belongs to the image, which frees it with delete[] in freeData or on
    // the next adopt.
    delete[] m_pixels;
    m_pixels = pixels;
    m_allocated = bytes;
    m_format = result.format();
    m_width = result.width();
    m_height = result.height();
    m_borderWidth = result.borderWidth();
    m_borderHeight = result.borderHeight();
    m_palette = result.palette();
    m_cutShort = result.cutShort();
}

namespace {

// Every reader entry takes a stream, or null to read the named file instead.
typedef std::unique_ptr<KyImgResult> (*ReadFunction)(KyStream* stream, const KyString& file);

template <class Reader>
std::unique_ptr<KyImgResult> readWith(KyStream* stream, const KyString& file)
{
    std::unique_ptr<Reader> reader(new Reader);
    stream ? reader->LoadFromStream(*stream) : reader->LoadFromFile(file);
    // Each reader type converts to KyImgResult, so the reader object itself is the result handed
    // back.
    return std::unique_ptr<KyImgResult>(std::move(reader));
}

std::unique_ptr<KyImgResult> readZlibJpeg(KyStream* stream, const KyString&)
{
    // stream is dereferenced without a check: read calls this entry only when a stream is given,
    // because its table rows have file false.
    std::unique_ptr<KyJpeg> reader(new KyJpeg);
    reader->LoadZlibFromStream(*stream);
    return std::unique_ptr<KyImgResult>(std::move(reader));
}

// The picture types and their readers. The zlib-wrapped JPEG is read only
// from a stream (panorama tiles): a file of that kind has the extension
// "zlib", which names no picture.
struct PictureType {
    const char* type;
    ReadFunction read;
    bool file;
};

const PictureType kPictureTypes[] = {
    {"bmp", readWith<KyBmp>, true},
    {"tga", readWith<KyTga>, true},
    {"png", readWith<KyPng>, true},
    {"jpg", readWith<KyJpeg>, true},
    {"jpeg", readWith<KyJpeg>, true},
    {"jpg.zlib", readZlibJpeg, false},
    {"jpeg.zlib", readZlibJpeg, false},
    {"pvr", readWith<KyPvr>, true},
};

// The reader of a type word as the list writes it (lower case); null when
// none reads it.
const PictureType* typeNamed(const KyString& type)
{
    // The match is exact and case-sensitive; isPictureName, isPictureType, load and loadFromStream
    // lower-case the type before it gets here.
    for (const PictureType& known : kPictureTypes) {
        if (type == known.type)
            return &known;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<KyImgResult> KyImg::read(const KyString& type, KyStream* stream, const KyString& file)
{
    const PictureType* known = typeNamed(type);
    // Example: "jpg.zlib" with a null stream finds its row, but because file is false it returns
    // null without calling the reader. An unknown type also returns null.
    return known && (stream || known->file) ? known->read(stream, file) : nullptr;
}

bool KyImg::isPictureName(const KyString& path)
{
    // Only file-readable types count, so the zlib-wrapped kinds are never picture names.
    const PictureType* known = typeNamed(KyPath(path).extension().toLower());
    return known && known->file;
}

bool KyImg::isPictureType(const KyString& type)
{
    // Unlike isPictureName, stream-only types count here too.
    return typeNamed(type.toLower()) != nullptr;
}

bool KyImg::readAs(const KyString& type, KyStream* stream, const KyString& file)
{
    std::unique_ptr<KyImgResult> result = read(type, stream, file);
    if (result)
        adopt(*result);
    // On failure the image is left as it was; load relies on having reset it first.
    return result != nullptr;
}

void KyImg::load(const KyString& path)
{
    // Reset comes first so that every early return and every failed read leaves an empty image
    // that still carries the new path.
    reset();
    setPath(path);
    // Under a limit that allows no pixel, no picture would be read: neither
    // a file nor a picture read ahead is touched.
    if (loadsNothingNow())
        return;

    std::unique_ptr<KyImgResult> ahead;
    std::string log;
    // A picture read ahead for this path replaces the file read. Any log text that came with it is
    // printed here.
    if (KyImgPrefetch::instance().take(path, ahead, log)) {
        if (!log.empty())
            logPrint("%s", log.c_str());
        adopt(*ahead);
        namePalette(path);
        return;
    }
    KyPath file;
    // The result is ignored: when no candidate exists, file is the last one tried, and a read that
    // yields no result leaves the image empty.
    fileFor(path, file);
    // Only the extension comes from the lower-cased copy; the file itself is opened under its own
    // name and case.
    KyPath lower(file.toLower());
    readAs(lower.extension(), nullptr, file);
    namePalette(path);
}

bool KyImg::loadsNothingNow()
{
    return KyImgInput::Limit::readsNothing();
}

bool KyImg::fileFor(const KyString& path, KyPath& file)
{
    KyCore* core = KySingleton<KyCore>::instance();
    // With recursive search the path is taken as given and true is returned without checking that
    // the file exists.
    if (core && core->recursiveSearch) {
        file = KyPath(path);
        return true;
    }
    // The file itself, else its copy in the language folder, else in the
    // "en" folder.
    return KyResourceManager::findLanguageFile(path, &file);
}

void KyImg::namePalette(const KyString& path)
{
    // An image without a palette has nothing to name.
    if (!m_palette)
        return;
    // A palette listed under the image path with the extension "Pltt"
    // replaces the one in the file; one that holds no colours (made
    // without a file behind it) does not.
    KyPath name(path);
    name.setExtension("Pltt");
    KyIntrusivePtr<KyPalette> listed = KySingleton<KyResourceManager>::instance()->getOrLoad<KyPalette>(name);
    if (listed && listed->data() != nullptr)
        m_palette = listed;
    else
        m_palette->setPath(name);
}

void KyImg::loadFromStream(KyStream& stream, const KyString& type)
{
    // The temporary result lives until the end of this full statement, so takePicture gets a valid
    // pointer and the result is destroyed right after adopt has taken its pixels.
    takePicture(read(type.toLower(), &stream, KyString()).get());
}

void KyImg::takePicture(KyImgResult* result)
{
    reset();
    if (result)
        adopt(*result);
    // The palette is named after the path the resource already has, since no path is passed in
    // here.
    if (m_palette) {
        KyPath name(path());
        name.setExtension("Pltt");
        m_palette->setPath(name);
    }
}

void KyImg::drawGlyph(s32 x, s32 y, const u8* source, u32 width, u32 height, u8 background, u8 colour)
{
    if (m_pixels == nullptr || source == nullptr)
        return;
    // Rows above zero are skipped. The first row past the bottom ends the loop, because later rows
    // only lie further down; columns are clipped the same way.
    for (u32 r = 0; r < height; ++r) {
        s64 ty = s64(y) + r;
        if (ty < 0)
            continue;
        if (ty >= s64(m_height))
            break;
        for (u32 c = 0; c < width; ++c) {
            s64 tx = s64(x) + c;
            if (tx < 0)
                continue;
            if (tx >= s64(m_width))
                break;
            // One byte a pixel is assumed. An index past the allocated bytes stops the whole draw,
            // not just the row.
            u64 at = u64(ty) * m_width + u64(tx);
            if (at >= m_allocated)
                return;
            u8 v = source[u64(r) * width + c];
            // Example: with colour 20, v = 1 writes 20 and v = 3 writes 22; the sum wraps modulo
            // 256.
            if (v != 0)
                m_pixels[at] = static_cast<u8>(v + colour - 1);
            else if (!m_transparent)
                m_pixels[at] = background;
        }
    }
}

void KyImg::copyRect(s32 x, s32 y, u8* outside, u32 width, u32 height, bool intoImage)
{
    if (m_pixels == nullptr || outside == nullptr)
        return;
    u64 bpp = storageBytesPerPixel(m_format);
    // first and last are the source columns that land inside the image. Example: x = -2 and width
    // 5 on a 10-wide image give first 2 and last 5, so three pixels go to image columns 0 to 2.
    // With x = 8, first is 0 and last is 2.
    s64 first = x < 0 ? -s64(x) : 0;
    s64 last = std::min<s64>(width, s64(m_width) - x);
    if (first >= last)
        return;
    for (u32 r = 0; r < height; ++r) {
        s64 ty = s64(y) + r;
        if (ty < 0)
            continue;
        if (ty >= s64(m_height))
            break;
        // x + first is never negative, since a negative x makes first equal to -x.
        u64 at = (u64(ty) * m_width + u64(x + first)) * bpp;
        u64 n = u64(last - first) * bpp;
        if (at >= m_allocated)
            break;
        // The last rows may be cut short by the allocation as well as by the width.
        n = std::min(n, m_allocated - at);
        // The outside block has rows of width pixels at the image's storage size. Row r is
        // addressed whether or not earlier rows were skipped.
        u8* out = outside + (u64(r) * width + u64(first)) * bpp;
        if (intoImage)
            std::memcpy(m_pixels + at, out, n);
        else
            std::memcpy(out, m_pixels + at, n);
    }
}

void KyImg::writeRect(s32 x, s32 y, const void* source, u32 width, u32 height)
{
    // The const is cast away because copyRect serves both directions; with intoImage set it only
    // reads the source.
    copyRect(x, y, static_cast<u8*>(const_cast<void*>(source)), width, height, true);
}

void KyImg::readRect(s32 x, s32 y, void* destination, u32 width, u32 height)
{
    copyRect(x, y, static_cast<u8*>(destination), width, height, false);
}

void KyImg::fill(u8 red, u8 green, u8 blue, u8 alpha)
{
    if (m_pixels == nullptr)
        return;
    u8 pixel[4] = {red, green, blue, alpha};
    u32 bpp = storageBytesPerPixel(m_format);
    // Example for format 4 with red 255, green 0, blue 0: the word is 31, stored low byte first as
    // 0x1F, 0x00. Formats 5 and 6 use the colour bytes as given, and format 5 takes only the first
    // three, so alpha is dropped.
    if (m_format == 3 || m_format == 4) {
        u16 word = m_format == 3 ? static_cast<u16>((blue >> 3) << 10 | (green >> 3) << 5 | red >> 3)
                                 : static_cast<u16>((blue >> 3) << 11 | (green >> 2) << 5 | red >> 3);
        pixel[0] = static_cast<u8>(word);
        pixel[1] = static_cast<u8>(word >> 8);
    } else if (m_format != 5 && m_format != 6) {
        // Palette, grey, PVRTC, unused and empty codes are left untouched.
        return;
    }
    // Stops at the allocation when it holds fewer whole pixels than the size claims.
    u64 count = std::min<u64>(u64(m_width) * m_height, m_allocated / bpp);
    for (u64 i = 0; i < count; ++i)
        std::memcpy(m_pixels + i * bpp, pixel, bpp);
}

void KyImg::clear(u8 value)
{
    if (m_pixels == nullptr)
        return;
    // The count is in bytes, not pixels: for formats of two or more bytes, only the first width x
    // height bytes are set.
    std::memset(m_pixels, value, std::min<u64>(u64(m_width) * m_height, m_allocated));
}

u32 KyImg::serialize(KyStream& stream)
{
    // Example: format 5 at 2 x 3 is 24 x 6 / 8 = 18 pixel bytes. Adding the 14 header bytes (1 + 1
    // + 4 + 4 + 4), the return is 32.
    u64 count = u64(serialBitsPerPixel(m_format)) * m_width * m_height / 8;
    stream << m_flag << m_transparent << m_format << m_width << m_height;
    if (count >= 1) {
        // Whatever the format promises past the allocated bytes goes out as
        // zeros, so the stream form always has the size its header states.
        u64 have = std::min(count, m_allocated);
        KyImgInput::writeOrZeros(stream, m_pixels, have);
        KyImgInput::writeOrZeros(stream, nullptr, count - have);
    }
    return static_cast<u32>(count + 14);
}

void KyImg::deserialize(KyStream& stream)
{
    reset();
    u8 flag = 0;
    u8 transparent = 0;
    s32 format = 13;
    u32 width = 0;
    u32 height = 0;
    stream >> flag >> transparent >> format >> width >> height;
    // Any non-zero byte reads as 1. These two values are kept even when the pixel data below is
    // refused.
    m_flag = flag != 0 ? 1 : 0;
    m_transparent = transparent != 0 ? 1 : 0;
    u64 count = 0;
    // Codes outside 0 to 13, and sizes that pixelBytes refuses, leave the image empty with the
    // stream just after the header.
    if (format < 0 || format > 13 || !KyImgInput::pixelBytes(width, height, serialBitsPerPixel(format), count))
        return;
    if (count > 0) {
        std::vector<u8> bytes;
        // The bytes are read into a temporary block first, so a short stream leaves the image
        // empty instead of half-filled.
        if (!KyImgInput::readBlock(stream, count, bytes))
            return;
        m_pixels = new u8[count];
        std::memcpy(m_pixels, bytes.data(), count);
        m_allocated = count;
    }
    // Format and size are set only once the pixels are in, so every early return leaves format 13
    // and size 0.
    m_format = format;
    m_width = width;
    m_height = height;
}
