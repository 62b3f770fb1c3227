#pragma once
// The per-thread parallelism switch: every OpenMP region of the program takes
// it as its `if` condition, so a thread that already runs beside others
// (loader threads, background workers) runs its regions on itself alone.

namespace omb {

// True in every new thread.
bool threadParallelism();
void setThreadParallelism(bool on);

// Sets the switch for a stretch of code and restores the previous value when
// it leaves, also when an exception passes.
class ThreadParallelismScope {
public:
    explicit ThreadParallelismScope(bool on) : previous_(threadParallelism()) { setThreadParallelism(on); }
    ~ThreadParallelismScope() { setThreadParallelism(previous_); }
    ThreadParallelismScope(const ThreadParallelismScope&) = delete;
    ThreadParallelismScope& operator=(const ThreadParallelismScope&) = delete;

private:
    bool previous_;
};

} // namespace omb
