/*
 * Provides the file access beneath a container: locked, positional reads and writes, a growable
 * block store, and replacement of a file in one step. WorkingStream sends its calls to memory or
 * to a FileHandle, depending on whether its file is open, and spill moves it from the first to the
 * second. Its size must be raised with setSize before anything is written there. AtomicFileWriter
 * collects output in a temporary file, which commit moves over the target and the destructor
 * deletes if commit did not succeed.
 */
#include "model/storage_stream.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {

namespace {

[[noreturn]] void throwIo(const char *what, const std::string &path, int err)
{
    throw StorageError(std::string(what) + " \"" + path + "\": " + std::strerror(err));
}

std::filesystem::path temporaryFolder()
{
    const char *dir = std::getenv("TMPDIR");
    if (dir && *dir)
        return dir;
    return "/tmp";
}

} // namespace

// The source gives up its descriptor; otherwise both destructors would close the same number,
// which may by then belong to another file.
FileHandle::FileHandle(FileHandle &&other) noexcept : m_fd(other.m_fd), m_path(std::move(other.m_path))
{
    other.m_fd = -1;
}

FileHandle &FileHandle::operator=(FileHandle &&other) noexcept
{
    if (this != &other) {
        close();
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

FileHandle::~FileHandle() { close(); }

void FileHandle::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

FileHandle FileHandle::openLocked(const std::filesystem::path &path, int openFlags, int lockOperation)
{
    // O_NONBLOCK so that a FIFO or device named by a document cannot hang the open; only
    // regular files get past the check below, and for them the flag changes nothing.
    const int fd = ::open(path.c_str(), openFlags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        throwIo("Cannot open file", path.string(), errno);
    // The handle takes ownership before the checks, so a throw below closes the descriptor.
    FileHandle handle(fd, path.string());
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throwIo("Cannot open file", path.string(), errno);
    if (!S_ISREG(st.st_mode))
        throw StorageError("Cannot open file \"" + path.string() + "\": not a regular file");
    // LOCK_NB makes a conflicting lock fail at once instead of waiting. The lock lasts until the
    // descriptor is closed.
    if (::flock(fd, lockOperation | LOCK_NB) != 0)
        throwIo("Cannot open file", path.string(), errno);
    return handle;
}

FileHandle FileHandle::openShared(const std::filesystem::path &path)
{
    // Advisory sharing: readers share, a direct-mode writer holds the file alone.
    return openLocked(path, O_RDONLY, LOCK_SH);
}

FileHandle FileHandle::openExclusive(const std::filesystem::path &path, bool create)
{
    // No O_TRUNC here: the lock is taken after the open, so truncating would wipe a file that
    // someone else still holds.
    return openLocked(path, O_RDWR | (create ? O_CREAT : 0), LOCK_EX);
}

std::uint64_t FileHandle::size() const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        throwIo("Cannot read file", m_path, errno);
    return std::uint64_t(st.st_size);
}

void FileHandle::readExact(std::uint64_t offset, void *target, std::size_t count) const
{
    auto *p = static_cast<char *>(target);
    // One pread may deliver less than asked: if 6 of 10 bytes arrive, the next round asks for 4 at
    // offset + 6. A signal just repeats the call, while a zero result means the file ended early.
    while (count > 0) {
        const ssize_t n = ::pread(m_fd, p, count, off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwIo("Cannot read file", m_path, errno);
        }
        if (n == 0)
            throw StorageError("Unexpected end of file \"" + m_path + "\"");
        p += n;
        offset += std::uint64_t(n);
        count -= std::size_t(n);
    }
}

void FileHandle::writeExact(std::uint64_t offset, const void *source, std::size_t count)
{
    const auto *p = static_cast<const char *>(source);
    while (count > 0) {
        const ssize_t n = ::pwrite(m_fd, p, count, off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwIo("Cannot write file", m_path, errno);
        }
        p += n;
        offset += std::uint64_t(n);
        count -= std::size_t(n);
    }
}

void FileHandle::truncate(std::uint64_t size)
{
    if (::ftruncate(m_fd, off_t(size)) != 0)
        throwIo("Cannot write file", m_path, errno);
}

void FileHandle::sync()
{
    if (::fsync(m_fd) != 0)
        throwIo("Cannot write file", m_path, errno);
}

// ---------------------------------------------------------------------------------------

WorkingStream WorkingStream::onFile(FileHandle file)
{
    WorkingStream s;
    // The size is taken before the move, which leaves file without a descriptor.
    s.m_size = file.size();
    s.m_file = std::move(file);
    return s;
}

void WorkingStream::read(std::uint64_t offset, void *target, std::size_t count) const
{
    // Written as a subtraction so that a huge offset or count cannot wrap past the check.
    if (offset > m_size || count > m_size - offset)
        throw StorageError("Read beyond the end of the working stream");
    if (count == 0)
        return; // an empty stream's buffer may be null, which memcpy must not see
    if (isMemory())
        std::memcpy(target, m_memory.data() + offset, count);
    else
        m_file.readExact(offset, target, count);
}

void WorkingStream::write(std::uint64_t offset, const void *source, std::size_t count)
{
    if (offset > m_size || count > m_size - offset)
        throw StorageError("Write beyond the end of the working stream");
    if (count == 0)
        return;
    if (isMemory())
        std::memcpy(m_memory.data() + offset, source, count);
    else
        m_file.writeExact(offset, source, count);
}

// A memory stream spills when it grows beyond the limit: with a limit of 10485760, that size stays
// in memory and 10485761 moves to a file. Shrinking does not bring a spilled stream back to
// memory.
void WorkingStream::setSize(std::uint64_t newSize, std::uint64_t memoryCache)
{
    if (newSize == m_size)
        return;
    if (isMemory() && newSize > m_size && newSize > memoryCache)
        spill();
    if (isMemory()) {
        if (newSize > m_memory.max_size())
            throw StorageError("Working stream too large");
        m_memory.resize(std::size_t(newSize));
    } else {
        m_file.truncate(newSize);
    }
    // Set last, so a failed resize or truncate leaves the old size in force.
    m_size = newSize;
}

void WorkingStream::spill()
{
    std::string pattern = (temporaryFolder() / "~TMPXXXXXX.tmp").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkostemps fills in the X characters in place, hence the writable, zero-terminated copy; 4 is
    // the length of the ".tmp" suffix.
    const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC); // mode 0600
    if (fd < 0)
        throw SpillError("Unable to create temporary file");
    FileHandle file(fd, name.data());
    try {
        file.writeExact(0, m_memory.data(), m_memory.size());
    } catch (const StorageError &) {
        file.close();
        ::unlink(name.data());
        throw SpillError("Unable to create temporary file");
    }
    // Assigning m_file is what switches isMemory to false. It waits until the copy is complete, so
    // a failed spill leaves the stream in memory with its data.
    m_file = std::move(file);
    m_tempName = name.data();
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(m_memory);
}

void WorkingStream::applyMemoryLimit(std::uint64_t memoryCache)
{
    if (isMemory() && m_size > memoryCache)
        spill();
}

void WorkingStream::flush()
{
    if (!isMemory())
        m_file.sync();
}

// Leaves an empty memory stream that can be used again. A stream made by onFile has no temporary
// name, so its file is closed but kept. There is no destructor doing this, so the owner must call
// release for a spill file to go.
void WorkingStream::release()
{
    m_file.close();
    if (!m_tempName.empty()) {
        std::string lower = m_tempName;
        for (char &c : lower)
            if (c >= 'A' && c <= 'Z')
                c = char(c + 0x20);
        std::error_code ec;
        if (lower.find(".tmp") != std::string::npos && std::filesystem::exists(m_tempName, ec))
            std::filesystem::remove(m_tempName, ec);
    }
    m_tempName.clear();
    std::vector<std::uint8_t>().swap(m_memory);
    m_size = 0;
}

// ---------------------------------------------------------------------------------------

namespace {
constexpr std::size_t kWriterBuffer = 61440;
}

AtomicFileWriter::AtomicFileWriter(const std::filesystem::path &target) : m_target(target)
{
    std::random_device seed;
    std::mt19937_64 rng(seed());
    // The temporary file shares the target's folder because rename cannot cross file systems. A
    // bare file name has an empty parent path, hence ".".
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string leaf = ".";
        leaf += target.filename().string();
        leaf += '.';
        leaf += std::to_string(rng() % 1000000000);
        leaf += ".tmp";
        const std::filesystem::path candidate = folder / leaf;
        // O_EXCL refuses a name already in use; that case alone leads to another attempt.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_file = FileHandle(fd, candidate.string());
            m_tempPath = candidate;
            break;
        }
        if (errno != EEXIST)
            throwIo("Cannot create file", target.string(), errno);
    }
    if (!m_file.isOpen())
        throw StorageError("Cannot create file \"" + target.string() + "\"");
    // A file saved over keeps its permissions.
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(m_file.fd(), st.st_mode & 07777);
    m_buffer.reserve(kWriterBuffer);
}

