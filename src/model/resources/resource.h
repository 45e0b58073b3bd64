#pragma once

#include "model/resources/resource_trimmer.h"
#include "model/value_types.h"
#include "model/xml.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

class Bitmap32;
class Storage;

// Where a resource's encoded bytes live between uses.
enum class ResourceStorage : std::uint8_t {
    None,     // only in memory
    External, // the linked file FileName
    Archive,  // the container stream ArchiveName
    Embedded, // Base64 text in the resource's own XML element
};

template <>
struct EnumNames<ResourceStorage> {
    static constexpr std::array<std::string_view, 4> names{"None", "External", "Archive", "Embedded"};
};

// The decoded form of a resource's data: a bitmap for pictures, anything a decode
// handler makes for other kinds.
class ResourceObject {
public:
    virtual ~ResourceObject() = default;
    // Bytes the decoded form holds in memory; the trimmer weighs resources by it.
    virtual std::uint64_t memoryBytes() const { return 0; }
    virtual Bitmap32 *asBitmap() { return nullptr; }
};

// One picture's data on behalf of a shape or effect, kept as nothing, as its encoded
// bytes or as its decoded object, and moved between these forms on demand. Every
// operation runs under the trimmer's lock, so the trimmer thread never sees a resource
// half-changed. Pointers handed out (object(), bitmap()) stay valid only while the
// caller holds a ResourceLock: unlocked resources may be released at any moment.
class Resource {
public:
    // Replaces loadFromStream: makes the decoded object from the data.
    using DecodeHandler = std::function<std::unique_ptr<ResourceObject>(Resource &, std::span<const std::uint8_t>)>;
    // Replaces saveToStream: encodes the object into `out` (which starts empty).
    using EncodeHandler = std::function<void(Resource &, const ResourceObject &, std::vector<std::uint8_t> &out)>;
    using Callback = std::function<void(Resource &)>;

    explicit Resource(ResourceTrimmer &trimmer = ResourceTrimmer::global());
    virtual ~Resource();
    Resource(const Resource &) = delete;
    Resource &operator=(const Resource &) = delete;

    // The name filed in "ClassName".
    virtual std::string_view className() const { return "TdtpResource"; }

    // Lock: count the access, then take the trimmer's lock (re-entrant). While the count
    // is above zero the trimmer leaves the resource alone. Unlock without a matching
    // Lock throws "Access count mismatch".
    void lock();
    void unlock();
    int accessCount() const { return m_accessCount.load(std::memory_order_acquire); }
    ResourceTrimmer &trimmer() const { return m_trimmer; }

    // The container whose streams "Archive" resources use; null when there is none.
    Storage *container() const;
    void setContainer(Storage *container);

    ResourceStorage storage() const;
    // Moves the data to the new storage place (see Flush).
    void setStorage(ResourceStorage kind);
    std::string archiveName() const;
    void setArchiveName(const std::string &name);
    std::string fileName() const;
    // Names where the data came from, without reading anything: the generators of shipped
    // content record names relative to the resources folder, so the files they make do not
    // depend on the folder they were made in.
    void setFileName(const std::string &name);
    // FileName := ext when it is empty, else FileName with its extension replaced.
    void setFileExtension(const std::string &ext);

    bool isBitmapModified() const;
    bool isDataDirty() const;
    bool isDataLoaded() const;
    std::vector<std::uint8_t> data() const;
    std::size_t dataSize() const;
    // Bytes of the decoded object (0 without one).
    std::uint64_t bitmapMemory() const;

    // 2: decoded (or modified); 1: encoded bytes in memory; 0: nothing in memory.
    int state() const;
    void setState(int target);

    // GetBitmap: marks the resource used and decodes it when needed (on this thread).
    ResourceObject *object();
    // Takes ownership; the object counts as modified.
    void setObject(std::unique_ptr<ResourceObject> object);
    // Reads a picture file: its bytes (or a converted form) become the dirty data.
    void loadFromFile(const std::string &name);
    // Whether the picture can no longer be had from memory or from its storage place.
    bool isMissing() const;
    // Becomes a copy of source; data of another document's container or file is copied.
    void assign(Resource &source);
    // Encodes a modified object and writes dirty data to its storage place.
    void flush();

