#pragma once

#include "base/error.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vellora {

// Damaged containers, missing streams, failing file operations: every failure of the
// container carries one of these.
class StorageError : public Error {
public:
    using Error::Error;
};

// An open file descriptor, closed on destruction. Reads and writes are positional and
// complete: a short read is an error, never a silently shorter result.
class FileHandle {
public:
    FileHandle() = default;
    FileHandle(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    FileHandle(FileHandle &&other) noexcept;
    FileHandle &operator=(FileHandle &&other) noexcept;
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    ~FileHandle();

    // Read access; others may read too, but a writer holding the file keeps us out.
    static FileHandle openShared(const std::filesystem::path &path);
    // Read and write access to an existing or new file; no one else may hold it.
    static FileHandle openExclusive(const std::filesystem::path &path, bool create);

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const std::string &path() const { return m_path; }
    void close();

    std::uint64_t size() const;
    void readExact(std::uint64_t offset, void *target, std::size_t count) const;
    void writeExact(std::uint64_t offset, const void *source, std::size_t count);
    void truncate(std::uint64_t size);
    void sync();

private:
    static FileHandle openLocked(const std::filesystem::path &path, int openFlags, int lockOperation);

    int m_fd = -1;
    std::string m_path;
};

// Thrown by WorkingStream when the spill to a temporary file fails; the container turns it
// into its own message after clearing itself.
class SpillError : public StorageError {
public:
    using StorageError::StorageError;
};

// Where a container keeps the blocks it writes: memory first, a temporary file once it
// grows past the memory limit, or the container file itself in direct mode.
class WorkingStream {
public:
    WorkingStream() = default;
    static WorkingStream onFile(FileHandle file);

    std::uint64_t size() const { return m_size; }
    bool isMemory() const { return !m_file.isOpen(); }
    const std::string &temporaryFileName() const { return m_tempName; }

    void read(std::uint64_t offset, void *target, std::size_t count) const;
    // Writes inside the current size only; grow with setSize first.
    void write(std::uint64_t offset, const void *source, std::size_t count);
    // Same size: nothing. Growing a memory stream past memoryCache moves it into a
    // temporary file (SpillError when that fails).
    void setSize(std::uint64_t newSize, std::uint64_t memoryCache);
    // Moves a memory stream already larger than memoryCache into a temporary file.
    void applyMemoryLimit(std::uint64_t memoryCache);
    void flush();

    // Closes the stream; a temporary file is deleted (only one named like a temporary file).
    void release();

private:
    void spill();

    std::vector<std::uint8_t> m_memory;
    FileHandle m_file;
    std::string m_tempName;
    std::uint64_t m_size = 0;
};

// Writes a file beside its target and moves it over the target only once it is complete
// and on disk, so a failure at any point leaves the old file as it was.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::filesystem::path &target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    void write(const void *data, std::size_t count);
    void commit();

private:
    void flushBuffer();

    std::filesystem::path m_target;
    std::filesystem::path m_tempPath;
    FileHandle m_file;
    std::uint64_t m_written = 0;
    std::vector<std::uint8_t> m_buffer;
    bool m_committed = false;
};

} // namespace vellora