// Also cleans up after a commit that threw before the rename took effect. The error_code form
// keeps remove from throwing while an exception unwinds.
AtomicFileWriter::~AtomicFileWriter()
{
    if (!m_committed) {
        m_file.close();
        std::error_code ec;
        std::filesystem::remove(m_tempPath, ec);
    }
}

void AtomicFileWriter::write(const void *data, std::size_t count)
{
    const auto *p = static_cast<const std::uint8_t *>(data);
    // Flushing first keeps the bytes in order: with 61000 buffered, another 1000 would exceed
    // 61440, so the 61000 go out and the 1000 are buffered. A piece of 61440 or more then finds
    // the buffer empty and is written directly.
    if (m_buffer.size() + count > kWriterBuffer)
        flushBuffer();
    if (count >= kWriterBuffer) {
        m_file.writeExact(m_written, p, count);
        m_written += count;
        return;
    }
    m_buffer.insert(m_buffer.end(), p, p + count);
}

void AtomicFileWriter::flushBuffer()
{
    if (m_buffer.empty())
        return;
    m_file.writeExact(m_written, m_buffer.data(), m_buffer.size());
    m_written += m_buffer.size();
    m_buffer.clear();
}

void AtomicFileWriter::commit()
{
    // The data must be on disk before the rename, or a crash could leave the target's name on an
    // incomplete file.
    flushBuffer();
    m_file.sync();
    m_file.close();
    if (::rename(m_tempPath.c_str(), m_target.c_str()) != 0)
        throwIo("Cannot create file", m_target.string(), errno);
    m_committed = true;
    const std::filesystem::path folder = m_target.has_parent_path() ? m_target.parent_path() : ".";
    // Syncing the folder makes the rename itself durable. Failure is ignored here, since the new
    // file is already in place.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

} // namespace vellora
