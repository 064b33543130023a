/*
 * Acts out what a user does in a probe dialog and checks that the dialog's model and the window
 * agree. A scenario gets a driver that clicks, types and reports what is shown, the dialog that
 * records what reached it, and a list that collects the failed checks. The counts and places
 * expected are those of a newly opened dialog, and the steps within a scenario build on the ones
 * before, so their order matters. HostScenarios hands out the table of them.
 */
#include "HostScenarios.h"

#include <algorithm>

namespace vantrel::test {

namespace {

using Key = KeyPress::Key;
using Failures = std::vector<std::string>;

// Failures are gathered, not thrown. The code after a failed check still runs, so a scenario that
// goes on to use a value has to guard it itself, as BoxesFit does with an empty box list.
void Expect(Failures& failures, bool holds, const std::string& what) {
    if (!holds) {
        failures.push_back(what);
    }
}

// Both sides deduce the same T, so an enumerator compared with an int needs the static_cast<int>
// seen in the callers. Neither value is printed; a check whose numbers help puts them in `what`.
template <typename T>
void ExpectEq(Failures& failures, const T& got, const T& wanted, const std::string& what) {
    Expect(failures, got == wanted, what);
}

// Serves for widths, heights and counts in the messages as well as for control ids.
std::string Id(int id) {
    return std::to_string(id);
}

// Counts over all controls: the notices are pairs of control id and notice, and only the second is
// compared.
int CountNotices(const ProbeDialog& dialog, Notice notice) {
    return static_cast<int>(std::count_if(dialog.notices.begin(), dialog.notices.end(),
                                          [notice](const auto& n) { return n.second == notice; }));
}

// Appends without clearing, so a second call on the same list needs ResetContent first or the rows
// double. With 3 rows the texts run from Row 0 to Row 2.
void Fill(ProbeDialog& dialog, int rows) {
    auto& list = dialog.Item<ListBox>(kProbeList);
    for (int i = 0; i < rows; ++i) {
        list.AddString("Row " + std::to_string(i));
    }
}

// Clicks, and what every box shows afterwards: only the dialog checks anything.
void Clicks(HostDriver& d, ProbeDialog& dialog, Failures& f) {
    // `checked` names the boxes expected checked once the clicks are done; any of the five boxes
    // looked at below that it leaves out has to be clear.
    struct Case {
        const char* what;
        std::vector<int> clicks;
        std::vector<int> checked;
    };
    // The cases share one dialog, and each starts from the state the last one left. The second
    // clicks the automatic box only once, but that is its second click in all, so the box ends
    // clear. The last still finds the second radio button checked from before.
    const Case cases[] = {
        {"auto box toggles", {kProbeAutoBox}, {kProbeAutoBox}},
        {"auto box twice", {kProbeAutoBox}, {}},
        // The toolkits toggle these themselves; the dialog does not.
        {"manual box stays", {kProbeManualBox}, {}},
        {"manual radio stays", {kProbeRadioHeld}, {}},
        {"radio group", {kProbeRadioOne, kProbeRadioTwo}, {kProbeRadioTwo}},
        // A toolkit's radio might uncheck on a second click.
        {"radio twice", {kProbeRadioTwo}, {kProbeRadioTwo}},
        {"disabled button", {kProbeOff}, {kProbeRadioTwo}},
    };
    int clicks = 0;
    for (const Case& c : cases) {
        for (const int id : c.clicks) {
            d.Click(id);
            // A click on the disabled button must give no notice, so it isn't counted. The table
            // has eight clicks, one of them on kProbeOff, which leaves seven notices.
            clicks += id == kProbeOff ? 0 : 1;
        }
        for (const int id :
             {kProbeAutoBox, kProbeManualBox, kProbeRadioOne, kProbeRadioTwo, kProbeRadioHeld}) {
            const bool wanted =
                std::find(c.checked.begin(), c.checked.end(), id) != c.checked.end();
            // Model and window are checked apart: a toolkit that toggles a box by itself would
            // leave the model right and only the shown state wrong.
            ExpectEq(f, dialog.Item<Button>(id).GetCheck() != 0, wanted,
                     std::string(c.what) + ": model of " + Id(id));
            ExpectEq(f, d.ShownChecked(id), wanted, std::string(c.what) + ": shown " + Id(id));
        }
    }
    ExpectEq(f, CountNotices(dialog, Notice::kClicked), clicks, "one notice per enabled click");
    // Changes the dialog makes show without any notice coming back.
    dialog.notices.clear();
    dialog.Item<Button>(kProbeManualBox).SetCheck(1);
    ExpectEq(f, d.ShownChecked(kProbeManualBox), true, "a check set by the dialog shows");
    Expect(f, dialog.notices.empty(), "no echo of the dialog's own change");
}

// Rows count from 0, so this is the middle one of three. The whole notice list is compared, so an
// extra selection change from the second click fails as well as a wrong order.
void DoubleClick(HostDriver& d, ProbeDialog& dialog, Failures& f) {
    Fill(dialog, 3);
    d.DoubleClickRow(kProbeList, 1);
    const std::vector<std::pair<int, Notice>> wanted{{kProbeList, Notice::kSelectionChanged},
                                                     {kProbeList, Notice::kDoubleClicked}};
    Expect(f, dialog.notices == wanted, "selection, then the double click");
    ExpectEq(f, d.ShownSelection(kProbeList), 1, "the row shows selected");
    ExpectEq(f, d.ShownFocus(), static_cast<int>(kProbeList), "the list has the focus");
}

// Two counters tell the routes apart: `presses` rises for the button and `enters` for the dialog's
// OK. Escape comes last because it ends the dialog and leaves no window for further keys.
void EnterAndEscape(HostDriver& d, ProbeDialog& dialog, Failures& f) {
    // Enter on a push button presses it, and only it.
    dialog.Focus(kProbePress);
    d.Press({Key::kEnter});
    ExpectEq(f, dialog.presses, 1, "Enter presses the focused button");
    ExpectEq(f, dialog.enters, 0, "and is no OK");
    // Enter in an edit is the dialog's OK, not the edit's.
    dialog.Focus(kProbeName);
    d.Press({Key::kEnter});
    ExpectEq(f, dialog.enters, 1, "Enter in an edit is OK");
    Expect(f, d.ShownOpen(), "OK kept open by the dialog");
    d.Press({Key::kEscape});
    Expect(f, dialog.ended() && dialog.result() == kIdCancel, "Escape cancels");
    Expect(f, !d.ShownOpen(), "the window goes");
}

// Relies on the focus the dialog opens with, as nothing sets it before the first Tab, which has to
// land on kProbePress.
void TabWalk(HostDriver& d, ProbeDialog& dialog, Failures& f) {
    // The tab stops in template order; a radio group is one stop, on its first button
    // while none is checked; the disabled button is passed over.
    const std::vector<int> forward{kProbePress,     kProbeAutoBox, kProbeManualBox, kProbeRadioOne,
                                   kProbeRadioHeld, kProbeName,    kProbeNumber,    kProbePost,
                                   kProbeChoose,    kProbeAsk,     kProbeTell,      kProbePicture,
                                   kProbeList};
    std::vector<int> seen;
    for (std::size_t i = 0; i < forward.size(); ++i) {
        d.Press({Key::kTab});
        seen.push_back(d.ShownFocus());
        Expect(f, dialog.focus() == seen.back(), "window and dialog agree after Tab " + Id(int(i)));
    }
    Expect(f, seen == forward, "Tab walks the tab stops");
    // The flags after the key are Shift, Ctrl and Alt, in that order. The walk ended on the list,
    // so one step back is the picture just before it.
    d.Press({Key::kTab, true});
    ExpectEq(f, d.ShownFocus(), static_cast<int>(kProbePicture), "Shift+Tab walks back");
    // Ctrl+Tab is no dialog key.
    d.Press({Key::kTab, false, true});
    ExpectEq(f, dialog.focus(), static_cast<int>(kProbePicture), "Ctrl+Tab moves nothing");
}

// The click has to put the focus in the group as well as check the button, or the arrows would
// have no place to start from. Down twice then goes from the first button to the second and back
// to the first.
void GroupArrows(HostDriver& d, ProbeDialog& dialog, Failures& f) {
    d.Click(kProbeRadioOne);
    d.Press({Key::kDown});
    ExpectEq(f, d.ShownFocus(), static_cast<int>(kProbeRadioTwo), "Down moves in the group");
    ExpectEq(f, d.ShownChecked(kProbeRadioTwo), true, "and checks the automatic button");
    ExpectEq(f, d.ShownChecked(kProbeRadioOne), false, "unchecking the other");
    d.Press({Key::kDown});
    ExpectEq(f, d.ShownFocus(), static_cast<int>(kProbeRadioOne), "the group wraps round");
    // Space clicks the focused button.
    dialog.Focus(kProbeAutoBox);
    d.Press({Key::kSpace});
    ExpectEq(f, d.ShownChecked(kProbeAutoBox), true, "Space clicks");
}

// Starts on the middle of three rows, so there is a neighbour on either side. Alt+Down, Alt+Up and
// Ctrl+Down have to reach the dialog as +1, -1 and +1.
void MoveKeys(HostDriver& d, ProbeDialog& dialog, Failures& f) {
    Fill(dialog, 3);
    dialog.Item<ListBox>(kProbeList).SetCurSel(1);
    dialog.Focus(kProbeList);
    d.Press({Key::kDown, false, false, true});
    d.Press({Key::kUp, false, false, true});
    d.Press({Key::kDown, false, true, false});
    Expect(f, dialog.steps == std::vector<int>({+1, -1, +1}), "Alt and Ctrl with the arrows step");
    ExpectEq(f, d.ShownFocus(), static_cast<int>(kProbeList), "the focus stays on the list");
    // With Shift as well they are the list's own.
    d.Press({Key::kDown, true, false, true});
    // The steps are not cleared in between, so three still means that this key added none.
    ExpectEq(f, dialog.steps.size(), std::size_t{3}, "Shift+Alt+Down is no move");
}

// Down counts as +1 and Up as -1. The steps are compared only after the wait, so one that a timer
// adds late shows as a fourth entry.
void UpDownKeys(HostDriver& d, ProbeDialog& dialog, Failures& f) {
    dialog.Focus(kProbeArrows);
    d.Press({Key::kDown});
    d.Press({Key::kUp});
    d.Press({Key::kDown});
    // Long enough for a control's own repeat timer to fire, were there one.
    d.Settle();
    Expect(f, dialog.steps == std::vector<int>({+1, -1, +1}), "one step per key press");
    ExpectEq(f, d.ShownFocus(), static_cast<int>(kProbeArrows), "the arrows keep the focus");
    // The three steps add up to +1, so a control that moved by itself would stand at another
    // position than 0.
    ExpectEq(f, dialog.Item<UpDown>(kProbeArrows).GetPos(), 0, "refused steps move nothing");
}

// The list changed as the builder changes it, and each time the selected row stays in
// sight: removed, moved down and up, sorted, added and renamed, in long lists.
void SelectionInSight(HostDriver& d, ProbeDialog& dialog, Failures& f) {
    auto& list = dialog.Item<ListBox>(kProbeList);
    for (const int rows : {250, 2000}) {
        list.ResetContent();
        Fill(dialog, rows);
        // A little past the middle, well away from both ends: 250 rows give 129 and 2000 give
        // 1004.
        const int middle = rows / 2 + 4;
        list.SetCurSel(middle);
        const std::string at = " in " + std::to_string(rows) + " rows";
        Expect(f, d.ShownInSight(kProbeList, middle), "selected" + at);
        // Asks the list for its selected row each time, since the moves below shift it. A lost
        // selection, seen as a negative index, fails before the window is asked about it.
        const auto check = [&](const char* what) {
            const int selected = list.GetCurSel();
            Expect(f, selected >= 0 && d.ShownInSight(kProbeList, selected),
                   std::string(what) + at);
        };
        // Remove: the next row takes the place and the selection.
        list.DeleteString(middle);
        list.SetCurSel(middle);
        check("after a remove");
        // Move down and up: the neighbour goes round the selected row.
        for (const int step : {+1, +1, -1}) {
            // Read afresh in each round: in the list of 250 the selection goes from 129 to 130,
            // 131 and back to 130.
            const int selected = list.GetCurSel();
            const int neighbour = selected + step;
            const std::string text = list.GetText(neighbour);
            // Going down, the row below is put in at the selected index and pushes the selected
            // row on by one. Going up, the delete has already moved the selected row to `selected
            // - 1`, so the same index lands just after it.
            list.DeleteString(neighbour);
            list.InsertString(selected, text);  // the selection moves with its row
            check("after a move");
        }
        // Rename: the row is taken out and put back.
        const int renamed = list.GetCurSel();
        // The row taken out is the selected one, so its index is saved first and selected again
        // once the new text is in.
        list.DeleteString(renamed);
        list.InsertString(renamed, "Renamed");
        list.SetCurSel(renamed);
        check("after a rename");
        // Add at the end, selected.
        list.SetCurSel(list.AddString("Added"));
        check("after an add");
        // Sort: all rows again, the first selected.
        list.ResetContent();
        Fill(dialog, rows);
        // The add left the view at the end of the list, so the first row is in sight only if the
        // view went back up.
        list.SetCurSel(0);
        check("after a sort");
    }
}

// Every entry size up to the largest one a list row can have shows whole.
void SizesShowWhole(HostDriver& d, ProbeDialog& dialog, Failures& f) {
    dialog.GetDlgItem(kProbePath)->SetText("/a/folder/far/too/long/for/its/static/game.ngp");
    for (const char* size : {"1k", "320k", "33792k", "2097151k", "0k"}) {
        dialog.GetDlgItem(kProbeSize)->SetText(size);
        const WindowRect place = d.ShownPlace(kProbeSize);
        const WindowRect path = d.ShownPlace(kProbePath);
        // The widths go into the message, as Expect itself prints no values. A text exactly as
        // wide as its control still fits.
        Expect(f, d.ShownTextWidth(kProbeSize) <= place.width,
               std::string(size) + " fits: " + Id(d.ShownTextWidth(kProbeSize)) + " in " +
                   Id(place.width));
        Expect(f, path.left + path.width <= place.left,
               std::string(size) + " clears the path beside it");
        // A size that takes its room leftwards could pass both checks above and still run past the
        // window's left edge, which is 0 here.
        Expect(f, place.left >= 0, std::string(size) + " stays in the window");
    }
}

// The last four arguments are differences, not a new place: a rectangle at left 100 given 40 for
// `left` and 0 for the rest ends at 140 with its size unchanged.
WindowRect Moved(WindowRect rect, int left, int top, int width, int height) {
    return WindowRect{rect.left + left, rect.top + top, rect.width + width, rect.height + height};
}

// Dragged larger, the list takes the room and the other controls keep to their edges;
// dragged smaller, the window stops at its own size.
void WindowGrows(HostDriver& d, ProbeDialog& dialog, Failures& f) {
    const WindowSize size = d.ShownSize();
    // One control for each way of following the window, in the order that `wanted` below counts
    // on: the first stretches, the next keeps to the right edge, then one to the bottom edge, one
    // to the corner, and the last stays put.
    const int ids[] = {kProbeList, kProbePress, kProbeTell, kProbeSize, kProbeName};
    std::vector<WindowRect> before;
    for (const int id : ids) {
        before.push_back(d.ShownPlace(id));
    }
    // The differences are taken from the places saved before any growth, not from the last step,
    // so small errors can't add up unseen.
    const auto expectPlaces = [&](int width, int height, const std::string& when) {
        const WindowRect wanted[] = {
            Moved(before[0], 0, 0, width, height), Moved(before[1], width, 0, 0, 0),
            Moved(before[2], 0, height, 0, 0), Moved(before[3], width, height, 0, 0), before[4]};
        for (std::size_t i = 0; i < std::size(ids); ++i) {
            const WindowRect shown = d.ShownPlace(ids[i]);
            Expect(f, shown == wanted[i],
                   when + ": " + Id(ids[i]) + " at " + Id(shown.left) + "," + Id(shown.top) + " " +
                       Id(shown.width) + "x" + Id(shown.height));
        }
    };
    d.GrowBy(40, 30);
    Expect(f, d.ShownSize() == WindowSize{size.width + 40, size.height + 30}, "the window grew");
    Expect(f, dialog.growth() == WindowSize{40, 30}, "and the dialog knows by how much");
    expectPlaces(40, 30, "grown");
    // The dialog widening itself, as a column shown, keeps what the user grew it by.
    WindowRect wide = dialog.GetWindowRect();
    wide.width += dialog.Scale(kProbeNarrowBy);
    dialog.Move(wide);
    d.Settle();
    Expect(f, dialog.growth() == WindowSize{40, 30}, "widened by the dialog, still grown");
    expectPlaces(40, 30, "widened");
    // The widening is undone before the shrinking, as the size compared below is the one the
    // window had at the start.
    wide.width -= dialog.Scale(kProbeNarrowBy);
    dialog.Move(wide);
    d.Settle();
    // Far more than the window was grown by, so the request has to stop early: the growth goes
    // from 40 by 30 to zero, not to -460 by -470.
    d.GrowBy(-500, -500);
    Expect(f, d.ShownSize() == size, "never smaller than its own size");
    Expect(f, dialog.growth() == WindowSize{}, "the growth is gone");
    expectPlaces(0, 0, "shrunk back");
}

// The controls that refuse are checked as well, since a host that took drops for the whole window
// would pass on the list alone.
void Drops(HostDriver& d, ProbeDialog& dialog, Failures& f) {
    for (const int id : {kProbeName, kProbePress}) {
        Expect(f, !d.TakesDrops(id), "no drops on " + Id(id));
    }
    Expect(f, d.TakesDrops(kProbeList), "the list takes drops");
    const std::vector<std::string> paths{"one.ngp", "two.ws"};
    d.Drop(kProbeList, paths);
    ExpectEq(f, dialog.dropped, paths, "the files reach the dialog in order");
}

// The first request is refused, as endOnClose is not set yet; the second, with it set, ends the
// dialog.
void CloseBox(HostDriver& d, ProbeDialog& dialog, Failures& f) {
    d.CloseBox();
    ExpectEq(f, dialog.closeRequests, 1, "the close box asks the dialog");
    Expect(f, d.ShownOpen() && !dialog.ended(), "which keeps the window");
    dialog.endOnClose = true;
    d.CloseBox();
    Expect(f, dialog.ended() && !d.ShownOpen(), "or ends it");
}

// The click only posts the close, and Settle gives a host with a message loop the time to run it.
// A host that runs posted work at once has counted 1 by then, and it has to stay 1.
void Posted(HostDriver& d, ProbeDialog& dialog, Failures& f) {
    dialog.endOnClose = true;
    d.Click(kProbePost);
    d.Settle();
    ExpectEq(f, dialog.closeRequests, 1, "the posted close runs once the click is done");
    Expect(f, !d.ShownOpen(), "and ends the dialog");
}

// Each answer is queued before the click that opens the chooser. A cancelled chooser leaves an
// entry in `chosen` too, so the list shows both results in order.
void Choosers(HostDriver& d, ProbeDialog& dialog, Failures& f) {
    d.ChooseNext(ChooserAnswer{{"a.ngp"}, 1});
    d.Click(kProbeChoose);
    d.ChooseNext(std::nullopt);
    d.Click(kProbeChoose);
    ExpectEq(f, dialog.chosen, std::vector<std::string>({"a.ngp", ""}), "answered, then cancelled");
}

// Both boxes are read together at the end. Their number is tested first in the condition, so a
// missing box fails the check instead of being indexed.
void Questions(HostDriver& d, ProbeDialog& dialog, Failures& f) {
    d.AnswerNext(true);
    d.Click(kProbeAsk);
    d.AnswerNext(false);
    d.Click(kProbeAsk);
    Expect(f, dialog.answers == std::vector<bool>({true, false}), "Yes, then No");
    const auto boxes = d.Boxes();
    Expect(f,
           boxes.size() == 2 && boxes[0].buttons == MessageBoxButtons::kYesNo &&
               boxes[0].caption == "probe" && boxes[0].icon == MessageBoxIcon::kWarning,
           "a warning with Yes and No, captioned with the program's name");
}

// The dialog needs no setting up: the message compared is the one it shows until a scenario
// replaces `tell`, as BoxesFit does.
void Message(HostDriver& d, ProbeDialog&, Failures& f) {
    d.Click(kProbeTell);
    const auto boxes = d.Boxes();
    Expect(f,
           boxes.size() == 1 && boxes[0].text == "Done!" && boxes[0].caption == "Probe" &&
               boxes[0].icon == MessageBoxIcon::kError &&
               boxes[0].buttons == MessageBoxButtons::kOk,
           "one box with OK, its caption and icon");
}

// Delete in the list presses the button that removes its row; in a field it is the
// field's own.
void DeleteKey(HostDriver& d, ProbeDialog& dialog, Failures& f) {
    Fill(dialog, 3);
    dialog.Item<ListBox>(kProbeList).SetCurSel(1);
    dialog.Focus(kProbeList);
    d.Press({Key::kDelete});
    ExpectEq(f, dialog.presses, 1, "Delete in the list presses the remove button");
    ExpectEq(f, d.ShownFocus(), static_cast<int>(kProbeList), "the focus stays on the list");
    // `presses` is not reset, so it staying at 1 means that neither this key nor the one in the
    // field pressed the button.
    d.Press({Key::kDelete, true});
    ExpectEq(f, dialog.presses, 1, "Shift+Delete is no remove");
    dialog.Focus(kProbeName);
    d.Press({Key::kDelete});
    ExpectEq(f, dialog.presses, 1, "Delete in a field is the field's");
}

// Escape, the close box and Alt+F4 each ask once when the dialog asks, "No" keeping
// the window.
void CloseQuestion(HostDriver& d, ProbeDialog& dialog, Failures& f) {
    dialog.askOnClose = true;
    // Counts over all the boxes so far, so the numbers expected below run 1, 2, 3. Matching the
    // text and the buttons keeps other messages out of the count.
    const auto questions = [&] {
        const auto boxes = d.Boxes();
        return static_cast<int>(std::count_if(boxes.begin(), boxes.end(), [](const auto& box) {
            return box.buttons == MessageBoxButtons::kYesNo && box.text == "Close?";
        }));
    };
    d.AnswerNext(false);
    d.Press({Key::kEscape});
    ExpectEq(f, questions(), 1, "Escape asks once");
    Expect(f, d.ShownOpen() && !dialog.ended(), "No keeps the window after Escape");
    d.AnswerNext(false);
    d.CloseBox();
    ExpectEq(f, questions(), 2, "the close box asks once");
    Expect(f, d.ShownOpen() && !dialog.ended(), "No keeps the window after the close box");
    // Yes comes last, as it ends the dialog and leaves no window to ask again.
    d.AnswerNext(true);
    d.AltF4();
    ExpectEq(f, questions(), 3, "Alt+F4 asks once");
    Expect(f, dialog.ended() && !d.ShownOpen(), "Yes closes");
}

// Keeps empty lines, since BoxesFit works out a box's height from the number of lines. Text
// without a line feed, even empty text, gives one line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = text.find('\n', at);
        // Without a further line feed `end` is npos, which substr takes as the rest of the text.
        // For "ab" and "cd" with a line feed between, the first pass takes 2 characters from 0 and
        // the second starts at 3.
        lines.push_back(text.substr(at, end == std::string::npos ? end : end - at));
        if (end == std::string::npos) {
            return lines;
        }
        at = end + 1;
    }
}

