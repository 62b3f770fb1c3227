#include "base/io/memory_buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace omb {

namespace {

uint32_t stateOf(std::ios_base::openmode mode)
{
    uint32_t state = 0;
    if (!(mode & std::ios_base::in)) state |= 4;
    if (!(mode & std::ios_base::out)) state |= 2;
    if (mode & std::ios_base::app) state |= 8;
    if (mode & std::ios_base::ate) state |= 16;
    return state;
}

} // namespace

memory_buffer::memory_buffer(std::ios_base::openmode mode) : state_(stateOf(mode)) {}

memory_buffer::memory_buffer(std::ios_base::openmode mode, uint64_t windowLimit)
    : state_(stateOf(mode)), windowLimit_(windowLimit)
{
}

void memory_buffer::releaseStorage() noexcept
{
    if ((state_ & Owns) && storage_) delete[] storage_;
    storage_ = nullptr;
    length_ = 0;
    setg(nullptr, nullptr, nullptr);
    setp(nullptr, nullptr);
    state_ &= ~uint32_t(Owns);
    highWater_ = 0;
}

char* memory_buffer::dataEnd() const
{
    if (state_ & Constant) return storage_ + length_;
    return std::max(pptr() ? pptr() : storage_, storage_ + highWater_);
}

void memory_buffer::armGet(char* position)
{
    const uint64_t left = static_cast<uint64_t>(std::max(dataEnd(), position) - position);
    setg(storage_, position, position + std::min(left, windowLimit_));
}

// The put window starts at its position: pbump counts in int and could not
// reach an offset past 2 GiB from the storage start.
void memory_buffer::armPut(char* position)
{
    const uint64_t left = static_cast<uint64_t>(storage_ + length_ - position);
    setp(position, position + std::min(left, windowLimit_));
}

void memory_buffer::raiseHighWater()
{
    if (pptr() && putOffset() > highWater_) highWater_ = putOffset();
}

memory_buffer::int_type memory_buffer::overflow(int_type c)
{
    if ((state_ & Append) && pptr() && pptr() < storage_ + highWater_) armPut(storage_ + highWater_);
    if (traits_type::eq_int_type(c, traits_type::eof())) return 0;
    if (pptr() && pptr() < storage_ + length_) {
        if (pptr() == epptr()) armPut(pptr());
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }
    if (state_ & Constant) return traits_type::eof();

    uint64_t increment = length_ / 2 <= 32 ? 32 : length_ / 2;
    while (length_ > std::numeric_limits<uint64_t>::max() - increment) {
        increment /= 2;
        if (increment == 0) return traits_type::eof();
    }
    const uint64_t newLength = length_ + increment;
    auto fresh = std::make_unique<char[]>(newLength);
    char* newStorage = fresh.get();
    if (length_ != 0) {
        const uint64_t put = pptr() ? putOffset() : 0;
        const bool hasGet = gptr() != nullptr;
        const uint64_t get = hasGet ? static_cast<uint64_t>(gptr() - storage_) : 0;
        std::memcpy(newStorage, storage_, length_);
        if (state_ & Owns) delete[] storage_;
        storage_ = fresh.release();
        length_ = newLength;
        armPut(storage_ + put);
        if ((state_ & Unreadable) || !hasGet) setg(storage_, nullptr, nullptr);
        else setg(storage_, storage_ + get, std::min(pptr() + 1, storage_ + get + windowLimit_));
    } else {
        if (state_ & Owns) delete[] storage_;
        storage_ = fresh.release();
        length_ = newLength;
        highWater_ = 0;
        armPut(storage_);
        if (state_ & Unreadable) setg(storage_, nullptr, nullptr);
        else setg(storage_, storage_, storage_ + 1);
    }
    state_ |= Owns;
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

memory_buffer::int_type memory_buffer::underflow()
{
    if (!gptr()) return traits_type::eof();
    if (gptr() >= dataEnd()) return traits_type::eof();
    armGet(gptr());
    return traits_type::to_int_type(*gptr());
}

memory_buffer::int_type memory_buffer::pbackfail(int_type c)
{
    if (!gptr() || gptr() == storage_) return traits_type::eof();
    const bool isEof = traits_type::eq_int_type(c, traits_type::eof());
    if (!isEof && traits_type::to_char_type(c) != gptr()[-1] && (state_ & Constant)) return traits_type::eof();
    armGet(gptr() - 1);
    if (isEof) return 0;
    *gptr() = traits_type::to_char_type(c);
    return c;
}

memory_buffer::pos_type memory_buffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                               std::ios_base::openmode which)
{
    const pos_type failed(off_type(-1));
    raiseHighWater();
    const off_type high = static_cast<off_type>(highWater_);
    const bool in = (which & std::ios_base::in) != 0;
    const bool out = (which & std::ios_base::out) != 0;
    if (in && gptr()) {
        off_type target;
        if (direction == std::ios_base::end) target = offset + high;
        else if (direction == std::ios_base::cur) {
            if (out) return failed;
            target = offset + static_cast<off_type>(gptr() - storage_);
        } else if (direction == std::ios_base::beg) target = offset;
        else return failed;
        if (target < 0 || target > high) return failed;
        armGet(storage_ + target);
        if (out && pptr()) armPut(storage_ + target);
        return pos_type(target);
    }
    if (out && pptr()) {
        off_type target;
        if (direction == std::ios_base::end) target = offset + high;
        else if (direction == std::ios_base::cur) target = offset + static_cast<off_type>(putOffset());
        else if (direction == std::ios_base::beg) target = offset;
        else return failed;
        if (target < 0 || target > high) return failed;
        armPut(storage_ + target);
        return pos_type(target);
    }
    return offset == 0 ? pos_type(0) : failed;
}

memory_buffer::pos_type memory_buffer::seekpos(pos_type position, std::ios_base::openmode which)
{
    const pos_type failed(off_type(-1));
    raiseHighWater();
    const off_type target = static_cast<off_type>(position);
    if (target == -1) return failed;
    const bool inRange = target >= 0 && static_cast<uint64_t>(target) <= highWater_;
    if ((which & std::ios_base::in) && gptr()) {
        if (!inRange) return failed;
        armGet(storage_ + target);
        if ((which & std::ios_base::out) && pptr()) armPut(storage_ + target);
        return pos_type(target);
    }
    if ((which & std::ios_base::out) && pptr() && inRange) {
        armPut(storage_ + target);
        return pos_type(target);
    }
    return failed;
}

std::string memory_buffer::str() const
{
    if (!(state_ & Constant) && pptr()) return std::string(storage_, std::max(pptr(), storage_ + highWater_));
    if ((state_ & Unreadable) || !gptr()) return std::string();
    return std::string(storage_, storage_ + length_);
}

omemorystream::omemorystream(std::ios_base::openmode mode)
    : std::ostream(nullptr), buffer_(mode | std::ios_base::out)
{
    std::ostream::rdbuf(&buffer_);
}

} // namespace omb
