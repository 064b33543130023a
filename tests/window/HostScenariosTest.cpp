// The scenarios every host runs, here on the headless host: what the window layer
// itself decides.

#include <gtest/gtest.h>

#include <memory>

#include "HeadlessHost.h"
#include "HostScenarios.h"

namespace vantrel::test {
namespace {

// The user acts through the dialog's own calls; what "shows" is the model itself.
class HeadlessDriver : public HostDriver {
  public:
    // Has to come before the other calls that act on or read the dialog, since they use dialog_
    // without a null check. The driver keeps only a pointer, so the dialog must stay alive as long
    // as it is driven.
    void Open(Dialog& dialog) override {
        dialog_ = &dialog;
        dialog.Create(host_);
    }
    void Click(int id) override { dialog_->UserClick(id); }
    void DoubleClickRow(int id, int row) override { dialog_->UserDoubleClick(id, row); }
    void Press(KeyPress key) override {
        // A combination without a dialog key gives nullopt and is dropped here, so the dialog
        // never hears of it.
        if (const auto dialogKey = ToDialogKey(key)) {
            dialog_->UserKey(*dialogKey);
        }
    }
    void Drop(int id, const std::vector<std::string>& paths) override {
        dialog_->UserDropFiles(id, paths);
    }
    void CloseBox() override { dialog_->UserRequestClose(); }
    void GrowBy(int width, int height) override {
        // The dialog is given a whole new size, so the growth is added to the current one: 300
        // wide grown by 40 asks for 340.
        const WindowRect rect = dialog_->GetWindowRect();
        dialog_->UserResizeWindow(rect.width + width, rect.height + height);
    }
    // Actions call straight into the dialog, so the driver has no queued events to wait for.
    void Settle() override {}
    void ChooseNext(const std::optional<ChooserAnswer>& answer) override {
        // An empty optional stands for a cancelled chooser, which is queued by a call of its own.
        if (answer) {
            host_.ChooseNext(answer->paths, answer->filterIndex);
        } else {
            host_.CancelNext();
        }
    }
    void AnswerNext(bool yes) override { host_.AnswerNext(yes); }
    std::vector<MessageBoxRequest> Boxes() const override { return host_.messageBoxes(); }
    std::vector<PictureBoxRequest> PictureBoxes() const override { return host_.pictureBoxes(); }
    // The layer draws nothing: the view is the control's hover picture while it may show.
    void Hover(int id) override { hovered_ = id; }
    // Clears the hover whichever control is named, as only one can be hovered at a time.
    void Unhover(int) override { hovered_ = 0; }
    std::optional<HoverShown> ShownHover(int id) const override {
        const auto& picture = dialog_->Item<PictureControl>(id);
        const RgbPicture& view = picture.GetHoverPicture();
        // The empty check also guards the pixel reads below, which would otherwise run past the
        // end of rgb.
        if (hovered_ != id || view.empty() || !picture.IsWindowEnabled()) {
            return std::nullopt;
        }
        // Pixels lie row after row, three bytes each. In a 4 x 2 picture the middle is pixel 1 * 4
        // + 2 = 6, so its colour starts at byte 18.
        const auto middle =
            static_cast<std::size_t>(view.height / 2 * view.width + view.width / 2) * 3;
        return HoverShown{WindowSize{view.width, view.height},
                          {view.rgb[middle], view.rgb[middle + 1], view.rgb[middle + 2]},
                          false};
    }

