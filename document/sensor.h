#pragma once
// Sensor: a calibration group of a chunk's cameras. Only what the chunk and
// frame structure use is here so far: the film flag and the filter test.

#include <atomic>
#include <memory>

#include "document/object.h"

namespace omb {

class Sensor : public ChunkObject {
public:
    static constexpr int kTypeIndex = 20;
    ~Sensor() override;

    bool isFilm() const { return film_.load(); }
    void setFilm(bool film);
    // Sensors form no rigs yet: every sensor is its own master.
    bool isMaster() const { return true; }
    // 0x1 master sensors, 0x2 slave sensors, 0x4 film sensors.
    bool matches(int flags) const;
    void copyFrom(const Sensor& other);

protected:
    Sensor(const std::shared_ptr<Chunk>& chunk, int key);

private:
    std::atomic<bool> film_{false};
};

} // namespace omb
