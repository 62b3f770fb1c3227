#include "base/io/fixed_buffer.h"

#include <algorithm>
#include <cstring>

namespace omb {

void fixed_buffer::setRange(const void* data, size_t size, std::ios_base::openmode mode) {
    begin_ = static_cast<char*>(const_cast<void*>(data));
    end_ = begin_ + size;
    mode_ = mode;
    if (mode & std::ios_base::in) setg(begin_, begin_, end_);
    else setg(nullptr, nullptr, nullptr);
    if (mode & std::ios_base::out) {
        setp(begin_, end_);
        if (mode & (std::ios_base::app | std::ios_base::ate)) pbump(static_cast<int>(size));
    } else {
        setp(nullptr, nullptr);
    }
}

std::streamsize fixed_buffer::xsgetn(char* s, std::streamsize n) {
    const std::streamsize available = egptr() - gptr();
    const std::streamsize count = std::min(n, available);
    if (count > 0) {
        std::memcpy(s, gptr(), static_cast<size_t>(count));
        setg(eback(), gptr() + count, egptr());
    }
    return count;
}

fixed_buffer::pos_type fixed_buffer::seekoff(off_type offset, std::ios_base::seekdir dir,
                                             std::ios_base::openmode which) {
    const off_type size = end_ - begin_;
    const bool in = (which & std::ios_base::in) && (mode_ & std::ios_base::in);
    const bool out = (which & std::ios_base::out) && (mode_ & std::ios_base::out);
    if (!in && !out) return pos_type(off_type(-1));
    off_type current = in ? gptr() - eback() : pptr() - pbase();
    off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? current : size;
    if (in && out && dir == std::ios_base::cur) return pos_type(off_type(-1));
    const off_type target = base + offset;
    if (target < 0 || target > size) return pos_type(off_type(-1));
    if (in) setg(begin_, begin_ + target, end_);
    if (out) {
        setp(begin_, end_);
        pbump(static_cast<int>(target));
    }
    return pos_type(target);
}

fixed_buffer::pos_type fixed_buffer::seekpos(pos_type pos, std::ios_base::openmode which) {
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

} // namespace omb
