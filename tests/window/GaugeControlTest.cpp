/*
 * Checks how a gauge turns a used amount and a capacity into a fill and a warning, what it reports
 * to its observer, and which label is picked for a given width. The gauge tests build a gauge from
 * one shared template and a recorder, drive it through SetLevel or ClearLevel, then compare its
 * getters or the recorded kinds. The label test needs no gauge, only a list ordered from longest
 * to shortest.
 */
#include "window/GaugeControl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace vantrel {
namespace {

constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();

// Counts the changes a gauge reports, by kind.
class Changes final : public ControlObserver {
  public:
    void ControlChanged(const Control&, const ControlChange& change) override {
        kinds.push_back(change.kind);
    }
    std::vector<ControlChangeKind> kinds;
};

const ControlTemplate kGauge{1, ControlKind::kGauge, "", 0, 0, 50, 8};

TEST(GaugeControl, FillsAsFarAsTheLevelGoesAndWarnsPastTheCapacity) {
    struct Case {
        std::int64_t used;
        std::int64_t capacity;
        int fill;
        bool warning;
    };
    // The fill is a share in thousandths: 24 of 32 gives 750. A full gauge does not warn yet; one
    // past it does, with the fill held at kGaugeRange.
    const Case cases[] = {
        {0, 32, 0, false},
        {1, 3, 333, false},
        {24, 32, 750, false},
        {32, 32, kGaugeRange, false},
        {33, 32, kGaugeRange, true},
        {kMost, 32, kGaugeRange, true},
        // Capacities too large to multiply out.
        {kMost / 2, kMost, 500, false},
        {kMost, kMost / 2, kGaugeRange, true},
        // Nothing to measure against.
        {5, 0, 0, false},
        {-5, 32, 0, false},
    };
    for (const Case& c : cases) {
        // Declared before the gauge that reports to it, so it is destroyed after it.
        Changes changes;
        GaugeControl gauge(kGauge, changes);
        gauge.SetLevel(c.used, c.capacity, "figure");
        EXPECT_EQ(gauge.Fill(), c.fill) << c.used << " of " << c.capacity;
        EXPECT_EQ(gauge.Warning(), c.warning) << c.used << " of " << c.capacity;
    }
}

TEST(GaugeControl, ItsTextIsItsTooltipAndItsChangesAreToldOnce) {
    Changes changes;
    GaugeControl gauge(kGauge, changes);
    gauge.SetLevel(36, 32, "112% of 32 MiB, 2 cartridges", {"112%"});
    EXPECT_EQ(gauge.ToolTip(), "112% of 32 MiB, 2 cartridges");
    EXPECT_EQ(gauge.Labels(), (std::vector<std::string>{"112% of 32 MiB, 2 cartridges", "112%"}));
    // The vectors compare in order, so this also fixes the sequence of the reports.
    EXPECT_EQ(changes.kinds,
              (std::vector<ControlChangeKind>{ControlChangeKind::kToolTip, ControlChangeKind::kText,
                                              ControlChangeKind::kGauge}));
    changes.kinds.clear();
    gauge.SetLevel(36, 32, "112% of 32 MiB, 2 cartridges", {"112%"});
    EXPECT_TRUE(changes.kinds.empty()) << "the same level again changes nothing";
    gauge.ClearLevel();
    EXPECT_EQ(gauge.Fill(), 0);
    EXPECT_FALSE(gauge.Warning());
    EXPECT_TRUE(gauge.Labels().empty());
    EXPECT_TRUE(gauge.ToolTip().empty());
}

TEST(GaugeControl, TheBarShowsTheLongestLabelThatFits) {
    const std::vector<std::string> labels{"112% of 32 MiB, 2 cartridges", "112%, 2 cartridges",
                                          "112%"};
    // One pixel a byte makes the labels 28, 18 and 4 wide: 27 just misses the first, 4 is an exact
    // fit, and 3 leaves nothing.
    const auto width = [](std::string_view label) { return static_cast<int>(label.size()); };
    EXPECT_EQ(LabelThatFits(labels, 100, width), labels[0]);
    EXPECT_EQ(LabelThatFits(labels, 27, width), labels[1]);
    EXPECT_EQ(LabelThatFits(labels, 4, width), labels[2]);
    EXPECT_EQ(LabelThatFits(labels, 3, width), "");
}

}  // namespace
}  // namespace vantrel
