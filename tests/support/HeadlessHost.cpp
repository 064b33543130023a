/*
 * Stands in for a screen: scripted answers wait in queues, and the dialog's calls take them from
 * the front while each request is kept in a list for the caller to read. An answer has to be
 * queued before the action that asks for it, as nothing here waits. Control changes arrive through
 * ControlChanged, which keeps picture counts and gauge states by control id, and OpenWindow has to
 * come before posted work can run.
 */
#include "HeadlessHost.h"

#include "window/MessageLayout.h"

namespace vantrel {

void HeadlessHost::ChooseNext(std::vector<std::string> paths, int filterIndex) {
    answers_.emplace_back(ChooserAnswer{std::move(paths), filterIndex});
}

void HeadlessHost::CancelNext() {
    // The empty optional is queued like an answer, so a cancel keeps its turn between two choices.
    answers_.emplace_back(std::nullopt);
}

void HeadlessHost::AnswerNext(bool yes) {
    yesNoAnswers_.push_back(yes);
}

// The gauges stay, as they hold what is drawn now rather than a record of past calls. Scripted
// answers not yet used stay too.
void HeadlessHost::ClearRecords() {
    messageBoxes_.clear();
    choosers_.clear();
    pictureBoxes_.clear();
    pictureChanges_.clear();
}

int HeadlessHost::PictureChanges(int id) const {
    const auto found = pictureChanges_.find(id);
    return found == pictureChanges_.end() ? 0 : found->second;
}

HeadlessHost::DrawnGauge HeadlessHost::Gauge(int id) const {
    const auto found = gauges_.find(id);
    return found == gauges_.end() ? DrawnGauge{} : found->second;
}

void HeadlessHost::ControlChanged(const Control& control, const ControlChange& change) {
    if (change.kind == ControlChangeKind::kPicture) {
        ++pictureChanges_[control.id()];
    }
    if (control.kind() == ControlKind::kGauge) {
        // Only what a change was told for is kept: a change the control forgets to tell
        // shows here as it would on a screen.
        DrawnGauge& drawn = gauges_[control.id()];
        const auto& gauge = static_cast<const GaugeControl&>(control);
        if (change.kind == ControlChangeKind::kGauge) {
            drawn.fill = gauge.Fill();
            drawn.warning = gauge.Warning();
        } else if (change.kind == ControlChangeKind::kText) {
            drawn.text = gauge.Text();
        }
    }
}

void HeadlessHost::ShowPictureBox(const PictureBoxRequest& request) {
    pictureBoxes_.push_back(request);
}

WindowRect HeadlessHost::OpenWindow(Dialog& dialog) {
    // Kept as a bare pointer for PostedWork, so the dialog has to outlive its use there.
    dialog_ = &dialog;
    const WindowRect size = ToPixels(dialog.tmpl(), kReferenceBaseUnits);
    return WindowRect{100, 100, size.width, size.height};
}

void HeadlessHost::ShowMessageBox(const MessageBoxRequest& request) {
    messageBoxes_.push_back(Recorded(request));
}

MessageBoxRequest HeadlessHost::Recorded(const MessageBoxRequest& request) {
    // No screen to fit: the whole list, as far as the box's own limit goes.
    MessageBoxRequest recorded = request;
    recorded.text = WholeMessageText(request);
    recorded.list.clear();
    return recorded;
}

bool HeadlessHost::AskYesNo(const MessageBoxRequest& request) {
    messageBoxes_.push_back(Recorded(request));
    if (yesNoAnswers_.empty()) {
        return false;
    }
    const bool yes = yesNoAnswers_.front();
    yesNoAnswers_.pop_front();
    return yes;
}

SplitAnswer HeadlessHost::AskYesSplitNo(const MessageBoxRequest& request) {
    messageBoxes_.push_back(request);
    if (splitAnswers_.empty()) {
        return SplitAnswer::kNo;
    }
    const SplitAnswer answer = splitAnswers_.front();
    splitAnswers_.pop_front();
    return answer;
}

std::optional<ChooserAnswer> HeadlessHost::RunChooser(const ChooserRequest& request) {
    choosers_.push_back(request);
    if (answers_.empty()) {
        return std::nullopt;  // a chooser nobody scripted is cancelled
    }
    std::optional<ChooserAnswer> answer;
    // The swap takes the paths out without a copy before pop_front destroys the entry.
    answer.swap(answers_.front());
    answers_.pop_front();
    return answer;
}

void HeadlessHost::PostedWork() {
    // Posted work runs inside this call, with no message loop to put it off. Before OpenWindow
    // there is no dialog and nothing happens.
    if (dialog_) {
        dialog_->RunPosted();
    }
}

}  // namespace vantrel
