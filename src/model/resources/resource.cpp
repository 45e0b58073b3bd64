/*
 * Moves a resource's data between three forms: state 0 holds nothing in memory, 1 the encoded
 * bytes, 2 the decoded object. Going up reads the bytes from the linked file or archive stream and
 * decodes them; going down encodes a changed object and keeps bytes that could not be written.
 * m_bitmapModified means the object is newer than the bytes, m_dataDirty that the bytes are newer
 * than their storage place. Helpers such as doSetState and doFlush take no lock themselves and
 * expect the caller to hold it.
 */
#include "model/resources/resource.h"

#include "model/resources/regular_file.h"
#include "model/resources/resource_error.h"
#include "model/storage.h"
#include "raster/raster_registry.h"

#include <filesystem>

namespace vellora {

Resource::Resource(ResourceTrimmer &trimmer) : m_trimmer(trimmer), m_position(trimmer.add(*this)) {}

// Leaves the trimmer before the members are destroyed. Nothing is encoded or written here, so
// changes that were not flushed earlier are lost.
Resource::~Resource() { m_trimmer.remove(m_position); }

// ---- locking --------------------------------------------------------------------------------

void Resource::lock()
{
    // Counted before waiting for the lock, so a release running on another thread meanwhile
    // already sees the resource as in use.
    m_accessCount.fetch_add(1, std::memory_order_acq_rel);
    m_trimmer.lock();
}

void Resource::unlock()
{
    // Checked before leaving the lock: an unbalanced unlock must not release a lock this
    // thread does not hold.
    if (m_accessCount.load(std::memory_order_acquire) <= 0)
        throw ResourceError(resource_msg::kAccessCountMismatch);
    m_trimmer.unlock();
    m_accessCount.fetch_sub(1, std::memory_order_acq_rel);
}

Resource::Guard::Guard(const Resource &resource) : m_resource(resource)
{
    m_resource.m_accessCount.fetch_add(1, std::memory_order_acq_rel);
    m_resource.m_trimmer.lock();
}

Resource::Guard::~Guard()
{
    m_resource.m_trimmer.unlock();
    m_resource.m_accessCount.fetch_sub(1, std::memory_order_acq_rel);
}

// ---- properties -----------------------------------------------------------------------------

Storage *Resource::container() const
{
    Guard guard(*this);
    return m_container;
}

void Resource::setContainer(Storage *container)
{
    Guard guard(*this);
    m_container = container;
}

ResourceStorage Resource::storage() const
{
    Guard guard(*this);
    return m_storage;
}

std::string Resource::archiveName() const
{
    Guard guard(*this);
    return m_archiveName;
}

void Resource::setArchiveName(const std::string &name)
{
    Guard guard(*this);
    m_archiveName = name;
}

std::string Resource::fileName() const
{
    Guard guard(*this);
    return m_fileName;
}

void Resource::setFileName(const std::string &name)
{
    Guard guard(*this);
    m_fileName = name;
}

bool Resource::isBitmapModified() const
{
    Guard guard(*this);
    return m_bitmapModified;
}

bool Resource::isDataDirty() const
{
    Guard guard(*this);
    return m_dataDirty;
}

bool Resource::isDataLoaded() const
{
    Guard guard(*this);
    return m_dataLoaded;
}

std::vector<std::uint8_t> Resource::data() const
{
    Guard guard(*this);
    return m_data;
}

std::size_t Resource::dataSize() const
{
    Guard guard(*this);
    return m_data.size();
}

std::uint64_t Resource::bitmapMemory() const
{
    Guard guard(*this);
    return m_object ? m_object->memoryBytes() : 0;
}

int Resource::state() const
{
    Guard guard(*this);
    return doState();
}

void Resource::setState(int target)
{
    Guard guard(*this);
    doSetState(target);
}

void Resource::setDecodeHandler(DecodeHandler handler)
{
    Guard guard(*this);
    m_decodeHandler = std::move(handler);
}

void Resource::setEncodeHandler(EncodeHandler handler)
{
    Guard guard(*this);
    m_encodeHandler = std::move(handler);
}

void Resource::setOnDataChange(Callback callback)
{
    Guard guard(*this);
    m_onDataChange = std::move(callback);
}

void Resource::setOnBitmapChange(Callback callback)
{
    Guard guard(*this);
    m_onBitmapChange = std::move(callback);
}

void Resource::fireDataChange()
{
    if (m_onDataChange)
        m_onDataChange(*this);
}

void Resource::fireBitmapChange()
{
    if (m_onBitmapChange)
        m_onBitmapChange(*this);
}

// ---- the three forms ------------------------------------------------------------------------

int Resource::doState() const
{
    // A set flag without an object means the picture was removed but its old bytes are not
    // replaced yet, so encoding is still due.
    if (m_object || m_bitmapModified)
        return 2;
    return (!m_data.empty() || m_dataDirty) ? 1 : 0;
}

void Resource::freeData()
{
    std::vector<std::uint8_t>().swap(m_data); // give the memory back, not just the size
}

void Resource::doSetState(int target)
{
    const int current = doState();
    if (target <= 0) {
        if (current == 2) {
            encode();
            m_object.reset();
        }
        // Asked again because encoding has just turned state 2 into 1. A modified archive picture,
        // for example, is encoded, its object dropped, its bytes written, and only then are they
        // freed. Bytes still dirty after the flush, as when there is no container, stay in memory.
        if (doState() == 1) {
            doFlush();
            if (!m_dataDirty) {
                freeData();
                m_dataLoaded = false;
            }
        }
    } else if (target == 1) {
        if (current == 0) {
            readSource();
        } else if (current == 2) {
            encode();
            m_object.reset();
        }
    } else {
        if (current == 0)
            readSource();
        if (doState() == 1)
            decode();
    }
}

void Resource::readSource()
{
    // A modified object is the newest source; reading the file or stream would bring back the old
    // picture.
    if (m_bitmapModified) {
        encode();
        return;
    }
    // Dirty bytes are newer than the stored ones. m_dataLoaded also stops a second attempt after
    // an archive stream turned out empty or unreadable.
    if (m_dataDirty || m_dataLoaded)
        return;
    if (m_storage == ResourceStorage::External)
        loadFileData();
    else if (m_storage == ResourceStorage::Archive)
        readArchive();
}

void Resource::readArchive()
{
    // Without a container nothing was tried, so the name stays for a later attempt.
    if (!m_container)
        return;
    freeData();
    try {
        if (!m_archiveName.empty())
            m_container->readStream(m_archiveName, m_data);
    } catch (const Error &) {
        freeData(); // an unreadable stream leaves the resource empty
    }
    if (m_data.empty())
        m_archiveName.clear();
    m_dataLoaded = true;
}

void Resource::loadFileData()
{
    freeData();
    // Only regular files count as present: a FIFO or a device named by a document
    // would block or never end.
    if (!isRegularFile(m_fileName))
        return;
    loadFile(m_data);
    m_dataLoaded = true;
    // Runs after loadFile, which may have changed the extension, so the stream name matches the
    // bytes that will be written.
    if (m_storage == ResourceStorage::Archive)
        m_archiveName = m_fileName;
    if (m_storage != ResourceStorage::External)
        m_dataDirty = true;
}

void Resource::decode()
{
    if (!m_bitmapModified) {
        m_object.reset();
        readSource();
        // If decoding throws, the object stays null and the bytes stay in place, so the next
        // access tries again.
        if (!m_data.empty())
            m_object = m_decodeHandler ? m_decodeHandler(*this, m_data) : loadFromStream(m_data);
    }
    m_bitmapModified = false;
}

Resource::PreparedDecode::Decoder Resource::detachedDecoder() const { return {}; }

std::shared_ptr<Resource::PreparedDecode> Resource::prepareDecode()
{
    Guard guard(*this);
    if (m_decodeHandler || m_bitmapModified || m_object || m_data.empty())
        return nullptr;
    PreparedDecode::Decoder decoder = detachedDecoder();
    if (!decoder)
        return nullptr;
    auto prepared = std::make_shared<PreparedDecode>();
    prepared->data = m_data;
    prepared->decoder = std::move(decoder);
    return prepared;
}

void Resource::decodePrepared(PreparedDecode &prepared)
{
    // A failure is left to the decoding on the owner's thread, which reports it.
    try {
        prepared.object = prepared.decoder(prepared.data);
    } catch (...) {
        prepared.object.reset();
    }
}

void Resource::adoptDecoded(PreparedDecode &prepared)
{
    Guard guard(*this);
    // Comparing the bytes shows whether they changed while the copy was being decoded. If they
    // did, or an object exists by now, the result is left unused.
    if (!prepared.object || m_decodeHandler || m_bitmapModified || m_object || m_data != prepared.data)
        return;
    m_object = std::move(prepared.object);
    touch();
}

void Resource::encode()
{
    if (!m_bitmapModified)
        return;
    // Encoded beside the old bytes, so a failing encoder leaves data and flags as they were.
    std::vector<std::uint8_t> encoded;
    // Without an object the output stays empty, which is how a removed picture becomes empty dirty
    // bytes.
    if (m_object) {
        if (m_encodeHandler)
            m_encodeHandler(*this, *m_object, encoded);
        else
            saveToStream(*m_object, encoded);
    }
    m_data.swap(encoded);
    m_dataDirty = true;
    m_bitmapModified = false;
}

void Resource::writeArchive()
{
    if (!m_container)
        return;
    if (!m_data.empty()) {
        if (m_archiveName.empty())
            m_archiveName = m_container->uniqueStreamName(rasterFileExtension(m_fileName));
        m_container->writeStream(m_archiveName, m_data);
    } else {
        if (!m_archiveName.empty())
            m_container->deleteStream(m_archiveName);
        m_archiveName.clear();
    }
    // Cleared last: if the container throws, the bytes stay dirty and a later flush tries again.
    m_dataDirty = false;
}

void Resource::doFlush()
{
    // Must come first, because encoding is what sets m_dataDirty for a modified object.
    encode();
    if (!m_dataDirty)
        return;
    // Linked files are never written: the path comes from the document, and a dirty
    // linked picture simply stays in memory.
    if (m_storage == ResourceStorage::Archive)
        writeArchive();
}

void Resource::flush()
{
    Guard guard(*this);
    doFlush();
}

void Resource::touch() { m_trimmer.touch(m_position); }

// ---- operations -----------------------------------------------------------------------------

ResourceObject *Resource::object()
{
    Guard guard(*this);
    touch();
    doSetState(2);
    return m_object.get();
}

void Resource::setObject(std::unique_ptr<ResourceObject> object)
{
    Guard guard(*this);
    if (object.get() != m_object.get())
        m_object = std::move(object);
    // A null object is allowed: the flush below then encodes to empty bytes and, for an archive
    // resource with a container, deletes the stream.
    m_bitmapModified = true;
    touch();
    fireBitmapChange();
    doFlush();
}

void Resource::loadFromFile(const std::string &name)
{
    Guard guard(*this);
    // Cleared before the check, so a refused file leaves the resource empty rather than with its
    // old picture.
    doClear();
    // Refuses a missing file, anything but a regular file and oversized files at once.
    checkRegularFile(name);
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(name, ec);
    // Stored absolute, so a later read does not depend on the working directory: "a/../b.png"
    // under "/work" becomes "/work/b.png".
    m_fileName = ec ? name : full.lexically_normal().string();
    // The file is the source whatever the storage kind: read it now.
    loadFileData();
    if (!m_data.empty() && m_dataDirty && m_storage == ResourceStorage::Archive)
        writeArchive();
    fireDataChange();
    fireBitmapChange();
    doFlush();
}

void Resource::setStorage(ResourceStorage kind)
{
    Guard guard(*this);
    if (kind == m_storage)
        return;
    // readSource goes by m_storage, so it must run before the kind changes.
    readSource(); // the data from its old place
    m_storage = kind;
    // Marks the bytes as not yet in their new place. For a linked file, which is never written,
    // this also keeps them in memory.
    m_dataDirty = true;
    // A name of four characters such as ".hck" is passed over; an archive write then asks the
    // container for a name.
    if (m_archiveName.empty() && m_fileName.size() > 4)
        m_archiveName = m_fileName;
    doFlush();
}

void Resource::changeFileExtension(const std::string &ext)
{
    // An empty name takes the text whole. Otherwise the old extension is cut off by its length:
    // "photo.jpg" loses 4 of its 9 characters and gets ".png", giving "photo.png".
    if (m_fileName.empty()) {
        m_fileName = ext;
        return;
    }
    const std::string old = rasterFileExtension(m_fileName);
    m_fileName.resize(m_fileName.size() - old.size());
    m_fileName += ext;
}

void Resource::setFileExtension(const std::string &ext)
{
    Guard guard(*this);
    changeFileExtension(ext);
}

bool Resource::isMissing() const
{
    Guard guard(*this);
    if (doState() >= 1)
        return false;
    switch (m_storage) {
    case ResourceStorage::External:
        return !isRegularFile(m_fileName);
    case ResourceStorage::Archive:
        return m_archiveName.empty() || !m_container || !m_container->streamExists(m_archiveName);
    default:
        return true;
    }
}

void Resource::setFilingMode(std::uint8_t mode)
{
    if (mode <= std::uint8_t(ResourceStorage::Embedded))
        setStorage(ResourceStorage(mode));
}

void Resource::renameStream(std::string_view oldName, std::string_view newName)
{
    if (archiveName() == oldName)
        setArchiveName(std::string(newName));
}

void Resource::listStreams(std::vector<std::string> &list) const
{
    Guard guard(*this);
    if (m_storage == ResourceStorage::Archive && !m_archiveName.empty())
        list.push_back(m_archiveName);
}

void Resource::doClear()
{
    freeData();
    m_archiveName.clear();
    m_fileName.clear();
    // The flags are reset before the callback and the flush, so the old picture is not encoded or
    // written again and its archive stream is left alone.
    m_bitmapModified = false;
    m_dataDirty = false;
    m_dataLoaded = false;
    if (m_object) {
        m_object.reset();
        fireBitmapChange();
        doFlush();
    }
}

void Resource::clear()
{
    Guard guard(*this);
    doClear();
}

void Resource::release()
{
    // Not counted as an access: a release asked for from outside must still happen.
    std::lock_guard lock(m_trimmer.mutex());
    if (m_accessCount.load(std::memory_order_acquire) > 0)
        return;
    // Only the kinds with a place outside memory give up their bytes too; the others would lose
    // the picture, so they stop at state 1.
    if (m_storage == ResourceStorage::External || m_storage == ResourceStorage::Archive)
        doSetState(0);
    else
        doSetState(1);
}

void Resource::trimRelease(bool workerOnly)
{
    // Bytes of "None" and "Embedded" resources stay in memory whatever happens.
    const bool keepsData = m_storage == ResourceStorage::None || m_storage == ResourceStorage::Embedded;
    if (!m_object && !m_bitmapModified && (keepsData || m_data.empty()))
        return; // released already: most of a pass
    // The worker must need neither an encoder nor a write.
    if (workerOnly && (m_bitmapModified || (m_dataDirty && !keepsData)))
        return;
    release();
}

// Counts both forms: a 100 by 50 picture decoded at 4 bytes a pixel, with 3000 encoded bytes,
// weighs 23000.
std::uint64_t Resource::trimWeight() const { return m_data.size() + (m_object ? m_object->memoryBytes() : 0); }

// ---- coding (base: none) --------------------------------------------------------------------

void Resource::saveToStream(const ResourceObject &, std::vector<std::uint8_t> &)
{
    throw ResourceError(resource_msg::kNoStoringMethod);
}

std::unique_ptr<ResourceObject> Resource::loadFromStream(std::span<const std::uint8_t>)
{
    throw ResourceError(resource_msg::kNoLoadingMethod);
}

void Resource::loadFile(std::vector<std::uint8_t> &out) { readRegularFile(m_fileName, out); }

} // namespace vellora
