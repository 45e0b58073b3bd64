/*
 * Wraps byte memory in standard streams: reading walks a get area laid straight over the caller's
 * span, and writing appends to the caller's vector. Neither is owned, so both must outlive the
 * stream, and the memory being read must not move meanwhile. No put area is set up, so written
 * characters reach the vector at once and need no flush.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <span>
#include <streambuf>
#include <vector>

namespace vellora {

// Codecs take standard streams; these hand them a resource's bytes without a copy.

// Reads borrowed memory, with seeking, so sniffing readers can rewind.
class ByteReadBuffer final : public std::streambuf {
public:
    explicit ByteReadBuffer(std::span<const std::uint8_t> bytes)
    {
        char *begin = reinterpret_cast<char *>(const_cast<std::uint8_t *>(bytes.data()));
        setg(begin, begin, begin + bytes.size());
    }

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        if (!(which & std::ios_base::in))
            return pos_type(off_type(-1));
        off_type base = 0;
        // Offsets are turned into positions from the start: with 4 of 10 bytes read, moving by 2
        // from the current place gives 6, and by -3 from the end gives 7.
        if (dir == std::ios_base::cur)
            base = gptr() - eback();
        else if (dir == std::ios_base::end)
            base = egptr() - eback();
        return seekpos(pos_type(base + off), which);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override
    {
        const off_type at = off_type(pos);
        // The position just past the last byte is allowed; reading there reports the end.
        if (!(which & std::ios_base::in) || at < 0 || at > egptr() - eback())
            return pos_type(off_type(-1));
        setg(eback(), eback() + at, egptr());
        return pos;
    }
    std::streamsize showmanyc() override { return egptr() - gptr(); }
};

class ByteReadStream final : public std::istream {
public:
    explicit ByteReadStream(std::span<const std::uint8_t> bytes) : std::istream(nullptr), m_buffer(bytes)
    {
        // The base is constructed before m_buffer, so it starts with no buffer, which sets badbit;
        // attaching the buffer here also clears that state.
        rdbuf(&m_buffer);
    }

private:
    ByteReadBuffer m_buffer;
};

// Appends to a borrowed byte vector; tellp reports the bytes written so far.
class ByteWriteBuffer final : public std::streambuf {
public:
    explicit ByteWriteBuffer(std::vector<std::uint8_t> &out) : m_out(out) {}

protected:
    std::streamsize xsputn(const char *s, std::streamsize n) override
    {
        m_out.insert(m_out.end(), reinterpret_cast<const std::uint8_t *>(s),
                     reinterpret_cast<const std::uint8_t *>(s) + n);
        return n;
    }
    int_type overflow(int_type c) override
    {
        // An eof argument stores nothing, yet not_eof makes the call count as success.
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            m_out.push_back(std::uint8_t(traits_type::to_char_type(c)));
        return traits_type::not_eof(c);
    }
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        // Only position queries: the writers here never seek back.
        if (off == 0 && dir == std::ios_base::cur && (which & std::ios_base::out))
            return pos_type(off_type(m_out.size()));
        return pos_type(off_type(-1));
    }

private:
    std::vector<std::uint8_t> &m_out;
};

class ByteWriteStream final : public std::ostream {
public:
    explicit ByteWriteStream(std::vector<std::uint8_t> &out) : std::ostream(nullptr), m_buffer(out)
    {
        rdbuf(&m_buffer);
    }

private:
    ByteWriteBuffer m_buffer;
};

} // namespace vellora
