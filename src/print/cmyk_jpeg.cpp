/*
 * Turns RGB bitmaps into CMYK JPEG files through two ICC profiles, and reads back the header facts
 * of a JPEG. A write checks the settings, opens both profiles and builds the colour transform
 * before the atomic file write begins, so a bad profile is refused with no output opened. Each
 * bitmap row is then separated into one reused buffer and handed to libjpeg. Failures inside
 * libjpeg come back as result values and become exceptions only after the function that called
 * setjmp has returned.
 */
#include "print/cmyk_jpeg.h"

#include "base/regular_file.h"
#include "color/icc_profile.h"
#include "print/export_error.h"
#include "raster/raster_io.h"

#include <lcms2.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>

// libjpeg reports errors through error_exit, which must not return: we leave by longjmp.
// The functions that call libjpeg after setjmp therefore own nothing with a destructor;
// the state lives in the structs below, destroyed after the jump has landed.

namespace vellora {

namespace {

struct JpegErrors {
    // Has to stay the first member: errorExit casts the jpeg_error_mgr pointer back to JpegErrors.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void errorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<JpegErrors *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Replaces libjpeg's default, which prints to stderr. Warnings pass through here as well and do
// not stop the work.
void silent(j_common_ptr) {}

void installErrors(JpegErrors &err)
{
    // Fills the whole manager with defaults, so the replacements below have to come after it.
    jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.output_message = silent;
    err.message[0] = '\0';
}

struct Profile {
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<IccProfile> profile;
};

// Checks the colour space as well as the file, so an RGB profile chosen in the CMYK role is
// refused here and never reaches the transform. The raw bytes are returned beside the profile
// because embedding needs them.
Profile openProfile(const std::string &path, ProfileSpace space, const char *role)
{
    if (path.empty())
        throw ExportError(std::string("No ") + role + " profile is chosen");
    Profile p;
    if (readRegularFileBytes(path, p.bytes, kMaxProfileBytes) != RegularFileResult::Ok ||
        !(p.profile = IccProfile::fromBytes(p.bytes)))
        throw ExportError("Cannot open the colour profile " + path);
    if (p.profile->space() != space)
        throw ExportError("The colour profile " + path + " is not an " + role + " profile");
    return p;
}

struct Encoder {
    jpeg_compress_struct cinfo{};
    JpegErrors err{};
    std::FILE *file = nullptr;
    bool created = false;
    ~Encoder()
    {
        if (created)
            jpeg_destroy_compress(&cinfo);
        if (file)
            std::fclose(file);
    }
};

enum class EncodeResult { Done, Failed, Stopped };

EncodeResult encode(Encoder *e, const Bitmap32 *picture, const CmykSeparator *separator,
                    const CmykConversion *conversion, int density, std::uint8_t *row, const RowProgress *progress)
{
    installErrors(e->err);
    e->cinfo.err = &e->err.pub;
    // Gives 0 on the direct call; an error in a libjpeg call below lands here again with 1.
    if (setjmp(e->err.jump))
        return EncodeResult::Failed;
    // Set before the create call, so an error inside that call still leads to
    // jpeg_destroy_compress, which accepts a struct whose memory manager is null.
    e->created = true;
    jpeg_create_compress(&e->cinfo);
    jpeg_stdio_dest(&e->cinfo, e->file);
    e->cinfo.image_width = JDIMENSION(picture->width());
    e->cinfo.image_height = JDIMENSION(picture->height());
    e->cinfo.input_components = 4;
    e->cinfo.in_color_space = JCS_CMYK;
    // The defaults are picked from in_color_space, so that has to be set by now.
    jpeg_set_defaults(&e->cinfo);
    // CMYK is kept as CMYK (no YCCK), with the Adobe marker that says the samples are inverted.
    jpeg_set_colorspace(&e->cinfo, JCS_CMYK);
    e->cinfo.write_Adobe_marker = TRUE;
    jpeg_set_quality(&e->cinfo, conversion->quality, TRUE);
    // Has to follow jpeg_set_colorspace, which turns the JFIF header off for CMYK. The density
    // fields are 16 bits wide, so a value outside 1 to 65535 is left out of the file.
    if (density > 0 && density <= 65535) {
        // The resolution travels in a JFIF header, as the external converter writes it too.
        e->cinfo.write_JFIF_header = TRUE;
        e->cinfo.density_unit = 1;
        e->cinfo.X_density = e->cinfo.Y_density = UINT16(density);
    }
    jpeg_start_compress(&e->cinfo, TRUE);
    // libjpeg takes extra markers only after jpeg_start_compress and before the first scanline.
    if (conversion->embedProfile)
        jpeg_write_icc_profile(&e->cinfo, separator->cmykProfileBytes().data(),
                               unsigned(separator->cmykProfileBytes().size()));
    const int height = picture->height();
    while (e->cinfo.next_scanline < e->cinfo.image_height) {
        const int y = int(e->cinfo.next_scanline);
        separator->separate(picture->scanLine(y), row, picture->width());
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&e->cinfo, rows, 1);
        // Asks after every 64th row and after the last one: 150 rows report 64, 128 and 150.
        if (progress && *progress && ((y & 63) == 63 || y + 1 == height) && !(*progress)(y + 1, height))
            return EncodeResult::Stopped;
    }
    jpeg_finish_compress(&e->cinfo);
    return EncodeResult::Done;
}

struct Inspector {
    jpeg_decompress_struct cinfo{};
    JpegErrors err{};
    std::FILE *file = nullptr;
    bool created = false;
    // Allocated with malloc by jpeg_read_icc_profile, hence the std::free. As a member it is still
    // released after a jump.
    JOCTET *icc = nullptr;
    ~Inspector()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
        if (file)
            std::fclose(file);
        std::free(icc);
    }
};

bool inspect(Inspector *in, JpegFileInfo *info)
{
    installErrors(in->err);
    in->cinfo.err = &in->err.pub;
    if (setjmp(in->err.jump))
        return false;
    in->created = true;
    jpeg_create_decompress(&in->cinfo);
    jpeg_stdio_src(&in->cinfo, in->file);
    // Markers are kept only when this is asked before the header is read; otherwise no profile
    // would be found and iccBytes would stay 0.
    jpeg_save_markers(&in->cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&in->cinfo, TRUE);
    info->width = int(in->cinfo.image_width);
    info->height = int(in->cinfo.image_height);
    info->components = in->cinfo.num_components;
    // libjpeg takes four components without an Adobe marker as CMYK, so cmyk can be true while
    // adobeMarker is false.
    info->cmyk = in->cinfo.jpeg_color_space == JCS_CMYK || in->cinfo.jpeg_color_space == JCS_YCCK;
    info->adobeMarker = in->cinfo.saw_Adobe_marker;
    unsigned int iccLength = 0;
    if (jpeg_read_icc_profile(&in->cinfo, &in->icc, &iccLength))
        info->iccBytes = iccLength;
    return true;
}

} // namespace