// Boxes fit their screen and read whole: a long question wraps at its spaces to two
// thirds of the screen at most, a path too wide loses its middle, and a list taller
// than the screen ends in how many more there are.
void BoxesFit(HostDriver& d, ProbeDialog& dialog, Failures& f) {
    const WindowRect area = d.BoxWorkArea();
    const std::string question =
        "The image is 34,607,072 bytes, more than the 33,554,432 bytes (32 MiB) the console "
        "reaches: what lies beyond cannot be reached. Write it anyway?";
    std::string longPath = "/media/games";
    // Grows the path until it is wider than the whole work area, whatever the screen and font.
    // This needs a driver that measures text: without a width, value_or gives 0, which never
    // exceeds the area.
    while (d.BoxTextWidth(longPath).value_or(0) <= area.width) {
        longPath += "/a_folder_of_its_own";
    }
    longPath += "/Game.ngp";
    MessageBoxRequest list{"Done!\nLeft out, as they no longer open:", "Probe"};
    constexpr int kFiles = 2000;
    for (int i = 0; i < kFiles; ++i) {
        // The folder at the start of each entry is what the count of shown files further down
        // looks for.
        list.list.push_back("/media/games/roms/A game of a long name (Europe) " +
                            std::to_string(i) + ".ngp");
    }
    struct Case {
        const char* what;
        MessageBoxRequest request;
    };
    const Case cases[] = {
        {"question", MessageBoxRequest{question, "Probe", MessageBoxIcon::kWarning}},
        {"long path", MessageBoxRequest{"Can't open " + longPath + ".", "Probe"}},
        {"long list", list},
    };
    for (const Case& c : cases) {
        dialog.tell = c.request;
        d.Click(kProbeTell);
        const auto boxes = d.Boxes();
        if (boxes.empty()) {
            f.push_back(std::string(c.what) + ": no box");
            continue;
        }
        // The newest box is at the back, as those of the earlier cases stay in the list.
        const std::vector<std::string> lines = Lines(boxes.back().text);
        for (const std::string& line : lines) {
            const int width = d.BoxTextWidth(line).value_or(0);
            // Multiplied out so that no division rounds: on an area 1000 wide a line of 666
            // passes, 1998 against 2000, and one of 667 fails with 2001.
            Expect(f, width * 3 <= area.width * 2,
                   std::string(c.what) + ": \"" + line + "\" is " + Id(width) + " wide on " +
                       Id(area.width));
        }
        const int height = static_cast<int>(lines.size()) * d.BoxLineHeight();
        // Strictly less, as text as tall as the work area would leave no room for the button.
        Expect(f, height < area.height,
               std::string(c.what) + ": " + Id(height) + " high on " + Id(area.height));
    }
    // The question reads whole, broken only where it had spaces.
    dialog.tell = cases[0].request;
    // Adds a fourth box after those of the three cases, and the indexes below count on it: 0 and 3
    // are the question, 1 is the path and 2 the list.
    d.Click(kProbeTell);
    std::string joined = d.Boxes().back().text;
    // Each break has to stand for exactly one space: a break inside a word, or a space left beside
    // one, makes the joined text differ.
    std::replace(joined.begin(), joined.end(), '\n', ' ');
    ExpectEq(f, joined, question, "the question reads whole");
    Expect(f, d.Boxes().back().text.find('\n') != std::string::npos, "and wraps");
    // The list shows what fits and counts the rest.
    const auto lines = Lines(d.Boxes()[d.Boxes().size() - 2].text);
    // rfind from position 0 tests for a prefix only, so the heading lines and the closing count
    // are left out. With 20 files shown the last line has to say 1980 more.
    const int shown = static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const auto& l) {
        return l.rfind("/media/games/roms/", 0) == 0;
    }));
    ExpectEq(f, lines.back(), "... and " + std::to_string(kFiles - shown) + " more",
             "the list ends in how many more");
    Expect(f, shown >= 3, "the list shows more than a few files: " + Id(shown));
    // The path has no spaces, so it gets a line of its own below the words before it. The three
    // bytes looked for are the ellipsis in UTF-8, and the last 9 bytes are the file name with the
    // sentence's full stop.
    const auto path = Lines(d.Boxes()[1].text);
    Expect(f,
           path.size() == 2 && path[1].find("\xE2\x80\xA6") != std::string::npos &&
               path[1].substr(path[1].size() - 9) == "Game.ngp.",
           "the long path loses its middle and keeps its end");
}