    // Decoding away from the lock, on a helper thread. prepareDecode() copies the data when
    // they are in memory and not decoded yet (null otherwise, or when the kind cannot decode
    // without the resource); decodePrepared() decodes the copy on any thread; adoptDecoded()
    // puts the result in as decoding here would have, unless the resource changed meanwhile.
    struct PreparedDecode {
        using Decoder = std::function<std::unique_ptr<ResourceObject>(std::span<const std::uint8_t>)>;
        std::vector<std::uint8_t> data;
        Decoder decoder;
        std::unique_ptr<ResourceObject> object; // the result; null when decoding failed
    };
    [[nodiscard]] std::shared_ptr<PreparedDecode> prepareDecode();
    static void decodePrepared(PreparedDecode &prepared);
    void adoptDecoded(PreparedDecode &prepared);

    void listStreams(std::vector<std::string> &list) const;
    // What a shape keeping its picture here does with its document: the storage place as the
    // filing mode it stores (out-of-range modes are ignored), and a container stream renamed.
    std::uint8_t filingMode() const { return std::uint8_t(storage()); }
    void setFilingMode(std::uint8_t mode);
    void renameStream(std::string_view oldName, std::string_view newName);
    void clear();
    // Drops the decoded object (and for "External" and "Archive" the bytes too) unless
    // the resource is locked.
    void release();

    void loadFromXml(XmlElement node);
    void saveToXml(XmlElement node);

    void setDecodeHandler(DecodeHandler handler);
    void setEncodeHandler(EncodeHandler handler);
    // Fired after new data came from a file or a bitmap was given with a name.
    void setOnDataChange(Callback callback);
    // Fired when the decoded object is replaced or cleared.
    void setOnBitmapChange(Callback callback);

protected:
    // Counts the access and holds the lock for the scope, like lock()/unlock().
    class Guard {
    public:
        explicit Guard(const Resource &resource);
        ~Guard();
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;

    private:
        const Resource &m_resource;
    };

    // Encode the object into `out` (base: no method).
    virtual void saveToStream(const ResourceObject &object, std::vector<std::uint8_t> &out);
    // Decode the data (base: no method).
    virtual std::unique_ptr<ResourceObject> loadFromStream(std::span<const std::uint8_t> data);
    // The same decoding as a function that needs nothing of the resource, for another
    // thread; called with the lock held (base: none).
    virtual PreparedDecode::Decoder detachedDecoder() const;
    // Read FileName into `out` (base: the file's bytes).
    virtual void loadFile(std::vector<std::uint8_t> &out);

    // For subclasses, with the lock held.
    ResourceObject *currentObject() const { return m_object.get(); }
    const std::string &currentFileName() const { return m_fileName; }
    void replaceObject(std::unique_ptr<ResourceObject> object) { m_object = std::move(object); }
    void markObjectModified() { m_bitmapModified = true; }
    void changeFileExtension(const std::string &ext);
    void doClear();
    void doFlush();
    void touch();
    void fireDataChange();
    void fireBitmapChange();

private:
    friend class ResourceTrimmer;

    int doState() const;
    void doSetState(int target);
    void readSource();
    void readArchive();
    void loadFileData();
    void decode();
    void encode();
    void writeArchive();
    void freeData();
    void loadEmbeddedData(XmlElement node);
    // Called by the trimmer with the lock held; workerOnly skips anything that would
    // have to encode or write (those wait for the thread that owns the document).
    void trimRelease(bool workerOnly);
    std::uint64_t trimWeight() const;

    ResourceTrimmer &m_trimmer;
    ResourceTrimmer::Position m_position;
    mutable std::atomic<int> m_accessCount{0};

    std::string m_archiveName;
    std::string m_fileName;
    bool m_bitmapModified = false;
    bool m_dataDirty = false;
    bool m_dataLoaded = false;
    std::vector<std::uint8_t> m_data;
    ResourceStorage m_storage = ResourceStorage::Embedded;
    Storage *m_container = nullptr;
    DecodeHandler m_decodeHandler;
    EncodeHandler m_encodeHandler;
    Callback m_onDataChange;
    Callback m_onBitmapChange;
    std::unique_ptr<ResourceObject> m_object;
};

// Holds a resource locked for a scope: what object() or bitmap() returned stays valid.
class ResourceLock {
public:
    explicit ResourceLock(Resource &resource) : m_resource(resource) { m_resource.lock(); }
    ~ResourceLock() { m_resource.unlock(); }
    ResourceLock(const ResourceLock &) = delete;
    ResourceLock &operator=(const ResourceLock &) = delete;

private:
    Resource &m_resource;
};

} // namespace vellora
