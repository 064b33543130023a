/*
 * Stores the elements in one vector with a run of unused slots, gapBegin_ up to but not including
 * gapEnd_, somewhere among them. Access by index skips that run; insert and erase first slide it
 * to the index, then shrink or widen it by one slot. Indices are not checked: they must be below
 * size(), though insert also takes size() itself to append.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace vantrel {

// A sequence with a movable gap: inserting or erasing near the last change costs
// only the distance from it, so editing a long list around one row stays cheap.
template <typename T>
class GapBuffer {
  public:
    std::size_t size() const { return data_.size() - (gapEnd_ - gapBegin_); }
    bool empty() const { return size() == 0; }

    T& operator[](std::size_t index) { return data_[Slot(index)]; }
    const T& operator[](std::size_t index) const { return data_[Slot(index)]; }

    void insert(std::size_t index, T value) {
        if (gapBegin_ == gapEnd_) {
            Grow();
        }
        MoveGapTo(index);
        data_[gapBegin_++] = std::move(value);
    }

    void erase(std::size_t index) {
        MoveGapTo(index);
        data_[gapEnd_++] = T{};  // lets go of what the element held
    }

    void clear() {
        data_.clear();
        gapBegin_ = gapEnd_ = 0;
    }

  private:
    // With gapBegin_ 2 and gapEnd_ 5, index 1 is slot 1 and index 2 is slot 5.
    std::size_t Slot(std::size_t index) const {
        return index < gapBegin_ ? index : index + (gapEnd_ - gapBegin_);
    }

    void MoveGapTo(std::size_t index) {
        if (index < gapBegin_) {
            const std::size_t count = gapBegin_ - index;
            // Moved from the last element down, as source and target may overlap when more
            // elements move than the gap is wide.
            std::move_backward(data_.begin() + static_cast<std::ptrdiff_t>(index),
                               data_.begin() + static_cast<std::ptrdiff_t>(gapBegin_),
                               data_.begin() + static_cast<std::ptrdiff_t>(gapEnd_));
            gapBegin_ -= count;
            gapEnd_ -= count;
        } else if (index > gapBegin_) {
            const std::size_t count = index - gapBegin_;
            std::move(data_.begin() + static_cast<std::ptrdiff_t>(gapEnd_),
                      data_.begin() + static_cast<std::ptrdiff_t>(gapEnd_ + count),
                      data_.begin() + static_cast<std::ptrdiff_t>(gapBegin_));
            gapBegin_ += count;
            gapEnd_ += count;
        }
    }

    void Grow() {
        const std::size_t extra = std::max<std::size_t>(16, data_.size());
        // Called with the gap empty, so the new slots become the whole gap; at least doubling the
        // vector keeps repeated inserts from reallocating each time.
        data_.insert(data_.begin() + static_cast<std::ptrdiff_t>(gapEnd_), extra, T{});
        gapEnd_ += extra;
    }

    std::vector<T> data_;
    std::size_t gapBegin_ = 0;
    std::size_t gapEnd_ = 0;
};

}  // namespace vantrel