// A picture shows a larger one beside it while the pointer rests on it, and gives it a
// box of its own on a click, or from the keyboard on Space and Enter once Tab reaches it.
void PictureViews(HostDriver& d, ProbeDialog& dialog, Failures& f) {
    const int id = kProbePicture;
    Expect(f, !d.ShownHover(id), "no view before the pointer comes");
    d.Hover(id);
    const auto shown = d.ShownHover(id);
    Expect(f, shown.has_value(), "the pointer's rest shows the view");
    // A failed check doesn't end the scenario, so the view's details are read only where there is
    // a view.
    if (shown) {
        Expect(
            f, shown->size == kProbeHoverSize,
            "at the picture's own size: " + Id(shown->size.width) + "x" + Id(shown->size.height));
        Expect(f, shown->middle == kProbeHoverColour, "the larger picture, not the control's");
        Expect(f, !shown->coversControl, "beside the control, not over it");
    }
    d.Unhover(id);
    Expect(f, !d.ShownHover(id), "leaving hides it");

    d.Click(id);
    Expect(f, d.ShownFocus() != id, "a click takes no focus");
    // kProbeTell is the tab stop just before the picture, so a single Tab has to reach it.
    dialog.Focus(kProbeTell);
    d.Press({Key::kTab});
    ExpectEq(f, d.ShownFocus(), id, "Tab reaches the picture");
    d.Press({Key::kSpace});
    d.Press({Key::kEnter});
    ExpectEq(f, dialog.enters, 0, "Enter on the picture is no OK");
    const auto boxes = d.PictureBoxes();
    const RgbPicture larger = ProbePicture(kProbeHoverSize, kProbeHoverColour);
    // all_of also holds for an empty list, so the number of boxes is tested with it.
    Expect(f,
           boxes.size() == 3 && std::all_of(boxes.begin(), boxes.end(),
                                            [&](const auto& box) {
                                                return box.picture == larger &&
                                                       box.caption == "Probe";
                                            }),
           "a click, Space and Enter each show the larger picture: " + Id(int(boxes.size())));

    // Switched off, it is no tab stop and shows no view.
    dialog.GetDlgItem(id)->EnableWindow(false);
    // The same start as before, so only the switched-off picture makes the difference, and Tab
    // goes on to the list behind it.
    dialog.Focus(kProbeTell);
    d.Press({Key::kTab});
    ExpectEq(f, d.ShownFocus(), static_cast<int>(kProbeList), "Tab passes a switched-off picture");
    d.Hover(id);
    Expect(f, !d.ShownHover(id), "a switched-off picture shows no view");
}

