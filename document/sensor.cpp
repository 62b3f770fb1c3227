#include "document/sensor.h"

namespace omb {

Sensor::Sensor(const std::shared_ptr<Chunk>& chunk, int key) : ChunkObject(kTypeIndex, key, chunk) {}
Sensor::~Sensor() = default;

void Sensor::setFilm(bool film)
{
    if (film_.exchange(film) == film) return;
    markModified();
}

bool Sensor::matches(int flags) const
{
    if ((flags & 0x1) && !isMaster()) return false;
    if ((flags & 0x2) && isMaster()) return false;
    if ((flags & 0x4) && !isFilm()) return false;
    return true;
}

void Sensor::copyFrom(const Sensor& other)
{
    if (&other == this) return;
    ChunkObject::copyFrom(other);
    film_.store(other.isFilm());
}

} // namespace omb
