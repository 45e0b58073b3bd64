/*
 * Checks that a path names a regular file and reads its bytes up to a cap. The reader opens first
 * and then asks the descriptor itself for type and size, so checks and reading concern the same
 * file. Each early return closes the descriptor through its owner.
 */
#include "base/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {

namespace {

// Owns one descriptor. Copying is ruled out because two owners would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

bool isRegularFile(const std::string &path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

RegularFileResult readRegularFileBytes(const std::string &path, std::vector<std::uint8_t> &out, std::uint64_t maxBytes,
                                       bool readBytes)
{
    // Non-blocking: a FIFO without a writer would otherwise wait forever in open().
    Descriptor fd(path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    // An empty path is tested first, since open() was not called and errno says nothing about it.
    if (fd.get() < 0)
        return (path.empty() || errno == ENOENT || errno == ENOTDIR) ? RegularFileResult::Missing
                                                                     : RegularFileResult::Unreadable;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return RegularFileResult::Unreadable;
    if (!S_ISREG(st.st_mode))
        return RegularFileResult::NotRegular;
    if (st.st_size < 0 || std::uint64_t(st.st_size) > maxBytes)
        return RegularFileResult::TooLarge;
    if (!readBytes)
        return RegularFileResult::Ok;
    // The size is fixed here, so a file growing meanwhile cannot push the read past maxBytes.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        // read() may deliver less than asked for, so it continues at `done`.
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return RegularFileResult::Unreadable;
        if (n == 0)
            break; // the file shrank while being read: keep what is there
        done += std::size_t(n);
    }
    bytes.resize(done);
    // Swapped in only after the last read succeeded.
    out.swap(bytes);
    return RegularFileResult::Ok;
}

} // namespace vellora
