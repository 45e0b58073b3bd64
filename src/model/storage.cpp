/*
 * Keeps named byte streams in one container, either a file edited in place or a working stream
 * beside a source file that is only read. Each item records which of the two holds its bytes, and
 * readItem picks accordingly. Writes, renames and deletes change the working stream and end in
 * writeDirectory, which clears room for the directory and rewrites it. Saving goes through
 * saveCompact, which lays everything out afresh without gaps. Methods that work on the items take
 * a Guard once, and the internal ones they call expect it to be held.
 */
#include "model/storage.h"

#include "model/storage_names.h"

#include <algorithm>
#include <ostream>

namespace vellora {

namespace {

const char kRecursion[] = "Warning: recursive call to sdStorage from event";
const char kNoTempFile[] = "Unable to create temporary file";

bool sameFile(const std::filesystem::path &a, const std::filesystem::path &b)
{
    if (a.empty() || b.empty())
        return false;
    std::error_code ec;
    // When both files exist the file system decides, so two different paths to one file count as
    // the same; otherwise, or if that fails, the normalised paths are compared.
    if (std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec)) {
        const bool same = std::filesystem::equivalent(a, b, ec);
        if (!ec)
            return same;
    }
    return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
}

} // namespace

// Every operation runs under the lock; the same thread coming back in (from a callback
// such as a save sink) is refused instead of corrupting the state it is in the middle of.
class Storage::Guard {
public:
    explicit Guard(const Storage &s) : m_storage(s)
    {
        // Checked before lock(), so a thread that already holds the lock gets an error and never
        // reaches a second lock. Another thread sees an id that is not its own and simply waits.
        if (m_storage.m_owner.load() == std::this_thread::get_id())
            throw StorageError(kRecursion);
        m_storage.m_mutex.lock();
        m_storage.m_owner.store(std::this_thread::get_id());
    }
    ~Guard()
    {
        // Cleared before unlocking; done afterwards, it could wipe out the id of the next thread
        // to take the lock.
        m_storage.m_owner.store(std::thread::id{});
        m_storage.m_mutex.unlock();
    }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;

private:
    const Storage &m_storage;
};

Storage::Storage() : m_copyBuffer(kCopyBufferSize), m_random(std::random_device{}()) {}

Storage::~Storage() { m_working.release(); }

std::string Storage::banner()
{
    std::string text = "\r\nCreated with Vellora - Info: https://tarnwick.example/vellora\r\n";
    // The zero byte counts in size(), so the directory offset computed in saveCompact lies past
    // it.
    text.push_back('\0');
    return text;
}

// --- properties --------------------------------------------------------------------------

void Storage::setAutoSave(bool value)
{
    if (value == m_autoSave)
        return;
    m_autoSave = value;
    if (!m_fileName.empty()) {
        // A copy is needed, because doClear empties m_fileName and a reference to it would be
        // empty by the time the file is opened. Reopening starts from what is on disk, so streams
        // held only in the working stream are dropped.
        const std::filesystem::path name = m_fileName;
        if (value)
            openDirect(name);
        else
            openFile(name);
    }
}

void Storage::setFileName(const std::filesystem::path &name)
{
    // openFile leaves m_fileName empty for a file that does not exist, so setting the same name
    // again later tries it again.
    if (name == m_fileName)
        return;
    if (m_autoSave)
        openDirect(name);
    else
        openFile(name);
}

void Storage::setMemoryCache(std::uint64_t bytes)
{
    Guard guard(*this);
    m_memoryCache = bytes;
    try {
        m_working.applyMemoryLimit(m_memoryCache);
    } catch (const SpillError &) {
        // A failed spill leaves an empty storage, and the caller sees it as a StorageError.
        // growWorking does the same.
        doClear();
        throw StorageError(kNoTempFile);
    }
}

int Storage::streamCount() const
{
    Guard guard(*this);
    return int(m_items.size());
}

std::string Storage::temporaryFileName() const
{
    Guard guard(*this);
    return m_working.temporaryFileName();
}

