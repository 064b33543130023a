/*
 * Turns a used amount and a capacity into a fill and a warning flag, and keeps the texts from
 * which LabelThatFits picks. SetLevel stores the new state before it notifies, so a listener that
 * reads back gets the new values.
 */
#include "window/GaugeControl.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace vantrel {

void GaugeControl::SetLevel(std::int64_t used, std::int64_t capacity, std::string text,
                            std::vector<std::string> shorter) {
    int fill = 0;
    if (capacity > 0 && used > 0) {
        // Divided first where the product could overflow: the bar needs no more precision.
        const std::int64_t whole = std::min(used, capacity);
        // 1 of 3 gives 1 * 1000 / 3 = 333. The divided form runs only for a huge capacity, so its
        // divisor cannot be zero.
        fill = static_cast<int>(capacity > std::numeric_limits<std::int64_t>::max() / kGaugeRange
                                    ? whole / (capacity / kGaugeRange)
                                    : whole * kGaugeRange / capacity);
        fill = std::clamp(fill, 0, kGaugeRange);
    }
    const bool warning = capacity > 0 && used > capacity;
    // Shorter forms without a text are dropped, so they cannot count as a change.
    if (text.empty()) {
        shorter.clear();
    }
    // Compared before the members are overwritten.
    const bool changed = fill != fill_ || warning != warning_ || shorter != shorter_;
    fill_ = fill;
    warning_ = warning;
    shorter_ = std::move(shorter);
    SetToolTip(text);
    SetText(std::move(text));
    if (changed) {
        Notify(ControlChangeKind::kGauge);
    }
}

std::vector<std::string> GaugeControl::Labels() const {
    std::vector<std::string> labels;
    if (!Text().empty()) {
        labels.push_back(Text());
        labels.insert(labels.end(), shorter_.begin(), shorter_.end());
    }
    return labels;
}

std::string LabelThatFits(const std::vector<std::string>& labels, int room,
                          const std::function<int(std::string_view)>& width) {
    for (const std::string& label : labels) {
        if (width(label) <= room) {
            return label;
        }
    }
    return {};
}

}  // namespace vantrel
