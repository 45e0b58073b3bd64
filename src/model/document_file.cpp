// Saving a document into its container and reading it back, pages on demand.
#include "model/document.h"

#include "fonts/font_manager.h"
#include "model/xml.h"
#include "raster/bmp_format.h"
#include "raster/raster_io.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <sstream>

namespace vellora {

namespace {

// Written only while font embedding is on. A save with it off deletes the stream, and loading
// looks for it only after the index has said that fonts are embedded.
constexpr const char *kFontsStream = "Fonts.dat";

// Each of these two is both the value writeIndexXml leaves out and the value readIndexXml assumes
// for a missing element. Changing one therefore changes how containers already saved without that
// element are read.
constexpr float kReadRenderDpm = 23.622047244f;
constexpr float kReadScreenDpm = 5.905511811f;

// Only the first "%s" is replaced, and a pattern without one comes back unchanged. The argument is
// inserted as plain text, so a percent sign in a file name is not read as a format.
std::string formatMessage(const char *pattern, const std::string &arg)
{
    std::string out(pattern);
    const auto at = out.find("%s");
    if (at != std::string::npos)
        out.replace(at, 2, arg);
    return out;
}

// The page number a stream name stands for: "Page" then four characters read as a
// number (anything else counts as 0).
int pageNumberOf(const std::string &name)
{
    // "Page0012" gives 12, while "Page12" is too short and gives 0. Characters after the eighth
    // are not looked at, and four digits keep the result within 0 to 9999.
    if (name.size() < 8 || name.compare(0, 4, "Page") != 0)
        return 0;
    int n = 0;
    for (int i = 4; i < 8; ++i) {
        const char c = name[std::size_t(i)];
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The BMP writer wants an output stream and the container wants bytes, so the picture is encoded
// into memory first and then copied out.
std::vector<std::uint8_t> bmpBytes(const Bitmap32 &bitmap)
{
    std::ostringstream out(std::ios::binary);
    BmpFormat format;
    format.writeStream(&out, bitmap);
    const std::string s = out.str();
    return {s.begin(), s.end()};
}

} // namespace

// ---- Index.xml --------------------------------------------------------------------------------

void Document::writeIndexXml(XmlElement &root)
{
    // Each element is left out only when it equals what a reader assumes for a missing one.
    root.writeHex("HandleColor", colorValue(m_handleColor), 8, 0);
    root.writeHex("HandleEdgeColor", colorValue(m_handleEdgeColor), 8, 0);
    root.writeEnum("HotzoneScrolling", m_hotzoneScrolling, hzsNoScroll);
    root.writeEnum("StretchFilter", m_quality, sfNearest);
    root.writeBool("ReadOnly", m_readOnly, false);
    root.writeFloat("RenderDpm", m_renderDpm, kReadRenderDpm);
    root.writeFloat("ScreenDpm", m_view.screenDpm(), kReadScreenDpm);
    root.writeBool("StoreThumbnails", m_storeThumbnails, true);
    root.writeBool("ShowMargins", m_showMargins, false);
    root.writeBool("SnapToGrid", m_snapToGrid, false);
    root.writeFloat("StepAngle", m_stepAngle, 0);
    root.writeEnum("ViewStyle", m_view.viewStyle(), vsPrintLayout);
    root.writeFloat("DefaultPageWidth", m_defaultPageWidth, kDefaultPageWidth);
    root.writeFloat("DefaultPageHeight", m_defaultPageHeight, kDefaultPageHeight);
    root.writeFloat("DefaultMarginLeft", m_defaultMarginLeft, kDefaultMargin);
    root.writeFloat("DefaultMarginTop", m_defaultMarginTop, kDefaultMargin);
    root.writeFloat("DefaultMarginRight", m_defaultMarginRight, kDefaultMargin);
    root.writeFloat("DefaultMarginBottom", m_defaultMarginBottom, kDefaultMargin);
    root.writeFloat("DefaultGridSize", m_defaultGridSize, kDefaultGridSize);
    root.writeHex("DefaultGridColor", m_defaultGridColor, 8, kDefaultGridColor);
    root.writeColor("DefaultPageColor", m_defaultPageColor, kDefaultPageColor);
    // An element of this name already under the root goes first, so the root ends up with one at
    // most, and with none when there is no default background to store.
    root.removeChildren("DefaultBgrImage");
    // A positive dataSize() or a positive bitmapMemory() is enough; a resource that has a storage
    // kind but holds nothing is not written.
    if (m_defaultBackground->storage() != ResourceStorage::None &&
        m_defaultBackground->dataSize() + m_defaultBackground->bitmapMemory() > 0) {
        XmlElement e = root.addChild("DefaultBgrImage");
        m_defaultBackground->saveToXml(e);
    }
    root.writeBool("DefaultBgrTiled", m_defaultBackgroundTiled, false);
    root.writeInt("ThumbnailWidth", m_thumbnailWidth, kDefaultThumbnailWidth);
    root.writeInt("ThumbnailHeight", m_thumbnailHeight, kDefaultThumbnailHeight);
    root.writeBool("FontEmbedding", m_fontEmbedding, false);
    // Handlers run after the document's own elements are in place and before the root is turned
    // into text, so whatever they add is saved with the index.
    onSaveAdditionalInfo.emit(root);
}

// The counterpart of writeIndexXml: each fallback here has to equal the default given there for
// the same name. ShowMargins, for instance, is not stored when false; with a fallback of true here
// it would come back switched on.
void Document::readIndexXml(const XmlElement &root)
{
    m_handleColor = colorFromValue(root.readHex("HandleColor", 0));
    m_handleEdgeColor = colorFromValue(root.readHex("HandleEdgeColor", 0));
    m_hotzoneScrolling = root.readEnum("HotzoneScrolling", hzsNoScroll);
    m_quality = root.readEnum("StretchFilter", sfNearest);
    m_readOnly = root.readBool("ReadOnly", false);
    // Zero, negative, infinite and NaN values give way to the default. NaN already fails the
    // comparison with 0; isfinite is there for infinity.
    auto positive = [](float v, float def) { return v > 0 && std::isfinite(v) ? v : def; };
    m_renderDpm = positive(root.readFloat("RenderDpm", kReadRenderDpm), kReadRenderDpm);
    m_view.restoreScreenDpm(positive(root.readFloat("ScreenDpm", kReadScreenDpm), kReadScreenDpm));
    m_storeThumbnails = root.readBool("StoreThumbnails", true);
    m_showMargins = root.readBool("ShowMargins", false);
    m_snapToGrid = root.readBool("SnapToGrid", false);
    m_stepAngle = root.readFloat("StepAngle", 0);
    m_view.setViewStyle(root.readEnum("ViewStyle", vsPrintLayout));
    m_defaultPageWidth = root.readFloat("DefaultPageWidth", kDefaultPageWidth);
    m_defaultPageHeight = root.readFloat("DefaultPageHeight", kDefaultPageHeight);
    m_defaultMarginLeft = root.readFloat("DefaultMarginLeft", kDefaultMargin);
    m_defaultMarginTop = root.readFloat("DefaultMarginTop", kDefaultMargin);
    m_defaultMarginRight = root.readFloat("DefaultMarginRight", kDefaultMargin);
    m_defaultMarginBottom = root.readFloat("DefaultMarginBottom", kDefaultMargin);
    m_defaultGridSize = root.readFloat("DefaultGridSize", kDefaultGridSize);
    m_defaultGridColor = root.readHex("DefaultGridColor", kDefaultGridColor);
    m_defaultPageColor = root.readColor("DefaultPageColor", kDefaultPageColor);
    // The image may be stored inline in the element or in the resource's own form, and the element
    // itself tells which. Without the element the default background is left as it stands.
    if (const XmlElement bg = root.child("DefaultBgrImage")) {
        if (isInlineImageElement(bg))
            m_defaultBackground->setBitmapObject(decodeInlineImage(bg));
        else
            m_defaultBackground->loadFromXml(bg);
    }
    m_defaultBackgroundTiled = root.readBool("DefaultBgrTiled", false);
    // A stored 0 becomes 3 and a stored 10000 becomes 4096, so a damaged index cannot ask for an
    // empty or enormous thumbnail.
    m_thumbnailWidth = std::clamp(root.readInt("ThumbnailWidth", kDefaultThumbnailWidth), 3, 4096);
    m_thumbnailHeight = std::clamp(root.readInt("ThumbnailHeight", kDefaultThumbnailHeight), 3, 4096);
    m_fontEmbedding = root.readBool("FontEmbedding", false);
    // Runs last, so a handler finds the document's own settings already read. The copy gives it a
    // modifiable element, which the const root is not.
    if (!onLoadAdditionalInfo.empty()) {
        XmlElement e = root;
        onLoadAdditionalInfo.emit(e);
    }
}

// ---- Saving -----------------------------------------------------------------------------------

void Document::saveToStorage()
{
    if (!m_storage)
        throw DocumentError(document_msg::kNoArchive);
    ResourceTrimmer &trimmer = ResourceTrimmer::global();
    // Held for the whole save, including the trimNow() call after each page, so that call has to
    // work while this thread already has the lock.
    std::lock_guard lock(trimmer.mutex());
    {
        // The inner scope releases the index tree and its text before the first page is built.
        XmlDocument index = XmlDocument::withRoot("Document");
        XmlElement root = index.root();
        writeIndexXml(root);
        const std::string bytes = index.save(XmlLayout::Readable);
        m_storage->writeStream("Index.xml", {reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()});
    }
    if (m_fontEmbedding) {
        const std::string fonts = m_fontManager->saveToBytes();
        m_storage->writeStream(kFontsStream, {reinterpret_cast<const std::uint8_t *>(fonts.data()), fonts.size()});
    } else if (m_storage->streamExists(kFontsStream)) {
        m_storage->deleteStream(kFontsStream); // stale letter shapes must not outlive the setting
    }
    const int n = pageCount();
    for (int i = 0; i < n; ++i) {
        Page &p = *page(i);
        const int number = i + 1;
        const std::string name = pageStreamName(number);
        // A page that is unread or unchanged keeps the stream it has. Names go by position, so a
        // page moved from third to second place finds a stream under its new number and is
        // rewritten only if it is loaded and modified or m_saveAll is set.
        const bool write = (p.isLoaded() && p.isModified()) || !m_storage->streamExists(name) || m_saveAll;
        if (write) {
            // An unread page gets here when its stream is missing or m_saveAll is set. Its content
            // has to be in memory before it is written out.
            p.ensureLoaded();
            // Turns a share of this page's work into a share of the whole save: for the third of
            // four pages, i is 2, and a part of 0.6 reports (2 + 0.6) / 4 = 0.65.
            auto progress = [&](double part) { onProgress.emit(ptSave, number, n, float((i + part) / n)); };
            progress(0.2);
            XmlDocument doc = XmlDocument::withRoot("Page");
            XmlElement root = doc.root();
            root.setAttribute("Index", std::to_string(number));
            p.saveToXml(root);
            // Page streams are compact; only the index (and the clipboard text) are
            // written to be read by people. Readers take either layout.
            const std::string bytes = doc.save(XmlLayout::Compact);
            progress(0.6);
            m_storage->writeStream(name, {reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()});
            progress(0.7);
            // A page without a thumbnail loses its old thumbnail stream, which would no longer
            // match the content just written. With the setting off, existing streams stay, and the
            // loader ignores them by the same setting.
            if (m_storeThumbnails) {
                if (const Bitmap32 *thumb = p.thumbnail())
                    m_storage->writeStream(thumbStreamName(number), bmpBytes(*thumb));
                else if (m_storage->streamExists(thumbStreamName(number)))
                    m_storage->deleteStream(thumbStreamName(number));
            }
        }
        // Done after every page, written or skipped, so that memory taken up by one page can be
        // given back before the next is handled.
        trimmer.trimNow();
    }
    onProgress.emit(ptSave, n, n, 1.0f);
    // Reached only when every write has succeeded; an exception on the way leaves the document
    // marked as modified and its undo history intact.
    setDocumentModified(false);
    if (!m_undoPastSave)
        m_undo.clear();
}

std::vector<std::uint8_t> Document::saveToBytes()
{
    // saveToStorage() makes no such check itself. The guard that follows covers both the writing
    // of the streams and the packing of the container into bytes.
    requireIdle();
    BusyGuard busy(*this);
    saveToStorage();
    return m_storage->saveToBytes();
}

void Document::saveToFile(const std::filesystem::path &name)
{
    // The whole container is built in memory before the target is touched, so a failure while
    // saving pages leaves the existing file as it was.
    const std::vector<std::uint8_t> bytes = saveToBytes();
    writeStreamFileAtomically(name.string(), [&](std::ostream &out) {
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    });
}

// ---- Loading ----------------------------------------------------------------------------------

void Document::loadFromFile(const std::filesystem::path &name)
{
    requireIdle();
    // With an error code the query does not throw: a missing file, a folder and a path that cannot
    // be examined all end in the same message.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(name, ec))
        throw DocumentError(formatMessage(document_msg::kCannotFindFile, name.string()));
    // Opened apart from m_storage, so a container that fails to open leaves the current document
    // and its container alone.
    auto fresh = std::make_unique<Storage>();
    if (m_archiveDirect)
        fresh->openDirect(name);
    else
        fresh->openFile(name);
    loadContainer(std::move(fresh));
}

void Document::loadFromBytes(std::span<const std::uint8_t> bytes)
{
    requireIdle();
    auto fresh = std::make_unique<Storage>();
    fresh->loadFromBytes(bytes);
    loadContainer(std::move(fresh));
}

// Null makes loadContainer read again from the container already held in m_storage, which has to
// exist.
void Document::loadFromStorage() { loadContainer(nullptr); }

void Document::loadContainer(std::unique_ptr<Storage> fresh)
{
    ResourceTrimmer &trimmer = ResourceTrimmer::global();
    std::lock_guard lock(trimmer.mutex());
    Storage &source = fresh ? *fresh : *m_storage;
    // Index first: a container without a readable index leaves the open document as it is.
    const int indexAt = source.indexOfStream("Index.xml");
    if (indexAt >= 0 && source.items()[std::size_t(indexAt)].size == 0)
        throw DocumentError(document_msg::kNoIndex);
    const std::vector<std::uint8_t> indexBytes =
        source.readStream("Index.xml"); // a missing one: the container's message
    if (indexBytes.empty())
        throw DocumentError(document_msg::kNoIndex);
    const XmlDocument index = XmlDocument::parse(std::span<const std::uint8_t>(indexBytes));

    // The turning point of the load: above it a failure leaves the open document unchanged, below
    // it the old content is gone. A new check that can reject a container belongs above.
    BusyGuard busy(*this);
    clearDocument(fresh != nullptr);
    resetProperties();
    m_saveAll = false;
    if (fresh)
        m_storage = std::move(fresh);
    // Has to come after m_storage has changed, or the background would still refer to the previous
    // container, and before readIndexXml, which may load the background image.
    m_defaultBackground->setContainer(m_storage.get());

    LoadingGuard loading(*this);
    readIndexXml(index.root());
    if (m_fontEmbedding && m_storage->streamExists(kFontsStream)) {
        try {
            const std::vector<std::uint8_t> fonts = m_storage->readStream(kFontsStream);
            m_fontManager->loadFromBytes({reinterpret_cast<const char *>(fonts.data()), fonts.size()});
        } catch (const std::exception &) {
            // Damaged embedded fonts: the fonts read so far stay, the typefaces on this
            // machine stand in for the rest.
        }
    }
    // The highest page number decides, not how many page streams there are: streams for pages 1
    // and 3 alone give three pages. The same pass collects the thumbnail names for the lookup
    // below.
    int count = 0;
    std::vector<std::string> names;
    for (const StorageItem &item : m_storage->items()) {
        count = std::max(count, pageNumberOf(item.name));
        if (item.name.starts_with("Thumb"))
            names.push_back(item.name);
    }
    // Streams past the document's page limit are left alone, never made into pages.
    count = std::min(count, kMaxPageCount);
    for (int i = 0; i < count; ++i) {
        onProgress.emit(ptLoad, i + 1, count, float(i) / float(count));
        auto p = std::make_unique<Page>();
        p->setSize(m_defaultPageWidth, m_defaultPageHeight); // until its content is read
        // Marks the page as unread, so loadPage() fills it later and a save leaves its stream
        // alone unless m_saveAll is set.
        p->setLoaded(false);
        const std::string thumb = thumbStreamName(i + 1);
        if (m_storeThumbnails && std::find(names.begin(), names.end(), thumb) != names.end()) {
            try {
                p->setThumbnailData(m_storage->readStream(thumb));
            } catch (const std::exception &) {
                // A thumbnail that cannot be read is made again when needed.
            }
        }
        addPage(std::move(p));
    }
    // The first page becomes current without being read: like every page, it is read
    // when something first needs its content.
    setCurrentIndex(count > 0 ? 0 : -1);
    // Comes after the pages are added and the current one is chosen, so nothing those steps marked
    // counts as a change by the user.
    m_modified = false;
    onProgress.emit(ptLoad, count, count, 1.0f);
}

void Document::loadPage(Page &p)
{
    if (p.isLoaded())
        return;
    ResourceTrimmer &trimmer = ResourceTrimmer::global();
    std::lock_guard lock(trimmer.mutex());
    const int index = indexOfPage(&p);
    // Set before the content is read, so a call for the same page during the read returns at once
    // instead of starting over.
    p.setLoaded(true);
    // A page outside the document has no position and so no stream; it counts as loaded with what
    // it holds.
    if (index < 0)
        return;
    LoadingGuard loading(*this);
    const std::vector<std::uint8_t> bytes = m_storage->readStream(pageStreamName(index + 1));
    if (!bytes.empty()) {
        const XmlDocument doc = XmlDocument::parse(std::span<const std::uint8_t>(bytes));
        // Building the shapes from the stream must not leave entries in the undo history.
        UndoStack::SuspendGuard quiet(m_undo);
        p.loadFromXml(doc.root());
        p.refresh();
    }
    // Reading is not a change: the page stays unmodified and keeps the stored thumbnail.
    p.setModified(false);
    p.markThumbnailFresh();
    // The page's real size may differ from the default size it had while unread, which matters to
    // the view only for the page on show.
    if (currentPage() == &p)
        m_view.updateScrollExtents();
}

} // namespace vellora
