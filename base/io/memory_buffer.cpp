#include "base/io/memory_buffer.h"

namespace omb {

memory_buffer::int_type memory_buffer::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    data_.push_back(traits_type::to_char_type(c));
    return c;
}

std::streamsize memory_buffer::xsputn(const char* s, std::streamsize n)
{
    if (n > 0) data_.append(s, static_cast<size_t>(n));
    return n;
}

} // namespace omb
