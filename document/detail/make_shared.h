#pragma once
// MakeShared<T>: lets the owner of a document kind build it with
// std::make_shared (one allocation, the weak self pointer filled) although
// the kind's constructors are not public.

#include <memory>
#include <utility>

namespace omb::detail {

template <class T>
class MakeShared final : public T {
public:
    template <class... Args>
    explicit MakeShared(Args&&... args) : T(std::forward<Args>(args)...)
    {
    }
    ~MakeShared() override = default;
};

template <class T, class... Args>
std::shared_ptr<T> makeShared(Args&&... args)
{
    return std::make_shared<MakeShared<T>>(std::forward<Args>(args)...);
}

} // namespace omb::detail