namespace {

void checkSettings(const CmykConversion &conversion)
{
    if (conversion.intent < 0 || conversion.intent > 3)
        throw ExportError("Unknown rendering intent " + std::to_string(conversion.intent));
    if (conversion.quality < 0 || conversion.quality > 100)
        throw ExportError("The JPEG quality must lie between 0 and 100");
    silenceColorLibrary();
}

} // namespace

void checkCmykConversion(const CmykConversion &conversion)
{
    checkSettings(conversion);
    (void)openProfile(conversion.rgbProfile, ProfileSpace::Rgb, "RGB");
    (void)openProfile(conversion.cmykProfile, ProfileSpace::Cmyk, "CMYK");
}

CmykSeparator::CmykSeparator(const CmykConversion &conversion)
{
    checkSettings(conversion);
    const Profile rgb = openProfile(conversion.rgbProfile, ProfileSpace::Rgb, "RGB");
    Profile cmyk = openProfile(conversion.cmykProfile, ProfileSpace::Cmyk, "CMYK");
    // The alpha byte of TYPE_BGRA_8 is an extra channel that takes no part in the conversion.
    // Little CMS needs neither profile once the transform exists, so both may go at the end of the
    // constructor.
    m_transform = cmsCreateTransform(rgb.profile->handle(), TYPE_BGRA_8, cmyk.profile->handle(), TYPE_CMYK_8_REV,
                                     cmsUInt32Number(conversion.intent),
                                     conversion.blackPointCompensation ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0);
    if (!m_transform)
        throw ExportError("The colour profiles give no RGB to CMYK conversion");
    m_cmykBytes = std::move(cmyk.bytes);
}