    bool ShownOpen() const override { return !dialog_->ended(); }
    int ShownFocus() const override { return dialog_->focus(); }
    // Any nonzero check state counts as checked.
    bool ShownChecked(int id) const override { return dialog_->Item<Button>(id).GetCheck() != 0; }
    int ShownSelection(int id) const override { return dialog_->Item<ListBox>(id).GetCurSel(); }
    std::vector<std::string> ShownRows(int id) const override {
        const auto& list = dialog_->Item<ListBox>(id);
        std::vector<std::string> rows;
        rows.reserve(static_cast<std::size_t>(list.GetCount()));
        for (int row = 0; row < list.GetCount(); ++row) {
            rows.push_back(list.GetText(row));
        }
        return rows;
    }
    // The layer keeps no view: the window hosts answer this for themselves.
    bool ShownInSight(int, int) override { return true; }
    WindowRect ShownPlace(int id) const override {
        // The item is dereferenced unchecked, so the id must belong to a control of the open
        // dialog.
        return dialog_->ControlPlace(*dialog_->GetDlgItem(id));
    }
    WindowSize ShownSize() const override {
        const WindowRect rect = dialog_->GetWindowRect();
        return WindowSize{rect.width, rect.height};
    }
    // No text is drawn here, so there is no width to measure.
    int ShownTextWidth(int) const override { return 0; }
    ShownGauge ShownGaugeOf(int id) const override {
        // Fill, warning and text come from what the host drew, while the tooltip is read from the
        // control itself.
        const HeadlessHost::DrawnGauge drawn = host_.Gauge(id);
        return ShownGauge{drawn.fill, drawn.warning, drawn.text, dialog_->GetDlgItem(id)->ToolTip(),
                          std::nullopt};
    }
    // The headless host only records message boxes, so this and the two calls below return fixed
    // placeholders instead of measurements.
    std::optional<int> BoxTextWidth(const std::string&) const override { return std::nullopt; }
    int BoxLineHeight() const override { return 1; }
    WindowRect BoxWorkArea() const override { return {}; }
    bool TakesDrops(int id) const override {
        return dialog_->GetDlgItem(id)->HasStyle(kStyleAcceptFiles);
    }

  private:
    HeadlessHost host_;
    Dialog* dialog_ = nullptr;
    // Id of the hovered control; 0 means none.
    int hovered_ = 0;
};

TEST(HostScenarios, PassOnTheHeadlessHost) {
    // The factory builds a new driver on each call, so a fresh host comes with it and no queued
    // answers or recorded boxes carry over.
    const auto failures =
        RunHostScenarios("headless", [] { return std::make_unique<HeadlessDriver>(); });
    // Each failure is added separately without stopping, so one run lists them all.
    for (const std::string& failure : failures) {
        ADD_FAILURE() << failure;
    }
}

TEST(KeyPresses, BecomeTheDialogsKeys) {
    using K = KeyPress::Key;
    struct Case {
        KeyPress press;
        std::optional<DialogKey> key;
    };
    // The first flag is shift. Either of the other two alone turns up or down into a move, but
    // both together, or shift with one of them, give no key. Enter still counts with shift and
    // another flag held, whereas shift with right gives nothing.
    const Case cases[] = {
        {{K::kTab}, DialogKey::kTab},
        {{K::kTab, true}, DialogKey::kShiftTab},
        {{K::kTab, false, true}, std::nullopt},
        {{K::kTab, false, false, true}, std::nullopt},
        {{K::kEnter}, DialogKey::kEnter},
        {{K::kEnter, true, true}, DialogKey::kEnter},
        {{K::kEscape}, DialogKey::kEscape},
        {{K::kLeft}, DialogKey::kLeft},
        {{K::kRight, true}, std::nullopt},
        {{K::kUp}, DialogKey::kUp},
        {{K::kDown}, DialogKey::kDown},
        {{K::kSpace}, DialogKey::kSpace},
        {{K::kSpace, false, true}, std::nullopt},
        {{K::kUp, false, false, true}, DialogKey::kMoveUp},
        {{K::kDown, false, true}, DialogKey::kMoveDown},
        {{K::kDown, false, true, true}, std::nullopt},
        {{K::kDown, true, false, true}, std::nullopt},
        {{K::kLeft, false, false, true}, std::nullopt},
        {{K::kOther}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToDialogKey(c.press), c.key)
            << static_cast<int>(c.press.key) << c.press.shift << c.press.ctrl << c.press.alt;
    }
}

TEST(BaseUnits, ComeFromTheFontsAverageWidthAndHeight) {
    // 52 letters 312 pixels wide: 6 on average; 325 rounds up to 6.25 -> 6, 338 to 7.
    EXPECT_EQ(BaseUnitsFromFont(312, 13), (BaseUnits{6, 13}));
    EXPECT_EQ(BaseUnitsFromFont(325, 15), (BaseUnits{6, 15}));
    // 338 / 52 is exactly 6.5, which pins down that a half rounds up.
    EXPECT_EQ(BaseUnitsFromFont(338, 16), (BaseUnits{7, 16}));
    // Both units are held to at least 1, so a font that measures nothing cannot give a zero unit.
    EXPECT_EQ(BaseUnitsFromFont(0, 0), (BaseUnits{1, 1}));
}

}  // namespace
}  // namespace vantrel::test