// The gauge fills as far as the dialog says and no further, warns past its capacity, says
// its figure to screen readers, in its tooltip and, where it fits, across the bar, and
// gives room to a figure beside it.
void Gauge(HostDriver& d, ProbeDialog& dialog, Failures& f) {
    auto& gauge = dialog.Item<GaugeControl>(kProbeGauge);
    // `shorter` holds the texts that may stand on a bar too narrow for `text`. `fill` is measured
    // against kGaugeRange, not in percent.
    struct Case {
        const char* what;
        std::int64_t used;
        std::string text;
        std::vector<std::string> shorter;
        int fill;
        bool warning;
    };
    // The name and the tooltip have to carry the full text even where the bar itself shows a
    // shorter one.
    const auto expectShown = [&](const Case& c) {
        const ShownGauge shown = d.ShownGaugeOf(kProbeGauge);
        const std::string at = std::string(c.what) + ": ";
        ExpectEq(f, shown.fill, c.fill, at + "filled " + Id(shown.fill));
        ExpectEq(f, shown.warning, c.warning, at + "the warning");
        ExpectEq(f, shown.name, c.text, at + "named \"" + shown.name + "\"");
        ExpectEq(f, shown.toolTip, c.text, at + "tooltip \"" + shown.toolTip + "\"");
        // The label is optional: where the driver reports none, the checks on the bar's text are
        // left out and the others still count.
        if (!shown.label) {
            return;
        }
        if (c.text.empty()) {
            Expect(f, shown.label->empty(), at + "no text on the bar");
            return;
        }
        const bool known = *shown.label == c.text || std::find(c.shorter.begin(), c.shorter.end(),
                                                               *shown.label) != c.shorter.end();
        Expect(f, known, at + "the bar shows \"" + *shown.label + "\"");
        // The brief figures have one shorter form and must show in full at the bar's usual width;
        // the long one has two and may fall back to either.
        if (c.shorter.size() == 1) {
            ExpectEq(f, *shown.label, c.text, at + "a short figure shows whole");
        }
    };
    expectShown({"before any level", 0, "", {}, 0, false});
    // 24 of 32 fills three quarters of the range. 36 of 32 is 112.5 percent, written as 112: the
    // fill stops at kGaugeRange and the warning comes on. 32 of 32 fills the bar too, but the
    // warning has to go off again, as the capacity itself is not past it.
    const Case cases[] = {
        {"under the size", 24, "75% of 32 MiB", {"75%"}, kGaugeRange * 3 / 4, false},
        {"past the size",
         36,
         "112% of 32 MiB, 2 cartridges",
         {"112%, 2 cartridges", "112%"},
         kGaugeRange,
         true},
        {"just full", 32, "100% of 32 MiB", {"100%"}, kGaugeRange, false},
        {"emptied", 0, "", {}, 0, false},
    };
    for (const Case& c : cases) {
        if (c.text.empty()) {
            gauge.ClearLevel();
        } else {
            gauge.SetLevel(c.used, 32, c.text, c.shorter);
        }
        expectShown(c);
    }
    // A figure beside it that outgrows its place takes the room from the bar.
    gauge.SetLevel(36, 32, "112% of 32 MiB, 2 cartridges", {"112%"});
    // The new text is what makes the figure need more room, so both places are read only after it
    // is set.
    dialog.GetDlgItem(kProbeFigure)->SetText("2097151k");
    const WindowRect bar = d.ShownPlace(kProbeGauge);
    const WindowRect figure = d.ShownPlace(kProbeFigure);
    Expect(f, bar.left + bar.width <= figure.left, "the bar clears the figure beside it");
    Expect(f, d.ShownTextWidth(kProbeFigure) <= figure.width, "the figure shows whole");
    const ShownGauge narrowed = d.ShownGaugeOf(kProbeGauge);
    // The full text is no longer accepted at this width, only the one shorter form given above or
    // an empty bar.
    Expect(f, !narrowed.label || *narrowed.label == "112%" || narrowed.label->empty(),
           "the narrowed bar shows what fits");
}

}  // namespace