std::vector<StorageItem> Storage::items() const
{
    Guard guard(*this);
    return m_items;
}

// --- opening and clearing ---------------------------------------------------------------

void Storage::clear()
{
    Guard guard(*this);
    doClear();
}

// Runs with the lock held. Internal code must call this and not clear(), whose Guard would refuse
// the thread that already holds the lock.
void Storage::doClear()
{
    m_working.release();
    m_working = WorkingStream();
    m_source.close();
    m_sourceSize = 0;
    m_fileName.clear();
    m_direct = false;
    m_items.clear();
}

void Storage::openFile(const std::filesystem::path &name)
{
    Guard guard(*this);
    doClear();
    try {
        doOpenFile(name);
    } catch (...) {
        doClear();
        throw;
    }
}

void Storage::doOpenFile(const std::filesystem::path &name)
{
    std::error_code ec;
    // A missing file is no error here: the storage stays empty and without a file name.
    if (!std::filesystem::exists(name, ec))
        return;
    m_source = FileHandle::openShared(name);
    m_sourceSize = m_source.size();
    m_fileName = name;
    // Only the directory is read now. The streams' bytes stay in the source file until readItem
    // asks for them, so the source must remain open.
    m_items = readStorageDirectory(
        [this](std::uint64_t at, void *target, std::size_t count) { m_source.readExact(at, target, count); },
        m_sourceSize, true);
    // Gives the working stream a header and directory of its own; items still in the source are
    // left out of it.
    writeDirectory();
}

void Storage::openDirect(const std::filesystem::path &name)
{
    Guard guard(*this);
    doClear();
    try {
        doOpenDirect(name);
    } catch (...) {
        doClear();
        throw;
    }
}

void Storage::doOpenDirect(const std::filesystem::path &name)
{
    std::error_code ec;
    // Asked before the file is opened, since the answer decides both how it is opened and whether
    // a directory is read from it or a first one is written.
    const bool exists = std::filesystem::exists(name, ec);
    m_direct = true;
    m_fileName = name;
    // In direct mode the working stream is the file itself, so each later change goes straight to
    // it.
    m_working = WorkingStream::onFile(FileHandle::openExclusive(name, !exists));
    if (exists) {
        m_items = readStorageDirectory(
            [this](std::uint64_t at, void *target, std::size_t count) { m_working.read(at, target, count); },
            m_working.size(), false);
    } else {
        writeDirectory();
    }
}

void Storage::loadFromBytes(std::span<const std::uint8_t> bytes)
{
    Guard guard(*this);
    doClear();
    try {
        // The bytes become the whole working stream, starting at 0, so the offsets in their
        // directory hold as they are. No file name is set.
        growWorking(bytes.size());
        m_working.write(0, bytes.data(), bytes.size());
        m_items = readStorageDirectory(
            [this](std::uint64_t at, void *target, std::size_t count) { m_working.read(at, target, count); },
            m_working.size(), false);
    } catch (...) {
        doClear();
        throw;
    }
}

// --- saving -----------------------------------------------------------------------------

void Storage::saveToFile(const std::filesystem::path &name)
{
    Guard guard(*this);
    // Changes already went to this file as they were made.
    if (m_direct && sameFile(name, m_fileName))
        return;
    // The target is the file the streams are still being read from. Their bytes are brought over
    // first, then the source is closed so that the file can be replaced; the storage is no longer
    // tied to a file name afterwards.
    if (m_source.isOpen() && sameFile(name, m_fileName)) {
        moveSourceItemsToWorking();
        m_source.close();
        m_sourceSize = 0;
        m_fileName.clear();
    }
    AtomicFileWriter writer(name);
    saveCompact([&writer](const std::uint8_t *data, std::size_t count) { writer.write(data, count); });
    // Reached only when everything has been written; an exception on the way leaves the writer
    // uncommitted.
    writer.commit();
}

