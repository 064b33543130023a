#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "window/Dialog.h"
#include "window/DialogHost.h"
#include "window/DialogUnits.h"
#include "window/GaugeControl.h"

namespace vantrel {

// A host with no window: choosers answer from a script, message boxes are
// recorded, and a caller acts as the user through the dialog's User* calls. It
// measures the window at the reference base units.
class HeadlessHost : public DialogHost {
  public:
    // The next chooser returns these files (all in one folder) with this filter.
    void ChooseNext(std::vector<std::string> paths, int filterIndex = 1);
    void CancelNext();
    // The next Yes/No message gets this answer; one nobody scripted gets "No".
    void AnswerNext(bool yes);
    // The next Yes/Split/No message gets this answer; one nobody scripted gets "No".
    void AnswerNextSplit(SplitAnswer answer) { splitAnswers_.push_back(answer); }

    // Yes/No messages included, in the order shown, each list in its text.
    const std::vector<MessageBoxRequest>& messageBoxes() const { return messageBoxes_; }
    const std::vector<ChooserRequest>& choosers() const { return choosers_; }
    const std::vector<PictureBoxRequest>& pictureBoxes() const { return pictureBoxes_; }
    // How often each picture control was given a new picture.
    int PictureChanges(int id) const;
    // A gauge as its changes last told it: fill, warning and text.
    struct DrawnGauge {
        int fill = 0;
        bool warning = false;
        std::string text;
    };
    DrawnGauge Gauge(int id) const;
    void ClearRecords();
    // The screen's work area the window must keep to; none by default.
    void SetAvailableArea(std::optional<WindowRect> area) { availableArea_ = area; }

    WindowRect OpenWindow(Dialog& dialog) override;
    void WindowChanged(const Dialog&) override {}
    void FocusChanged(int) override {}
    void ControlChanged(const Control& control, const ControlChange& change) override;
    void ShowMessageBox(const MessageBoxRequest& request) override;
    bool AskYesNo(const MessageBoxRequest& request) override;
    SplitAnswer AskYesSplitNo(const MessageBoxRequest& request) override;
    void ShowPictureBox(const PictureBoxRequest& request) override;
    std::optional<ChooserAnswer> RunChooser(const ChooserRequest& request) override;
    void PostedWork() override;
    void DialogEnded(int) override {}
    void RunModal(Dialog&) override {}
    std::optional<WindowRect> AvailableArea() const override { return availableArea_; }

  private:
    static MessageBoxRequest Recorded(const MessageBoxRequest& request);

    Dialog* dialog_ = nullptr;
    std::deque<std::optional<ChooserAnswer>> answers_;
    std::deque<bool> yesNoAnswers_;
    std::deque<SplitAnswer> splitAnswers_;
    std::vector<MessageBoxRequest> messageBoxes_;
    std::vector<ChooserRequest> choosers_;
    std::vector<PictureBoxRequest> pictureBoxes_;
    std::map<int, int> pictureChanges_;
    std::map<int, DrawnGauge> gauges_;
    std::optional<WindowRect> availableArea_;
};

}  // namespace vantrel
