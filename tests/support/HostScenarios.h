#pragma once

// What a user does with a window, written once and run on every host through a small
// driver: the headless host, the Qt window and the Win32 window must agree.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ProbeDialog.h"
#include "window/DialogHost.h"
#include "window/DrawingHost.h"

namespace vantrel::test {

// A gauge as a window shows it.
struct ShownGauge {
    int fill = 0;  // 0 to kGaugeRange
    bool warning = false;
    // What a screen reader calls it, and its tooltip.
    std::string name;
    std::string toolTip;
    // What the bar shows across it; nothing where the host draws no text.
    std::optional<std::string> label;
};

// Acts as the user on one host, through that host's own input, and reads back what the
// window shows. Choosers and boxes are answered through the host's hooks.
class HostDriver {
  public:
    virtual ~HostDriver() = default;

    // Creates the dialog's window and shows it.
    virtual void Open(Dialog& dialog) = 0;
    virtual void Click(int id) = 0;
    virtual void DoubleClickRow(int id, int row) = 0;
    // A key pressed on whatever has the focus.
    virtual void Press(KeyPress key) = 0;
    virtual void Drop(int id, const std::vector<std::string>& paths) = 0;
    virtual void CloseBox() = 0;
    // Alt+F4; where the window manager turns it into the close box, that.
    virtual void AltF4() { CloseBox(); }
    // Drags the window's frame: `width` and `height` pixels larger (or smaller).
    virtual void GrowBy(int width, int height) = 0;
    // Lets the messages waiting run, as the message loop would.
    virtual void Settle() = 0;
    // The next chooser gets this answer; nothing cancels it. A window host's hooks take
    // the answers with NextChoice and NextAnswer, and note each box with Shown.
    virtual void ChooseNext(const std::optional<ChooserAnswer>& answer) {
        choices_.push_back(answer);
    }
    virtual void AnswerNext(bool yes) { answers_.push_back(yes); }
    // Every box shown so far, questions included.
    virtual std::vector<MessageBoxRequest> Boxes() const { return boxes_; }
    // Every picture box shown so far; a window host's hook notes each with ShownPicture.
    virtual std::vector<PictureBoxRequest> PictureBoxes() const { return pictureBoxes_; }
    // The pointer comes to rest on the control, and leaves it.
    virtual void Hover(int id) = 0;
    virtual void Unhover(int id) = 0;
    // The view the pointer's rest on the control brought up; nothing while none shows.
    struct HoverShown {
        WindowSize size;                       // of its picture, in device-independent pixels
        std::array<std::uint8_t, 3> middle{};  // the colour in its middle
        bool coversControl = false;
    };
    virtual std::optional<HoverShown> ShownHover(int id) const = 0;

    virtual bool ShownOpen() const = 0;
    virtual int ShownFocus() const = 0;  // the control's ID, or kIdStatic
    virtual bool ShownChecked(int id) const = 0;
    virtual int ShownSelection(int id) const = 0;
    virtual std::vector<std::string> ShownRows(int id) const = 0;
    virtual bool TakesDrops(int id) const = 0;
    // Where the control stands, and how wide its text is drawn.
    virtual WindowRect ShownPlace(int id) const = 0;
    // The window's size, in the measure of the dialog's rectangle.
    virtual WindowSize ShownSize() const = 0;
    virtual int ShownTextWidth(int id) const = 0;
    virtual ShownGauge ShownGaugeOf(int id) const = 0;
    // How the host draws a box's text: a line's width and height in its font, and the
    // work area of the window's screen. Nothing where the host measures no text.
    virtual std::optional<int> BoxTextWidth(const std::string& line) const = 0;
    virtual int BoxLineHeight() const = 0;
    virtual WindowRect BoxWorkArea() const = 0;
    // Whether the row stands in the visible part of the list, once the window has
    // caught up with the changes (it may wait for that).
    virtual bool ShownInSight(int id, int row) = 0;

  protected:
    // A chooser nobody scripted is cancelled, a question nobody scripted answered "No".
    std::optional<ChooserAnswer> NextChoice() {
        std::optional<ChooserAnswer> answer;
        if (!choices_.empty()) {
            answer = choices_.front();
            choices_.erase(choices_.begin());
        }
        return answer;
    }
    bool NextAnswer() {
        const bool yes = !answers_.empty() && answers_.front();
        if (!answers_.empty()) {
            answers_.erase(answers_.begin());
        }
        return yes;
    }
    void Shown(const MessageBoxRequest& box) { boxes_.push_back(box); }
    void ShownPicture(const PictureBoxRequest& box) { pictureBoxes_.push_back(box); }

  private:
    std::vector<std::optional<ChooserAnswer>> choices_;
    std::vector<bool> answers_;
    std::vector<MessageBoxRequest> boxes_;
    std::vector<PictureBoxRequest> pictureBoxes_;
};

struct Scenario {
    const char* name;
    // Hosts that cannot run it, and why; empty for none.
    const char* skipOn;
    const char* why;
    void (*run)(HostDriver& driver, ProbeDialog& dialog, std::vector<std::string>& failures);
};

const std::vector<Scenario>& HostScenarios();

// Runs every scenario on a fresh dialog from `makeDriver`, skipping those that name
// `host`; returns one line per failure, "scenario: what".
template <typename MakeDriver>
std::vector<std::string> RunHostScenarios(const std::string& host, MakeDriver&& makeDriver) {
    std::vector<std::string> failures;
    for (const Scenario& scenario : HostScenarios()) {
        if (std::string(scenario.skipOn).find(host) != std::string::npos) {
            continue;
        }
        auto driver = makeDriver();
        ProbeDialog dialog;
        driver->Open(dialog);
        std::vector<std::string> found;
        scenario.run(*driver, dialog, found);
        for (const std::string& failure : found) {
            failures.push_back(std::string(scenario.name) + ": " + failure);
        }
    }
    return failures;
}

}  // namespace vantrel::test