void Storage::saveToStream(const ByteSink &sink)
{
    // The sink runs under this lock, so a sink that calls back into the storage on the same thread
    // gets the recursion error.
    Guard guard(*this);
    saveCompact(sink);
}

void Storage::saveToStream(std::ostream &out)
{
    // Takes no Guard of its own: the overload called here takes one, and a second on the same
    // thread would throw. saveToBytes and the returning readStream rely on the same rule.
    saveToStream([&out](const std::uint8_t *data, std::size_t count) {
        out.write(reinterpret_cast<const char *>(data), std::streamsize(count));
        if (!out)
            throw StorageError("Cannot write the storage to its stream");
    });
}

std::vector<std::uint8_t> Storage::saveToBytes()
{
    std::vector<std::uint8_t> bytes;
    saveToStream(
        [&bytes](const std::uint8_t *data, std::size_t count) { bytes.insert(bytes.end(), data, data + count); });
    return bytes;
}

void Storage::saveCompact(const ByteSink &sink)
{
    const std::string text = banner();
    const std::uint64_t dirOffset = kStorageHeaderSize + text.size();
    std::vector<std::uint8_t> head(kStorageMagic, kStorageMagic + 4);
    head.push_back(kStorageVersion);
    head.push_back(1);
    putLe64(head, dirOffset);
    head.insert(head.end(), text.begin(), text.end());

    // New offsets go into a copy, because the loop that copies the data still needs the old ones
    // in m_items.
    std::vector<StorageItem> placed = m_items;
    std::uint64_t offset = dirOffset + 4;
    // The directory precedes the data, so its full length must be known first: a 4-byte count,
    // then 20 bytes plus the name for each item. With names "a" and "bcd" that is 4 + 21 + 23, so
    // the data starts 48 bytes after dirOffset.
    for (const StorageItem &item : placed)
        offset += 20 + item.name.size();
    std::vector<const StorageItem *> order;
    for (StorageItem &item : placed) {
        item.offset = offset;
        offset += item.size;
        // The pointers stay valid because placed does not change size any more.
        order.push_back(&item);
    }
    putStorageEntries(head, order);
    sink(head.data(), head.size());

    // Must follow the same order as the offsets given out above, since the sink only appends.
    for (const StorageItem &item : m_items) {
        for (std::uint64_t done = 0; done < item.size;) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(kCopyBufferSize, item.size - done));
            readItem(item, done, m_copyBuffer.data(), n);
            sink(m_copyBuffer.data(), n);
            done += n;
        }
    }
}

void Storage::moveSourceItemsToWorking()
{
    for (StorageItem &item : m_items) {
        if (!item.inSource)
            continue;
        // Items moved in earlier passes are no longer marked as in the source, so firstFit sees
        // their blocks and does not hand out their space again. That is why the flag and the
        // offset are updated in each pass.
        const std::uint64_t place = firstFit(item.size, 0);
        if (place + item.size > m_working.size())
            growWorking(place + item.size);
        for (std::uint64_t done = 0; done < item.size;) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(kCopyBufferSize, item.size - done));
            m_source.readExact(item.offset + done, m_copyBuffer.data(), n);
            m_working.write(place + done, m_copyBuffer.data(), n);
            done += n;
        }
        item.inSource = false;
        item.offset = place;
    }
    writeDirectory();
}

// --- the directory and block placement ----------------------------------------------------

void Storage::growWorking(std::uint64_t size)
{
    // Also used to shrink: deleteStream passes the new end of the data. A failed spill clears
    // m_items before the throw, so references to items must not be used after catching it.
    try {
        m_working.setSize(size, m_memoryCache);
    } catch (const SpillError &) {
        doClear();
        throw StorageError(kNoTempFile);
    }
}