// Built on the first call and kept for the rest of the program, so the reference stays valid. The
// two entries marked for the headless host are the ones whose checks rest on measured text widths.
const std::vector<Scenario>& HostScenarios() {
    static const std::vector<Scenario> scenarios{
        {"click", "", "", Clicks},
        {"double-click", "", "", DoubleClick},
        {"Enter and Escape", "", "", EnterAndEscape},
        {"Tab walk", "", "", TabWalk},
        {"group arrows and Space", "", "", GroupArrows},
        {"row move keys", "", "", MoveKeys},
        {"up-down keys", "", "", UpDownKeys},
        {"selection in sight", "", "", SelectionInSight},
        {"sizes show whole", "headless", "the layer measures no text", SizesShowWhole},
        {"window grows", "", "", WindowGrows},
        {"drop", "", "", Drops},
        {"close box", "", "", CloseBox},
        {"posted work", "", "", Posted},
        {"chooser answered and cancelled", "", "", Choosers},
        {"yes/no", "", "", Questions},
        {"message box", "", "", Message},
        {"Delete key", "", "", DeleteKey},
        {"close question", "", "", CloseQuestion},
        {"boxes fit the screen", "headless", "the layer measures no text", BoxesFit},
        {"picture views: pointer, click and keys", "", "", PictureViews},
        {"gauge", "", "", Gauge},
    };
    return scenarios;
}

}  // namespace vantrel::test
