#include "model/resources/regular_file.h"

#include "model/resources/resource_error.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {

namespace {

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

// Opens without blocking (a FIFO without a writer would otherwise wait forever) and
// answers the size of the regular file behind the descriptor.
std::uint64_t openChecked(const std::string &path, std::uint64_t maxBytes, Descriptor &fd)
{
    if (fd.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            throw ResourceError(resourceMessage(resource_msg::kFileDoesNotExist, path));
        throw ResourceError(resourceMessage(resource_msg::kCannotReadFile, path));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw ResourceError(resourceMessage(resource_msg::kCannotReadFile, path));
    if (!S_ISREG(st.st_mode))
        throw ResourceError(resourceMessage(resource_msg::kNotRegularFile, path));
    if (st.st_size < 0 || std::uint64_t(st.st_size) > maxBytes)
        throw ResourceError(resourceMessage(resource_msg::kFileTooLarge, path));
    return std::uint64_t(st.st_size);
}

int openForReading(const std::string &path)
{
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

} // namespace

bool isRegularFile(const std::string &path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void checkRegularFile(const std::string &path, std::uint64_t maxBytes)
{
    Descriptor fd(openForReading(path));
    openChecked(path, maxBytes, fd);
}

void readRegularFile(const std::string &path, std::vector<std::uint8_t> &out, std::uint64_t maxBytes)
{
    Descriptor fd(openForReading(path));
    const std::uint64_t size = openChecked(path, maxBytes, fd);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw ResourceError(resourceMessage(resource_msg::kCannotReadFile, path));
        if (n == 0)
            break; // the file shrank while being read: keep what is there
        done += std::size_t(n);
    }
    bytes.resize(done);
    out.swap(bytes);
}

} // namespace vellora