// Finds the first gap between blocks of the working stream that holds size bytes and starts at
// minStart or later, else the place after the last block. With blocks at 1000 (100 bytes) and 1300
// (50 bytes) and minStart 0, a request for 200 gets 1100 and one for 201 gets 1350. Space before
// the first block is not offered.
std::uint64_t Storage::firstFit(std::uint64_t size, std::uint64_t minStart) const
{
    std::vector<const StorageItem *> blocks;
    for (const StorageItem &item : m_items)
        if (!item.inSource && item.size > 0)
            blocks.push_back(&item);
    if (blocks.empty())
        return std::max(storageDirectorySize(m_items) + 512, minStart);
    std::sort(blocks.begin(), blocks.end(),
              [](const StorageItem *a, const StorageItem *b) { return a->offset < b->offset; });
    // Blocks of a damaged file may overlap, so a gap starts at the furthest end seen so far.
    std::uint64_t end = blocks.front()->offset + blocks.front()->size;
    for (std::size_t i = 1; i < blocks.size(); ++i) {
        const std::uint64_t next = blocks[i]->offset;
        if (end >= minStart && next >= end && next - end >= size)
            return end;
        end = std::max(end, next + blocks[i]->size);
    }
    return std::max(end, minStart);
}

void Storage::copyWithin(std::uint64_t from, std::uint64_t to, std::uint64_t size)
{
    // Ranges may touch but not overlap, since copying piece by piece could overwrite bytes not yet
    // read. For 50 bytes from 100, a target of 150 is accepted and 149 throws.
    if (size > 0 && from < to + size && to < from + size)
        throw StorageError("Blocks overlap in copying action");
    for (std::uint64_t done = 0; done < size;) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(kCopyBufferSize, size - done));
        m_working.read(from + done, m_copyBuffer.data(), n);
        m_working.write(to + done, m_copyBuffer.data(), n);
        done += n;
    }
}

void Storage::writeDirectory()
{
    // Blocks lying where the header tail and the directory go are moved out of the way.
    const std::uint64_t directoryEnd = 6 + storageDirectorySize(m_items);
    // Each pass puts the lowest block at or past directoryEnd, so fewer blocks remain in the way
    // and the loop ends. firstFit still counts the block being moved, which keeps its new place
    // clear of the old one.
    for (;;) {
        StorageItem *lowest = nullptr;
        for (StorageItem &item : m_items)
            if (!item.inSource && item.size > 0 && (!lowest || item.offset < lowest->offset))
                lowest = &item;
        if (!lowest || lowest->offset >= directoryEnd)
            break;
        const std::uint64_t place = firstFit(lowest->size, directoryEnd);
        if (place + lowest->size > m_working.size())
            growWorking(place + lowest->size);
        copyWithin(lowest->offset, place, lowest->size);
        lowest->offset = place;
    }
    // Empty items have no bytes to move; only their offset is raised past the directory.
    for (StorageItem &item : m_items)
        if (!item.inSource && item.size == 0 && item.offset < directoryEnd)
            item.offset = directoryEnd;

    // Offsets of source items refer to another file and would mean nothing in this directory.
    std::vector<const StorageItem *> written;
    for (const StorageItem &item : m_items)
        if (!item.inSource)
            written.push_back(&item);
    std::vector<std::uint8_t> head(kStorageMagic, kStorageMagic + 4);
    head.push_back(kStorageVersion);
    head.push_back(1);
    putLe64(head, kStorageHeaderSize);
    putStorageEntries(head, written);
    if (head.size() > m_working.size())
        growWorking(head.size());
    // Written after the moves, so it carries the final offsets and covers no stream's bytes.
    m_working.write(0, head.data(), head.size());
}

// --- streams ------------------------------------------------------------------------------

int Storage::find(std::string_view name) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (storageNamesEqual(m_items[i].name, name))
            return int(i);
    return -1;
}

std::string Storage::streamName(int index) const
{
    Guard guard(*this);
    if (index < 0 || std::size_t(index) >= m_items.size())
        return {};
    return m_items[std::size_t(index)].name;
}

bool Storage::streamExists(std::string_view name) const
{
    Guard guard(*this);
    return find(name) >= 0;
}

