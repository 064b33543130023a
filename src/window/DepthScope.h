#pragma once

namespace vantrel {

// Counts how deep code is inside nested scopes of one kind, such as event
// handlers, so it can tell whether it is running inside one.
class DepthScope {
  public:
    explicit DepthScope(int& depth) : depth_(depth) { ++depth_; }
    ~DepthScope() { --depth_; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

  private:
    int& depth_;
};

}  // namespace vantrel
