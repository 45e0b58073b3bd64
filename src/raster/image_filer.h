#pragma once

#include "raster/raster.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

namespace vellora {

// One load or save job: picks the format from the file name, the format text or the
// data, and runs it. Streams are borrowed; when one is set it is used instead of the file.
class ImageFiler {
public:
    ImageFiler() = default;
    ~ImageFiler();

    const std::string &format() const { return m_format; }
    // An extension text such as ".png", used when the file name gives none.
    void setFormat(const std::string &format);
    const std::string &fileName() const { return m_fileName; }
    void setFileName(const std::string &fileName);
    int maxWidth() const { return m_maxWidth; }
    int maxHeight() const { return m_maxHeight; }
    void setMaxSize(int width, int height)
    {
        m_maxWidth = width;
        m_maxHeight = height;
    }
    int page() const { return m_page; }
    void setPage(int page) { m_page = page; }
    int pageCount() const { return m_pageCount; }
    std::int64_t byteCount() const { return m_byteCount; }
    void setReadStream(std::istream *stream) { m_readStream = stream; }
    void setWriteStream(std::ostream *stream) { m_writeStream = stream; }
    // The format instance of the last job (null before one was chosen).
    Raster *raster() const { return m_raster.get(); }

    void load(Bitmap32 *bitmap);
    void save(const Bitmap32 *bitmap);

private:
    void chooseReader();

    std::string m_format;
    std::string m_fileName;
    int m_maxWidth = 4000;
    int m_maxHeight = 4000;
    int m_page = 0;
    int m_pageCount = 0;
    std::unique_ptr<Raster> m_raster;
    std::istream *m_readStream = nullptr;
    std::ostream *m_writeStream = nullptr;
    std::int64_t m_byteCount = 0;
};

// Decodes a picture from a stream; format is an extension text such as ".jpg". maxSize
// applies when its area is positive, otherwise the filer's default maximum does.
void loadBitmapFromStream(std::istream &stream, const std::string &format, Bitmap32 &bitmap, int page = 0,
                          MaxSize maxSize = {});
// Encodes a picture to a file in the format its extension names.
void saveBitmapToFile(const std::string &fileName, const Bitmap32 &bitmap);

} // namespace vellora
