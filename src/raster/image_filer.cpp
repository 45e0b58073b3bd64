/*
 * Runs load and save jobs by finding a format class in the registry and passing the work to an
 * instance of it. For loading, the extension proposes a class and the data may overrule it; saving
 * goes by the extension alone. The chosen instance stays in m_raster and serves later jobs until
 * the format or file name changes. Byte and page counts are taken over after each successful load,
 * the byte count also after a save.
 */
#include "raster/image_filer.h"

#include "raster/raster_error.h"
#include "raster/raster_registry.h"

#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>

namespace vellora {

ImageFiler::~ImageFiler() = default;

void ImageFiler::setFormat(const std::string &format)
{
    if (format == m_format)
        return;
    // The old instance belongs to the previous format, so it is dropped and the next job chooses
    // again. Setting the same text keeps it.
    m_format = format;
    m_raster.reset();
}

void ImageFiler::setFileName(const std::string &fileName)
{
    if (fileName == m_fileName)
        return;
    m_fileName = fileName;
    m_raster.reset();
}

namespace {

// The data to sniff: the filer's own stream, else the file opened for this purpose.
class SniffData {
public:
    // Leaves m_stream null when there is neither a stream nor a file that opens; available()
    // reports this.
    SniffData(std::istream *stream, const std::string &fileName)
    {
        if (stream) {
            m_stream = stream;
        } else if (!fileName.empty()) {
            m_file.open(fileName, std::ios::binary);
            if (m_file)
                m_stream = &m_file;
        }
    }
    // Rewound to the start for every question.
    std::istream *rewound()
    {
        // An earlier test may have hit the end of the data, and seekg fails until that state is
        // cleared.
        if (m_stream) {
            m_stream->clear();
            m_stream->seekg(0);
        }
        return m_stream;
    }
    bool available() const { return m_stream != nullptr; }

private:
    std::ifstream m_file;
    std::istream *m_stream = nullptr;
};

} // namespace

void ImageFiler::chooseReader()
{
    RasterRegistry &registry = RasterRegistry::global();
    if (!m_fileName.empty())
        m_format = rasterFileExtension(m_fileName);
    if (!m_format.empty()) {
        if (const RasterClass *cls = registry.classForExtension(m_format)) {
            m_raster = cls->create();
            // A class that accepts null takes any data, so its extension is enough. Other classes
            // must recognise the content, or the choice falls to the search below.
            if (!cls->canRead(nullptr)) {
                SniffData data(m_readStream, m_fileName);
                if (!data.available() || !cls->canRead(data.rewound()))
                    m_raster.reset();
                // Puts the stream back to the start for the actual read.
                data.rewound();
            }
        }
    }
    if (!m_raster) {
        SniffData data(m_readStream, m_fileName);
        if (data.available()) {
            // The first entry that accepts the data wins, so the registry's order matters.
            for (const RasterClassHolder &entry : registry.entries()) {
                if (entry.rasterClass->canRead(data.rewound())) {
                    m_raster = entry.rasterClass->create();
                    break;
                }
            }
            data.rewound();
        }
    }
    if (!m_raster)
        throw RasterError(rasterMessage(raster_msg::kUnknownFormat, m_format));
}

void ImageFiler::load(Bitmap32 *bitmap)
{
    if (!bitmap)
        throw RasterError(raster_msg::kInputBitmapNotAssigned);
    if (!m_raster)
        chooseReader();
    const MaxSize maxSize{m_maxWidth, m_maxHeight};
    if (m_readStream) {
        m_readStream->clear();
        const std::streampos start = m_readStream->tellg();
        m_raster->readStream(m_readStream, *bitmap, m_page, maxSize);
        // tellg returns -1 on a failed stream, so the state is cleared before the difference is
        // taken. The count is thus how far the format moved the stream.
        m_readStream->clear();
        m_byteCount = std::int64_t(m_readStream->tellg() - start);
    } else if (m_raster->flags() & rfReadStream) {
        std::ifstream in(m_fileName, std::ios::binary);
        if (!in)
            throw RasterError(rasterMessage(raster_msg::kCannotOpenFile, m_fileName));
        m_raster->readStream(&in, *bitmap, m_page, maxSize);
        std::error_code ec;
        // A failed size query does not throw here; it yields -1.
        m_byteCount = std::int64_t(std::filesystem::file_size(m_fileName, ec));
    } else {
        // Formats that need a file by name, such as those built on a library's file access, report
        // their own byte count.
        m_raster->readFile(m_fileName, *bitmap, m_page, maxSize);
        m_byteCount = m_raster->byteCount();
    }
    m_pageCount = m_raster->pageCount();
}

void ImageFiler::save(const Bitmap32 *bitmap)
{
    if (!bitmap)
        throw RasterError(raster_msg::kInputBitmapNotAssigned);
    if (!m_raster) {
        std::string ext = rasterFileExtension(m_fileName);
        // The format text is consulted only when the file name has no extension.
        if (ext.empty())
            ext = m_format;
        const RasterClass *cls = ext.empty() ? nullptr : RasterRegistry::global().classForExtension(ext, rfCanSave);
        if (!cls)
            throw RasterError(rasterMessage(raster_msg::kCannotSaveFormat, ext));
        m_raster = cls->create();
    }
    // A format without stream output writes to the file name even when a stream is set.
    if (m_writeStream && (m_raster->flags() & rfWriteStream)) {
        const std::streampos start = m_writeStream->tellp();
        m_raster->writeStream(m_writeStream, *bitmap);
        m_byteCount = std::int64_t(m_writeStream->tellp() - start);
    } else {
        m_raster->writeFile(m_fileName, *bitmap);
        std::error_code ec;
        m_byteCount = std::int64_t(std::filesystem::file_size(m_fileName, ec));
    }
}

void loadBitmapFromStream(std::istream &stream, const std::string &format, Bitmap32 &bitmap, int page, MaxSize maxSize)
{
    ImageFiler filer;
    filer.setFormat(format);
    filer.setReadStream(&stream);
    filer.setPage(page);
    // Multiplied in 64 bits, since 100000 by 100000 would overflow an int. A zero area keeps the
    // default of 4000 by 4000.
    if (std::int64_t(maxSize.width) * maxSize.height > 0)
        filer.setMaxSize(maxSize.width, maxSize.height);
    filer.load(&bitmap);
}

void saveBitmapToFile(const std::string &fileName, const Bitmap32 &bitmap)
{
    ImageFiler filer;
    filer.setFileName(fileName);
    filer.save(&bitmap);
}

} // namespace vellora
