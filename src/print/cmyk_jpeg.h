#pragma once

#include "gfx/bitmap32.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vellora {

// What a CMYK separation is made with: the profiles (file paths), the rendering intent
// (0 perceptual, 1 relative colorimetric, 2 saturation, 3 absolute colorimetric), black
// point compensation, the JPEG quality and whether the CMYK profile goes into the file.
struct CmykConversion {
    std::string rgbProfile;
    std::string cmykProfile;
    int intent = 0;
    bool blackPointCompensation = false;
    int quality = 100;
    bool embedProfile = false;
};

// Refuses a conversion that cannot be made, with the reason: a profile that is not chosen,
// does not open or is of the wrong colour space, an intent or quality out of range.
// Throws ExportError.
void checkCmykConversion(const CmykConversion &conversion);

// Asked as the rows are written: `done` of `total`; answering false stops the work.
using RowProgress = std::function<bool(int done, int total)>;

// Separates the picture into CMYK through the two profiles and writes it as a CMYK JPEG
// with the Adobe marker (so readers take the inverted samples the way Adobe writes them)
// and, when asked, the CMYK profile in APP2 chunks. The file appears complete or not at
// all. Throws ExportError naming what went wrong (a profile that does not open or is of the wrong
// colour space, an intent out of range, a write failure); a stop asked by `progress` throws
// ExportCancelled (export_error.h).
// `dotsPerInch` (when above 0) goes into the header, so the picture prints at its size.
void writeCmykJpeg(const Bitmap32 &picture, const std::string &fileName, const CmykConversion &conversion,
                   int dotsPerInch = 0, const RowProgress &progress = {});

// The colour transform of a separation: RGB pixels in, inverted CMYK samples out (four
// bytes a pixel, 255 meaning no ink, the way Adobe CMYK JPEGs keep them). Throws ExportError
// like checkCmykConversion.
class CmykSeparator {
public:
    explicit CmykSeparator(const CmykConversion &conversion);
    ~CmykSeparator();
    CmykSeparator(const CmykSeparator &) = delete;
    CmykSeparator &operator=(const CmykSeparator &) = delete;

    // Separates a row. Runs of one colour (a card is mostly flat) are transformed once.
    void separate(const Color32 *pixels, std::uint8_t *cmyk, int count) const;
    // The same, every pixel through the colour library: the reference the fast path must match.
    void separateEach(const Color32 *pixels, std::uint8_t *cmyk, int count) const;
    // The CMYK profile's bytes, for embedding.
    const std::vector<std::uint8_t> &cmykProfileBytes() const { return m_cmykBytes; }

private:
    void *m_transform = nullptr;
    std::vector<std::uint8_t> m_cmykBytes;
};

// What the header of a JPEG file says.
struct JpegFileInfo {
    bool valid = false;
    int width = 0;
    int height = 0;
    int components = 0;
    bool cmyk = false; // CMYK or YCCK samples
    bool adobeMarker = false;
    std::uint32_t iccBytes = 0; // the size of the embedded profile, 0 when there is none
};
// Reads the header (and the embedded profile's chunks) without decoding the picture;
// valid is false for anything that is not a readable JPEG.
[[nodiscard]] JpegFileInfo inspectJpegFile(const std::string &fileName);

} // namespace vellora