int Storage::indexOfStream(std::string_view name) const
{
    Guard guard(*this);
    return find(name);
}

// The position at counts from the start of the stream, not of the file.
void Storage::readItem(const StorageItem &item, std::uint64_t at, void *target, std::size_t count) const
{
    if (item.inSource)
        m_source.readExact(item.offset + at, target, count);
    else
        m_working.read(item.offset + at, target, count);
}

void Storage::readStream(std::string_view name, std::vector<std::uint8_t> &target) const
{
    Guard guard(*this);
    const int index = find(name);
    if (index < 0)
        throw StorageError("Stream \"" + std::string(name) + "\" not found in the storage");
    const StorageItem &item = m_items[std::size_t(index)];
    // Sizes were checked against the file when the directory was read.
    target.resize(std::size_t(item.size));
    readItem(item, 0, target.data(), target.size());
}

std::vector<std::uint8_t> Storage::readStream(std::string_view name) const
{
    std::vector<std::uint8_t> bytes;
    readStream(name, bytes);
    return bytes;
}

void Storage::writeStream(std::string_view name, std::span<const std::uint8_t> data)
{
    Guard guard(*this);
    const std::uint64_t size = data.size();
    const int index = find(name);
    // New streams and those still in the source get a fresh block in the working stream; the
    // source file is left as it is.
    if (index < 0 || m_items[std::size_t(index)].inSource) {
        const std::uint64_t place = firstFit(size, 0);
        if (place + size > m_working.size())
            growWorking(place + size);
        m_working.write(place, data.data(), data.size());
        if (index < 0) {
            m_items.push_back(StorageItem{std::string(name), false, place, size});
        } else {
            StorageItem &item = m_items[std::size_t(index)];
            item.inSource = false;
            item.offset = place;
            item.size = size;
        }
    } else {
        StorageItem &item = m_items[std::size_t(index)];
        // Data that fits is written over the old block. Larger data needs a new place, and the old
        // block still counts as taken while it is sought: a lone block at 600 of 100 bytes,
        // rewritten with 150, goes to 700.
        if (size > item.size) {
            const std::uint64_t place = firstFit(size, 0);
            if (place + size > m_working.size())
                growWorking(place + size);
            item.offset = place;
        }
        m_working.write(item.offset, data.data(), data.size());
        item.size = size;
    }
    // A new entry lengthens the directory, so this may move blocks, including the one just
    // written.
    writeDirectory();
}

void Storage::deleteStream(std::string_view name)
{
    Guard guard(*this);
    const int index = find(name);
    if (index < 0)
        return;
    m_items.erase(m_items.begin() + index);
    // Cuts the working stream after its last remaining block; gaps further in stay and can be
    // reused through firstFit. With no blocks left the size drops to 0, and writeDirectory grows
    // it again for the header.
    std::uint64_t end = 0;
    for (const StorageItem &item : m_items)
        if (!item.inSource)
            end = std::max(end, item.offset + item.size);
    growWorking(end);
    writeDirectory();
}

void Storage::renameStream(std::string_view oldName, std::string_view newName)
{
    Guard guard(*this);
    const int index = find(oldName);
    if (index < 0)
        return;
    m_items[std::size_t(index)].name = std::string(newName);
    // A longer name lengthens the directory, which can push blocks out of its way.
    writeDirectory();
}

std::string Storage::uniqueStreamName(std::string_view suffix)
{
    Guard guard(*this);
    std::uniform_int_distribution<int> digit(0, 9);
    for (;;) {
        std::string name = "TMP";
        for (int i = 0; i < 7; ++i)
            name.push_back(char('0' + digit(m_random)));
        name.append(suffix);
        // The name is only found to be free, not reserved; it is taken once a stream is written
        // under it.
        if (find(name) < 0)
            return name;
    }
}

// Case matters here: "TMP" alone matches, "tmp1" does not.
bool Storage::isTempStreamName(std::string_view name) { return name.substr(0, 3) == "TMP"; }

} // namespace vellora