CmykSeparator::~CmykSeparator()
{
    if (m_transform)
        cmsDeleteTransform(static_cast<cmsHTRANSFORM>(m_transform));
}

void CmykSeparator::separateEach(const Color32 *pixels, std::uint8_t *cmyk, int count) const
{
    for (int x = 0; x < count; ++x)
        cmsDoTransform(static_cast<cmsHTRANSFORM>(m_transform), pixels + x, cmyk + 4 * x, 1);
}

// Collects short runs into one library call and stops at a run of kRun equal pixels, which is
// converted once and copied. With 5 differing pixels followed by 40 equal ones, the first call
// converts 5 pixels, the second converts 1, and its four bytes are copied 39 times. A count of 0
// does nothing.
void CmykSeparator::separate(const Color32 *pixels, std::uint8_t *cmyk, int count) const
{
    // Runs shorter than this go to the library with their neighbours: its own per-call cost
    // outweighs what a short run saves.
    constexpr int kRun = 16;
    const auto transform = static_cast<cmsHTRANSFORM>(m_transform);
    int x = 0;
    while (x < count) {
        const int start = x;
        int run = 0;
        while (x < count) {
            run = 1;
            while (x + run < count && pixels[x + run] == pixels[x] && run < kRun)
                ++run;
            if (run >= kRun)
                break;
            x += run;
        }
        if (x > start)
            cmsDoTransform(transform, pixels + start, cmyk + 4 * start, cmsUInt32Number(x - start));
        if (x >= count)
            break;
        // The search above stopped counting at kRun; this finds the true end of the run.
        while (x + run < count && pixels[x + run] == pixels[x])
            ++run;
        std::uint8_t *out = cmyk + 4 * x;
        cmsDoTransform(transform, pixels + x, out, 1);
        for (int k = 1; k < run; ++k)
            std::memcpy(out + 4 * k, out, 4);
        x += run;
    }
}

void writeCmykJpeg(const Bitmap32 &picture, const std::string &fileName, const CmykConversion &conversion,
                   int dotsPerInch, const RowProgress &progress)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        throw ExportError("There is no picture to export");
    const CmykSeparator separator(conversion);
    // Owned here and passed down as a plain pointer, since a longjmp would skip a vector's
    // destructor inside encode.
    std::vector<std::uint8_t> row(std::size_t(picture.width()) * 4);
    writeFileAtomically(fileName, [&](const std::string &temp) {
        Encoder encoder;
        encoder.file = std::fopen(temp.c_str(), "wb");
        if (!encoder.file)
            throw ExportError("Cannot write " + fileName);
        const EncodeResult result =
            encode(&encoder, &picture, &separator, &conversion, dotsPerInch, row.data(), &progress);
        if (result == EncodeResult::Stopped)
            throw ExportCancelled();
        if (result == EncodeResult::Failed)
            throw ExportError("Cannot write " + fileName + ": " + encoder.err.message);
        // The fclose in ~Encoder drops its result, so a failed write has to be noticed here, while
        // an exception can still be thrown.
        const bool flushed = std::fflush(encoder.file) == 0 && !std::ferror(encoder.file);
        if (!flushed)
            throw ExportError("Cannot write " + fileName);
    });
}

JpegFileInfo inspectJpegFile(const std::string &fileName)
{
    JpegFileInfo info;
    if (!isRegularFile(fileName))
        return info;
    Inspector inspector;
    inspector.file = std::fopen(fileName.c_str(), "rb");
    if (!inspector.file)
        return info;
    info.valid = inspect(&inspector, &info);
    return info;
}

} // namespace vellora
